// The REST client of the service's notification endpoints (under "/api/user") for both
// signed-in roles. Static operations, no state; nothing throws: lists, pinned lists and read
// marks answer result maps, the counts answer integers (0 when the service cannot be asked).
// Every notification id goes into the path as one percent-encoded segment; requests keep the
// transport's 30-second time-out.
#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class NotificationApiService
{
public:
    NotificationApiService() = delete;

    static QCoro::Task<QVariantMap> getAccountantNotifications(bool unreadOnly, int page = 1,
                                                               int limit = 20);
    static QCoro::Task<QVariantMap> getClientNotifications(bool unreadOnly, int page = 1,
                                                           int limit = 20);
    static QCoro::Task<QVariantMap> getPinnedNotifications();
    static QCoro::Task<QVariantMap> getClientPinnedNotifications();
    static QCoro::Task<QVariantMap> markAsRead(QString notificationId);
    static QCoro::Task<QVariantMap> markClientNotificationAsRead(QString notificationId);
    // Hands back whatever JSON body comes, whatever the status.
    static QCoro::Task<QVariantMap> markNotificationAsDelivered(QString notificationId);
    // Distinct ids among the first 20 unread and the unread pinned ones.
    static QCoro::Task<int> getUnreadCount();
    // The client's first page of unread ones (at most 20).
    static QCoro::Task<int> getClientUnreadCount();

    // The request headers: the REST client's with its own Content-Type and Accept.
    static QCoro::Task<QMap<QString, QString>> headers();

    static QString listFailurePrefix();
    static QString pinnedFailureMessage();
    static QString readFailureMessage();
    static QString connectionFailureMessage();
};
