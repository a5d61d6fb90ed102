/*
 * Offers a sheet of date ranges and hands the chosen start and end to the caller's callback.
 * showDateFilterDialog() starts runSheet() as a task; the sheet's buttons only record a Choice and
 * close it, and the choice is carried out once the awaited sheet is over. A quick range is then
 * worked out from the clock, while a custom one asks two date pickers in runCustomRange(). The
 * calling screen is held in a QPointer and tested after an await before it is used, because it can
 * be destroyed while a coroutine is suspended. FilterChip draws the quick ranges and turns hover
 * and press into one animated value.
 */
#include "widgets/date_filter_sheet.h"

#include "platform/clock.h"
#include "utils/app_colors.h"
#include "utils/owned_task.h"
#include "utils/text_language.h"
#include "utils/theme_style.h"
#include "widgets/active_locale.h"
#include "widgets/afghan_date_picker.h"
#include "widgets/app_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/bottom_sheet.h"
#include "widgets/dialog_presenter.h"
#include "widgets/flow_layout.h"
#include "widgets/focus_ring.h"
#include "widgets/motion.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Shared by sizeHint() and paintEvent(), which must agree on the width of the content.
constexpr int kChipIconSize = 18;

// The two ranges of several months share one icon. The return after the switch serves a value
// outside the listed ones.
AppIcon quickRangeIcon(QuickDateRange range)
{
    switch (range) {
    case QuickDateRange::today:
        return AppIcon::today;
    case QuickDateRange::thisWeek:
        return AppIcon::dateRange;
    case QuickDateRange::thisMonth:
        return AppIcon::calendarMonth;
    case QuickDateRange::lastThreeMonths:
    case QuickDateRange::lastSixMonths:
        return AppIcon::history;
    case QuickDateRange::lastYear:
        return AppIcon::eventRepeat;
    }
    return AppIcon::today;
}

// The enum's integer value is the index and nothing checks it, so the names must keep the enum's
// order, and a range added to the enum needs a name here.
QString chipName(QuickDateRange range)
{
    static const char *names[] = {"today",           "thisWeek",      "thisMonth",
                                  "lastThreeMonths", "lastSixMonths", "lastYear"};
    return QStringLiteral("dateFilterChip-") + QLatin1String(names[int(range)]);
}

QIcon icon(AppIcon which)
{
    // Monochrome: the button tints it with its label colour.
    return QIcon(appIconPixmap(which, 18, Qt::black, 2.0));
}

QLocale localeOf(const QWidget *widget)
{
    return widget ? widget->locale() : QLocale();
}

// What the user chose in the sheet; acted on after it has closed.
enum class Choice { none, quick, custom, clear };

// Asks for the start, then for the end with the picker opened at the chosen start. Dismissing
// either picker ends the task with the filter as it was. The parameters are taken by value because
// a coroutine keeps its own copies, while references could dangle after the first await.
QCoro::Task<void> runCustomRange(QPointer<QWidget> context, DateFilterSheet::Apply apply)
{
    const QString localeName = activeLocaleName(context);
    const TextLanguage language = textLanguageForLocaleName(localeName);
    const QDateTime now = Clock::instance().nowUtc().toLocalTime();
    const std::optional<QDateTime> start = co_await AfghanDatePicker::showCustomAfghanDatePicker(
        context, now,
        pickText(language, QStringLiteral("Start date"), QStringLiteral("تاریخ شروع"),
                 QStringLiteral("د پیل نېټه")));
    if (!start || !context)
        co_return;
    const std::optional<QDateTime> picked = co_await AfghanDatePicker::showCustomAfghanDatePicker(
        context, *start,
        pickText(language, QStringLiteral("End date"), QStringLiteral("تاریخ ختم"),
                 QStringLiteral("د پای نېټه")));
    if (!picked || !context)
        co_return;
    // The end holds its whole day, so a range ending today keeps today's rows.
    const QDateTime end = DateFilterService::endOfDay(*picked);
    // Compared after the end was moved to the close of its day, so the same day picked twice is a
    // valid one-day range: the end of 10 May is not before a start on 10 May. An end on 9 May is
    // refused with a warning and nothing is applied.
    if (end < *start) {
        AppMessage::snackBar(context, AppMessageKind::warning,
                             DateFilterService::endBeforeStartText(localeName));
        co_return;
    }
    apply(*start, end);
    const QString languageCode = QLocale::languageToCode(localeOf(context).language());
    AppMessage::snackBar(
        context, AppMessageKind::success,
        DateFilterService::filterAppliedText(
            DateFilterService::buildDateFilterText(start, end, languageCode), localeName));
}

QCoro::Task<void> runSheet(QPointer<QWidget> context, DateFilterSheet::Apply apply,
                           DateFilterSheet::Clear clear)
{
    const QString localeName = activeLocaleName(context);
    const TextLanguage language = textLanguageForLocaleName(localeName);
    const AppTheme &theme = AppThemeApplier::current();
    // The texts go in the order English, Persian, Pashto. All three have the same type, so a
    // swapped pair would still compile.
    auto t = [language](const char16_t *en, const char16_t *fa, const char16_t *ps) {
        return pickText(language, QString::fromUtf16(en), QString::fromUtf16(fa),
                        QString::fromUtf16(ps));
    };

    auto *sheet = new BottomSheet(context);
    sheet->setObjectName(QStringLiteral("dateFilterSheet"));
    // The sheet belongs to the window; a screen closed under it takes it along, as nothing
    // chosen there could reach the screen any more.
    if (context)
        QObject::connect(context.data(), &QObject::destroyed, sheet, &QDialog::reject);
    // The sheet's buttons write to these two by reference; they live in the coroutine's frame,
    // which waits at the co_await below while the sheet is open. Cancel, a tap outside and a
    // screen that closes leave the choice at none.
    Choice choice = Choice::none;
    QuickDateRange chosenRange = QuickDateRange::today;

    auto *body = new QWidget(sheet);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 8);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    auto *title =
        new QLabel(t(u"Select date range", u"انتخاب بازه زمانی", u"د نېټې موده وټاکئ"), body);
    title->setObjectName(QStringLiteral("dateFilterTitle"));
    title->setFont(themedFont(16, 600));
    StartAlignment::apply(title);
    setLabelColour(title, theme.scheme.onSurface);
    auto *clearButton = new AppButton(
        t(u"Clear filter", u"پاک کردن فیلتر", u"فلټر پاک کړئ"),
        [&] {
            choice = Choice::clear;
            sheet->accept();
        },
        AppButtonVariant::tertiary, icon(AppIcon::filterOff));
    clearButton->setObjectName(QStringLiteral("dateFilterClear"));
    header->addWidget(title, 1);
    header->addWidget(clearButton);
    column->addLayout(header);
    column->addSpacing(16);

    auto heading = [&](const QString &text, const QString &name) {
        auto *label = new QLabel(text, body);
        label->setObjectName(name);
        label->setFont(themedFont(13, 500));
        StartAlignment::apply(label);
        setLabelColour(label, AppColors::textSecondaryThemed(theme.brightness));
        return label;
    };
    column->addWidget(heading(t(u"Quick ranges", u"دوره\u200Cهای آماده", u"چمتو مودې"),
                              QStringLiteral("dateFilterQuickHeading")));
    column->addSpacing(8);
    auto *chips = new QWidget(body);
    auto *flow = new FlowLayout(8, 8, chips);
    for (const QuickDateRange range : DateFilterService::kQuickRanges) {
        auto *chip = new FilterChip(DateFilterService::quickRangeLabel(range, localeName),
                                    int(quickRangeIcon(range)), chips);
        chip->setObjectName(chipName(range));
        // range is captured by value: the loop variable is gone by the time a chip is clicked,
        // whereas choice and chosenRange outlast the loop.
        QObject::connect(chip, &QAbstractButton::clicked, sheet, [&, range] {
            choice = Choice::quick;
            chosenRange = range;
            sheet->accept();
        });
        flow->addWidget(chip);
    }
    column->addWidget(chips);
    column->addSpacing(24);

    column->addWidget(heading(t(u"Custom range", u"بازه دلخواه", u"خپله موده"),
                              QStringLiteral("dateFilterCustomHeading")));
    column->addSpacing(8);
    auto *choose = new AppButton(
        t(u"Choose range", u"انتخاب بازه", u"موده وټاکئ"),
        [&] {
            choice = Choice::custom;
            sheet->accept();
        },
        AppButtonVariant::secondary, icon(AppIcon::calendarToday), true);
    choose->setObjectName(QStringLiteral("dateFilterChooseRange"));
    column->addWidget(choose);
    column->addSpacing(12);
    auto *cancel = new AppButton(
        t(u"Cancel", u"انصراف", u"لغوه"), [&] { sheet->reject(); }, AppButtonVariant::tertiary);
    cancel->setObjectName(QStringLiteral("dateFilterCancel"));
    // At the left edge in every language.
    column->addWidget(cancel, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    sheet->column()->addWidget(body);

    // The result code is not read, as choice says more than accepted or rejected. The sheet is
    // disposed of by this call, so it and its widgets must not be touched after the await.
    QCoro::Task<int> shown = presentAndDispose(sheet);
    co_await std::move(shown);

    switch (choice) {
    case Choice::none:
        co_return;
    case Choice::clear:
        // The sheet's answer arrives on a later turn of the event loop: the screen may have
        // closed since the tap.
        if (clear && context)
            clear();
        co_return;
    case Choice::quick:
    case Choice::custom:
        break;
    }
    if (!context)
        co_return;
    // On the next turn of the event loop, and only while the calling screen still exists.
    QWidget *screen = context;
    if (choice == Choice::quick) {
        QTimer::singleShot(0, screen, [context, apply, chosenRange, localeName] {
            if (!context)
                return;
            // Worked out when the timer fires, from local time, so that the range follows the
            // user's calendar day and not the UTC one.
            const DateRange range = DateFilterService::quickRange(
                chosenRange, Clock::instance().nowUtc().toLocalTime());
            if (apply)
                apply(range.start, range.end);
            AppMessage::snackBar(
                context, AppMessageKind::success,
                DateFilterService::filterAppliedText(
                    DateFilterService::quickRangeLabel(chosenRange, localeName), localeName));
        });
    } else {
        // The pickers run in a task of their own, so runSheet() ends here and does not wait for
        // them.
        QTimer::singleShot(0, screen, [context, apply] {
            if (context)
                OwnedTask::start(context, runCustomRange(context, apply), "runCustomRange");
        });
    }
}

} // namespace

// The callbacks are moved into the coroutine's parameters, which keep them alive across its awaits
// after this function has returned.
void DateFilterSheet::showDateFilterDialog(QWidget *context, Apply apply, Clear clear)
{
    OwnedTask::start(context,
                     runSheet(QPointer<QWidget>(context), std::move(apply), std::move(clear)),
                     "runSheet");
}

// The icon arrives as the integer value of an AppIcon, and paintEvent() casts it back. Each step
// of the highlight's animation asks for a repaint.
FilterChip::FilterChip(const QString &label, int icon, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon),
      m_highlight(new MotionValue(kColourChangeMs, QEasingCurve::OutCubic, this))
{
    setText(label);
    connect(m_highlight, &MotionValue::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::pressed, this, &FilterChip::updateHighlight);
    connect(this, &QAbstractButton::released, this, &FilterChip::updateHighlight);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab only: a click does not move the focus to the chip.
    setFocusPolicy(Qt::TabFocus);
    setFont(themedFont(13, 500));
    setAccessibleName(label);
}

// Padding, icon, gap, text and padding, in the same measures as paintEvent() uses. A label 60 wide
// gives 12 + 18 + 4 + 60 + 12 = 106. With a font 16 high the content needs only 8 + 18 + 8 = 34,
// so the minimum height of 48 applies.
QSize FilterChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int width = 12 + kChipIconSize + 4 + metrics.horizontalAdvance(text()) + 12;
    const int height = qMax(48, 8 + qMax(kChipIconSize, metrics.height()) + 8);
    return QSize(width, height);
}

// Read from the current theme on each call and not stored, so a repaint is enough to follow a
// change of theme.
QColor FilterChip::accentColour() const
{
    const AppTheme &theme = AppThemeApplier::current();
    return theme.isDark() ? theme.scheme.primary : QColor(0xFF2563EB);
}

QColor FilterChip::fillColour() const
{
    const AppTheme &theme = AppThemeApplier::current();
    if (!theme.isDark())
        return QColor(0xFFEAF1FF);
    return alphaBlend(withOpacity(accentColour(), 0.12),
                      theme.scheme.surfaceContainerHighestOrDefault());
}

QColor FilterChip::borderColour() const
{
    return withOpacity(accentColour(), AppThemeApplier::current().isDark() ? 0.7 : 0.35);
}

// A press outranks hovering. On release the highlight falls from 1 to 0.5 while the pointer is
// still over the chip, and to 0 when it is elsewhere. Press, release, enter and leave all come
// through here, so the target depends on the present state and not on the order of events.
void FilterChip::updateHighlight()
{
    m_highlight->animateTo(isDown() ? 1.0 : underMouse() ? 0.5 : 0.0);
}

void FilterChip::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    updateHighlight();
}

void FilterChip::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    updateHighlight();
}

qreal FilterChip::highlight() const
{
    return m_highlight->value();
}

bool FilterChip::isAnimating() const
{
    return m_highlight->isRunning();
}

// The tint is at most 12 % of the way to the accent when pressed, and 0.12 * 0.5 = 6 % when
// hovered.
QColor FilterChip::currentFill() const
{
    return lerpColor(fillColour(), accentColour(), 0.12 * m_highlight->value());
}

void FilterChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen one unit wide is drawn half to each side of its path; the inset of 0.5 keeps the
    // outline inside the widget, where it is not clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    QPainterPath pill;
    pill.addRoundedRect(box, radius, radius);
    painter.fillPath(pill, currentFill());
    painter.setPen(QPen(borderColour(), 1));
    painter.drawPath(pill);
    if (showsFocusRing(this)) {
        painter.setPen(QPen(withOpacity(accentColour(), 0.8), 2));
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }

    const QColor accent = accentColour();
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int contentWidth = kChipIconSize + 4 + textWidth;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Icon, gap and text are centred as one block. The painter does not mirror by itself, so the
    // two places are swapped by hand. At width 106 with text 60 wide, the block is 82 and left is
    // 12: left to right puts the icon at 12 and the text at 34, right to left the text at 12 and
    // the icon at 76.
    const int left = (width() - contentWidth) / 2;
    const int cy = height() / 2;
    const QRect iconRect(rtl ? left + textWidth + 4 : left, cy - kChipIconSize / 2, kChipIconSize,
                         kChipIconSize);
    const QRect textRect(rtl ? left : left + kChipIconSize + 4, 0, textWidth + 1, height());
    paintAppIcon(painter, iconRect, static_cast<AppIcon>(m_icon), accent);
    painter.setPen(accent);
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignCenter, text());
}
