// Paints one statement row as a card: direction badge, amount, type and status chips, the
// menu button, then the label and value lines. Reads the rows of a StatementRowModel.
#pragma once

#include <QRect>
#include <QStyledItemDelegate>

class StatementCardDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QRect cardRect(const QRect &itemRect) { return itemRect.adjusted(4, 4, -4, -4); }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
