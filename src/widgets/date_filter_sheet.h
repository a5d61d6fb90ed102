// The date-filter sheet the lists open: six quick ranges, a custom range chosen with the
// solar date picker, and a way to clear the filter. The chosen range goes back through the
// apply callback after the sheet has closed, and only while the calling screen still exists.
#pragma once

#include "services/date_filter_service.h"

#include <QAbstractButton>

#include <functional>

class BottomSheet;

class DateFilterSheet
{
public:
    using Apply = std::function<void(const QDateTime &start, const QDateTime &end)>;
    using Clear = std::function<void()>;

    // Opens the sheet over context's window and returns at once.
    static void showDateFilterDialog(QWidget *context, Apply apply, Clear clear);
};

// One quick-range control: a pill with an icon and a label.
class FilterChip : public QAbstractButton
{
    Q_OBJECT
public:
    FilterChip(const QString &label, int icon, QWidget *parent = nullptr);
    QString label() const { return text(); }
    QSize sizeHint() const override;
    QColor accentColour() const;
    QColor fillColour() const;
    QColor borderColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_icon;
};
