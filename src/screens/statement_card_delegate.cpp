/*
 * Draws a statement row as a card straight onto the view's painter, with no child widgets. paint
 * takes the row from the model, fills the card, then places the badge, text and menu dots in
 * rectangles computed left to right and mirrored inside the card for right-to-left. Text runs
 * downwards from fixed offsets, so sizeHint's constant height and the offsets in paint have to
 * change together.
 */
#include "screens/statement_card_delegate.h"

#include "documents/client_statement.h"
#include "l10n/app_localizations.h"
#include "l10n/client_report_localizations.h"
#include "l10n/list_text_helpers.h"
#include "screens/statement_row_model.h"
#include "utils/app_colors.h"
#include "utils/bidi_text.h"
#include "widgets/active_locale.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"
#include "widgets/chip_row.h"
#include "widgets/themed_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace {

const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kRed(0xC6, 0x28, 0x28);
const QColor kOrange = QColor::fromRgba(0xFFFF9800);

// Height of the whole item; cardRect takes 4 from top and bottom, which leaves a card of 168. The
// fullest row has five label lines and ends at 8 + 56 + 5 * 20 = 164, so a sixth line would need a
// greater height.
constexpr int kCardHeight = 176;
constexpr int kMenuSize = 32;

QString fix(const QString &text)
{
    return ListTextHelpers::fixPersianText(text);
}

} // namespace

QSize StatementCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The floor of 200 gives a usable width when the option carries an empty or very narrow
    // rectangle.
    return QSize(qMax(200, option.rect.width()), kCardHeight);
}

void StatementCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    // A proxy model between the view and the rows would fail this cast, and its items would stay
    // blank.
    const auto *model = qobject_cast<const StatementRowModel *>(index.model());
    if (!model)
        return;
    const StatementRow &row = model->at(index.row());
    const AppLocalizations l10n = catalogueOf(option.widget);
    const ClientReportLocalizations texts = l10n.clientReport();
    const AppTheme &theme = AppThemeApplier::current();
    const Qt::LayoutDirection dir = option.direction;
    // Saved only after the early return, so each save meets the restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // drawText resolves AlignLeading by the painter's direction, so the text lines need no
    // mirroring of their own.
    painter->setLayoutDirection(dir);
    const QRect card = cardRect(option.rect);
    const bool pending = !row.confirmed;
    QColor fill = theme.card.colour.isValid() ? theme.card.colour : theme.scheme.surface;
    if (pending) {
        // Orange, one part in ten over the card colour.
        fill = QColor::fromRgbF(kOrange.redF() * 0.1 + fill.redF() * 0.9,
                                kOrange.greenF() * 0.1 + fill.greenF() * 0.9,
                                kOrange.blueF() * 0.1 + fill.blueF() * 0.9);
    }
    painter->setPen(QPen(withOpacity(theme.scheme.onSurface, 0.12), 1));
    painter->setBrush(fill);
    // The half pixel inset centres the 1 px pen inside the card's edge pixels, which keeps the
    // outline sharp and unclipped.
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(withOpacity(theme.scheme.primary, 0.6), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 12, 12);
    }

    const bool in = row.isIncoming();
    const QColor direction = in ? kGreen : kRed;
    // Given for left to right and mirrored by visualRect: in a card 300 wide starting at 0, the
    // badge begins at 10, or at 300 - 10 - 32 = 258 in right-to-left.
    const QRect badge =
        QStyle::visualRect(dir, card, QRect(card.left() + 10, card.top() + 10, 32, 32));
    painter->setPen(Qt::NoPen);
    painter->setBrush(withOpacity(direction, 0.15));
    painter->drawEllipse(badge);
    paintAppIcon(*painter, QRectF(badge).adjusted(6, 6, -6, -6),
                 in ? AppIcon::arrowDropDown : AppIcon::arrowDropUp, direction);

    // Keeps 50 free for the badge and 46 for the menu, so a card 300 wide leaves 204 for text.
    const QRect textArea =
        QStyle::visualRect(dir, card,
                           QRect(card.left() + 50, card.top() + 8,
                                 card.width() - 50 - kMenuSize - 14, card.height() - 16));
    const QColor text = theme.scheme.onSurface;
    const QColor secondary = AppColors::textSecondaryThemed(theme.brightness);

    // First line: the amount, then the chips below it (narrow cards have no room beside).
    const QString amount = fix(ClientStatement::listFormatCurrency(row.amount) + QLatin1Char(' ') +
                               ClientStatement::listLocalizedCurrency(row.currency, l10n));
    QFont amountFont = themedFont(15, 700);
    painter->setFont(amountFont);
    painter->setPen(direction);
    const QRect amountRect(textArea.left(), textArea.top(), textArea.width(), 24);
    painter->drawText(
        amountRect, Qt::AlignLeading | Qt::AlignVCenter,
        QFontMetrics(amountFont).elidedText(amount, Qt::ElideRight, amountRect.width()));
    ChipRow chips(*painter, textArea, textArea.top() + 28, dir);
    chips.add(ClientStatement::listTypeText(row.type, l10n), direction);
    chips.add(ClientStatement::listStatusText(row.statusText(), l10n), row.statusColour());

    int y = textArea.top() + 56;
    QFont body = themedFont(13, 400);
    // Draws one elided line and moves y on by 20. As y is shared by reference, a line that is left
    // out leaves no gap, and the order of the calls is the order on the card.
    auto line = [&](const QString &label, const QString &value, const QColor &colour) {
        painter->setFont(body);
        painter->setPen(colour);
        const QRect r(textArea.left(), y, textArea.width(), 20);
        const QString joined = fix(label) + QLatin1Char(' ') + BidiText::withTypedRuns(fix(value));
        painter->drawText(r, Qt::AlignLeading | Qt::AlignVCenter,
                          QFontMetrics(body).elidedText(joined, Qt::ElideRight, r.width()));
        y += 20;
    };
    line(texts.senderLabel(), row.senderName, text);
    line(texts.receiverLabel(), row.receiverName, text);
    if (row.receiverAmount) {
        QString value = ClientStatement::listFormatCurrency(*row.receiverAmount);
        const QString currency =
            ClientStatement::listCurrencyText(row.receiverCurrency.value_or(QString()), l10n);
        // Without a currency text the amount stands alone, with no trailing space.
        if (!currency.isEmpty())
            value += QLatin1Char(' ') + currency;
        line(texts.receiverAmountLabel(), value, text);
    }
    line(texts.dateLabel(), row.date, secondary);
    // Line breaks become spaces because the note has a single 20 px line to fit in.
    line(texts.noteLabel(), QString(row.note).replace(QLatin1Char('\n'), QLatin1Char(' ')),
         secondary);

    const QRect menu = QStyle::visualRect(
        dir, card, QRect(card.right() - kMenuSize - 6, card.top() + 8, kMenuSize, kMenuSize));
    painter->setPen(Qt::NoPen);
    painter->setBrush(secondary);
    for (int i = -1; i <= 1; ++i)
        painter->drawEllipse(QPointF(menu.center().x(), menu.center().y() + i * 6), 2, 2);
    painter->restore();
}
