#include "providers/audit_log_format.h"
#include "providers/device_list_reader.h"
#include "providers/session_display_rules.h"
#include "utils/iso_date_time.h"

#include "utils/json_codec.h"

#include <QTest>
#include <QTimeZone>

// The rules behind the sign-in sessions, activity log and device screens.
class tst_AccountActivityRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- Sessions -----------------------------------------------------------------------

    void sharePercent_data()
    {
        QTest::addColumn<qlonglong>("count");
        QTest::addColumn<qlonglong>("total");
        QTest::addColumn<qlonglong>("share");
        QTest::newRow("two of three") << 2LL << 3LL << 67LL;
        QTest::newRow("one of three") << 1LL << 3LL << 33LL;
        QTest::newRow("half rounds up") << 1LL << 8LL << 13LL; // 12.5
        QTest::newRow("another half") << 5LL << 8LL << 63LL;   // 62.5
        QTest::newRow("all") << 4LL << 4LL << 100LL;
        QTest::newRow("no total") << 0LL << 0LL << 0LL;
        QTest::newRow("negative total") << 3LL << -1LL << 0LL;
    }
    void sharePercent()
    {
        QFETCH(qlonglong, count);
        QFETCH(qlonglong, total);
        QFETCH(qlonglong, share);
        QCOMPARE(SessionDisplayRules::sharePercent(count, total), share);
    }

    void sessionDate_data()
    {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<bool>("persian");
        QTest::addColumn<QString>("text");
        QTest::newRow("english") << "2024-05-01T08:00:00Z" << false << "2024/05/01";
        QTest::newRow("dari") << "2024-05-01T08:00:00Z" << true << "۲۰۲۴/۰۵/۰۱";
        // 22:00 UTC is 02:30 the next morning in Kabul.
        QTest::newRow("late utc is next kabul day") << "2024-05-01T22:00:00Z" << false
                                                    << "2024/05/02";
        QTest::newRow("no zone keeps its date") << "2024-05-01T23:30:00" << false << "2024/05/01";
    }
    void sessionDate()
    {
        QFETCH(QString, stamp);
        QFETCH(bool, persian);
        QFETCH(QString, text);
        QCOMPARE(SessionDisplayRules::formatDate(*IsoDateTime::parse(stamp), persian), text);
    }

    void deviceKind()
    {
        using K = SessionDisplayRules::DeviceKind;
        QCOMPARE(SessionDisplayRules::deviceKind(QStringLiteral("موبایل")), K::phone);
        QCOMPARE(SessionDisplayRules::deviceKind(QStringLiteral("تبلت")), K::tablet);
        QCOMPARE(SessionDisplayRules::deviceKind(QStringLiteral("دسکتاپ")), K::computer);
        QCOMPARE(SessionDisplayRules::deviceKind(QStringLiteral("Desktop")), K::other);
        QCOMPARE(SessionDisplayRules::deviceKind(QStringLiteral("دسکتاپ ")), K::other);
    }

    // --- Activity log ---------------------------------------------------------------------

    void formatDateValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("utc stamp in kabul time") << "2024-05-01T06:35:00Z" << "۱۴۰۳/۰۲/۱۲ - ۱۱:۰۵";
        QTest::newRow("date alone is midnight") << "2024-05-01" << "۱۴۰۳/۰۲/۱۲ - ۰۰:۰۰";
        QTest::newRow("blank-separated time") << "2024-05-01 09:05:00" << "۱۴۰۳/۰۲/۱۲ - ۰۹:۰۵";
        QTest::newRow("already formatted") << "۱۴۰۳/۰۲/۱۲ - ۱۱:۰۵" << "۱۴۰۳/۰۲/۱۲ - ۱۱:۰۵";
        QTest::newRow("nothing") << "---" << "---";
        QTest::newRow("empty") << "" << "---";
        QTest::newRow("not a date") << "yesterday" << "yesterday";
    }
    void formatDateValue()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QCOMPARE(AuditLogFormat::formatDateValue(value), text);
        // A value formatted once passes a second time unchanged.
        QCOMPARE(AuditLogFormat::formatDateValue(text), text);
    }

    void formatDateTime()
    {
        QCOMPARE(AuditLogFormat::formatDateTime(QStringLiteral("2024-05-01T06:35:00.000Z")),
                 QStringLiteral("۱۴۰۳/۰۲/۱۲ - ۱۱:۰۵"));
        QCOMPARE(AuditLogFormat::formatDateTime(QStringLiteral("garbage")),
                 QStringLiteral("garbage"));
        QCOMPARE(AuditLogFormat::formatDateTime(QString()), QString());
    }

    void dateFieldsAndEmptyValues()
    {
        for (const char *key : {"تاریخ ایجاد", "created_at", "updatedAt", "Date and time",
                                "timestamp", "TIME"})
            QVERIFY2(AuditLogFormat::isDateField(QString::fromUtf8(key)), key);
        for (const char *key : {"amount", "نام فرستنده", "نېټه او وخت"})
            QVERIFY2(!AuditLogFormat::isDateField(QString::fromUtf8(key)), key);
        for (const char *text : {"---", "", "null", "\"\"", "   "})
            QVERIFY2(AuditLogFormat::isEmptyValue(QString::fromUtf8(text)), text);
        for (const char *text : {"0", "false", "\"a\""})
            QVERIFY2(!AuditLogFormat::isEmptyValue(QString::fromUtf8(text)), text);
    }

    void changes_data()
    {
        using Rows = AuditLogFormat::Rows;
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QVariant>("after");
        QTest::addColumn<Rows>("previous");
        QTest::addColumn<Rows>("next");
        const QString sender = QStringLiteral("نام فرستنده");
        const QString updated = QStringLiteral("تاریخ بروزرسانی");
        QTest::newRow("both absent") << QVariant() << QVariant() << Rows{} << Rows{};
        QTest::newRow("same sender only before")
            << QVariant(QVariantMap{{sender, "Ali"}}) << QVariant(QVariantMap{{sender, "Ali"}})
            << Rows{{sender, "Ali"}} << Rows{};
        QTest::newRow("changed value both sides")
            << QVariant(QVariantMap{{"amount", 100}}) << QVariant(QVariantMap{{"amount", 150}})
            << Rows{{"amount", "100"}} << Rows{{"amount", "150"}};
        QTest::newRow("from empty only new")
            << QVariant(QVariantMap{{"amount", ""}}) << QVariant(QVariantMap{{"amount", 150}})
            << Rows{} << Rows{{"amount", "150"}};
        QTest::newRow("same value only previous")
            << QVariant(QVariantMap{{"note", "x"}}) << QVariant(QVariantMap{{"note", "x"}})
            << Rows{{"note", "x"}} << Rows{};
        QTest::newRow("update date always new")
            << QVariant(QVariantMap{{updated, "2024-05-01"}})
            << QVariant(QVariantMap{{updated, "2024-05-01"}})
            << Rows{{updated, "۱۴۰۳/۰۲/۱۲ - ۰۰:۰۰"}} << Rows{{updated, "۱۴۰۳/۰۲/۱۲ - ۰۰:۰۰"}};
        QTest::newRow("date key formatted") << QVariant() << QVariant(QVariantMap{{"date", "2024-05-01"}})
                                            << Rows{} << Rows{{"date", "۱۴۰۳/۰۲/۱۲ - ۰۰:۰۰"}};
        QTest::newRow("new key missing before, null after")
            << QVariant(QVariantMap{{"a", true}}) << QVariant(QVariantMap{{"a", QVariant()}, {"b", 2.5}})
            << Rows{{"a", "true"}} << Rows{{"a", "---"}, {"b", "2.5"}};
        QTest::newRow("nested as compact json")
            << QVariant() << QVariant(QVariantMap{{"m", QVariantMap{{"k", 1}}}, {"l", QVariantList{1, "x"}}})
            << Rows{} << Rows{{"l", "[1,\"x\"]"}, {"m", "{\"k\":1}"}};
        {
            // As the audit-log answer gives them: the service's order, not the alphabet.
            const QVariantMap entry =
                JsonCodec::decode(R"({"old_values":{"phone":"1","address":"a"},)"
                                  R"("new_values":{"phone":"2","address":"b","city":"c"}})",
                                  {QStringLiteral("old_values"), QStringLiteral("new_values")})
                    .toMap();
            QTest::newRow("the service's key order")
                << entry.value("old_values") << entry.value("new_values")
                << Rows{{"phone", "1"}, {"address", "a"}}
                << Rows{{"phone", "2"}, {"address", "b"}, {"city", "c"}};
        }
        QTest::newRow("not an object counts as empty")
            << QVariant(QStringLiteral("oops")) << QVariant(QVariantMap{{"a", 1}}) << Rows{}
            << Rows{{"a", "1"}};
    }
    void changes()
    {
        QFETCH(QVariant, before);
        QFETCH(QVariant, after);
        QFETCH(AuditLogFormat::Rows, previous);
        QFETCH(AuditLogFormat::Rows, next);
        const auto shown = AuditLogFormat::formatChangesForDisplay(before, after);
        QCOMPARE(shown.previous, previous);
        QCOMPARE(shown.next, next);
    }

    void eventStyles()
    {
        using S = AuditLogFormat::EventSymbol;
        QCOMPARE(AuditLogFormat::eventStyle("failed_login").symbol, S::warning);
        QCOMPARE(AuditLogFormat::eventStyle("failed_login").colour, QColor(0xFFF44336));
        QCOMPARE(AuditLogFormat::eventStyle("2fa_setup").symbol, S::shieldFilled);
        QCOMPARE(AuditLogFormat::eventStyle("something_new").symbol, S::history);
        QCOMPARE(AuditLogFormat::eventStyle("something_new").colour, QColor(0xFF9E9E9E));
    }

    // --- Device list ----------------------------------------------------------------------

    void freeSlots_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<int>("freeSlotCount");
        const QVariantList approvedRow = {
            QVariantMap{{"id", "1"}, {"device_id", "a"}, {"is_approved", true}}};
        QTest::newRow("no counts") << QVariantMap{{"devices", approvedRow}} << 0;
        QTest::newRow("3 and 1") << QVariantMap{{"devices", QVariantList{}}, {"max_devices", 3},
                                                {"approved_count", 1}}
                                 << 2;
        QTest::newRow("3 and 5") << QVariantMap{{"devices", QVariantList{}}, {"max_devices", 3},
                                                {"approved_count", 5}}
                                 << 0;
        QTest::newRow("real 2.0 counts as 2")
            << QVariantMap{{"devices", QVariantList{}}, {"max_devices", 2.0}, {"approved_count", 0}}
            << 2;
        QTest::newRow("negative maximum") << QVariantMap{{"devices", QVariantList{}},
                                                         {"max_devices", -1},
                                                         {"approved_count", 0}}
                                          << 0;
        QTest::newRow("negative approved capped at maximum")
            << QVariantMap{{"devices", QVariantList{}}, {"max_devices", 3}, {"approved_count", -2}}
            << 3;
        QTest::newRow("maximum from rows counted")
            << QVariantMap{{"devices", approvedRow}, {"max_devices", 3}} << 2;
    }
    void freeSlots()
    {
        QFETCH(QVariantMap, data);
        QFETCH(int, freeSlotCount);
        const DeviceListRead read = DeviceListReader::read(
            QVariantMap{{"success", true}, {"data", data}}, "this", QDateTime::currentDateTimeUtc());
        QVERIFY2(read.snapshot.has_value(), qPrintable(read.failure));
        QCOMPARE(read.snapshot->availableSlots, freeSlotCount);
    }

    void refusedAnswers_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("failure");
        QTest::newRow("not an object") << QVariant(QVariantList{}) << "Unable to load devices.";
        QTest::newRow("refused without message")
            << QVariant(QVariantMap{{"success", false}}) << "Unable to load devices.";
        QTest::newRow("refused with message")
            << QVariant(QVariantMap{{"success", false}, {"message", "No access"}}) << "No access";
        QTest::newRow("success as text")
            << QVariant(QVariantMap{{"success", "true"}, {"data", QVariantMap{{"devices", QVariantList{}}}}})
            << "Unable to load devices.";
        QTest::newRow("devices not a list")
            << QVariant(QVariantMap{{"success", true}, {"data", QVariantMap{{"devices", "x"}}}})
            << "Invalid device response.";
        QTest::newRow("maximum as text")
            << QVariant(QVariantMap{{"success", true},
                                    {"data", QVariantMap{{"devices", QVariantList{}},
                                                         {"max_devices", "2"}}}})
            << "Invalid device response.";
        QTest::newRow("approved count as text")
            << QVariant(QVariantMap{{"success", true},
                                    {"data", QVariantMap{{"devices", QVariantList{}},
                                                         {"approved_count", "1"}}}})
            << "Invalid device response.";
    }
    void refusedAnswers()
    {
        QFETCH(QVariant, answer);
        QFETCH(QString, failure);
        const DeviceListRead read =
            DeviceListReader::read(answer, "this", QDateTime::currentDateTimeUtc());
        QVERIFY(!read.snapshot);
        QCOMPARE(read.failure, failure);
    }

    void deviceRows()
    {
        const QDateTime now = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
        const QVariantList rows = {
            QVariantMap{{"id", "1"}, {"device_name", "x"}},                 // no device_id
            QVariantMap{{"id", "   "}, {"device_id", "b"}},                 // blank id
            QStringLiteral("not a row"),
            QVariantMap{{"id", " 7 "}, {"device_id", " this "}, {"device_name", " Home PC "},
                        {"is_approved", true}, {"approved_at", "bad"},
                        {"created_at", "2025-03-07T09:35:09Z"},
                        {"last_seen_at", "2025-03-08T00:00:00Z"}},
            QVariantMap{{"id", 8}, {"device_id", "other"}, {"is_approved", 1}},
        };
        const DeviceListRead read = DeviceListReader::read(
            QVariantMap{{"success", true}, {"data", QVariantMap{{"devices", rows}}}}, "this", now);
        QVERIFY(read.snapshot);
        const QList<Device> &devices = read.snapshot->devices;
        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices[0].id, "7");
        QCOMPARE(devices[0].deviceName, "Home PC");
        QVERIFY(devices[0].isCurrentDevice);
        QVERIFY(!devices[0].isPending);
        // The creation time stands in for an approval time that does not parse; Kabul time.
        QCOMPARE(DeviceListReader::formatDateTime(devices[0].approvedAt), "2025/03/07 - 14:05");
        QVERIFY(devices[0].lastSeen.has_value());
        QCOMPARE(devices[1].id, "8");
        QVERIFY(!devices[1].isCurrentDevice);
        QVERIFY(devices[1].isPending); // 1 is not exactly true
        QCOMPARE(devices[1].approvedAt, now);
        QVERIFY(!devices[1].lastSeen.has_value());
    }
};

QTEST_APPLESS_MAIN(tst_AccountActivityRules)
#include "tst_account_activity_rules.moc"
