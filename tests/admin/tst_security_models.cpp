/*
 * Checks how security events, counts, allow-list entries, audit logs and admin sessions are read
 * from the service's JSON and shown. Small helpers return a valid object for a record; each test
 * changes single fields and expects a default, a fallback text or an exception. Reading is strict
 * about types, while the display functions pass unknown codes through unchanged. Session durations
 * depend on the installed Clock, so that test puts a fake one in place for each row.
 */
#include "admin/models/security_models.h"
#include "support/fake_clock.h"

#include <QScopeGuard>
#include <QTest>

using namespace admin;

Q_DECLARE_METATYPE(QVariantMap)

namespace {
// Holds no severity, description or resolved flag, so reading it as it stands exercises their
// defaults.
QVariantMap eventJson()
{
    return {{"id", "ev-1"}, {"event_type", "failed_login"}, {"created_at", "2026-03-21T06:00:00Z"}};
}
QVariantMap statsJson()
{
    return {{"total_audit_logs", 40},       {"today_audit_logs", 3},
            {"total_security_events", 9},   {"active_sessions", 2},
            {"whitelisted_ips", 1},         {"failed_login_attempts", 4},
            {"critical_events", 0}};
}
// Carries both the creator's name and the creator's id, so tests can take them away one at a time.
QVariantMap ipJson()
{
    return {{"id", "ip-1"},       {"ip_address", "10.0.0.1"},  {"is_active", true},
            {"created_at", "2026-03-21T06:00:00Z"}, {"created_by_name", "Root"}, {"created_by", "adm-1"}};
}
// The login is at 04:00 UTC, two hours before the fake clock, and there is no logout.
QVariantMap sessionJson()
{
    return {{"id", "s1"}, {"admin_name", "Root"}, {"ip_address", "127.0.0.1"},
            {"login_at", "2026-03-21T04:00:00Z"}, {"is_active", true}};
}
} // namespace

// The security records as the service sends them, and how the console shows them.
class tst_SecurityModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eventDefaultsAndRefusals()
    {
        const SecurityEvent e = SecurityEvent::fromJson(eventJson());
        QCOMPARE(e.severity, QString("medium"));
        QCOMPARE(e.description, QString("رویداد امنیتی"));
        QVERIFY(!e.resolved);
        QVERIFY(!e.ipAddress && !e.affectedUser);
        QCOMPARE(e.eventTypeDisplay(), QString("ورود ناموفق"));

        // An explicit null must act like a missing field and give the default, not an error.
        QVariantMap nulls = eventJson();
        nulls.insert("severity", QVariant::fromValue(nullptr));
        nulls.insert("resolved", QVariant::fromValue(nullptr));
        QCOMPARE(SecurityEvent::fromJson(nulls).severity, QString("medium"));

        // A number as id is refused and not turned into text. The same strictness applies to a
        // flag sent as the text "true".
        QVariantMap numericId = eventJson();
        numericId.insert("id", 7);
        QVERIFY_THROWS_EXCEPTION(std::exception, SecurityEvent::fromJson(numericId));
        QVariantMap textFlag = eventJson();
        textFlag.insert("resolved", "true");
        QVERIFY_THROWS_EXCEPTION(std::exception, SecurityEvent::fromJson(textFlag));
        // An event type without a label is displayed as its raw code.
        QVariantMap otherType = eventJson();
        otherType.insert("event_type", "mass_download");
        QCOMPARE(SecurityEvent::fromJson(otherType).eventTypeDisplay(), QString("mass_download"));
    }

    void statsCounts_data()
    {
        QTest::addColumn<QVariant>("today");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("number") << QVariant(12) << true << qint64(12);
        QTest::newRow("numeric text") << QVariant("12") << true << qint64(12);
        // 12.0 is refused although its value is whole: a count must arrive as an integer or as
        // text that reads as one. Null and words are refused too, so a missing count never passes
        // for zero.
        QTest::newRow("fraction form") << QVariant(12.0) << false << qint64(0);
        QTest::newRow("null") << QVariant::fromValue(nullptr) << false << qint64(0);
        QTest::newRow("word") << QVariant("twelve") << false << qint64(0);
    }
    void statsCounts()
    {
        QFETCH(QVariant, today);
        QFETCH(bool, readable);
        QFETCH(qint64, expected);
        QVariantMap json = statsJson();
        json.insert("today_audit_logs", today);
        // Unreadable rows end here; their expected value is only a filler for the column.
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(std::exception, SecurityStats::fromJson(json));
            return;
        }
        const SecurityStats s = SecurityStats::fromJson(json);
        // Each count in the helper's JSON has a different value, so two mixed-up fields would show
        // in these checks.
        QCOMPARE(s.todayAuditLogs, expected);
        QCOMPARE(s.totalSecurityEvents, 9);
        QCOMPARE(s.activeSessions, 2);
        QCOMPARE(s.failedLoginAttempts, 4);
    }

    void allowListCreator()
    {
        QCOMPARE(IpWhitelist::fromJson(ipJson()).createdBy, QString("Root"));
        QVariantMap byId = ipJson();
        // A null name falls back to the creator's id.
        byId.insert("created_by_name", QVariant::fromValue(nullptr));
        QCOMPARE(IpWhitelist::fromJson(byId).createdBy, QString("adm-1"));
        // With neither a name nor an id, the entry is refused rather than shown without a creator.
        byId.remove("created_by");
        QVERIFY_THROWS_EXCEPTION(std::exception, IpWhitelist::fromJson(byId));

        const IpWhitelist entry = IpWhitelist::fromJson(ipJson());
        QCOMPARE(entry.description, QString());
        // Empty arguments keep the present values; only the active flag is changed. The result is
        // a new object, and the original must stay active.
        const IpWhitelist off = entry.copyWith({}, {}, {}, false);
        QVERIFY(!off.isActive && entry.isActive);
        QCOMPARE(off.ipAddress, entry.ipAddress);
        QCOMPARE(off.statusDisplay(), QString("غیرفعال"));
        QCOMPARE(off.statusColor(), QRgb(0xFF757575));
        // Kabul date of 06:00 UTC, Persian digits.
        QCOMPARE(entry.formattedDate(), QString("۲۰۲۶/۰۳/۲۱"));
    }

    void auditNamesAndLabels_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QString>("admin");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<QString>("table");
        QTest::newRow("known") << QVariantMap{{"admin_name", "Root"}} << "Root"
                               << "بروزرسانی" << QRgb(0xFF2196F3) << "حسابداران";
        // Action codes are matched with their exact case. "create" is therefore unknown: it is
        // shown as it came, with the fallback colour.
        QTest::newRow("null name, lower-case action")
            << QVariantMap{{"admin_name", QVariant::fromValue(nullptr)}, {"action_type", "create"}}
            << "Unknown" << "create" << QRgb(0xFF757575) << "حسابداران";
        // The name is absent here, not null, and gives the same "Unknown". Action and table are
        // looked up separately, so a known action keeps its label beside an unknown table.
        QTest::newRow("other table")
            << QVariantMap{{"action_type", "RESTORE"}, {"table_name", "ledger"}} << "Unknown"
            << "بازیابی" << QRgb(0xFFFF9800) << "ledger";
    }
    void auditNamesAndLabels()
    {
        QFETCH(QVariantMap, changes);
        QVariantMap json{{"id", "log-1"},
                         {"action_type", "UPDATE"},
                         {"table_name", "accountant"},
                         {"created_at", "2026-03-21T06:00:00Z"}};
        // Inserting over the base object replaces fields that exist and adds the others, so a row
        // lists only what differs.
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            json.insert(it.key(), it.value());
        const AuditLog log = AuditLog::fromJson(json);
        QTEST(log.adminName, "admin");
        QTEST(log.actionDisplay(), "action");
        QTEST(log.actionColor(), "colour");
        QTEST(log.tableDisplay(), "table");
    }

    void auditValuesMustBeObjects()
    {
        QVariantMap json{{"id", "log-1"}, {"action_type", "UPDATE"}, {"table_name", "client"},
                         {"created_at", "2026-03-21T06:00:00Z"},
                         {"old_values", QVariantMap{{"status", "active"}}},
                         {"new_values", QVariant::fromValue(nullptr)}};
        const AuditLog log = AuditLog::fromJson(json);
        QCOMPARE(log.oldValues->value("status").toString(), QString("active"));
        // A null leaves the optional empty, so callers must test it before reading values.
        QVERIFY(!log.newValues);
        // A list is refused, since changes are compared key by key and a list has no keys.
        json.insert("new_values", QVariantList{1, 2});
        QVERIFY_THROWS_EXCEPTION(std::exception, AuditLog::fromJson(json));
    }

    void sessionDuration_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("logout");
        // The clock stands at 06:00 UTC.
        QTest::newRow("active 59 min") << QVariantMap{{"login_at", "2026-03-21T05:01:00Z"}}
                                       << "0 ساعت و 59 دقیقه" << "-";
        // 08:25 at +04:30 is 03:55 UTC, so 2 hours and 5 minutes have passed by 06:00. Ignoring
        // the offset would put the login in the future.
        QTest::newRow("active 2 h 5 min, local stamp")
            << QVariantMap{{"login_at", "2026-03-21T08:25:00+04:30"}} << "2 ساعت و 5 دقیقه" << "-";
        // An ended session without a logout time has no known length, so it shows a dash and must
        // not go on counting up to the present.
        QTest::newRow("ended without logout")
            << QVariantMap{{"is_active", false}} << "-" << "-";
        // From 04:00:00 to 05:30:30 is 1 hour and 30 minutes, the seconds being dropped. The
        // logout is shown as Kabul time, 05:30 plus 4:30 being 10:00.
        QTest::newRow("ended") << QVariantMap{{"is_active", false},
                                              {"logout_at", "2026-03-21T05:30:30Z"}}
                               << "1 ساعت و 30 دقیقه" << "۲۰۲۶/۰۳/۲۱ - ۱۰:۰۰";
    }
    void sessionDuration()
    {
        QFETCH(QVariantMap, changes);
        FakeClock clock;
        Clock::setInstance(&clock);
        // A failing check returns from the function early, so the clock is uninstalled by a guard.
        // Being declared after the clock, the guard runs before the clock is destroyed.
        const auto restore = qScopeGuard([] { Clock::setInstance(nullptr); });
        QVariantMap json = sessionJson();
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            json.insert(it.key(), it.value());
        const AdminSession s = AdminSession::fromJson(json);
        QTEST(s.duration(), "duration");
        QTEST(s.formattedLogoutDate(), "logout");
        QCOMPARE(s.statusColor(), s.isActive ? QRgb(0xFF4CAF50) : QRgb(0xFF757575));
    }

    void sessionNameDefault()
    {
        QVariantMap json = sessionJson();
        json.remove("admin_name");
        QCOMPARE(AdminSession::fromJson(json).adminName, QString("Unknown"));
        // A logout stamp that can't be read makes the whole record fail, instead of passing for a
        // missing logout.
        json.insert("logout_at", "yesterday");
        QVERIFY_THROWS_EXCEPTION(std::exception, AdminSession::fromJson(json));
    }

    void severityStyles_data()
    {
        QTest::addColumn<QString>("severity");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<QString>("label");
        QTest::newRow("critical") << "critical" << QRgb(0xFFD32F2F) << "بحرانی";
        QTest::newRow("high") << "high" << QRgb(0xFFF44336) << "بالا";
        QTest::newRow("medium") << "medium" << QRgb(0xFFFF9800) << "متوسط";
        QTest::newRow("low") << "low" << QRgb(0xFF4CAF50) << "پایین";
        // Severities are matched with their exact case as well: the capitalised form gets the
        // fallback colour and its own text as label.
        QTest::newRow("capitalised") << "Critical" << QRgb(0xFF757575) << "Critical";
    }
    void severityStyles()
    {
        QFETCH(QString, severity);
        const SeverityStyle style = severityStyle(severity);
        QTEST(style.color, "colour");
        QTEST(style.label, "label");
    }
};

// No GUI application is needed, because the colours are compared as plain QRgb numbers.
QTEST_GUILESS_MAIN(tst_SecurityModels)
#include "tst_security_models.moc"
