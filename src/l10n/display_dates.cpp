#include "l10n/display_dates.h"

#include "utils/accounting_time_service.h"
#include "utils/afghan_calendar.h"

namespace DisplayDates {

namespace {

QString localeNameOf(TextLanguage language)
{
    switch (language) {
    case TextLanguage::Dari:
        return QStringLiteral("fa");
    case TextLanguage::Pashto:
        return QStringLiteral("ps");
    case TextLanguage::English:
        break;
    }
    return QStringLiteral("en");
}

} // namespace

QString day(const QDate &date, TextLanguage language)
{
    if (!date.isValid())
        return {};
    const LocalizedCalendarDate named = AfghanCalendar::localizedGregorianDate(
        QDateTime(date, QTime(12, 0)), localeNameOf(language));
    return named.day + QLatin1Char(' ') + named.month + QLatin1Char(' ') + named.year;
}

QString moment(const QDateTime &time, TextLanguage language)
{
    if (!time.isValid())
        return {};
    // A stamp with a zone is the office's moment, in Kabul; a wall time without one keeps its
    // own day and hour.
    const QDateTime local =
        time.timeSpec() == Qt::LocalTime ? time : AccountingTimeService::inKabul(time);
    const QString comma =
        language == TextLanguage::English ? QStringLiteral(", ") : QStringLiteral("، ");
    return day(local.date(), language) + comma +
           localDigits(language, local.time().toString(QStringLiteral("HH:mm")));
}

} // namespace DisplayDates
