/*
 * Checks that SettledLayouts lets pending layout work finish before a window is painted, and that
 * layouts which never finish cannot hold the paint back. An event filter on the application takes
 * a snapshot when the next paint of a given window begins, so the tests see the geometry that
 * paint would draw rather than the one reached later. The order in each test matters: show the
 * window, arm the snapshot, then change the contents.
 */
#include "support/widget_test_support.h"
#include "widgets/content_width.h"
#include "widgets/settled_layouts.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Notes the rows' geometry when the next paint of the window begins.
class FirstPaintAfter : public QObject
{
public:
    // Installed on the application, so it sees the events of all widgets in the main thread and
    // must pick out its own window itself.
    explicit FirstPaintAfter(QWidget *window) : m_window(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    void arm(std::function<void()> snapshot) { m_snapshot = std::move(snapshot); }
    // The flag is set at the paint, not in arm(), so this stays false before arming and while a
    // snapshot is still waiting.
    bool painted() const { return !m_snapshot && m_armedOnce; }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Comparing window() lets a paint of any child count too, whichever widget is painted
        // first.
        if (event->type() == QEvent::Paint && m_snapshot && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == m_window) {
            m_armedOnce = true;
            // Moved out and cleared before the call, so it runs once per arming. The explicit
            // nullptr is needed because a moved-from std::function is not guaranteed to be empty.
            auto snapshot = std::move(m_snapshot);
            m_snapshot = nullptr;
            snapshot();
        }
        // Returning false lets the paint go on as usual.
        return false;
    }

private:
    QWidget *m_window;
    std::function<void()> m_snapshot;
    bool m_armedOnce = false;
};

// A widget whose every layout asks for another one.
class RestlessWidget : public QWidget
{
public:
    bool event(QEvent *event) override
    {
        // Posted, not sent: each request leaves another in the queue, an endless chain without
        // recursion.
        if (event->type() == QEvent::LayoutRequest)
            QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
        return QWidget::event(event);
    }
};

} // namespace

class tst_SettledLayouts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        WidgetTestSupport::prepareApplication();
        SettledLayouts::beforeEachPaint();
    }

    // Rows that come into a card nested in a scrolled page are painted at their own height, in
    // the page grown to hold them, from the first paint on.
    void grownPageIsPaintedLaidOut_data()
    {
        QTest::addColumn<bool>("rowsHidden");
        QTest::newRow("rows added") << false;
        QTest::newRow("hidden rows shown") << true;
    }
    void grownPageIsPaintedLaidOut()
    {
        QFETCH(bool, rowsHidden);
        QScrollArea area;
        area.setWidgetResizable(true);
        // Twelve rows of at least 30 need 360 or more, so the page has to outgrow this height.
        area.resize(400, 240);
        auto *column = new QWidget;
        auto *columnLayout = new QVBoxLayout(column);
        auto *card = new QFrame;
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->addWidget(new QLabel(QStringLiteral("heading")));
        columnLayout->addWidget(card);
        columnLayout->addStretch(1);
        QList<QLabel *> rows;
        for (int i = 0; i < 12; ++i) {
            auto *row = new QLabel(QStringLiteral("row %1").arg(i));
            row->setMinimumHeight(30);
            rows << row;
            // Hidden rows already sit in the layout but take no room until shown; the others join
            // the card only after arming.
            if (rowsHidden) {
                row->hide();
                cardLayout->addWidget(row);
            }
        }
        auto *centred = new CenteredContent(column, 300);
        area.setWidget(centred);
        FirstPaintAfter paint(&area);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        // Lets the paints of the first showing pass, so the snapshot catches the one caused by the
        // rows.
        QTest::qWait(20);

        QStringList faults;
        // Faults are collected because a QVERIFY in here would return from the lambda only, not
        // from the test.
        paint.arm([&] {
            if (centred->height() < centred->minimumSizeHint().height())
                faults << QStringLiteral("page %1 high, needs %2")
                              .arg(centred->height())
                              .arg(centred->minimumSizeHint().height());
            for (int i = 0; i < rows.size(); ++i) {
                if (rows[i]->height() < 30)
                    faults << QStringLiteral("row %1 is %2 high").arg(i).arg(rows[i]->height());
                // bottom() is y + height - 1: below a row at 0 and 30 high, y = 30 passes and 29
                // is an overlap.
                if (i > 0 && rows[i]->y() <= rows[i - 1]->geometry().bottom())
                    faults << QStringLiteral("row %1 overlaps the one above").arg(i);
            }
        });
        // All rows change without a return to the event loop, so the next paint follows the whole
        // change.
        for (QLabel *row : rows) {
            if (!rowsHidden)
                cardLayout->addWidget(row);
            row->show();
        }
        QTRY_VERIFY(paint.painted());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // Layouts that keep asking for one another hold the paint for a bounded number of rounds.
    void restlessLayoutDoesNotHoldThePaint()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *restless = new RestlessWidget;
        new QVBoxLayout(restless);
        layout->addWidget(restless);
        FirstPaintAfter paint(&window);
        window.resize(200, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool seen = false;
        paint.arm([&] { seen = true; });
        // Sets off the first layout request, which the widget then keeps renewing.
        restless->layout()->addWidget(new QLabel(QStringLiteral("more")));
        window.update();
        // Times out and fails if the paint never gets its turn.
        QTRY_VERIFY(seen);
    }
};

QTEST_MAIN(tst_SettledLayouts)
#include "tst_settled_layouts.moc"
