/*
 * Checks the conversion between Gregorian and solar dates, the texts made from them, and the
 * choice of the day that counts as today in Kabul. Long walks over consecutive days compare the
 * conversion with Qt's Jalali calendar and with its own month lengths, while tables of rows pin
 * the edges of days, months and years. Two helpers build the inputs, since a stamp with a zone is
 * moved to Kabul time (UTC+4:30) before its date is read and a wall time is not. The check of
 * today first installs a fake clock, which the calls after it read.
 */
#include "support/fake_clock.h"
#include "utils/accounting_time_service.h"
#include "utils/afghan_calendar.h"

#include <QCalendar>
#include <QTest>

#include <stdexcept>

namespace {

// A stamp with a known zone: its date may change on the way to Kabul, as 19:30 UTC is already
// 00:00 of the next day there.
QDateTime utc(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

// A wall time: its date is taken as it stands, so the expected texts hold whatever zone the test
// machine runs in.
QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

} // namespace

// Qt Test runs a slot once for each row its matching _data slot adds; the slots without one run
// once.
class tst_AfghanCalendar : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt's Jalali calendar agrees with the break-year rule for these solar years.
    void agreesWithQtJalaliBothWays()
    {
        const QCalendar jalali(QCalendar::System::Jalali);
        const QDate first = jalali.dateFromParts(1300, 1, 1);
        // The day before 1436 begins, so the walk ends on the last day of 1435, be it 29 or 30
        // Hoot.
        const QDate last = jalali.dateFromParts(1436, 1, 1).addDays(-1);
        QVERIFY(first.isValid() && last.isValid());
        int days = 0;
        for (QDate d = first; d <= last; d = d.addDays(1), ++days) {
            const auto parts = jalali.partsFromDate(d);
            const SolarDate s = AfghanCalendar::toSolar(d);
            if (s.year != parts.year || s.month != parts.month || s.day != parts.day)
                QFAIL(qPrintable(QStringLiteral("%1 gives %2/%3/%4, Qt %5/%6/%7")
                                     .arg(d.toString(Qt::ISODate))
                                     .arg(s.year)
                                     .arg(s.month)
                                     .arg(s.day)
                                     .arg(parts.year)
                                     .arg(parts.month)
                                     .arg(parts.day)));
            // The way back starts from Qt's parts, which equal the converted ones once the check
            // above has passed.
            if (AfghanCalendar::fromSolar(parts.year, parts.month, parts.day) != d)
                QFAIL(qPrintable("fromSolar differs at " + d.toString(Qt::ISODate)));
        }
        // Guards against a walk that compared next to nothing: 136 solar years of at least 365
        // days make 49,640 days or more.
        QVERIFY(days > 49000);
        for (int y = 1300; y <= 1435; ++y)
            QCOMPARE(AfghanCalendar::isLeapYear(y), jalali.isLeapYear(y));
    }

    // Over the whole range of the rule, every day maps to the next solar day and back.
    void wholeRangeIsContinuous()
    {
        // The earliest day that converts; the day before it must throw, as outsideTheRangeFails
        // checks.
        const QDate first(560, 3, 20);
        QCOMPARE(AfghanCalendar::toSolar(first), (SolarDate{-61, 1, 1}));
        SolarDate previous = AfghanCalendar::toSolar(first);
        for (QDate d = first.addDays(1); d.year() < 3799; d = d.addDays(1)) {
            const SolarDate s = AfghanCalendar::toSolar(d);
            // Month lengths are not checked here. A month that ran one day too long would pass
            // this test and fail at the next turn, where the previous day must equal monthLength.
            const bool nextDay =
                s.year == previous.year && s.month == previous.month && s.day == previous.day + 1;
            const bool nextMonth =
                s.year == previous.year && s.month == previous.month + 1 && s.day == 1 &&
                previous.day == AfghanCalendar::monthLength(previous.year, previous.month);
            // The last month has 29 or 30 days, so 1403/12/30 may be followed by 1404/1/1, but
            // 1402/12/29 already by 1403/1/1.
            const bool nextYear = s.year == previous.year + 1 && s.month == 1 && s.day == 1 &&
                                  previous.month == 12 &&
                                  previous.day == AfghanCalendar::monthLength(previous.year, 12);
            if (!(nextDay || nextMonth || nextYear))
                QFAIL(qPrintable("discontinuity at " + d.toString(Qt::ISODate)));
            previous = s;
        }
        // Proves the walk reached its end: 31 December 3798 lies after the March new year, so its
        // solar year is 3798 - 621 = 3177.
        QCOMPARE(previous.year, 3177);
    }

    void outsideTheRangeFails()
    {
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, AfghanCalendar::toSolar(QDate(560, 3, 19)));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, AfghanCalendar::toSolar(QDate(3799, 6, 1)));
        // Day 31 fails even in a leap year, whose last month has 30 days; the next line asks for
        // day 30 in 1402, a common year.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, AfghanCalendar::fromSolar(1403, 12, 31));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, AfghanCalendar::fromSolar(1402, 12, 30));
        QCOMPARE(AfghanCalendar::fromSolar(1403, 12, 30), QDate(2025, 3, 20));
    }

    // Stamps with a zone show their Kabul date; wall times without one keep their own.
    void toAfghanDate_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("padded");
        QTest::addColumn<QString>("withMonth");
        QTest::newRow("local start of 20 March")
            << local(2024, 3, 20) << u"۱۴۰۳/۰۱/۰۱"_qs << u"۱ حمل ۱۴۰۳"_qs;
        QTest::newRow("local end of 20 March")
            << local(2024, 3, 20, 23, 59) << u"۱۴۰۳/۰۱/۰۱"_qs << u"۱ حمل ۱۴۰۳"_qs;
        QTest::newRow("UTC 19:29 is still 20 March in Kabul")
            << utc(2024, 3, 20, 19, 29) << u"۱۴۰۳/۰۱/۰۱"_qs << u"۱ حمل ۱۴۰۳"_qs;
        // 19:30 plus 4:30 is 24:00, the first minute of the new day; the row above stops at 23:59.
        QTest::newRow("UTC 19:30 is Kabul midnight of 21 March")
            << utc(2024, 3, 20, 19, 30) << u"۱۴۰۳/۰۱/۰۲"_qs << u"۲ حمل ۱۴۰۳"_qs;
        QTest::newRow("UTC evening before is Kabul 20 March")
            << utc(2024, 3, 19, 20, 0) << u"۱۴۰۳/۰۱/۰۱"_qs << u"۱ حمل ۱۴۰۳"_qs;
        QTest::newRow("local 21 March")
            << local(2024, 3, 21, 12) << u"۱۴۰۳/۰۱/۰۲"_qs << u"۲ حمل ۱۴۰۳"_qs;
        QTest::newRow("last day of a leap year")
            << local(2025, 3, 20) << u"۱۴۰۳/۱۲/۳۰"_qs << u"۳۰ حوت ۱۴۰۳"_qs;
        // Six months of 31 days and three of 30 make this day 276 of 1402, counted from 21 March
        // 2023.
        QTest::newRow("autumn month of 30 days")
            << utc(2023, 12, 21, 12) << u"۱۴۰۲/۰۹/۳۰"_qs << u"۳۰ قوس ۱۴۰۲"_qs;
        // The offset is 12,600 seconds, or +3:30, so 23:00 there is 19:30 UTC and midnight in
        // Kabul. Read as a wall time it would stay on 20 March.
        QTest::newRow("offset zone counts as a stamp")
            << QDateTime(QDate(2024, 3, 20), QTime(23, 0), QTimeZone(3 * 3600 + 1800))
            << u"۱۴۰۳/۰۱/۰۲"_qs << u"۲ حمل ۱۴۰۳"_qs;
    }
    void toAfghanDate()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, padded);
        QFETCH(QString, withMonth);
        QCOMPARE(AfghanCalendar::toAfghanDate(value), padded);
        QCOMPARE(AfghanCalendar::toAfghanDateWithMonth(value), withMonth);
    }

    void kabulToday()
    {
        FakeClock clock(utc(2024, 3, 19, 20, 0)); // 00:30 on 20 March in Kabul
        // From here on "today" comes from the fake clock, so the results don't depend on the day
        // the test runs.
        Clock::setInstance(&clock);
        QCOMPARE(AfghanCalendar::getAfghanistanDate(), QDate(2024, 3, 20));
        QCOMPARE(AfghanCalendar::currentAfghanDateWithTimezone(), u"۱۴۰۳/۰۱/۰۱"_qs);
        // Kabul's 20 March begins at 19:30 UTC on the 19th, so this stamp, 23:59 in Kabul, still
        // belongs to the day before.
        QVERIFY(!AccountingTimeService::isCreatedOnKabulDay(utc(2024, 3, 19, 19, 29)));
        QVERIFY(AccountingTimeService::isCreatedOnKabulDay(utc(2024, 3, 19, 19, 30)));
        QVERIFY(AccountingTimeService::isCreatedOnKabulDay(QVariant("2024-03-19T19:30:00Z")));
        QVERIFY(AccountingTimeService::isCreatedOnKabulDay(QVariant("2024-03-20T10:00:00+04:30")));
        // One millisecond before Kabul midnight: the fraction must not be rounded up into the new
        // day.
        QVERIFY(!AccountingTimeService::isCreatedOnKabulDay(QVariant("2024-03-19T19:29:59.999Z")));
        // Text that is no date, and an empty variant, answer false instead of throwing.
        QVERIFY(!AccountingTimeService::isCreatedOnKabulDay(QVariant("today")));
        QVERIFY(!AccountingTimeService::isCreatedOnKabulDay(QVariant()));
        QCOMPARE(AccountingTimeService::inKabul(utc(2024, 3, 19, 20, 0)).time(), QTime(0, 30));
        Clock::setInstance(nullptr);
    }

    void weekDayNames_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        const QDateTime saturday = local(2024, 3, 23, 10);
        QTest::newRow("Saturday en_US") << saturday << "en_US"
                                        << "Saturday";
        QTest::newRow("Saturday fa") << saturday << "fa" << u"شنبه"_qs;
        QTest::newRow("Saturday ps_AF") << saturday << "ps_AF" << u"شنبه"_qs;
        // The non-joiner is invisible in print, so it is written as an escape; a name without it
        // would look alike but compare unequal.
        QTest::newRow("Tuesday keeps its non-joiner")
            << local(2024, 3, 26) << "fa_AF" << u"سه\u200Cشنبه"_qs;
        // The language code is matched without regard to case, and needs no country part.
        QTest::newRow("Friday EN upper case") << local(2024, 3, 22) << "EN"
                                              << "Friday";
        QTest::newRow("UTC Friday evening is Saturday in Kabul") << utc(2024, 3, 22, 20) << "en"
                                                                 << "Saturday";
    }
    void weekDayNames()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(AfghanCalendar::localizedWeekDayName(value, locale), expected);
    }

    void localizedDates_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<LocalizedCalendarDate>("gregorian");
        QTest::addColumn<LocalizedCalendarDate>("solar");
        // 1403 began on 20 March 2024; four months of 31 days put 1 Asad on 22 July, so 5 August
        // is 15 Asad.
        const QDateTime d = local(2024, 8, 5);
        QTest::newRow("English") << d << "en_US" << LocalizedCalendarDate{"2024", "August", "5"}
                                 << LocalizedCalendarDate{"1403", "Asad", "15"};
        QTest::newRow("Dari") << d << "fa"
                              << LocalizedCalendarDate{u"۲۰۲۴"_qs, u"آگوست"_qs, u"۵"_qs}
                              << LocalizedCalendarDate{u"۱۴۰۳"_qs, u"اسد"_qs, u"۱۵"_qs};
        // Pashto shares its digits with Dari but has month names of its own, in both calendars.
        QTest::newRow("Pashto") << d << "ps"
                                << LocalizedCalendarDate{u"۲۰۲۴"_qs, u"اګست"_qs, u"۵"_qs}
                                << LocalizedCalendarDate{u"۱۴۰۳"_qs, u"زمری"_qs, u"۱۵"_qs};
        // 20:00 UTC is 00:30 on 1 January in Kabul, so the Gregorian year, month and day all
        // change. The solar year stays 1403, as it turns in March.
        QTest::newRow("UTC stamp takes the Kabul day")
            << utc(2024, 12, 31, 20) << "en" << LocalizedCalendarDate{"2025", "January", "1"}
            << LocalizedCalendarDate{"1403", "Jadi", "12"};
    }
    void localizedDates()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, locale);
        QFETCH(LocalizedCalendarDate, gregorian);
        QFETCH(LocalizedCalendarDate, solar);
        QVERIFY(AfghanCalendar::localizedGregorianDate(value, locale) == gregorian);
        QVERIFY(AfghanCalendar::localizedAfghanDate(value, locale) == solar);
    }

    void monthNamesAndNumbers()
    {
        // Month numbers count from 1, so 12 is the last month.
        QCOMPARE(AfghanCalendar::solarMonthName(12, "en"), QString("Hoot"));
        QCOMPARE(AfghanCalendar::solarMonthName(3, "ps_AF"), u"غبرګولی"_qs);
        QCOMPARE(AfghanCalendar::gregorianMonthName(5, "fa"), u"می"_qs);
        // The minus sign stays in front as it is, and no thousands separator is added.
        QCOMPARE(AfghanCalendar::formatNumber(-1209), u"-۱۲۰۹"_qs);
        // Digits are replaced one by one where they stand; the letters between them are kept.
        QCOMPARE(AfghanCalendar::convertToPersianNumbers("a1b9"), u"a۱b۹"_qs);
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_AfghanCalendar)
#include "tst_afghan_calendar.moc"
