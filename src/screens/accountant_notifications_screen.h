// The accountant's notifications (route "/accountant-notifications"): the pinned ones first,
// then the others page by page, with an unread-only filter, single and bulk read marks and a
// details sheet. Online only; what it loaded lives while the screen is open. A notification
// shows as read (and the bell's count falls) only once the service has accepted the mark.
#pragma once

#include "screens/notification_page.h"

class AccountantNotificationProvider;
class NotificationListModel;

class AccountantNotificationsScreen : public NotificationPage
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/accountant-notifications");

    explicit AccountantNotificationsScreen(AccountantNotificationProvider *holder,
                                           QWidget *parent = nullptr);

    const QList<UserNotification> &notifications() const { return state()->notifications(); }

    QCoro::Task<void> markAsRead(UserNotification notification) override;
    QCoro::Task<void> markAllAsRead();

protected:
    void resizeEvent(QResizeEvent *event) override;

    QListView *makeList(QWidget *page, const AppLocalizations &l10n) override;
    void openRow(int row) override;
    void refreshBell() override;
    QCoro::Task<void> refreshCount() override;
    void addPinnedHeading(QVBoxLayout *column, QLabel *heading, QWidget *page) override;
    void frameBuilt() override;
    void contentRebuilt() override;

private:
    void applyRead(const QStringList &ids);
    void placeFab();

    QPointer<AccountantNotificationProvider> m_holder;
    NotificationListModel *m_model = nullptr;
    QToolButton *m_fab = nullptr;
};
