/*
 * Checks the date filter's quick ranges, labels and banner text, and the solar month grid used to
 * pick a day. The current time is passed in, so the range results do not depend on the day the
 * tests run. Expected values are fixed dates, except in the month sweep, which compares the grid
 * with the Gregorian weekday that AfghanCalendar leads to. Digits are checked apart from the
 * wording, since each language must use a single digit set throughout.
 */
#include "providers/date_filter_service.h"
#include "utils/solar_month_grid.h"

#include <QTest>

// Lets the enum be stored in a QTest data table and read back with QFETCH.
Q_DECLARE_METATYPE(QuickDateRange)

namespace {
// Builds a time in the computer's own zone, midnight if no time is given, so a range start is
// written as just its date.
QDateTime local(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), Qt::LocalTime);
}

// isDigit is true for decimal digits of any script, so ASCII digits and the Arabic ones at U+0660
// are both rejected; only U+06F0 to U+06F9 pass. A text without digits passes as well.
bool onlyPersianDigits(const QString &text)
{
    for (const QChar c : text)
        if (c.isDigit() && !(c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9))
            return false;
    return true;
}

bool onlyAsciiDigits(const QString &text)
{
    for (const QChar c : text)
        if (c.isDigit() && c.unicode() > 0x7F)
            return false;
    return true;
}
} // namespace

class tst_DateFilterService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void quickRanges_data()
    {
        QTest::addColumn<QuickDateRange>("range");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("start");
        // 2026-12-14 is a Monday; 2026-12-20 a Sunday; 2024 is a leap year.
        const QDateTime monday = local(2026, 12, 14, 15, 30, 12, 345);
        const QDateTime sunday = local(2026, 12, 20, 9, 5);
        QTest::newRow("today starts at midnight")
            << QuickDateRange::today << monday << local(2026, 12, 14);
        QTest::newRow("this week on a Monday: that midnight")
            << QuickDateRange::thisWeek << monday << local(2026, 12, 14);
        // Weeks begin on Monday, which makes Sunday the last day: 20 - 6 = 14.
        QTest::newRow("this week on a Sunday: Monday six days back")
            << QuickDateRange::thisWeek << sunday << local(2026, 12, 14);
        QTest::newRow("this week across a month end")
            << QuickDateRange::thisWeek << local(2026, 1, 2, 8) << local(2025, 12, 29);
        QTest::newRow("this month") << QuickDateRange::thisMonth << sunday << local(2026, 12, 1);
        // A day that the target month lacks runs over into the next month instead of being cut to
        // its last day. 31 February 2025 is three days past the 28th, so 3 March; in leap year
        // 2024 it is two past the 29th, so 2 March.
        QTest::newRow("six months before 31 August: 3 March")
            << QuickDateRange::lastSixMonths << local(2025, 8, 31, 10) << local(2025, 3, 3);
        QTest::newRow("six months before 31 August of a leap year: 2 March")
            << QuickDateRange::lastSixMonths << local(2024, 8, 31, 10) << local(2024, 3, 2);
        QTest::newRow("a year before 29 February: 1 March")
            << QuickDateRange::lastYear << local(2024, 2, 29, 12) << local(2023, 3, 1);
        // Counting back past January has to lower the year as well: month 1 - 3 = -2 is October of
        // the year before.
        QTest::newRow("three months before January: October last year")
            << QuickDateRange::lastThreeMonths << local(2026, 1, 15, 12) << local(2025, 10, 15);
        QTest::newRow("three months before 31 May: 3 March")
            << QuickDateRange::lastThreeMonths << local(2026, 5, 31) << local(2026, 3, 3);
        QTest::newRow("a year before") << QuickDateRange::lastYear << monday << local(2025, 12, 14);
    }
    void quickRanges()
    {
        QFETCH(QuickDateRange, range);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, start);
        const DateRange r = DateFilterService::quickRange(range, now);
        QCOMPARE(r.start, start);
        QCOMPARE(r.end, now); // every range ends now
        QVERIFY(r.start <= r.end);
    }

    void quickRangeLabels()
    {
        // The labels accept locale names with a region, such as "fa_AF", as well as a bare
        // language code.
        QCOMPARE(DateFilterService::quickRangeLabel(QuickDateRange::today, "en"),
                 QStringLiteral("Today"));
        QCOMPARE(DateFilterService::quickRangeLabel(QuickDateRange::thisWeek, "fa_AF"),
                 QString::fromUtf8("هفته جاری"));
        QCOMPARE(DateFilterService::quickRangeLabel(QuickDateRange::lastYear, "ps_AF"),
                 QString::fromUtf8("تېر کال"));
    }

    void customEndCoversTheWholeDay()
    {
        // The end is the last millisecond of the day, so entries from that evening are still
        // inside the range. The time passed in does not matter: 00:00 and 17:04 give the same end.
        const QDateTime end = DateFilterService::endOfDay(local(2026, 3, 21));
        QCOMPARE(end, local(2026, 3, 21, 23, 59, 59, 999));
        QCOMPARE(DateFilterService::endOfDay(local(2026, 3, 21, 17, 4)), end);
    }

    void banner_data()
    {
        QTest::addColumn<bool>("hasStart");
        QTest::addColumn<bool>("hasEnd");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        // 2024-03-20 is 1403/01/01; 2024-03-24 is 1403/01/05.
        QTest::newRow("nothing") << false << false << "fa" << QString();
        QTest::newRow("only end, Dari")
            << false << true << "fa" << QString::fromUtf8("فیلتر تاریخ: تا ۱۴۰۳/۰۱/۰۵");
        // A language without texts of its own gets the Dari wording together with Persian digits,
        // never a mix of the two.
        QTest::newRow("German falls back to Dari")
            << false << true << "de" << QString::fromUtf8("فیلتر تاریخ: تا ۱۴۰۳/۰۱/۰۵");
        QTest::newRow("only start, Pashto")
            << true << false << "ps" << QString::fromUtf8("د نېټې فلټر: له ۱۴۰۳/۰۱/۰۱");
        QTest::newRow("both, English")
            << true << true << "en" << QStringLiteral("Date filter: 1403/01/01 to 1403/01/05");
        QTest::newRow("both, Dari")
            << true << true << "fa"
            << QString::fromUtf8("فیلتر تاریخ: از ۱۴۰۳/۰۱/۰۱ تا ۱۴۰۳/۰۱/۰۵");
        // The language code is matched without regard to case.
        QTest::newRow("both, Pashto")
            << true << true << "PS"
            << QString::fromUtf8("د نېټې فلټر: له ۱۴۰۳/۰۱/۰۱ تر ۱۴۰۳/۰۱/۰۵");
    }
    void banner()
    {
        QFETCH(bool, hasStart);
        QFETCH(bool, hasEnd);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        // The times of day, 10:00 and 23:59, must leave no trace in the banner, which shows dates
        // only.
        const std::optional<QDateTime> start =
            hasStart ? std::optional(local(2024, 3, 20, 10)) : std::nullopt;
        const std::optional<QDateTime> end =
            hasEnd ? std::optional(local(2024, 3, 24, 23, 59)) : std::nullopt;
        const QString text = DateFilterService::buildDateFilterText(start, end, code);
        QCOMPARE(text, expected);
        if (code == "en")
            QVERIFY(onlyAsciiDigits(text));
        else
            QVERIFY(onlyPersianDigits(text));
    }

    void bannerFallsBackToTheGregorianDate()
    {
        // Beyond the calendar's range: the Gregorian date, Persian digits (ASCII in English).
        const QDateTime far(QDate(4100, 5, 6), QTime(12, 0), Qt::LocalTime);
        // The year stays 4100 and is not converted to a solar year; only the digits follow the
        // language.
        QCOMPARE(DateFilterService::convertDateTimeToAfghan(far, "fa"),
                 QString::fromUtf8("۴۱۰۰/۰۵/۰۶"));
        QCOMPARE(DateFilterService::convertDateTimeToAfghan(far, "en"),
                 QStringLiteral("4100/05/06"));
    }

    void monthGrid_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("offset");
        // 1403/01/01 = 2024-03-20, a Wednesday: offset 4 from Saturday.
        QTest::newRow("1403/1 starts on a Wednesday") << 1403 << 1 << 31 << 4;
        // Qt counts Monday as 1 up to Sunday as 7, so (day + 1) % 7 gives the distance from
        // Saturday: Saturday 6 becomes 0, Sunday 7 becomes 1 and Friday 5 becomes 6. 2024-09-22 is
        // a Sunday, hence offset 1.
        QTest::newRow("1403/7 has 30 days")
            << 1403 << 7 << 30 << int((QDate(2024, 9, 22).dayOfWeek() + 1) % 7);
        QTest::newRow("leap 1403/12 has 30 days")
            << 1403 << 12 << 30 << int((QDate(2025, 2, 19).dayOfWeek() + 1) % 7);
        QTest::newRow("common 1402/12 has 29 days")
            << 1402 << 12 << 29 << int((QDate(2024, 2, 20).dayOfWeek() + 1) % 7);
    }
    void monthGrid()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, days);
        QFETCH(int, offset);
        QCOMPARE(SolarMonthGrid::daysInMonth(year, month), days);
        QCOMPARE(SolarMonthGrid::weekdayFromSaturday({year, month, 1}), offset);
        const QList<int> cells = SolarMonthGrid::cells(year, month);
        // The grid always has six weeks of seven cells. That is enough for the worst case, an
        // offset of 6 with 31 days, which needs 37. Cells outside the month hold 0.
        QCOMPARE(cells.size(), 42);
        for (int i = 0; i < offset; ++i)
            QCOMPARE(cells[i], 0);
        QCOMPARE(cells[offset], 1);
        // With offset 4 and 31 days, day 1 is in cell 4 and day 31 in cell 34.
        QCOMPARE(cells[offset + days - 1], days);
        for (int i = offset + days; i < 42; ++i)
            QCOMPARE(cells[i], 0);
    }

    void saturdayAndFridayStarts()
    {
        // Find a month starting on Saturday and one on Friday in 1400..1405.
        bool sawSaturday = false, sawFriday31 = false;
        for (int y = 1400; y <= 1405; ++y) {
            for (int m = 1; m <= 12; ++m) {
                const int offset = SolarMonthGrid::weekdayFromSaturday({y, m, 1});
                const QDate gregorian = AfghanCalendar::fromSolar(y, m, 1);
                // Comparing the two conditions checks both directions: offset 0 on every Saturday
                // start, and on no other day.
                QCOMPARE(offset == 0, gregorian.dayOfWeek() == Qt::Saturday);
                QCOMPARE(offset == 6, gregorian.dayOfWeek() == Qt::Friday);
                if (offset == 0) {
                    sawSaturday = true;
                    QCOMPARE(SolarMonthGrid::cells(y, m).first(), 1);
                }
                if (offset == 6 && SolarMonthGrid::daysInMonth(y, m) == 31) {
                    sawFriday31 = true;
                    // 6 + 31 - 1 = 36, the furthest cell a month can reach, and already in the
                    // sixth week.
                    QCOMPARE(SolarMonthGrid::cells(y, m)[36], 31); // the 37th cell
                }
            }
        }
        // Without these two checks the test would pass even if the sweep never met either kind of
        // month.
        QVERIFY(sawSaturday);
        QVERIFY(sawFriday31);
    }

    void monthNavigationCrossesYears()
    {
        // The extra parentheses around SolarDate keep the macro from splitting its arguments at
        // the commas inside the braces.
        QCOMPARE(SolarMonthGrid::previousMonth({1403, 1, 1}), (SolarDate{1402, 12, 1}));
        QCOMPARE(SolarMonthGrid::nextMonth({1403, 12, 1}), (SolarDate{1404, 1, 1}));
        QCOMPARE(SolarMonthGrid::nextMonth({1403, 5, 1}), (SolarDate{1403, 6, 1}));
    }

    void gridTexts()
    {
        // The week starts with Saturday, in line with weekdayFromSaturday, so the headings stand
        // over the right columns of the grid.
        QCOMPARE(SolarMonthGrid::weekDays("en").first(), QStringLiteral("Sat"));
        QCOMPARE(SolarMonthGrid::weekDays("ps_AF").first(), QString::fromUtf8("ش"));
        QCOMPARE(SolarMonthGrid::localizedNumber(25, "en"), QStringLiteral("25"));
        QCOMPARE(SolarMonthGrid::localizedNumber(25, "fa_AF"), QString::fromUtf8("۲۵"));
        // Month and day are padded to two digits, and the language code may be in capitals.
        QCOMPARE(SolarMonthGrid::localizedNumericDate({1403, 1, 5}, "EN"),
                 QStringLiteral("1403/01/05"));
        QCOMPARE(SolarMonthGrid::localizedNumericDate({1403, 1, 5}, "ps_AF"),
                 QString::fromUtf8("۱۴۰۳/۰۱/۰۵"));
    }
};

QTEST_GUILESS_MAIN(tst_DateFilterService)
#include "tst_date_filter_service.moc"
