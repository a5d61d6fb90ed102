// The client's merged notification list as a model (transaction notices and regular
// notifications, newest first) and the delegate that paints each entry as a card: the type
// tile with the unread dot, the title with its badge, the message (receipt lines for
// transaction notices), the accountant line, the solar date and "Read". Rows are painted only
// as they scroll into view; their heights come from the line count, without a layout pass.
#pragma once

#include "providers/notification_screen_rules.h"
#include "screens/keyed_list_model.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

class AppLocalizations;

class ClientNotificationListModel : public KeyedListModel<NotificationRules::ClientEntry>
{
    Q_OBJECT
public:
    enum Role { EntryIdRole = Qt::UserRole + 1, UnreadRole, TransactionRole };
    using KeyedListModel::KeyedListModel;

    // Replaces the entries, found again by kind and id (a transaction notice and a regular
    // notification come from different lists).
    void setEntries(const QList<NotificationRules::ClientEntry> &entries);
    // The language the rows' texts are read in (a receipt's dates in the page's form).
    void setLanguage(TextLanguage language) { m_language = language; }

    QVariant data(const QModelIndex &index, int role) const override;

private:
    TextLanguage m_language = TextLanguage::English;
};

class ClientNotificationDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ClientNotificationDelegate(const AppLocalizations &l10n, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The height of an entry's card.
    static int heightOf(const NotificationRules::ClientEntry &entry);

private:
    QString m_important;
    QString m_read;
    QString m_accountant;
    QString m_localeName;
};
