// The client list's rows and their painted cards: the model holds the clients that match the
// search (records made once, on arrival) and which of them are phone-collision registrations;
// the delegate lays a card out once per width and paints it in the theme's colours, mirrored
// in right-to-left.
#pragma once

#include "models/client.h"
#include "screens/keyed_list_model.h"

#include <QAbstractListModel>
#include <QSet>
#include <QStyledItemDelegate>

// A client with whether it is a phone-collision registration, so a row that becomes one
// repaints like any other change.
struct ClientListItem
{
    Client client;
    bool collision = false;
    // By the record's stored fields. (Client has no operator==: declaring one makes GCC 12
    // crash compiling the client list's coroutines.)
    bool operator==(const ClientListItem &other) const;
};

class ClientListModel : public KeyedListModel<ClientListItem>
{
    Q_OBJECT
public:
    enum Role { ClientIdRole = Qt::UserRole + 1, CollisionRole };

    using KeyedListModel::KeyedListModel;

    // Replaces the rows, found again by id: a search, a sync or an edit keeps the scroll
    // position, the current row and the selection.
    void setClients(const QList<Client> &clients, const QSet<QString> &collisionIds);
    const Client &clientAt(int row) const { return at(row).client; }
    bool isCollision(int row) const;

    QVariant data(const QModelIndex &index, int role) const override;
};

class ClientCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // The texts the card shows besides the client's own.
    struct Texts
    {
        QString fatherValuePrefix; // fatherValue("") of the catalogue: "Father: "
        QString usernameLabel;
        QString collisionLine;
        QString menuName;
    };

    explicit ClientCardDelegate(QObject *parent = nullptr);
    void setTexts(Texts texts) { m_texts = std::move(texts); }
    // Empty room under the last card, so a button floating over the list's end never covers
    // that card: scrolled to the end, the card stops above the button.
    void setTrailingRoom(int pixels) { m_trailingRoom = pixels; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the menu button of a card lies, in the view's coordinates.
    QRect menuButtonRect(const QRect &itemRect, Qt::LayoutDirection direction) const;

    struct Layout;

private:
    Layout layoutFor(const QRect &itemRect, const Client &client, bool collision,
                     Qt::LayoutDirection direction) const;

    Texts m_texts;
    int m_trailingRoom = 0;
};
