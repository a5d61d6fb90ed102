#include "models/client_balance_row.h"

#include <QTest>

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
    // The summary is read once where a receipt takes it, as every receipt prints it: numbers
    // as they are, texts with Persian digits and "," or "٬" groups; what is missing or no
    // number counts 0.
    void fromSummary_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value"); // invalid: the key removed
        QTest::addColumn<double>("read");
        QTest::newRow("as stored") << "net_afghani" << QVariant(-250.5) << -250.5;
        QTest::newRow("a whole number") << "net_afghani" << QVariant(qlonglong(7)) << 7.0;
        QTest::newRow("text with a thousands comma") << "net_afghani" << QVariant("1,500") << 1500.0;
        QTest::newRow("negative text in Persian digits")
            << "net_afghani" << QVariant(u"-۱۲,۵۰۰"_qs) << -12500.0;
        QTest::newRow("Arabic thousands separator") << "net_afghani" << QVariant(u"3٬400"_qs) << 3400.0;
        QTest::newRow("Persian decimal separator: no number")
            << "net_afghani" << QVariant(u"-۱۲۵٫۵"_qs) << 0.0;
        QTest::newRow("missing") << "net_afghani" << QVariant() << 0.0;
        QTest::newRow("null") << "net_rial" << QVariant(QMetaType(QMetaType::Nullptr), nullptr) << 0.0;
        QTest::newRow("not an amount") << "net_dollar" << QVariant("abc") << 0.0;
        QTest::newRow("a flag") << "net_rial" << QVariant(true) << 0.0;
    }
    void fromSummary()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(double, read);
        QVariantMap stored = summary();
        if (value.isValid())
            stored.insert(key, value);
        else
            stored.remove(key);
        const ClientBalanceRow row = ClientBalanceRow::fromSummary("c1", stored);
        QCOMPARE(row.clientId, QStringLiteral("c1"));
        const Currency currency = key == "net_afghani" ? Currency::Afghani
                                  : key == "net_dollar" ? Currency::Dollar
                                                        : Currency::Rial;
        QCOMPARE(row.net(currency), read);
        // The other nets read as stored.
        if (currency != Currency::Rial)
            QCOMPARE(row.net(Currency::Rial), 1000.0);
        if (currency != Currency::Afghani)
            QCOMPARE(row.net(Currency::Afghani), -250.5);
        QCOMPARE(row.net(Currency::Euro), 0.0);
    }
};

QTEST_GUILESS_MAIN(tst_ClientBalanceRow)
#include "tst_client_balance_row.moc"
