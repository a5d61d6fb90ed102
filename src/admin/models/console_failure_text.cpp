#include "admin/models/console_failure_text.h"

#include "l10n/app_localizations.h"

#include <QRegularExpression>

namespace admin {

QString serverUnreachableText()
{
    // The console speaks Persian only, whatever the application's language.
    return AppLocalizations::forLocaleName(QStringLiteral("fa")).serverConnectionError();
}

bool isTransportFailure(const QString &text)
{
    // The REST client's prefixes before the transport's own words.
    static const QString prefixes[] = {
        QStringLiteral("Network Error"),
        QStringLiteral("خطای شبکه:"),
        QStringLiteral("خطا در برقراری ارتباط با سرور:"),
    };
    for (const QString &prefix : prefixes) {
        if (text.startsWith(prefix))
            return true;
    }
    return false;
}

QString consoleFailureText(const std::optional<QString> &reason, const QString &fallback)
{
    const QString text = reason.value_or(QString()).trimmed();
    if (text.isEmpty())
        return fallback;
    // An answer that came but could not be read is the page's own failure, not a lost line.
    if (text.contains(QLatin1String("FormatException")))
        return fallback;
    if (isTransportFailure(text))
        return serverUnreachableText();
    // Words for people here are Persian; a text with no Arabic-script letter is the service's
    // or a library's own (an English status, an exception name).
    static const QRegularExpression persianLetter(QStringLiteral("[\\x{0600}-\\x{06FF}]"));
    if (!persianLetter.match(text).hasMatch())
        return fallback;
    return text;
}

} // namespace admin
