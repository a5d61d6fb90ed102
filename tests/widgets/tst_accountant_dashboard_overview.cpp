// The dashboard overview's Safe tiles: a day without cash in or out showed "+۰" and "−۰", whose
// Persian zero reads as a bullet; a zero is a bare figure beside its currency.
#include "support/widget_test_support.h"
#include "widgets/accountant_dashboard_overview.h"

#include <QTest>

class tst_AccountantDashboardOverview : public QObject
{
    Q_OBJECT

    static QString amountOf(QWidget *root, const QString &tile)
    {
        QWidget *line = root->findChild<QWidget *>(tile + QStringLiteral("-amount"));
        return line ? line->accessibleName() : QString();
    }

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    void safeMovementsSignOnlyWhatIsNotZero_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        QTest::addColumn<QString>("inShown");  // the amount after the currency's name
        QTest::addColumn<QString>("outShown");
        QTest::newRow("quiet day, english") << "en" << 0.0 << 0.0 << "0" << "0";
        QTest::newRow("quiet day, dari") << "fa_AF" << 0.0 << 0.0 << "۰" << "۰";
        QTest::newRow("only cash out, dari")
            << "fa_AF" << 0.0 << 500.0 << "۰" << QString::fromUtf8("\u2212۵۰۰");
        QTest::newRow("both, english") << "en" << 1200.0 << 0.4 << "+1,200" << "0";
    }
    void safeMovementsSignOnlyWhatIsNotZero()
    {
        QFETCH(QString, locale);
        QFETCH(double, in);
        QFETCH(double, out);
        QFETCH(QString, inShown);
        QFETCH(QString, outShown);
        QWidget window;
        window.setLocale(QLocale(locale));
        window.setLayoutDirection(QLocale(locale).textDirection());
        window.resize(1280, 900);
        auto *overview = new AccountantDashboardOverview(&window);
        overview->resize(1280, 900);
        AccountantDashboardOverview::Inputs inputs;
        inputs.fullName = QStringLiteral("Ahmad");
        inputs.safeBalances.insert(QStringLiteral("Afghani"), 1000.0);
        inputs.safeTodayIn.insert(QStringLiteral("Afghani"), in);
        inputs.safeTodayOut.insert(QStringLiteral("Afghani"), out);
        overview->setInputs(inputs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!amountOf(overview, QStringLiteral("dashboard-safe-in")).isEmpty());
        QVERIFY2(amountOf(overview, QStringLiteral("dashboard-safe-in")).endsWith(QLatin1Char(' ') + inShown),
                 qPrintable(amountOf(overview, QStringLiteral("dashboard-safe-in"))));
        QVERIFY2(amountOf(overview, QStringLiteral("dashboard-safe-out")).endsWith(QLatin1Char(' ') + outShown),
                 qPrintable(amountOf(overview, QStringLiteral("dashboard-safe-out"))));
    }
};

QTEST_MAIN(tst_AccountantDashboardOverview)
#include "tst_accountant_dashboard_overview.moc"
