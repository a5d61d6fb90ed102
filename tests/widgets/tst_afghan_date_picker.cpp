/*
 * Drives the solar calendar date picker dialog through real clicks and key presses and checks what
 * its coroutine answers. open() starts the picker on a window remade for each test, openPicker()
 * finds the dialog, and the tests reach its parts by object name, so renaming one of those parts
 * breaks them. A test then confirms or dismisses the dialog, waits until the task is ready and
 * reads an optional QDateTime, which is empty after a dismissal. A fake clock, installed for the
 * whole run, supplies the current time to the tests that need one.
 */
#include "support/fake_clock.h"
#include "support/widget_test_support.h"
#include "utils/solar_month_grid.h"
#include "widgets/afghan_date_picker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Must be called after open() and before the dialog closes. The search covers all descendants of
// the window and skips hidden dialogs, so one that has closed but still exists is not returned.
// Gives null when none is showing.
AfghanDatePickerDialog *openPicker(QWidget *window)
{
    for (auto *d : window->findChildren<AfghanDatePickerDialog *>())
        if (d->isVisible())
            return d;
    return nullptr;
}

// Blank cells are included, so the list holds the whole grid and not just the days of the month.
// findChildren follows the order of the child lists, so an index here is a grid position only
// while the cells are created row by row.
QList<QAbstractButton *> dayCells(QWidget *dialog)
{
    QList<QAbstractButton *> out;
    for (auto *b : dialog->findChildren<QAbstractButton *>("datePickerDay"))
        out.append(b);
    return out;
}

// Compares the text as displayed, so a Dari dialog has to be asked for Persian digits. Null means
// that the month shown has no such day, which the month length checks rely on.
QAbstractButton *cellForDay(QWidget *dialog, const QString &text)
{
    for (auto *b : dayCells(dialog))
        if (b->text() == text)
            return b;
    return nullptr;
}

// Index (0..41) of the visible cell that shows text, in grid order.
int cellIndex(QWidget *dialog, const QString &text)
{
    // Blank cells count towards the index, so the result also tells how many cells stand before
    // the day; -1 means that no cell shows the text.
    const QList<QAbstractButton *> cells = dayCells(dialog);
    for (int i = 0; i < cells.size(); ++i)
        if (cells[i]->text() == text)
            return i;
    return -1;
}

} // namespace

class tst_AfghanDatePicker : public QObject
{
    Q_OBJECT
private:
    // 2026-03-21 06:00 UTC, the test's local time (UTC) as well.
    FakeClock m_clock;
    QWidget *m_window = nullptr;

    // Starts the picker without waiting for it. A QCoro task runs at once up to its first
    // suspension, so callers can look for the dialog straight after this returns. They must keep
    // the task, since it carries the answer.
    QCoro::Task<std::optional<QDateTime>> open(const QDateTime &initial, const QLocale &locale,
                                               const QString &title = QString())
    {
        // The picker is given no locale of its own; the parent window's locale is what selects
        // language, digits and reading direction, so it has to be set before the call.
        m_window->setLocale(locale);
        return AfghanDatePicker::showCustomAfghanDatePicker(m_window, initial, title);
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
        // A new window for each test and data row keeps a dialog, locale or size from carrying
        // over into the next one.
        m_window = new QWidget;
        m_window->resize(900, 800);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanup() { delete m_window; }

    void confirmWithoutATapAnswersTheInitialInstant()
    {
        // The odd 789 milliseconds show whether the instant comes back whole: an answer rebuilt
        // from the date, or cut to seconds, would fail the last comparison.
        const QDateTime now = m_clock.nowUtc().toLocalTime().addMSecs(789);
        auto task = open(now, QLocale(QLocale::English, QLocale::UnitedStates));
        AfghanDatePickerDialog *dialog = openPicker(m_window);
        QVERIFY(dialog);
        const SolarDate today = AfghanCalendar::toSolar(now.date());
        QCOMPARE(dialog->selectedDate(), today);
        // The month on show is held as its first day, whichever day is selected.
        QCOMPARE(dialog->currentMonth(), (SolarDate{today.year, today.month, 1}));
        QCOMPARE(dialog->layoutDirection(), Qt::LeftToRight);
        QTest::mouseClick(dialog->findChild<QPushButton *>("datePickerConfirm"), Qt::LeftButton);
        // The answer may arrive only after the click has been handled, so this keeps the event
        // loop turning until the task ends.
        QTRY_VERIFY(task.isReady());
        const auto answer = QCoro::waitFor(task);
        QVERIFY(answer.has_value());
        QCOMPARE(*answer, now);
    }

    void sizeFollowsTheWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("maxHeight");
        // From the rows: a 900 wide window gives the fixed 420, while 400 gives 400 - 2 * 16 = 368
        // and 499 gives 499 - 32 = 467. A window just below the limit therefore gets a wider
        // dialog than a large one. The height is only an upper bound, 720 being nine tenths of 800
        // and 810 of 900.
        QTest::newRow("wide window: 420") << QSize(900, 800) << 420 << 720;
        QTest::newRow("narrow window: 16 clear of each side") << QSize(400, 500) << 368 << 452;
        QTest::newRow("just under 500") << QSize(499, 900) << 467 << 810;
    }
    void sizeFollowsTheWindow()
    {
        QFETCH(QSize, window);
        QFETCH(int, width);
        QFETCH(int, maxHeight);
        m_window->resize(window);
        auto task =
            open(m_clock.nowUtc().toLocalTime(), QLocale(QLocale::English, QLocale::UnitedStates));
        AfghanDatePickerDialog *dialog = openPicker(m_window);
        QVERIFY(dialog);
        // The surface; the window around it holds the shadow.
        const QRect surface = dialog->surfaceRect();
        QCOMPARE(surface.width(), width);
        QVERIFY2(surface.height() <= maxHeight, qPrintable(QString::number(surface.height())));
        // Closing the dialog lets the coroutine finish before the task and the window are
        // destroyed.
        QTest::mouseClick(dialog->findChild<QPushButton *>("datePickerCancel"), Qt::LeftButton);
        QTRY_VERIFY(task.isReady());
    }

    void aTappedDayAnswersItsLocalMidnight()
    {
        // 1403/01/01 is 20 March 2024.
        auto task = open(QDateTime(QDate(2024, 3, 24), QTime(14, 30), Qt::LocalTime),
                         QLocale(QLocale::English, QLocale::UnitedStates), "Start date");
        AfghanDatePickerDialog *dialog = openPicker(m_window);
        QCOMPARE(dialog->findChild<QLabel *>("datePickerTitle")->text(),
                 QStringLiteral("Start date"));
        QCOMPARE(dialog->findChild<QLabel *>("datePickerMonthTitle")->text(),
                 AfghanCalendar::solarMonthName(1, "en") + " 1403");
        QCOMPARE(dialog->findChild<QLabel *>("datePickerSelected")->text(),
                 QStringLiteral("Selected date: 1403/01/05"));
        // Day 10 is five days after the initial 1403/01/05, so 24 March becomes 29 March. The tap
        // also drops the initial 14:30, unlike a confirm without a tap, which keeps the time.
        QTest::mouseClick(cellForDay(dialog, "10"), Qt::LeftButton);
        QCOMPARE(dialog->findChild<QLabel *>("datePickerSelected")->text(),
                 QStringLiteral("Selected date: 1403/01/10"));
        QTest::mouseClick(dialog->findChild<QPushButton *>("datePickerConfirm"), Qt::LeftButton);
        QTRY_VERIFY(task.isReady());
        QCOMPARE(*QCoro::waitFor(task), QDateTime(QDate(2024, 3, 29), QTime(0, 0), Qt::LocalTime));
    }

    // A day is chosen by keys alone: the arrows walk the grid as it reads (right to left in
    // Dari), a week up or down, across months and years; Enter confirms it.
    void arrowsChooseADay_data()
    {
        // Right then down in English is one day plus one week: 24 March, 25 March, 1 April. In
        // Dari the left key makes the same step forward.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QDate>("chosen");
        QTest::addColumn<QString>("monthEnd"); // how the month title ends
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale dari(QLocale::Persian, QLocale::Afghanistan);
        // From 1403/01/05, 24 March 2024.
        QTest::newRow("English: right, down")
            << english << QList<int>{Qt::Key_Right, Qt::Key_Down} << QDate(2024, 4, 1) << "1403";
        QTest::newRow("Dari: left is the next day")
            << dari << QList<int>{Qt::Key_Left, Qt::Key_Down} << QDate(2024, 4, 1)
            << QString::fromUtf8("۱۴۰۳");
        // A week before 1403/01/05 is 17 March 2024, or 1402/12/27, so the grid has to turn back a
        // month and a year on a single key.
        QTest::newRow("up into the year before")
            << english << QList<int>{Qt::Key_Up} << QDate(2024, 3, 17) << "1402";
    }
    void arrowsChooseADay()
    {
        QFETCH(QLocale, locale);
        QFETCH(QList<int>, keys);
        QFETCH(QDate, chosen);
        QFETCH(QString, monthEnd);
        QApplication::setActiveWindow(m_window);
        auto task = open(QDateTime(QDate(2024, 3, 24), QTime(14, 30), Qt::LocalTime), locale);
        AfghanDatePickerDialog *dialog = openPicker(m_window);
        QVERIFY(dialog);
        // Without an active window QApplication::focusWidget() is null and the keys would have no
        // receiver, so the dialog is activated and waited for first.
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // The focus widget is looked up again for each key, because an arrow may move the focus to
        // another cell or rebuild the month.
        for (const int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QVERIFY2(dialog->findChild<QLabel *>("datePickerMonthTitle")->text().endsWith(monthEnd),
                 qPrintable(dialog->findChild<QLabel *>("datePickerMonthTitle")->text()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(task.isReady());
        QCOMPARE(*QCoro::waitFor(task), QDateTime(chosen, QTime(0, 0), Qt::LocalTime));
    }

    void gridOffsetAndMonthLengths()
    {
        auto task = open(QDateTime(QDate(2024, 3, 24), QTime(9, 0), Qt::LocalTime),
                         QLocale(QLocale::English, QLocale::UnitedStates));
        AfghanDatePickerDialog *dialog = openPicker(m_window);
        QCOMPARE(dayCells(dialog).size(), 42);
        // 1403/01/01 is a Wednesday: four empty cells (Sat..Tue) before it.
        QCOMPARE(cellIndex(dialog, "1"), 4);
        // Day 31 stands 30 cells after day 1, at 4 + 30 = 34, so there are no gaps between the
        // days.
        QCOMPARE(cellIndex(dialog, "31"), 34);
        // Back to 1402/12 (a common year: 29 days), forward past 1403/12 (leap: 30 days).
        auto *previous = dialog->findChild<QToolButton *>("datePickerPrevious");
        auto *next = dialog->findChild<QToolButton *>("datePickerNext");
        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(dialog->currentMonth(), (SolarDate{1402, 12, 1}));
        QVERIFY(cellForDay(dialog, "29"));
        QVERIFY(!cellForDay(dialog, "30"));
        // Twelve steps from 1402/12 must end on 1403/12, which shows that the year changes once on
        // the way.
        for (int i = 0; i < 12; ++i)
            QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(dialog->currentMonth(), (SolarDate{1403, 12, 1}));
        QVERIFY(cellForDay(dialog, "30"));
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(dialog->currentMonth(), (SolarDate{1404, 1, 1}));
        QVERIFY(dialog->findChild<QLabel *>("datePickerMonthTitle")->text().endsWith("1404"));
        // 21 months back took 21 taps: a year control, then the months.
        auto *previousYear = dialog->findChild<QToolButton *>("datePickerPreviousYear");
        auto *nextYear = dialog->findChild<QToolButton *>("datePickerNextYear");
        // Two years back and three months on reach 1402/04 from 1404/01 in five taps. The way back
        // adds the years first, passing 1404/04, so the year buttons must keep the month as it is.
        QTest::mouseClick(previousYear, Qt::LeftButton);
        QTest::mouseClick(previousYear, Qt::LeftButton);
        QCOMPARE(dialog->currentMonth(), (SolarDate{1402, 1, 1}));
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(dialog->currentMonth(), (SolarDate{1402, 4, 1}));
        QVERIFY(dialog->findChild<QLabel *>("datePickerMonthTitle")->text().endsWith("1402"));
        QTest::mouseClick(nextYear, Qt::LeftButton);
        QTest::mouseClick(nextYear, Qt::LeftButton);
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(dialog->currentMonth(), (SolarDate{1404, 1, 1}));

        // A day tapped in another month: the first month then shows no selection.
        QTest::mouseClick(cellForDay(dialog, "3"), Qt::LeftButton);
        QCOMPARE(dialog->selectedDate(), (SolarDate{1404, 1, 3}));
        // Returns to the month that held the initial selection, 1403/01/05, to see that its mark
        // went when 1404/01/03 was tapped.
        for (int i = 0; i < 12; ++i)
            QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(dialog->currentMonth(), (SolarDate{1403, 1, 1}));
        const QImage image = WidgetTestSupport::grabImage(cellForDay(dialog, "5"));
        // The sample sits 8 pixels right of the centre to miss the digit. White or grey gives a
        // blue minus red near 0, whereas a strong blue such as 004AAD gives 173, well over the
        // limit of 60.
        const QColor centre = image.pixelColor(image.width() / 2 + 8, image.height() / 2);
        QVERIFY(centre.blue() - centre.red() < 60); // not the filled primary circle

        dialog->findChild<QPushButton *>("datePickerCancel")->click();
        QTRY_VERIFY(task.isReady());
        QVERIFY(!QCoro::waitFor(task).has_value());
    }

    void dariReadsRightToLeftWithPersianDigits()
    {
        auto task =
            open(QDateTime(QDate(2024, 3, 24), QTime(9, 0), Qt::LocalTime),
                 QLocale(QLocale::Persian, QLocale::Afghanistan), QString::fromUtf8("تاریخ شروع"));
        AfghanDatePickerDialog *dialog = openPicker(m_window);
        QCOMPARE(dialog->layoutDirection(), Qt::RightToLeft);
        // The labels come in creation order, Saturday first. In a right to left layout the first
        // one must have the larger x, which the geometry check below confirms.
        const QList<QLabel *> weekDays = dialog->findChildren<QLabel *>("datePickerWeekDay");
        QCOMPARE(weekDays.first()->text(), QString::fromUtf8("ش"));
        QVERIFY(weekDays.first()->geometry().left() > weekDays.last()->geometry().left());
        QVERIFY(cellForDay(dialog, QString::fromUtf8("۵")));
        QCOMPARE(dialog->findChild<QLabel *>("datePickerSelected")->text(),
                 QString::fromUtf8("تاریخ انتخاب شده: ۱۴۰۳/۰۱/۰۵"));
        QVERIFY(dialog->findChild<QLabel *>("datePickerMonthTitle")
                    ->text()
                    .endsWith(QString::fromUtf8("۱۴۰۳")));
        QCOMPARE(dialog->findChild<QPushButton *>("datePickerConfirm")->text(),
                 QString::fromUtf8("تایید"));
        // The previous-month button sits at the right edge.
        auto *previous = dialog->findChild<QToolButton *>("datePickerPrevious");
        QVERIFY(previous->mapTo(dialog, QPoint(0, 0)).x() > dialog->width() / 2);
        WidgetTestSupport::saveScreenshot(dialog, "afghan_date_picker_fa");

        // A tap outside the dialog dismisses it without an answer.
        auto *barrier = m_window->findChild<QWidget *>("modalBarrier");
        QVERIFY(barrier);
        QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
        // Dismissing by the barrier ends the task as the cancel button does, with an empty
        // optional rather than the initial date.
        QTRY_VERIFY(task.isReady());
        QVERIFY(!QCoro::waitFor(task).has_value());
    }
};

QTEST_MAIN(tst_AfghanDatePicker)
#include "tst_afghan_date_picker.moc"
