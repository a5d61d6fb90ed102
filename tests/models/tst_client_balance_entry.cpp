/*
 * Checks that a ClientBalanceEntry gives back each balance under its own currency and derives its
 * sort magnitude from them. The seven balances are passed by position, from rial to lira, and the
 * magnitude is the absolute value of the first one in that order that is not zero.
 */
#include "models/client_balance_entry.h"

#include <QTest>

#include <cmath>
#include <limits>

class tst_ClientBalanceEntry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sortMagnitudeIsTheFirstNonZeroBalance_data()
    {
        QTest::addColumn<QList<double>>(
            "balances"); // rial, cheque, afghani, kaldar, dollar, euro, lira
        QTest::addColumn<double>("magnitude");
        QTest::newRow("all zero") << QList<double>{0, 0, 0, 0, 0, 0, 0} << 0.0;
        // Afghani comes before lira, so -3 gives 3 and the much larger 900 is not looked at.
        QTest::newRow("first, not largest") << QList<double>{0, 0, -3, 0, 0, 0, 900} << 3.0;
        QTest::newRow("kaldar before dollar") << QList<double>{0, 0, 0, 7, -50, 0, 0} << 7.0;
        QTest::newRow("only dollar") << QList<double>{0, 0, 0, 0, -50.5, 0, 0} << 50.5;
        QTest::newRow("rial first") << QList<double>{-0.25, 1, 1, 1, 1, 1, 1} << 0.25;
        QTest::newRow("lira last") << QList<double>{0, 0, 0, 0, 0, 0, -2} << 2.0;
    }

    void sortMagnitudeIsTheFirstNonZeroBalance()
    {
        QFETCH(QList<double>, balances);
        QFETCH(double, magnitude);
        const ClientBalanceEntry e("c", "n", std::nullopt, std::nullopt, balances[0], balances[1],
                                   balances[2], balances[3], balances[4], balances[5], balances[6]);
        QCOMPARE(e.sortMagnitude(), magnitude);
    }

    void notANumberStopsTheSearch()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Rial is 0 and is passed over. Not-a-number is unequal to zero, so the search ends at the
        // cheque balance and the 5 after it is not used.
        const ClientBalanceEntry e("c", "n", std::nullopt, std::nullopt, 0, nan, 5, 0, 0, 0, 0);
        QVERIFY(std::isnan(e.sortMagnitude()));
    }

    void balanceOfEachCurrency()
    {
        // Seven different values, so two swapped currencies would show.
        const ClientBalanceEntry e("c1", "کریم", QStringLiteral("رحیم"), std::nullopt, 1, 2, 3, 4,
                                   5, 6, 7);
        QCOMPARE(e.balance(Currency::Rial), 1.0);
        QCOMPARE(e.balance(Currency::ChequeToman), 2.0);
        QCOMPARE(e.balance(Currency::Afghani), 3.0);
        QCOMPARE(e.balance(Currency::Kaldar), 4.0);
        QCOMPARE(e.balance(Currency::Dollar), 5.0);
        QCOMPARE(e.balance(Currency::Euro), 6.0);
        QCOMPARE(e.balance(Currency::Lira), 7.0);
        QCOMPARE(e.fatherName(), std::optional<QString>(u"رحیم"_qs));
        QCOMPARE(e.phoneNumber(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(tst_ClientBalanceEntry)
#include "tst_client_balance_entry.moc"
