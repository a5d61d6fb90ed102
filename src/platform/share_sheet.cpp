/*
 * Turns a text and a subject into a mailto link without a recipient and passes it to the current
 * UrlLauncher, so an override there applies here too.
 */
#include "platform/share_sheet.h"

#include "platform/url_launcher.h"

#include <QUrl>
#include <QUrlQuery>

namespace {
ShareSheet *g_override = nullptr;
}

ShareSheet &ShareSheet::instance()
{
    if (g_override)
        return *g_override;
    static MailShareSheet real;
    return real;
}

void ShareSheet::setInstance(ShareSheet *sheet)
{
    g_override = sheet;
}

bool MailShareSheet::shareText(const QString &text, const QString &subject)
{
    QUrl url(QStringLiteral("mailto:"));
    QUrlQuery query;
    // Encoded beforehand so that characters such as & stay inside the value: "a & b" becomes
    // a%20%26%20b and starts no new query item.
    query.addQueryItem(QStringLiteral("subject"), QString::fromLatin1(QUrl::toPercentEncoding(subject)));
    query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(text)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    try {
        return UrlLauncher::instance().openExternal(url);
    } catch (...) {
        return false;
    }
}
