/*
 * Checks how Client::fromJson reads a client row and how toJson writes it back. Each test takes
 * baseRow() and adds, replaces or removes keys before parsing. Some values fall back to a default
 * or to nothing, while others make the whole row fail with std::invalid_argument, and the tests
 * pin down which field does which. The last test sends a filled record through JSON text and back
 * and expects the same record.
 */
#include "support/json_key_order.h"
#include "models/client.h"
#include "utils/json_codec.h"

#include <QTest>

#include <stdexcept>

namespace {

// Just enough for a row to parse. The name and both stamps must stay, as the failing cases below
// show, but client_id may be left out.
QVariantMap baseRow()
{
    return {{"client_id", "c-1"},
            {"full_name", u"احمد"_qs},
            {"created_at", "2024-01-01T08:00:00.000Z"},
            {"updated_at", "2024-01-02T08:00:00.000Z"}};
}

} // namespace

class tst_Client : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultsOfAMinimalRow()
    {
        QVariantMap row = baseRow();
        row.remove("client_id");
        Client c = Client::fromJson(row);
        // With neither client_id nor id in the row, the id is the text "null" and not an empty
        // string.
        QCOMPARE(c.id, QString("null"));
        QCOMPARE(c.rev, 0);
        QCOMPARE(c.lifecycleRev, 1);
        QCOMPARE(c.lifecycleState, QString("Active"));
        QVERIFY(!c.usernameGenerated && !c.deletedAt && !c.closedAt && !c.fatherName);

        row.insert("id", qlonglong(7));
        QCOMPARE(Client::fromJson(row).id, QString("7"));
        // The row now holds both id 7 and client_id "c-9", and client_id wins.
        row.insert("client_id", "c-9");
        QCOMPARE(Client::fromJson(row).id, QString("c-9"));
    }

    // The flag depends on type as well as value: only a true or an integer 1 sets it. The text "1"
    // and the real 1.0 read as false without making the row fail.
    void usernameGenerated_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("integer 1") << QVariant(qlonglong(1)) << true;
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("text 1") << QVariant("1") << false;
        QTest::newRow("integer 0") << QVariant(qlonglong(0)) << false;
        QTest::newRow("real 1.0") << QVariant(1.0) << false;
    }
    void usernameGenerated()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, expected);
        QVariantMap row = baseRow();
        row.insert("username_generated", value);
        QCOMPARE(Client::fromJson(row).usernameGenerated, expected);
    }

    void numbersAndLenientStamps()
    {
        QVariantMap row = baseRow();
        // The fraction is cut off, not rounded: 3.9 gives 3.
        row.insert("rev", 3.9);
        row.insert("lifecycle_rev", QVariant());
        // A closed_at that does not parse reads as no date, whereas the same fault in deleted_at
        // makes the row fail in the test below.
        row.insert("closed_at", "not a date");
        // A space in place of the T between date and time is accepted.
        row.insert("restored_at", "2024-05-01 10:00:00Z");
        row.insert("deleted_at", QVariant());
        const Client c = Client::fromJson(row);
        QCOMPARE(c.rev, 3);
        QCOMPARE(c.lifecycleRev, 1);
        QVERIFY(!c.closedAt);
        QCOMPARE(c.restoredAt.value(), QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    }

    // Numbers are not converted from other kinds: the text "3" and the flag true are refused,
    // though QVariant could turn both into integers.
    void malformedRowsFail_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("missing full name") << "full_name" << QVariant();
        QTest::newRow("full name a number") << "full_name" << QVariant(5);
        QTest::newRow("father name a number") << "father_name" << QVariant(5);
        QTest::newRow("rev a text") << "rev" << QVariant("3");
        QTest::newRow("lifecycle rev a flag") << "lifecycle_rev" << QVariant(true);
        QTest::newRow("missing updated_at") << "updated_at" << QVariant();
        QTest::newRow("created_at unparsable") << "created_at" << QVariant("yesterday");
        QTest::newRow("deleted_at unparsable") << "deleted_at" << QVariant("x");
    }
    void malformedRowsFail()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QVariantMap row = baseRow();
        // An invalid value in the table means that the key is taken out, not that a null is sent.
        if (value.isValid())
            row.insert(key, value);
        else
            row.remove(key);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Client::fromJson(row));
    }

    void toJsonRoundTrips()
    {
        QVariantMap row = baseRow();
        row.insert("father_name", u"محمود"_qs);
        row.insert("phone_number", "0700000000");
        row.insert("username", "ahmad01");
        row.insert("username_generated", qlonglong(1));
        row.insert("rev", qlonglong(4));
        row.insert("current_period_id", "period:c-1:initial");
        row.insert("closed_at", "2024-06-01T00:00:00.000Z");
        row.insert("closure_reason", "moved");
        const Client c = Client::fromJson(row);
        const QVariantMap json = c.toJson();
        // The record's keys and their order, written out: a typo in the code shows here.
        const QStringList keys{"client_id",          "full_name",     "father_name",
                               "national_id",        "phone_number",  "username",
                               "username_generated", "address",       "rev",
                               "created_at",         "updated_at",    "deleted_at",
                               "lifecycle_state",    "lifecycle_rev", "current_period_id",
                               "closed_at",          "restored_at",   "purged_at",
                               "closure_reason"};
        QCOMPARE(Client::jsonKeys(), keys);
        // json is a QVariantMap and so sorted by key, which is why it is compared as a set here
        // and the order is read from toJson() directly.
        QCOMPARE(QSet<QString>(json.keyBegin(), json.keyEnd()),
                 QSet<QString>(keys.begin(), keys.end()));
        // Written in that order, as a record and as JSON text.
        QCOMPARE(c.toJson().keys(), keys);
        QCOMPARE(JsonKeyOrder::written(c.toJson()), keys);
        QCOMPARE(json.value("username_generated"), QVariant(true));
        QCOMPARE(json.value("closed_at"), QVariant("2024-06-01T00:00:00.000Z"));
        // The key set above already holds deleted_at and national_id, so an invalid value here
        // means that they are written as null and not left out.
        QVERIFY(!json.value("deleted_at").isValid());
        QVERIFY(!json.value("national_id").isValid());
        const QVariantMap back = JsonCodec::decodeObject(JsonCodec::encode(json));
        // A whole number has to come back from the text as an integer and not as a double.
        QCOMPARE(back.value("rev").typeId(), QMetaType::LongLong);
        // Comparing the two written forms covers all the keys at once, without needing an equality
        // operator on Client.
        QCOMPARE(Client::fromJson(back).toJson(), c.toJson());
    }
};

QTEST_GUILESS_MAIN(tst_Client)
#include "tst_client.moc"
