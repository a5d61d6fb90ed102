/*
 * Turns stored party names into display text by plain string work. Both functions trim their input
 * first, keep no state and return new text.
 */
#include "utils/transaction_display_text.h"

QString localizedTransactionParty(const QString &name, const QString &localeName)
{
    const QString trimmed = name.trimmed();
    // "en_US" and "EN" both reduce to "en".
    const QString language = localeName.toLower().section(QLatin1Char('_'), 0, 0);
    const bool english = language == QLatin1String("en");
    const bool pashto = language == QLatin1String("ps");
    if (trimmed == QLatin1String("__SELF__")) {
        if (english)
            return QStringLiteral("The client");
        return pashto ? QStringLiteral("پخپله مشتری") : QStringLiteral("خودشان");
    }
    if (trimmed == QLatin1String("__ACCOUNTANT_ACCOUNT__")) {
        if (english)
            return QStringLiteral("To accountant account");
        return pashto ? QStringLiteral("د صراف حساب ته") : QStringLiteral("به حساب صراف");
    }
    return trimmed;
}

QString transactionClientDisplayName(const QString &name, const QString &fatherName)
{
    const QString n = name.trimmed();
    const QString f = fatherName.trimmed();
    // An empty name gives empty text even with a father's name; "A - B" with father "B" stays as
    // it is.
    if (n.isEmpty() || f.isEmpty() || n == f || n.endsWith(QLatin1String(" - ") + f))
        return n;
    return n + QLatin1String(" - ") + f;
}
