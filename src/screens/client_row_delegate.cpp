/*
 * Paints each transaction row as a rounded card whose height depends only on how many text lines
 * the row has. Both inputs come through the index: sizeHint reads the line count under LinesRole,
 * paint fetches the whole StatementRow under RowRole. The two must agree, since paint places
 * everything at fixed offsets and draws its optional lines under the same conditions that
 * ClientRowModel::lineCount counts. Nothing is cached here, so theme and language are looked up
 * again on every paint.
 */
#include "screens/client_row_delegate.h"

#include "l10n/app_localizations.h"
#include "l10n/list_text_helpers.h"
#include "providers/client_home_summary.h"
#include "screens/client_row_model.h"
#include "utils/bidi_text.h"
#include "widgets/active_locale.h"
#include "widgets/app_theme_applier.h"
#include "widgets/chip_row.h"
#include "widgets/themed_text.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

namespace {

const QColor kGreen = QColor::fromRgba(0xFF10B981);
const QColor kRed = QColor::fromRgba(0xFFEF4444);

QString fix(const QString &text)
{
    return ListTextHelpers::fixPersianText(text);
}

StatementRow rowOf(const QModelIndex &index)
{
    return index.data(ClientRowModel::RowRole).value<StatementRow>();
}

} // namespace

QSize ClientRowDelegate::sizeHint(const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    const int lines = index.data(ClientRowModel::LinesRole).toInt();
    // The text lines start 72 px below the row's top (4 margin, 10 padding, 58 for amount and
    // chips) and take 20 px each; the other 18 px of the 90 lie below the last line. Three lines
    // give 150, five give 190.
    return QSize(qMax(200, option.rect.width()), 90 + lines * 20);
}

void ClientRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    const StatementRow row = rowOf(index);
    const AppLocalizations l10n = catalogueOf(option.widget);
    const AppTheme &theme = AppThemeApplier::current();
    const Qt::LayoutDirection dir = option.direction;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setLayoutDirection(dir);
    const QRect card = option.rect.adjusted(4, 4, -4, -4);
    const bool pending = !row.confirmed;
    QColor fill = theme.card.colour.isValid() ? theme.card.colour : theme.scheme.surface;
    if (pending)
        fill = theme.isDark() ? QColor::fromRgba(0xFF422006) : QColor::fromRgba(0xFFFFFBEB);
    painter->setPen(QPen(withOpacity(theme.scheme.onSurface, 0.12), 1));
    painter->setBrush(fill);
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    // Two stored words count as a deposit; every other type is drawn as a withdrawal, in red with
    // an up arrow.
    const bool deposit = row.type == QStringLiteral("رسید") || row.type == QStringLiteral("واریز");
    const QColor colour = deposit ? kGreen : kRed;
    const QRect area = card.adjusted(14, 10, -14, -10);
    const QString amount =
        fix(ClientHomeSummary::formatCurrency(row.amount, l10n.localeName()) +
            QLatin1Char(' ') + row.currency);
    QFont amountFont = themedFont(15, 700);
    painter->setFont(amountFont);
    painter->setPen(colour);
    painter->drawText(QRect(area.left(), area.top(), area.width(), 24),
                      Qt::AlignLeading | Qt::AlignVCenter,
                      QFontMetrics(amountFont).elidedText(amount, Qt::ElideRight, area.width()));
    // Outlined, a lighter tint than the accountant's lists.
    ChipRow chips(*painter, area, area.top() + 28, dir);
    chips.add((deposit ? QStringLiteral("↓ ") : QStringLiteral("↑ ")) +
                  (deposit ? l10n.deposit() : l10n.withdrawal()),
              colour, 0.12, true);
    chips.add(row.statusText(), row.statusColour(), 0.12, true);
    int y = area.top() + 58;
    QFont body = themedFont(13, 400);
    // The labels are Persian in every language, so their lines read right to left.
    auto line = [&](const QString &label, const QString &value) {
        painter->setFont(body);
        const QRect r(area.left(), y, area.width(), 20);
        painter->setPen(theme.scheme.onSurface);
        // This direction stays set on the painter until restore(), so the amount, which aligns to
        // the leading edge, has to be drawn before the first of these lines.
        painter->setLayoutDirection(Qt::RightToLeft);
        // AlignAbsolute keeps AlignRight at the physical right; without it the right-to-left
        // painter would mirror the text to the left.
        painter->drawText(r, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter,
                          QFontMetrics(body).elidedText(fix(label) + QLatin1Char(' ') + BidiText::withTypedRuns(fix(value)),
                                                        Qt::ElideRight, r.width()));
        y += 20;
    };
    line(QStringLiteral("فرستنده:"), row.senderName);
    line(QStringLiteral("گیرنده:"), row.receiverName);
    // Tests for presence, not size: a received amount of zero still gets its line, as lineCount
    // counts it.
    if (row.receiverAmount) {
        QString value = ClientHomeSummary::formatCurrency(*row.receiverAmount, l10n.localeName());
        const QString currency = ListTextHelpers::getCurrencyText(row.receiverCurrency.value_or(QString()));
        if (!currency.isEmpty())
            value += QLatin1Char(' ') + currency;
        line(QStringLiteral("مبلغ گیرنده:"), value);
    }
    line(QStringLiteral("تاریخ:"), row.date);
    // Line breaks become spaces because the note has a single 20 px line to fit in.
    if (!row.note.trimmed().isEmpty())
        line(QStringLiteral("یادداشت:"), QString(row.note).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    painter->restore();
}
