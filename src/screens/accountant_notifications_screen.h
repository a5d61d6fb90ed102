// The accountant's notifications (route "/accountant-notifications"): the pinned ones first,
// then the others page by page, with an unread-only filter, single and bulk read marks and a
// details sheet. Online only; what it loaded lives while the screen is open. A notification
// shows as read (and the bell's count falls) only once the service has accepted the mark.
#pragma once

#include "models/notification_models.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class AccountantNotificationProvider;
class NotificationBellButton;
class NotificationListModel;
class PullRefreshArea;
class QListView;
class QToolButton;
class QVBoxLayout;

class AccountantNotificationsScreen : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/accountant-notifications");

    explicit AccountantNotificationsScreen(AccountantNotificationProvider *holder,
                                           QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_loadingMore; }
    bool hasMorePages() const { return m_morePages; }
    bool unreadOnly() const { return m_unreadOnly; }
    int currentPage() const { return m_page; }
    const QList<UserNotification> &notifications() const { return m_notifications; }
    const QList<UserNotification> &pinned() const { return m_pinned; }

    // The operations behind the controls.
    QCoro::Task<void> loadMoreNotifications();
    QCoro::Task<void> refreshNotifications();
    void toggleUnreadFilter();
    QCoro::Task<void> markAsRead(UserNotification notification);
    QCoro::Task<void> markAllAsRead();
    QCoro::Task<void> showNotificationDetails(UserNotification notification);

Q_SIGNALS:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> loadInitialData();
    // True when the page arrived and was merged.
    QCoro::Task<bool> loadNotifications();
    QCoro::Task<void> loadPinnedNotifications();
    void applyRead(const QString &id);
    void build();
    void rebuildContent();
    void refreshBell();
    void placeFab();

    QPointer<AccountantNotificationProvider> m_holder;
    QList<UserNotification> m_notifications;
    QList<UserNotification> m_pinned;
    bool m_loading = true;
    bool m_loadingMore = false;
    bool m_morePages = true;
    int m_page = 1;
    bool m_unreadOnly = false;
    bool m_builtDark = false;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    NotificationBellButton *m_bell = nullptr;
    QToolButton *m_filter = nullptr;
    PullRefreshArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    NotificationListModel *m_model = nullptr;
    QToolButton *m_fab = nullptr;
};
