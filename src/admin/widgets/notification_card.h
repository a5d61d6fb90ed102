// The notification centre's cards. An announcement (general tab): type, title, audience,
// status, message, delivery figures, date, and the send (only when neither scheduled nor
// active), edit and delete buttons ("sendButton", "editButton", "deleteButton"). A system
// notice (a record as the service sent it): type icon, title, message, accountant and date; an
// unread one has a violet frame and dot ("unreadDot"). Both open their details.
#pragma once

#include "admin/models/app_notification.h"
#include "admin/widgets/card_list.h"

#include <QVariantMap>

namespace admin {

using AnnouncementCardModel = cardlist::RecordCardModel<AppNotification>;
using SystemNoticeCardModel = cardlist::RecordCardModel<QVariantMap>;

cardlist::Card notificationCard(const AppNotification &notification, bool compact);
cardlist::Card systemNotificationCard(const QVariantMap &notice, bool compact);
AnnouncementCardModel *makeAnnouncementCardModel(QObject *parent);
SystemNoticeCardModel *makeSystemNoticeCardModel(QObject *parent);

} // namespace admin
