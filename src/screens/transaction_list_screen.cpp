/*
 * Shows the transactions as a searchable, filterable list of cards and starts adding, editing,
 * deleting and sharing from it. The loader holds the loaded transactions and the scope, m_filter
 * holds the search text and filters, and refresh() derives the rows, banner, count and visible
 * page from the two. Handlers therefore change one of them first and call refresh() after, while
 * the loader's changed signal leads there by itself. The card delegate paints a row and also tells
 * where its menu mark lies, which the click handler asks before opening the menu. Coroutines check
 * that the screen still exists after each wait before they touch it.
 */
#include "screens/transaction_list_screen.h"

#include "config/support_contacts.h"
#include "documents/transaction_receipt.h"
#include "l10n/accounting_localizations.h"
#include "l10n/app_localizations.h"
#include "l10n/transaction_localizations.h"
#include "providers/auth_provider.h"
#include "providers/date_filter_service.h"
#include "providers/permission_provider.h"
#include "providers/transaction_deletion.h"
#include "screens/edit_transaction_screen.h"
#include "utils/afghan_calendar.h"
#include "utils/app_colors.h"
#include "utils/bidi_text.h"
#include "utils/owned_task.h"
#include "utils/persian_number_utils.h"
#include "utils/theme_style.h"
#include "utils/transaction_display_text.h"
#include "widgets/active_locale.h"
#include "widgets/app_bar.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/back_control.h"
#include "widgets/bottom_sheet.h"
#include "widgets/chip_row.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/content_width.h"
#include "widgets/date_filter_sheet.h"
#include "widgets/dialog_presenter.h"
#include "widgets/page_stack.h"
#include "widgets/parts.h"
#include "widgets/receipt_share_dialog.h"
#include "widgets/screen_guard.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

using WidgetParts::barButton;

// One holder shared by all instances of the screen, created on first use. An empty function in it
// means that the standard sharing dialog is used.
TransactionListScreen::ReceiptSharer &receiptSharer()
{
    static TransactionListScreen::ReceiptSharer sharer;
    return sharer;
}

// Fixed colours, the same in both themes: green marks a deposit or a confirmed status, red a
// withdrawal, and orange a status other than confirmed.
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kRed(0xC6, 0x28, 0x28);
const QColor kOrange(0xEF, 0x6C, 0x00);

// Leaves room for the fullest card. The 4 px inset on both sides leaves 142 px of the 150; the
// fifth text line starts 8 + 30 + 4 × 21 = 122 px below the card's top and is 20 px high, so it
// ends exactly at 142. Another line or a larger step needs a larger height here.
constexpr int kCardHeight = 150;
constexpr int kMenuSize = 32;

// The receiving leg of an internal transfer holds the transfer the other way round (its sender
// is the client whose account it credits): the card names who paid and who received, as the
// paying leg does.
bool isReceivingLeg(const Transaction &t)
{
    // The name must be present and not blank, because senderName() dereferences it on the strength
    // of this test alone. A receiving leg without a usable name is worded like an ordinary
    // transaction.
    return t.transferLeg == QLatin1String("Receiver") && t.receiverName &&
           !t.receiverName->trimmed().isEmpty();
}

QString senderName(const Transaction &t)
{
    // The sides are swapped here: the stored receiver is the one who paid, so it is named as the
    // sender. receiverLine() makes the opposite swap, and the two must stay in step or a card
    // would name one party twice.
    if (isReceivingLeg(t))
        return transactionClientDisplayName(*t.receiverName, t.receiverFatherName.value_or(QString()));
    const QString father = t.senderFatherName.value_or(QString()).trimmed();
    // A missing or blank father's name leaves the bare name, so no dangling " - " appears.
    return father.isEmpty() ? t.senderName : t.senderName + QStringLiteral(" - ") + father;
}

// The receiver line and whether it is drawn in italics, grey or not at all.
struct ReceiverLine
{
    QString text;
    // Empty when the transaction has no receiver amount; paint() then leaves out that line and the
    // following ones move up.
    QString amount;
    bool italic = false;
    bool grey = false;
};

// Chooses the wording and style of the receiver's part of the card. No value means that the card
// gets neither a receiver line nor a receiver amount line, which happens when the name that the
// receiver type calls for is missing.
std::optional<ReceiverLine> receiverLine(const Transaction &t, const AppLocalizations &l10n)
{
    const QString amount =
        t.receiverAmount ? l10n.receiverAmountValue(t.formattedReceiverAmount()) : QString();
    // Tested before the receiver type, since on a receiving leg that type describes the stored
    // receiver, who is the payer here. The stored sender fills the receiver line instead.
    if (isReceivingLeg(t)) {
        const QString father = t.senderFatherName.value_or(QString()).trimmed();
        return ReceiverLine{l10n.receiverValueLabel(father.isEmpty()
                                                        ? t.senderName
                                                        : t.senderName + QStringLiteral(" - ") + father),
                            amount, false, false};
    }
    switch (t.receiverType) {
    case ReceiverType::Client:
        if (!t.receiverName)
            return std::nullopt;
        return ReceiverLine{l10n.receiverValueLabel(transactionClientDisplayName(
                                *t.receiverName, t.receiverFatherName.value_or(QString()))),
                            amount, false, false};
    case ReceiverType::Other:
        if (!t.customReceiverName)
            return std::nullopt;
        // Italics set a custom receiver name apart from a registered client's.
        return ReceiverLine{l10n.receiverValueLabel(localizedTransactionParty(*t.customReceiverName,
                                                                              l10n.localeName())),
                            amount, true, false};
    case ReceiverType::Unspecified:
        return ReceiverLine{l10n.receiverNotSpecified(), amount, true, true};
    }
    // Reached only by a value that none of the cases above names; the card then simply has no
    // receiver line.
    return std::nullopt;
}

// Paints one transaction as a card: badge, type and status chips, amount, parties, date and
// note, and the menu button at the end of the first row.
class TransactionCardDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The inset of 4 px on each side puts a gap of 8 px between two neighbouring cards. Painting
    // and click testing both start from this rectangle.
    static QRect cardRect(const QRect &itemRect) { return itemRect.adjusted(4, 4, -4, -4); }
    // The one source for the place of the menu mark: paint() draws the dots in it and the list's
    // click handler tests the cursor against it. The box is worked out for left-to-right and then
    // mirrored. In an item 400 px wide at x = 0 the card runs from 4 to 395, so the box covers 357
    // to 388, and in a right-to-left layout 11 to 42.
    static QRect menuRect(const QRect &itemRect, Qt::LayoutDirection direction)
    {
        const QRect card = cardRect(itemRect);
        const QRect box(card.right() - kMenuSize - 6, card.top() + 8, kMenuSize, kMenuSize);
        return QStyle::visualRect(direction, card, box);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The height must not depend on the row, because the list is told that all items have the
        // same size. The width follows the view but does not fall below 200.
        return QSize(qMax(200, option.rect.width()), kCardHeight);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The painter works on its own copy of the record, taken out of the model's variant.
        const Transaction t =
            index.data(TransactionListModel::TransactionRole).value<Transaction>();
        const AppLocalizations l10n = catalogueOf(option.widget);
        const AppTheme &theme = AppThemeApplier::current();
        const Qt::LayoutDirection dir = option.direction;
        // The view uses the same painter for the other rows, so the pen, brush, font and layout
        // direction set here have to be undone by the restore() at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Text lines take the page's direction, so a label stays before a Latin name.
        painter->setLayoutDirection(dir);
        const QRect card = cardRect(option.rect);
        painter->setPen(QPen(withOpacity(theme.scheme.onSurface, 0.12), 1));
        painter->setBrush(theme.scheme.surface);
        // The half pixel inset centres the 1 px outline on whole pixels; without it antialiasing
        // would spread the line over two.
        painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        // The base class's painting is not called, so this ring is what shows keyboard users which
        // card is the current one.
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(withOpacity(theme.scheme.primary, 0.6), 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 12, 12);
        }

        const bool deposit = t.type == TransactionType::Deposit;
        const QColor typeColour = deposit ? kGreen : kRed;
        // Badge at the start.
        const QRect badge =
            QStyle::visualRect(dir, card, QRect(card.left() + 10, card.top() + 10, 36, 36));
        painter->setPen(Qt::NoPen);
        painter->setBrush(withOpacity(typeColour, 0.15));
        painter->drawEllipse(badge);
        painter->setPen(QPen(typeColour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = QRectF(badge).center();
        // The sign turns one drawing into two arrows. For a deposit dy is 7: the shaft ends 7 px
        // below the centre and the barbs start at 7 - 5 = 2 px below it, so the arrow points down.
        // For a withdrawal dy is -7, the tip lies 7 px above the centre and the barbs start 2 px
        // above it, so it points up.
        const qreal dy = deposit ? 7 : -7;
        painter->drawLine(QPointF(c.x(), c.y() - dy), QPointF(c.x(), c.y() + dy));
        painter->drawLine(QPointF(c.x() - 5, c.y() + dy - (deposit ? 5 : -5)),
                          QPointF(c.x(), c.y() + dy));
        painter->drawLine(QPointF(c.x() + 5, c.y() + dy - (deposit ? 5 : -5)),
                          QPointF(c.x(), c.y() + dy));

        // Text column between the badge and the card's end.
        const QRect textArea =
            QStyle::visualRect(dir, card,
                               QRect(card.left() + 56, card.top() + 8,
                                     card.width() - 56 - kMenuSize - 14, card.height() - 16));
        // Leading follows the painter's layout direction set above, so the lines begin at the
        // right edge in a right-to-left page without a separate case.
        const Qt::Alignment start = Qt::AlignLeading | Qt::AlignVCenter;
        QFont bodyFont = themedFont(13, 400);
        QFont amountFont = themedFont(15, 700);
        const QColor text = theme.scheme.onSurface;
        const QColor secondary = AppColors::textSecondaryThemed(theme.brightness);

        // First row: chips at the start, amount at the end.
        ChipRow chips(*painter, textArea, textArea.top() + 2, dir);
        chips.add(localizedName(t.type, l10n), typeColour);
        // Every status other than confirmed takes the orange of an open transaction.
        chips.add(localizedName(t.status, l10n), t.status == Status::Confirmed ? kGreen : kOrange);
        // The chips' widths depend on the language, so the amount can only be placed once both
        // have been added.
        const int x = chips.extent();
        const QString amount = PersianNumberUtils::formatNumber(t.senderAmount) + QLatin1Char(' ') +
                               localizedName(t.senderCurrency, l10n);
        // The amount gets what the chips leave over: with a text area 290 px wide and chips taking
        // 120, it has 170. The rectangle is worked out left-to-right and mirrored inside the text
        // area just below, and a longer amount is cut with an ellipsis instead of running over the
        // chips.
        const QRect amountRect(textArea.left() + x, textArea.top(), textArea.width() - x, 26);
        painter->setFont(amountFont);
        painter->setPen(typeColour);
        const QRect amountBox = QStyle::visualRect(dir, textArea, amountRect);
        painter->drawText(
            amountBox, Qt::AlignTrailing | Qt::AlignVCenter,
            QFontMetrics(amountFont).elidedText(amount, Qt::ElideRight, amountBox.width()));

        // Starts the text lines below the first row, which is 26 px high, with 4 px between them.
        int y = textArea.top() + 30;
        // Draws one line and moves y down by 21 px for the next. Since y is captured by reference,
        // a line that is left out leaves no hole. The text is measured with the same font it is
        // drawn in, italics included, or the ellipsis would come at the wrong width. The text area
        // is already mirrored, so the line's rectangle needs no further turning.
        auto line = [&](const QString &value, const QColor &colour, bool italic) {
            QFont f = bodyFont;
            f.setItalic(italic);
            painter->setFont(f);
            painter->setPen(colour);
            const QRect r(textArea.left(), y, textArea.width(), 20);
            painter->drawText(r, start,
                              QFontMetrics(f).elidedText(BidiText::withTypedRuns(value), Qt::ElideRight,
                                                         r.width()));
            y += 21;
        };
        line(l10n.senderValueLabel(senderName(t)), text, false);
        // The receiver's amount repeats the style of the receiver's line, so the two read as one
        // entry.
        if (const auto receiver = receiverLine(t, l10n)) {
            line(receiver->text, receiver->grey ? secondary : text, receiver->italic);
            if (!receiver->amount.isEmpty())
                line(receiver->amount, receiver->grey ? secondary : text, receiver->italic);
        }
        line(AfghanCalendar::toAfghanDate(t.dateTime), secondary, false);
        // Line breaks become spaces because a note has just one line on the card. The replacement
        // edits a copy, as the record itself is const here.
        if (t.note && !t.note->trimmed().isEmpty())
            line(QString(*t.note).replace(QLatin1Char('\n'), QLatin1Char(' ')), secondary, false);

        // Menu button.
        const QRect menu = menuRect(option.rect, dir);
        painter->setPen(Qt::NoPen);
        painter->setBrush(secondary);
        // Three dots 6 px apart, at -6, 0 and +6 from the middle of the same box that the click
        // handler tests.
        for (int i = -1; i <= 1; ++i)
            painter->drawEllipse(QPointF(menu.center().x() + i * 6, menu.center().y()), 2, 2);
        painter->restore();
    }
};

} // namespace

// The order matters. The loader and the model must exist before build(), which hands the model to
// the view; the labels must exist before retranslate() and refresh() fill them. The changed signal
// is connected before the first load starts, so that no news from it is missed.
TransactionListScreen::TransactionListScreen(AuthProvider *auth, PermissionProvider *permissions,
                                             TransactionListLoader::PageReader reader,
                                             QWidget *parent)
    : QWidget(parent), m_auth(auth), m_permissions(permissions)
{
    setObjectName(QStringLiteral("transactionListScreen"));
    // The three helpers are children of the screen and go when it goes, which is why a coroutine
    // that finds the screen gone must not touch them either.
    m_loader = new TransactionListLoader(std::move(reader), this);
    m_deletion = new TransactionDeletion(TransactionDeletion::Sources::standard(true), this);
    m_model = new TransactionListModel(this);
    build();
    retranslate();
    connect(m_loader, &TransactionListLoader::changed, this, &TransactionListScreen::refresh);
    refresh();
    OwnedTask::start(this, m_loader->loadTransactions(), "loadTransactions");
}

TransactionListScreen::~TransactionListScreen() = default;

void TransactionListScreen::setReceiptSharer(ReceiptSharer sharer)
{
    // The replacement holds for every list screen from its next receipt on. Passing an empty
    // function brings the standard dialog back.
    receiptSharer() = std::move(sharer);
}

// Creates the widgets once, in the order in which they stand from top to bottom. Most texts, icons
// and colours are left out here and set by retranslate() and refresh(), which run again when the
// language or the theme changes.
void TransactionListScreen::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    addAppBar(column);

    auto *body = new QWidget(this);
    auto *inner = new QVBoxLayout(body);
    inner->setContentsMargins(12, 12, 12, 12);
    inner->setSpacing(10);
    m_search = new QLineEdit(body);
    m_search->setObjectName(QStringLiteral("transactionSearch"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(40);
    m_search->setMinimumWidth(60);
    // Filters at each keystroke, and also when the clear button empties the field. It works on the
    // transactions already loaded and starts no load of its own.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter.searchQuery = text;
        refresh();
    });
    inner->addWidget(m_search);

    addFilterBanner(body, inner);
    m_errorBar = new QFrame(body);
    // The style sheet in retranslate() selects this frame by its object name to colour the
    // message; a new name has to be changed there too.
    m_errorBar->setObjectName(QStringLiteral("transactionLoadError"));
    m_errorBar->setProperty("card", true);
    auto *errorRow = new QHBoxLayout(m_errorBar);
    m_errorText = new QLabel(m_errorBar);
    m_errorText->setWordWrap(true);
    StartAlignment::apply(m_errorText);
    errorRow->addWidget(m_errorText, 1);
    inner->addWidget(m_errorBar);

    addHeader(body, inner);
    addScopeChips(body, inner);
    addListStack(body, inner);
    m_add = new QPushButton(body);
    // The same name is used by the style sheet in retranslate(), which gives the button its round,
    // filled look.
    m_add->setObjectName(QStringLiteral("transactionAddButton"));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setMinimumHeight(48);
    connect(m_add, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, openAddTransaction(), "openAddTransaction"); });
    auto *addRow = new QHBoxLayout;
    addRow->addStretch(1);
    addRow->addWidget(m_add);
    inner->addLayout(addRow);

    column->addWidget(new CenteredContent(body, 900), 1);
}

void TransactionListScreen::addAppBar(QVBoxLayout *column)
{
    auto *appBar = new AppBar(this);
    appBar->setObjectName(QStringLiteral("transactionListAppBar"));
    QToolButton *back = appBar->backButton();
    // There is no member for this button: retranslate() finds it by this name to give it a fresh
    // icon and would silently pass over it under another.
    back->setObjectName(QStringLiteral("transactionListBack"));
    connect(appBar, &AppBar::backRequested, this, [this] {
        // The nearest stack: inside the dashboard's page area the area goes back.
        if (PageStack *navigator = PageStack::of(this))
            navigator->pop();
    });
    m_title = appBar->titleLabel();
    m_title->setObjectName(QStringLiteral("transactionListTitle"));
    m_filterButton = barButton(appBar, QStringLiteral("transactionFilterButton"));
    connect(m_filterButton, &QToolButton::clicked, this, &TransactionListScreen::showFilterSheet);
    m_refreshButton = barButton(appBar, QStringLiteral("transactionRefreshButton"));
    connect(m_refreshButton, &QToolButton::clicked, this,
            [this] { OwnedTask::start(this, m_loader->loadTransactions(), "loadTransactions"); });
    appBar->addTrailing(m_filterButton);
    appBar->addTrailing(m_refreshButton);
    column->addWidget(appBar);
}

// The filters in force, with the button that clears them.
void TransactionListScreen::addFilterBanner(QWidget *body, QVBoxLayout *inner)
{
    m_banner = new QFrame(body);
    m_banner->setObjectName(QStringLiteral("transactionFilterBanner"));
    m_banner->setProperty("card", true);
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(10, 6, 6, 6);
    auto *bannerIcon = new QLabel(m_banner);
    // Found again by name in retranslate(), as is the clear button below, because neither is kept
    // in a member.
    bannerIcon->setObjectName(QStringLiteral("transactionFilterBannerIcon"));
    m_bannerText = new QLabel(m_banner);
    m_bannerText->setObjectName(QStringLiteral("transactionFilterBannerText"));
    m_bannerText->setWordWrap(true);
    StartAlignment::apply(m_bannerText);
    QToolButton *clearBanner = barButton(m_banner, QStringLiteral("transactionFilterBannerClear"));
    // Changing the filter sends no signal, so the refresh has to be asked for here; it also hides
    // this banner once no filter is active.
    connect(clearBanner, &QToolButton::clicked, this, [this] {
        m_filter.clearFilters();
        refresh();
    });
    bannerRow->addWidget(bannerIcon);
    bannerRow->addWidget(m_bannerText, 1);
    bannerRow->addWidget(clearBanner);
    inner->addWidget(m_banner);
}

// The count of the transactions shown, the list's heading and the "updating" note.
void TransactionListScreen::addHeader(QWidget *body, QVBoxLayout *inner)
{
    auto *header = new QFrame(body);
    header->setObjectName(QStringLiteral("transactionHeader"));
    header->setProperty("card", true);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 8, 12, 8);
    m_count = new QLabel(header);
    m_count->setObjectName(QStringLiteral("transactionCount"));
    m_count->setFont(themedFont(14, 600));
    m_heading = new QLabel(header);
    m_heading->setObjectName(QStringLiteral("transactionHeading"));
    m_heading->setWordWrap(true);
    m_updating = new QLabel(header);
    m_updating->setObjectName(QStringLiteral("transactionUpdating"));
    // The count takes the spare width, which pushes the heading and the "updating" note to the end
    // of the row.
    headerRow->addWidget(m_count, 1);
    headerRow->addWidget(m_heading);
    headerRow->addWidget(m_updating);
    inner->addWidget(header);
}

// Today's transactions or all of them.
void TransactionListScreen::addScopeChips(QWidget *body, QVBoxLayout *inner)
{
    auto *scopeRow = new QHBoxLayout;
    scopeRow->setSpacing(8);
    m_scopeToday = new QPushButton(body);
    m_scopeToday->setObjectName(QStringLiteral("scopeToday"));
    m_scopeAll = new QPushButton(body);
    m_scopeAll->setObjectName(QStringLiteral("scopeAll"));
    for (QPushButton *chip : {m_scopeToday, m_scopeAll}) {
        // The two chips are not in a button group, so a click toggles only the chip itself.
        // refresh() then sets both from the loader's scope; without it a click on the chosen chip
        // would leave neither checked.
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setMinimumHeight(36);
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A marker for the style sheet in retranslate(), which shapes the buttons that carry it as
        // chips and fills the checked one.
        chip->setProperty("scopeChip", true);
        scopeRow->addWidget(chip, 1);
    }
    connect(m_scopeToday, &QPushButton::clicked, this, [this] {
        m_loader->setScope(TransactionListLoader::Scope::today);
        refresh();
    });
    connect(m_scopeAll, &QPushButton::clicked, this, [this] {
        m_loader->setScope(TransactionListLoader::Scope::all);
        refresh();
    });
    inner->addLayout(scopeRow);
}

// Loading, the list or the empty view, one at a time.
void TransactionListScreen::addListStack(QWidget *body, QVBoxLayout *inner)
{
    auto *stackHost = new QWidget(body);
    m_stack = new QStackedLayout(stackHost);
    auto *loadingHost = new QWidget(stackHost);
    auto *loadingColumn = new QVBoxLayout(loadingHost);
    m_loading = new QProgressBar(loadingHost);
    m_loading->setObjectName(QStringLiteral("transactionListLoading"));
    // An equal minimum and maximum makes Qt show a moving busy bar, as no share of the work is
    // known.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setMaximumHeight(6);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(m_loading);
    loadingColumn->addStretch(1);
    addList(stackHost);
    m_empty = new QWidget(stackHost);
    m_empty->setObjectName(QStringLiteral("transactionEmpty"));
    auto *emptyColumn = new QVBoxLayout(m_empty);
    m_emptyText = new QLabel(m_empty);
    m_emptyText->setObjectName(QStringLiteral("transactionEmptyText"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyText->setFont(themedFont(15, 600));
    m_emptySearch = new QLabel(m_empty);
    m_emptySearch->setObjectName(QStringLiteral("transactionEmptySearch"));
    m_emptySearch->setAlignment(Qt::AlignCenter);
    m_emptySearch->setWordWrap(true);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addWidget(m_emptySearch);
    // Twice the stretch of the upper side, so the text stands above the middle of the free space.
    emptyColumn->addStretch(2);
    // The order of these three calls fixes the page numbers that refresh() uses: 0 for loading, 1
    // for the list and 2 for the empty view.
    m_stack->addWidget(loadingHost);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    inner->addWidget(stackHost, 1);
}

// The cards; a click on a card's menu mark, Enter or a right click opens its menu.
void TransactionListScreen::addList(QWidget *stackHost)
{
    m_list = new QListView(stackHost);
    m_list->setObjectName(QStringLiteral("transactionList"));
    m_list->setModel(m_model);
    // The view does not take ownership of a delegate, so the list is also given as its parent to
    // have it deleted.
    m_list->setItemDelegate(new TransactionCardDelegate(m_list));
    // Lets the view measure one item and use its size for the rest. That holds only as long as the
    // delegate's height is constant.
    m_list->setUniformItemSizes(true);
    // Each row is a framed card: the list itself draws no frame (the application's rule for
    // list views would put a second one round the cards).
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control instead of stepping through the cards; the arrow keys do
    // that.
    m_list->setTabKeyNavigation(false);
    m_list->setMouseTracking(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal tells the row but not the spot, so the cursor's position is read and mapped into
    // the viewport, the system that visualRect() uses. A click elsewhere on the card opens
    // nothing.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        const QRect item = m_list->visualRect(index);
        const QPoint at = m_list->viewport()->mapFromGlobal(QCursor::pos());
        if (TransactionCardDelegate::menuRect(item, layoutDirection()).contains(at))
            showMenu(index, QCursor::pos());
    });
    // Activation may come from the keyboard and carries no position, so the menu opens at the
    // middle of the card.
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) {
        showMenu(index, m_list->viewport()->mapToGlobal(m_list->visualRect(index).center()));
    });
    // For a scroll area the position comes in viewport coordinates, which fits indexAt() directly.
    // Below the last card the index is invalid and no menu opens.
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = m_list->indexAt(pos);
        if (index.isValid())
            showMenu(index, m_list->viewport()->mapToGlobal(pos));
    });
}

// Sets what depends on the language and the theme alone; texts that also depend on the data or the
// filter belong to refresh(). Needs the widgets of build().
void TransactionListScreen::retranslate()
{
    const AppLocalizations l10n = catalogueOf(this);
    const AppTheme &theme = AppThemeApplier::current();
    const QColor fg = theme.appBar.foreground;
    if (auto *back = findChild<QToolButton *>(QStringLiteral("transactionListBack")))
        BackControl::apply(back, fg);
    // The colour is drawn into the pixmap, so icons do not follow a new theme by themselves and
    // are made again here.
    m_refreshButton->setIcon(QIcon(appIconPixmap(AppIcon::restart, 22, fg, 2.0)));
    m_title->setText(l10n.transactionManagement());
    setLabelColour(m_title, fg);
    m_search->setPlaceholderText(l10n.searchTransactions());
    m_scopeToday->setText(l10n.transactionsToday());
    m_scopeAll->setText(l10n.allTransactions());
    m_add->setText(QStringLiteral("+  ") + catalogueOf(this).transaction().txNew());
    m_emptyText->setText(l10n.noTransactions());
    m_errorText->setText(catalogueOf(this).transaction().txServerConnectionError());
    if (auto *icon = findChild<QLabel *>(QStringLiteral("transactionFilterBannerIcon")))
        icon->setPixmap(appIconPixmap(AppIcon::filterOff, 20, theme.scheme.primary, 2.0));
    if (auto *clear = findChild<QToolButton *>(QStringLiteral("transactionFilterBannerClear")))
        clear->setIcon(QIcon(appIconPixmap(AppIcon::error, 20, theme.scheme.onSurface, 2.0)));
    const QString primary = cssColor(theme.scheme.primary);
    // Concerns unchecked chips only: white letters in the dark theme, the primary colour in the
    // light one. A checked chip is white on the primary colour in both.
    const QString chipText =
        theme.brightness == Brightness::dark ? QStringLiteral("white") : primary;
    setStyleSheet(QStringLiteral(
                      "QPushButton[scopeChip=\"true\"] { border: 1px solid %1; border-radius: 18px;"
                      " color: %2; background: transparent; padding: 4px 10px; }"
                      "QPushButton[scopeChip=\"true\"]:checked { background: %1; color: white; }"
                      "QPushButton#transactionAddButton { background: %1; color: white;"
                      " border-radius: 24px; padding: 8px 18px; }"
                      "QFrame#transactionLoadError QLabel { color: %3; }")
                      .arg(primary, chipText, cssColor(theme.scheme.error)));
}

// Brings the whole page in line with the loader and the filter and can be called at any time after
// build(). It keeps no result of its own, so calling it once too often changes nothing, whereas a
// change to either source without it stays unseen.
void TransactionListScreen::refresh()
{
    const AppLocalizations l10n = catalogueOf(this);
    const AppTheme &theme = AppThemeApplier::current();
    // Filtering gives a separate list and leaves the loader's alone, so a loosened filter brings
    // rows back without another load.
    const QList<Transaction> shown = filterTransactions(m_loader->transactions(), m_filter);
    m_model->setTransactions(shown);
    const bool active = m_filter.isActive();
    // Amber tells that a filter is in force even when the banner is not being looked at.
    m_filterButton->setIcon(QIcon(appIconPixmap(
        AppIcon::filterOff, 22, active ? QColor(0xFF, 0xB3, 0x00) : theme.appBar.foreground, 2.0)));
    m_banner->setVisible(active);
    // The text builder takes date-times while the filter holds plain dates. A set date becomes its
    // midnight, and a missing one stays missing, so a range open on one side is passed on as such.
    const auto toDateTime = [](const std::optional<QDate> &d) -> std::optional<QDateTime> {
        if (!d)
            return std::nullopt;
        return QDateTime(*d, QTime(0, 0));
    };
    const QString dateText = DateFilterService::buildDateFilterText(
        toDateTime(m_filter.startDate), toDateTime(m_filter.endDate), l10n.localeName());
    // A filter by type, status or currency alone has no date text, and the banner then falls back
    // to the general wording.
    m_bannerText->setText(dateText.isEmpty() ? l10n.filterIsActive() : dateText);
    // Counts the rows left after filtering, not all that were loaded.
    m_count->setText(l10n.localDigits(l10n.transactionCount(shown.size())));
    const bool today = m_loader->scope() == TransactionListLoader::Scope::today;
    // Typed search text takes precedence over the scope in the heading, since the rows are then
    // search results in either scope.
    m_heading->setText(!m_filter.searchQuery.isEmpty() ? l10n.searchResults()
                       : today                         ? l10n.transactionsToday()
                                                       : l10n.allTransactions());
    m_updating->setText(l10n.updating());
    m_updating->setVisible(m_loader->isRefreshing());
    m_scopeToday->setChecked(today);
    m_scopeAll->setChecked(!today);
    m_errorBar->setVisible(m_loader->lastLoadFailed());
    m_emptySearch->setText(
        m_filter.searchQuery.isEmpty() ? QString() : l10n.noSearchResultFor(m_filter.searchQuery));
    m_emptySearch->setVisible(!m_filter.searchQuery.isEmpty());
    // Loading is tested first: while it lasts, an empty list does not yet mean that there are no
    // transactions, and the empty view would say so.
    if (m_loader->isLoading())
        m_stack->setCurrentIndex(0);
    else
        m_stack->setCurrentIndex(shown.isEmpty() ? 2 : 1);
}

// Takes over all of the given filter except its search text. The search field still shows what was
// typed, and the rows must go on matching it.
void TransactionListScreen::applyFilter(const TransactionListFilter &filter)
{
    const QString search = m_filter.searchQuery;
    m_filter = filter;
    m_filter.searchQuery = search;
    refresh();
}

void TransactionListScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    const auto type = event->type();
    // Qt can send change events before build() has run. The title stands for all widgets here, as
    // retranslate() and refresh() would use them without a check.
    if (!m_title)
        return;
    if (type == QEvent::LocaleChange || type == QEvent::LanguageChange ||
        type == QEvent::PaletteChange || type == QEvent::LayoutDirectionChange) {
        // Both are needed: the count, heading, banner text and filter icon depend on the language
        // or the theme too but are set in refresh().
        retranslate();
        refresh();
    }
}

void TransactionListScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The dashboard's own button may have appeared or gone while this page was hidden.
    followNewTransactionButton();
}

void TransactionListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The dashboard switches its bottom bar on or off as the same resize reaches it.
    QTimer::singleShot(0, this, [this] { followNewTransactionButton(); });
}

// Keeps a single add button in view. The page's own one gives way while the window shows the
// shared button and returns when that one is absent, hidden or inside a hidden parent, since
// isVisible() takes the parents into account.
void TransactionListScreen::followNewTransactionButton()
{
    if (!m_add)
        return;
    // Found by object name anywhere in the window; the name must stay the same as the one the
    // button is given, or both buttons would show.
    const QWidget *shared = window()->findChild<QWidget *>(QStringLiteral("dashboard-add-transaction"));
    m_add->setVisible(!(shared && shared->isVisible()));
}

// Lets the user edit a copy of the filter. Type, status and currency reach the list only through
// Apply, so closing the sheet otherwise drops them; a date range or its removal takes effect at
// once.
void TransactionListScreen::showFilterSheet()
{
    const AppLocalizations l10n = catalogueOf(this);
    auto *sheet = new BottomSheet(this);
    sheet->setObjectName(QStringLiteral("transactionFilterSheet"));
    // Shared ownership, because the handlers below and the date dialog's callbacks all read and
    // write this copy after the function has returned.
    auto working = std::make_shared<TransactionListFilter>(m_filter);
    QVBoxLayout *column = sheet->column();
    // Room around the sheet's rows, below its shadow band; the buttons in the theme's colours.
    column->setContentsMargins(20, BottomSheet::kShadowMargin + 16, 20, 20);
    column->setSpacing(8);
    {
        const AppTheme &theme = AppThemeApplier::current();
        // Setting a style sheet replaces the former one, so the sheet's own rules are put in front
        // and kept.
        sheet->setStyleSheet(
            sheet->styleSheet()
            + QStringLiteral("QPushButton#filterApply, QPushButton#filterClear,"
                             " QPushButton#filterDateRange { border-radius: 10px; padding: 10px 16px;"
                             " min-height: 20px; }"
                             "QPushButton#filterApply { background: %1; color: %2; border: none;"
                             " font-weight: 700; }"
                             "QPushButton#filterClear, QPushButton#filterDateRange { background: transparent;"
                             " color: %3; border: 1px solid %4; }")
                  .arg(cssColor(theme.scheme.primary), cssColor(theme.scheme.onPrimary),
                       cssColor(theme.scheme.primary), cssColor(theme.input.border)));
    }
    auto *title = new QLabel(l10n.transactionFilters(), sheet);
    title->setFont(themedFont(17, 700));
    StartAlignment::apply(title);
    column->addWidget(title);

    auto addCombo = [&](const QString &name, const QString &label) {
        auto *l = new QLabel(label, sheet);
        StartAlignment::apply(l);
        auto *box = new QComboBox(sheet);
        box->setObjectName(name);
        box->setMinimumHeight(38);
        column->addWidget(l);
        column->addWidget(box);
        return box;
    };
    QComboBox *typeBox = addCombo(QStringLiteral("filterType"), l10n.transactionType());
    typeBox->addItem(l10n.all(), QString());
    typeBox->addItem(l10n.deposit(), QStringLiteral("Deposit"));
    typeBox->addItem(l10n.withdrawal(), QStringLiteral("Withdrawal"));
    // The present choice is restored before the change handlers are connected below, so it does
    // not count as an edit. The item is looked up by its data, not its label, which varies with
    // the language.
    if (working->type)
        typeBox->setCurrentIndex(typeBox->findData(wireName(*working->type)));
    QComboBox *statusBox = addCombo(QStringLiteral("filterStatus"), l10n.status());
    statusBox->addItem(l10n.all(), QString());
    statusBox->addItem(l10n.confirmed(), QStringLiteral("Confirmed"));
    statusBox->addItem(l10n.pending(), QStringLiteral("Pending"));
    if (working->status)
        statusBox->setCurrentIndex(statusBox->findData(wireName(*working->status)));
    QComboBox *currencyBox = addCombo(QStringLiteral("filterCurrency"), l10n.allCurrencies());
    currencyBox->addItem(l10n.allCurrencies(), QString());
    // The choices come from the enumeration itself, so a currency added there appears here without
    // further work.
    for (Currency c : enumValues<Currency>())
        currencyBox->addItem(localizedName(c, l10n), wireName(c));
    if (working->currency)
        currencyBox->setCurrentIndex(currencyBox->findData(wireName(*working->currency)));
    // With the sheet as context object, the connection ends when the sheet is destroyed. The same
    // goes for the two that follow.
    connect(typeBox, &QComboBox::currentIndexChanged, sheet, [working, typeBox](int) {
        working->type = fromWireName<TransactionType>(typeBox->currentData().toString());
    });
    connect(statusBox, &QComboBox::currentIndexChanged, sheet, [working, statusBox](int) {
        working->status = fromWireName<Status>(statusBox->currentData().toString());
    });
    connect(currencyBox, &QComboBox::currentIndexChanged, sheet, [working, currencyBox](int) {
        working->currency = fromWireName<Currency>(currencyBox->currentData().toString());
    });

    auto *range = new QPushButton(sheet);
    range->setObjectName(QStringLiteral("filterDateRange"));
    range->setIcon(QIcon(
        appIconPixmap(AppIcon::dateRange, 18, AppThemeApplier::current().scheme.primary, 2.0)));
    const QString localeName = l10n.localeName();
    // Reads the shared copy at each call, so the same function words the button at first and again
    // after each change of range. The locale is captured once and stays that of the sheet's
    // opening.
    auto rangeText = [working, localeName, l10n] {
        if (!working->startDate && !working->endDate)
            return l10n.selectDateRange();
        auto dt = [](const std::optional<QDate> &d) -> std::optional<QDateTime> {
            return d ? std::optional<QDateTime>(QDateTime(*d, QTime(0, 0))) : std::nullopt;
        };
        return DateFilterService::buildDateFilterText(dt(working->startDate), dt(working->endDate),
                                                      localeName);
    };
    range->setText(rangeText());
    column->addWidget(range);
    // The date dialog's callbacks may come when the page or the sheet has gone; these pointers
    // then turn null and the parts concerned are skipped.
    QPointer<TransactionListScreen> self(this);
    QPointer<QPushButton> rangeButton(range);
    connect(range, &QPushButton::clicked, sheet, [this, self, working, rangeButton, rangeText] {
        DateFilterSheet::showDateFilterDialog(
            this,
            [self, working, rangeButton, rangeText](const QDateTime &start, const QDateTime &end) {
                // A range applies at once, without the sheet's Apply.
                working->startDate = start.date();
                working->endDate = end.date();
                if (rangeButton)
                    rangeButton->setText(rangeText());
                // The range goes into the live filter as well as the working copy. Were it missing
                // from the copy, a later Apply would write the old dates back over it.
                if (self) {
                    self->m_filter.startDate = start.date();
                    self->m_filter.endDate = end.date();
                    self->refresh();
                }
            },
            [self, working, rangeButton, rangeText] {
                working->startDate.reset();
                working->endDate.reset();
                if (rangeButton)
                    rangeButton->setText(rangeText());
                // As with a chosen range, both the copy and the live filter are emptied, so that
                // Apply does not restore the dates.
                if (self) {
                    self->m_filter.startDate.reset();
                    self->m_filter.endDate.reset();
                    self->refresh();
                }
            });
    });

    auto *buttons = new QHBoxLayout;
    auto *clear = new QPushButton(l10n.clear(), sheet);
    clear->setObjectName(QStringLiteral("filterClear"));
    auto *apply = new QPushButton(l10n.applyFilter(), sheet);
    apply->setObjectName(QStringLiteral("filterApply"));
    apply->setDefault(true);
    buttons->setSpacing(12);
    buttons->addWidget(clear, 1);
    buttons->addWidget(apply, 1);
    column->addSpacing(8);
    column->addLayout(buttons);
    // Acts on the live filter and ignores the working copy, so choices made in the sheet but not
    // applied are lost with it.
    connect(clear, &QPushButton::clicked, sheet, [sheet, self] {
        sheet->reject();
        if (self) {
            self->m_filter.clearFilters();
            self->refresh();
        }
    });
    // Copies the fields one by one instead of the whole filter: the search text is left as it
    // stands in the page.
    connect(apply, &QPushButton::clicked, sheet, [sheet, self, working] {
        if (self) {
            self->m_filter.type = working->type;
            self->m_filter.status = working->status;
            self->m_filter.currency = working->currency;
            self->m_filter.startDate = working->startDate;
            self->m_filter.endDate = working->endDate;
            self->refresh();
        }
        sheet->accept();
    });
    OwnedTask::start(this, presentAndDispose(sheet), "presentAndDispose");
}

// Runs the card's menu and starts the chosen act. Edit pushes its page directly, while sharing and
// deleting run on as coroutines after this function has returned.
void TransactionListScreen::showMenu(const QModelIndex &index, const QPoint &globalPos)
{
    // Copied before the menu opens. exec() keeps handling events, so a load may replace the rows
    // meanwhile; the index is not used again after this line.
    const Transaction t = index.data(TransactionListModel::TransactionRole).value<Transaction>();
    const AppLocalizations l10n = catalogueOf(this);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("transactionCardMenu"));
    QAction *edit = menu.addAction(l10n.edit());
    QAction *share = menu.addAction(l10n.sendReceipt());
    QAction *remove = menu.addAction(l10n.deleteLabel());
    // Gives null when the menu is dismissed, which equals none of the three actions, so nothing
    // happens.
    QAction *chosen = menu.exec(globalPos);
    if (chosen == edit) {
        editTransaction(t);
    } else if (chosen == share) {
        OwnedTask::start(this, shareTransactionReceipt(t), "shareTransactionReceipt");
    } else if (chosen == remove) {
        OwnedTask::start(this, deleteTransaction(t.id), "deleteTransaction");
    }
}

void TransactionListScreen::editTransaction(const Transaction &t)
{
    // Looks for the stack of the window, unlike the back arrow, which takes the nearest one.
    // Without a stack there is no page to open.
    PageStack *navigator = PageStack::of(this, PageStack::Reach::window);
    if (!navigator)
        return;
    // The callback is kept by the edit page, which could outlast this list; the guarded pointer
    // makes a late reload do nothing.
    QPointer<TransactionListLoader> loader(m_loader);
    auto *screen = new EditTransactionScreen(t, [loader] {
        if (loader) {
            OwnedTask::start(loader, loader->loadTransactions(), "loadTransactions");
        }
    });
    navigator->push(
        new ScreenGuard(m_permissions, QStringLiteral("edit_transaction_screen"), screen));
}

// Opens the page for a new transaction, waits until it has closed and reloads. The page's result
// is not looked at, so a cancelled entry leads to a reload as well.
QCoro::Task<void> TransactionListScreen::openAddTransaction()
{
    QPointer<TransactionListScreen> self(this);
    PageStack *navigator = PageStack::of(this, PageStack::Reach::window);
    if (!navigator)
        co_return;
    QCoro::Task<QVariant> page = navigator->pushNamedForResult(QStringLiteral("/add-transaction"));
    co_await std::move(page);
    // The page may have been open for long, and the list can have been destroyed in that time.
    if (self) {
        OwnedTask::start(this, m_loader->loadTransactions(), "loadTransactions");
    }
}

// Asks, deletes and then takes the row out of the list. The id is passed by value because the
// coroutine still needs it after the caller's transaction has gone out of scope.
QCoro::Task<void> TransactionListScreen::deleteTransaction(QString id)
{
    const AppLocalizations l10n = catalogueOf(this);
    Confirmation question;
    question.title = l10n.deleteTransactionTitle();
    question.text = l10n.confirmDeleteTransaction();
    question.confirmText = l10n.deleteLabel();
    question.cancelText = l10n.cancel();
    question.name = QStringLiteral("deleteTransactionDialog");
    question.confirmName = QStringLiteral("deleteTransactionConfirm");
    QPointer<TransactionListScreen> self(this);
    QCoro::Task<bool> asked = askConfirmation(this, question);
    const bool confirmed = co_await std::move(asked);
    // The pointer is tested first; a refusal ends here with the list untouched.
    if (!self || !confirmed)
        co_return;
    // Set only after the confirmation, so the list stays visible behind the question and gives way
    // to the busy bar just for the deletion.
    m_loader->setLoading(true);
    QCoro::Task<PageOutcome> deleting = m_deletion->remove(id);
    const PageOutcome outcome = co_await std::move(deleting);
    // The loader is a child of the screen, so with the screen gone there is no loading state left
    // to reset.
    if (!self)
        co_return;
    // Ended before the outcome is examined, so that a failed deletion also brings the list back.
    m_loader->setLoading(false);
    if (outcome.ok) {
        // Takes the one row out of the loaded data instead of reading everything again.
        m_loader->removeTransaction(id);
        AppMessage::snackBar(this, AppMessageKind::success, l10n.transactionDeleted());
        co_return;
    }
    // The outcome's own message comes first; the general wording stands in when it brings none.
    AppMessage::snackBar(this, AppMessageKind::error,
                         outcome.message.value_or(l10n.transactionDeleteFailed()));
}

QString TransactionListScreen::buildTransactionReceipt(const Transaction &t) const
{
    return TransactionReceipt::buildListReceipt(t, catalogueOf(this),
                                                SupportContacts::current().websiteHost);
}

ReceiptImageData TransactionListScreen::buildReceiptImageData(const Transaction &t,
                                                              const ClientBalanceRow &summary) const
{
    // Without a provider or a signed-in accountant the picture is built from an empty profile
    // instead of failing.
    const AccountantProfile profile =
        m_auth && m_auth->accountant() ? *m_auth->accountant() : AccountantProfile();
    return TransactionReceipt::buildListReceiptImageData(t, summary, profile, catalogueOf(this));
}

// Reads the client's balance, builds both forms of the receipt and hands them on. The transaction
// is passed by value, since the coroutine outlives the menu handler that starts it.
QCoro::Task<void> TransactionListScreen::shareTransactionReceipt(Transaction t)
{
    const QString text = buildTransactionReceipt(t);
    QPointer<TransactionListScreen> self(this);
    // The failure is only noted in the handler, so that the check for a destroyed screen below
    // comes before any message, whichever way the read ended.
    bool failed = false;
    ClientBalanceRow summary;
    try {
        QCoro::Task<ClientBalanceRow> read = TransactionListLoader::receiptBalance(t.senderId);
        summary = co_await std::move(read);
    } catch (const std::exception &e) {
        qWarning("Balance for a list receipt could not be read: %s", e.what());
        failed = true;
    }
    if (!self)
        co_return;
    // No receipt goes out when the balance is unknown; otherwise the picture would be built from
    // the untouched, default summary.
    if (failed) {
        AppMessage::snackBar(this, AppMessageKind::error,
                             catalogueOf(this).receiptBalanceUnavailable());
        co_return;
    }
    const ReceiptImageData data = buildReceiptImageData(t, summary);
    // A copy is taken so that the function stays alive through the wait even if setReceiptSharer()
    // replaces the shared one meanwhile.
    ReceiptSharer sharer = receiptSharer();
    if (sharer) {
        QCoro::Task<void> shared = sharer(this, text, data);
        co_await std::move(shared);
    } else {
        QCoro::Task<void> shared = ReceiptShare::shareReceipt(this, text, data);
        co_await std::move(shared);
    }
}
