/*
 * Drives a modal bottom sheet with synthetic mouse events and judges it by its geometry, its
 * pixels and the answer of its dialog. A new 500 by 700 window is made before each test and is the
 * parent of the sheets built in it. presentDialog shows a sheet and hands back a task that becomes
 * ready once the sheet has closed. The clock, the theme and the interface effects are shared by
 * the whole application, so the setup and cleanup steps bring them to a known state.
 */
#include "support/fake_clock.h"
#include "support/widget_test_support.h"
#include "widgets/bottom_sheet.h"
#include "widgets/date_filter_sheet.h"
#include "widgets/dialog_presenter.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

// Drags, taps outside and the shadow of the shared bottom sheet.
class tst_BottomSheet : public QObject
{
    Q_OBJECT
private:
    FakeClock m_clock;
    QWidget *m_window = nullptr;

    // A sheet 300 high (with its handle) for the test window.
    BottomSheet *makeSheet()
    {
        auto *sheet = new BottomSheet(m_window);
        sheet->addDragHandle();
        auto *content = new QLabel(QStringLiteral("Language"));
        // The handle row supplies the other 24 pixels: 276 + 24 = 300. The drag distances below
        // count on that total.
        content->setFixedHeight(276);
        sheet->column()->addWidget(content);
        return sheet;
    }

    // Presses on the sheet's handle row, drags the pointer down by distance and lets go.
    static void drag(BottomSheet *sheet, int distance)
    {
        // Twelve pixels under the shadow band is the middle of the 24 high handle row, where a
        // press starts a drag.
        const QPoint start(sheet->width() / 2, BottomSheet::kShadowMargin + 12);
        QTest::mousePress(sheet, Qt::LeftButton, {}, start);
        QTest::mouseMove(sheet, start + QPoint(0, distance));
        QTest::mouseRelease(sheet, Qt::LeftButton, {}, start + QPoint(0, distance));
    }

private Q_SLOTS:
    void initTestCase()
    {
        WidgetTestSupport::prepareApplication();
        Clock::setInstance(&m_clock);
    }
    // The clock is a member of this object, so the global pointer is dropped before the object is
    // destroyed.
    void cleanupTestCase() { Clock::setInstance(nullptr); }
    void init()
    {
        // With effects off the sheet returns without an animation, so a test can compare its
        // position straight after the release.
        QApplication::setEffectEnabled(Qt::UI_General, false);
        m_window = new QWidget;
        m_window->resize(500, 700);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanup()
    {
        // A sheet still open at this point is a child of the window and is deleted with it.
        delete m_window;
        AppThemeApplier::apply(ThemeProvider::lightTheme());
        QApplication::setEffectEnabled(Qt::UI_General, false);
    }

    // The distances are for a sheet 300 high: 119 must still spring back and 120 is the first that
    // closes.
    void dragDecidesBetweenClosingAndSpringingBack_data()
    {
        QTest::addColumn<int>("distance");
        QTest::addColumn<bool>("closes");
        QTest::newRow("a little") << 40 << false;
        QTest::newRow("just short of the threshold") << 119 << false;
        QTest::newRow("at the threshold") << 120 << true;
        QTest::newRow("far down") << 250 << true;
        QTest::newRow("upwards") << -60 << false;
    }
    void dragDecidesBetweenClosingAndSpringingBack()
    {
        QFETCH(int, distance);
        QFETCH(bool, closes);
        BottomSheet *sheet = makeSheet();
        auto answer = presentDialog(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QCOMPARE(sheet->surfaceRect().height(), 300);
        const QRect rest = sheet->geometry();

        // The sheet follows the pointer while it is held.
        const QPoint start(sheet->width() / 2, BottomSheet::kShadowMargin + 12);
        QTest::mousePress(sheet, Qt::LeftButton, {}, start);
        QTest::mouseMove(sheet, start + QPoint(0, distance));
        // Only a pull downwards moves the sheet. For 40 the offset and the top both grow by 40;
        // for -60 the offset is held at 0 and the top stays where it was.
        QCOMPARE(sheet->dragOffset(), qMax(0, distance));
        QCOMPARE(sheet->geometry().top(), rest.top() + qMax(0, distance));
        QTest::mouseRelease(sheet, Qt::LeftButton, {}, start + QPoint(0, distance));

        if (closes) {
            QTRY_VERIFY(answer.isReady());
            QCOMPARE(QCoro::waitFor(answer), int(QDialog::Rejected));
        } else {
            // Reduced motion: back in place at once.
            QCOMPARE(sheet->dragOffset(), 0);
            QCOMPARE(sheet->geometry(), rest);
            // Lets the event loop run, so that a close that was only queued would be seen by the
            // next check.
            QTest::qWait(10);
            QVERIFY(!answer.isReady());
            sheet->reject();
        }
    }

    void aShortDragSpringsBackOverTime()
    {
        // init() has switched effects off, and the spring takes time only while they are on.
        QApplication::setEffectEnabled(Qt::UI_General, true);
        BottomSheet *sheet = makeSheet();
        auto answer = presentDialog(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        const QRect rest = sheet->geometry();
        drag(sheet, 80);
        QVERIFY(sheet->isSpringingBack());
        // Read right after the release, while the animation is still on its way; without effects
        // the offset would already be 0.
        QVERIFY(sheet->dragOffset() > 0);
        QTRY_VERIFY(!sheet->isSpringingBack());
        QCOMPARE(sheet->geometry(), rest);
        QVERIFY(!answer.isReady());
        sheet->reject();
    }

    void aPressOnTheShadowBandIsOutside()
    {
        BottomSheet *sheet = makeSheet();
        auto answer = presentDialog(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        // A sheet that must be answered ignores it.
        sheet->setProperty("barrierDismissible", false);
        // A click 4 pixels from the widget's top edge lands in the shadow band, above the visible
        // surface.
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(sheet->width() / 2, 4));
        QTest::qWait(10);
        QVERIFY(!answer.isReady());
        // An invalid QVariant removes the dynamic property, so the same click now meets the
        // default behaviour, which is to close.
        sheet->setProperty("barrierDismissible", QVariant());
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(sheet->width() / 2, 4));
        QTRY_VERIFY(answer.isReady());
        QCOMPARE(QCoro::waitFor(answer), int(QDialog::Rejected));
    }

    void theSheetCastsAShadowOverTheWindowBehindIt_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void theSheetCastsAShadowOverTheWindowBehindIt()
    {
        QFETCH(bool, dark);
        const AppTheme theme = dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme();
        AppThemeApplier::apply(theme);
        BottomSheet *sheet = makeSheet();
        auto answer = presentDialog(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        const int top = BottomSheet::kShadowMargin;
        const int mid = sheet->width() / 2;
        // The band and the corners show the window behind them, dimmed and in the theme it
        // has now (its new look arrives after the sheet opened), opaque: without a compositor
        // a transparent band is a black one.
        const QImage behind = WidgetTestSupport::grabImage(m_window);
        // The sheet is a window of its own with its geometry in global coordinates, so its corner
        // is mapped into the parent window to find the pixel behind it.
        const QPoint origin = m_window->mapFromGlobal(sheet->geometry().topLeft());
        const QColor dimmed = behind.pixelColor(origin + QPoint(mid, 0));
        // Rules out black first: over a black window the comparison below would also pass for a
        // band that was left transparent.
        QVERIFY(dimmed.rgb() != QColor(Qt::black).rgb());
        QTRY_COMPARE(WidgetTestSupport::grabImage(sheet).pixelColor(mid, 0).rgb(), dimmed.rgb());
        const QImage image = WidgetTestSupport::grabImage(sheet);
        // Each row of the band is checked, but only at every seventh pixel, to keep the number of
        // comparisons down.
        for (int y = 0; y < top; ++y)
            for (int x = 0; x < sheet->width(); x += 7)
                QCOMPARE(image.pixelColor(x, y).alpha(), 255);
        // The rounded corner: the window behind under the shadow, not the sheet.
        QCOMPARE(image.pixelColor(1, top + 1).alpha(), 255);
        QVERIFY(image.pixelColor(1, top + 1).lightness() <= dimmed.lightness());
        QVERIFY(image.pixelColor(1, top + 1).rgb() != theme.scheme.surface.rgb());
        // Shadow just above the edge, darker than the band's top.
        QVERIFY(image.pixelColor(mid, top - 2).lightness() < dimmed.lightness());
        // The surface below it.
        QCOMPARE(image.pixelColor(mid, top + 30).rgb(), theme.scheme.surface.rgb());
        WidgetTestSupport::saveScreenshot(sheet, dark ? "bottom_sheet_dark" : "bottom_sheet_light");
        sheet->reject();
    }

    void draggingTheDateFilterAwayChoosesNothing()
    {
        int applied = 0;
        int cleared = 0;
        auto *screen = new QWidget(m_window);
        // Both callbacks hold references to the local counters, so the sheet has to be finished
        // with them before this function returns.
        DateFilterSheet::showDateFilterDialog(
            screen, [&](const QDateTime &, const QDateTime &) { ++applied; }, [&] { ++cleared; });
        BottomSheet *sheet = m_window->findChild<BottomSheet *>("dateFilterSheet");
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        // Half of the height follows whatever size this sheet has; for one 300 high it would be
        // 150, past the 120 that closes.
        drag(sheet, sheet->surfaceRect().height() / 2);
        QTRY_VERIFY(!sheet->isVisible());
        QTest::qWait(20);
        QCOMPARE(applied, 0);
        QCOMPARE(cleared, 0);
    }
};

QTEST_MAIN(tst_BottomSheet)
#include "tst_bottom_sheet.moc"
