// The notification screens' pull-to-refresh area: a pull past the top (wheel or drag) asks
// for one refresh until the refresh ends; away from the top the wheel scrolls.
#include "support/widget_test_support.h"
#include "widgets/notification_widgets.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

class TestNotificationWidgets : public QObject
{
    Q_OBJECT

    static void wheel(QWidget *target, int delta)
    {
        QWheelEvent event(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(target, &event);
    }

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    void pullingPastTheTopAsksOnce()
    {
        PullRefreshArea area;
        area.resize(300, 200);
        auto *content = new QWidget;
        content->setMinimumHeight(800);
        area.setWidget(content);
        area.show();
        QSignalSpy asked(&area, &PullRefreshArea::refreshRequested);
        wheel(area.viewport(), 120); // a small turn is not yet a pull
        QCOMPARE(asked.size(), 0);
        wheel(area.viewport(), 240);
        QCOMPARE(asked.size(), 1);
        QVERIFY(area.isRefreshing());
        wheel(area.viewport(), 480); // no second request while one runs
        QCOMPARE(asked.size(), 1);
        area.setRefreshing(false);

        // Not at the top: the wheel scrolls instead.
        area.verticalScrollBar()->setValue(300);
        wheel(area.viewport(), 480);
        QCOMPARE(asked.size(), 1);

        // A drag down from the top.
        area.verticalScrollBar()->setValue(0);
        QTest::mousePress(area.viewport(), Qt::LeftButton, {}, QPoint(50, 20));
        QTest::mouseMove(area.viewport(), QPoint(50, 60));
        QCOMPARE(asked.size(), 1);
        QTest::mouseMove(area.viewport(), QPoint(50, 20 + PullRefreshArea::kPullDistance));
        QTest::mouseRelease(area.viewport(), Qt::LeftButton, {}, QPoint(50, 120));
        QCOMPARE(asked.size(), 2);
    }
};

QTEST_MAIN(TestNotificationWidgets)
#include "tst_notification_widgets.moc"
