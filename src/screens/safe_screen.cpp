/*
 * Runs the safe page: currency balances, today's cash in and out, the operations and the list of
 * recent entries. SafeState holds the data, and its changed signal leads through queueRefresh() to
 * refresh(), which writes the current summary, theme and language into widgets that already exist.
 * The widgets under the bar are built once, by the first refresh() that finds loading finished and
 * the page visible. User actions run as coroutines that write through SafeState and use QPointers
 * to check that the page and dialog still exist after each wait. Balance cards, movement rows,
 * operation buttons and captions are matched by position, so their orders must stay the same.
 */
#include "screens/safe_screen.h"

#include "l10n/app_localizations.h"
#include "models/ledger_amount.h"
#include "providers/workspace_data_changes.h"
#include "screens/safe_cards.h"
#include "utils/app_colors.h"
#include "utils/bidi_text.h"
#include "utils/owned_task.h"
#include "utils/single_line_text.h"
#include "utils/text_input_formatters.h"
#include "widgets/active_locale.h"
#include "widgets/app_bar.h"
#include "widgets/app_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/back_control.h"
#include "widgets/content_width.h"
#include "widgets/dashboard_icons.h"
#include "widgets/dialog_presenter.h"
#include "widgets/dialog_submit.h"
#include "widgets/flow_layout.h"
#include "widgets/formatted_line_edit.h"
#include "widgets/page_stack.h"
#include "widgets/parts.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QShowEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using WidgetParts::card;
using WidgetParts::label;

// Accent of today's cash in; cash out uses the theme's error colour instead, so only this one is
// fixed across themes.
const QColor kGreen(0x16, 0xA3, 0x4A);

// The three safe operations, in the order of their buttons.
struct Operation
{
    // The entry kind as handed to entryDialog() and on to SafeState::createEntry(); entryDialog()
    // also compares it by text to choose the title and the fields, so a change here has to be made
    // there too.
    const char *kind;
    // Also read by refreshOperations(): the primary variant gets a white icon, the others one in
    // the theme's primary colour.
    AppButtonVariant variant;
    DashboardIcon icon;
    const char *name;
};
// refreshOperations() finds the button's caption by the index in this table, so a reordered or
// added row needs the same change in its captions array.
const Operation kOperations[] = {
    {"ManualAdd", AppButtonVariant::primary, DashboardIcon::plus, "safe-add-money"},
    {"ManualRemove", AppButtonVariant::secondary, DashboardIcon::minus, "safe-remove-money"},
    {"Correction", AppButtonVariant::secondary, DashboardIcon::balance, "safe-correct-balance"},
};

// Turns a click anywhere on a widget into an action.
class TapFilter : public QObject
{
public:
    // The filter is a child of the widget it watches, so it is destroyed with it and the caller
    // keeps no pointer to it.
    TapFilter(QWidget *target, std::function<void()> action)
        : QObject(target), m_action(std::move(action))
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The action runs on release, not on press, and only if the pointer is still inside the
        // widget, so dragging off before letting go cancels it. Whichever mouse button was used
        // counts. The release is consumed in either case and does not reach the widget's own
        // handler.
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *widget = static_cast<QWidget *>(watched);
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (widget->rect().contains(mouse->position().toPoint()) && m_action)
                m_action();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

// The dialog is a child of the given widget but is not shown here; the callers fill it and pass it
// to presentAndDispose().
QDialog *makeDialog(QWidget *parent, const QString &name, const QString &title)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(280);
    return dialog;
}

// Side margins follow the window: 28 from 900 wide, 16 below.
int sideMargin(int width)
{
    // At 900 wide the content gets 900 - 2 * 28 = 844; at 899 it gets 899 - 2 * 16 = 867, so the
    // content becomes a little narrower as the window crosses the limit.
    return width >= 900 ? 28 : 16;
}

} // namespace

// The bar and the progress view are added first and in this order, since their order in m_body is
// their order on screen; buildPage() later appends the scroll area below them. The signals are
// connected before load() starts, so nothing it reports is missed.
SafeScreen::SafeScreen(SafeState::Sources sources, QWidget *parent) : Page(parent)
{
    setObjectName(QStringLiteral("safeScreen"));
    // The state is a child of the page and goes away with it. That is why the dialogs' save
    // handlers hold it through a QPointer and test it before and after a write.
    m_state = new SafeState(std::move(sources), this);
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    buildBar();
    buildLoading();
    // After the change, not inside it: the page may be placed in a stack by then, which
    // decides whether it shows a way back.
    connect(m_state, &SafeState::changed, this, &SafeScreen::queueRefresh);
    // A failed load only brings up a message here; what the page shows is still decided by
    // refresh().
    connect(m_state, &SafeState::loadFailed, this, [this] {
        AppMessage::snackBar(this, AppMessageKind::error, catalogueOf(this).safeLoadFailed());
    });
    WorkspaceDataChanges::follow(this, [this] { OwnedTask::start(this, load(), "load"); });
    // The page is not visible during construction, so this fills the bar and sets the progress
    // view but cannot build the content yet. A later refresh does that, started by a state change
    // or by showEvent().
    refresh();
    OwnedTask::start(this, load(), "load");
}

// Turns a stored currency code into its caption in the page's language. Only the wording changes:
// no amount is converted, not even for Rial, which is captioned as bank toman. A code without a
// branch is returned as it is, so an entry in such a currency still shows something readable.
QString SafeScreen::currencyLabel(const QString &currency) const
{
    const AppLocalizations l10n = catalogueOf(this);
    if (currency == QLatin1String("Rial"))
        return l10n.bankToman();
    if (currency == QLatin1String("ChequeToman"))
        return l10n.chequeToman();
    if (currency == QLatin1String("Afghani"))
        return l10n.afghani();
    if (currency == QLatin1String("Dollar"))
        return l10n.dollar();
    if (currency == QLatin1String("Kaldar"))
        return l10n.kaldar();
    if (currency == QLatin1String("Euro"))
        return l10n.euro();
    if (currency == QLatin1String("Lira"))
        return l10n.lira();
    return currency;
}

// The filter is stored even when the content is not built yet; the refresh() that builds it then
// applies the stored value. Only the chips and the entries depend on it, so balances and notices
// are left alone.
void SafeScreen::setCurrencyFilter(const QString &currency)
{
    if (currency == m_filter)
        return;
    m_filter = currency;
    if (!m_scroll)
        return;
    refreshFilter();
    refreshEntries(m_state->summary().value_or(SafeSummary()));
}

QCoro::Task<void> SafeScreen::load()
{
    // The bool result is dropped, because the page follows the outcome through the changed and
    // loadFailed signals connected in the constructor.
    QCoro::Task<bool> loading = m_state->load();
    co_await loading;
}

void SafeScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    const auto type = event->type();
    // A language brings a locale and a direction change; both are answered by one refresh.
    if (type == QEvent::LocaleChange || type == QEvent::LayoutDirectionChange ||
        type == QEvent::PaletteChange)
        queueRefresh();
}

// Completes what refresh() puts off while the page is hidden: if loading ended before the page was
// first shown, no content exists yet and it is built now. Once m_scroll is set this does nothing
// more.
void SafeScreen::showEvent(QShowEvent *event)
{
    Page::showEvent(event);
    if (!m_scroll && !m_state->isLoading())
        refresh();
}

void SafeScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

// State changes as well as language, direction and palette events come through this one request
// instead of calling refresh() themselves, so none of them rebuilds widgets in the middle of its
// own handling.
void SafeScreen::queueRefresh()
{
    m_refreshCall.request();
}

void SafeScreen::buildBar()
{
    // Title bar: back (when there is somewhere to go back to), title, refresh.
    m_bar = new AppBar(this);
    m_bar->setObjectName(QStringLiteral("safeAppBar"));
    QToolButton *back = m_bar->backButton();
    back->setObjectName(QStringLiteral("safeBack"));
    back->setAccessibleName(QStringLiteral("Back"));
    connect(m_bar, &AppBar::backRequested, this, &SafeScreen::backRequested);
    m_bar->titleLabel()->setObjectName(QStringLiteral("safeTitle"));
    // Made without icon or tooltip; refreshBar() supplies both, as they depend on the theme and
    // the language.
    m_refresh = m_bar->addAction(QStringLiteral("safeRefresh"), QPixmap(), QString());
    m_refresh->setIconSize(QSize(22, 22));
    connect(m_refresh, &QToolButton::clicked, this, [this] { OwnedTask::start(this, load(), "load"); });
    m_body->addWidget(m_bar);
}

void SafeScreen::buildLoading()
{
    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("safeLoading"));
    auto *v = new QVBoxLayout(m_loading);
    auto *busy = new QProgressBar(m_loading);
    // A range of 0 to 0 makes QProgressBar show a busy indicator rather than a percentage, as the
    // load reports no progress.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumWidth(160);
    busy->setMaximumHeight(6);
    v->addWidget(busy, 0, Qt::AlignCenter);
    m_body->addWidget(m_loading, 1);
}

// Creates the content once, with most texts still empty and no widths settled. It must be followed
// by applyWidth() and the refresh functions, as in refresh(), before the scroll area is shown. The
// order of the calls is the order of the sections down the page.
void SafeScreen::buildPage()
{
    QPointer<SafeScreen> self(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("safeScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("safeList"));
    m_column = new QVBoxLayout(list);
    m_column->setSpacing(12);

    // The notices come and go above this header (refreshNotices).
    m_balancesHeader = new SafeSectionHeader(QStringLiteral("safe-balances-header"), DashboardIcon::exchange, list);
    m_column->addWidget(m_balancesHeader);
    auto *grid = new SafeCardGrid(3, 12, 12, 0, list);
    grid->setObjectName(QStringLiteral("safe-balance-grid"));
    QList<QWidget *> cards;
    // Card i belongs to currency i of SafeRules::currencies(); refreshFigures() relies on this
    // index when it writes the balances.
    for (int i = 0; i < SafeRules::currencies().size(); ++i) {
        auto *balanceCard = new SafeBalanceCard(i, grid);
        balanceCard->setObjectName(QStringLiteral("safe-balance-") + SafeRules::currencies().at(i));
        m_balanceCards << balanceCard;
        cards << balanceCard;
    }
    grid->setCards(cards);
    m_column->addWidget(grid);

    m_todayHeader = new SafeSectionHeader(QStringLiteral("safe-today-header"), DashboardIcon::calendar, list);
    m_column->addWidget(m_todayHeader);
    // Both cards take their rows from the same currency list, and refreshFigures() passes labels
    // and amounts in that order.
    m_cashIn = new SafeMovementCard(QStringLiteral("safe-cash-in"), SafeRules::currencies(), list);
    m_cashOut = new SafeMovementCard(QStringLiteral("safe-cash-out"), SafeRules::currencies(), list);
    // Side by side on wide pages, one above the other otherwise (applyWidth).
    m_movements = new QBoxLayout(QBoxLayout::TopToBottom);
    m_movements->setContentsMargins(0, 0, 0, 0);
    m_movements->setSpacing(12);
    m_movements->addWidget(m_cashIn);
    m_movements->addWidget(m_cashOut);
    m_column->addLayout(m_movements);

    buildOperations(m_column);

    m_entriesHeader = new SafeSectionHeader(QStringLiteral("safe-entries-header"), DashboardIcon::receipt, list);
    m_column->addWidget(m_entriesHeader);
    buildFilter(m_column);
    // The empty card, when there is nothing to list, comes and goes before the grid.
    m_entryGrid = new SafeCardGrid(1, 12, 10, 92, list);
    m_entryGrid->setObjectName(QStringLiteral("safe-entries"));
    m_column->addWidget(m_entryGrid);
    m_column->addStretch(1);

    // The maximum width of 0 is a starting value; applyWidth() sets the real one along with the
    // side margins.
    m_content = new CenteredContent(list, 0);
    m_scroll->setWidget(m_content);
    m_body->addWidget(m_scroll, 1);
}

// Builds the card with its heading and one button per row of kOperations. Captions, colours and
// icons are left to refreshOperations(), so a change of theme or language takes the same path as
// the first display.
void SafeScreen::buildOperations(QVBoxLayout *column)
{
    QPointer<SafeScreen> self(this);
    m_operations = card(column->parentWidget(), QStringLiteral("safe-operations"));
    auto *ov = new QVBoxLayout(m_operations);
    ov->setContentsMargins(14, 12, 14, 14);
    ov->setSpacing(12);
    auto *h = new QHBoxLayout;
    m_operationsIcon = new QLabel(m_operations);
    h->addWidget(m_operationsIcon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    m_operationsTitle = label(QString(), m_operations, 15, 800, QColor());
    texts->addWidget(m_operationsTitle);
    m_operationsSubtitle = label(QString(), m_operations, 12, 500, QColor());
    texts->addWidget(m_operationsSubtitle);
    h->addLayout(texts, 1);
    ov->addLayout(h);
    auto *buttons = new QWidget(m_operations);
    auto *flow = new FlowLayout(10, 10, buttons);
    for (const Operation &operation : kOperations) {
        // Copied into a QString that the button's action captures by value, so each button keeps
        // its own kind after the loop has moved on.
        const QString kind = QLatin1String(operation.kind);
        auto *button = new AppButton(QString(),
                                     [self, kind] {
                                         if (self)
                                             OwnedTask::start(self, self->entryDialog(kind), "entryDialog");
                                     },
                                     operation.variant);
        button->setObjectName(QLatin1String(operation.name));
        flow->addWidget(button);
        m_operationButtons << button;
    }
    ov->addWidget(buttons);
    column->addWidget(m_operations);
}

// Builds a row of chips that scrolls sideways when it is wider than the page: one chip for all
// currencies, then one for each currency. Which chip is checked follows from m_filter alone, not
// from the buttons' own toggling.
void SafeScreen::buildFilter(QVBoxLayout *column)
{
    QPointer<SafeScreen> self(this);
    auto *chipScroll = new QScrollArea(column->parentWidget());
    chipScroll->setObjectName(QStringLiteral("safe-filter-chips"));
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setFixedHeight(48);
    m_chips = new QWidget;
    auto *chipRow = new QHBoxLayout(m_chips);
    chipRow->setContentsMargins(0, 4, 0, 4);
    chipRow->setSpacing(8);
    QStringList filters = {QString()};
    filters << SafeRules::currencies();
    for (const QString &currency : filters) {
        auto *button = new QPushButton(m_chips);
        button->setObjectName(currency.isEmpty() ? QStringLiteral("safe-filter-all")
                                                 : QStringLiteral("safe-filter-") + currency);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        // The currency code travels with the chip, so refreshFilter() can caption it in the
        // current language and compare it with m_filter without depending on the chip's position.
        button->setProperty("safeFilter", currency);
        // A checkable button unchecks itself when the chosen chip is chosen again: the chips
        // are set from the filter after every click.
        connect(button, &QPushButton::clicked, this, [self, currency] {
            if (!self)
                return;
            self->setCurrencyFilter(currency);
            self->refreshFilter();
        });
        chipRow->addWidget(button);
        m_chipButtons << button;
    }
    chipRow->addStretch(1);
    chipScroll->setWidget(m_chips);
    column->addWidget(chipScroll);
}

// Brings the whole page up to date and may be called at any time. The bar is refreshed in every
// case; the content only when no load is in progress and the page has been visible at least once.
// Otherwise it returns early and leaves the rest to a later call.
void SafeScreen::refresh()
{
    refreshBar();
    const bool loading = m_state->isLoading();
    // The progress view shows only until the first load ends; later loads keep the page.
    m_loading->setVisible(loading);
    if (loading) {
        if (m_scroll)
            m_scroll->hide();
        return;
    }
    if (!m_scroll) {
        // Built where it is shown: labels made apart from the window and moved into it later
        // lose the room the window's style gives their ends.
        if (!isVisible())
            return;
        buildPage();
    }
    // Without a summary the page is filled from a default one, so the functions below need no case
    // of their own for missing data.
    const SafeSummary summary = m_state->summary().value_or(SafeSummary());
    // Needed here as well as in resizeEvent(): resizes that came before buildPage() were ignored,
    // so a newly built page has no margins or column count yet.
    applyWidth();
    refreshNotices(summary);
    refreshFigures(summary);
    refreshOperations();
    refreshFilter();
    refreshEntries(summary);
    m_scroll->show();
}

void SafeScreen::refreshBar()
{
    const AppLocalizations l10n = catalogueOf(this);
    const AppTheme &theme = AppThemeApplier::current();
    m_bar->setTitle(l10n.safe());
    // Inside the dashboard the page can always be left; in the window, when a page lies beneath.
    const PageStack *stack = PageStack::of(this);
    m_bar->setBackVisible((stack && stack->canPop()) || !parentWidget());
    m_refresh->setToolTip(l10n.refresh());
    m_refresh->setAccessibleName(l10n.refresh());
    // The colour last used is kept as a property on the button, so the pixmap is drawn again only
    // when the theme's bar colour differs. The name includes alpha, so a change of opacity alone
    // counts too.
    const QString iconKey = theme.appBar.foreground.name(QColor::HexArgb);
    if (m_refresh->property("safeIcon").toString() != iconKey) {
        m_refresh->setProperty("safeIcon", iconKey);
        m_refresh->setIcon(QIcon(dashboardIconPixmap(DashboardIcon::refresh, 22, theme.appBar.foreground)));
    }
}

// Does nothing until the content exists. The limits below compare the width left between the side
// margins, not that of the window.
void SafeScreen::applyWidth()
{
    if (!m_scroll)
        return;
    // Margins, the movement cards' arrangement and the entries' columns follow the width.
    const int side = sideMargin(width());
    // A window 1400 wide leaves 1400 - 56 = 1344, which is cut to 1280. One narrower than its two
    // margins gives 0 rather than a negative width.
    const int contentWidth = std::min(1280, std::max(0, width() - 2 * side));
    if (side != m_side) {
        m_side = side;
        m_column->setContentsMargins(side, 16, side, 24);
        // The margins lie inside the centred content, so they are added to its maximum: 1280 + 2 *
        // 28 = 1336 leaves exactly 1280 for the cards.
        m_content->setMaxWidth(1280 + 2 * side);
    }
    const auto direction = contentWidth >= 760 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_movements->direction() != direction) {
        m_movements->setDirection(direction);
        // Equal widths side by side; one above the other they take only their height.
        const int stretch = direction == QBoxLayout::LeftToRight ? 1 : 0;
        m_movements->setStretch(0, stretch);
        m_movements->setStretch(1, stretch);
    }
    // Two columns need a window of at least 980 + 56 = 1036. One 1000 wide leaves 944, so the
    // movement cards stand side by side while the entries stay in one column.
    m_entryGrid->setColumns(contentWidth >= 980 ? 2 : 1);
}

// Makes a notice exist exactly while it is wanted and returns it, or null when it is not. Deleting
// it clears the QPointer, so the next time it is wanted it is made afresh. The position matters
// only on insertion; a notice that is already there stays where it is.
SafeNotice *SafeScreen::keepNotice(QPointer<SafeNotice> &notice, bool wanted, int position,
                                   const std::function<SafeNotice *()> &make)
{
    if (!wanted) {
        delete notice.data();
        return nullptr;
    }
    if (!notice) {
        notice = make();
        m_column->insertWidget(position, notice);
        notice->show();
    }
    return notice;
}

// Visits the notices from top to bottom, with position counting those present so far, so a new one
// lands above those that come later. If only the conflict notice is shown and the other two become
// wanted, pending goes in at 0 and the prompt at 1, which leaves the conflict notice third.
void SafeScreen::refreshNotices(const SafeSummary &summary)
{
    const AppLocalizations l10n = catalogueOf(this);
    const AppTheme &theme = AppThemeApplier::current();
    QWidget *list = m_column->parentWidget();
    QPointer<SafeScreen> self(this);
    int position = 0;

    const int pending = int(summary.pendingCount);
    if (SafeNotice *notice = keepNotice(m_pendingNotice, pending > 0, position, [list] {
            return new SafeNotice(QStringLiteral("safe-pending-notice"), DashboardIcon::pendingActions, true, list);
        })) {
        notice->apply(QColor(0xF5, 0x9E, 0x0B), l10n.safePendingNotice(pending), l10n.safePendingExplanation());
        ++position;
    }

    // The set-up button sits inside the prompt and is destroyed with it, so m_setup is cleared
    // before keepNotice() deletes the prompt. While the prompt exists m_setup is set, which the
    // setLabel() call below depends on.
    const bool missing = !SafeRules::missingOpenings(summary.openingCurrencies).isEmpty();
    if (!missing)
        m_setup = nullptr;
    if (SafeNotice *prompt = keepNotice(m_openingPrompt, missing, position, [this, list, self] {
            auto *made = new SafeNotice(QStringLiteral("safe-opening-prompt"), DashboardIcon::unlock, false, list);
            m_setup = new AppButton(QString(), [self] {
                if (!self)
                    return;
                // Read at the moment of the click, not when the button was made: the prompt is
                // kept across reloads, and the set of opened currencies may have changed since.
                const QStringList opened =
                    self->m_state->summary().value_or(SafeSummary()).openingCurrencies;
                OwnedTask::start(self, self->setupOpenings(opened), "setupOpenings");
            });
            m_setup->setObjectName(QStringLiteral("safe-setup"));
            made->addTrailing(m_setup);
            return made;
        })) {
        prompt->apply(theme.scheme.primary, l10n.setupOpeningBalance(), l10n.setupOpeningBalanceSubtitle());
        m_setup->setLabel(l10n.setup());
        ++position;
    }

    const int conflicts = int(summary.openingConflicts);
    if (SafeNotice *conflict = keepNotice(m_conflictNotice, conflicts > 0, position, [list, self] {
            auto *made = new SafeNotice(QStringLiteral("safe-opening-conflicts"), DashboardIcon::warning, true, list);
            made->setCursor(Qt::PointingHandCursor);
            // The whole card acts as a button for the correction dialog. The filter is owned by
            // the card, so it needs no clean-up when the notice goes.
            new TapFilter(made, [self] {
                if (self)
                    OwnedTask::start(self, self->entryDialog(QStringLiteral("Correction")), "entryDialog");
            });
            return made;
        })) {
        conflict->apply(theme.scheme.error, l10n.openingConflicts(conflicts), l10n.openingConflictExplanation());
        conflict->setAccessibleName(l10n.correctBalanceAction());
    }
}

void SafeScreen::refreshFigures(const SafeSummary &summary)
{
    const AppLocalizations l10n = catalogueOf(this);
    const AppTheme &theme = AppThemeApplier::current();
    // The two arrows change places in a right-to-left layout, so that start and end follow the
    // reading direction while cash in and cash out still differ.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QStringList &currencies = SafeRules::currencies();

    m_balancesHeader->apply(l10n.currencyBalances(), l10n.confirmedOnlyCalculated());
    // Collected while the balance cards are filled and then reused by both movement cards, so the
    // three show the same captions in the same order.
    QStringList labels;
    for (int i = 0; i < currencies.size(); ++i) {
        labels << currencyLabel(currencies.at(i));
        // Only an amount below zero raises the negative flag; a balance of exactly zero does not.
        const double value = summary.balances.of(currencies.at(i));
        m_balanceCards.at(i)->apply(labels.last(), SafeRules::format(value), value < 0, l10n.negativeBalance());
    }

    m_todayHeader->apply(l10n.confirmedToday(), l10n.todayByCurrency());
    auto amounts = [&currencies](const SafeFigures &figures) {
        QStringList shown;
        for (const QString &currency : currencies)
            shown << SafeRules::format(figures.of(currency));
        return shown;
    };
    m_cashIn->apply(l10n.cashInToday(), rtl ? DashboardIcon::arrowUpEnd : DashboardIcon::arrowDownStart, kGreen,
                    labels, amounts(summary.todayCashIn));
    m_cashOut->apply(l10n.cashOutToday(), rtl ? DashboardIcon::arrowDownStart : DashboardIcon::arrowUpEnd,
                     theme.scheme.error, labels, amounts(summary.todayCashOut));
}

void SafeScreen::refreshOperations()
{
    const AppLocalizations l10n = catalogueOf(this);
    const AppTheme &theme = AppThemeApplier::current();
    const QColor text = theme.scheme.onSurface;
    const QColor secondary = AppColors::textSecondaryThemed(theme.brightness);
    SafeLook::icon(m_operationsIcon, DashboardIcon::tune, 22, theme.scheme.primary);
    SafeLook::text(m_operationsTitle, l10n.safeOperations(), 15, 800, text);
    SafeLook::text(m_operationsSubtitle, l10n.safeOperationsSubtitle(), 12, 500, secondary);
    // One caption per row of kOperations, in the same order. The loop runs over the buttons, which
    // were made from that table, so a further operation without a caption would read past the end
    // of this array.
    const QString captions[] = {l10n.addMoney(), l10n.removeMoney(), l10n.correctBalanceAction()};
    for (int i = 0; i < m_operationButtons.size(); ++i) {
        AppButton *button = m_operationButtons.at(i);
        const Operation &operation = kOperations[i];
        button->setLabel(captions[i]);
        const QColor iconColour =
            operation.variant == AppButtonVariant::primary ? QColor(Qt::white) : theme.scheme.primary;
        const QString iconKey = iconColour.name(QColor::HexArgb);
        if (button->property("safeIcon").toString() != iconKey) {
            button->setProperty("safeIcon", iconKey);
            button->setIcon(QIcon(dashboardIconPixmap(operation.icon, 18, iconColour)));
        }
    }
}

// Writes the captions, the checked state and the look of the chips, and the header above them. It
// is also called after every click on a chip, even one that leaves the filter unchanged.
void SafeScreen::refreshFilter()
{
    const AppLocalizations l10n = catalogueOf(this);
    const AppTheme &theme = AppThemeApplier::current();
    m_entriesHeader->apply(l10n.recentSafeEntries(), l10n.recentSafeEntriesSubtitle());
    const QString sheet =
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 16px;"
                       " padding: 6px 14px; background: transparent; color: %2; }"
                       " QPushButton:checked { background: %3; color: %4;"
                       " border-color: %3; }")
            .arg(cssColor(AppColors::borderThemed(theme.brightness)), cssColor(theme.scheme.onSurface),
                 cssColor(theme.scheme.primary), cssColor(theme.scheme.onPrimary));
    const QFont font = themedFont(12, 600);
    for (QPushButton *chip : std::as_const(m_chipButtons)) {
        const QString currency = chip->property("safeFilter").toString();
        chip->setText(currency.isEmpty() ? l10n.allCurrencies() : currencyLabel(currency));
        // setChecked() does not emit clicked, so setting the chips from the filter cannot call the
        // click handler again.
        chip->setChecked(m_filter == currency);
        // The font after the sheet: setting a sheet polishes the chip again.
        SafeLook::sheet(chip, sheet);
        if (chip->font() != font)
            chip->setFont(font);
    }
}

// Shows the entries that pass the current filter, reusing the card of each entry that is already
// on the page. A card whose entry is filtered out is deleted just like one whose entry is gone,
// and is made again when the filter lets it back in.
void SafeScreen::refreshEntries(const SafeSummary &summary)
{
    const AppLocalizations l10n = catalogueOf(this);
    const AppTheme &theme = AppThemeApplier::current();
    const QList<SafeEntry> visible = SafeRules::visibleEntries(summary.entries, m_filter);

    if (visible.isEmpty() && !m_noEntries) {
        m_noEntries = card(m_column->parentWidget(), QStringLiteral("safe-no-entries"));
        auto *v = new QVBoxLayout(m_noEntries);
        v->setContentsMargins(16, 24, 16, 24);
        m_noEntriesText = label(QString(), m_noEntries, 13, 500, QColor());
        v->addWidget(m_noEntriesText);
        // The grid's index is looked up each time because the notices above shift it as they come
        // and go.
        m_column->insertWidget(m_column->indexOf(m_entryGrid), m_noEntries);
        m_noEntries->show();
    } else if (!visible.isEmpty() && m_noEntries) {
        // The text label is a child of the card and dies with it. The card's own pointer clears
        // itself, but the label's has to be reset by hand.
        delete m_noEntries.data();
        m_noEntriesText = nullptr;
    }
    if (m_noEntries) {
        SafeLook::text(m_noEntriesText, l10n.noSafeEntries(), 13, 500,
                       AppColors::textSecondaryThemed(theme.brightness));
        // Again after a change of direction, which puts a label back at its start side.
        m_noEntriesText->setAlignment(Qt::AlignCenter);
    }

    // Rows are found again by their id; a row that left the list is deleted, a new one made.
    QPointer<SafeScreen> self(this);
    // A working copy from which each reused card is taken, so what remains after the loop are the
    // cards to delete. With A, B, C on the page and C, A, D to show, C and A are taken, D is made
    // and B is left over.
    QList<SafeEntryCard *> previous = m_entryCards;
    QList<SafeEntryCard *> shown;
    QList<QWidget *> placed;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (const SafeEntry &entry : visible) {
        const QString &id = entry.entryId;
        SafeEntryCard *entryCard = nullptr;
        for (int i = 0; i < previous.size(); ++i) {
            if (previous.at(i)->id() == id) {
                entryCard = previous.takeAt(i);
                break;
            }
        }
        if (!entryCard) {
            // The card hands back the entry as last applied, not as it was when the card was made,
            // so an action chosen after a reload works on the current data.
            entryCard = new SafeEntryCard(id,
                                          [self](SafeEntry chosen, QString action) {
                                              if (self)
                                                  OwnedTask::start(self, self->applyEntryAction(chosen, action),
                                                                   "applyEntryAction");
                                          },
                                          m_entryGrid);
        }
        SafeEntryCard::Look look;
        look.in = entry.in;
        look.voided = entry.voided;
        look.rightToLeft = rtl;
        look.title = SafeRules::format(entry.amount) + QLatin1Char(' ') + currencyLabel(entry.currency);
        // An entry without a note is described by its kind, shown as stored and not translated.
        const QString described = entry.note ? BidiText::withTypedRuns(*entry.note) : entry.kind;
        // Voided takes precedence over the status, so a confirmed entry that was voided reads as
        // voided. A status other than Confirmed reads as pending.
        const QString state = look.voided ? l10n.voided()
                              : entry.status == QLatin1String("Confirmed")
                                  ? l10n.confirmed()
                                  : l10n.pending();
        look.subtitle = described + QStringLiteral(" • ") + state;
        look.actions = SafeRules::actionsFor(entry);
        // Captions are added in the order of the actions, one for each, so the same index finds
        // both. A key other than confirm or void gets the restore caption, so a new action needs
        // its own case here.
        for (const QString &action : std::as_const(look.actions))
            look.captions << (action == QLatin1String("confirm") ? l10n.confirmTransaction()
                              : action == QLatin1String("void")  ? l10n.voidAction()
                                                                 : l10n.restoreAction());
        look.actionsTip = l10n.actions();
        entryCard->apply(entry, look);
        shown << entryCard;
        placed << entryCard;
    }
    m_entryCards = shown;
    // The grid gets its new list before the old cards are deleted, so it is not left holding
    // pointers to cards that are about to go.
    m_entryGrid->setCards(placed);
    for (SafeEntryCard *gone : std::as_const(previous)) {
        // Hidden at once because deleteLater() only takes effect back in the event loop. The delay
        // lets a card finish an event it may still be handling.
        gone->hide();
        gone->deleteLater();
    }
    m_entryGrid->setVisible(!visible.isEmpty());
}

// The entry and the action are taken by value, since the coroutine outlives the call that started
// it and the card may be gone before the write ends.
QCoro::Task<void> SafeScreen::applyEntryAction(SafeEntry entry, QString action)
{
    QPointer<SafeScreen> self(this);
    QCoro::Task<PageOutcome> applying = m_state->applyEntryAction(entry, action);
    const PageOutcome outcome = co_await std::move(applying);
    // The page may have been destroyed during the wait, so self is tested before anything of the
    // page is used. Only the code "failed" brings a message; other outcomes end quietly.
    if (!self || outcome.code != QLatin1String("failed"))
        co_return;
    AppMessage::snackBar(this, AppMessageKind::error, catalogueOf(this).safeEntryUpdateFailed());
}

// Asks for one entry of the given kind and writes it on save. Adding and removing money share the
// form; a correction captions the amount differently and has no status field. The texts are set
// once, so an open dialog keeps the language it was opened in.
QCoro::Task<void> SafeScreen::entryDialog(QString kind)
{
    QPointer<SafeScreen> self(this);
    const AppLocalizations l10n = catalogueOf(this);
    const bool correction = kind == QLatin1String("Correction");
    const QString title = kind == QLatin1String("ManualAdd")      ? l10n.safeAddMoney()
                          : kind == QLatin1String("ManualRemove") ? l10n.safeRemoveMoney()
                                                                  : l10n.safeCorrectBalance();
    QDialog *dialog = makeDialog(this, QStringLiteral("safeEntryDialog"), title);
    auto *v = new QVBoxLayout(dialog);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(12);
    auto *heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("safeEntryDialogTitle"));
    heading->setFont(themedFont(17, 700));
    heading->setWordWrap(true);
    StartAlignment::apply(heading);
    v->addWidget(heading);
    auto *form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    auto *currency = new QComboBox(dialog);
    currency->setObjectName(QStringLiteral("safe-entry-currency"));
    // The caption is for the user, the code goes along as item data. Saving reads the data, so
    // what is stored does not depend on the language.
    for (const QString &code : SafeRules::currencies())
        currency->addItem(currencyLabel(code), code);
    currency->setCurrentIndex(currency->findData(QStringLiteral("Afghani")));
    form->addRow(l10n.currency(), currency);
    // Digits of any set and one decimal separator only; letters and signs never reach it.
    auto *amount = new FormattedLineEdit(std::make_shared<CurrencyInputFormatter>(), dialog);
    amount->setObjectName(QStringLiteral("safe-entry-amount"));
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amount->setLayoutDirection(Qt::LeftToRight);
    auto *amountBox = new QWidget(dialog);
    auto *amountColumn = new QVBoxLayout(amountBox);
    amountColumn->setContentsMargins(0, 0, 0, 0);
    amountColumn->setSpacing(4);
    amountColumn->addWidget(amount);
    QLabel *amountError = DialogSubmit::errorLine(amountBox, QStringLiteral("safe-entry-amount-error"));
    amountColumn->addWidget(amountError);
    form->addRow(correction ? l10n.correctBalance() : l10n.amount(), amountBox);
    QComboBox *status = nullptr;
    if (!correction) {
        status = new QComboBox(dialog);
        status->setObjectName(QStringLiteral("safe-entry-status"));
        status->addItem(l10n.pending(), QStringLiteral("Pending"));
        status->addItem(l10n.confirmed(), QStringLiteral("Confirmed"));
        // Selects Confirmed, the second item added above, so an entry is confirmed unless the user
        // chooses Pending.
        status->setCurrentIndex(1);
        form->addRow(l10n.status(), status);
    }
    auto *note = new QLineEdit(dialog);
    note->setObjectName(QStringLiteral("safe-entry-note"));
    form->addRow(l10n.note(), note);
    v->addLayout(form);
    QLabel *writeError = DialogSubmit::errorLine(dialog, QStringLiteral("safe-entry-error"));
    v->addWidget(writeError);
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(l10n.cancel(), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("safe-entry-cancel"));
    QPushButton *save = buttons->addButton(l10n.save(), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("safe-entry-save"));
    save->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    v->addWidget(buttons);
    // Runs once control is back in the event loop, after the dialog has been handed over for
    // display. With the field as context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, amount, [amount] { amount->setFocus(); });

    // The dialog stays open until the entry is written: a refusal shows beside the amount or
    // under the form, and what was typed stays.
    QPointer<SafeState> state(m_state);
    QPointer<QDialog> alive(dialog);
    DialogSubmit::wire(dialog, save, [=]() -> QCoro::Task<bool> {
        // Messages of an earlier attempt are cleared first, so a corrected amount does not keep
        // its old error while the new attempt runs.
        DialogSubmit::showError(amountError, QString());
        DialogSubmit::showError(writeError, QString());
        // Checked before the state is asked, so a bad amount is reported without starting a write.
        if (const QString why = SafeRules::amountError(amount->text(), l10n, l10n.invalidAmount());
            !why.isEmpty()) {
            DialogSubmit::showError(amountError, why);
            co_return false;
        }
        if (!state)
            co_return false;
        // A correction has no status box, so status is null and the entry is sent as Confirmed.
        QCoro::Task<PageOutcome> creating = state->createEntry(
            kind, currency->currentData().toString(), amount->text(),
            status ? status->currentData().toString() : QStringLiteral("Confirmed"),
            SingleLineText::clean(note->text()));
        const PageOutcome outcome = co_await std::move(creating);
        // The error lines belong to the dialog, so they may be touched only while it is alive. If
        // it, the page or the state went away during the write, the outcome is returned without
        // showing anything.
        if (!self || !state || !alive)
            co_return outcome.ok;
        if (outcome.ok)
            co_return true;
        // The state can refuse an amount that passed the check above; that message belongs beside
        // the field, while other failures appear under the form.
        if (outcome.code == QLatin1String("invalid_amount"))
            DialogSubmit::showError(amountError, l10n.invalidAmount());
        else
            DialogSubmit::showError(writeError, l10n.safeEntryCreateFailed());
        co_return false;
    });

    // The coroutine waits here until the dialog is done. The result is not needed, because the
    // entry was already written by the save handler.
    QCoro::Task<int> shown = presentAndDispose(dialog);
    co_await std::move(shown);
}

// Asks for an opening balance in each currency that has none yet and writes them together. The
// missing ones are worked out from the list passed in, and when there are none no dialog opens.
QCoro::Task<void> SafeScreen::setupOpenings(QStringList openingCurrencies)
{
    QPointer<SafeScreen> self(this);
    const QStringList missing = SafeRules::missingOpenings(openingCurrencies);
    if (missing.isEmpty())
        co_return;
    const AppLocalizations l10n = catalogueOf(this);
    QDialog *dialog = makeDialog(this, QStringLiteral("safeOpeningDialog"), l10n.safeOpeningBalance());
    auto *v = new QVBoxLayout(dialog);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(12);
    auto *heading = new QLabel(l10n.safeOpeningBalance(), dialog);
    heading->setFont(themedFont(17, 700));
    heading->setWordWrap(true);
    StartAlignment::apply(heading);
    v->addWidget(heading);
    auto *instructions = new QLabel(l10n.safeOpeningInstructions(), dialog);
    instructions->setWordWrap(true);
    StartAlignment::apply(instructions);
    v->addWidget(instructions);
    auto *form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    // Kept in the order of missing, so the text at an index belongs to the currency at the same
    // index when both lists go to createOpenings().
    QList<QLineEdit *> fields;
    for (const QString &code : missing) {
        auto *field = new FormattedLineEdit(std::make_shared<CurrencyInputFormatter>(), dialog);
        // Each field starts at 0, so a currency the user leaves untouched is sent as 0 rather than
        // as an empty text.
        field->setText(QStringLiteral("0"));
        field->setObjectName(QStringLiteral("safe-opening-") + code);
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        field->setLayoutDirection(Qt::LeftToRight);
        form->addRow(currencyLabel(code), field);
        fields << field;
    }
    v->addLayout(form);
    QLabel *error = DialogSubmit::errorLine(dialog, QStringLiteral("safe-opening-error"));
    v->addWidget(error);
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(l10n.cancel(), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("safe-opening-cancel"));
    QPushButton *save = buttons->addButton(l10n.save(), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("safe-opening-save"));
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    v->addWidget(buttons);

    // Every field is read before anything is written: one bad field stores nothing, and the
    // dialog stays open with the amounts as typed.
    QPointer<SafeState> state(m_state);
    QPointer<QDialog> alive(dialog);
    DialogSubmit::wire(dialog, save, [=]() -> QCoro::Task<bool> {
        DialogSubmit::showError(error, QString());
        QStringList texts;
        QString why;
        // All texts are collected, but only the first error is kept: if the second and fourth
        // fields are wrong, the message is that of the second.
        for (QLineEdit *field : fields) {
            texts << field->text();
            if (why.isEmpty())
                why = SafeRules::amountError(field->text(), l10n, l10n.safeOpeningInvalid());
        }
        if (!why.isEmpty()) {
            DialogSubmit::showError(error, why);
            co_return false;
        }
        if (!state)
            co_return false;
        QCoro::Task<PageOutcome> creating = state->createOpenings(missing, texts);
        const PageOutcome outcome = co_await std::move(creating);
        // As in entryDialog(), the error line is written only if the page, the state and the
        // dialog all outlived the write.
        if (!self || !state || !alive)
            co_return outcome.ok;
        if (!outcome.ok)
            DialogSubmit::showError(error, l10n.safeOpeningInvalid());
        co_return outcome.ok;
    });

    QCoro::Task<int> shown = presentAndDispose(dialog);
    co_await std::move(shown);
}
