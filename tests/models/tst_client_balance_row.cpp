#include "models/client_balance_row.h"

#include <QTest>

#include <stdexcept>

namespace {

// The store's summary of one client: the seven nets (and totals the receipt does not read).
QVariantMap summary()
{
    return {{"net_rial", 1000.0},    {"net_cheque_toman", 0.0},
            {"net_afghani", -250.5}, {"net_dollar", 0.0},
            {"net_kaldar", 0.0},     {"net_euro", 0.0},
            {"net_lira", 0.0},       {"total_deposits_rial", 1000.0}};
}

} // namespace

class tst_ClientBalanceRow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The summary is read once where the receipt takes it: amounts by the ledger's one rule
    // (a text "1,500" is 1,500, Persian digits read), anything else refused naming its key.
    void fromSummary_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value"); // invalid: the key removed
        QTest::addColumn<QVariant>("read");  // invalid: refused
        QTest::newRow("as stored") << "net_afghani" << QVariant(-250.5) << QVariant(-250.5);
        QTest::newRow("a whole number") << "net_afghani" << QVariant(qlonglong(7)) << QVariant(7.0);
        QTest::newRow("text with a thousands comma")
            << "net_afghani" << QVariant("1,500") << QVariant(1500.0);
        QTest::newRow("negative text in Persian digits")
            << "net_afghani" << QVariant("-۱۲۵٫۵") << QVariant(-125.5);
        QTest::newRow("missing") << "net_afghani" << QVariant() << QVariant();
        QTest::newRow("null") << "net_lira" << QVariant(QMetaType(QMetaType::Nullptr), nullptr)
                              << QVariant();
        QTest::newRow("not an amount") << "net_dollar" << QVariant("abc") << QVariant();
        QTest::newRow("a flag") << "net_rial" << QVariant(true) << QVariant();
    }
    void fromSummary()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QVariant, read);
        QVariantMap stored = summary();
        if (value.isValid())
            stored.insert(key, value);
        else
            stored.remove(key);
        if (!read.isValid()) {
            try {
                ClientBalanceRow::fromSummary("c1", stored);
                QFAIL("an unreadable net was accepted");
            } catch (const std::invalid_argument &e) {
                QVERIFY(QString::fromUtf8(e.what()).contains(key));
            }
            return;
        }
        const ClientBalanceRow row = ClientBalanceRow::fromSummary("c1", stored);
        QCOMPARE(row.clientId, QStringLiteral("c1"));
        const auto currency = key == "net_afghani" ? Currency::Afghani : Currency::Rial;
        QCOMPARE(row.net(currency), read.toDouble());
        QCOMPARE(row.net(Currency::Rial), 1000.0);
        QCOMPARE(row.net(Currency::Dollar), 0.0);
    }
};

QTEST_GUILESS_MAIN(tst_ClientBalanceRow)
#include "tst_client_balance_row.moc"
