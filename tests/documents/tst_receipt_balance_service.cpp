/*
 * Checks how a client's nets become the balance lines of a receipt, whether the row comes from a
 * summary map or from typed nets. Each case builds a ClientBalanceRow, hands it to linesFor and
 * compares text, order and sign flags. Bank toman and afghani print even at zero; the other
 * currencies print only with a net other than zero.
 */
#include "documents/receipt_balance_service.h"

#include <QTest>

class tst_ReceiptBalanceService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptySummaryPrintsRialAndAfghani()
    {
        for (const auto &lines : {ReceiptBalanceService::linesFor(ClientBalanceRow::fromSummary("c1", {})),
                                  ReceiptBalanceService::linesFor(ClientBalanceRow{})}) {
            // The size is compared first: a failed QCOMPARE leaves the test, so at() below is not
            // reached with a missing line.
            QCOMPARE(lines.size(), 2);
            QCOMPARE(lines.at(0).text, u"۰  تومان بانکی"_qs);
            QCOMPARE(lines.at(1).text, u"۰  افغانی"_qs);
            QVERIFY(lines.at(0).isZero && !lines.at(0).isPositive);
            QVERIFY(lines.at(1).isZero);
        }
    }

    void lines_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("positive");
        // Each row sets one currency, so bank toman and afghani stay at zero and the value under
        // test lands in the third line.
        QTest::newRow("negative Persian text with comma")
            << "net_dollar" << QVariant(u"-۱۲,۵۰۰"_qs) << u"\u202A-۱۲,۵۰۰\u202C  دالر"_qs << false;
        // Latin digits with U+066C between them read as 3400 and print with Persian digits and a
        // plain comma.
        QTest::newRow("Arabic thousands separator")
            << "net_euro" << QVariant(u"3٬400"_qs) << u"۳,۴۰۰  یورو"_qs << true;
        QTest::newRow("real rounded") << "net_lira" << QVariant(99.5) << u"۱۰۰  لیر"_qs << true;
        QTest::newRow("integer") << "net_kaldar" << QVariant(qlonglong(-7))
                                 << u"\u202A-۷\u202C  کلدار"_qs << false;
    }
    void lines()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QFETCH(bool, positive);
        const auto lines =
            ReceiptBalanceService::linesFor(ClientBalanceRow::fromSummary("c1", {{key, value}}));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(2).text, text);
        QCOMPARE(lines.at(2).isPositive, positive);
        QVERIFY(!lines.at(2).isZero);
    }

    void printOrderAndZeroSkipping()
    {
        // QVariantMap sorts by key, with afghani first and rial last, so the expected order cannot
        // come from the map. "garbage" does not drop the afghani line.
        const QVariantMap summary{{"net_lira", 1.0},          {"net_cheque_toman", "0"},
                                  {"net_afghani", "garbage"}, {"net_kaldar", 2.0},
                                  {"net_rial", qlonglong(5)}, {"net_dollar", 0.0},
                                  {"net_euro", 3.0}};
        QStringList labels;
        // section takes what follows the first double blank; the single blank inside "تومان بانکی"
        // does not split it.
        for (const auto &line :
             ReceiptBalanceService::linesFor(ClientBalanceRow::fromSummary("c1", summary)))
            labels << line.text.section("  ", 1);
        QCOMPARE(labels, (QStringList{u"تومان بانکی"_qs, u"افغانی"_qs, u"کلدار"_qs, u"یورو"_qs,
                                      u"لیر"_qs}));
        // The typed nets print in the same order.
        ClientBalanceRow nets;
        // Set out of print order on purpose; -2 shows that a negative net is not skipped as if it
        // were zero.
        nets.nets[std::size_t(Currency::Lira)] = 1;
        nets.nets[std::size_t(Currency::Dollar)] = -2;
        nets.nets[std::size_t(Currency::ChequeToman)] = 3;
        labels.clear();
        for (const auto &line : ReceiptBalanceService::linesFor(nets))
            labels << line.text.section("  ", 1);
        QCOMPARE(labels, (QStringList{u"تومان بانکی"_qs, u"تومان چک"_qs, u"افغانی"_qs, u"دالر"_qs,
                                      u"لیر"_qs}));
    }
};

QTEST_GUILESS_MAIN(tst_ReceiptBalanceService)
#include "tst_receipt_balance_service.moc"
