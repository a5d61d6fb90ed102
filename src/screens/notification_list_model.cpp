/*
 * Feeds a list view with notifications and paints every row as a card. Rows go into the keyed base
 * class through setNotifications(), and data() answers roles for text, id and state. The delegate
 * passes those roles by and takes the whole notification from the model with at(). Its paint()
 * works out rectangles as if the screen ran left to right and mirrors them just before drawing, so
 * one set of sums serves both directions.
 */
#include "screens/notification_list_model.h"

#include "providers/notification_screen_rules.h"
#include "utils/app_theme.h"
#include "widgets/app_theme_applier.h"
#include "widgets/notification_glyphs.h"
#include "widgets/own_direction_text.h"
#include "widgets/themed_text.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

void NotificationListModel::setNotifications(const QList<UserNotification> &notifications)
{
    replaceRows(notifications, [](const UserNotification &n) { return n.id; });
}

QVariant NotificationListModel::data(const QModelIndex &index, int role) const
{
    // An index that is invalid or past the last row gets an empty QVariant, so at() is reached
    // with a row inside the list.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const UserNotification &n = at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return n.title;
    case Qt::AccessibleTextRole:
        // The card is painted and has no child labels, so a screen reader gets title and message
        // joined here: "Paid" and "Thank you" become "Paid. Thank you".
        return n.title + QStringLiteral(". ") + n.message;
    case NotificationIdRole:
        return n.id;
    case UnreadRole:
        return !n.isRead;
    case PinnedRole:
        return n.isPinned;
    default:
        return {};
    }
}

QSize NotificationCardDelegate::sizeHint(const QStyleOptionViewItem &option,
                                         const QModelIndex &) const
{
    // An option rectangle without width would make an empty hint, so 320 stands in for it. The
    // height is the same whatever the text, which is why paint() cuts the texts to fit.
    return {option.rect.width() > 0 ? option.rect.width() : 320, kRowHeight};
}

void NotificationCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    // The view has to sit directly on a NotificationListModel. With a proxy between them
    // index.model() is the proxy, the cast gives null and the row stays blank.
    const auto *model = qobject_cast<const NotificationListModel *>(index.model());
    if (!model)
        return;
    const UserNotification &n = model->at(index.row());
    const AppTheme &theme = AppThemeApplier::current();
    const Qt::LayoutDirection dir = option.direction;
    // Mirrors a rectangle inside the row when the direction is right to left. In a row 400 wide
    // starting at 0, the badge at x 14 with width 40 moves to 400 - 14 - 40 = 346.
    const auto visual = [&](const QRect &logical) {
        return QStyle::visualRect(dir, option.rect, logical);
    };
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // drawText() resolves leading and trailing alignment by this direction, so it must be the one
    // the rectangles are mirrored with.
    painter->setLayoutDirection(dir);

    const QRect card = option.rect.adjusted(0, 4, 0, -4);
    paintNotificationCardFrame(painter, option, card);

    const int pad = 14;
    const int badgeSize = 40;
    const QRect badge = visual(QRect(card.left() + pad, card.top() + pad, badgeSize, badgeSize));
    painter->drawPixmap(badge, notificationBadgePixmap(NotificationRules::typeStyle(n.type),
                                                       badgeSize));
    if (!n.isRead) {
        // On the badge's top end corner, ringed in the card colour.
        const QRect logicalDot(card.left() + pad + badgeSize - 7, card.top() + pad - 1, 8, 8);
        painter->setPen(QPen(theme.scheme.surface, 1.5));
        painter->setBrush(NotificationRules::kUnreadDot);
        painter->drawEllipse(QRectF(visual(logicalDot)));
    }

    const int textLeft = card.left() + pad + badgeSize + 12;
    // QRect::right() is left + width - 1. For a card 400 wide at x 0 the text starts at 14 + 40 +
    // 12 = 66 and gets 399 - 14 - 66 = 319 pixels.
    const int textWidth = card.right() - pad - textLeft;
    const QFont titleFont = themedFont(15, 700);
    const QFont messageFont = themedFont(13, 400);
    const QFont smallFont = themedFont(11, 500);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics smallMetrics(smallFont);

    // First row: title, and "Important" at the far end for a pinned notification.
    int top = card.top() + pad - 2;
    int importantWidth = 0;
    if (n.isPinned) {
        // The 14 leaves 7 pixels on each side of the centred word. With a word 60 wide the chip is
        // 74, and the gap of 8 added after drawing takes 82 in all from the title's width.
        importantWidth = smallMetrics.horizontalAdvance(m_important) + 14;
        const QRect chip = visual(QRect(textLeft + textWidth - importantWidth, top + 1,
                                        importantWidth, smallMetrics.height() + 4));
        painter->setPen(QPen(NotificationRules::kImportant, 1));
        painter->setBrush(NotificationRules::tintOf(NotificationRules::kImportant));
        // Moving each edge in by half a pixel puts the one-pixel pen on pixel centres, which keeps
        // the antialiased outline sharp.
        painter->drawRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter->setFont(smallFont);
        painter->setPen(NotificationRules::kImportant);
        painter->drawText(chip, Qt::AlignCenter, m_important);
        importantWidth += 8;
    }
    painter->setFont(titleFont);
    painter->setPen(theme.scheme.onSurface);
    const QRect titleRect =
        visual(QRect(textLeft, top, textWidth - importantWidth, titleMetrics.height()));
    // The service's texts keep their own direction (an English notice on a Dari screen).
    OwnDirectionText::draw(painter, titleRect, Qt::AlignVCenter | Qt::AlignLeading,
                           titleMetrics.elidedText(n.title, Qt::ElideRight, titleRect.width()));
    top += titleMetrics.height() + 4;

    // Two lines of message at most, the second cut with an ellipsis.
    painter->setFont(messageFont);
    painter->setPen(QColor(0x6B, 0x72, 0x80));
    const QFontMetrics messageMetrics(messageFont);
    // Line breaks and runs of blanks become single spaces, so they cannot use up one of the two
    // lines. A message of blanks turns empty and the loop is skipped.
    QString rest = n.message.simplified();
    for (int line = 0; line < 2 && !rest.isEmpty(); ++line) {
        QString shown;
        // Text that fits is returned by elidedText() unchanged, and clearing rest then ends the
        // loop after one line. On the second line everything left goes in and the elision cuts it.
        if (line == 1 || messageMetrics.horizontalAdvance(rest) <= textWidth) {
            shown = messageMetrics.elidedText(rest, Qt::ElideRight, textWidth);
            rest.clear();
        } else {
            QTextLayout layout(rest, messageFont);
            layout.setTextOption(QTextOption(Qt::AlignLeading));
            layout.beginLayout();
            QTextLine first = layout.createLine();
            first.setLineWidth(textWidth);
            layout.endLayout();
            // Splitting at the count the layout put on its first line loses and repeats nothing;
            // the blank at the break is trimmed from both halves.
            shown = rest.left(first.textLength());
            rest = rest.mid(first.textLength()).trimmed();
        }
        const QRect lineRect = visual(QRect(textLeft, top, textWidth, messageMetrics.height()));
        OwnDirectionText::draw(painter, lineRect, Qt::AlignVCenter | Qt::AlignLeading,
                               shown.trimmed());
        top += messageMetrics.height();
    }

    // Last row: the time, and "Read" at the far end.
    const int bottom = card.bottom() - pad + 2;
    painter->setFont(smallFont);
    painter->setPen(QColor(0x9C, 0xA3, 0xAF));
    // Measured up from the card's bottom and not from top, so the time stays in place whether the
    // message took no line, one or two.
    const QRect dateRect =
        visual(QRect(textLeft, bottom - smallMetrics.height(), textWidth, smallMetrics.height()));
    painter->drawText(dateRect, Qt::AlignVCenter | Qt::AlignLeading, n.formattedDate());
    if (n.isRead) {
        painter->setPen(NotificationRules::kReadGreen);
        painter->drawText(dateRect, Qt::AlignVCenter | Qt::AlignTrailing, m_read);
    }
    painter->restore();
}
