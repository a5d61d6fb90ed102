/*
 * Builds a calendar dialog and a clock dialog and offers each as a coroutine that yields the
 * choice or nothing. Both dialogs get margins and direction from surfaceColumn and their buttons
 * from addPickerActions, called last so the buttons stand at the bottom. The locale name settles
 * direction, digits and wording once, when the dialog is built. A callback copies the selection
 * into the coroutine's own variable, and the awaited result code decides whether it is returned.
 */
#include "widgets/schedule_pickers.h"

#include "utils/persian_number_utils.h"
#include "utils/text_language.h"
#include "utils/theme_style.h"
#include "widgets/active_locale.h"
#include "widgets/app_button.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dialog_presenter.h"
#include "widgets/themed_text.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace {

// Every locale that does not map to English gets the right-to-left dialog and the clock's Persian
// digits.
bool isEnglish(const QString &localeName)
{
    return textLanguageForLocaleName(localeName) == TextLanguage::English;
}

// The surface's column with its margins; both pickers lay their parts on it.
QVBoxLayout *surfaceColumn(RoundedSurfaceDialog *dialog, const QString &localeName)
{
    dialog->setLayoutDirection(isEnglish(localeName) ? Qt::LeftToRight : Qt::RightToLeft);
    dialog->setStyleSheet(QString::fromLatin1(RoundedSurfaceDialog::kTransparentBackground));
    auto *column = new QVBoxLayout(dialog);
    // The margin counts from the window's edge, so it has to span the shadow band first: 24 + 16 =
    // 40 pixels, of which 16 lie on the surface.
    const int m = RoundedSurfaceDialog::kShadowMargin + 16;
    column->setContentsMargins(m, m, m, m);
    column->setSpacing(12);
    return column;
}

// Cancel and confirm, in the active language.
void addPickerActions(RoundedSurfaceDialog *dialog, QVBoxLayout *column, const QString &localeName)
{
    const TextLanguage language = textLanguageForLocaleName(localeName);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // The lambdas hold the dialog by plain pointer; that works because the buttons become its
    // children through the column and are destroyed with it.
    auto *cancel = new AppButton(
        pickText(language, QStringLiteral("Cancel"), QStringLiteral("انصراف"),
                 QStringLiteral("لغوه")),
        [dialog] { dialog->reject(); }, AppButtonVariant::tertiary, {}, true);
    cancel->setObjectName(QStringLiteral("pickerCancel"));
    auto *confirm = new AppButton(
        pickText(language, QStringLiteral("Confirm"), QStringLiteral("تایید"),
                 QStringLiteral("تایید")),
        [dialog] { dialog->accept(); }, AppButtonVariant::primary, {}, true);
    confirm->setObjectName(QStringLiteral("pickerConfirm"));
    row->addWidget(cancel, 1);
    row->addWidget(confirm, 1);
    column->addLayout(row);
}

} // namespace

// An hour or a minute as a clock shows it: two digits, in the language's digits; typed digits
// of any of the sets people type are read.
class ClockField : public QSpinBox
{
public:
    ClockField(int max, bool persianDigits, QWidget *parent)
        : QSpinBox(parent), m_persian(persianDigits)
    {
        setRange(0, max);
        // Stepping up from the maximum comes round to 0, and down from 0 to the maximum: 23 is
        // followed by 00.
        setWrapping(true);
        setAlignment(Qt::AlignCenter);
        setLayoutDirection(Qt::LeftToRight);
        setFont(themedFont(24, 600));
    }

protected:
    QString textFromValue(int value) const override
    {
        // Width 2, base 10, padded with zeros: 7 becomes 07.
        const QString text = QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
        return m_persian ? PersianNumberUtils::toPersianDigits(text) : text;
    }
    int valueFromText(const QString &text) const override
    {
        // toInt reads only English digits, so the text is converted first; what textFromValue
        // wrote in Persian digits reads back as the same number.
        return PersianNumberUtils::convertAllToEnglishDigits(text).trimmed().toInt();
    }
    // An emptied field is Intermediate, so the old number can be deleted before a new one is
    // typed. With a maximum of 23, both 7 and 07 are accepted, 24 is over the range and 007 is too
    // long.
    QValidator::State validate(QString &input, int &) const override
    {
        const QString digits = PersianNumberUtils::convertAllToEnglishDigits(input).trimmed();
        if (digits.isEmpty())
            return QValidator::Intermediate;
        bool ok = false;
        const int value = digits.toInt(&ok);
        if (!ok || digits.size() > 2)
            return QValidator::Invalid;
        return value <= maximum() ? QValidator::Acceptable : QValidator::Invalid;
    }

private:
    bool m_persian;
};

GregorianDatePickerDialog::GregorianDatePickerDialog(const QDate &initial, const QDate &first,
                                                     const QDate &last, const QString &localeName,
                                                     QWidget *parent)
    : RoundedSurfaceDialog(parent)
{
    setObjectName(QStringLiteral("datePicker"));
    auto *column = surfaceColumn(this, localeName);
    const QLocale locale(localeName);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    // Month and day names and digits of the active language; the week as that language
    // starts it; no week numbers, which nobody here counts by.
    m_calendar->setLocale(locale);
    m_calendar->setFirstDayOfWeek(locale.firstDayOfWeek());
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    m_calendar->setGridVisible(false);
    // The range is set before the selection, so the calendar holds the initial date to it.
    m_calendar->setDateRange(first, last);
    m_calendar->setSelectedDate(initial);
    const AppTheme &theme = AppThemeApplier::current();
    // Weekends are not marked red: the header and every day read in the text colour.
    QTextCharFormat plain;
    plain.setForeground(theme.scheme.onSurface);
    m_calendar->setWeekdayTextFormat(Qt::Saturday, plain);
    m_calendar->setWeekdayTextFormat(Qt::Sunday, plain);
    m_calendar->setWeekdayTextFormat(Qt::Friday, plain);
    m_calendar->setStyleSheet(
        QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }"
                       "QCalendarWidget QToolButton { color: %2; background: transparent;"
                       " border: none; padding: 4px 8px; }"
                       "QCalendarWidget QAbstractItemView { border: none; }")
            .arg(cssColor(theme.scheme.primary), cssColor(theme.scheme.onPrimary)));
    column->addWidget(m_calendar);
    // A double click or Enter on a day accepts at once, without the confirm button.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    addPickerActions(this, column, localeName);
    // Runs last, when the size hint counts every part. The hint already includes the shadow band
    // through the column's margins, so only the width goes through windowSizeFor: 360 + 48 = 408.
    resize(windowSizeFor(QSize(360, 0)).width(), sizeHint().height());
}

QDate GregorianDatePickerDialog::selectedDate() const
{
    return m_calendar->selectedDate();
}

TimePickerDialog::TimePickerDialog(const QTime &initial, const QString &localeName,
                                   QWidget *parent)
    : RoundedSurfaceDialog(parent)
{
    setObjectName(QStringLiteral("timePicker"));
    auto *column = surfaceColumn(this, localeName);
    const TextLanguage language = textLanguageForLocaleName(localeName);
    // Hours and minutes read left to right in every language, as a clock does.
    auto *row = new QHBoxLayout;
    row->setDirection(QBoxLayout::LeftToRight);
    row->setSpacing(8);
    const bool persianDigits = !isEnglish(localeName);
    // Captures by reference, which holds because it is called only inside this constructor.
    const auto field = [&](const QString &name, int max, int value, const QString &caption) {
        auto *box = new ClockField(max, persianDigits, this);
        box->setObjectName(name);
        // An invalid time gives -1 for hour and minute, which the box's range lifts to 0.
        box->setValue(value);
        box->setAccessibleName(caption);
        box->setToolTip(caption);
        return box;
    };
    m_hour = field(QStringLiteral("timePickerHour"), 23, initial.hour(),
                   pickText(language, QStringLiteral("Hour"), QStringLiteral("ساعت"),
                            QStringLiteral("ساعت")));
    m_minute = field(QStringLiteral("timePickerMinute"), 59, initial.minute(),
                     pickText(language, QStringLiteral("Minute"), QStringLiteral("دقیقه"),
                              QStringLiteral("دقیقه")));
    auto *colon = new QLabel(QStringLiteral(":"), this);
    colon->setFont(themedFont(24, 600));
    row->addWidget(m_hour, 1);
    row->addWidget(colon);
    row->addWidget(m_minute, 1);
    column->addLayout(row);
    addPickerActions(this, column, localeName);
    resize(windowSizeFor(QSize(280, 0)).width(), sizeHint().height());
}

QTime TimePickerDialog::selectedTime() const
{
    // A number typed and not yet confirmed by Enter or a focus change counts: it is what the
    // person sees when they press confirm.
    const auto typed = [](QSpinBox *box) {
        // Parses the text into the box's value, so reading the time can change the box and make it
        // emit its change signals.
        box->interpretText();
        return box->value();
    };
    return QTime(typed(m_hour), typed(m_minute));
}

namespace SchedulePickers {

QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, QDate initial, QDate first, QDate last)
{
    // The context is read only before the wait, so nothing here touches it if it goes away while
    // the dialog is open. A null context leaves the dialog without a parent.
    auto *dialog = new GregorianDatePickerDialog(initial, first, last, activeLocaleName(context),
                                                 context ? context->window() : nullptr);
    // Lives in the coroutine's frame, so the callback's reference stays good during the wait. The
    // date is copied here because the dialog is not read after the wait.
    QDate picked;
    QCoro::Task<int> shown =
        presentAndDispose(dialog, [&picked, dialog] { picked = dialog->selectedDate(); });
    // Every result but Accepted gives nothing, so the null date that picked starts with does not
    // reach the caller on a cancel.
    if (co_await std::move(shown) != QDialog::Accepted)
        co_return std::nullopt;
    co_return picked;
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget *context, QTime initial)
{
    auto *dialog = new TimePickerDialog(initial, activeLocaleName(context),
                                        context ? context->window() : nullptr);
    // Filled like the date in pickDate, but through selectedTime, which first takes in a number
    // still being typed.
    QTime picked;
    QCoro::Task<int> shown =
        presentAndDispose(dialog, [&picked, dialog] { picked = dialog->selectedTime(); });
    if (co_await std::move(shown) != QDialog::Accepted)
        co_return std::nullopt;
    co_return picked;
}

} // namespace SchedulePickers
