// The signed-in client's notifications (route "/client-notifications"): pinned ones under
// "Important notifications", then one list, newest first, of the client's notifications
// (page by page, optionally unread only) and transaction notices. A tap on an entry marks it
// and opens its details sheet; an entry shows as read, and the count falls, only once the
// service has accepted the mark. The bell shows the client's total unread count.
#pragma once

#include "providers/notification_screen_rules.h"
#include "screens/notification_page.h"

class ClientNotificationListModel;
class ClientNotificationProvider;
class ClientProvider;

class ClientNotificationsScreen : public NotificationPage
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/client-notifications");

    ClientNotificationsScreen(ClientNotificationProvider *counts, ClientProvider *portal,
                              QWidget *parent = nullptr);

    const QList<UserNotification> &regular() const { return state()->notifications(); }
    const QList<NotificationRules::TransactionNotice> &transactions() const
    {
        return m_transactions;
    }
    QList<NotificationRules::ClientEntry> allNotifications() const;

    QCoro::Task<void> markAsRead(UserNotification notification) override;
    QCoro::Task<void> markTransactionNotificationAsRead(QString id);
    QCoro::Task<void> showTransactionNotificationDetails(NotificationRules::TransactionNotice notice);

protected:
    QListView *makeList(QWidget *page, const AppLocalizations &l10n) override;
    void openRow(int row) override;
    void refreshBell() override;
    QCoro::Task<void> refreshCount() override;
    void frameBuilt() override;
    void sheetOpened(NotificationDetailsSheet *sheet, const QString &id) override;

private:
    QCoro::Task<void> loadTransactionNotifications();
    void takeTransactions();
    // The open sheet's button follows the notification's current read state.
    void followOpenSheet();

    QPointer<ClientNotificationProvider> m_counts;
    QPointer<ClientProvider> m_portal;
    // The transaction notices, loaded alongside the client's notifications.
    QList<NotificationRules::TransactionNotice> m_transactions;

    QPointer<NotificationDetailsSheet> m_openSheet;
    QString m_openSheetId;
    bool m_openSheetTransaction = false;

    ClientNotificationListModel *m_model = nullptr;
};
