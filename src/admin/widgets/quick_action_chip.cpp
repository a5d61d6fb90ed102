/*
 * Paints a gradient tile by hand and runs a stored callback on a left click or on Return, Enter or
 * Space. The size hints, the eliding functions and the painting measure with the same two fonts
 * and the same constants, so a change to the layout has to be made in sizeHint and paintEvent
 * together. The shown texts are worked out from the current width on each call, and paintEvent
 * draws what they return, so nothing needs refreshing after a resize.
 */
#include "admin/widgets/quick_action_chip.h"

#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>

namespace admin {

namespace {
constexpr int kPadding = 12;
constexpr int kIconBox = 36;
} // namespace

QuickActionChip::QuickActionChip(AppIcon icon, QString label, QString subtitle, QColor colour,
                                 std::function<void()> action, QWidget *parent)
    : QWidget(parent),
      m_icon(icon),
      m_label(std::move(label)),
      m_subtitle(std::move(subtitle)),
      m_colour(colour),
      m_action(std::move(action))
{
    setCursor(Qt::PointingHandCursor);
    // Without a focus policy the widget would not take focus by Tab or click, and keyPressEvent
    // would not be reached.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_label);
    // The height is fixed because paintEvent stacks its parts from the top at set distances and
    // does not spread them over extra space.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *glow = new QGraphicsDropShadowEffect(this);
    QColor g = m_colour;
    g.setAlphaF(0.22);
    glow->setColor(g);
    glow->setBlurRadius(12);
    glow->setOffset(0, 5);
    setGraphicsEffect(glow);
}

QFont QuickActionChip::labelFont() const
{
    QFont f = font();
    f.setFamily(QStringLiteral("Vazirmatn"));
    f.setPixelSize(14);
    f.setBold(true);
    return f;
}

QFont QuickActionChip::subtitleFont() const
{
    QFont f = font();
    f.setFamily(QStringLiteral("Vazirmatn"));
    f.setPixelSize(11);
    return f;
}

// Room for two subtitle lines is reserved even when the text needs one, so tiles with the same
// fonts have equal heights. With font heights of 22 and 17 this gives 24 + 36 + 6 + 22 + 2 + 34 =
// 124.
QSize QuickActionChip::sizeHint() const
{
    const int h = kPadding * 2 + kIconBox + 6 + QFontMetrics(labelFont()).height() + 2 +
                  2 * QFontMetrics(subtitleFont()).height();
    return {140, h};
}

// The width may shrink to 60, which leaves 36 pixels for text after the padding; the height does
// not give way.
QSize QuickActionChip::minimumSizeHint() const
{
    return {60, sizeHint().height()};
}

QString QuickActionChip::shownLabel() const
{
    return QFontMetrics(labelFont()).elidedText(m_label, Qt::ElideRight, width() - 2 * kPadding);
}

QStringList QuickActionChip::shownSubtitleLines() const
{
    return subtitleLines(width() - 2 * kPadding);
}

// A width of zero or less returns no lines, which happens once the tile is 24 pixels wide or
// narrower.
QStringList QuickActionChip::subtitleLines(int width) const
{
    QStringList lines;
    if (width <= 0)
        return lines;
    QTextLayout layout(m_subtitle, subtitleFont());
    QTextOption option;
    // A word wider than the tile is broken inside instead of running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the line's start and length are read, since it decides how
        // much text the line takes and where the next one begins.
        line.setLineWidth(width);
        if (lines.size() == 1) {
            // The second line takes the rest, cut with an ellipsis.
            const QString rest = m_subtitle.mid(line.textStart());
            lines << QFontMetrics(subtitleFont()).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << m_subtitle.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void QuickActionChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, m_colour);
    // The far corner is the same colour with each channel at 80 %, so 200 becomes 160.
    gradient.setColorAt(1, QColor::fromRgbF(m_colour.redF() * 0.8, m_colour.greenF() * 0.8,
                                            m_colour.blueF() * 0.8));
    QPainterPath path;
    path.addRoundedRect(box, 16, 16);
    p.fillPath(path, gradient);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int inner = width() - 2 * kPadding;
    QRect iconRect(kPadding, kPadding, kIconBox, kIconBox);
    // QRect's right edge is left + width - 1, hence the extra 1. In a tile 140 wide the box covers
    // 92 to 127, leaving 12 pixels beside it.
    if (rtl)
        iconRect.moveRight(width() - kPadding - 1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 31));
    p.drawRoundedRect(iconRect, 10, 10);
    paintAppIcon(p, QRectF(iconRect).adjusted(8, 8, -8, -8), m_icon, Qt::white);

    const Qt::Alignment align = Qt::AlignLeading | Qt::AlignTop;
    int y = kPadding + kIconBox + 6;
    p.setPen(Qt::white);
    p.setFont(labelFont());
    const int labelHeight = QFontMetrics(labelFont()).height();
    // With equal padding on both sides the mirrored rectangle matches the original; mirroring
    // would start to matter if the sides differed.
    p.drawText(QStyle::visualRect(layoutDirection(), rect(),
                                  QRect(kPadding, y, inner, labelHeight)),
               align, shownLabel());
    y += labelHeight + 2;
    p.setFont(subtitleFont());
    QColor sub = Qt::white;
    sub.setAlphaF(0.95);
    p.setPen(sub);
    const int lineHeight = QFontMetrics(subtitleFont()).height();
    for (const QString &line : shownSubtitleLines()) {
        p.drawText(QStyle::visualRect(layoutDirection(), rect(),
                                      QRect(kPadding, y, inner, lineHeight)),
                   align, line);
        y += lineHeight;
    }
    // The ring appears only when the window's focus was last moved by keyboard, so a mouse click
    // does not show it. The inset of 1 keeps the 2 pixel pen inside the tile.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 15, 15);
    }
}

// Qt sends the release to the widget that was pressed even if the pointer has left it, so the
// position check lets a user cancel by dragging away.
void QuickActionChip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_action)
        m_action();
}

// Other keys, and these three when there is no action, go on to QWidget so that a parent can still
// handle them.
void QuickActionChip::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Space) &&
        m_action) {
        m_action();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace admin
