// One card of the client's own list: the amount and its chips, then the Persian labelled
// lines of the parties, the received amount, the date and the note.
#pragma once

#include <QStyledItemDelegate>

class ClientRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
