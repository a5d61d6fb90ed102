// The solar-calendar date picker: a modal month grid of solar days that answers the chosen day
// as a local (Gregorian) date-time: local midnight of a tapped day, or the initial date to the
// millisecond when the user confirms without tapping.
#pragma once

#include "utils/afghan_calendar.h"

#include <QDateTime>
#include "widgets/rounded_surface_dialog.h"

#include <QDialog>
#include <QTime>
#include <qcoro/qcorotask.h>

#include <optional>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class DayCell;

class AfghanDatePicker
{
public:
    // Completes with the chosen date-time, or nothing when cancelled or dismissed.
    static QCoro::Task<std::optional<QDateTime>>
    showCustomAfghanDatePicker(QWidget *context, QDateTime initialDate, QString title = QString());
};

class AfghanDatePickerDialog : public RoundedSurfaceDialog
{
    Q_OBJECT
public:
    AfghanDatePickerDialog(const QDateTime &initialDate, const QString &title,
                           const QString &localeName, QWidget *parent = nullptr);

    SolarDate selectedDate() const { return m_selected; }
    SolarDate currentMonth() const { return m_currentMonth; }
    // The answer of Confirm.
    QDateTime result() const;

    void selectDate(const SolarDate &day);
    void previousMonth();
    void nextMonth();
    // The same month years later (negative: earlier).
    void moveYears(int years);
    // The chosen day moved by so many days (the month shown follows it): the arrow keys.
    void moveSelection(int days);

private:
    // The dialog's parts: the month and year steps around the month's name, the weekdays, the
    // grid of day cells, and cancel and confirm.
    QHBoxLayout *buildMonthRow(QWidget *content);
    QHBoxLayout *buildWeekRow(QWidget *content);
    QGridLayout *buildDayGrid(QWidget *content, int cellWidth, int cellHeight);
    QHBoxLayout *buildActions(QWidget *content);
    // The arrows move the chosen day through the grid as it reads.
    void addKeyMoves();
    void rebuild();
    void confirmSelection();

    QString m_localeName;
    QDateTime m_initial;
    SolarDate m_selected;
    bool m_tapped = false;
    SolarDate m_currentMonth;
    SolarDate m_today;

    QLabel *m_monthTitle = nullptr;
    QLabel *m_selectedLine = nullptr;
    QList<DayCell *> m_cells;
};
