// Paints the item rows of a searchable dropdown: the row's text padded 16 from each side on the
// reading start, on the chosen row's tint (Qt::BackgroundRole), with a hover tint that comes and
// goes over 200 ms (at once under reduced motion).
#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

class QAbstractItemView;
class MotionValue;

class DropdownRowDelegate : public QStyledItemDelegate
{
public:
    static constexpr int kPadding = 16;
    static constexpr int kColourChangeMs = 200;

    explicit DropdownRowDelegate(QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The row under the pointer, and how far its hover tint has come (0..1).
    int hoveredRow() const { return m_hovered.row(); }
    qreal hoverAmount(int row) const;
    bool isAnimating() const;
    // The background painted for a row now.
    QColor backgroundOf(const QModelIndex &index) const;
    // Tints a row as hovered; the arrow keys move the same tint the pointer does.
    void setHovered(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *m_view;
    QPersistentModelIndex m_hovered;
    QPersistentModelIndex m_leaving;
    MotionValue *m_in;
    MotionValue *m_out;
};
