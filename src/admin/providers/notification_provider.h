// The console's notification centre state: the system notices the service raises for
// administrators (tab 0, held as the service's objects) with their unread count, and the
// announcements administrators write and send (tab 1) with their figures. One page counter
// serves the active tab. Nothing throws: failures answer false with the reason in error().
#pragma once

#include "admin/providers/paged_load.h"
#include "admin/models/app_notification.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>

namespace admin {

class NotificationProvider : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const QList<AppNotification> &generalNotifications() const { return m_general; }
    const std::optional<NotificationStats> &generalStats() const { return m_generalStats; }
    const QVariantList &systemNotifications() const { return m_system; }
    int unreadSystemCount() const { return m_unread; }
    // The service has told the unread count at least once (since sign-in): before that the
    // count is not 0 but not known.
    bool isUnreadKnown() const { return m_unreadKnown; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &error() const { return m_error; }
    int currentPage() const { return m_paging.page; }
    bool hasMore() const { return m_paging.hasMore; }
    int activeTab() const { return m_activeTab; }

    void setActiveTab(int index);
    QCoro::Task<bool> loadGeneralNotifications(int page = 1, QString type = {},
                                               QString audience = {}, bool activeOnly = false,
                                               bool loadMore = false);
    QCoro::Task<bool> loadSystemNotifications(int page = 1, QString type = {});
    QCoro::Task<bool> loadMoreNotifications(QString type = {}, QString audience = {},
                                            bool activeOnly = false);
    QCoro::Task<void> refreshCurrentTab();
    QCoro::Task<bool> loadGeneralNotificationStats();
    QCoro::Task<bool> loadSystemNotificationStats();
    QCoro::Task<bool> markSystemNotificationAsRead(QString id);
    QCoro::Task<bool> createNotification(QVariantMap fields);
    QCoro::Task<bool> updateNotification(QString id, QVariantMap fields);
    // True once the service accepted the send; the desktop notice after it is best effort.
    QCoro::Task<bool> sendNotification(QString id);
    QCoro::Task<bool> deleteNotification(QString id);

    void clearForSignOut();

Q_SIGNALS:
    void changed();

private:
    void setLoading(bool value);
    void setError(const std::optional<QString> &value);
    int indexOfGeneral(const QString &id) const;

    QList<AppNotification> m_general;
    std::optional<NotificationStats> m_generalStats;
    QVariantList m_system;
    int m_unread = 0;
    bool m_unreadKnown = false;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    Paging m_paging;
    int m_activeTab = 0;
    quint64 m_generation = 0;
};

} // namespace admin
