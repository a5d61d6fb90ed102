// The addresses the pending-approval page tries, in order, for each way of reaching support.
// An attempt that fails with an error moves on to the next address of its action.
#pragma once

#include "config/support_contacts.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace PendingApprovalLinks {

// Hosts of the messaging service's web chat and of the channel service's web links.
inline const QString kWebChatHost = QStringLiteral("wa.me");
inline const QString kChannelHost = QStringLiteral("t.me");

QList<QUrl> messaging(const SupportContacts &contacts);
QList<QUrl> email(const SupportContacts &contacts, const QString &subject, const QString &body);
QList<QUrl> phoneCall(const SupportContacts &contacts);
QList<QUrl> channel(const SupportContacts &contacts);

} // namespace PendingApprovalLinks
