/*
 * Clicks through the date filter sheet in a real window and checks what comes back: the two
 * callbacks, recorded in m_calls, and the text and kind of the message bar. A fake clock fixes the
 * current time, and each test gets a new window with a screen inside it. Answers arrive only in
 * later turns of the event loop, so the tests wait for them, and some delete the screen in between
 * to see that nothing reaches it.
 */
#include "support/fake_clock.h"
#include "support/widget_test_support.h"
#include "widgets/afghan_date_picker.h"
#include "widgets/app_button.h"
#include "widgets/app_message.h"
#include "widgets/bottom_sheet.h"
#include "widgets/date_filter_sheet.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Gives the first shown child of type T, or null when none is shown, so it also serves to check
// that a sheet has closed. Hidden children are passed over, since a closed one may still exist.
// Without a name, children match whatever they are called.
template <typename T> T *visible(QWidget *window, const QString &name = QString())
{
    for (auto *w : window->findChildren<T *>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

// What the callbacks delivered: each applied range as start and end, and how often clear was
// called. init() empties it, so counts run over one whole test, not over one sheet.
struct Calls
{
    QList<std::pair<QDateTime, QDateTime>> applied;
    int cleared = 0;
};

} // namespace

class tst_DateFilterSheet : public QObject
{
    Q_OBJECT
private:
    // Monday 14 December 2026, 15:30:12 local (the tests run in UTC).
    FakeClock m_clock{QDateTime(QDate(2026, 12, 14), QTime(15, 30, 12), Qt::UTC)};
    QWidget *m_window = nullptr;
    // A child of m_window, deleted along with it. A test that deletes it earlier sets it to null,
    // and cleanup() then has only the window to delete.
    QWidget *m_screen = nullptr;
    Calls m_calls;

    // Looks for the sheet without waiting, so it must be shown by the time the dialog call
    // returns. The callbacks capture the test object, which outlives the screen, so a call that
    // comes too late is recorded and fails the test.
    BottomSheet *openSheet()
    {
        DateFilterSheet::showDateFilterDialog(
            m_screen,
            [this](const QDateTime &s, const QDateTime &e) {
                m_calls.applied.append({s, e});
            },
            [this] { ++m_calls.cleared; });
        return visible<BottomSheet>(m_window, "dateFilterSheet");
    }

    // Empty when no bar is shown, which is how the tests check that no message appeared.
    QString barText()
    {
        auto *bar = visible<AppMessageBar>(m_window);
        return bar ? bar->text() : QString();
    }

    // The sheet must not be null. A missing button marks the test as failed but leaves only this
    // helper; the calling test runs on.
    void clickButton(QWidget *sheet, const QString &name)
    {
        auto *button = sheet->findChild<QAbstractButton *>(name);
        QVERIFY2(button, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

private Q_SLOTS:
    void initTestCase()
    {
        WidgetTestSupport::prepareApplication();
        Clock::setInstance(&m_clock);
    }
    // The clock is a member of this object, so it is taken out of use before the object goes.
    void cleanupTestCase() { Clock::setInstance(nullptr); }
    void init()
    {
        m_calls = {};
        m_window = new QWidget;
        m_window->resize(700, 800);
        m_screen = new QWidget(m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanup()
    {
        // The clock is never set back, so it runs later with every finished test. Expected times
        // are therefore read from m_clock, and the tests that expect 14 December need the steps to
        // add up to less than the 8 h 29 min 48 s left of that day.
        m_clock.advance(AppMessage::kDisplayMs);
        delete m_window;
    }

    void aQuickRangeAppliesAfterTheSheetCloses()
    {
        BottomSheet *sheet = openSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->findChildren<FilterChip *>().size(), 6);
        clickButton(sheet, "dateFilterChip-thisWeek");
        QTRY_VERIFY(!visible<BottomSheet>(m_window, "dateFilterSheet"));
        QTRY_COMPARE(m_calls.applied.size(), 1);
        // The 14th is a Monday and starts its own week; a week counted from Saturday would start
        // on the 12th.
        QCOMPARE(m_calls.applied[0].first,
                 QDateTime(QDate(2026, 12, 14), QTime(0, 0), Qt::LocalTime));
        // The range ends at the current moment, not at the end of the week.
        QCOMPARE(m_calls.applied[0].second, m_clock.nowUtc().toLocalTime());
        QCOMPARE(barText(), QStringLiteral("Date filter applied: This week"));
        QCOMPARE(visible<AppMessageBar>(m_window)->kind(), AppMessageKind::success);
    }

    void aScreenGoneMeanwhileGetsNothing()
    {
        BottomSheet *sheet = openSheet();
        clickButton(sheet, "dateFilterChip-today");
        delete m_screen; // closed before the next turn of the event loop
        m_screen = nullptr;
        // Lets the pending answer run; without this wait the checks would pass before anything
        // could go wrong.
        QTest::qWait(20);
        QVERIFY(m_calls.applied.isEmpty());
        QVERIFY(barText().isEmpty());
    }

    void clearNeverCallsBackIntoAClosedScreen()
    {
        BottomSheet *sheet = openSheet();
        clickButton(sheet, "dateFilterClear");
        delete m_screen; // closed before the sheet's answer is acted on
        m_screen = nullptr;
        QTest::qWait(20);
        QCOMPARE(m_calls.cleared, 0);

        // A screen closed while its sheet is open takes the sheet along.
        m_screen = new QWidget(m_window);
        sheet = openSheet();
        QVERIFY(sheet);
        delete m_screen;
        m_screen = nullptr;
        QTRY_VERIFY(!visible<BottomSheet>(m_window, "dateFilterSheet"));
        QTest::qWait(20);
        QCOMPARE(m_calls.cleared, 0);
        QVERIFY(m_calls.applied.isEmpty());
    }

    // The sheet gives its first control focus as it opens; the ring shows only once the
    // keyboard moves focus.
    void theSheetOpensWithoutAFocusRingUntilTheKeyboardMoves()
    {
        BottomSheet *sheet = openSheet();
        QApplication::setActiveWindow(sheet);
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        // As the window system does when the sheet becomes active: focus to the first control
        // that takes Tab focus.
        auto *first = sheet->findChild<AppButton *>("dateFilterClear");
        QVERIFY(first);
        first->setFocus(Qt::ActiveWindowFocusReason);
        QVERIFY(first->hasFocus());
        // The ring runs along the button's edge, where the tertiary button draws nothing.
        const QPoint edge(first->width() / 2, 1);
        // Takes a new picture at each call. A grey pixel has equal blue and red and fails; one
        // with blue 200 and red 50 differs by 150 and passes.
        auto bluish = [&] {
            const QColor c = WidgetTestSupport::grabImage(first).pixelColor(edge);
            return c.alpha() > 0 && c.blue() - c.red() > 40;
        };
        QVERIFY(!bluish());

        QTest::keyClick(first, Qt::Key_Tab);
        QVERIFY(!first->hasFocus());
        // Focus has moved on, so the key goes to whichever widget holds it now. Coming back by
        // keyboard is what brings out the ring.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(first->hasFocus());
        QVERIFY(bluish());
        WidgetTestSupport::saveScreenshot(sheet, "date_filter_sheet_keyboard_focus");
    }

    void clearCallsBackWithoutAMessageAndCancelDoesNothing()
    {
        BottomSheet *sheet = openSheet();
        clickButton(sheet, "dateFilterClear");
        QTRY_COMPARE(m_calls.cleared, 1);
        QVERIFY(m_calls.applied.isEmpty());
        QVERIFY(barText().isEmpty());

        sheet = nullptr;
        // The first sheet must be gone before the next opens, or the lookup could return the old
        // one.
        QTRY_VERIFY(!visible<BottomSheet>(m_window, "dateFilterSheet"));
        sheet = openSheet();
        clickButton(sheet, "dateFilterCancel");
        QTRY_VERIFY(!visible<BottomSheet>(m_window, "dateFilterSheet"));
        QTest::qWait(20);
        // Still the one call from the first sheet; cancelling added none.
        QCOMPARE(m_calls.cleared, 1);
        QVERIFY(m_calls.applied.isEmpty());

        // A tap outside dismisses it the same way.
        sheet = openSheet();
        // The point lies near the top left corner, well away from the sheet at the lower edge.
        QTest::mouseClick(m_window->findChild<QWidget *>("modalBarrier"), Qt::LeftButton, {},
                          QPoint(10, 10));
        QTRY_VERIFY(!visible<BottomSheet>(m_window, "dateFilterSheet"));
        QCOMPARE(m_calls.cleared, 1);
        QVERIFY(m_calls.applied.isEmpty());
    }

    void customRangeConfirmedUntouchedCoversTodayWhole()
    {
        m_window->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        BottomSheet *sheet = openSheet();
        clickButton(sheet, "dateFilterChooseRange");
        AfghanDatePickerDialog *picker = nullptr;
        // Repeats the lookup until the picker is shown and keeps the pointer it found.
        QTRY_VERIFY((picker = visible<AfghanDatePickerDialog>(m_window)));
        QCOMPARE(picker->findChild<QLabel *>("datePickerTitle")->text(),
                 QStringLiteral("Start date"));
        picker->findChild<QPushButton *>("datePickerConfirm")->click();
        // Looks the picker up again and waits for the new title, so that the second confirm
        // answers the end date and not the start date once more.
        QTRY_VERIFY((picker = visible<AfghanDatePickerDialog>(m_window)) &&
                    picker->findChild<QLabel *>("datePickerTitle")->text() == "End date");
        picker->findChild<QPushButton *>("datePickerConfirm")->click();
        QTRY_COMPARE(m_calls.applied.size(), 1);
        const QDateTime now = m_clock.nowUtc().toLocalTime();
        // An untouched start keeps the current time of day; only the end is moved, to the last
        // millisecond of the day.
        QCOMPARE(m_calls.applied[0].first, now);
        QCOMPARE(m_calls.applied[0].second,
                 QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59, 999), Qt::LocalTime));
        const QString day = DateFilterService::convertDateTimeToAfghan(now, "en");
        QCOMPARE(barText(), "Date filter applied: Date filter: " + day + " to " + day);
    }

    void customRangeEndingBeforeItsStartIsRefused()
    {
        BottomSheet *sheet = openSheet();
        clickButton(sheet, "dateFilterChooseRange");
        AfghanDatePickerDialog *picker = nullptr;
        QTRY_VERIFY((picker = visible<AfghanDatePickerDialog>(m_window)));
        picker->selectDate(SolarDate{1405, 9, 20});
        picker->findChild<QPushButton *>("datePickerConfirm")->click();
        QTRY_VERIFY((picker = visible<AfghanDatePickerDialog>(m_window)) &&
                    picker->findChild<QLabel *>("datePickerTitle")->text() == "End date");
        // Ten days before the start just confirmed.
        picker->selectDate(SolarDate{1405, 9, 10});
        picker->findChild<QPushButton *>("datePickerConfirm")->click();
        QTRY_COMPARE(barText(), QStringLiteral("The end date cannot be before the start date."));
        QCOMPARE(visible<AppMessageBar>(m_window)->kind(), AppMessageKind::warning);
        // Read after the warning has appeared, when the answer has already been dealt with.
        QVERIFY(m_calls.applied.isEmpty());
    }

    void sheetInDariRunsRightToLeft()
    {
        // The locale chooses the words and the layout direction the sides, so both are set before
        // the sheet opens.
        m_window->setLocale(QLocale(QLocale::Persian, QLocale::Afghanistan));
        m_window->setLayoutDirection(Qt::RightToLeft);
        BottomSheet *sheet = openSheet();
        QCOMPARE(sheet->findChild<QLabel *>("dateFilterTitle")->text(),
                 QString::fromUtf8("انتخاب بازه زمانی"));
        auto *clear = sheet->findChild<AppButton *>("dateFilterClear");
        auto *cancel = sheet->findChild<AppButton *>("dateFilterCancel");
        auto *today = sheet->findChild<FilterChip *>("dateFilterChip-today");
        QCOMPARE(today->label(), QString::fromUtf8("امروز"));
        // Clear at the left end of the header, the first chip at the right, Cancel at the left.
        QVERIFY(clear->mapTo(sheet, QPoint(0, 0)).x() < sheet->width() / 2);
        // Measures the chip's right edge, which must lie within 40 px of the sheet's right edge.
        QVERIFY(today->mapTo(sheet, QPoint(today->width(), 0)).x() > sheet->width() - 40);
        QVERIFY(cancel->mapTo(sheet, QPoint(0, 0)).x() < 40);
        // The sheet hangs from the window's lower edge.
        QCOMPARE(sheet->geometry().bottom(), m_window->geometry().bottom());
        WidgetTestSupport::saveScreenshot(sheet, "date_filter_sheet_fa");
        clickButton(sheet, "dateFilterChip-today");
        QTRY_COMPARE(barText(), QString::fromUtf8("فیلتر تاریخ اعمال شد: امروز"));
    }
};

QTEST_MAIN(tst_DateFilterSheet)
#include "tst_date_filter_sheet.moc"
