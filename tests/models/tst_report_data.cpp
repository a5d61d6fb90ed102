/*
 * Checks how a report's response map becomes a ReportData, and how enum values map to the names
 * used in stored data. Totals and counts that are missing read as 0 and a missing list as empty,
 * but a value of the wrong kind raises std::invalid_argument. The last test sets the strict lookup
 * of enum names beside the currency lookup that falls back to a default.
 */
#include "models/accounting_period_scope.h"
#include "models/report_data.h"

#include <QTest>

#include <stdexcept>

namespace {

// Gives each row a date and a currency; the malformed cases below show that a row without a date
// makes the whole report fail.
QVariantMap tx(const char *id)
{
    return {{"id", id},
            {"date_time", "2024-03-21T10:00:00Z"},
            {"created_at", "2024-03-21T10:00:00Z"},
            {"sender_currency", "Rial"}};
}

} // namespace

class tst_ReportData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsTotalsCountsAndRows()
    {
        // Totals may come as integer, real or null: 1500 reads as 1500.0 and null as 0. Keys left
        // out, like the pending count, read as 0 too.
        const QVariantMap json{{"total_deposit_afghani", qlonglong(1500)},
                               {"total_withdrawal_afghani", 250.5},
                               {"total_deposit_rial", QVariant()},
                               {"total_deposit_dollar", 3.0},
                               {"total_transactions", qlonglong(2)},
                               {"transactions", QVariantList{tx("a"), tx("b")}}};
        const ReportData r = ReportData::fromApiResponse(json);
        QCOMPARE(r.totalDepositAfghani, 1500.0);
        QCOMPARE(r.totalWithdrawalAfghani, 250.5);
        QCOMPARE(r.totalDepositRial, 0.0);
        QCOMPARE(r.totalWithdrawalChequeToman, 0.0);
        QCOMPARE(r.totalTransactions, 2);
        QCOMPARE(r.pendingTransactions, 0);
        QCOMPARE(r.transactions.size(), 2);
        QCOMPARE(r.transactions.at(1).id, QString("b"));
        QVERIFY(ReportData::fromApiResponse({}).transactions.isEmpty());
    }

    void malformedReportsFail_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("kept total as text") << "total_deposit_rial" << QVariant("12");
        // The kind is checked even for a total that ReportData does not keep, so an unused key can
        // still fail the report.
        QTest::newRow("unkept total as text") << "total_commission_afghani" << QVariant("1");
        // No grouped text is read here, unlike in ClientBalanceRow::fromSummary, where "1,500"
        // gives 1500.
        QTest::newRow("total with a thousands comma") << "total_deposit_afghani" << QVariant("1,500");
        // Counts must be of an integer kind; 2.0 is refused although it is whole.
        QTest::newRow("count as real") << "total_transactions" << QVariant(2.0);
        QTest::newRow("count not whole") << "total_transactions" << QVariant(2.5);
        QTest::newRow("pending as text") << "pending_transactions" << QVariant("1");
        QTest::newRow("transactions not a list") << "transactions" << QVariant("x");
        QTest::newRow("element not a map") << "transactions" << QVariant(QVariantList{1});
        QTest::newRow("element without date")
            << "transactions" << QVariant(QVariantList{QVariantMap{{"sender_currency", "Rial"}}});
    }
    void malformedReportsFail()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        // The map holds only the key under test. An empty map reads without error, as the test
        // above shows, so the exception can come only from this value.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 ReportData::fromApiResponse({{key, value}}));
    }

    void enumWireNames()
    {
        QCOMPARE(wireName(Currency::ChequeToman), QString("ChequeToman"));
        QCOMPARE(enumText(Currency::Rial), QString("Currency.Rial"));
        QCOMPARE(fromWireName<MoneyRoute>("OpeningBalance"), MoneyRoute::OpeningBalance);
        // The match is case-sensitive, and a name that does not match gives an empty result, not a
        // default.
        QVERIFY(!fromWireName<MoneyRoute>("openingBalance"));
        QCOMPARE(wireName(AccountingPeriodScope::archived), QString("archived"));
        QCOMPARE(enumValues<Currency>().size(), 7);
        QCOMPARE(currencyByName("Lira"), Currency::Lira);
        // This lookup is also case-sensitive, but it answers Rial for a name it does not know. A
        // caller that has to notice bad names cannot rely on it.
        QCOMPARE(currencyByName("lira"), Currency::Rial);
        // The same key under which the client summary stores this currency's net, so changing its
        // form would break that reading.
        QCOMPARE(currencyBalanceKey(Currency::ChequeToman), QString("net_cheque_toman"));
        QCOMPARE(currencyPersianName(Currency::Rial), u"تومان بانکی"_qs);
    }
};

QTEST_GUILESS_MAIN(tst_ReportData)
#include "tst_report_data.moc"
