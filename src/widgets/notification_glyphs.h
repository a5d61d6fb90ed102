// The glyphs of the notification types, drawn with the painter in one colour: speech bubble
// with an exclamation mark, megaphone, gear, bell, arrows down and up, two horizontal arrows,
// wallet; and the double check mark of "mark all as read".
#pragma once

#include "providers/notification_screen_rules.h"

#include <QPixmap>

class QPainter;
class QRect;
class QRectF;
class QStyleOptionViewItem;

void paintNotificationGlyph(QPainter &painter, const QRectF &box, NotificationGlyph glyph,
                            const QColor &colour);
void paintDoubleCheck(QPainter &painter, const QRectF &box, const QColor &colour);
// An outlined or filled funnel (the unread filter).
void paintFilterGlyph(QPainter &painter, const QRectF &box, const QColor &colour, bool filled);
// A bell, outlined or filled.
void paintBellGlyph(QPainter &painter, const QRectF &box, const QColor &colour, bool filled);

// The type badge: a rounded square in the tint holding the glyph in the accent.
QPixmap notificationBadgePixmap(const NotificationTypeStyle &style, int size, qreal dpr = 2.0);

// A notice card's rounded frame on the surface (a shade darker under the pointer), with the
// primary-coloured focus ring when the keyboard moved focus to it.
void paintNotificationCardFrame(QPainter *painter, const QStyleOptionViewItem &option,
                                const QRect &card);
