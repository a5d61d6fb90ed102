// The accountant's unread notification count (badges). Loads replace it with the service's
// figure, which also corrects what the poll and the read marks did to it.
#pragma once

#include <QObject>
#include <qcoro/qcorotask.h>

class AccountantNotificationProvider : public QObject
{
    Q_OBJECT
public:
    explicit AccountantNotificationProvider(QObject *parent = nullptr);

    int unreadCount() const { return m_unreadCount; }
    void incrementUnreadCount();
    QCoro::Task<void> loadUnreadCount();
    // True when the service took the mark; lowers the count and reloads it in the background.
    QCoro::Task<bool> markNotificationAsRead(QString notificationId);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> reloadUnreadCountInBackground();
    int m_unreadCount = 0;
};
