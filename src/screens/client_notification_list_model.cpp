/*
 * Feeds a client's merged notifications to a list view and paints each entry as a card.
 * setEntries() hands the rows to the keyed base class, data() answers their texts and states by
 * role, and the delegate takes the whole entry from the model through at() instead of asking by
 * role. paint() passes a running top coordinate from the title to the message, while the footer
 * hangs from the card's bottom edge. heightOf() adds up the same constants without painting, so a
 * change to a part's height has to be made in both places.
 */
#include "screens/client_notification_list_model.h"

#include "l10n/app_localizations.h"
#include "utils/app_theme.h"
#include "utils/display_dates.h"
#include "widgets/app_theme_applier.h"
#include "widgets/notification_glyphs.h"
#include "widgets/own_direction_text.h"
#include "widgets/themed_text.h"

#include <QPainter>
#include <QStyle>

namespace {

// The text parts are placed in steps of these pixel values, not by font metrics. A larger font in
// one of the helpers needs a larger step here, or the parts overlap.
constexpr int kPad = 14;
constexpr int kTitle = 22;
constexpr int kLine = 19;
constexpr int kGap = 4;
constexpr int kFooter = 18;

// Decides both how a message is painted and how its height is counted. A regular notification of
// type "transaction" is laid out as a receipt too, though its title, read state and id still come
// from e.regular.
bool receiptStyle(const NotificationRules::ClientEntry &e)
{
    return e.isTransaction || e.regular.type == QLatin1String("transaction");
}

QString messageOf(const NotificationRules::ClientEntry &e)
{
    return e.isTransaction ? e.transaction.message : e.regular.message;
}

bool readOf(const NotificationRules::ClientEntry &e)
{
    return e.isTransaction ? e.transaction.isRead : e.regular.isRead;
}

// Where a card's texts go: the card, the text column beside the badge, and the row's
// direction, in which every rectangle is mirrored.
struct CardArea
{
    QRect row;
    Qt::LayoutDirection direction;
    QRect card;
    int left = 0;
    int width = 0;
    // Mirrors within the full row, not within the text column. In a row 400 wide from x 0, a
    // rectangle 40 wide at x 14 stays there left to right and moves to x 346 right to left.
    QRect visual(const QRect &r) const { return QStyle::visualRect(direction, row, r); }
};

// The title with its chip (when it has one) at the far end; answers where the message starts.
int paintTitleRow(QPainter *painter, const CardArea &area, int top, const QString &title,
                  const QString &chipText, const QColor &chipColour)
{
    const AppTheme &theme = AppThemeApplier::current();
    const int left = area.left;
    const int width = area.width;
    const QFont small = themedFont(11, 600);
    const QFontMetrics smallMetrics(small);
    int chipWidth = 0;
    if (!chipText.isEmpty()) {
        // Leaves 7 pixels on both sides of the text. The 8 added after drawing is the gap to the
        // title: a text 40 wide gives a chip of 54 and takes 62 from the title, so a column of 250
        // leaves it 188. Without a chip the title gets the whole width.
        chipWidth = smallMetrics.horizontalAdvance(chipText) + 14;
        const QRect chip = area.visual(QRect(left + width - chipWidth, top + 2, chipWidth,
                                             smallMetrics.height() + 4));
        painter->setPen(Qt::NoPen);
        painter->setBrush(NotificationRules::tintOf(chipColour));
        painter->drawRoundedRect(QRectF(chip), 6, 6);
        painter->setFont(small);
        painter->setPen(chipColour);
        painter->drawText(chip, Qt::AlignCenter, chipText);
        chipWidth += 8;
    }
    const QFont titleFont = themedFont(15, 700);
    painter->setFont(titleFont);
    painter->setPen(theme.scheme.onSurface);
    const QRect titleRect = area.visual(QRect(left, top, width - chipWidth, kTitle));
    // The service's texts keep their own direction (an English notice on a Dari screen).
    OwnDirectionText::draw(
        painter, titleRect, Qt::AlignVCenter | Qt::AlignLeading,
        QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, titleRect.width()));
    return top + kTitle + 4;
}

// A receipt's lines: a plain line bold, a label bold beside its value in grey; gaps between
// groups. Answers where the next part starts.
int paintReceiptLines(QPainter *painter, const CardArea &area, int top,
                      const QList<NotificationRules::ReceiptLine> &lines)
{
    const AppTheme &theme = AppThemeApplier::current();
    const int left = area.left;
    const int width = area.width;
    const QColor grey(0x6B, 0x72, 0x80);
    using K = NotificationRules::ReceiptLine::Kind;
    // A gap moves down 4 pixels and draws nothing, the other kinds take 19 whatever their text. A
    // plain line, a gap and a labelled line make 42, which heightOf() can work out from the kinds
    // alone.
    for (const auto &line : lines) {
        if (line.kind == K::gap) {
            top += kGap;
            continue;
        }
        const QRect lineRect = area.visual(QRect(left, top, width, kLine));
        if (line.kind == K::plain) {
            const QFont f = themedFont(13, 600);
            painter->setFont(f);
            painter->setPen(theme.scheme.onSurface);
            OwnDirectionText::draw(painter, lineRect, Qt::AlignVCenter | Qt::AlignLeading,
                                   QFontMetrics(f).elidedText(line.label, Qt::ElideRight,
                                                              width));
        } else {
            const QFont bold = themedFont(13, 700);
            const QFont regular = themedFont(13, 400);
            // The label has first claim on the column and the value gets what is left after a 4
            // pixel gap. The extra pixel keeps elidedText() from cutting a label that just fits.
            // When nothing is left, the value is dropped.
            const int labelWidth =
                qMin(width, QFontMetrics(bold).horizontalAdvance(line.label) + 1);
            const int valueWidth = width - labelWidth - 4;
            const QString value =
                line.value.isEmpty() || valueWidth <= 0
                    ? QString()
                    : QFontMetrics(regular).elidedText(line.value, Qt::ElideRight, valueWidth);
            // The label comes first in the line's own reading order: a Dari receipt on an
            // English screen has its value on the label's left, still from the screen's start.
            const bool reversed =
                OwnDirectionText::of(line.label).value_or(area.direction) != area.direction;
            const int valueShown =
                value.isEmpty() ? 0
                                : qMin(valueWidth, QFontMetrics(regular).horizontalAdvance(value) + 1);
            // In a column of 200, a label 60 wide and a value 40 wide give labelWidth 61,
            // valueWidth 135 and valueShown 41. In the screen's order the value starts at left +
            // 65. Reversed, the value starts at left in a box of just 41 and the label follows at
            // left + 45. With no value, a reversed label stays at left.
            const int labelLeft = reversed && valueShown > 0 ? left + valueShown + 4 : left;
            const int valueLeft = reversed ? left : left + labelWidth + 4;
            painter->setFont(bold);
            painter->setPen(theme.scheme.onSurface);
            OwnDirectionText::draw(painter, area.visual(QRect(labelLeft, top, labelWidth, kLine)),
                                   Qt::AlignVCenter | Qt::AlignLeading,
                                   QFontMetrics(bold).elidedText(line.label, Qt::ElideRight,
                                                                 labelWidth));
            if (!value.isEmpty()) {
                painter->setFont(regular);
                painter->setPen(grey);
                OwnDirectionText::draw(
                    painter,
                    area.visual(QRect(valueLeft, top, reversed ? valueShown : valueWidth, kLine)),
                    Qt::AlignVCenter | Qt::AlignLeading, value);
            }
        }
        top += kLine;
    }
    return top;
}

// Any other message: two lines at most, the rest cut with an ellipsis.
int paintPlainMessage(QPainter *painter, const CardArea &area, int top, const QString &message)
{
    const int width = area.width;
    const QColor grey(0x6B, 0x72, 0x80);
    const QFont f = themedFont(13, 400);
    painter->setFont(f);
    painter->setPen(grey);
    const QRect box = area.visual(QRect(area.left, top, width, 2 * kLine));
    const QFontMetrics metrics(f);
    // Two lines at most; the rest is cut with an ellipsis.
    QString shown = message.simplified();
    // Wrapping at words leaves the first line short, so a text as long as two full widths could
    // need a third line. Four average characters are held back for that: a width of 240 and an
    // average of 6 give 480 - 24 = 456 pixels.
    const int room = 2 * width - 4 * metrics.averageCharWidth();
    if (metrics.horizontalAdvance(shown) > room)
        shown = metrics.elidedText(shown, Qt::ElideRight, room);
    OwnDirectionText::draw(painter, box, Qt::AlignTop | Qt::AlignLeading | Qt::TextWordWrap,
                           shown);
    // Counts two lines even for a short message, because heightOf() reserves 2 * kLine for this
    // kind without measuring the text.
    return top + 2 * kLine;
}

} // namespace

void ClientNotificationListModel::setEntries(const QList<NotificationRules::ClientEntry> &entries)
{
    // The kind is part of the key so that equal ids stay apart: "7" becomes "transaction/7" in one
    // list and "notification/7" in the other.
    replaceRows(entries, [](const NotificationRules::ClientEntry &e) {
        return e.isTransaction ? QStringLiteral("transaction/") + e.transaction.id
                               : QStringLiteral("notification/") + e.regular.id;
    });
}

QVariant ClientNotificationListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto &e = at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return e.isTransaction ? e.transaction.title : e.regular.title;
    case Qt::AccessibleTextRole: {
        // What the row draws: a receipt's lines with their dates in the page's form.
        QString message = messageOf(e);
        // Uses the language last given to setLanguage(). The answer is the full message, without
        // the ellipsis that painting may put in.
        if (receiptStyle(e))
            message = DisplayDates::rewriteWritten(message, m_language);
        return (e.isTransaction ? e.transaction.title : e.regular.title) + QStringLiteral(". ") +
               message;
    }
    case EntryIdRole:
        return e.isTransaction ? e.transaction.id : e.regular.id;
    case UnreadRole:
        return !readOf(e);
    case TransactionRole:
        return e.isTransaction;
    default:
        return {};
    }
}

ClientNotificationDelegate::ClientNotificationDelegate(const AppLocalizations &l10n,
                                                       QObject *parent)
    : QStyledItemDelegate(parent), m_localeName(l10n.localeName())
{
    // These texts are fetched once, so a delegate keeps the language it was made with and a change
    // of language needs a new one. The type labels are looked up while painting, through
    // m_localeName.
    const NotificationTexts texts(l10n);
    m_important = texts.important();
    m_read = texts.read();
    m_accountant = texts.accountant();
}

// Depends on the entry alone, not on fonts or the row's width, so a caller can add up the heights
// of rows that were not painted yet.
int ClientNotificationDelegate::heightOf(const NotificationRules::ClientEntry &e)
{
    int message = 2 * kLine;
    if (receiptStyle(e)) {
        message = 0;
        // The language does not matter here, as just the kinds of the lines are counted. The
        // height fits what paint() draws as long as receiptLines() gives the same kinds of lines
        // in the page's language.
        for (const auto &line : NotificationRules::receiptLines(messageOf(e), TextLanguage::English))
            message += line.kind == NotificationRules::ReceiptLine::Kind::gap ? kGap : kLine;
    }
    const bool accountant = e.isTransaction && e.transaction.accountantName;
    // The 8 is the card's margin of 4 above and below, the 4 follows the title and the 6 goes
    // before the footer. A plain message gives 8 + 28 + 22 + 4 + 38 + 6 + 18 = 124. A receipt of
    // 42 with an accountant line gives 147.
    return 8 + 2 * kPad + kTitle + 4 + message + (accountant ? kLine : 0) + 6 + kFooter;
}

QSize ClientNotificationDelegate::sizeHint(const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    // The cast fails for another model class, a proxy included. Such a row gets a height of 100
    // and paint() leaves it blank.
    const auto *model = qobject_cast<const ClientNotificationListModel *>(index.model());
    const int width = option.rect.width() > 0 ? option.rect.width() : 320;
    return {width, model ? heightOf(model->at(index.row())) : 100};
}

void ClientNotificationDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ClientNotificationListModel *>(index.model());
    if (!model)
        return;
    const NotificationRules::ClientEntry &e = model->at(index.row());
    const AppLocalizations l10n = AppLocalizations::forLocaleName(m_localeName);
    const Qt::LayoutDirection dir = option.direction;
    const auto visual = [&](const QRect &r) { return QStyle::visualRect(dir, option.rect, r); };
    // The early return comes before save(), so save() and restore() stay paired. The painter needs
    // the direction as well, because Qt resolves AlignLeading and AlignTrailing by it.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setLayoutDirection(dir);

    const QRect card = option.rect.adjusted(0, 4, 0, -4);
    paintNotificationCardFrame(painter, option, card);

    const NotificationTypeStyle style =
        e.isTransaction ? NotificationRules::transactionTypeStyle(e.transaction.notificationType)
                        : NotificationRules::typeStyle(e.regular.type);
    const int tile = 40;
    painter->drawPixmap(visual(QRect(card.left() + kPad, card.top() + kPad, tile, tile)),
                        notificationBadgePixmap(style, tile));
    // Drawn after the tile so that it lies on top. It starts 7 pixels inside the tile's far edge
    // and 1 above its top, and the white outline sets it off from the tile.
    if (!readOf(e)) {
        painter->setPen(QPen(Qt::white, 1.5));
        painter->setBrush(NotificationRules::kUnreadDot);
        painter->drawEllipse(QRectF(
            visual(QRect(card.left() + kPad + tile - 7, card.top() + kPad - 1, 8, 8))));
    }

    CardArea area{option.rect, dir, card};
    area.left = card.left() + kPad + tile + 12;
    // right() is the last pixel inside the card: in a card 400 wide from x 0 the column starts at
    // 66 and is 399 - 14 - 66 = 319 wide.
    area.width = card.right() - kPad - area.left;
    const int left = area.left;
    const int width = area.width;
    int top = card.top() + kPad;

    // Title row with its badge at the far end.
    QString chipText;
    QColor chipColour;
    // A transaction notice shows its type's label, a regular notification has a chip only when
    // pinned. Otherwise the text stays empty and paintTitleRow() draws no chip.
    if (e.isTransaction) {
        chipText = NotificationRules::transactionTypeLabel(e.transaction.notificationType, l10n);
        chipColour = style.accent;
    } else if (e.regular.isPinned) {
        chipText = m_important;
        chipColour = NotificationRules::kImportant;
    }
    top = paintTitleRow(painter, area, top,
                        e.isTransaction ? e.transaction.title : e.regular.title, chipText,
                        chipColour);

    // The message.
    const QColor grey(0x6B, 0x72, 0x80);
    // The plain branch can read e.regular directly, since receiptStyle() is true for every
    // transaction notice.
    if (receiptStyle(e))
        top = paintReceiptLines(
            painter, area, top,
            NotificationRules::receiptLines(messageOf(e), textLanguageForLocaleName(m_localeName)));
    else
        top = paintPlainMessage(painter, area, top, e.regular.message);
    if (e.isTransaction && e.transaction.accountantName) {
        painter->setFont(themedFont(12, 500));
        painter->setPen(grey);
        painter->drawText(visual(QRect(left, top, width, kLine)), Qt::AlignVCenter | Qt::AlignLeading,
                          m_accountant + QStringLiteral(": ") + *e.transaction.accountantName);
        top += kLine;
    }

    // Measured from the bottom edge, so it relies on heightOf() having left room. In a row of 124
    // the card is 116 high, a plain message ends 78 below its top and the footer starts at 85.
    const QRect footer = visual(QRect(left, card.bottom() - kPad - kFooter + 2, width, kFooter));
    painter->setFont(themedFont(11, 600));
    painter->setPen(QColor(0x9C, 0xA3, 0xAF));
    // The solar date is Dari text ("۲۴ قوس ۱۴۰۵"): in its own order on an English screen too,
    // where it read "۲۴ ۱۴۰۵ قوس".
    OwnDirectionText::draw(painter, footer, Qt::AlignVCenter | Qt::AlignLeading,
                           NotificationRules::clientDate(e.createdAt()));
    // Shares the footer's rectangle with the date, at the opposite end.
    if (readOf(e)) {
        painter->setPen(NotificationRules::kReadGreen);
        painter->drawText(footer, Qt::AlignVCenter | Qt::AlignTrailing, m_read);
    }
    painter->restore();
}
