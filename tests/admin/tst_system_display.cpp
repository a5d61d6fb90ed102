/*
 * Pins down the pure functions that turn raw health, setting and backup values into texts,
 * colours, icons and filtered lists. They are called directly with literal input and compared with
 * the exact output, so no service, window or clock is involved. Most groups pair a `_data()`
 * function, which fills a table of rows, with a function of the same name that runs once per row.
 * The rows sit mainly at limits and on odd input, where a changed comparison or rounding step
 * would show first.
 */
#include "admin/models/system_display.h"

#include <QTest>

#include <limits>

using namespace admin;
namespace display = admin::SystemDisplay;

namespace {
// The key doubles as the id. Type and value have defaults because filtering goes by key, name,
// category and description; the switch rows pass their own.
SystemSettings setting(const QString &key, const QString &category, const QString &description,
                       const QString &type = "number", const QString &value = "1")
{
    SystemSettings s;
    s.id = key;
    s.settingKey = key;
    s.category = category;
    s.description = description;
    s.dataType = type;
    s.settingValue = value;
    return s;
}
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
} // namespace

// The health, settings and backup pages' formats, ratios and display tables.
class tst_SystemDisplay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One table serves three formatters; the "routine" column says which one a row goes through.
    void formats_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<qint64>("input");
        QTest::addColumn<QString>("shown");
        // 90061 is 86400 + 3600 + 61: one day and one hour, and the remaining 61 seconds are not
        // shown.
        QTest::newRow("uptime days") << "uptime" << qint64(90061) << "1 روز و 1 ساعت";
        // From one hour up, the minutes are written even when they are 0.
        QTest::newRow("uptime hour") << "uptime" << qint64(3600) << "1 ساعت و 0 دقیقه";
        // 59 minutes and 59 seconds are cut to 59 minutes, not rounded up to an hour.
        QTest::newRow("uptime 3599") << "uptime" << qint64(3599) << "59 دقیقه";
        QTest::newRow("uptime 59") << "uptime" << qint64(59) << "0 دقیقه";
        // The last value shown as plain bytes, without a decimal; 1024 starts the units with one
        // decimal.
        QTest::newRow("bytes 1023") << "bytes" << qint64(1023) << "1023 B";
        QTest::newRow("bytes 1024") << "bytes" << qint64(1024) << "1.0 KB";
        QTest::newRow("bytes MB") << "bytes" << qint64(1048576) << "1.0 MB";
        QTest::newRow("bytes GB") << "bytes" << qint64(1073741824) << "1.0 GB";
        QTest::newRow("bytes 1.5 GB") << "bytes" << qint64(1610612736) << "1.5 GB";
        QTest::newRow("number 999") << "number" << qint64(999) << "999";
        QTest::newRow("number 1000") << "number" << qint64(1000) << "1.0K";
        // The unit is chosen before rounding: 999999 is below a million, so it is divided by 1000,
        // and 999.999 rounds to 1000.0K instead of becoming 1.0M.
        QTest::newRow("number 999999") << "number" << qint64(999999) << "1000.0K";
        QTest::newRow("number 1500000") << "number" << qint64(1500000) << "1.5M";
    }
    void formats()
    {
        QFETCH(QString, routine);
        QFETCH(qint64, input);
        QFETCH(QString, shown);
        // A routine other than "uptime" or "bytes" goes to `formatNumber()`, so a misspelt name in
        // a row would test the wrong function.
        const QString got = routine == "uptime"  ? display::formatUptime(input)
                            : routine == "bytes" ? display::formatBytes(input)
                                                 : display::formatNumber(input);
        QCOMPARE(got, shown);
    }

    void ratios()
    {
        // A whole number gets one decimal, but existing decimals are kept: 97.25 is not rounded to
        // 97.3.
        QCOMPARE(display::ratioText(100), QString("100.0"));
        QCOMPARE(display::ratioText(99.5), QString("99.5"));
        QCOMPARE(display::ratioText(97.25), QString("97.25"));
        // Not a number is shown as zero and does not reach the page as "nan".
        QCOMPARE(display::ratioText(kNaN), QString("0.0"));
        QCOMPARE(display::connectionRatio(50, 100), QString("50.0%"));
        QCOMPARE(display::connectionRatio(1, 3), QString("33.3%"));
        // With a maximum of 0 there is no ratio to show, so a dash appears in place of a division
        // by zero.
        QCOMPARE(display::connectionRatio(5, 0), QString("-"));
        // Committed over all finished transactions, not over all plus one.
        QCOMPARE(display::successRatio(99, 0), QString("100.0%"));
        // 99 of 99 + 1 finished transactions is 99.0%.
        QCOMPARE(display::successRatio(99, 1), QString("99.0%"));
        // Nothing finished yet: the sum is 0, and the result is 0.0% rather than a dash as for
        // connections.
        QCOMPARE(display::successRatio(0, 0), QString("0.0%"));
        // 10432 / 10439 is about 99.933%, which one decimal shows as 99.9%.
        QCOMPARE(display::successRatio(10432, 7), QString("99.9%"));
        QCOMPARE(display::responseTimeText(120.04), QString("120.0 ms"));
    }

    void serverStatus()
    {
        QCOMPARE(display::serverStatus("online").text, QString("آنلاین"));
        // QRgb values are written as 0xAARRGGBB; the leading FF makes the colour opaque.
        QCOMPARE(display::serverStatus("online").colour, QRgb(0xFF10B981));
        QCOMPARE(display::serverStatus("degraded").text, QString("تضعیف شده"));
        QCOMPARE(display::serverStatus("offline").colour, QRgb(0xFFEF4444));
        // An unknown status keeps its own text and gets grey, so a new service state stays
        // readable.
        QCOMPARE(display::serverStatus("maintenance").text, QString("maintenance"));
        QCOMPARE(display::serverStatus("maintenance").colour, QRgb(0xFF6B7280));
    }

    // "valueColour" goes by unit and number, "bar" by the metric's name, and "fill", "fraction"
    // and "middle" by the number alone. A row therefore has values for the fill even where no bar
    // is drawn.
    void metricLooks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QRgb>("valueColour");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<QRgb>("fill");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("middle");
        QTest::newRow("cpu 95") << "CPU Usage" << "95" << "%" << QRgb(0xFFD32F2F) << true << QRgb(0xFFD32F2F) << 0.95 << "95%";
        // The two colour scales have different limits: 65% is still green as a value but already
        // amber as a fill.
        QTest::newRow("memory 65") << "Memory Usage" << "65" << "%" << QRgb(0xFF388E3C) << true << QRgb(0xFFFFA000) << 0.65 << "65%";
        // The fill helpers treat the number as a percentage whatever its unit: 150 ms gives a full
        // fraction and the label "150%".
        QTest::newRow("response 150") << "Response Time" << "150" << "ms" << QRgb(0xFFF57C00) << false << QRgb(0xFFD32F2F) << 1.0 << "150%";
        // Same colours as a CPU load of this height; the metric's name does not change the scale.
        QTest::newRow("cache 97") << "Cache Hit Ratio" << "97" << "%" << QRgb(0xFFD32F2F) << true << QRgb(0xFFD32F2F) << 0.97 << "97%";
        // Unreadable text counts as 0, which gives the lowest colour and an empty bar.
        QTest::newRow("not a number") << "Disk Usage" << "n/a" << "%" << QRgb(0xFF388E3C) << true << QRgb(0xFF388E3C) << 0.0 << "0%";
        QTest::newRow("not a number ms") << "Response Time" << "slow" << "ms" << QRgb(0xFF388E3C) << false << QRgb(0xFF388E3C) << 0.0 << "0%";
        // The fraction stops at 1.0 so the bar cannot outgrow its frame, while the label keeps the
        // real number.
        QTest::newRow("120 fills") << "Disk Usage" << "120" << "%" << QRgb(0xFFD32F2F) << true << QRgb(0xFFD32F2F) << 1.0 << "120%";
        // The label cuts decimals, so 75.9 reads 75%, while the fraction keeps them as 0.759.
        QTest::newRow("75.9 cut") << "Disk Usage" << "75.9" << "%" << QRgb(0xFF388E3C) << true << QRgb(0xFFFFA000) << 0.759 << "75%";
        // The fraction stops at 0 from below; the label still shows the minus sign.
        QTest::newRow("negative") << "Disk Usage" << "-5" << "%" << QRgb(0xFF388E3C) << true << QRgb(0xFF388E3C) << 0.0 << "-5%";
        // A value in MB is blue even at 950, unlike the green to red of percentages.
        QTest::newRow("MB blue") << "Heap" << "950" << "MB" << QRgb(0xFF1565C0) << false << QRgb(0xFFD32F2F) << 1.0 << "950%";
        // Not finite: counted as 0, never turned into an integer.
        QTest::newRow("NaN") << "CPU Usage" << "NaN" << "%" << QRgb(0xFF388E3C) << true << QRgb(0xFF388E3C) << 0.0 << "0%";
        QTest::newRow("infinity") << "CPU Usage" << "Infinity" << "%" << QRgb(0xFF388E3C) << true << QRgb(0xFF388E3C) << 0.0 << "0%";
        // 1e400 lies beyond the range of a double, which ends near 1.8e308, so it falls under the
        // same rule.
        QTest::newRow("huge") << "CPU Usage" << "1e400" << "%" << QRgb(0xFF388E3C) << true << QRgb(0xFF388E3C) << 0.0 << "0%";
    }
    void metricLooks()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, unit);
        QFETCH(QRgb, valueColour);
        QFETCH(bool, bar);
        QFETCH(QRgb, fill);
        QFETCH(double, fraction);
        QFETCH(QString, middle);
        // Parsed once and handed to the four number-based helpers, so colour, bar and label cannot
        // disagree about the value.
        const double n = display::numericValue(value);
        QCOMPARE(display::valueColor(unit, n), valueColour);
        QCOMPARE(display::isPercentageMetric(name), bar);
        QCOMPARE(display::fillColor(n), fill);
        // QCOMPARE on doubles allows a tiny relative error, but an expected 0.0 has to be met
        // exactly.
        QCOMPARE(display::fillFraction(n), fraction);
        QCOMPARE(display::scaleLabel(n), middle);
    }

    void metricNamesAndIcons()
    {
        QCOMPARE(display::metricDisplayName("CPU Usage"), QString("مصرف CPU"));
        QCOMPARE(display::metricDisplayName("Active Sessions"), QString("سشن‌های فعال"));
        // Exact names only; icons and colours go by the lower-case name.
        QCOMPARE(display::metricDisplayName("cpu usage"), QString("cpu usage"));
        // The lower-case name that got no translation above still finds its icon, because the two
        // lookups differ in how they treat case.
        QCOMPARE(display::metricIcon("cpu usage"), display::MetricIcon::cpu);
        QCOMPARE(display::metricColor("CPU USAGE"), QRgb(0xFF1565C0));
        QCOMPARE(display::metricColor("Memory Usage"), QRgb(0xFF7B1FA2));
        QCOMPARE(display::metricColor("Cache Hit Ratio"), QRgb(0xFF00796B));
        // A metric without its own icon falls back to the general one.
        QCOMPARE(display::metricIcon("Queue"), display::MetricIcon::other);
        // The same metric has two Persian names, one from `metricDisplayName()` and a more formal
        // one from `metricDialogName()`, so the tables must not be merged.
        QCOMPARE(display::metricDisplayName("Database Connections"), QString("اتصالات دیتابیس"));
        QCOMPARE(display::metricDialogName("Database Connections"), QString("اتصالات پایگاه داده"));
        QCOMPARE(display::metricDialogName("Disk Usage"), QString("مصرف دیسک"));
        QCOMPARE(display::statusIcon("critical"), display::StatusIcon::error);
        // A status outside the table gets the neutral info icon, not the error one.
        QCOMPARE(display::statusIcon("unknown"), display::StatusIcon::info);
    }

    void relativeTime_data()
    {
        QTest::addColumn<qint64>("ago");
        QTest::addColumn<QString>("shown");
        QTest::newRow("59 s") << qint64(59) << "همین الان";
        // A negative age means a time ahead of `now`, for instance from clocks that differ. It
        // reads as "just now" and not as a negative number of minutes.
        QTest::newRow("future") << qint64(-600) << "همین الان";
        QTest::newRow("60 s") << qint64(60) << "1 دقیقه پیش";
        QTest::newRow("59 min") << qint64(3599) << "59 دقیقه پیش";
        QTest::newRow("1 h") << qint64(3600) << "1 ساعت پیش";
        // 86340 seconds, one minute short of a day: still counted in hours, with the 59 minutes
        // cut off.
        QTest::newRow("23 h 59 min") << qint64(23 * 3600 + 59 * 60) << "23 ساعت پیش";
        // A day old: its Kabul date and time.
        QTest::newRow("24 h") << qint64(86400) << "۰۳/۲۰ ۱۰:۳۰";
    }
    void relativeTime()
    {
        QFETCH(qint64, ago);
        QFETCH(QString, shown);
        // A fixed `now` is passed in, so the result does not depend on the day of the run. 86400
        // seconds earlier is 20 March, 06:00 UTC, which is 10:30 in Kabul (UTC+4:30), written in
        // Persian digits.
        const QDateTime now(QDate(2026, 3, 21), QTime(6, 0), Qt::UTC);
        QCOMPARE(display::relativeTime(now.addSecs(-ago), now), shown);
    }

    void settingNames()
    {
        // The title carries the unit "(minutes)", and the search name leaves it out, so searching
        // for the unit does not hit a setting through its title.
        QCOMPARE(display::settingTitle("session_timeout"), QString("زمان انقضای session (دقیقه)"));
        QCOMPARE(display::settingSearchName("session_timeout"), QString("زمان انقضای session"));
        QCOMPARE(display::settingSearchName("push_notifications"), QString("اعلان‌های push"));
        // A key without a translation stands for itself in both functions.
        QCOMPARE(display::settingTitle("custom_key"), QString("custom_key"));
        QCOMPARE(display::settingSearchName("custom_key"), QString("custom_key"));
        QCOMPARE(display::category("security").name, QString("امنیتی"));
        QCOMPARE(display::category("security").colour, QRgb(0xFFF44336));
        QCOMPARE(display::category("notifications").icon, display::CategoryIcon::bell);
        // An unknown category is listed under its own name with the default blue and gear, so its
        // settings remain reachable.
        QCOMPARE(display::category("custom").name, QString("custom"));
        QCOMPARE(display::category("custom").colour, QRgb(0xFF1565C0));
        QCOMPARE(display::category("custom").icon, display::CategoryIcon::gear);
    }

    void settingFilter_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("keys");
        // Empty category and search text set no limit, and the settings keep their input order.
        QTest::newRow("all") << "" << "" << QStringList{"session_timeout", "push_notifications", "backup_retention_days", "backup_compression", "log_level"};
        QTest::newRow("category") << "backup" << "" << QStringList{"backup_retention_days", "backup_compression"};
        QTest::newRow("push by name and key") << "" << "push" << QStringList{"push_notifications"};
        // Case is ignored: the upper-case text finds lower-case keys.
        QTest::newRow("BACKUP by key") << "" << "BACKUP" << QStringList{"backup_retention_days", "backup_compression"};
        // The search name of session_timeout has no unit: only its description can match.
        QTest::newRow("unit word") << "" << "دقیقه" << QStringList{};
        // "Details" stands in the description of `log_level` but not in its key, so descriptions
        // are searched too.
        QTest::newRow("description") << "" << "جزئیات" << QStringList{"log_level"};
        // Both conditions must hold: `push_notifications` matches the text but belongs to another
        // category.
        QTest::newRow("both") << "security" << "push" << QStringList{};
        // The trailing blank is part of the search text, and no searched text contains "push"
        // followed by one.
        QTest::newRow("untrimmed") << "" << "push " << QStringList{};
        // Typed with the Arabic letter yeh and a stretching mark, whereas the description has the
        // Persian yeh and no mark. Both sides must be brought to one form before comparing.
        QTest::newRow("Arabic yeh and tatweel")
            << "" << QString::fromUtf8("نگهـداري") << QStringList{"backup_retention_days"};
        // An invisible right-to-left mark sits inside the word, as can happen with pasted text; it
        // must not prevent the match.
        QTest::newRow("Arabic yeh, hidden mark")
            << "" << QString::fromUtf8("جز\u200fئيات") << QStringList{"log_level"};
        QTest::newRow("unused category") << "general" << "" << QStringList{};
    }
    void settingFilter()
    {
        QFETCH(QString, category);
        QFETCH(QString, search);
        QFETCH(QStringList, keys);
        // No description here contains the word for "minute". Adding it to one would break the
        // "unit word" row.
        const QList<SystemSettings> all = {
            setting("session_timeout", "security", "مدت اعتبار نشست"),
            setting("push_notifications", "notifications", "اعلان فوری", "boolean", "true"),
            setting("backup_retention_days", "backup", "روزهای نگهداری"),
            setting("backup_compression", "backup", "", "boolean", "false"),
            setting("log_level", "system", "سطح جزئیات", "string", "info"),
        };
        QStringList got;
        for (const SystemSettings &s : display::filterSettings(all, category, search))
            got << s.settingKey;
        // Comparing lists checks the order as well as the keys.
        QCOMPARE(got, keys);
    }

    void switchPosition_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("on");
        // The value is read without regard to case.
        QTest::newRow("TRUE") << "boolean" << "TRUE" << true;
        QTest::newRow("true") << "boolean" << "true" << true;
        // Just the word "true" turns the switch on; "1" does not count.
        QTest::newRow("1") << "boolean" << "1" << false;
        // The type, unlike the value, must match in lower case.
        QTest::newRow("Boolean type") << "Boolean" << "true" << false;
    }
    void switchPosition()
    {
        QFETCH(QString, type);
        QFETCH(QString, value);
        QFETCH(bool, on);
        QCOMPARE(display::switchOn(setting("k", "general", "", type, value)), on);
    }

    void backupTables()
    {
        QCOMPARE(display::backupTypeLabel("manual"), QString("دستی"));
        QCOMPARE(display::backupTypeLabel("scheduled"), QString("زمان‌بندی شده"));
        QCOMPARE(display::backupTypeLabel("cloud"), QString("ابری"));
        QCOMPARE(display::backupStatusChips().size(), 4);
        // Position is checked along with content, since the chips appear in table order.
        QCOMPARE(display::backupStatusChips().at(2).value, QString("failed"));
        QCOMPARE(display::backupStatusChips().at(2).colour, QRgb(0xFFF44336));
        const auto failed = display::backupEmptyState("failed");
        QCOMPARE(failed.title, QString("هیچ پشتیبان ناموفقی یافت نشد"));
        // With a filter set, other backups may exist, so the empty page offers a way back to the
        // full list. Without a filter that button would lead nowhere new.
        QVERIFY(failed.showAllButton);
        const auto none = display::backupEmptyState("");
        QCOMPARE(none.title, QString("هیچ پشتیبانی یافت نشد"));
        QVERIFY(!none.showAllButton);
        QCOMPARE(display::backupEmptyState("pending").icon, display::EmptyIcon::schedule);
        // The number is already in MB and is not converted, just given one decimal.
        QCOMPARE(display::storageText(12.5), QString("12.5 MB"));
        QCOMPARE(display::storageText(0), QString("0.0 MB"));
    }

    void errorPreview()
    {
        // An Arabic letter takes one UTF-16 unit but two bytes in UTF-8, so exactly 150 of them
        // passing uncut shows that bytes are not counted.
        const QString at150(150, QChar(0x0627));
        QCOMPARE(display::errorPreview(at150).text, at150);
        QVERIFY(!display::errorPreview(at150).cut);
        const auto long151 = display::errorPreview(at150 + "x");
        QVERIFY(long151.cut);
        // The first 150 characters stay and the dots come on top, so the shown text is 153 long.
        QCOMPARE(long151.text, at150 + "...");
        // Counted in UTF-16 units: a character outside the basic plane counts twice.
        const QString wide = QString(149, 'a') + QString::fromUcs4(U"\U0001F600");
        QVERIFY(display::errorPreview(wide).cut);
    }

    void downloadNames_data()
    {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("saved");
        QTest::newRow("plain") << "vandrimel-cloud.vbk" << "vandrimel-cloud.vbk";
        // The separators are removed and the rest is joined, so a path becomes one plain name: two
        // times ".." followed by "etc" and "passwd".
        QTest::newRow("path") << "../../etc/passwd" << "....etcpasswd";
        QTest::newRow("backslash") << "C:\\temp\\x.vbk" << "C:tempx.vbk";
        // Without its slashes this name is just "..", which cannot name a file, so the default
        // name takes over, as it does for an empty one.
        QTest::newRow("only dots") << "/../" << "backup.vbk";
        QTest::newRow("empty") << "" << "backup.vbk";
    }
    void downloadNames()
    {
        QFETCH(QString, filename);
        QFETCH(QString, saved);
        QCOMPARE(display::downloadFileName(filename), saved);
    }

    void recoveryPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        // 15 characters with the padding but 11 without: outer blanks do not count towards the
        // minimum of 12.
        QTest::newRow("11 padded") << "  abcdefghijk  " << false;
        QTest::newRow("12 padded") << "  abcdefghijkl  " << true;
        QTest::newRow("12") << "abcdefghijkl" << true;
        // Long enough as typed, but nothing is left after trimming.
        QTest::newRow("blanks") << QString(20, ' ') << false;
    }
    void recoveryPassword()
    {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        QCOMPARE(display::recoveryPasswordAccepted(password), accepted);
    }
};

// Runs on a core application without a GUI; the colours are plain QRgb numbers and the icons enum
// values, so no display is needed.
QTEST_GUILESS_MAIN(tst_SystemDisplay)
#include "tst_system_display.moc"
