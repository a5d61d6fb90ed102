/*
 * Checks how backup, setting and health records are read from JSON maps, and how they and the
 * dashboard rules turn values into display text and colours. Two builders supply complete, valid
 * maps, and the tests remove or alter single fields in their own copies, so no test data is
 * shared. The table-driven tests pair a slot ending in _data, which adds the rows, with a slot of
 * the same name that runs once per row. The lenient reading test is the one that swaps the clock
 * instance, and it must put it back.
 */
#include "support/json_key_order.h"
#include "admin/models/dashboard_rules.h"
#include "admin/models/system_models.h"
#include "platform/clock.h"
#include "support/fake_clock.h"

#include <QScopeGuard>
#include <QTest>
#include <QTimeZone>

using namespace admin;

namespace {

// Returns a new map on each call, so a test may edit it freely. The size counts megabytes: 1536 /
// 1024 gives the "1.5 GB" expected below.
QVariantMap serverBackup()
{
    return {{"id", "b1"},          {"filename", "f.sql"},      {"backup_type", "manual"},
            {"file_size", 1536},   {"status", "completed"},    {"created_at", "2026-01-01T10:00:00Z"},
            {"created_by", "ops"}, {"download_url", "https://x"}};
}

// The three loads come as text, an integer and a real number, so one map covers each kind the
// reading must accept. The figures are all low, which lets later tests raise a single one and see
// its effect alone.
QVariantMap healthJson()
{
    return {{"cpu_usage", "12.5"},          {"memory_usage", 40},       {"disk_usage", 30.0},
            {"active_connections", 4},      {"response_time", 100},     {"last_update", "2026-01-01T10:00:05"},
            {"server_status", "healthy"}};
}

} // namespace

// The system records and the dashboard's display rules.
class tst_SystemModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void backupReading()
    {
        const BackupRecord server = BackupRecord::fromJson(serverBackup());
        QCOMPARE(server.formattedFileSize(), QString("1.5 GB"));
        QVERIFY(server.isDownloadable());
        QCOMPARE(server.createdBy, QString("ops"));

        // Without id, created_by and created_at the reading must fall back to cloud_id, a fixed
        // Persian name and timestamp. The map still says "manual", so the cloud flag has to win
        // over backup_type.
        QVariantMap cloud = serverBackup();
        cloud.remove("id");
        cloud.remove("created_by");
        cloud.remove("created_at");
        cloud.insert("cloud_id", "drive-7");
        cloud.insert("is_cloud_backup", true);
        cloud.insert("timestamp", "2026-02-02T08:00:00Z");
        const BackupRecord c = BackupRecord::fromJson(cloud);
        QCOMPARE(c.id, QString("drive-7"));
        QCOMPARE(c.backupType, QString("cloud"));
        QCOMPARE(c.createdBy, QString("گوگل درایو"));
        QCOMPARE(c.createdAt, *c.completedAt);
        QCOMPARE(c.cloudAddress(), QString("drive-7"));

        // Text that is no number does not fail the record: the size counts as zero.
        QVariantMap odd = serverBackup();
        odd.insert("file_size", "abc");
        QCOMPARE(BackupRecord::fromJson(odd).formattedFileSize(), QString("0 MB"));
    }

    void lenientHistoryEntry()
    {
        FakeClock clock;
        Clock::setInstance(&clock);
        // A failed check returns from the slot early, so the reset hangs on scope exit. Declared
        // after the clock, the guard runs before the clock is destroyed, and no dangling pointer
        // stays installed.
        const auto restore = qScopeGuard([] { Clock::setInstance(nullptr); });
        QVariantMap entry = serverBackup();
        entry.remove("filename");
        entry.remove("status");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, BackupRecord::fromJson(entry));
        // The entry still holds file_size 1536, yet the lenient record has size 0: it falls back
        // to placeholder details instead of filling just the two missing fields.
        const BackupRecord b = BackupRecord::fromJsonLenient(entry);
        QCOMPARE(b.filename, QString("unknown"));
        QCOMPARE(b.status, QString("failed"));
        QCOMPARE(b.fileSize, 0.0);
        QCOMPARE(b.createdAt.toUTC(), clock.nowUtc());
        entry.insert("id", 5); // another kind still fails
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, BackupRecord::fromJsonLenient(entry));
    }

    // The unit is chosen before rounding: 1023.96 is below 1024, so it stays in MB and only then
    // rounds to "1024.0". Zero is shown without a decimal, while a negative size keeps one.
    void fileSizes_data()
    {
        QTest::addColumn<double>("megabytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1536") << 1536.0 << "1.5 GB";
        QTest::newRow("0.5") << 0.5 << "0.5 MB";
        QTest::newRow("1023.96") << 1023.96 << "1024.0 MB";
        QTest::newRow("0") << 0.0 << "0 MB";
        QTest::newRow("negative") << -2.0 << "-2.0 MB";
    }
    void fileSizes()
    {
        QFETCH(double, megabytes);
        BackupRecord b;
        b.fileSize = megabytes;
        QTEST(b.formattedFileSize(), "shown");
    }

    // Any doubt about a boolean gives false, as "yes" does, while a bad number gives an invalid
    // QVariant. The json type is handed back as its text, not parsed.
    void settingValues_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QVariant>("parsed");
        QTest::newRow("TRUE") << "boolean" << "TRUE" << QVariant(true);
        QTest::newRow("yes") << "boolean" << "yes" << QVariant(false);
        QTest::newRow("integer") << "number" << "30" << QVariant(30LL);
        QTest::newRow("real") << "number" << "2.5" << QVariant(2.5);
        QTest::newRow("not a number") << "number" << "abc" << QVariant();
        QTest::newRow("json as text") << "json" << "[1]" << QVariant("[1]");
    }
    void settingValues()
    {
        QFETCH(QString, type);
        QFETCH(QString, value);
        QFETCH(QVariant, parsed);
        const SystemSettings s = SystemSettings::fromJson(
            {{"id", "1"}, {"setting_key", "k"}, {"setting_value", value}, {"data_type", type},
             {"category", "c"}, {"description", "d"}, {"updated_at", "2026-01-01T00:00:00Z"},
             {"updated_by", "ops"}});
        QCOMPARE(s.parsedValue(), parsed);
        const QStringList keys{"id",       "setting_key", "setting_value", "data_type",
                               "category", "description", "updated_at",    "updated_by"};
        // This order is not alphabetical, so the result must keep its fields as they were
        // inserted; a QVariantMap would sort them and put category first.
        QCOMPARE(s.toJson().keys(), keys);
        QCOMPARE(JsonKeyOrder::written(s.toJson()), keys);
    }

    void healthReading()
    {
        const SystemHealthMetrics h = SystemHealthMetrics::fromJson(healthJson());
        QCOMPARE(h.cpuUsage, 12.5);
        QCOMPARE(h.formattedLastUpdate(), QString("۲۰۲۶/۰۱/۰۱ - ۱۰:۰۰:۰۵"));
        QVariantMap bad = healthJson();
        // The count must arrive as an integer: 4.0 is refused though it equals 4, while cpu_usage
        // may even be text.
        bad.insert("active_connections", 4.0);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SystemHealthMetrics::fromJson(bad));
        const HealthMetric m = HealthMetric::fromJson({{"name", "n"}, {"value", "5"}, {"unit", "ms"},
                                                       {"status", "unknown"},
                                                       {"timestamp", "2026-01-01T00:00:00Z"}});
        QCOMPARE(m.statusDisplay(), QString("unknown"));
        QCOMPARE(uint(m.statusColor()), 0xFF6B7280u);
        QCOMPARE(m.formattedValue(), QString("5 ms"));
    }

    // Hours 3 and 4 pin the change from night to morning. The night text appears at both 20 and 3,
    // so that band runs across midnight.
    void greetings_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("text");
        QTest::newRow("03") << 3 << "شب بخیر";
        QTest::newRow("04") << 4 << "صبح بخیر";
        QTest::newRow("12") << 12 << "ظهر بخیر";
        QTest::newRow("17") << 17 << "عصر بخیر";
        QTest::newRow("20") << 20 << "شب بخیر";
    }
    void greetings()
    {
        QFETCH(int, hour);
        QTEST(DashboardRules::greeting(hour), "text");
    }

    // The console greets by the hour in Kabul, whatever the computer's zone.
    void greetingByKabulHour_data()
    {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QString>("text");
        // Kabul is UTC+4:30, so 02:14 UTC is 06:44 there and 18:40 UTC is 23:10. Read as a UTC
        // hour, 2 would give the night greeting. In the last row New York is at UTC-5 in December:
        // 22:14 is 03:14 UTC the next day and 07:44 in Kabul.
        QTest::newRow("06:44 Kabul") << QDateTime(QDate(2026, 12, 16), QTime(2, 14), Qt::UTC) << "صبح بخیر";
        QTest::newRow("23:10 Kabul") << QDateTime(QDate(2026, 12, 16), QTime(18, 40), Qt::UTC) << "شب بخیر";
        QTest::newRow("from another zone")
            << QDateTime(QDate(2026, 12, 16), QTime(22, 14), QTimeZone("America/New_York")) << "صبح بخیر";
    }
    void greetingByKabulHour()
    {
        QFETCH(QDateTime, instant);
        QTEST(DashboardRules::greetingAt(instant), "text");
    }

    void figuresAndBadges()
    {
        // Limits are inclusive and look at the raw figure: 69.6 is still green although
        // percentText shows it as 70%.
        QCOMPARE(uint(DashboardRules::loadColor(69.6)), 0xFF10B981u);
        QCOMPARE(uint(DashboardRules::loadColor(70)), 0xFFF59E0Bu);
        QCOMPARE(uint(DashboardRules::loadColor(85)), 0xFFEF4444u);
        QCOMPARE(uint(DashboardRules::connectionColor(20)), 0xFFEF4444u);
        QCOMPARE(uint(DashboardRules::connectionColor(10)), 0xFF3B82F6u);
        SystemHealthMetrics h = SystemHealthMetrics::fromJson(healthJson());
        QCOMPARE(DashboardRules::percentText(h, 69.6), QString("۷۰%"));
        QCOMPARE(DashboardRules::countText(1234), QString("۱۲۳۴"));
        QCOMPARE(DashboardRules::percentText(std::nullopt, 0), QString("-"));
        QVERIFY(DashboardRules::isHealthy(h));
        // The status is compared with regard to case. From here on h keeps "online", an accepted
        // status, so the copies below can fail only through their figures.
        h.serverStatus = "Healthy";
        QVERIFY(!DashboardRules::isHealthy(h));
        h.serverStatus = "online";
        QVERIFY(DashboardRules::isHealthy(h));
        QVERIFY(!DashboardRules::isHealthy(std::nullopt));
        // One rule for the chip and the figures: healthy is never said over a red figure.
        for (double SystemHealthMetrics::*load :
             {&SystemHealthMetrics::cpuUsage, &SystemHealthMetrics::memoryUsage,
              &SystemHealthMetrics::diskUsage}) {
            // Each pass raises one load in a fresh copy, so every load is shown to be enough by
            // itself: 86 is past the red limit of 85, and 84 is not.
            SystemHealthMetrics busy = h;
            busy.*load = 86;
            QCOMPARE(uint(DashboardRules::loadColor(busy.*load)), 0xFFEF4444u);
            QVERIFY(!DashboardRules::isHealthy(busy));
            busy.*load = 84;
            QVERIFY(DashboardRules::isHealthy(busy));
        }
        SystemHealthMetrics crowded = h;
        crowded.activeConnections = 20;
        QVERIFY(!DashboardRules::isHealthy(crowded));
        QCOMPARE(DashboardRules::statusText(std::nullopt), QString("unknown"));
        QCOMPARE(DashboardRules::badgeText(0), QString());
        QCOMPARE(DashboardRules::badgeText(5), QString("۵"));
        QCOMPARE(DashboardRules::badgeText(100), QString("۹۹+"));
        // Not yet known is not zero.
        QCOMPARE(DashboardRules::depositsText(std::nullopt), QString("—"));
        QCOMPARE(DashboardRules::counterText(std::nullopt, &DashboardStats::totalAccountants),
                 QString("—"));
        DashboardStats s;
        // Rounded to a whole number, in Latin digits and without separators, unlike the Persian
        // digits of countText.
        s.totalDeposits = 1234567.8;
        QCOMPARE(DashboardRules::depositsText(s), QString("1234568"));
    }
};

// The class with Q_OBJECT lives in this source file, so its moc output has to be included after it
// or the program does not link.
QTEST_MAIN(tst_SystemModels)
#include "tst_system_models.moc"
