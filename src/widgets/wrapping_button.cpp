/*
 * Measures and paints a button whose label may take several lines. The layout asks for a height
 * per width, and heightForWidth() answers from the wrapped label, never below the base button's
 * height. Painting uses the same padding as measuring, so the lines break at the same places.
 */
#include "widgets/wrapping_button.h"

#include "utils/app_fonts.h"

#include <QEvent>
#include <QPainter>

namespace {
constexpr int kPad = 16;
constexpr int kPadV = 10;
} // namespace

WrappingButton::WrappingButton(const QString &label, AppButtonVariant variant, QWidget *parent,
                               bool fullWidth)
    : AppButton(label, {}, variant, QIcon(), fullWidth, parent)
{
    QSizePolicy policy(fullWidth ? QSizePolicy::Preferred : QSizePolicy::Maximum,
                       QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    QFont labelFont(QString::fromLatin1(AppFonts::kInterfaceFamily));
    labelFont.setPixelSize(14);
    labelFont.setWeight(QFont::DemiBold);
    setFont(labelFont);
}

// The width asked for is at most 96 pixels, with the height the wrapped label needs there.
QSize WrappingButton::minimumSizeHint() const
{
    const int width = qMin(96, AppButton::sizeHint().width());
    return {width, heightForWidth(width)};
}

// At width 96 the label has 64 pixels; two lines of 17 pixels give 34 + 20 + 4 = 58. The 4 is the
// box's inset of 2 above and below.
int WrappingButton::heightForWidth(int width) const
{
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, qMax(20, width - 2 * kPad), 1000),
                                                  Qt::TextWordWrap | Qt::AlignCenter, label());
    return qMax(AppButton::sizeHint().height(), text.height() + 2 * kPadV + 4);
}

// The height follows the width the button has now; with no width yet it is that of a single line.
QSize WrappingButton::sizeHint() const
{
    const QSize single = AppButton::sizeHint();
    return {single.width(), width() > 0 ? heightForWidth(width()) : single.height()};
}

void WrappingButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    const QColor background = backgroundColour(isDown());
    painter.setPen(Qt::NoPen);
    if (background.alpha() > 0) {
        painter.setBrush(background);
        painter.drawRoundedRect(box, 12, 12);
    }
    if (const QColor border = borderColour(); border.isValid()) {
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    painter.setFont(font());
    painter.setPen(labelColour());
    // The box is already inset by 2, so kPad - 2 leaves the label the kPad margin it was measured
    // with.
    painter.drawText(box.adjusted(kPad - 2, 0, -(kPad - 2), 0), Qt::AlignCenter | Qt::TextWordWrap,
                     label());
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setOpacity(1);
        painter.setPen(QPen(QColor(0x00, 0x4A, 0xAD, 150), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 13, 13);
    }
}

void WrappingButton::changeEvent(QEvent *event)
{
    AppButton::changeEvent(event);
    // A new font breaks the lines elsewhere, so the layout must ask for the size again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}
