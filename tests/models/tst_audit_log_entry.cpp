// An activity-log entry read where the list arrives: a key not sent stays unknown, one sent
// empty or null reads as an empty text, and a row that is no object is no entry.
#include "models/audit_log_entry.h"

#include <QTest>

// The read() table covers the texts that may be unknown and the rows that are refused, while
// changesStayAsSent() covers the two values kept in the kind they came in.
class tst_AuditLogEntry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Expected values use QVariant where a field can be unknown: an invalid one means no value,
    // and QVariant("") means a value that is empty. createdAt is a plain QString column because a
    // stamp not sent and one sent as null both read as "".
    void read_data()
    {
        QTest::addColumn<QVariant>("row");
        QTest::addColumn<bool>("entry");
        QTest::addColumn<QVariant>("eventType"); // nothing: not sent
        QTest::addColumn<QVariant>("description");
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QVariant>("ipAddress");
        QTest::newRow("all sent") << QVariant(QVariantMap{{"event_type", "login"},
                                                          {"event_description", "Signed in"},
                                                          {"created_at", "2024-05-01T06:35:00Z"},
                                                          {"ip_address", "10.0.0.2"}})
                                  << true << QVariant("login") << QVariant("Signed in")
                                  << "2024-05-01T06:35:00Z" << QVariant("10.0.0.2");
        QTest::newRow("nothing sent") << QVariant(QVariantMap{}) << true << QVariant() << QVariant()
                                      << "" << QVariant();
        // Looking up a missing key and a key holding null gives the same invalid QVariant, so the
        // reader has to ask whether the key is there. This row fails if it does not.
        QTest::newRow("null and empty are sent")
            << QVariant(QVariantMap{{"event_type", QVariant()}, {"event_description", ""},
                                    {"created_at", QVariant()}, {"ip_address", QVariant()}})
            << true << QVariant("") << QVariant("") << "" << QVariant("");
        QTest::newRow("numbers in their text form")
            << QVariant(QVariantMap{{"event_type", 7}, {"created_at", 1714545300}}) << true
            << QVariant("7") << QVariant() << "1714545300" << QVariant();
        QTest::newRow("a text row") << QVariant("login") << false << QVariant() << QVariant() << ""
                                    << QVariant();
        QTest::newRow("a list row") << QVariant(QVariantList{1}) << false << QVariant() << QVariant()
                                    << "" << QVariant();
    }
    void read()
    {
        QFETCH(QVariant, row);
        QFETCH(bool, entry);
        QFETCH(QVariant, eventType);
        QFETCH(QVariant, description);
        QFETCH(QString, createdAt);
        QFETCH(QVariant, ipAddress);
        const auto optionalOf = [](const QVariant &v) {
            return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
        };
        const std::optional<AuditLogEntry> read = AuditLogEntry::fromJson(row);
        QCOMPARE(read.has_value(), entry);
        // A refused row has no fields to compare, and reading through an empty optional would be
        // undefined.
        if (!read)
            return;
        QCOMPARE(read->eventType, optionalOf(eventType));
        QCOMPARE(read->description, optionalOf(description));
        QCOMPARE(read->createdAt, createdAt);
        QCOMPARE(read->ipAddress, optionalOf(ipAddress));
    }

    void changesStayAsSent()
    {
        const QVariantMap before{{"shop_name", "Old"}};
        const std::optional<AuditLogEntry> read =
            AuditLogEntry::fromJson(QVariantMap{{"old_values", before}, {"new_values", "x"}});
        QVERIFY(read);
        // Compared as a QVariant holding a map, so a reader that turned the change into text, as
        // it does with the event type 7, would fail here.
        QCOMPARE(read->oldValues, QVariant(before));
        QCOMPARE(read->newValues, QVariant("x"));
        QVERIFY(!read->userAgent);
    }
};

// The guiless main starts a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(tst_AuditLogEntry)
#include "tst_audit_log_entry.moc"
