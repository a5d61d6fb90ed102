/*
 * Paints lists of cards without a widget per card: builders make a tree of blocks, the layout part
 * measures and places it, the delegate paints it and the view handles mouse, keyboard, in-place
 * editing and a footer. The view and delegate ask the model for a fresh card whenever they
 * measure, paint or test a click, so a part is known by its row and key and not by an object.
 * Painting and hit testing share placeParts, which keeps what is drawn and what can be clicked in
 * the same place. Placed parts point into the card they came from, which must outlive them.
 */
#include "admin/widgets/card_list.h"

#include "widgets/focus_ring.h"
#include "widgets/themed_text.h"
#include "widgets/toggle_switch.h"

#include <QContextMenuEvent>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QWheelEvent>

namespace admin::cardlist {

using securityui::Tones;

// --- Builders ---------------------------------------------------------------------------------

IconPainter glyphIcon(securityui::Glyph g)
{
    // The glyph is captured by value and drawn when painting asks for it, since size, colour and
    // pixel ratio are known only then.
    return [g](int size, const QColor &colour, qreal dpr) {
        return securityui::glyph(g, size, colour, dpr);
    };
}

Block text(const QString &key, const QString &text, int size, int weight, Ink ink, int maxLines)
{
    Block b;
    b.kind = Block::Kind::text;
    b.key = key;
    b.text = text;
    b.size = size;
    b.weight = weight;
    b.ink = ink;
    b.maxLines = maxLines;
    return b;
}

Block inkText(const QString &key, const QString &text, int size, const QColor &colour,
              int weight, int maxLines)
{
    // Qualified because the parameter named text hides the builder function.
    Block b = cardlist::text(key, text, size, weight, Ink::custom, maxLines);
    b.colour = colour;
    return b;
}

Block tag(const QString &key, const QString &text, const QColor &colour, int size,
          IconPainter icon, bool bold)
{
    Block b;
    b.kind = Block::Kind::tag;
    b.key = key;
    b.text = text;
    b.colour = colour;
    b.size = size;
    b.weight = bold ? 700 : 500;
    b.icon = std::move(icon);
    return b;
}

Block dot(const QColor &colour, int size)
{
    Block b;
    b.kind = Block::Kind::dot;
    b.colour = colour;
    b.size = size;
    return b;
}

Block icon(IconPainter painter, int size, const QColor &colour, Ink ink)
{
    Block b;
    b.kind = Block::Kind::icon;
    b.icon = std::move(painter);
    b.size = size;
    b.colour = colour;
    // A valid colour wins over the ink; without one the icon follows the theme through its ink.
    b.ink = colour.isValid() ? Ink::custom : ink;
    return b;
}

Block iconBox(IconPainter painter, int side, int iconSize, const QColor &colour)
{
    Block b;
    b.kind = Block::Kind::iconBox;
    b.icon = std::move(painter);
    b.size = side;
    b.weight = iconSize; // the icon's side inside the box
    b.colour = colour;
    return b;
}

// The key goes on the text inside the row, not on the row, so looking the key up yields the text
// and its rectangle. A size of 12 gives a 14 px icon with 6 px between the two.
Block iconLine(const QString &key, IconPainter painter, const QString &text, int size, Ink ink,
               const QColor &colour)
{
    Block line = row({icon(std::move(painter), size + 2, colour, ink),
                      stretched(colour.isValid() ? inkText(key, text, size, colour)
                                                 : cardlist::text(key, text, size, 400, ink))},
                     6);
    return line;
}

Block iconButton(const QString &key, IconPainter painter, int size, const QColor &colour,
                 const QString &accessibleName)
{
    Block b;
    b.kind = Block::Kind::button;
    b.key = key;
    b.icon = std::move(painter);
    b.size = size;
    b.colour = colour;
    b.accessibleName = accessibleName;
    return b;
}

// The size serves twice, as the font size and as the side of the optional icon. The text doubles
// as the accessible name, which the context menu uses as its label.
Block textButton(const QString &key, const QString &text, const QColor &colour, int size,
                 bool filled, IconPainter painter)
{
    Block b;
    b.kind = Block::Kind::button;
    b.key = key;
    b.text = text;
    b.colour = colour;
    b.size = size;
    b.weight = 600;
    b.filled = filled;
    b.icon = std::move(painter);
    b.accessibleName = text;
    return b;
}

Block linkButton(const QString &key, const QString &text, const QColor &colour, int size)
{
    Block b = textButton(key, text, colour, size, false);
    b.flat = true;
    b.weight = 400;
    return b;
}

// The colour is that of a ring around the switch and the padding is the room for it on each side.
// A padding of 4 makes the 48 by 28 switch a part of 56 by 36; an invalid colour draws no ring.
Block toggle(const QString &key, bool checked, bool enabled, const QString &accessibleName,
             const QColor &ring, int padding)
{
    Block b;
    b.colour = ring;
    b.padding = padding;
    b.kind = Block::Kind::toggle;
    b.key = key;
    b.checked = checked;
    b.enabled = enabled;
    b.accessibleName = accessibleName;
    return b;
}

Block progress(qreal value, const QColor &colour)
{
    Block b;
    b.kind = Block::Kind::progress;
    b.progress = value;
    b.colour = colour;
    // A bar has no natural width of its own, so in a row it lives from the space left over.
    b.stretch = 1;
    return b;
}

// With a stretch of 0 the width is exact. With a stretch the space takes a share of what is left,
// and the width counts only as the room reserved for it while texts are being shortened.
Block space(int width, int stretch)
{
    Block b;
    b.kind = Block::Kind::space;
    b.fixedWidth = width;
    b.stretch = stretch;
    return b;
}

Block row(QList<Block> children, int spacing, bool alignTop)
{
    Block b;
    b.kind = Block::Kind::row;
    b.children = std::move(children);
    b.spacing = spacing;
    b.alignTop = alignTop;
    // Lets a row nested in another row fill the space left over instead of keeping its natural
    // width.
    b.stretch = 1;
    return b;
}

Block column(QList<Block> children, int spacing, int stretch)
{
    Block b;
    b.kind = Block::Kind::column;
    b.children = std::move(children);
    b.spacing = spacing;
    b.stretch = stretch;
    return b;
}

// A box is a column with a tint and padding; painting recognises it by the valid colour and draws
// the rounded background behind the children.
Block box(const QString &key, QList<Block> children, const QColor &tint, int padding, int spacing)
{
    Block b = column(std::move(children), spacing);
    b.key = key;
    b.colour = tint;
    b.padding = padding;
    return b;
}

// --- Layout -----------------------------------------------------------------------------------

namespace {

constexpr int kTagPadH = 8;
constexpr int kTagPadV = 3;
constexpr int kToggleW = 48;
constexpr int kToggleH = 28;
constexpr int kRadius = 12;

// Measuring, painting and the edit field all take their font from here. A different font in one of
// them would make texts overflow or be cut.
QFont fontOf(const Block &b)
{
    return themedFont(b.size, b.weight);
}

// The lines of a text at a width: at most maxLines (0: all), the last one cut with an
// ellipsis when the text goes on.
QStringList linesOf(const Block &b, int width)
{
    const QFont font = fontOf(b);
    const QFontMetrics fm(font);
    width = qMax(1, width);
    // A single line needs no wrapping, so the text layout is skipped and the text is shortened
    // directly.
    if (b.maxLines == 1)
        return {fm.elidedText(b.text, Qt::ElideRight, width)};
    QStringList lines;
    QTextLayout layout(b.text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(b.text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // On the last permitted line the whole remaining text is taken, not just what would fit,
        // so that eliding can show that it goes on. With a limit of 3 this happens when two lines
        // are stored. Simplifying turns line breaks in the rest into spaces, which keeps it on one
        // line.
        if (b.maxLines > 0 && lines.size() == b.maxLines - 1) {
            lines << fm.elidedText(b.text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << b.text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // At least one line comes back, so an empty text still takes up the height of a line.
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

int iconRoom(const Block &b)
{
    return b.icon ? b.size + 4 : 0;
}

// The width a block would like to have, before a row shortens or stretches it. Texts get 2 px to
// spare so that rounding does not elide a text that fits. A row adds the gaps between its
// children, a column takes its widest child plus its padding.
int naturalWidth(const Block &b)
{
    switch (b.kind) {
    case Block::Kind::text:
        return QFontMetrics(fontOf(b)).horizontalAdvance(b.text) + 2;
    case Block::Kind::tag:
        return 2 * kTagPadH + iconRoom(b) + QFontMetrics(fontOf(b)).horizontalAdvance(b.text) + 2;
    case Block::Kind::dot:
    case Block::Kind::icon:
    case Block::Kind::iconBox:
        return b.size;
    case Block::Kind::button:
        // The same sum as in heightFor, which keeps a button with only an icon square: an 18 px
        // icon gives 30 by 30, or 32 by 32 when flat.
        if (b.text.isEmpty())
            return b.size + (b.flat ? 14 : 12);
        if (b.flat)
            return QFontMetrics(fontOf(b)).horizontalAdvance(b.text) + 4;
        return 24 + (b.icon ? b.size + 6 : 0) + QFontMetrics(fontOf(b)).horizontalAdvance(b.text);
    case Block::Kind::toggle:
        return kToggleW + 2 * b.padding;
    case Block::Kind::progress:
    case Block::Kind::space:
        return b.fixedWidth;
    case Block::Kind::row: {
        int sum = 0;
        for (const Block &c : b.children)
            sum += naturalWidth(c);
        return sum + b.spacing * qMax(0, int(b.children.size()) - 1);
    }
    case Block::Kind::column: {
        int widest = 0;
        for (const Block &c : b.children)
            widest = qMax(widest, naturalWidth(c));
        return widest + 2 * b.padding;
    }
    }
    return 0;
}

// Parts that can end in an ellipsis may be narrowed. Icons, dots and switches cannot and keep
// their full width in a row.
bool shrinks(const Block &b)
{
    return b.kind == Block::Kind::text || b.kind == Block::Kind::tag ||
           (b.kind == Block::Kind::button && !b.text.isEmpty());
}

// The widths a row gives its children.
QList<int> rowWidths(const Block &b, int width)
{
    // Works in three steps: fixed parts take their width, texts are scaled down together if they
    // do not fit, and stretching parts share the rest. In a 200 px row with gaps of 6, a 16 px
    // icon, a text wanting 176 and one stretching part, 172 px remain after icon and gaps; 40 are
    // reserved, so the text gets 132 and the stretching part 40.
    const int n = int(b.children.size());
    QList<int> widths(n, 0);
    int avail = width - b.spacing * qMax(0, n - 1);
    int wanted = 0, stretchSum = 0, stretchMin = 0;
    for (int i = 0; i < n; ++i) {
        const Block &c = b.children.at(i);
        if (c.stretch > 0) {
            stretchSum += c.stretch;
            // Reserved so that a long text beside a stretching part cannot push it down to
            // nothing. The reserve only limits the texts; fixed parts that fill the row still
            // leave the stretching part without width.
            const int least = c.kind == Block::Kind::space ? c.fixedWidth : 40;
            stretchMin += least;
        } else if (shrinks(c)) {
            wanted += naturalWidth(c);
        } else {
            widths[i] = naturalWidth(c);
            avail -= widths[i];
        }
    }
    const int forShrinking = qMax(0, avail - stretchMin);
    const qreal scale = wanted > forShrinking && wanted > 0 ? qreal(forShrinking) / wanted : 1.0;
    for (int i = 0; i < n; ++i) {
        const Block &c = b.children.at(i);
        if (c.stretch == 0 && shrinks(c)) {
            // Rounded down, so the scaled texts together never exceed their room; the odd pixels
            // fall to the stretching parts.
            widths[i] = int(naturalWidth(c) * scale);
            avail -= widths[i];
        }
    }
    int left = qMax(0, avail);
    for (int i = 0; i < n && stretchSum > 0; ++i) {
        const Block &c = b.children.at(i);
        if (c.stretch > 0) {
            // Whole-number shares: 100 px split between stretches of 1 and 2 give 33 and 66, and
            // the last pixel stays empty at the row's end.
            const int share = left * c.stretch / stretchSum;
            widths[i] = share;
        }
    }
    return widths;
}

// Gives the height a block needs at a given width and must agree with what painting does there:
// the same fonts, paddings and line spacing. If the two drift apart, texts overlap the next part
// or leave gaps.
int heightFor(const Block &b, int width)
{
    switch (b.kind) {
    case Block::Kind::text: {
        const int lines = b.maxLines == 1 ? 1 : int(linesOf(b, width).size());
        return lines * QFontMetrics(fontOf(b)).lineSpacing();
    }
    case Block::Kind::tag:
        return qMax(QFontMetrics(fontOf(b)).height(), b.icon ? b.size : 0) + 2 * kTagPadV;
    case Block::Kind::dot:
    case Block::Kind::icon:
    case Block::Kind::iconBox:
        return b.size;
    case Block::Kind::button:
        if (b.text.isEmpty())
            return b.size + (b.flat ? 14 : 12);
        if (b.flat)
            return QFontMetrics(fontOf(b)).height() + 4;
        return qMax(36, QFontMetrics(fontOf(b)).height() + 16);
    case Block::Kind::toggle:
        return kToggleH + 2 * b.padding;
    case Block::Kind::progress:
        return 6;
    case Block::Kind::space:
        return 0;
    case Block::Kind::row: {
        // Children are measured at the widths place will give them, because a wrapped text grows
        // taller as its share of the row gets narrower.
        const QList<int> widths = rowWidths(b, width);
        int tallest = 0;
        for (int i = 0; i < b.children.size(); ++i)
            tallest = qMax(tallest, heightFor(b.children.at(i), widths.at(i)));
        return tallest;
    }
    case Block::Kind::column: {
        int sum = 0, shown = 0;
        for (const Block &c : b.children) {
            // Measured at the full inner width even for children that place makes narrower. This
            // holds because the kinds narrowed by columnChildWidth have heights that do not depend
            // on the width; a kind added there must keep to that.
            sum += heightFor(c, width - 2 * b.padding);
            ++shown;
        }
        return sum + b.spacing * qMax(0, shown - 1) + 2 * b.padding;
    }
    }
    return 0;
}

// Children of a column take the whole width unless they are a tag or a button.
int columnChildWidth(const Block &c, int width)
{
    // A stretch overrides the kind, so a button that has one fills the whole line of its column.
    if (c.stretch > 0)
        return width;
    if (c.kind == Block::Kind::tag || c.kind == Block::Kind::button ||
        c.kind == Block::Kind::toggle || c.kind == Block::Kind::dot || c.kind == Block::Kind::icon ||
        c.kind == Block::Kind::iconBox)
        return qMin(naturalWidth(c), width);
    return width;
}

// Appends a block and then its children, so a parent comes before what it contains. Painting
// follows this order and therefore draws a box's background under its content. Positions are
// worked out from left to right here; placeParts mirrors them once at the end.
void place(const Block &b, const QRect &r, QList<Placed> &out)
{
    out.append({&b, r});
    if (b.kind == Block::Kind::row) {
        const QList<int> widths = rowWidths(b, r.width());
        int x = r.left();
        for (int i = 0; i < b.children.size(); ++i) {
            const Block &c = b.children.at(i);
            const int h = heightFor(c, widths.at(i));
            // A child lower than its row is centred unless the row aligns to the top: 20 px in a
            // 40 px row starts 10 px down.
            const int y = b.alignTop ? r.top() : r.top() + (r.height() - h) / 2;
            place(c, QRect(x, y, widths.at(i), h), out);
            x += widths.at(i) + b.spacing;
        }
    } else if (b.kind == Block::Kind::column) {
        const QRect inner = r.adjusted(b.padding, b.padding, -b.padding, -b.padding);
        int y = inner.top();
        for (const Block &c : b.children) {
            const int w = columnChildWidth(c, inner.width());
            const int h = heightFor(c, w);
            place(c, QRect(inner.left(), y, w, h), out);
            y += h + b.spacing;
        }
    }
}

// Resolved at painting time from the theme's current tones, so cards name a role and need no
// colours of their own. Only the custom ink reads the block's colour.
QColor inkColour(const Block &b, const Tones &t)
{
    switch (b.ink) {
    case Ink::text:
        return t.text;
    case Ink::body:
        return t.body;
    case Ink::muted:
        return t.muted;
    case Ink::faint:
        return t.faint;
    case Ink::surface:
        return t.surface;
    case Ink::custom:
        return b.colour;
    }
    return t.body;
}

QColor faded(QColor c, qreal alpha)
{
    c.setAlphaF(alpha);
    return c;
}

// A text's own direction, from its first strong letter (as a label reads it): a Persian
// text in the English console still reads right to left.
Qt::LayoutDirection directionOf(const QString &text)
{
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

// One line at the start side of the card (or centred), in the text's own direction.
void drawLine(QPainter &painter, const QRect &rect, const QString &line,
              Qt::LayoutDirection cardDirection, Qt::LayoutDirection textDirection, bool centred)
{
    painter.save();
    painter.setLayoutDirection(textDirection);
    const Qt::Alignment side = centred ? Qt::AlignHCenter
                               : cardDirection == Qt::RightToLeft ? Qt::AlignRight
                                                                  : Qt::AlignLeft;
    // The side has already been chosen from the card's direction. The absolute flag stops Qt from
    // mirroring it again by the text's direction, so a left-to-right id on a right-to-left card
    // stays at the right edge.
    painter.drawText(rect, side | Qt::AlignAbsolute | Qt::AlignVCenter, line);
    painter.restore();
}

// Gathers texts and tags in reading order for the model's text roles. Button labels are left out,
// so they are not read as part of the card's content.
void collectTexts(const Block &b, QStringList &into)
{
    if ((b.kind == Block::Kind::text || b.kind == Block::Kind::tag) && !b.text.isEmpty())
        into << b.text;
    for (const Block &c : b.children)
        collectTexts(c, into);
}

} // namespace

// Depth first, so with a repeated key the first part in reading order is found. The pointer leads
// into the given tree and is valid only as long as that tree; callers that build a card for the
// search copy the block out.
const Block *findPart(const Block &b, const QString &key)
{
    if (b.key == key)
        return &b;
    for (const Block &c : b.children)
        if (const Block *found = findPart(c, key))
            return found;
    return nullptr;
}

// --- Model ------------------------------------------------------------------------------------

int CardListModel::rowOfId(const QString &id) const
{
    // A linear search that gives -1 for an unknown id. Callers can pass the result on, since the
    // view's row functions check the range.
    for (int row = 0; row < rowCount(); ++row)
        if (idAt(row) == id)
            return row;
    return -1;
}

QVariant CardListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        QStringList texts;
        // The wide form is used, as the model does not know the view's width. The display text is
        // the first text of the card, or empty when there is none; the accessible text joins them
        // all.
        collectTexts(card(index.row(), false).body, texts);
        if (role == Qt::DisplayRole)
            return texts.value(0);
        return texts.join(QStringLiteral(", "));
    }
    case IdRole:
        return idAt(index.row());
    default:
        return {};
    }
}

// --- Delegate ---------------------------------------------------------------------------------

QList<Placed> CardDelegate::placeParts(const Card &card, const QRect &itemRect,
                                       Qt::LayoutDirection direction, bool /*compact*/,
                                       QRect *cardRect) const
{
    // Starts with no height because the body's height depends on the width it gets. With a 400 px
    // item, side margins of 16 and padding of 16, the card is 368 wide and its content 336. The
    // height of itemRect is never read, which lets sizeHint pass 0 and keeps the footer's extra
    // room below the last card outside it.
    const QRect outer(itemRect.left() + m_marginH, itemRect.top() + kMarginV,
                      qMax(60, itemRect.width() - 2 * m_marginH), 0);
    const int innerWidth = outer.width() - 2 * card.padding;
    const int height = heightFor(card.body, innerWidth);
    const QRect box(outer.left(), outer.top(), outer.width(), height + 2 * card.padding);
    if (cardRect)
        *cardRect = box;
    QList<Placed> parts;
    place(card.body, QRect(box.left() + card.padding, box.top() + card.padding, innerWidth, height),
          parts);
    // The one place where a whole card is mirrored. Code that lays out blocks can think from left
    // to right, while code that uses the returned rectangles must not mirror them again.
    for (Placed &p : parts)
        p.rect = QStyle::visualRect(direction, box, p.rect);
    return parts;
}

QSize CardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const CardListModel *>(index.model());
    const auto *view = qobject_cast<const CardListView *>(option.widget);
    if (!model || !view)
        return QStyledItemDelegate::sizeHint(option, index);
    const int width = qMax(120, view->viewport()->width());
    QRect box;
    // Runs the real placement and keeps just the card's frame, so the measured height cannot
    // differ from the painted one.
    placeParts(model->card(index.row(), view->isCompact()), QRect(0, 0, width, 0),
               option.direction, view->isCompact(), &box);
    // The last item is made taller by the footer's height, which leaves an empty strip that
    // scrolls with the list and on which the footer is put.
    const bool last = index.row() == model->rowCount() - 1;
    return QSize(width, box.height() + 2 * kMarginV + (last ? m_trailingRoom : 0));
}

void CardDelegate::setFocusedPart(const QModelIndex &index, const QString &key)
{
    m_focusIndex = index;
    m_focusKey = key;
}

namespace {

// A tag: a tinted rounded frame around its icon and text.
void paintTag(QPainter *painter, const Block &b, const QRect &r, Qt::LayoutDirection dir, qreal dpr)
{
    // Half a pixel inwards, so that a 1 px pen falls on whole pixels and stays inside the part.
    const QRectF frame = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setPen(QPen(faded(b.colour, 0.3), 1));
    painter->setBrush(faded(b.colour, 0.1));
    painter->drawRoundedRect(frame, 10, 10);
    QRect inner = r.adjusted(kTagPadH, 0, -kTagPadH, 0);
    if (b.icon) {
        // Put at the left and then mirrored within the tag, which brings the icon to the start
        // side in either direction. The text area below is cut from the other end in the same way.
        const QRect mark = QStyle::visualRect(
            dir, inner, QRect(inner.left(), r.center().y() - b.size / 2, b.size, b.size));
        painter->drawPixmap(mark, b.icon(b.size, b.colour, dpr));
        inner = QStyle::visualRect(
            dir, inner,
            QRect(inner.left() + b.size + 4, inner.top(), inner.width() - b.size - 4,
                  inner.height()));
    }
    painter->setFont(fontOf(b));
    painter->setPen(b.colour);
    const QString shown =
        QFontMetrics(fontOf(b)).elidedText(b.text, Qt::ElideRight, qMax(1, inner.width()));
    drawLine(*painter, inner, shown, dir,
             b.leftToRight ? Qt::LeftToRight : directionOf(b.text), false);
}

// An icon on a tinted rounded square.
void paintIconBox(QPainter *painter, const Block &b, const QRect &r, qreal dpr)
{
    painter->setPen(Qt::NoPen);
    painter->setBrush(faded(b.colour, 0.1));
    painter->drawRoundedRect(QRectF(r), b.size / 4.0, b.size / 4.0);
    const int inner = b.weight;
    const QRect mark(r.center().x() - inner / 2 + 1, r.center().y() - inner / 2 + 1, inner,
                     inner);
    if (b.icon)
        painter->drawPixmap(mark, b.icon(inner, b.colour, dpr));
}

// A button: an icon alone (framed unless flat), an underlined link, or a framed or filled
// button with its icon and text centred; faded when disabled.
void paintButton(QPainter *painter, const Block &b, const QRect &r, Qt::LayoutDirection dir, qreal dpr)
{
    // The saved state also holds the opacity, so the fading of a disabled button does not reach
    // the parts painted after it.
    painter->save();
    if (!b.enabled)
        painter->setOpacity(0.45);
    const QRectF frame = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    if (b.text.isEmpty()) {
        if (!b.flat) {
            painter->setPen(QPen(faded(b.colour, 0.3), 1));
            painter->setBrush(faded(b.colour, 0.1));
            painter->drawRoundedRect(frame, 6, 6);
        }
        const QRect mark(r.center().x() - b.size / 2 + 1, r.center().y() - b.size / 2 + 1,
                         b.size, b.size);
        if (b.icon)
            painter->drawPixmap(mark, b.icon(b.size, b.colour, dpr));
    } else if (b.flat) {
        QFont font = fontOf(b);
        font.setUnderline(true);
        painter->setFont(font);
        painter->setPen(b.colour);
        drawLine(*painter, r, QFontMetrics(font).elidedText(b.text, Qt::ElideRight, r.width()),
                 dir, directionOf(b.text), false);
    } else {
        const QColor ink = b.filled ? QColor(Qt::white) : b.colour;
        painter->setPen(b.filled ? QPen(Qt::NoPen) : QPen(faded(b.colour, 0.35), 1));
        painter->setBrush(b.filled ? b.colour : faded(b.colour, 0.08));
        painter->drawRoundedRect(frame, 8, 8);
        QRect inner = r.adjusted(12, 0, -12, 0);
        const QFontMetrics fm(fontOf(b));
        const QString shown = fm.elidedText(
            b.text, Qt::ElideRight, qMax(1, inner.width() - (b.icon ? b.size + 6 : 0)));
        if (b.icon) {
            // Icon and text are centred as one group. With 100 px inside, a 16 px icon and a 40 px
            // text use 62 px, so the group starts 19 px in. The text then gets a rectangle of just
            // its own width behind the icon.
            const int used = b.size + 6 + fm.horizontalAdvance(shown);
            const int start = inner.left() + qMax(0, (inner.width() - used) / 2);
            const QRect mark = QStyle::visualRect(
                dir, inner, QRect(start, r.center().y() - b.size / 2, b.size, b.size));
            painter->drawPixmap(mark, b.icon(b.size, ink, dpr));
            inner = QStyle::visualRect(
                dir, inner, QRect(start + b.size + 6, inner.top(), used - b.size - 6,
                                  inner.height()));
        }
        painter->setFont(fontOf(b));
        painter->setPen(ink);
        drawLine(*painter, inner, shown, dir, directionOf(b.text), true);
    }
    painter->restore();
}

// A progress bar: the track and the share done from the start side; an unknown share shows
// a third.
void paintProgress(QPainter *painter, const Block &b, const QRect &r, Qt::LayoutDirection dir)
{
    const QRectF track(r);
    painter->setPen(Qt::NoPen);
    painter->setBrush(faded(b.colour, 0.15));
    painter->drawRoundedRect(track, 3, 3);
    // Values above 1 are held at a full bar, and any negative value shows the fixed share instead
    // of an empty track.
    const qreal share = b.progress < 0 ? 0.3 : qBound(0.0, b.progress, 1.0);
    QRectF done(track.left(), track.top(), track.width() * share, track.height());
    done = QStyle::visualRect(dir, r, done.toRect());
    painter->setBrush(b.colour);
    painter->drawRoundedRect(done, 3, 3);
}

} // namespace

void CardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    const auto *model = qobject_cast<const CardListModel *>(index.model());
    const auto *view = qobject_cast<const CardListView *>(option.widget);
    if (!model || !view)
        return;
    const bool compact = view->isCompact();
    // Kept in a local variable for the whole function, since the placed parts below point into its
    // blocks.
    const Card card = model->card(index.row(), compact);
    const Qt::LayoutDirection dir = option.direction;
    QRect box;
    const QList<Placed> parts = placeParts(card, option.rect, dir, compact, &box);
    const Tones t = securityui::tones();
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const bool keyboard = showsFocusRing(view);
    // The focus frame is drawn only when the view shows a focus ring and this item is the current
    // one.
    const bool current = keyboard && view->currentIndex() == index;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setLayoutDirection(dir);

    // The card: a faint shadow line, the surface, the frame.
    QPainterPath path;
    path.addRoundedRect(QRectF(box).adjusted(1, 1, -1, -2), kRadius, kRadius);
    painter->fillPath(path.translated(0, 1.5), QColor(0, 0, 0, 18));
    painter->fillPath(path, card.fill.isValid() ? card.fill : t.surface);
    // With the focus on the card itself, the focus frame replaces the card's border. When one of
    // its parts has the focus, the border stays and the frame is drawn around that part in the
    // loop below.
    if (current && m_focusKey.isEmpty()) {
        painter->strokePath(path, QPen(securityui::kBlue, 2));
    } else if (card.borderWidth > 0 && card.border.isValid()) {
        painter->strokePath(path, QPen(card.border, card.borderWidth));
    }

    for (const Placed &p : parts) {
        const Block &b = *p.block;
        const QRect &r = p.rect;
        switch (b.kind) {
        case Block::Kind::text: {
            // A value being edited shows in its field only.
            if (b.edits && view->isEditing() && view->partEditor()->objectName() == b.key &&
                view->cardModel()->idAt(index.row()) == view->editedId())
                break;
            painter->setFont(fontOf(b));
            painter->setPen(inkColour(b, t));
            const QStringList lines = linesOf(b, r.width());
            const int lineHeight = QFontMetrics(fontOf(b)).lineSpacing();
            for (int i = 0; i < lines.size(); ++i) {
                const QRect lineRect(r.left(), r.top() + i * lineHeight, r.width(), lineHeight);
                drawLine(*painter, lineRect, lines.at(i), dir, b.leftToRight ? Qt::LeftToRight
                                                          : directionOf(b.text), false);
            }
            break;
        }
        case Block::Kind::tag:
            paintTag(painter, b, r, dir, dpr);
            break;
        case Block::Kind::dot:
            painter->setPen(Qt::NoPen);
            painter->setBrush(b.colour);
            painter->drawEllipse(QRectF(r));
            break;
        case Block::Kind::icon:
            if (b.icon)
                painter->drawPixmap(r, b.icon(b.size, inkColour(b, t), dpr));
            break;
        case Block::Kind::iconBox:
            paintIconBox(painter, b, r, dpr);
            break;
        case Block::Kind::button:
            paintButton(painter, b, r, dir, dpr);
            break;
        case Block::Kind::toggle:
            if (b.colour.isValid()) {
                painter->setPen(QPen(b.colour, 2));
                painter->setBrush(Qt::NoBrush);
                const QRectF ring = QRectF(r).adjusted(1, 1, -1, -1);
                painter->drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
            }
            ToggleSwitch::paintSwitch(*painter,
                                      QRectF(r.adjusted(b.padding, b.padding, -b.padding, -b.padding)),
                                      ToggleSwitch::Look::marked, b.checked, b.enabled, dir);
            break;
        case Block::Kind::progress:
            paintProgress(painter, b, r, dir);
            break;
        case Block::Kind::column:
            // A plain column is only layout and paints nothing; a tint or a line colour makes it a
            // visible box.
            if (b.colour.isValid() || b.line.isValid()) {
                painter->setPen(b.line.isValid() ? QPen(b.line, 1) : QPen(Qt::NoPen));
                painter->setBrush(b.colour.isValid() ? QBrush(b.colour) : QBrush(Qt::NoBrush));
                painter->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            }
            break;
        case Block::Kind::space:
        case Block::Kind::row:
            break;
        }
        // Drawn straight after the part, 2 px outside it. The stored index is compared as well,
        // because the same key occurs on other cards.
        if (current && !m_focusKey.isEmpty() && b.key == m_focusKey && b.acts() &&
            m_focusIndex == index) {
            painter->setPen(QPen(securityui::kBlue, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(r).adjusted(-2, -2, 2, 2), 8, 8);
        }
    }
    painter->restore();
}

// --- View -------------------------------------------------------------------------------------

CardListView::CardListView(QWidget *parent) : QListView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setResizeMode(QListView::Adjust);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, move events would come only while a button is held, and the hand cursor
    // over cards and buttons would not follow the mouse.
    setMouseTracking(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground, false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    m_delegate = new CardDelegate(this);
    setItemDelegate(m_delegate);
    m_rest = new QTimer(this);
    m_rest->setSingleShot(true);
    m_rest->setInterval(kRestMs);
    // Reports the end of the list only after scrolling has paused there. Each change of the scroll
    // value restarts the timer, so a quick pass through the end reports nothing.
    connect(m_rest, &QTimer::timeout, this, [this] {
        QScrollBar *bar = verticalScrollBar();
        if (!bar->isSliderDown() && bar->value() == bar->maximum())
            Q_EMIT restedAtEnd();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_rest, qOverload<>(&QTimer::start));
    // While the slider is held the timeout reports nothing, so letting go starts a new wait;
    // otherwise a slider dragged to the end and held there would go unnoticed.
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, m_rest, qOverload<>(&QTimer::start));
}

void CardListView::setCardModel(CardListModel *model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    // Must come before the connections below. Slots run in the order they were connected, so the
    // base view's own reset, which loses the current index, is over when the handler here sets it
    // again.
    setModel(model);
    // Across a reset (another filter, a record gone) the current card is found again by its
    // id; the keyboard's place inside a card starts over.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Read before the reset, while the row still leads to its record; afterwards the same row
        // may hold another one.
        m_currentId = currentIndex().isValid() ? m_model->idAt(currentIndex().row()) : QString();
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        const int row = m_currentId.isEmpty() ? -1 : m_model->rowOfId(m_currentId);
        if (row >= 0)
            setCurrentIndex(m_model->index(row));
        setFocusedAction({});
    });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] {
        // New data can remove or disable the button that has the keyboard's focus. The focus then
        // goes back to the card, so Enter does not act on a button that is no longer there.
        if (!m_focusKey.isEmpty() && !actionKeys(currentIndex().row()).contains(m_focusKey))
            setFocusedAction({});
        relayoutFooter();
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, &CardListView::relayoutFooter);
    connect(model, &QAbstractItemModel::modelReset, this, &CardListView::relayoutFooter);
}

void CardListView::setFooter(QWidget *footer)
{
    if (m_footer)
        m_footer->removeEventFilter(this);
    m_footer = footer;
    if (!footer)
        return;
    // As a child of the viewport the footer is clipped with the cards and takes its position from
    // placeFooter. The filter reports when it is shown, hidden or needs another size.
    footer->setParent(viewport());
    footer->installEventFilter(this);
    relayoutFooter();
}

// Serves two purposes: while a value is edited it is installed on the application and sees all
// events, and otherwise it watches the footer. The checks must therefore stay narrow and let other
// events through.
bool CardListView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_editor) {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
            watched != m_editor && !m_editor->isAncestorOf(static_cast<QWidget *>(watched))) {
            // The press is not swallowed: the value is committed first and the press then reaches
            // what was clicked.
            finishEditing(true);
        } else if (watched == m_editor && event->type() == QEvent::KeyPress &&
                   static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // Escape drops the edit. The key stops here so that it does not also reach the
            // surroundings, such as a dialog that would close on it.
            finishEditing(false);
            setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    if (watched == m_footer &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent ||
         event->type() == QEvent::LayoutRequest)) {
        // Put off until the event loop runs again, so the footer has handled the event itself
        // before its size is read and its geometry set.
        QTimer::singleShot(0, this, &CardListView::relayoutFooter);
    }
    return QListView::eventFilter(watched, event);
}

// Measures the footer and makes the same room under the last card. A new layout is asked for only
// when that room has changed; the footer is placed again in either case, as its width or the last
// card may have moved. A hidden or absent footer needs no room.
void CardListView::relayoutFooter()
{
    const int width = viewport()->width() - 2 * m_delegate->sideMargin();
    int room = 0;
    if (m_footer && !m_footer->isHidden()) {
        room = m_footer->hasHeightForWidth() ? m_footer->heightForWidth(width)
                                             : m_footer->sizeHint().height();
    }
    if (room != m_delegate->trailingRoom()) {
        m_delegate->setTrailingRoom(room);
        scheduleDelayedItemsLayout();
    }
    placeFooter();
}

void CardListView::placeFooter()
{
    if (!m_footer || m_footer->isHidden())
        return;
    int top = -verticalScrollBar()->value();
    if (m_model && m_model->rowCount() > 0) {
        const QRect last = visualRect(m_model->index(m_model->rowCount() - 1));
        // The footer covers the strip added to the last item. If that item ends at pixel 499 and
        // the room is 48, the top is 452; the 1 is added because a QRect's bottom is its last
        // pixel.
        top = last.bottom() + 1 - m_delegate->trailingRoom();
    }
    // The status row keeps the cards' side margins.
    const int margin = m_delegate->sideMargin();
    m_footer->setGeometry(margin, top, viewport()->width() - 2 * margin, m_delegate->trailingRoom());
}

void CardListView::updateGeometries()
{
    QListView::updateGeometries();
    placeFooter();
    placeEditor();
    if (m_fit) {
        const int height = m_model && m_model->rowCount() > 0 ? contentsSize().height() : 0;
        // Compared first, because setting the height resizes the view and leads back to this
        // method; without the check it would keep setting the same height. An empty list gets the
        // height 0.
        if (height != this->height())
            setFixedHeight(height);
    }
}

// Puts a line edit over a painted text. A running edit is committed first, so there is one field
// at most. Only text blocks can be edited; a missing part or one of another kind leaves the list
// without a field.
void CardListView::editPart(int row, const QString &key)
{
    finishEditing(true);
    const auto b = part(row, key);
    if (!b || b->kind != Block::Kind::text)
        return;
    // The record's id is kept and not the row, which may change while the user types; placing and
    // committing both look the row up again.
    m_editId = m_model->idAt(row);
    m_editKey = key;
    auto *editor = new QLineEdit(viewport());
    // Not just a label: paint compares this name with a block's key to leave out the text under
    // the field, so it must be the key itself.
    editor->setObjectName(key);
    editor->setFrame(false);
    editor->setText(b->text);
    editor->setFont(fontOf(*b));
    editor->setAccessibleName(b->accessibleName);
    editor->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                              .arg(inkColour(*b, securityui::tones()).name(QColor::HexArgb)));
    // Where the painted value stood: at the card's start side, in the value's own direction.
    editor->setLayoutDirection(b->leftToRight ? Qt::LeftToRight : directionOf(b->text));
    editor->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                         (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    editor->setTextMargins(0, 0, 0, 0);
    m_editor = editor;
    connect(editor, &QLineEdit::returnPressed, this, [this] { finishEditing(true); });
    // Enter sends both signals and losing the focus only this one. The second call finds no editor
    // and returns, so a value is reported once.
    connect(editor, &QLineEdit::editingFinished, this, [this] { finishEditing(true); });
    editor->installEventFilter(this);
    // A press anywhere else ends the editing as the loss of focus does, also on a text or a
    // bare part of the page that takes no focus itself.
    qApp->installEventFilter(this);
    placeEditor();
    editor->show();
    editor->setFocus(Qt::MouseFocusReason);
    viewport()->update();
}

void CardListView::placeEditor()
{
    if (!m_editor)
        return;
    const int row = m_model ? m_model->rowOfId(m_editId) : -1;
    const QRect r = partRect(row, m_editKey);
    // There is no rectangle when the record is gone or its card no longer has the part. The edit
    // is then dropped, since there is nothing left to apply it to.
    if (r.isNull()) {
        finishEditing(false);
        return;
    }
    // At least the field's own height, centred on the painted line: a field squeezed into
    // the text's line box draws its text cut off at the bottom.
    const int height = std::max(r.height() + 4, m_editor->sizeHint().height());
    m_editor->setGeometry(r.left() - 2, r.center().y() - height / 2 + 1, r.width() + 4, height);
}

void CardListView::finishEditing(bool commit)
{
    if (!m_editor)
        return;
    QLineEdit *editor = m_editor;
    // Cleared before the field is hidden: hiding takes its focus away, which sends editingFinished
    // and calls this method again. That inner call must find nothing to do, or the edit would be
    // reported twice.
    m_editor = nullptr;
    qApp->removeEventFilter(this);
    editor->removeEventFilter(this);
    const QString text = editor->text();
    editor->hide();
    editor->deleteLater();
    viewport()->update();
    const int row = m_model ? m_model->rowOfId(m_editId) : -1;
    // Sent last, when the field is already gone, so a listener may change the model or start
    // another edit. An edit whose record has vanished is not reported.
    if (commit && row >= 0)
        Q_EMIT partEdited(row, m_editKey, text);
}

CardListView::~CardListView()
{
    // Closed while a value is being edited: the field's loss of focus while it is deleted must
    // not report an edit into a view that is half gone.
    if (m_editor) {
        qApp->removeEventFilter(this);
        m_editor->removeEventFilter(this);
        m_editor->disconnect(this);
        m_editor = nullptr;
    }
}

// Makes the list as tall as its cards, for use inside a page that scrolls itself. The height is
// set in updateGeometries once the scheduled layout has measured the cards.
void CardListView::setFitToContents(bool fit)
{
    m_fit = fit;
    setVerticalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Preferred, fit ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    scheduleDelayedItemsLayout();
}

void CardListView::wheelEvent(QWheelEvent *event)
{
    if (m_fit) {
        // A list at full height has nothing to scroll, so the event is passed up to the page
        // around it.
        event->ignore();
        return;
    }
    QListView::wheelEvent(event);
}

void CardListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    const bool compact = isCompact();
    // The remembered value serves to notice when the width crosses the compact limit, where cards
    // are built differently and all heights must be measured again.
    if (compact != m_compact) {
        m_compact = compact;
        scheduleDelayedItemsLayout();
    }
    relayoutFooter();
}

void CardListView::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::LayoutDirectionChange) {
        // Font and direction affect measured sizes, so cached item sizes have to be worked out
        // afresh; the repaint brings in new theme colours.
        scheduleDelayedItemsLayout();
        viewport()->update();
    }
}

// Gives back a copy because the card is built for this call and gone when it returns. Rows out of
// range and unknown keys give no value.
std::optional<Block> CardListView::part(int row, const QString &key)
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return std::nullopt;
    const Card card = m_model->card(row, isCompact());
    if (const Block *b = findPart(card.body, key))
        return *b;
    return std::nullopt;
}

QRect CardListView::partRect(int row, const QString &key)
{
    if (!m_model || row < 0 || row >= m_model->rowCount() || key.isEmpty())
        return {};
    // Item positions may still await a scheduled layout; running it now keeps the rectangle from
    // being that of the old arrangement. The result is in viewport coordinates.
    executeDelayedItemsLayout();
    const Card card = m_model->card(row, isCompact());
    const QList<Placed> parts = m_delegate->placeParts(card, visualRect(m_model->index(row)),
                                                       layoutDirection(), isCompact());
    for (const Placed &p : parts)
        if (p.block->key == key)
            return p.rect;
    return {};
}

QString CardListView::partText(int row, const QString &key)
{
    const auto b = part(row, key);
    return b ? b->text : QString();
}

// For keys that repeat within a card, such as the change lines of an audit entry, where part would
// find only the first. Texts come in reading order.
QStringList CardListView::partTexts(int row, const QString &key)
{
    QStringList found;
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return found;
    const Card card = m_model->card(row, isCompact());
    std::function<void(const Block &)> walk = [&](const Block &b) {
        if (b.key == key)
            found << b.text;
        for (const Block &c : b.children)
            walk(c);
    };
    walk(card.body);
    return found;
}

// The order of the blocks sets the order in which the arrow keys visit the buttons and the menu
// lists them. Disabled parts are left out of both.
QStringList CardListView::actionKeys(int row)
{
    QStringList keys;
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return keys;
    const Card card = m_model->card(row, isCompact());
    std::function<void(const Block &)> walk = [&](const Block &b) {
        if (b.acts() && b.enabled)
            keys << b.key;
        for (const Block &c : b.children)
            walk(c);
    };
    walk(card.body);
    return keys;
}

CardListView::Hit CardListView::hitAt(const QPoint &pos)
{
    Hit hit;
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || !m_model)
        return hit;
    const Card card = m_model->card(index.row(), isCompact());
    QRect box;
    const QList<Placed> parts = m_delegate->placeParts(card, visualRect(index), layoutDirection(),
                                                       isCompact(), &box);
    // The margins between cards belong to an item but not to its card, so a click there hits
    // nothing.
    if (!box.contains(pos))
        return hit;
    hit.row = index.row();
    hit.onCard = true;
    // The area reaches 2 px beyond the part, like its focus frame. Disabled parts are hit as well:
    // the key is then set and act refuses it, so pressing a disabled button does not open the card
    // under it.
    for (const Placed &p : parts)
        if (p.block->acts() && p.rect.adjusted(-2, -2, 2, 2).contains(pos))
            hit.key = p.block->key;
    return hit;
}

// Mouse, keyboard and context menu all end here. An empty key stands for the card itself, which
// reacts only if it opens something. The part is looked up afresh, so a button that was disabled
// or removed since the press does nothing.
void CardListView::act(int row, const QString &key)
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return;
    if (key.isEmpty()) {
        if (m_model->card(row, isCompact()).opens)
            Q_EMIT cardActivated(row);
        return;
    }
    const auto b = part(row, key);
    if (b && b->acts() && b->enabled)
        Q_EMIT actionTriggered(row, key);
}

// Keeps the view's and the delegate's idea of the focused part the same; setting one without the
// other would put the frame around a part that Enter does not act on.
void CardListView::setFocusedAction(const QString &key)
{
    m_focusKey = key;
    m_delegate->setFocusedPart(currentIndex(), key);
    viewport()->update();
}

void CardListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    // A key belongs to the card it was chosen on, so moving to another card starts with that card
    // as a whole.
    setFocusedAction({});
}

void CardListView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = {};
    if (event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    m_pressed = hitAt(event->position().toPoint());
    setFocus(Qt::MouseFocusReason);
    if (m_pressed.row >= 0) {
        // The order matters: changing the current card clears the focused part through
        // currentChanged, so the part is set afterwards.
        setCurrentIndex(m_model->index(m_pressed.row));
        setFocusedAction(m_pressed.key);
    }
    event->accept();
}

void CardListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click counts as a press of its own.
    mousePressEvent(event);
}

void CardListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    const Hit pressed = m_pressed;
    // Taken and cleared before anything is triggered, as a listener may change the list or open a
    // dialog before this method returns.
    m_pressed = {};
    const Hit released = hitAt(event->position().toPoint());
    setFocusedAction({});
    // Press and release must hit the same part of the same row. Pressing a button and letting go
    // elsewhere on the card therefore cancels the press and does not open the card.
    if (pressed.row >= 0 && released.row == pressed.row && released.key == pressed.key)
        act(pressed.row, pressed.key);
    event->accept();
}

void CardListView::mouseMoveEvent(QMouseEvent *event)
{
    const Hit hit = hitAt(event->position().toPoint());
    // The hand cursor shows over buttons, and over the rest of a card only if a click there would
    // open it.
    const bool pointing = hit.row >= 0 &&
                          (!hit.key.isEmpty() || m_model->card(hit.row, isCompact()).opens);
    viewport()->setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
    event->accept();
}

void CardListView::keyPressEvent(QKeyEvent *event)
{
    const int row = currentIndex().row();
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (row < 0)
            break;
        const QStringList keys = actionKeys(row);
        if (keys.isEmpty())
            break;
        // Forward is towards the line's end: right in left to right, left in right to left.
        const bool forward = (event->key() == Qt::Key_Right) == (layoutDirection() == Qt::LeftToRight);
        int at = int(keys.indexOf(m_focusKey)); // -1: the card itself
        // The card and its buttons form a ring in which -1 is the card. With two buttons, moving
        // forward goes from -1 to 0, to 1 and back to -1; moving backward from the card gives -2
        // and so lands on the last button, 1.
        at = forward ? at + 1 : at - 1;
        if (at < -1)
            at = int(keys.size()) - 1;
        if (at >= keys.size())
            at = -1;
        setFocusedAction(at < 0 ? QString() : keys.at(at));
        event->accept();
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (row >= 0) {
            act(row, m_focusKey);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        // The first Escape takes the focus from a button back to its card. With the card itself
        // focused the key is ignored, so a surrounding dialog can still use it.
        if (!m_focusKey.isEmpty()) {
            setFocusedAction({});
            event->accept();
            return;
        }
        event->ignore();
        return;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

void CardListView::contextMenuEvent(QContextMenuEvent *event)
{
    // Opened from the keyboard the menu belongs to the current card, wherever the mouse is; opened
    // by mouse, to the card under the pointer.
    const int row = event->reason() == QContextMenuEvent::Keyboard
                        ? currentIndex().row()
                        : indexAt(event->pos()).row();
    if (row < 0)
        return;
    const QStringList keys = actionKeys(row);
    if (keys.isEmpty())
        return;
    auto *menu = new QMenu(this);
    // popup returns while the menu is still open, so it cannot be deleted here; it deletes itself
    // on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("cardActionsMenu"));
    const QString id = m_model->idAt(row);
    for (const QString &key : keys) {
        const auto b = part(row, key);
        QAction *action = menu->addAction(b->accessibleName.isEmpty() ? b->text : b->accessibleName);
        action->setObjectName(key);
        if (b->kind == Block::Kind::toggle) {
            action->setCheckable(true);
            action->setChecked(b->checked);
        }
        // The row may move while the menu is open: act on the record, found again by its id.
        connect(action, &QAction::triggered, this, [this, id, key] {
            if (m_model)
                act(m_model->rowOfId(id), key);
        });
    }
    // A keyboard request has no useful pointer position, so the menu opens at the middle of the
    // current item.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard
                          ? viewport()->mapToGlobal(visualRect(m_model->index(row)).center())
                          : event->globalPos();
    menu->popup(at);
}

} // namespace admin::cardlist
