// A client's stored transaction rows read once where the ledger hands them over: odd values
// from other devices (amounts kept as grouped texts, nulls, numbers for texts, unknown names)
// are still read, and the row's keys come back for the readers of whole stored rows.
#include "models/client_transaction_row.h"

#include <QTest>

// QTest::addColumn and QFETCH carry the expected row through Qt's meta-type system. The macro has
// to stand at global scope, so it comes before the anonymous namespace.
Q_DECLARE_METATYPE(ClientTransactionRow)

namespace {

// The base that each case lays its changes over. The three amounts differ (1000, 70000 and 20), as
// do the two sides' names and ids, so a reader that mixed up sender and receiver would not pass.
QVariantMap storedRow()
{
    return {{"id", "t1"},
            {"tx_id", "t1"},
            {"ws_id", "ws-1"},
            {"date_time", "2024-03-20T10:00:00Z"},
            {"created_at", "2024-03-20T10:00:05Z"},
            {"type", "Withdrawal"},
            {"status", "Confirmed"},
            {"sender_id", "c1"},
            {"receiver_id", "c2"},
            {"sender_name", "Ahmad"},
            {"sender_father_name", "Karim"},
            {"receiver_name", "Bashir"},
            {"receiver_father_name", QVariant()},
            {"receiver_type", "Client"},
            {"custom_receiver_name", QVariant()},
            {"receiver_phone_number", "0700111222"},
            {"note", "rent"},
            {"sender_amount", 1000.0},
            {"receiver_amount", 70000.0},
            {"commission_amount", 20.0},
            {"sender_currency", "Dollar"},
            {"receiver_currency", "Afghani"},
            {"money_route", "External"},
            {"transfer_group_id", QVariant()},
            {"transfer_leg", QVariant()},
            {"voided_at", QVariant()},
            {"deleted_at", QVariant()}};
}

// What storedRow() must read as; the two change together. Keys stored as null, such as
// receiver_father_name and voided_at, are left at the row's defaults here, and tx_id and ws_id
// have no field to compare.
ClientTransactionRow expectedRow()
{
    ClientTransactionRow r;
    r.id = "t1";
    r.dateTime = "2024-03-20T10:00:00Z";
    r.createdAt = "2024-03-20T10:00:05Z";
    r.type = "Withdrawal";
    r.status = "Confirmed";
    r.senderId = "c1";
    r.receiverId = "c2";
    r.senderName = "Ahmad";
    r.senderFatherName = "Karim";
    r.receiverName = "Bashir";
    r.receiverType = "Client";
    r.receiverPhoneNumber = "0700111222";
    r.note = "rent";
    r.senderAmount = 1000.0;
    r.receiverAmount = 70000.0;
    r.commissionAmount = 20.0;
    r.senderCurrency = "Dollar";
    r.receiverCurrency = "Afghani";
    r.moneyRoute = "External";
    return r;
}

} // namespace

class tst_ClientTransactionRow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsTheStoredRow_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<ClientTransactionRow>("expected");
        QTest::newRow("as stored") << QVariantMap{} << expectedRow();

        // One variable serves the cases in turn. Streaming it into the table copies it, so giving
        // it a new value later does not alter an earlier case. The grouped texts cover blanks at
        // the ends (" 1,250 " is 1250), Persian digits with a "٬" group (2000.5) and Arabic-Indic
        // digits with two groups (1250000).
        ClientTransactionRow r = expectedRow();
        r.senderAmount = 1250.0;
        r.receiverAmount = 2000.5;
        r.commissionAmount = 1250000.0;
        QTest::newRow("amounts kept as grouped texts")
            << QVariantMap{{"sender_amount", " 1,250 "},
                           {"receiver_amount", QString::fromUtf8("۲٬۰۰۰.۵۰")},
                           {"commission_amount", QString::fromUtf8("١,٢٥٠,٠٠٠")}}
            << r;

        // None is not zero: a text that cannot be read must leave the amount empty, since 0.0
        // would pass for a real figure.
        r = expectedRow();
        r.senderAmount.reset();
        r.receiverAmount.reset();
        r.commissionAmount.reset();
        QTest::newRow("unreadable, blank and null amounts are none")
            << QVariantMap{{"sender_amount", "abc"}, {"receiver_amount", "  "},
                           {"commission_amount", QVariant()}}
            << r;

        // The date is a plain text and falls back to empty, while the creation stamp, status and
        // note are optional and become none.
        r = expectedRow();
        r.dateTime.clear();
        r.createdAt.reset();
        r.status.reset();
        r.note.reset();
        QTest::newRow("missing date, status and note")
            << QVariantMap{{"date_time", QVariant()}, {"created_at", QVariant()},
                           {"status", QVariant()}, {"note", QVariant()}}
            << r;

        // A plain int and a 64-bit integer both come back as digits, 7 as "7" and 42 as "42".
        r = expectedRow();
        r.id = "7";
        r.senderId = "42";
        QTest::newRow("numbers kept where texts belong read as their text")
            << QVariantMap{{"id", 7}, {"sender_id", qlonglong(42)}} << r;

        // Nothing is corrected or replaced by a default: the lower-case "confirmed" keeps its
        // case, " Yen " keeps its blanks and the empty currency stays empty.
        r = expectedRow();
        r.type = "Transfer";
        r.status = "confirmed";
        r.senderCurrency = " Yen ";
        r.receiverCurrency = "";
        QTest::newRow("unknown names kept as they are")
            << QVariantMap{{"type", "Transfer"}, {"status", "confirmed"},
                           {"sender_currency", " Yen "}, {"receiver_currency", ""}}
            << r;

        // Three of these keys are null in the base row, so this case shows them being filled; the
        // route replaces "External".
        r = expectedRow();
        r.voidedAt = "2024-03-21T00:00:00Z";
        r.moneyRoute = "InternalTransfer";
        r.transferGroupId = "g1";
        r.transferLeg = "Sender";
        QTest::newRow("a voided leg of a transfer")
            << QVariantMap{{"voided_at", "2024-03-21T00:00:00Z"},
                           {"money_route", "InternalTransfer"},
                           {"transfer_group_id", "g1"},
                           {"transfer_leg", "Sender"}}
            << r;
    }
    // Reads the changed row, then writes it out and reads it again. The second comparison catches
    // a field that is read correctly but written under a wrong key or in a form that does not read
    // back.
    void readsTheStoredRow()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(ClientTransactionRow, expected);
        QVariantMap row = storedRow();
        // insert() replaces the value under a key already there. A null in the changes therefore
        // stays in the row as a null entry; the key itself is not removed.
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            row.insert(it.key(), it.value());
        const ClientTransactionRow read = ClientTransactionRow::fromStoreRow(row);
        QCOMPARE(read, expected);
        // What goes back out in the store's keys reads as the same row.
        QCOMPARE(ClientTransactionRow::fromStoreRow(read.toStoreRow()), expected);
    }

    // The readers of a whole stored row find every field under the store's own key.
    void storeKeysComeBack()
    {
        const QVariantMap out = expectedRow().toStoreRow();
        const QVariantMap in = storedRow();
        // Goes from the written row to the stored one, so it finds keys the store does not have
        // and values that differ, but not a key left out; the count below covers that.
        for (auto it = out.cbegin(); it != out.cend(); ++it) {
            QVERIFY2(in.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(it.value(), in.value(it.key()));
        }
        // With 27 stored keys the written row must have 25. As each written key was found in the
        // stored row, an equal count leaves no room for a dropped field.
        QCOMPARE(out.size(), in.size() - 2); // all but the store's tx_id and ws_id
        // An amount that was never set goes out as null, not as 0, so it stays none when read
        // again.
        QVERIFY(ClientTransactionRow().toStoreRow().value("sender_amount").isNull());
    }
};

QTEST_GUILESS_MAIN(tst_ClientTransactionRow)
#include "tst_client_transaction_row.moc"
