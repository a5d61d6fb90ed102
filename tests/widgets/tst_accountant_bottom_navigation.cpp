/*
 * Drives the bottom navigation bar through real mouse clicks and index changes, then checks
 * reported taps, highlighting and geometry. A shared helper builds each bar and records its taps
 * in a list that is emptied before each test.
 */
#include "support/widget_test_support.h"
#include "widgets/accountant_bottom_navigation.h"

#include <QTest>

namespace {
// In index order but without the centre button, so the entries stand for indices 0, 1, 3 and 4.
const char *kNames[] = {"accountantNavHome", "accountantNavClients", "accountantNavTransactions",
                        "accountantNavMore"};
}

class tst_AccountantBottomNavigation : public QObject
{
    Q_OBJECT
private:
    QList<int> m_taps;

    // The callback captures this test object and appends to its list, so the bar must not outlive
    // it. The bar is already shown when returned.
    std::unique_ptr<AccountantBottomNavigation> make(int index)
    {
        auto bar = std::make_unique<AccountantBottomNavigation>(
            index, [this](int i) { m_taps.append(i); }, "Home", "Clients", "Transactions", "More");
        bar->resize(400, AccountantBottomNavigation::kHeight);
        bar->show();
        return bar;
    }

    QList<bool> selection(AccountantBottomNavigation *bar)
    {
        QList<bool> out;
        // The result follows the order of kNames, so its last entry belongs to index 4. A missing
        // name would crash here, as the pointer is not checked.
        for (const char *name : kNames)
            out.append(bar->findChild<NavDestination *>(name)->isSelected());
        return out;
    }

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }
    void init() { m_taps.clear(); }

    void tapsReportTheirIndices()
    {
        auto bar = make(0);
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        for (const char *name : kNames) {
            auto *d = bar->findChild<NavDestination *>(name);
            QTest::mouseClick(d, Qt::LeftButton, {}, d->rect().center());
        }
        auto *centre = bar->findChild<QAbstractButton *>("dashboard-add-transaction");
        QVERIFY(centre);
        QTest::mouseClick(centre, Qt::LeftButton, {}, centre->rect().center());
        // The centre button reports 2 but is clicked last, after the four named destinations.
        QCOMPARE(m_taps, (QList<int>{0, 1, 3, 4, 2}));
    }

    void onlyTheCurrentDestinationIsHighlighted()
    {
        auto bar = make(4);
        QCOMPARE(selection(bar.get()), (QList<bool>{false, false, false, true}));
        bar->setCurrentIndex(2); // the centre button never looks selected
        QCOMPARE(selection(bar.get()), (QList<bool>{false, false, false, false}));
        bar->setCurrentIndex(1);
        QCOMPARE(selection(bar.get()), (QList<bool>{false, true, false, false}));
        auto *clients = bar->findChild<NavDestination *>("accountantNavClients");
        auto *home = bar->findChild<NavDestination *>("accountantNavHome");
        // The colour reaches its final value over time, so the check polls instead of reading it
        // once.
        QTRY_COMPARE(clients->contentColour().rgb(), QColor(Qt::white).rgb()); // after 200 ms
        QTRY_COMPARE(home->contentColour().rgba(), 0xFF64748Bu);
    }

    void centreButtonStandsAboveTheBar()
    {
        auto bar = make(0);
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        auto *centre = bar->findChild<QAbstractButton *>("dashboard-add-transaction");
        auto *strip = bar->findChild<QWidget *>("accountantBottomNavigationBar");
        QCOMPARE(centre->geometry().top(), 0);
        // The strip starts 12 pixels below the button's top edge, which is how far the button
        // rises above it.
        QCOMPARE(strip->geometry().top(), 12);
        QCOMPARE(centre->size(), QSize(62, 62));
        // One pixel of slack is needed for integer centres: a 62-pixel button at x 169 in a
        // 400-pixel bar has its centre at 199, not 200.
        QVERIFY(qAbs(centre->geometry().center().x() - bar->width() / 2) <= 1);
    }

    void rightToLeftPutsHomeAtTheRight()
    {
        auto bar = make(0);
        bar->setLayoutDirection(Qt::RightToLeft);
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        auto *home = bar->findChild<NavDestination *>("accountantNavHome");
        auto *more = bar->findChild<NavDestination *>("accountantNavMore");
        // The positions are mapped to the bar so that both share one origin, and polled because
        // the mirrored layout may settle later.
        QTRY_VERIFY(home->mapTo(bar.get(), QPoint(0, 0)).x() >
                    more->mapTo(bar.get(), QPoint(0, 0)).x());
        WidgetTestSupport::saveScreenshot(bar.get(), "accountant_bottom_navigation_rtl");
    }
};

QTEST_MAIN(tst_AccountantBottomNavigation)
#include "tst_accountant_bottom_navigation.moc"
