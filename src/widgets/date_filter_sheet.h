// The date-filter sheet the lists open: six quick ranges, a custom range chosen with the
// solar date picker, and a way to clear the filter. The chosen range goes back through the
// apply callback after the sheet has closed, and only while the calling screen still exists.
#pragma once

#include "providers/date_filter_service.h"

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
    // The fill as drawn now: the resting fill, tinted towards the accent while hovered or
    // pressed; the tint changes over 200 ms (at once under reduced motion).
    QColor currentFill() const;
    // 0 at rest, 0.5 hovered, 1 pressed, or on the way between them.
    qreal highlight() const;
    bool isAnimating() const;

    static constexpr int kColourChangeMs = 200;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void updateHighlight();

    int m_icon;
    class MotionValue *m_highlight = nullptr;
};
