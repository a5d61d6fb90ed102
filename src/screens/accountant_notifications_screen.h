// The accountant's notifications (route "/accountant-notifications"): the pinned ones first,
// then the others page by page, with an unread-only filter, single and bulk read marks and a
// details sheet. Online only; what it loaded lives while the screen is open. A notification
// shows as read (and the bell's count falls) only once the service has accepted the mark.
#pragma once

#include "models/notification_models.h"
#include "providers/notification_list_state.h"
#include "widgets/page.h"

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

class AccountantNotificationsScreen : public Page
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/accountant-notifications");

    explicit AccountantNotificationsScreen(AccountantNotificationProvider *holder,
                                           QWidget *parent = nullptr);

    NotificationListState *state() const { return m_state; }
    bool isLoading() const { return m_state->isLoading(); }
    bool isLoadingMore() const { return m_state->isLoadingMore(); }
    bool hasMorePages() const { return m_state->hasMorePages(); }
    bool unreadOnly() const { return m_state->unreadOnly(); }
    int currentPage() const { return m_state->currentPage(); }
    const QList<UserNotification> &notifications() const { return m_state->notifications(); }
    const QList<UserNotification> &pinned() const { return m_state->pinned(); }

    // The operations behind the controls.
    QCoro::Task<void> loadMoreNotifications();
    QCoro::Task<void> refreshNotifications();
    void toggleUnreadFilter();
    QCoro::Task<void> markAsRead(UserNotification notification);
    QCoro::Task<void> markAllAsRead();
    QCoro::Task<void> showNotificationDetails(UserNotification notification);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> loadInitialData();
    void applyRead(const QStringList &ids);
    void build();
    void rebuildContent();
    void refreshBell();
    void placeFab();

    QPointer<AccountantNotificationProvider> m_holder;
    NotificationListState *m_state = nullptr;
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
