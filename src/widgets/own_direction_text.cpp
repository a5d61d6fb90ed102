/*
 * Finds a text's base direction from its first strong character and draws the text in that order,
 * on the side the screen's direction gives it. draw() changes the painter only when the two
 * directions differ, and restores it afterwards.
 */
#include "widgets/own_direction_text.h"

#include <QPainter>
#include <QStyle>

namespace OwnDirectionText {

std::optional<Qt::LayoutDirection> of(const QString &text)
{
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirL:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
            return Qt::RightToLeft;
        default:
            break;
        }
    }
    return std::nullopt;
}

void draw(QPainter *painter, const QRect &rect, int flags, const QString &text)
{
    const Qt::LayoutDirection screen = painter->layoutDirection();
    const Qt::LayoutDirection own = of(text).value_or(screen);
    if (own == screen) {
        painter->drawText(rect, flags, text);
        return;
    }
    // The side is fixed in the screen's terms before the painter takes the text's direction.
    const Qt::Alignment horizontal =
        QStyle::visualAlignment(screen, Qt::Alignment(flags) & Qt::AlignHorizontal_Mask);
    // AlignAbsolute stops the painter from mirroring the side again: AlignLeft on a right-to-left
    // screen becomes right here and stays right for an English text.
    const int fixed = (flags & ~int(Qt::AlignHorizontal_Mask)) | int(horizontal) |
                      int(Qt::AlignAbsolute);
    painter->save();
    painter->setLayoutDirection(own);
    painter->drawText(rect, fixed, text);
    painter->restore();
}

} // namespace OwnDirectionText
