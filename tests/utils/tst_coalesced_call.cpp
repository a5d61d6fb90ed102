#include "utils/coalesced_call.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

// A page that asks for a redraw on every notice of a burst redraws once, a turn later, and
// never after it is gone.
class tst_CoalescedCall : public QObject
{
    Q_OBJECT

    struct Page : QObject
    {
        explicit Page(int &runs) : runs(runs) {}
        int &runs;
        CoalescedCall redraw{this, [this] { ++runs; }};
    };

private Q_SLOTS:
    void aBurstRunsOnceATurnLater()
    {
        int runs = 0;
        Page page(runs);
        page.redraw.request();
        page.redraw.request();
        QCOMPARE(runs, 0);
        QCoreApplication::processEvents();
        QCOMPARE(runs, 1);
        page.redraw.request(); // asked again after it ran: runs again
        QCoreApplication::processEvents();
        QCOMPARE(runs, 2);
    }

    void nothingRunsAfterThePageWent()
    {
        int runs = 0;
        auto page = std::make_unique<Page>(runs);
        page->redraw.request();
        page.reset();
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0);
    }
};

QTEST_GUILESS_MAIN(tst_CoalescedCall)
#include "tst_coalesced_call.moc"
