#include "l10n/list_text_helpers.h"

#include "l10n/app_localizations.h"
#include "models/currency.h"
#include "platform/clock.h"
#include "utils/afghan_calendar.h"

namespace ListTextHelpers {

QString fixPersianText(const QString &text)
{
    if (text.isEmpty())
        return text;
    // The non-joiner stays: it is part of the spelling ("می‌شود" is one word, "دستگاه‌های" one
    // word with its plural ending), and a blank in its place splits the word on screen.
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x064B && u <= 0x0652) || u == 0x0654)
            continue;
        cleaned += c;
    }
    // A non-joiner at either end joins nothing and goes with the blanks there.
    qsizetype begin = 0;
    qsizetype end = cleaned.size();
    const auto blank = [](QChar c) { return c.isSpace() || c.unicode() == 0x200C; };
    while (begin < end && blank(cleaned.at(begin)))
        ++begin;
    while (end > begin && blank(cleaned.at(end - 1)))
        --end;
    return cleaned.mid(begin, end - begin);
}

QString convertToEnglishDigits(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        const char16_t u = c.unicode();
        if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
    }
    return result;
}

QString getCurrentPersianDate()
{
    return AfghanCalendar::toAfghanDate(Clock::instance().nowUtc().toLocalTime());
}

QString getCurrencyText(const QString &currencyCode)
{
    const auto currency = fromWireName<Currency>(currencyCode);
    return currency ? currencyPersianName(*currency) : QString();
}

QString localizedCurrency(const QString &currency, const AppLocalizations &catalogue)
{
    if (currency == QLatin1String("Rial") || currency == QStringLiteral("تومان") ||
        currency == QStringLiteral("تومان بانکی"))
        return catalogue.bankToman();
    if (currency == QLatin1String("ChequeToman") || currency == QStringLiteral("تومان چک"))
        return catalogue.chequeToman();
    if (currency == QLatin1String("Afghani") || currency == QStringLiteral("افغانی"))
        return catalogue.afghani();
    if (currency == QLatin1String("Kaldar") || currency == QStringLiteral("کلدار"))
        return catalogue.kaldar();
    if (currency == QLatin1String("Dollar") || currency == QStringLiteral("دالر"))
        return catalogue.dollar();
    return currency;
}

} // namespace ListTextHelpers
