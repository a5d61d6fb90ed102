/*
 * Turns the data of one transaction into a receipt card and stores it as a PNG in the temporary
 * folder. cardPlan decides which elements appear and in what order; renderReceipt turns each
 * element into a Block, measures the stack to learn the card's height, then creates the image and
 * paints into it; generateReceiptPngFor encodes the result and writes it under a random name.
 * Blocks keep the widths and heights found while measuring and reuse them while painting, so
 * measuring has to come first, with the same width. Failures come back as an empty plan, a null
 * image or nullopt, not as an exception from the generating functions.
 */
#include "documents/receipt_image_service.h"

#include "config/receipt_share_config.h"
#include "l10n/app_localizations.h"
#include "l10n/client_report_localizations.h"
#include "utils/app_fonts.h"
#include "utils/file_name_text.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Card colours.
const QColor kHeaderBlue(0xFF003C90);
const QColor kBorder(0xFFE2E8F0);
const QColor kPaleBlue(0xFFEFF6FF);
const QColor kLightBlueBorder(0xFFBFDBFE);
const QColor kBlue(0xFF1D4ED8);
const QColor kLabelGrey(0xFF64748B);
const QColor kValueInk(0xFF0F172A);
const QColor kFooterBand(0xFFF8FAFC);
const QColor kFooterGrey(0xFF64748B);
const QColor kFooterLightGrey(0xFF94A3B8);

constexpr qreal kCardWidth = ReceiptImageService::kLogicalWidth;
constexpr qreal kSidePadding = 18;

// Sizes are set in pixels, not points, so the card does not change with the screen's DPI.
// setPixelSize takes an integer, hence the rounding.
QFont cardFont(qreal pixelSize, QFont::Weight weight)
{
    QFont font(QString::fromLatin1(AppFonts::kInterfaceFamily));
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Removes every colon, not only a trailing one. Row and AddressCard add their own colon after the
// label, so a catalogue text that already carries one would otherwise show two.
QString withoutColons(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char(':'));
    return out.trimmed();
}

// A paragraph laid out for one width: the same layout measures and paints, so the card's
// height always matches what is drawn.
class Paragraph
{
public:
    Paragraph(const QString &text, const QFont &font, QColor colour, Qt::LayoutDirection direction,
              Qt::Alignment alignment)
        : m_layout(text, font), m_colour(colour)
    {
        // Context has already turned start and end into left and right. Without AlignAbsolute, Qt
        // would mirror left and right again for right-to-left text and put it on the wrong side.
        QTextOption option(alignment | Qt::AlignAbsolute);
        option.setTextDirection(direction);
        // A word longer than the line, such as a long number or an address without spaces, is
        // broken inside the word instead of running out of its box.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_layout.setTextOption(option);
        m_layout.setCacheEnabled(true);
    }

    // Breaks the text into lines of the given width, stacks them from y = 0 and returns the total
    // height. It may be called repeatedly: beginLayout drops the earlier lines, so the last call
    // decides what paint draws and what height returns.
    qreal layout(qreal width)
    {
        m_width = width;
        qreal y = 0;
        m_layout.beginLayout();
        for (;;) {
            QTextLine line = m_layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        m_layout.endLayout();
        m_height = y;
        return y;
    }

    // The width of the longest line if it were not wrapped.
    qreal naturalWidth()
    {
        // The huge width means only explicit line breaks split the text. It also replaces the
        // current layout, so callers must call layout with the real width before painting;
        // otherwise centred or right-aligned text would land far outside the card.
        layout(1e6);
        qreal widest = 0;
        for (int i = 0; i < m_layout.lineCount(); ++i)
            widest = std::max(widest, m_layout.lineAt(i).naturalTextWidth());
        return widest;
    }

    void paint(QPainter &painter, QPointF topLeft) const
    {
        painter.setPen(m_colour);
        m_layout.draw(&painter, topLeft);
    }

    qreal height() const { return m_height; }

private:
    QTextLayout m_layout;
    QColor m_colour;
    qreal m_width = 0;
    qreal m_height = 0;
};

// One vertical piece of the card body: measured for a width, then painted at a place.
struct Block
{
    virtual ~Block() = default;
    // Returns the height needed, inner padding included. Implementations store their column widths
    // here for paint, so the box later given to paint must have this same width and the returned
    // height.
    virtual qreal measure(qreal width) = 0;
    virtual void paint(QPainter &painter, const QRectF &box) = 0;
};

struct Gap final : Block
{
    explicit Gap(qreal size) : size(size) {}
    qreal measure(qreal) override { return size; }
    void paint(QPainter &, const QRectF &) override {}
    qreal size;
};

// Maps reading direction to sides, so blocks can speak of start and end only. For a box from 0 to
// 300 and w = 100, startSide begins at 0 in left-to-right cards and at 200 in right-to-left ones;
// endSide is the reverse. Both keep the top of the box, so callers centre vertically themselves.
struct Context
{
    Qt::LayoutDirection direction = Qt::LeftToRight;
    bool rtl() const { return direction == Qt::RightToLeft; }
    Qt::Alignment start() const { return rtl() ? Qt::AlignRight : Qt::AlignLeft; }
    Qt::Alignment end() const { return rtl() ? Qt::AlignLeft : Qt::AlignRight; }
    // The rectangle of width w at the start (or end) side of box.
    QRectF startSide(const QRectF &box, qreal w, qreal h) const
    {
        return rtl() ? QRectF(box.right() - w, box.top(), w, h) : QRectF(box.left(), box.top(), w, h);
    }
    QRectF endSide(const QRectF &box, qreal w, qreal h) const
    {
        return rtl() ? QRectF(box.left(), box.top(), w, h) : QRectF(box.right() - w, box.top(), w, h);
    }
};

// An invalid border colour, the default, means no outline. With one, the rectangle shrinks by half
// a unit on each side, because a pen 1 wide is centred on the edge and would otherwise spill
// outside the box.
void fillRounded(QPainter &painter, const QRectF &rect, qreal radius, QColor fill,
                 QColor border = QColor())
{
    painter.save();
    painter.setPen(border.isValid() ? QPen(border, 1) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(border.isValid() ? rect.adjusted(0.5, 0.5, -0.5, -0.5) : rect, radius,
                            radius);
    painter.restore();
}

// Title box: the shop name centred on pale blue.
struct TitleBox final : Block
{
    TitleBox(const QString &shop, const Context &ctx)
        : text(shop, cardFont(16, QFont::DemiBold), kValueInk, ctx.direction, Qt::AlignHCenter)
    {
    }
    // The 24 and 20 are the 12 at each side and the 10 above and below that paint uses as its text
    // offset; change them together.
    qreal measure(qreal width) override { return text.layout(width - 24) + 20; }
    void paint(QPainter &painter, const QRectF &box) override
    {
        fillRounded(painter, box, 12, kPaleBlue);
        text.paint(painter, box.topLeft() + QPointF(12, 10));
    }
    Paragraph text;
};

// "Label:" at the start side, the value taking the rest of the width and wrapping.
struct Row final : Block
{
    Row(const QString &labelText, const QString &valueText, const Context &ctx)
        : ctx(ctx),
          label(labelText + QLatin1Char(':'), cardFont(13, QFont::Normal), kLabelGrey,
                ctx.direction, ctx.start()),
          value(valueText, cardFont(14, QFont::Medium), kValueInk, ctx.direction, ctx.start())
    {
    }
    qreal measure(qreal width) override
    {
        // The label gets its natural width but at most 45% of the row, so a long label wraps
        // rather than squeezing out the value. The extra 1 keeps rounding from wrapping a label
        // that just fits. With a width of 300 and a label of 80, the label takes 81 and the value
        // 300 - 81 - 8 = 211.
        labelWidth = std::min(label.naturalWidth() + 1, width * 0.45);
        const qreal l = label.layout(labelWidth);
        // Because of the label's cap, the floor of 40 can only apply to rows narrower than about
        // 88. For wider rows this is the same value width that paint works out again.
        const qreal v = value.layout(std::max<qreal>(width - labelWidth - 8, 40));
        // The label sits on the value's first line: align the smaller text's centre there.
        return std::max(l, v) + 10;
    }
    void paint(QPainter &painter, const QRectF &box) override
    {
        // Takes back the 10 that measure added, as 5 above and 5 below, which is what separates
        // neighbouring rows in the stack.
        const QRectF inner = box.adjusted(0, 5, 0, -5);
        const QRectF labelBox = ctx.startSide(inner, labelWidth, label.height());
        const qreal valueWidth = inner.width() - labelWidth - 8;
        const QRectF valueBox = ctx.endSide(inner, valueWidth, value.height());
        label.paint(painter, labelBox.topLeft() + QPointF(0, 1.5));
        value.paint(painter, valueBox.topLeft());
    }
    Context ctx;
    Paragraph label;
    Paragraph value;
    qreal labelWidth = 0;
};

void drawArrow(QPainter &painter, const QRectF &box, bool down, QColor colour)
{
    // A stem with a chevron head, like the material arrow glyphs, at size 17.
    painter.save();
    QPen pen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    const qreal cx = box.center().x();
    const qreal top = box.top() + 2.5;
    const qreal bottom = box.bottom() - 2.5;
    painter.drawLine(QPointF(cx, top), QPointF(cx, bottom));
    // The tip is the end of the stem the arrow points to, and both strokes run back from it. In a
    // box of 17 whose top is 0, the stem goes from 2.5 to 14.5; pointing down, the tip is 14.5 and
    // the strokes end at 9.
    const qreal tip = down ? bottom : top;
    const qreal back = down ? tip - 5.5 : tip + 5.5;
    painter.drawLine(QPointF(cx, tip), QPointF(cx - 5.5, back));
    painter.drawLine(QPointF(cx, tip), QPointF(cx + 5.5, back));
    painter.restore();
}

// Amount panel: currency and amount (always left to right) at the start side, the direction
// chip at the end side; tinted green for a deposit, red for a withdrawal.
struct AmountPanel final : Block
{
    AmountPanel(const ReceiptImageData &data, const ClientReportLocalizations &texts,
                const AppLocalizations &app, const Context &ctx)
        : ctx(ctx), deposit(data.isDeposit),
          accent(data.isDeposit ? QColor(0xFF15803D) : QColor(0xFFB91C1C)),
          tint(data.isDeposit ? QColor(0xFFE8F7ED) : QColor(0xFFFFE8E8)),
          currency(data.currency, cardFont(13, QFont::Bold), accent, Qt::LeftToRight, Qt::AlignLeft),
          amount(data.amount, cardFont(25, QFont::Bold), accent, Qt::LeftToRight, Qt::AlignLeft),
          chip(data.isDeposit ? app.deposit() : app.withdrawal(), cardFont(12, QFont::Bold),
               Qt::white, ctx.direction, Qt::AlignLeft),
          accessibleLabel(texts.transactionAmount(data.isDeposit))
    {
    }
    qreal measure(qreal width) override
    {
        // The chip is measured first and keeps its full width on one line; currency and amount
        // share what remains. With a panel of 300 and a chip text of 50, the chip is 10 + 17 + 4 +
        // 50 + 10 = 91 and the group has 300 - 28 - 91 - 10 = 171. The currency may take up to
        // 68.4 of that; if it takes 31, the amount has 171 - 31 - 7 = 133 and wraps beyond it.
        chipTextWidth = chip.naturalWidth() + 1;
        chip.layout(chipTextWidth);
        chipWidth = 10 + 17 + 4 + chipTextWidth + 10;
        const qreal groupRoom = width - 28 - chipWidth - 10;
        currencyWidth = std::min(currency.naturalWidth() + 1, groupRoom * 0.4);
        currency.layout(currencyWidth);
        amountWidth = std::max<qreal>(groupRoom - currencyWidth - 7, 40);
        // Shrinks the room to the text's own width. The amount is left-aligned even in
        // right-to-left cards, so spare room on its right would push the group away from the
        // panel's start edge.
        amountWidth = std::min(amount.naturalWidth() + 1, amountWidth);
        amount.layout(amountWidth);
        chipHeight = std::max<qreal>(17, chip.height()) + 10;
        const qreal content = std::max({currency.height(), amount.height(), chipHeight});
        return content + 28;
    }
    void paint(QPainter &painter, const QRectF &box) override
    {
        fillRounded(painter, box, 12, tint);
        const QRectF inner = box.adjusted(14, 14, -14, -14);
        const qreal groupWidth = currencyWidth + 7 + amountWidth;
        // Only the group as a whole changes side with the direction; inside it the currency stays
        // left of the amount in every language.
        const QRectF group = ctx.startSide(inner, groupWidth, inner.height());
        currency.paint(painter, QPointF(group.left(), inner.center().y() - currency.height() / 2));
        amount.paint(painter, QPointF(group.left() + currencyWidth + 7,
                                      inner.center().y() - amount.height() / 2));

        QRectF chipBox = ctx.endSide(inner, chipWidth, chipHeight);
        chipBox.moveTop(inner.center().y() - chipHeight / 2);
        fillRounded(painter, chipBox, 9, accent);
        // Arrow then word, in reading order of the card.
        const QRectF content = chipBox.adjusted(10, 5, -10, -5);
        // Arrow and word are anchored to opposite ends of the chip's content, which measure made
        // 17 + 4 + text wide, so the 4 between them appears without being added here.
        const QRectF arrowBox = ctx.startSide(content, 17, content.height());
        drawArrow(painter, QRectF(arrowBox.left(), content.center().y() - 8.5, 17, 17), deposit,
                  Qt::white);
        const QRectF wordBox = ctx.endSide(content, chipTextWidth, chip.height());
        chip.paint(painter, QPointF(wordBox.left(), content.center().y() - chip.height() / 2));
    }
    Context ctx;
    bool deposit;
    // Must stay declared before the paragraphs: members are initialised in declaration order, and
    // currency and amount take accent as their colour in the constructor.
    QColor accent;
    QColor tint;
    Paragraph currency;
    Paragraph amount;
    Paragraph chip;
    QString accessibleLabel; // not drawn: the panel's accessibility label
    qreal currencyWidth = 0, amountWidth = 0, chipWidth = 0, chipTextWidth = 0, chipHeight = 0;
};

// A balance line: dot, text, direction chip.
struct BalanceLine final : Block
{
    // isZero is tested before isPositive for the colour, the tint and the word alike, so a zero
    // balance is grey and "settled" whatever isPositive says.
    BalanceLine(const ReceiptBalanceLine &line, const ClientReportLocalizations &texts,
                const Context &ctx)
        : ctx(ctx),
          colour(line.isZero ? QColor(0xFF64748B)
                             : (line.isPositive ? QColor(0xFF16A34A) : QColor(0xFFDC2626))),
          tint(line.isZero ? QColor(0xFFEEF2F8)
                           : (line.isPositive ? QColor(0xFFE9F7EF) : QColor(0xFFFDECEC))),
          text(line.text, cardFont(14, QFont::DemiBold), colour, ctx.direction, ctx.start()),
          word(line.isZero ? texts.settled() : (line.isPositive ? texts.creditor() : texts.debtor()),
               cardFont(12, QFont::Bold), colour, ctx.direction, Qt::AlignLeft)
    {
    }
    qreal measure(qreal width) override
    {
        wordWidth = word.naturalWidth() + 1;
        word.layout(wordWidth);
        chipWidth = wordWidth + 20;
        // The three eights are the dot, the space after it and the space before the chip. With a
        // width of 300 and a chip of 61, the text has 300 - 24 - 61 = 215 and wraps within that.
        textWidth = std::max<qreal>(width - 8 - 8 - 8 - chipWidth, 40);
        text.layout(textWidth);
        return std::max(text.height(), word.height() + 6);
    }
    void paint(QPainter &painter, const QRectF &box) override
    {
        // The height is the larger of text and chip, and dot, text and chip are all centred on
        // this one line. When the text wraps, the dot and the chip therefore sit at its middle,
        // not at its first line.
        const qreal cy = box.top() + std::max(text.height(), word.height() + 6) / 2;
        const QRectF dotBox = ctx.startSide(box, 8, 8);
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QRectF(dotBox.left(), cy - 4, 8, 8));
        painter.restore();
        // Cuts the dot's 8 and the 8 after it from the start side, which is the right edge in
        // right-to-left cards.
        const QRectF afterDot = ctx.rtl() ? box.adjusted(0, 0, -16, 0) : box.adjusted(16, 0, 0, 0);
        const QRectF textBox = ctx.startSide(afterDot, textWidth, text.height());
        text.paint(painter, QPointF(textBox.left(), cy - text.height() / 2));
        QRectF chipBox = ctx.endSide(box, chipWidth, word.height() + 6);
        chipBox.moveTop(cy - chipBox.height() / 2);
        fillRounded(painter, chipBox, 20, tint);
        word.paint(painter, QPointF(chipBox.left() + 10, chipBox.top() + 3));
    }
    Context ctx;
    // Must stay declared before text and word, which are constructed with it.
    QColor colour;
    QColor tint;
    Paragraph text;
    Paragraph word;
    qreal wordWidth = 0, chipWidth = 0, textWidth = 0;
};

// Stacks blocks with fixed gaps between them.
struct Stack : Block
{
    // Adds up the heights and remembers each one, since paint needs them to place the blocks. The
    // stack adds no space of its own: spacing comes from Gap blocks and from padding inside the
    // blocks.
    qreal measure(qreal width) override
    {
        heights.clear();
        qreal total = 0;
        for (auto &block : blocks) {
            heights.push_back(block->measure(width));
            total += heights.back();
        }
        return total;
    }
    void paint(QPainter &painter, const QRectF &box) override
    {
        qreal y = box.top();
        // Reads heights by block index, so a block added after the last measure would have no
        // height here. Measure again after any change to the list.
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            blocks[i]->paint(painter, QRectF(box.left(), y, box.width(), heights[i]));
            y += heights[i];
        }
    }
    std::vector<std::unique_ptr<Block>> blocks;
    std::vector<qreal> heights;
};

// A stack that is itself a block: the constructor only fills the list with heading, gaps and
// balance lines, while measuring and painting are inherited. This lets the card's body treat the
// whole section as one piece.
struct BalanceSection final : Stack
{
    BalanceSection(const ReceiptImageData &data, const ClientReportLocalizations &texts,
                   const Context &ctx)
    {
        struct Heading final : Block
        {
            Heading(const QString &t, const Context &ctx)
                : text(t, cardFont(13, QFont::Normal), kLabelGrey, ctx.direction, ctx.start())
            {
            }
            qreal measure(qreal width) override { return text.layout(width); }
            void paint(QPainter &painter, const QRectF &box) override
            {
                text.paint(painter, box.topLeft());
            }
            Paragraph text;
        };
        blocks.push_back(std::make_unique<Heading>(withoutColons(texts.netBalanceLabel()), ctx));
        blocks.push_back(std::make_unique<Gap>(6));
        for (int i = 0; i < data.balanceLines.size(); ++i) {
            if (i > 0)
                blocks.push_back(std::make_unique<Gap>(4));
            blocks.push_back(std::make_unique<BalanceLine>(data.balanceLines.at(i), texts, ctx));
        }
    }
};

// Pale blue box with a bold blue label above a text (description, note).
struct LabelledBox final : Block
{
    LabelledBox(const QString &labelText, const QString &body, const Context &ctx)
        : label(labelText, cardFont(13, QFont::Bold), kBlue, ctx.direction, ctx.start()),
          text(body, cardFont(14, QFont::Normal), kValueInk, ctx.direction, ctx.start())
    {
    }
    qreal measure(qreal width) override
    {
        return 12 + label.layout(width - 24) + 4 + text.layout(width - 24) + 12;
    }
    void paint(QPainter &painter, const QRectF &box) override
    {
        fillRounded(painter, box, 12, kPaleBlue);
        label.paint(painter, box.topLeft() + QPointF(12, 12));
        // Uses the label's laid-out height, so a label that wraps pushes the text down just as
        // measure counted it. With a label of 16 and a text of 34, the box is 12 + 16 + 4 + 34 +
        // 12 = 78 high and the text starts at 32.
        text.paint(painter, box.topLeft() + QPointF(12, 12 + label.height() + 4));
    }
    Paragraph label;
    Paragraph text;
};

// The mark is not mirrored: the caller moves the square to the card's start side, but the pin
// stays at its right and the dot at its left in both directions.
void drawLocationMark(QPainter &painter, const QRectF &square)
{
    painter.save();
    // Outlined map pin of size 23 at the square's top-right corner.
    const QRectF pin(square.right() - 23, square.top(), 23, 23);
    const qreal cx = pin.center().x();
    const qreal r = 6.5;
    const QPointF head(cx, pin.top() + 2 + r);
    QPainterPath path;
    path.moveTo(cx, pin.bottom() - 2);
    path.cubicTo(cx - 3, head.y() + r + 2, head.x() - r, head.y() + 4, head.x() - r, head.y());
    // Angles count counter-clockwise from the right, so starting at 180 and sweeping -180 goes
    // from the left side over the top to the right. The path thus runs from the tip up the left,
    // around the head and back down to the tip.
    path.arcTo(QRectF(head.x() - r, head.y() - r, 2 * r, 2 * r), 180, -180);
    path.cubicTo(head.x() + r, head.y() + 4, cx + 3, head.y() + r + 2, cx, pin.bottom() - 2);
    painter.setPen(QPen(kBlue, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.drawEllipse(head, 2.4, 2.4);
    // Filled dot of 8 at the bottom, 9 from the left edge.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBlue);
    painter.drawEllipse(QRectF(square.left() + 9, square.bottom() - 8, 8, 8));
    painter.restore();
}

struct AddressCard final : Block
{
    AddressCard(const QString &labelText, const QString &address, const Context &ctx)
        : ctx(ctx), text(labelText + QStringLiteral(": ") + address, cardFont(14, QFont::Medium),
                         kValueInk, ctx.direction, ctx.start())
    {
    }
    qreal measure(qreal width) override
    {
        // The mark's 25 and a gap of 7 come off the text's width, besides the padding of 12 at
        // each side. The minimum of 25 keeps the mark inside the card when the address is a single
        // short line.
        return std::max<qreal>(25, text.layout(width - 24 - 25 - 7)) + 24;
    }
    void paint(QPainter &painter, const QRectF &box) override
    {
        fillRounded(painter, box, 14, kPaleBlue, kLightBlueBorder);
        const QRectF inner = box.adjusted(12, 12, -12, -12);
        drawLocationMark(painter, ctx.startSide(inner, 25, 25));
        const QRectF textBox = ctx.endSide(inner, inner.width() - 25 - 7, text.height());
        text.paint(painter, textBox.topLeft());
    }
    Context ctx;
    Paragraph text;
};

struct Divider final : Block
{
    // Made of 8 above, the line of 1 and 8 below; paint relies on the same 8 to place the line.
    qreal measure(qreal) override { return 17; }
    void paint(QPainter &painter, const QRectF &box) override
    {
        painter.fillRect(QRectF(box.left(), box.top() + 8, box.width(), 1), kBorder);
    }
};

void drawBankIcon(QPainter &painter, const QRectF &box)
{
    // A bank building of size 30: roof, four columns, base.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Coordinates are written for a 30 by 30 grid and scaled by the box's width, so the box should
    // be square. The columns start at 5, 11, 17 and 23. The fill is white and needs a dark
    // background such as the header band.
    const qreal s = box.width() / 30.0;
    const QPointF o = box.topLeft();
    QPolygonF roof;
    roof << o + QPointF(15 * s, 2 * s) << o + QPointF(28 * s, 9 * s) << o + QPointF(2 * s, 9 * s);
    painter.drawPolygon(roof);
    for (int i = 0; i < 4; ++i)
        painter.drawRect(QRectF(o.x() + (5 + i * 6) * s, o.y() + 11 * s, 3 * s, 11 * s));
    painter.drawRect(QRectF(o.x() + 2 * s, o.y() + 24 * s, 26 * s, 3 * s));
    painter.restore();
}

// Takes the first image that loads: two resource paths, then a file path relative to the working
// directory. A null image is a valid answer; the header then draws the bank icon.
QImage loadLogo()
{
    for (const char *path : {":/icon/icon.png", ":/assets/icon/icon.png", "assets/icon/icon.png"}) {
        QImage image(QString::fromLatin1(path));
        if (!image.isNull())
            return image;
    }
    return {};
}

// Splits "en_US" into "en" and "US". value() gives an empty string for a part that is absent, so
// plain "en" is looked up with an empty second part rather than reading past the list.
std::optional<AppLocalizations> catalogueFor(const QString &localeName)
{
    const QStringList parts = localeName.split(QLatin1Char('_'));
    return AppLocalizations::lookup(parts.value(0), parts.value(1));
}

// The length of ten is also subtracted where generateReceiptPngFor cuts the stem, so change both
// together. If the folder allows names of 255 bytes, the stem keeps at most 255 - 1 - 10 - 4 =
// 240.
QString randomSuffix()
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString out;
    for (int i = 0; i < 10; ++i)
        out.append(QLatin1Char(digits[QRandomGenerator::system()->bounded(36)]));
    return out;
}

} // namespace

// Keeps only ASCII letters and digits, so no separator, dot or space from the shop name reaches
// the path. "Blue Shop 24" gives "receipt_BlueShop24"; a name written wholly in another script
// leaves nothing and gives "receipt_transaction".
QString ReceiptImageService::fileStem(const QString &shopName)
{
    static const QRegularExpression notAsciiAlnum(QStringLiteral("[^A-Za-z0-9]"));
    QString safe = shopName;
    safe.remove(notAsciiAlnum);
    return QStringLiteral("receipt_") + (safe.isEmpty() ? QStringLiteral("transaction") : safe);
}

QString ReceiptImageService::dateTimeLine(const ReceiptImageData &data)
{
    return data.time.isEmpty() ? data.date : data.date + QStringLiteral(" - ") + data.time;
}

QString ReceiptImageService::productWebAddress()
{
    QString address = ReceiptShareConfig::productWebAddress();
    address.remove(QRegularExpression(QStringLiteral("^https?://")));
    return address;
}

// Decides content and order without drawing, so it needs no graphical application. An unknown
// locale gives an empty list. The last field of each element is the gap above it, which
// renderReceipt turns into a Gap block.
QList<ReceiptCardElement> ReceiptImageService::cardPlan(const QString &localeName,
                                                       const ReceiptImageData &data)
{
    const std::optional<AppLocalizations> app = catalogueFor(localeName);
    if (!app)
        return {};
    const ClientReportLocalizations texts(*app);
    using Kind = ReceiptCardElement::Kind;
    QList<ReceiptCardElement> plan;
    const auto blank = [](const std::optional<QString> &t) { return !t || t->trimmed().isEmpty(); };
    const bool hasAddress = !data.address.trimmed().isEmpty();
    const bool hasBalance = !data.balanceLines.isEmpty();
    const ReceiptCardElement address{Kind::address, withoutColons(texts.addressLabel()),
                                     data.address, 12};

    plan.append({Kind::title, QString(), data.shopName, 0});
    plan.append({Kind::row, texts.dateAndTime(), dateTimeLine(data), 0});
    plan.append({Kind::row, withoutColons(texts.accountLabel()), data.accountName, 0});
    if (data.showAmountPanel)
        plan.append({Kind::amountPanel, texts.transactionAmount(data.isDeposit),
                     data.currency + QLatin1Char(' ') + data.amount, 10});
    // Receiver rows belong to withdrawals with a receiver name. The amount row is nested under the
    // name, so an amount without a name is not shown.
    if (!data.isDeposit && data.receiverName) {
        plan.append({Kind::row, app->receiver(), *data.receiverName, 0});
        if (data.receiverAmount)
            plan.append({Kind::row, app->receiverAmount(),
                         *data.receiverAmount + QStringLiteral("  ")
                             + data.receiverCurrency.value_or(QString()),
                         0});
    }
    // The balance has two possible places, above or below the description. The two conditions are
    // opposites on balanceBeforeDescription, so it appears at most once.
    if (data.balanceBeforeDescription && hasBalance)
        plan.append({Kind::balance, withoutColons(texts.netBalanceLabel()), QString(), 12});
    // The address goes here only if the balance comes first and addressAtEnd is off. The later
    // condition is the exact negation of this one, so a non-blank address appears exactly once
    // whichever flags are set.
    if (data.balanceBeforeDescription && !data.addressAtEnd && hasAddress)
        plan.append(address);
    plan.append({Kind::divider, QString(), QString(), 0});
    // A description that is present is used as it stands, even if blank, and only an absent one is
    // replaced by the generated sentence. The note differs: a blank note is left out.
    plan.append({Kind::description, withoutColons(texts.descriptionLabel()),
                 data.description ? *data.description
                                  : texts.transactionDescription(data.amountInWords, data.amount,
                                                                 data.currency, data.isDeposit),
                 0});
    if (!data.balanceBeforeDescription && hasBalance)
        plan.append({Kind::balance, withoutColons(texts.netBalanceLabel()), QString(), 12});
    if (!blank(data.note))
        plan.append({Kind::note, app->note(), *data.note, 12});
    if ((data.addressAtEnd || !data.balanceBeforeDescription) && hasAddress)
        plan.append(address);
    return plan;
}

QImage ReceiptImageService::renderReceipt(const QString &localeName, const ReceiptImageData &data)
{
    // Laying out and drawing text needs a QGuiApplication. With a console application, or none at
    // all, the result is a null image.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return {};
    const std::optional<AppLocalizations> app = catalogueFor(localeName);
    if (!app)
        return {};
    // Has to happen before any text is measured, because cardFont asks for the interface font by
    // its family name.
    AppFonts::registerBundled();
    const ClientReportLocalizations texts(*app);

    Context ctx;
    // English is the only language laid out left to right; every other catalogue gives a mirrored
    // card.
    ctx.direction = app->textLanguage() == TextLanguage::English ? Qt::LeftToRight
                                                                 : Qt::RightToLeft;

    // Body, top to bottom, as planned.
    Stack body;
    for (const ReceiptCardElement &element : cardPlan(localeName, data)) {
        if (element.gapBefore > 0)
            body.blocks.push_back(std::make_unique<Gap>(element.gapBefore));
        switch (element.kind) {
        case ReceiptCardElement::Kind::title:
            body.blocks.push_back(std::make_unique<TitleBox>(element.value, ctx));
            body.blocks.push_back(std::make_unique<Gap>(14));
            break;
        case ReceiptCardElement::Kind::row:
            body.blocks.push_back(std::make_unique<Row>(element.label, element.value, ctx));
            break;
        // This element and the balance are built from data itself, so the label and value the plan
        // holds for them are not what is drawn. A change of their text in cardPlan alone does not
        // reach the image.
        case ReceiptCardElement::Kind::amountPanel:
            body.blocks.push_back(std::make_unique<AmountPanel>(data, texts, *app, ctx));
            break;
        case ReceiptCardElement::Kind::balance:
            body.blocks.push_back(std::make_unique<BalanceSection>(data, texts, ctx));
            break;
        case ReceiptCardElement::Kind::address:
            body.blocks.push_back(std::make_unique<AddressCard>(element.label, element.value, ctx));
            break;
        case ReceiptCardElement::Kind::divider:
            body.blocks.push_back(std::make_unique<Divider>());
            break;
        case ReceiptCardElement::Kind::description:
        case ReceiptCardElement::Kind::note:
            body.blocks.push_back(std::make_unique<LabelledBox>(element.label, element.value, ctx));
            break;
        }
    }

    const qreal bodyWidth = kCardWidth - 2 * kSidePadding;
    // This pass fixes every block's widths and heights, and the image cannot be sized without it.
    // The body must be painted below with the same bodyWidth.
    const qreal bodyHeight = body.measure(bodyWidth);

    Paragraph appName(app->appName(), cardFont(32, QFont::Bold), Qt::white, ctx.direction,
                      Qt::AlignHCenter);
    // The logo takes 76 plus a margin of 1 at the right, so 80 keeps the name clear of it. The
    // same 80 at the left keeps the name centred on the card.
    appName.layout(kCardWidth - 2 * 80);
    Paragraph generatedBy(texts.generatedByVandriMel(), cardFont(12, QFont::Normal), kFooterGrey,
                          ctx.direction, Qt::AlignHCenter);
    Paragraph web(productWebAddress(), cardFont(12, QFont::Normal), kFooterLightGrey,
                  Qt::LeftToRight, Qt::AlignHCenter);
    const qreal footerWidth = kCardWidth - 2 * kSidePadding;
    // Besides giving the height, these layout calls prepare both footer texts for painting; the 10
    // and the 2 return there as offsets.
    const qreal footerHeight = 10 + generatedBy.layout(footerWidth) + 2 + web.layout(footerWidth) + 12;

    constexpr qreal headerHeight = 78;
    const qreal bodyTop = headerHeight + 16;
    const qreal footerTop = bodyTop + bodyHeight + 6 + 12;
    // Rounded up so that the last fraction of a unit is not cut off. With a body of 300.4,
    // footerTop is 94 + 300.4 + 18 = 412.4; a footer of 54 ends at 466.4 and the card is 467 high.
    const qreal cardHeight = std::ceil(footerTop + footerHeight);

    // The image is allocated in device pixels, and setDevicePixelRatio then lets all the painting
    // below use logical units.
    QImage image(int(kCardWidth * kPixelRatio), int(cardHeight * kPixelRatio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kPixelRatio);
    // A new QImage holds undefined pixels. Clearing it also leaves the corners outside the rounded
    // card transparent.
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setLayoutDirection(ctx.direction);

    const QRectF card(0, 0, kCardWidth, cardHeight);
    QPainterPath cardShape;
    cardShape.addRoundedRect(card, 20, 20);
    painter.fillPath(cardShape, Qt::white);
    painter.save();
    // Clips the rectangular header and footer bands to the card's rounded corners.
    painter.setClipPath(cardShape);

    // Header band; the logo stays at the right edge in every language.
    painter.fillRect(QRectF(0, 0, kCardWidth, headerHeight), kHeaderBlue);
    appName.paint(painter, QPointF(80, (headerHeight - appName.height()) / 2));
    const QRectF logoBox(kCardWidth - 76 - 1, (headerHeight - 76) / 2, 76, 76);
    const QImage logo = loadLogo();
    if (!logo.isNull()) {
        // Fits the logo into the box without distorting it, then centres it: one of 200 by 100 is
        // drawn as 76 by 38.
        const QSizeF fitted = QSizeF(logo.size()).scaled(logoBox.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(logoBox.center() - QPointF(fitted.width() / 2, fitted.height() / 2),
                                 fitted),
                          logo);
    } else {
        drawBankIcon(painter, QRectF(logoBox.center() - QPointF(15, 15), QSizeF(30, 30)));
    }

    body.paint(painter, QRectF(kSidePadding, bodyTop, bodyWidth, bodyHeight));

    // Footer band.
    painter.fillRect(QRectF(0, footerTop, kCardWidth, cardHeight - footerTop), kFooterBand);
    painter.fillRect(QRectF(0, footerTop, kCardWidth, 1), kBorder);
    generatedBy.paint(painter, QPointF(kSidePadding, footerTop + 10));
    web.paint(painter, QPointF(kSidePadding, footerTop + 10 + generatedBy.height() + 2));
    painter.restore();

    // Drawn last and after restore has lifted the clip, so the bands do not cover the outline. The
    // inset of 0.5 keeps the stroke inside the image.
    painter.setPen(QPen(kBorder, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    painter.end();
    return image;
}

// Uses the context only to find the locale, before anything is awaited, and does not need it
// afterwards. A lookup that throws ends in nullopt.
QCoro::Task<std::optional<ReceiptImageResult>>
ReceiptImageService::generateReceiptPng(const QObject *context, ReceiptImageData data)
{
    QString localeName;
    try {
        localeName = AppLocalizations::of(context).localeName();
    } catch (...) {
        co_return std::nullopt;
    }
    auto task = generateReceiptPngFor(localeName, std::move(data));
    co_return co_await task;
}

QCoro::Task<std::optional<ReceiptImageResult>>
ReceiptImageService::generateReceiptPngFor(QString localeName, ReceiptImageData data)
{
    try {
        const QImage image = renderReceipt(localeName, data);
        if (image.isNull())
            co_return std::nullopt;
        QByteArray bytes;
        {
            // The inner scope ends the buffer before bytes is inspected and written to disk.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (!image.save(&buffer, "PNG"))
                co_return std::nullopt;
        }
        if (bytes.isEmpty())
            co_return std::nullopt;

        // A new file every time: never replace a receipt that may not have been sent yet.
        // The toolkit answers nothing for a temporary folder that is named but missing (a
        // fresh account, a cleaned-up folder): it is made. Nothing at all named: never the root.
        QString dir = QDir::tempPath();
        if (dir.isEmpty())
            dir = QDir::cleanPath(qEnvironmentVariable("TMPDIR"));
        // The order of the tests matters: an empty or "." folder is refused before the file system
        // is touched, and mkpath runs only when the folder does not exist yet.
        if (dir.isEmpty() || dir == QLatin1String(".") || (!QFileInfo(dir).isDir() && !QDir().mkpath(dir)))
            co_return std::nullopt;
        // A long shop name is cut so that the name with its random part still fits the folder's
        // file system ("_" + ten characters + ".png" follow the stem).
        const QString stem =
            FileNameText::leftUtf8Bytes(fileStem(data.shopName),
                                        FileNameText::maxNameBytes(dir) - 1 - 10 - 4);
        // Retries only deal with a name that is already taken; each attempt draws a new suffix.
        for (int attempt = 0; attempt < 8; ++attempt) {
            const QString path = dir + QLatin1Char('/') + stem + QLatin1Char('_') + randomSuffix()
                                 + QStringLiteral(".png");
            QFile file(path);
            // NewOnly makes the open fail when the file exists instead of emptying it. If the name
            // is taken, another is tried; any other cause, such as a folder without write
            // permission, would fail for every name, so it gives up at once.
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                if (file.exists())
                    continue;
                co_return std::nullopt;
            }
            // A short write or a failed flush, for instance on a full disk, removes the partial
            // file, so a truncated PNG is neither returned nor left behind.
            if (file.write(bytes) != bytes.size() || !file.flush()) {
                file.close();
                file.remove();
                co_return std::nullopt;
            }
            file.close();
            co_return ReceiptImageResult::file(path);
        }
    } catch (...) {
    }
    // Reached when all eight names were taken or when something above threw; callers see the same
    // nullopt as for any other failure.
    co_return std::nullopt;
}
