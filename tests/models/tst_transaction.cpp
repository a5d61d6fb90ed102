/*
 * Checks the transaction record's way in from a row, through fromJson, and out again, through
 * toJson and the texts for display. The tests change a copy of baseRow and read it. Amounts and
 * enum names are read leniently and fall to a default, while an unusable date or a currency that
 * is a number throws std::invalid_argument. On the way out the receiver type decides which
 * receiver fields hold values, though the keys stay the same.
 */
#include "models/transaction.h"
#include "utils/iso_date_time.h"
#include "utils/json_codec.h"
#include "support/json_key_order.h"

#include <QTest>

#include <stdexcept>

namespace {

// A row that fromJson accepts, with no receiver, amounts, status or route, so each test adds only
// what it is about and sees the defaults for the rest.
QVariantMap baseRow()
{
    return {{"id", "tx-1"},
            {"date_time", "2024-03-21T10:00:00.000Z"},
            {"created_at", "2024-03-21T10:00:05Z"},
            {"type", "Deposit"},
            {"sender_id", "c-1"},
            {"sender_currency", "Afghani"}};
}

} // namespace

class tst_Transaction : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void receiverType_data()
    {
        QTest::addColumn<QVariant>("receiverType");
        QTest::addColumn<QVariant>("receiverId");
        QTest::addColumn<ReceiverType>("expected");
        QTest::newRow("Client without receiver id is unspecified")
            << QVariant("Client") << QVariant() << ReceiverType::Unspecified;
        QTest::newRow("no type but a receiver id is a client")
            << QVariant() << QVariant("c-2") << ReceiverType::Client;
        QTest::newRow("Other stays other without id")
            << QVariant("Other") << QVariant() << ReceiverType::Other;
        // An explicit Unspecified is kept even with an id, unlike a missing or unknown type, where
        // the id makes the receiver a client.
        QTest::newRow("Unspecified wins over an id")
            << QVariant("Unspecified") << QVariant("c-2") << ReceiverType::Unspecified;
        // Type names are matched by case: other is not Other, so it counts as unknown.
        QTest::newRow("unknown text with id is a client")
            << QVariant("other") << QVariant("c-2") << ReceiverType::Client;
    }
    void receiverType()
    {
        QFETCH(QVariant, receiverType);
        QFETCH(QVariant, receiverId);
        QFETCH(ReceiverType, expected);
        QVariantMap row = baseRow();
        // An invalid cell leaves the key out of the row altogether, instead of adding it with a
        // null.
        if (receiverType.isValid())
            row.insert("receiver_type", receiverType);
        if (receiverId.isValid())
            row.insert("receiver_id", receiverId);
        QCOMPARE(Transaction::fromJson(row).receiverType, expected);
    }

    void lenientAmounts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("integer") << QVariant(qlonglong(1500)) << 1500.0;
        QTest::newRow("real") << QVariant(12.75) << 12.75;
        QTest::newRow("plain text") << QVariant("250.5") << 250.5;
        QTest::newRow("comma separators dropped") << QVariant("1,234,567") << 1234567.0;
        // Persian digits are not read here and end as 0, unlike in TransactionForm::readAmount,
        // which takes what a user types.
        QTest::newRow("Persian digits give nothing") << QVariant(u"۱۲۳"_qs) << 0.0;
        // The number in front is kept and the text after it ignored.
        QTest::newRow("digits then currency code") << QVariant("500 USD") << 500.0;
        QTest::newRow("empty text") << QVariant("") << 0.0;
        QTest::newRow("boolean is no number") << QVariant(true) << 0.0;
        QTest::newRow("absent") << QVariant() << 0.0;
    }
    void lenientAmounts()
    {
        QFETCH(QVariant, value);
        QFETCH(double, expected);
        QVariantMap row = baseRow();
        if (value.isValid()) {
            row.insert("sender_amount", value);
            row.insert("commission_amount", value);
            row.insert("receiver_amount", value);
        }
        const Transaction t = Transaction::fromJson(row);
        QCOMPARE(t.senderAmount, expected);
        QCOMPARE(t.commissionAmount, expected);
        // receiverAmount is optional, so a missing amount and a 0 look alike in this check.
        QCOMPARE(t.receiverAmount.value_or(0), expected);
    }

    void receiverLabelStripped_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English label") << "Receiver: Ahmad"
                                       << "Ahmad";
        QTest::newRow("English label, any case") << "  receiver :Ahmad  "
                                                 << "Ahmad";
        QTest::newRow("Dari label, full-width colon") << u"گیرنده ： احمد"_qs << u"احمد"_qs;
        QTest::newRow("Pashto label") << u"ترلاسه  کوونکی: احمد"_qs << u"احمد"_qs;
        // The label counts only when no letter follows it directly; otherwise a name that starts
        // with the same letters would lose its beginning.
        QTest::newRow("label followed by a letter is a name") << "Receivers: Ahmad"
                                                              << "Receivers: Ahmad";
        // The blanks are trimmed away but a value stays: value() below would throw on an empty
        // optional.
        QTest::newRow("only blanks") << "   "
                                     << "";
    }
    void receiverLabelStripped()
    {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        QVariantMap row = baseRow();
        row.insert("receiver_name", raw);
        row.insert("custom_receiver_name", raw);
        const Transaction t = Transaction::fromJson(row);
        QCOMPARE(t.receiverName.value(), expected);
        QCOMPARE(t.customReceiverName.value(), expected);
    }

    void defaultsAndEnumsByName()
    {
        QVariantMap row = baseRow();
        // A missing id does not fail the row; it is read as the text null, and so is a missing
        // sender.
        row.remove("id");
        row.remove("sender_id");
        // Enum names are matched by case and an unknown one falls to a default: deposit to
        // Withdrawal, safe to Legacy, Dollars to Rial. A reader that ignored case would give
        // Deposit and Safe.
        row.insert("type", "deposit");
        row.insert("status", "Confirmed");
        row.insert("money_route", "safe");
        // A receiver currency that is null stays empty, where an unknown sender currency becomes
        // Rial.
        row.insert("receiver_currency", QVariant());
        row.insert("sender_currency", "Dollars");
        const Transaction t = Transaction::fromJson(row);
        QCOMPARE(t.id, QString("null"));
        QCOMPARE(t.senderId, QString("null"));
        QCOMPARE(t.senderName, u"نامشخص"_qs);
        QCOMPARE(t.type, TransactionType::Withdrawal);
        QCOMPARE(t.status, Status::Confirmed);
        QCOMPARE(t.moneyRoute, MoneyRoute::Legacy);
        QCOMPARE(t.senderCurrency, Currency::Rial);
        QVERIFY(!t.receiverCurrency);
        QVERIFY(!t.note);

        row.insert("money_route", "InternalTransfer");
        row.insert("receiver_currency", "Euro");
        row.insert("id", qlonglong(42));
        const Transaction u = Transaction::fromJson(row);
        QCOMPARE(u.moneyRoute, MoneyRoute::InternalTransfer);
        QCOMPARE(u.receiverCurrency, Currency::Euro);
        QCOMPARE(u.id, QString("42"));
    }

    void dateTimesKeepTheirZone()
    {
        QVariantMap row = baseRow();
        // The compact form with a blank for the T and no zone is read as local time.
        row.insert("date_time", "20240321 09:15");
        // 10:00 at +04:30 is 05:30 UTC; the offset is worked in and the result held as UTC.
        row.insert("created_at", "2024-03-21T10:00:00+04:30");
        const Transaction t = Transaction::fromJson(row);
        QCOMPARE(t.dateTime.timeSpec(), Qt::LocalTime);
        QCOMPARE(t.dateTime, QDateTime(QDate(2024, 3, 21), QTime(9, 15), Qt::LocalTime));
        QCOMPARE(t.createdAt, QDateTime(QDate(2024, 3, 21), QTime(5, 30), Qt::UTC));
        // Equal QDateTimes need only be the same instant, so the UTC spec has to be checked on its
        // own.
        QCOMPARE(t.createdAt.timeSpec(), Qt::UTC);
    }

    void malformedRowsFail_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("missing date") << "date_time" << QVariant();
        QTest::newRow("date not ISO") << "date_time" << QVariant("21/03/2024");
        // 2024 is a leap year, but February still ends on the 29th; the date must be refused, not
        // rolled over into March.
        QTest::newRow("impossible date") << "date_time" << QVariant("2024-02-30");
        QTest::newRow("created_at a number") << "created_at" << QVariant(qlonglong(17));
        QTest::newRow("missing sender currency") << "sender_currency" << QVariant();
        // A text that names no currency falls to Rial in defaultsAndEnumsByName; a number is
        // another kind of value and throws.
        QTest::newRow("sender currency a number") << "sender_currency" << QVariant(1);
        QTest::newRow("receiver currency a number") << "receiver_currency" << QVariant(2);
    }
    void malformedRowsFail()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QVariantMap row = baseRow();
        if (value.isValid())
            row.insert(key, value);
        else
            row.remove(key);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Transaction::fromJson(row));
    }

    void toJsonWritesReceiverFieldsByType()
    {
        QVariantMap row = baseRow();
        row.insert("receiver_id", "c-2");
        row.insert("custom_receiver_name", "Karim");
        row.insert("receiver_amount", 10.0);
        row.insert("receiver_currency", "Dollar");
        row.insert("sender_amount", qlonglong(700));
        // A key outside the record; it must not be passed through to what toJson writes.
        row.insert("phoneNumber", "0700000000");

        Transaction t = Transaction::fromJson(row);
        // Read as Client, because the row has an id and no type, and then changed, so the receiver
        // values are still in the object when toJson has to hold them back.
        t.receiverType = ReceiverType::Unspecified;
        QVariantMap json = t.toJson();
        // The record's keys and their order, written out: a typo in the code shows here.
        const QStringList keys{"date_time",
                               "type",
                               "sender_id",
                               "sender_name",
                               "sender_father_name",
                               "receiver_id",
                               "receiver_name",
                               "receiver_father_name",
                               "receiver_type",
                               "custom_receiver_name",
                               "sender_amount",
                               "sender_currency",
                               "receiver_amount",
                               "receiver_currency",
                               "commission_amount",
                               "receiver_phone_number",
                               "status",
                               "note",
                               "money_route",
                               "transfer_group_id",
                               "transfer_leg"};
        QCOMPARE(Transaction::jsonKeys(), keys);
        // json is a QVariantMap, which sorts its keys, so here only the set is compared; the order
        // is taken from toJson() itself below.
        QCOMPARE(QSet<QString>(json.keyBegin(), json.keyEnd()),
                 QSet<QString>(keys.begin(), keys.end()));
        // Written in that order, as a record and as JSON text.
        QCOMPARE(t.toJson().keys(), keys);
        QCOMPARE(JsonKeyOrder::written(t.toJson()), keys);
        // These keys are still in the record, as the set comparison showed, but hold invalid
        // values, so a receiver's old data is not written.
        for (const char *key :
             {"receiver_id", "custom_receiver_name", "receiver_amount", "receiver_currency"})
            QVERIFY2(!json.value(key).isValid(), key);
        QVERIFY(!json.contains("id") && !json.contains("phoneNumber") &&
                !json.contains("created_at"));

        t.receiverType = ReceiverType::Client;
        // A client receiver without a currency is written with Rial, as the check below shows.
        t.receiverCurrency.reset();
        json = t.toJson();
        QCOMPARE(json.value("receiver_id"), QVariant("c-2"));
        QVERIFY(!json.value("custom_receiver_name").isValid());
        QCOMPARE(json.value("receiver_amount"), QVariant(10.0));
        QCOMPARE(json.value("receiver_currency"), QVariant("Rial"));

        // The mirror of Client: the custom name is written and the id held back.
        t.receiverType = ReceiverType::Other;
        json = t.toJson();
        QVERIFY(!json.value("receiver_id").isValid());
        QCOMPARE(json.value("custom_receiver_name"), QVariant("Karim"));
        QCOMPARE(json.value("date_time"), QVariant("2024-03-21T10:00:00.000Z"));
        QCOMPARE(json.value("sender_amount"), QVariant(700.0));
        QCOMPARE(json.value("money_route"), QVariant("Legacy"));
    }

    void roundTripThroughTheCodec()
    {
        QVariantMap row = baseRow();
        row.insert("receiver_id", "c-2");
        row.insert("receiver_type", "Client");
        row.insert("receiver_amount", 3.0);
        row.insert("receiver_currency", "Kaldar");
        row.insert("note", "first line\nsecond");
        row.insert("transfer_group_id", "g-1");
        row.insert("transfer_leg", "Sender");
        row.insert("money_route", "InternalTransfer");
        const Transaction t = Transaction::fromJson(row);
        // Through JSON text and back, so the line break in the note and the real amount are tested
        // in their encoded form.
        QVariantMap back = JsonCodec::decodeObject(JsonCodec::encode(t.toJson().toVariant()));
        // The codec keeps reals as reals, so the amount reads back as 3.0, not 3.
        QCOMPARE(back.value("receiver_amount").typeId(), QMetaType::Double);
        // toJson leaves out id and created_at, so they are put back to make a full row again;
        // without it the id would read as null.
        back.insert("id", t.id);
        back.insert("created_at", IsoDateTime::toUtcStamp(t.createdAt));
        const Transaction again = Transaction::fromJson(back);
        QCOMPARE(again.toJson(), t.toJson());
    }

    void formattedValues_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QVariant>("receiverAmount");
        QTest::addColumn<QVariant>("receiverCurrency");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("receiver");
        // 1234567.5 is rounded to 1234568 and 50.4 to 50; digits are Persian with a comma between
        // groups of three.
        QTest::newRow("grouped and rounded") << 1234567.5 << QVariant(50.4) << QVariant("Dollar")
                                             << u"۱,۲۳۴,۵۶۸ افغانی"_qs << u"۵۰ دالر"_qs;
        // Without an amount the text is only dashes, even though a currency is set.
        QTest::newRow("zero and no receiver amount")
            << 0.0 << QVariant() << QVariant("Dollar") << u"۰ افغانی"_qs << u"---"_qs;
        QTest::newRow("amount without currency ends in dashes")
            << -1500.0 << QVariant(999.0) << QVariant() << u"-۱,۵۰۰ افغانی"_qs << u"۹۹۹ ---"_qs;
    }
    void formattedValues()
    {
        QFETCH(double, amount);
        QFETCH(QVariant, receiverAmount);
        QFETCH(QVariant, receiverCurrency);
        QFETCH(QString, sender);
        QFETCH(QString, receiver);
        QVariantMap row = baseRow();
        row.insert("sender_amount", amount);
        if (receiverAmount.isValid())
            row.insert("receiver_amount", receiverAmount);
        if (receiverCurrency.isValid())
            row.insert("receiver_currency", receiverCurrency);
        const Transaction t = Transaction::fromJson(row);
        QCOMPARE(t.formattedSenderAmount(), sender);
        QCOMPARE(t.formattedReceiverAmount(), receiver);
    }

    void formattedDateIsTheKabulSolarDate()
    {
        QVariantMap row = baseRow();
        // 20:00 UTC on 20 March is 00:30 on 21 March in Kabul: the second day of Hamal.
        row.insert("date_time", "2024-03-20T20:00:00Z");
        QCOMPARE(Transaction::fromJson(row).formattedDate(), u"۲ حمل ۱۴۰۳"_qs);
        // 10:00 UTC is 14:30 in Kabul, the same day there as in the check above, though the UTC
        // dates differ.
        row.insert("date_time", "2024-03-21T10:00:00Z");
        QCOMPARE(Transaction::fromJson(row).formattedDate(), u"۲ حمل ۱۴۰۳"_qs);
        row.insert("status", "Confirmed");
        QCOMPARE(Transaction::fromJson(row).statusColor(), QColor(0x4C, 0xAF, 0x50));
    }
};

// QColor is a plain value, so no GUI application is needed to check statusColor.
QTEST_GUILESS_MAIN(tst_Transaction)
#include "tst_transaction.moc"
