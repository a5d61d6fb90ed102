// The signed-in client's notifications (route "/client-notifications"): pinned ones under
// "Important notifications", then one list, newest first, of the client's notifications
// (page by page, optionally unread only) and transaction notices. A tap on an entry marks it
// and opens its details sheet; an entry shows as read, and the count falls, only once the
// service has accepted the mark. The bell shows the client's total unread count.
#pragma once

#include "providers/notification_list_state.h"
#include "providers/notification_screen_rules.h"
#include "widgets/page.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class ClientNotificationListModel;
class ClientNotificationProvider;
class ClientProvider;
class NotificationBellButton;
class NotificationDetailsSheet;
class PullRefreshArea;
class QToolButton;
class QVBoxLayout;

class ClientNotificationsScreen : public Page
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/client-notifications");

    ClientNotificationsScreen(ClientNotificationProvider *counts, ClientProvider *portal,
                              QWidget *parent = nullptr);

    bool isLoading() const { return m_state->isLoading(); }
    bool isLoadingMore() const { return m_state->isLoadingMore(); }
    bool hasMorePages() const { return m_state->hasMorePages(); }
    bool unreadOnly() const { return m_state->unreadOnly(); }
    int currentPage() const { return m_state->currentPage(); }
    const QList<UserNotification> &regular() const { return m_state->notifications(); }
    const QList<UserNotification> &pinned() const { return m_state->pinned(); }
    const QList<NotificationRules::TransactionNotice> &transactions() const
    {
        return m_transactions;
    }
    QList<NotificationRules::ClientEntry> allNotifications() const;

    QCoro::Task<void> loadMoreNotifications();
    QCoro::Task<void> refreshNotifications();
    void toggleUnreadFilter();
    QCoro::Task<void> markAsRead(UserNotification notification);
    QCoro::Task<void> markTransactionNotificationAsRead(QString id);
    QCoro::Task<void> showNotificationDetails(UserNotification notification);
    QCoro::Task<void> showTransactionNotificationDetails(NotificationRules::TransactionNotice notice);

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> loadTransactionNotifications();
    void takeTransactions();
    void build();
    void rebuildContent();
    void refreshBell();
    // The open sheet's button follows the notification's current read state.
    void followOpenSheet();

    QPointer<ClientNotificationProvider> m_counts;
    QPointer<ClientProvider> m_portal;
    // The client's notifications and pinned ones, with the transaction notices as third load.
    NotificationListState *m_state = nullptr;
    QList<NotificationRules::TransactionNotice> m_transactions;
    bool m_builtDark = false;

    QPointer<NotificationDetailsSheet> m_openSheet;
    QString m_openSheetId;
    bool m_openSheetTransaction = false;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    NotificationBellButton *m_bell = nullptr;
    QToolButton *m_filter = nullptr;
    PullRefreshArea *m_scroll = nullptr;
    ClientNotificationListModel *m_model = nullptr;
};
