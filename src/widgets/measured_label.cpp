#include "widgets/measured_label.h"

#include <QEvent>
#include <QTextDocument>

namespace {

// A layout settles on a width within a few passes; older widths are seldom asked again.
constexpr qsizetype kKeptHeights = 8;

} // namespace

MeasuredLabel::MeasuredLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {}

MeasuredLabel::Inputs MeasuredLabel::inputs() const
{
    return {text(),      font(),   alignment(), layoutDirection(), contentsMargins(),
            minimumSize(), margin(), indent(),    frameWidth()};
}

bool MeasuredLabel::keepsHeights() const
{
    if (!wordWrap() || buddy() || !pixmap().isNull())
        return false;
    if (textInteractionFlags() &
        (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable))
        return false;
    return textFormat() == Qt::PlainText ||
           (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
}

int MeasuredLabel::heightForWidth(int width) const
{
    if (width < 0 || !keepsHeights())
        return QLabel::heightForWidth(width);
    Inputs now = inputs();
    if (!(now == m_measured)) {
        m_measured = std::move(now);
        m_heights.clear();
    }
    for (const Height &kept : m_heights) {
        if (kept.width == width)
            return kept.height;
    }
    const int height = QLabel::heightForWidth(width);
    if (m_heights.size() == kKeptHeights)
        m_heights.remove(0);
    m_heights.append({width, height});
    return height;
}

bool MeasuredLabel::event(QEvent *event)
{
    // The same font measures differently on a screen of another density, and a style may
    // change how the text is drawn: measure again.
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ScreenChangeInternal:
        m_heights.clear();
        break;
    default:
        break;
    }
    return QLabel::event(event);
}
