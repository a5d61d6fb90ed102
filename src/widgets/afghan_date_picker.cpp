/*
 * Shows a modal month grid in the solar calendar and hands the chosen day back to a coroutine as a
 * local date and time, or nothing when the dialog is dismissed. The constructor builds the widgets
 * once; after that, each month move or day choice changes the state and calls rebuild(), which
 * rewrites the same cells and labels. The month on view and the chosen day are separate, so
 * browsing doesn't alter the choice. Texts, reading direction and arrow meaning follow the locale
 * name given at construction.
 */
#include "widgets/afghan_date_picker.h"

#include "platform/clock.h"
#include "utils/screen_helpers.h"
#include "utils/solar_month_grid.h"
#include "utils/text_language.h"
#include "utils/theme_style.h"
#include "widgets/active_locale.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dialog_presenter.h"
#include "widgets/themed_text.h"

#include <QAbstractButton>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

} // namespace

// One day of the grid: a circle with the day number; empty cells show nothing and do nothing.
class DayCell : public QAbstractButton
{
public:
    // Set by rebuild() and read by paintEvent(); a cell holds one look at a time, so a chosen day
    // that is also today is drawn as selected.
    enum class Look { empty, plain, today, selected };

    explicit DayCell(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("datePickerDay"));
        // Cells stay out of the focus chain: a click leaves focus where it was, and the keyboard
        // reaches days through the dialog's arrow shortcuts instead.
        setFocusPolicy(Qt::NoFocus);
    }

    // Day of the month on view, or 0 for a cell outside it. The click handler reads it at the
    // moment of the click, so one cell serves whichever month is shown.
    int day = 0;
    Look look = Look::empty;

    QSize sizeHint() const override { return QSize(48, 40); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (look == Look::empty)
            return;
        const AppTheme &theme = AppThemeApplier::current();
        const QColor primary = ScreenHelpers::getPrimaryColor(theme);
        const QColor textColour = ScreenHelpers::getTextColor(theme);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The shorter side decides, so the circle stays round in a cell that is wider than tall:
        // 55 by 46 gives a diameter of 42, placed at x 6.5 and y 2.
        const qreal d = qMin(width(), height()) - 4; // margin 2
        const QRectF circle(QPointF(width() / 2.0 - d / 2, height() / 2.0 - d / 2), QSizeF(d, d));
        QColor numberColour = textColour;
        int weight = 400;
        if (look == Look::selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(primary);
            painter.drawEllipse(circle);
            numberColour = Qt::white;
            weight = 700;
        } else if (look == Look::today) {
            painter.setPen(QPen(primary, 1));
            painter.setBrush(lerpColor(primary, ScreenHelpers::getCardColor(theme), 0.9));
            // A pen is centred on its outline, so the half pixel inset keeps the 1 pixel ring
            // within the same circle that a selected day fills.
            painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        painter.setPen(numberColour);
        painter.setFont(themedFont(14, weight));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// Order matters here: the month row, day grid and selected line must exist before rebuild() fills
// them, and rebuild() must run before the height is measured.
AfghanDatePickerDialog::AfghanDatePickerDialog(const QDateTime &initialDate, const QString &title,
                                               const QString &localeName, QWidget *parent)
    : RoundedSurfaceDialog(parent), m_localeName(localeName), m_initial(initialDate.toLocalTime())
{
    setObjectName(QStringLiteral("afghanDatePicker"));
    const bool english = SolarMonthGrid::isEnglish(localeName);
    // Set on the dialog and inherited by its children, so the month row, week names, day columns
    // and buttons all mirror together.
    setLayoutDirection(english ? Qt::LeftToRight : Qt::RightToLeft);
    m_selected = AfghanCalendar::toSolar(m_initial.date());
    // The month on view is kept as its first day; the grid opens on the month of the initial date.
    m_currentMonth = SolarDate{m_selected.year, m_selected.month, 1};
    // Read once, so the ring for today stays on the same day for as long as the dialog is open.
    m_today = AfghanCalendar::toSolar(Clock::instance().nowUtc().toLocalTime().date());

    const QColor textColour = ScreenHelpers::getTextColor(AppThemeApplier::current());

    // Width: 420 on windows of 500 and more, else 95 % of the window, and always 16 clear of
    // the window's sides (24 of its top and bottom).
    const QWidget *window = parent ? parent->window() : nullptr;
    const int windowWidth = window ? window->width() : 800;
    const int windowHeight = window ? window->height() : 800;
    // A window 800 wide gives 420; one 400 wide gives the smaller of 380 and 368, so 368. The
    // floor of 200 is applied last and takes over once the window is narrower than 232.
    const int width =
        qMax(200, qMin(windowWidth >= 500 ? 420 : int(windowWidth * 0.95), windowWidth - 32));
    // The 32 is the content column's left and right margins. Width 420 gives 388 / 7 = 55 with 3
    // pixels left over, and a height of 55 / 1.2, rounded to 46.
    const int cellWidth = (width - 32) / 7;
    const int cellHeight = qRound(cellWidth / 1.2);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area and its viewport must both stay unfilled, or they would cover the surface
    // the dialog paints beneath them.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("datePickerContent"));
    scroll->setWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    if (!title.isEmpty()) {
        auto *titleLabel = new QLabel(title, content);
        titleLabel->setObjectName(QStringLiteral("datePickerTitle"));
        titleLabel->setFont(themedFont(16, 700));
        setLabelColour(titleLabel, textColour);
        column->addWidget(titleLabel);
        column->addSpacing(8);
    }

    column->addLayout(buildMonthRow(content));
    column->addLayout(buildWeekRow(content));
    auto *divider = new QWidget(content);
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground, true);
    divider->setStyleSheet(
        QStringLiteral("background: %1;").arg(cssColor(withOpacity(textColour, 0.2))));
    column->addWidget(divider);

    column->addLayout(buildDayGrid(content, cellWidth, cellHeight));
    column->addSpacing(16);

    m_selectedLine = new QLabel(content);
    m_selectedLine->setObjectName(QStringLiteral("datePickerSelected"));
    m_selectedLine->setAlignment(Qt::AlignCenter);
    m_selectedLine->setFont(themedFont(14, 400));
    setLabelColour(m_selectedLine, textColour);
    column->addWidget(m_selectedLine);
    column->addSpacing(16);

    column->addLayout(buildActions(content));
    addKeyMoves();

    // The rounded surface is painted by RoundedSurfaceDialog; the content lies on it.
    setStyleSheet(QString::fromLatin1(kTransparentBackground) +
                  QStringLiteral("QWidget#datePickerContent { background: transparent; }"));
    // Fills the labels, which are still without text; measured before this, the column would come
    // out too short.
    rebuild();
    column->activate();
    // Only the width is fixed. The height passed here is a dummy, and the real one is set by
    // resize() below.
    setFixedWidth(windowSizeFor(QSize(width, 0)).width());
    // As tall as the content, at most 90 % of the window; beyond that the content scrolls.
    const int contentHeight = column->totalSizeHint().height() + 2 * scroll->frameWidth() + 2;
    // The tighter limit wins: a window 600 high allows 540 (90 %), one 400 high allows 352 (24
    // clear at top and bottom).
    const int maxHeight = qMin(int(windowHeight * 0.9), windowHeight - 48);
    // When everything fits, the bar is ruled out altogether, so it can't appear over a rounding
    // pixel and take width from the day cells.
    if (contentHeight <= maxHeight)
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resize(windowSizeFor(QSize(width, qMin(contentHeight, maxHeight))));
}

// Creates m_monthTitle, which rebuild() writes to. The returned layout has no parent until the
// caller adds it to the column; the same holds for the other build methods.
QHBoxLayout *AfghanDatePickerDialog::buildMonthRow(QWidget *content)
{
    const bool english = SolarMonthGrid::isEnglish(m_localeName);
    const TextLanguage language = textLanguageForLocaleName(m_localeName);
    const AppTheme &theme = AppThemeApplier::current();
    const QColor textColour = ScreenHelpers::getTextColor(theme);
    auto *monthRow = new QHBoxLayout;
    monthRow->setContentsMargins(0, 8, 0, 8);
    auto makeNavButton = [&](const QString &name, AppIcon icon) {
        auto *button = new QToolButton(content);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setIcon(QIcon(appIconPixmap(icon, 24, textColour, 2.0)));
        button->setIconSize(QSize(24, 24));
        button->setFixedSize(40, 40);
        return button;
    };
    // The row runs right to left outside English, so the chevrons swap with it.
    auto *previous = makeNavButton(QStringLiteral("datePickerPrevious"),
                                   english ? AppIcon::chevronLeft : AppIcon::chevronRight);
    auto *next = makeNavButton(QStringLiteral("datePickerNext"),
                               english ? AppIcon::chevronRight : AppIcon::chevronLeft);
    // A year at a time, so a date two years back is three taps away, not twenty-four.
    auto *previousYear = makeNavButton(QStringLiteral("datePickerPreviousYear"),
                                       english ? AppIcon::chevronLeft : AppIcon::chevronRight);
    auto *nextYear = makeNavButton(QStringLiteral("datePickerNextYear"),
                                   english ? AppIcon::chevronRight : AppIcon::chevronLeft);
    for (QToolButton *button : {previousYear, nextYear}) {
        const bool back = button == previousYear;
        // Comparing the two flags swaps the direction outside English: going back gives left in
        // English and right otherwise, going forward gives right in English and left otherwise.
        const AppIcon chevron = back == english ? AppIcon::chevronLeft : AppIcon::chevronRight;
        // Two chevrons side by side mark the bigger step.
        QPixmap doubled(QSize(48, 48));
        // 48 device pixels at ratio 2 make a 24 by 24 icon, so the painter's offsets below are in
        // logical units.
        doubled.setDevicePixelRatio(2.0);
        // A new pixmap's contents are undefined until filled.
        doubled.fill(Qt::transparent);
        const QPixmap one = appIconPixmap(chevron, 24, textColour, 2.0);
        QPainter painter(&doubled);
        // Offsets of -4 and 4 set the two chevrons 8 apart; whatever passes the 24 wide edge is
        // cut off.
        painter.drawPixmap(QPointF(-4, 0), one);
        painter.drawPixmap(QPointF(4, 0), one);
        // Painting must end before the pixmap is copied into the icon.
        painter.end();
        button->setIcon(QIcon(doubled));
        button->setAccessibleName(back ? pickText(language, QStringLiteral("Previous year"),
                                                  QStringLiteral("سال قبل"),
                                                  QStringLiteral("تېر کال"))
                                       : pickText(language, QStringLiteral("Next year"),
                                                  QStringLiteral("سال بعد"),
                                                  QStringLiteral("راتلونکی کال")));
        // The button carries only an icon, so its spoken name also serves as the hover text.
        button->setToolTip(button->accessibleName());
    }
    m_monthTitle = new QLabel(content);
    m_monthTitle->setObjectName(QStringLiteral("datePickerMonthTitle"));
    m_monthTitle->setAlignment(Qt::AlignCenter);
    m_monthTitle->setFont(themedFont(20, 600));
    setLabelColour(m_monthTitle, textColour);
    // Added in reading order; the inherited direction puts the previous year at the right edge
    // outside English.
    monthRow->addWidget(previousYear);
    monthRow->addWidget(previous);
    // The title takes all the spare width, so the arrows stay in place under the pointer when
    // month names differ in length.
    monthRow->addWidget(m_monthTitle, 1);
    monthRow->addWidget(next);
    monthRow->addWidget(nextYear);
    connect(previous, &QToolButton::clicked, this, &AfghanDatePickerDialog::previousMonth);
    connect(next, &QToolButton::clicked, this, &AfghanDatePickerDialog::nextMonth);
    connect(previousYear, &QToolButton::clicked, this, [this] { moveYears(-1); });
    connect(nextYear, &QToolButton::clicked, this, [this] { moveYears(1); });
    return monthRow;
}

// No spacing and equal stretch give seven even columns, which keeps each name over its column of
// the day grid.
QHBoxLayout *AfghanDatePickerDialog::buildWeekRow(QWidget *content)
{
    const AppTheme &theme = AppThemeApplier::current();
    const QColor textColour = ScreenHelpers::getTextColor(theme);
    auto *weekRow = new QHBoxLayout;
    weekRow->setContentsMargins(0, 8, 0, 8);
    weekRow->setSpacing(0);
    for (const QString &name : SolarMonthGrid::weekDays(m_localeName)) {
        auto *label = new QLabel(name, content);
        label->setObjectName(QStringLiteral("datePickerWeekDay"));
        label->setAlignment(Qt::AlignCenter);
        label->setFont(themedFont(13, 600));
        setLabelColour(label, withOpacity(textColour, 0.7));
        weekRow->addWidget(label, 1);
    }
    return weekRow;
}

// Makes the full set of cells once. They are appended row by row, and rebuild() relies on that
// order to match them by index with the month's day list.
QGridLayout *AfghanDatePickerDialog::buildDayGrid(QWidget *content, int cellWidth, int cellHeight)
{
    auto *grid = new QGridLayout;
    grid->setSpacing(0);
    for (int i = 0; i < SolarMonthGrid::kCells; ++i) {
        auto *cell = new DayCell(content);
        cell->setFixedSize(cellWidth, cellHeight);
        connect(cell, &QAbstractButton::clicked, this, [this, cell] {
            // Empty cells still receive clicks; day 0 is dropped here, as it is no valid date.
            if (cell->day > 0)
                selectDate(SolarDate{m_currentMonth.year, m_currentMonth.month, cell->day});
        });
        // Seven to a row: index 16 lands in row 2, column 2, both counted from 0.
        grid->addWidget(cell, i / 7, i % 7);
        m_cells.append(cell);
    }
    return grid;
}

QHBoxLayout *AfghanDatePickerDialog::buildActions(QWidget *content)
{
    const TextLanguage language = textLanguageForLocaleName(m_localeName);
    const AppTheme &theme = AppThemeApplier::current();
    const QColor textColour = ScreenHelpers::getTextColor(theme);
    const QColor primary = ScreenHelpers::getPrimaryColor(theme);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto *cancel = new QPushButton(pickText(language, QStringLiteral("Cancel"),
                                            QStringLiteral("انصراف"), QStringLiteral("لغوه")),
                                   content);
    cancel->setObjectName(QStringLiteral("datePickerCancel"));
    cancel->setFont(themedFont(16, 500));
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 10px;"
                                         " border-radius: 8px; background: transparent; }"
                                         "QPushButton:hover { background: %2; }")
                              .arg(cssColor(textColour), cssColor(withOpacity(textColour, 0.06))));
    auto *confirm = new QPushButton(pickText(language, QStringLiteral("Confirm"),
                                             QStringLiteral("تایید"), QStringLiteral("تایید")),
                                    content);
    confirm->setObjectName(QStringLiteral("datePickerConfirm"));
    confirm->setFont(themedFont(16, 600));
    confirm->setCursor(Qt::PointingHandCursor);
    confirm->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1;"
                                          " border: none; border-radius: 8px; padding: 10px; }")
                               .arg(cssColor(primary)));
    // Qt style sheets have no box shadow, so an effect draws it; the button takes ownership of the
    // effect.
    auto *shadow = new QGraphicsDropShadowEffect(confirm);
    shadow->setColor(lerpColor(primary, Qt::black, 0.4));
    shadow->setOffset(2, 3);
    shadow->setBlurRadius(6);
    confirm->setGraphicsEffect(shadow);
    actions->addWidget(cancel, 1);
    actions->addWidget(confirm, 1);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Accepting needs no prior choice: result() then answers with the initial date.
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    confirm->setDefault(true);
    return actions;
}

void AfghanDatePickerDialog::addKeyMoves()
{
    // By keys alone: the arrows move the chosen day through the grid as it reads (right to
    // left outside English), a week up or down; Enter confirms (the default button), Escape
    // cancels, and Space or Enter on a focused button presses it.
    const int forward = SolarMonthGrid::isEnglish(m_localeName) ? 1 : -1;
    // With the Persian or Pashto layout, forward is -1, so Left moves one day later and Right one
    // day earlier; Up and Down are a week either way.
    for (const auto &[key, days] : {std::pair{Qt::Key_Right, forward}, std::pair{Qt::Key_Left, -forward},
                                    std::pair{Qt::Key_Down, 7}, std::pair{Qt::Key_Up, -7}}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        // Works while focus is on the dialog or any child, so the arrows move the day even when a
        // button is focused.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // The step is copied into the lambda, which runs long after the loop variable is gone.
        connect(shortcut, &QShortcut::activated, this, [this, days = days] { moveSelection(days); });
    }
}

// Until a day is chosen the initial moment comes back with its time of day, so 15:40 stays 15:40.
// After a choice, even of the same day, it is the start of that day in local time.
QDateTime AfghanDatePickerDialog::result() const
{
    if (!m_tapped)
        return m_initial;
    return AfghanCalendar::fromSolar(m_selected.year, m_selected.month, m_selected.day)
        .startOfDay(Qt::LocalTime);
}

// Leaves the month on view alone; a caller choosing a day in another month must set m_currentMonth
// first, as moveSelection() does.
void AfghanDatePickerDialog::selectDate(const SolarDate &day)
{
    m_selected = day;
    m_tapped = true;
    rebuild();
}

// Steps through a QDate, so month and year ends need no special handling. It counts from the
// chosen day, not the month on view: after browsing away, an arrow key brings the grid back to the
// selection's month.
void AfghanDatePickerDialog::moveSelection(int days)
{
    const SolarDate day = AfghanCalendar::toSolar(
        AfghanCalendar::fromSolar(m_selected.year, m_selected.month, m_selected.day).addDays(days));
    m_currentMonth = SolarDate{day.year, day.month, 1};
    selectDate(day);
}

void AfghanDatePickerDialog::previousMonth()
{
    m_currentMonth = SolarMonthGrid::previousMonth(m_currentMonth);
    rebuild();
}

void AfghanDatePickerDialog::moveYears(int years)
{
    // Day 1 exists in every month, so changing the year can't produce an invalid date, whatever
    // the month's length that year.
    m_currentMonth = SolarDate{m_currentMonth.year + years, m_currentMonth.month, 1};
    rebuild();
}

void AfghanDatePickerDialog::nextMonth()
{
    m_currentMonth = SolarMonthGrid::nextMonth(m_currentMonth);
    rebuild();
}

// Brings title, cells and selected line in step with m_currentMonth, m_selected and m_today.
// Anything that changes the first two must end by calling it.
void AfghanDatePickerDialog::rebuild()
{
    // Taken at noon, since midnight can be missing on a day when the clocks change.
    const LocalizedCalendarDate names = AfghanCalendar::localizedAfghanDate(
        QDateTime(AfghanCalendar::fromSolar(m_currentMonth.year, m_currentMonth.month, 1),
                  QTime(12, 0)),
        m_localeName);
    m_monthTitle->setText(names.month + QLatin1Char(' ') + names.year);

    // One entry per cell, 0 where the month has no day; the loop indexes it by cell number, so it
    // must be at least as long as m_cells.
    const QList<int> days = SolarMonthGrid::cells(m_currentMonth.year, m_currentMonth.month);
    for (int i = 0; i < m_cells.size(); ++i) {
        DayCell *cell = m_cells[i];
        cell->day = days[i];
        if (cell->day == 0) {
            cell->look = DayCell::Look::empty;
            // The cell may have held a day in the month shown before, so its number and hand
            // cursor are cleared too.
            cell->setText(QString());
            cell->setCursor(Qt::ArrowCursor);
        } else {
            const SolarDate date{m_currentMonth.year, m_currentMonth.month, cell->day};
            // Whole dates are compared, so the same day number in another month isn't marked.
            // Selected is tested first and wins over today.
            cell->look = date == m_selected ? DayCell::Look::selected
                         : date == m_today  ? DayCell::Look::today
                                            : DayCell::Look::plain;
            cell->setText(SolarMonthGrid::localizedNumber(cell->day, m_localeName));
            cell->setCursor(Qt::PointingHandCursor);
        }
        // The look is a plain field, and setText() does nothing when the number is unchanged, so
        // the repaint has to be asked for.
        cell->update();
    }

    const QString label =
        pickText(textLanguageForLocaleName(m_localeName), QStringLiteral("Selected date"),
                 QStringLiteral("تاریخ انتخاب شده"), QStringLiteral("ټاکل شوې نېټه"));
    // Always names the chosen day, even while another month is on view.
    m_selectedLine->setText(label + QStringLiteral(": ") +
                            SolarMonthGrid::localizedNumericDate(m_selected, m_localeName));
}

// The date and title are taken by value because the coroutine outlives the call that started it,
// and references could dangle after the first suspension.
QCoro::Task<std::optional<QDateTime>>
AfghanDatePicker::showCustomAfghanDatePicker(QWidget *context, QDateTime initialDate, QString title)
{
    auto *dialog = new AfghanDatePickerDialog(initialDate, title, activeLocaleName(context),
                                              context ? context->window() : nullptr);
    // Lives in the coroutine's frame, so the choice survives the dialog; after the wait only this
    // copy is read, not the dialog.
    QDateTime picked;
    QCoro::Task<int> shown =
        presentAndDispose(dialog, [&picked, dialog] { picked = dialog->result(); });
    // Any outcome but Accepted, such as Cancel or Escape, yields no date, which callers can tell
    // apart from confirming the initial one.
    if (co_await std::move(shown) != QDialog::Accepted)
        co_return std::nullopt;
    co_return picked;
}
