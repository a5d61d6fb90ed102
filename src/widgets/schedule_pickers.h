// The Gregorian date picker and the 24-hour time picker of the application: rounded surfaces
// in the theme's colours, texts in the active language (month and day names, digits, buttons),
// no week numbers and no AM/PM.
#pragma once

#include "widgets/rounded_surface_dialog.h"

#include <QDate>
#include <QTime>
#include <qcoro/qcorotask.h>

#include <optional>

class QCalendarWidget;
class QSpinBox;

class GregorianDatePickerDialog : public RoundedSurfaceDialog
{
    Q_OBJECT
public:
    GregorianDatePickerDialog(const QDate &initial, const QDate &first, const QDate &last,
                              const QString &localeName, QWidget *parent = nullptr);
    QCalendarWidget *calendar() const { return m_calendar; }
    QDate selectedDate() const;

private:
    QCalendarWidget *m_calendar = nullptr;
};

class TimePickerDialog : public RoundedSurfaceDialog
{
    Q_OBJECT
public:
    TimePickerDialog(const QTime &initial, const QString &localeName, QWidget *parent = nullptr);
    // The hour and minute shown, including a number still being typed.
    QTime selectedTime() const;

private:
    QSpinBox *m_hour = nullptr;
    QSpinBox *m_minute = nullptr;
};

namespace SchedulePickers {
// The chosen day, or nothing when cancelled or dismissed.
QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, QDate initial, QDate first,
                                           QDate last);
// The chosen hour and minute, or nothing when cancelled or dismissed.
QCoro::Task<std::optional<QTime>> pickTime(QWidget *context, QTime initial);
} // namespace SchedulePickers
