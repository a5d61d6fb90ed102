/*
 * Builds the candidate addresses for each way of reaching support. Chat and channel put the https
 * link ahead of the app schemes, while mail and phone have a single address. Both phone-based
 * actions start from the local number, and only the chat links swap its leading zero for 93.
 */
#include "config/pending_approval_links.h"

#include <QUrlQuery>

namespace PendingApprovalLinks {
namespace {

QString withoutLeading(const QString &text, QChar lead)
{
    return text.startsWith(lead) ? text.mid(1) : text;
}

// The number as dialled: the spaces people write it with go.
QString dialled(const SupportContacts &contacts)
{
    QString number = contacts.localPhone;
    // Only the plain space is removed; dashes or brackets would stay in the number.
    number.remove(QLatin1Char(' '));
    return number;
}

} // namespace

QList<QUrl> messaging(const SupportContacts &contacts)
{
    const QString number = dialled(contacts);
    const QString national = withoutLeading(number, QLatin1Char('0'));
    QUrl web;
    web.setScheme(QStringLiteral("https"));
    web.setHost(kWebChatHost);
    // "0700 123 456" is dialled as 0700123456, so the path becomes "/93700123456" while the sms
    // link keeps the leading zero.
    web.setPath(QStringLiteral("/93") + national);
    return {web, QUrl(QStringLiteral("whatsapp://send?phone=93") + national),
            QUrl(QStringLiteral("sms:") + number)};
}

QList<QUrl> email(const SupportContacts &contacts, const QString &subject, const QString &body)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(contacts.email);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), subject);
    query.addQueryItem(QStringLiteral("body"), body);
    url.setQuery(query);
    return {url};
}

QList<QUrl> phoneCall(const SupportContacts &contacts)
{
    return {QUrl(QStringLiteral("tel:") + dialled(contacts))};
}

QList<QUrl> channel(const SupportContacts &contacts)
{
    const QString handle = withoutLeading(contacts.telegramHandle, QLatin1Char('@'));
    QUrl web;
    web.setScheme(QStringLiteral("https"));
    web.setHost(kChannelHost);
    web.setPath(QStringLiteral("/") + handle);
    return {web, QUrl(QStringLiteral("tg://resolve?domain=") + handle)};
}

} // namespace PendingApprovalLinks
