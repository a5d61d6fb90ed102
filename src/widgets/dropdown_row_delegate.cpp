/*
 * Lets one item view fade a hover tint between rows and paints each row with it. Pointer events on
 * the viewport reach setHovered, which hands the tint from the row left to the row entered. Two
 * animations hold those rows' strengths, and each change repaints the viewport. Painting then
 * reads the strength back through hoverAmount and backgroundOf, so no colour is stored per row.
 */
#include "widgets/dropdown_row_delegate.h"

#include "widgets/app_theme_applier.h"
#include "widgets/motion.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

DropdownRowDelegate::DropdownRowDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view), m_view(view),
      m_in(new MotionValue(kColourChangeMs, QEasingCurve::OutCubic, this)),
      m_out(new MotionValue(kColourChangeMs, QEasingCurve::OutCubic, this))
{
    // Without tracking, move events arrive only while a button is held. They go to the viewport,
    // not the view, hence the filter there.
    view->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
    for (MotionValue *motion : {m_in, m_out})
        connect(motion, &MotionValue::valueChanged, view->viewport(),
                qOverload<>(&QWidget::update));
}

qreal DropdownRowDelegate::hoverAmount(int row) const
{
    // An invalid index has row -1, so the guard keeps it from matching when nothing is hovered.
    if (row >= 0 && row == m_hovered.row())
        return m_in->value();
    if (row >= 0 && row == m_leaving.row())
        return m_out->value();
    return 0;
}

bool DropdownRowDelegate::isAnimating() const
{
    return m_in->isRunning() || m_out->isRunning();
}

void DropdownRowDelegate::setHovered(const QModelIndex &index)
{
    if (index == m_hovered)
        return;
    // The row left fades from where its tint had come to.
    m_leaving = m_hovered;
    // Must read m_in before it is reset below: a row left at 0.6 fades from 0.6 to 0. Only one
    // leaving row is kept, so an earlier one still fading loses its tint at once.
    m_out->jumpTo(m_in->value());
    m_out->animateTo(0);
    m_hovered = index;
    m_in->jumpTo(0);
    if (index.isValid())
        m_in->animateTo(1);
    m_view->viewport()->update();
}

bool DropdownRowDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport()) {
        if (event->type() == QEvent::MouseMove)
            setHovered(m_view->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()));
        else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide)
            setHovered(QModelIndex());
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

QColor DropdownRowDelegate::backgroundOf(const QModelIndex &index) const
{
    const QVariant own = index.data(Qt::BackgroundRole);
    QColor base = own.isValid() ? own.value<QBrush>().color() : QColor(Qt::transparent);
    const qreal hover = hoverAmount(index.row());
    if (hover <= 0)
        return base;
    // The hover tint: the text colour at 0.04, laid over the row's own background.
    const QColor tint = withOpacity(AppThemeApplier::current().scheme.onSurface, 0.04 * hover);
    if (base.alpha() == 0)
        return tint;
    // Source-over blending: a full tint of 0.04 over a base of alpha 0.5 gives 0.04 + 0.5 * 0.96 =
    // 0.52. Dividing by it undoes the alpha weighting, as QColor holds plain channels; it can't be
    // zero here because the base isn't fully transparent.
    const qreal a = tint.alphaF() + base.alphaF() * (1 - tint.alphaF());
    const auto mix = [&](qreal t, qreal b) {
        return (t * tint.alphaF() + b * base.alphaF() * (1 - tint.alphaF())) / a;
    };
    QColor out;
    out.setRgbF(mix(tint.redF(), base.redF()), mix(tint.greenF(), base.greenF()),
                mix(tint.blueF(), base.blueF()), a);
    return out;
}

void DropdownRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    painter->save();
    painter->fillRect(option.rect, backgroundOf(index));
    const QRect text = option.rect.adjusted(kPadding, 0, -kPadding, 0);
    const QVariant font = index.data(Qt::FontRole);
    // Set before the label is elided below, since the painter's metrics follow its font.
    painter->setFont(font.isValid() ? font.value<QFont>() : option.font);
    const QVariant colour = index.data(Qt::ForegroundRole);
    painter->setPen(colour.isValid() ? colour.value<QBrush>().color()
                                     : option.palette.color(QPalette::Text));
    const QString label = index.data(Qt::DisplayRole).toString();
    const Qt::Alignment align = QStyle::visualAlignment(option.direction,
                                                        Qt::AlignLeading | Qt::AlignVCenter);
    painter->drawText(text, int(align) | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(label, Qt::ElideRight, text.width()));
    painter->restore();
}

QSize DropdownRowDelegate::sizeHint(const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const QVariant hint = index.data(Qt::SizeHintRole);
    const QSize base = hint.isValid() ? hint.toSize() : QStyledItemDelegate::sizeHint(option, index);
    // Adds the side padding that paint takes off: a 100x30 hint becomes 132x48.
    return QSize(base.width() + 2 * kPadding, qMax(base.height(), 48));
}
