/*
 * Checks that an amount line's size hint follows its texts: each data row starts from the same
 * line, replaces unit, amount and colour through set(), and compares the result with a line built
 * from the new texts.
 */
#include "support/widget_test_support.h"
#include "widgets/dashboard_overview_kit.h"

#include <QTest>

class tst_DashboardOverviewKit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    // The line keeps its measured width: after any change it must be that of a line made with
    // the new texts.
    void anAmountLineIsAsWideAsItsNewText_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("amount");
        QTest::newRow("longer amount") << QStringLiteral("AFN") << QString::fromUtf8("۱۲,۳۴۵,۶۷۸");
        QTest::newRow("shorter amount") << QStringLiteral("AFN") << QString::fromUtf8("۵");
        QTest::newRow("other unit") << QString::fromUtf8("دالر") << QString::fromUtf8("۱,۲۰۰");
        // Only the colour differs here, black to red, so the size must come out as it was.
        QTest::newRow("same texts") << QStringLiteral("AFN") << QString::fromUtf8("۱,۲۰۰");
    }
    void anAmountLineIsAsWideAsItsNewText()
    {
        QFETCH(QString, unit);
        QFETCH(QString, amount);
        DashboardKit::AmountLine line(QStringLiteral("AFN"), QString::fromUtf8("۱,۲۰۰"), 13, 24,
                                      Qt::black, nullptr);
        // Shows that the line was measured at all; two equally unmeasured lines would compare
        // equal below.
        QVERIFY(line.sizeHint().width() > 24);
        line.set(unit, amount, Qt::red);
        const DashboardKit::AmountLine fresh(unit, amount, 13, 24, Qt::red, nullptr);
        QCOMPARE(line.sizeHint(), fresh.sizeHint());
    }
};

QTEST_MAIN(tst_DashboardOverviewKit)
#include "tst_dashboard_overview_kit.moc"
