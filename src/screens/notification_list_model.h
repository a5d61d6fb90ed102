// The accountant's notification list as a model, and the delegate that paints each row as a
// card: type badge with the unread dot, title with the "Important" badge, two lines of
// message, the time and "Read". Cards are painted only as they scroll into view.
#pragma once

#include "models/notification_models.h"
#include "screens/keyed_list_model.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

class NotificationListModel : public KeyedListModel<UserNotification>
{
    Q_OBJECT
public:
    enum Role { NotificationIdRole = Qt::UserRole + 1, UnreadRole, PinnedRole };

    using KeyedListModel::KeyedListModel;

    // Replaces the rows, found again by id: a read mark repaints its row, a new notice enters
    // without resetting the list.
    void setNotifications(const QList<UserNotification> &notifications);
    const QList<UserNotification> &notifications() const { return rows(); }

    QVariant data(const QModelIndex &index, int role) const override;
};

class NotificationCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 112;
    NotificationCardDelegate(QString importantText, QString readText, QObject *parent = nullptr)
        : QStyledItemDelegate(parent), m_important(std::move(importantText)),
          m_read(std::move(readText))
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QString m_important;
    QString m_read;
};
