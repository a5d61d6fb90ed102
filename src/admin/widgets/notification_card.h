// One announcement in the notification centre's general tab: type, title, audience, status,
// message, delivery figures, date, and the send (only when neither scheduled nor active),
// edit and delete buttons. It calls nothing itself: every action is reported.
#pragma once

#include "admin/models/app_notification.h"
#include "admin/widgets/management_ui.h"

namespace admin {

class NotificationCard : public managementui::TapCard
{
    Q_OBJECT
public:
    NotificationCard(AppNotification notification, bool compact, QWidget *parent = nullptr);
    const AppNotification &notification() const { return m_notification; }

Q_SIGNALS:
    void sendRequested();
    void editRequested();
    void deleteRequested();

private:
    AppNotification m_notification;
};

// One system notice (a record as the service sent it): type icon, title, message, accountant
// and date; an unread notice has a violet frame and dot.
class SystemNotificationCard : public managementui::TapCard
{
    Q_OBJECT
public:
    SystemNotificationCard(QVariantMap notice, bool compact, QWidget *parent = nullptr);
    const QVariantMap &notice() const { return m_notice; }

private:
    QVariantMap m_notice;
};

} // namespace admin
