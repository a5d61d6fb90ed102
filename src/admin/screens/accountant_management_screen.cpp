/*
 * Shows the administrator a paged list of accountants under a search and filter bar and four
 * status counters. The records and figures live in AdminProvider, whose changed signal redraws
 * both counters and cards. Search edits, filter choices, refreshes and dialog callbacks go through
 * reload(), which starts again at page 1, while loadMore() asks for the next page. Both end in
 * loadPage(), which lets one load run at a time and remembers a reload asked for meanwhile.
 * rebuildList() turns m_loading, m_loadFailed and the record count into the visible page.
 * Coroutines hold QPointers across a wait, because the screen or the provider may be gone
 * afterwards.
 */
#include "admin/screens/accountant_management_screen.h"

#include "admin/models/console_failure_text.h"
#include "admin/models/dashboard_rules.h"
#include "admin/providers/admin_provider.h"
#include "admin/screens/accountant_details_screen.h"
#include "admin/widgets/accountant_card.h"
#include "admin/widgets/security_ui.h"
#include "admin/widgets/card_list.h"
#include "admin/widgets/accountant_style.h"
#include "admin/widgets/add_accountant_dialog.h"
#include "admin/widgets/restriction_notification_dialog.h"
#include "admin/widgets/search_filter_bar.h"
#include "platform/clock.h"
#include "utils/owned_task.h"
#include "widgets/app_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/back_control.h"
#include "widgets/busy_ring.h"
#include "widgets/client_icons.h"
#include "widgets/dialog_presenter.h"
#include "widgets/load_error_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace admin {

// The class only declares this nested type; its body is completed here. It holds the handle of the
// scheduled search reload, which searchChanged() replaces and the destructor drops.
struct AccountantManagementScreen::Timer
{
    std::unique_ptr<Clock::Handle> handle;
};

namespace {
// Makes a wrapping label, so long text grows downwards instead of widening the page. The object
// name is what restyle()'s selectors match, so a label without one gets just the general QWidget
// rule.
QLabel *text(const QString &value, const QString &name = {})
{
    auto *l = new QLabel(value);
    l->setWordWrap(true);
    l->setMinimumWidth(0);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}
} // namespace

// Builds the widgets first and touches data last. refreshCounters() indexes the labels that
// addCounters() appends, and rebuildList() needs the stack, model and load-more row from
// addListStack(), so neither may be called before those two have run.
AccountantManagementScreen::AccountantManagementScreen(AdminProvider *admin, QWidget *parent)
    : Page(parent), m_admin(admin), m_searchTimer(std::make_unique<Timer>())
{
    setObjectName(QStringLiteral("accountantManagementScreen"));
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    outer->addWidget(titleBar());

    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 12, 12, 0);
    body->setSpacing(12);
    outer->addLayout(body, 1);

    m_bar = new SearchFilterBar;
    // Typing is delayed through searchChanged(), whereas the two filter menus below reload at
    // once, since a menu choice is a single finished action.
    connect(m_bar->searchField(), &QLineEdit::textChanged, this, [this] { searchChanged(); });
    connect(m_bar, &SearchFilterBar::statusChosen, this, &AccountantManagementScreen::chooseStatus);
    connect(m_bar, &SearchFilterBar::accessLevelChosen, this,
            &AccountantManagementScreen::chooseAccessLevel);
    body->addWidget(m_bar);

    addCounters(body);
    addListStack(body);

    const qreal ratio = devicePixelRatioF();
    // The add button is a direct child in no layout, so it floats over the list. Its place is set
    // by resizeEvent(), and the list's footer leaves room for it at the end of the scroll.
    m_fab = new QPushButton(this);
    m_fab->setObjectName(QStringLiteral("accountantsAdd"));
    m_fab->setFixedSize(56, 56);
    m_fab->setAccessibleName(QStringLiteral("ثبت صراف جدید"));
    m_fab->setIcon(QIcon(clientIconPixmap(ClientIcon::personAdd, 26, Qt::white, ratio)));
    m_fab->setIconSize(QSize(26, 26));
    connect(m_fab, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, addAccountant(), "addAccountant"); });

    if (m_admin) {
        // One signal serves statistics and records alike, so both parts are redrawn without asking
        // which of them changed. With a null provider the screen still works, showing placeholders
        // and the empty page.
        connect(m_admin, &AdminProvider::changed, this, [this] {
            refreshCounters();
            rebuildList();
        });
    }
    // Must follow titleBar(), because restyle() finds the bar's buttons by object name and swaps
    // their white icons for ones in the theme's colours.
    restyle();
    refreshCounters();
    rebuildList();
    QPointer<AccountantManagementScreen> self(this);
    // A zero timer runs once control is back in the event loop, so the constructor has finished
    // and its caller can connect to the signals before loading begins.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // The counters come from the dashboard's statistics: those held may be from an
        // earlier visit, so they are read again with the list.
        if (self->m_admin)
            OwnedTask::start(self, self->m_admin->loadDashboardStats(), "loadDashboardStats");
        // The statistics and the list are two separate tasks; neither waits for the other, and
        // each part of the page fills in when its own answer arrives.
        OwnedTask::start(self, self->loadPage(false), "loadPage");
    });
}

// Back, the title, refresh (the counters with the list) and the overflow menu.
QFrame *AccountantManagementScreen::titleBar()
{
    // The object names given in this bar are more than labels: the style sheet selects by them and
    // restyle() looks up back, refresh and overflow through them. Renaming one here without the
    // other leaves that button with its first white icon.
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("accountantsTitleBar"));
    bar->setMinimumHeight(56);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 4, 8, 4);
    auto *back = new QPushButton;
    back->setObjectName(QStringLiteral("accountantsBack"));
    back->setFixedSize(40, 40);
    back->setAccessibleName(QStringLiteral("بازگشت"));
    BackControl::apply(back, Qt::white);
    // The screen does not close itself. It announces the wish and leaves the navigation to whoever
    // is connected.
    connect(back, &QPushButton::clicked, this, [this] { Q_EMIT backRequested(); });
    barRow->addWidget(back);
    auto *title = text(QStringLiteral("مدیریت صرافان"), QStringLiteral("accountantsTitle"));
    title->setAlignment(Qt::AlignCenter);
    barRow->addWidget(title, 1);
    auto *refresh = new QPushButton;
    refresh->setObjectName(QStringLiteral("accountantsRefresh"));
    refresh->setFixedSize(40, 40);
    refresh->setAccessibleName(QStringLiteral("بارگذاری مجدد"));
    refresh->setIcon(QIcon(clientIconPixmap(ClientIcon::refresh, 22, Qt::white, devicePixelRatioF())));
    connect(refresh, &QPushButton::clicked, this, [this] {
        // The refresh reloads the counters with the list.
        if (m_admin)
            OwnedTask::start(this, m_admin->loadDashboardStats(), "loadDashboardStats");
        reload();
    });
    barRow->addWidget(refresh);
    auto *more = new QPushButton;
    more->setObjectName(QStringLiteral("accountantsOverflow"));
    more->setFixedSize(40, 40);
    more->setAccessibleName(QStringLiteral("بیشتر"));
    more->setIcon(QIcon(clientIconPixmap(ClientIcon::moreVert, 22, Qt::white, devicePixelRatioF())));
    QMenu *menu = overflowMenu(more);
    more->setMenu(menu);
    barRow->addWidget(more);
    return bar;
}

// Excel export and bulk actions, both announced as coming.
QMenu *AccountantManagementScreen::overflowMenu(QPushButton *more)
{
    // The menu is a child of its button and is deleted with it. The actions use the screen as
    // their context, so their handlers cannot run once the screen is destroyed.
    auto *menu = new QMenu(more);
    menu->addAction(QIcon(appIconPixmap(AppIcon::cloudUpload, 18, QColor(0xFF6B7280))),
                    QStringLiteral("خروجی Excel"), this, [this] {
                        AppMessage::queue(this, AppMessageKind::warning,
                                          QStringLiteral("خروجی Excel به زودی اضافه خواهد شد"));
                    });
    menu->addAction(QIcon(appIconPixmap(AppIcon::add, 18, QColor(0xFF6B7280))),
                    QStringLiteral("عملیات گروهی"), this, [this] {
                        // A new dialog is built for each use and handed to presentAndDispose(), so
                        // no pointer to it is kept on the screen.
                        auto *dialog = new QDialog(this);
                        dialog->setObjectName(QStringLiteral("accountantsBulkDialog"));
                        dialog->setWindowTitle(QStringLiteral("عملیات گروهی"));
                        auto *column = new QVBoxLayout(dialog);
                        column->addWidget(text(QStringLiteral("عملیات گروهی")));
                        column->addWidget(text(QStringLiteral("این ویژگی به زودی اضافه خواهد شد")));
                        auto *ok = new AppButton(QStringLiteral("باشه"));
                        connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
                        column->addWidget(ok, 0, Qt::AlignTrailing);
                        OwnedTask::start(this, presentAndDispose(dialog), "bulkActions");
                    });
    return menu;
}

// The counters by status, in a strip that scrolls sideways.
void AccountantManagementScreen::addCounters(QVBoxLayout *body)
{
    // The order of the tiles is a contract with refreshCounters(): each value label is appended to
    // m_counters as its tile is built, giving 0 active, 1 pending, 2 suspended, 3 total. Moving a
    // tile without changing the indices there puts a figure under the wrong caption.
    auto *countersScroll = new QScrollArea;
    countersScroll->setFrameShape(QFrame::NoFrame);
    countersScroll->setWidgetResizable(true);
    countersScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    countersScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    countersScroll->setObjectName(QStringLiteral("accountantsCounters"));
    auto *countersHost = new QWidget;
    countersHost->setObjectName(QStringLiteral("accountantsCountersHost"));
    auto *counters = new QHBoxLayout(countersHost);
    counters->setContentsMargins(0, 0, 0, 0);
    counters->setSpacing(8);
    struct Tile
    {
        QString label;
        QRgb colour;
        QPixmap icon;
        QString name;
    };
    const qreal ratio = devicePixelRatioF();
    const QList<Tile> tiles{
        {QStringLiteral("صرافان فعال"), 0xFF10B981,
         appIconPixmap(AppIcon::shield, 20, QColor(0xFF10B981), ratio), QStringLiteral("active")},
        {QStringLiteral("در انتظار"), 0xFFF59E0B,
         appIconPixmap(AppIcon::timer, 20, QColor(0xFFF59E0B), ratio), QStringLiteral("pending")},
        {QStringLiteral("تعلیق شده"), 0xFFEF4444,
         appIconPixmap(AppIcon::error, 20, QColor(0xFFEF4444), ratio), QStringLiteral("suspended")},
        {QStringLiteral("کل صرافان"), 0xFF3B82F6,
         clientIconPixmap(ClientIcon::people, 20, QColor(0xFF3B82F6), ratio), QStringLiteral("total")}};
    for (const Tile &tile : tiles) {
        auto *frame = new QFrame;
        frame->setProperty("counterTile", true);
        frame->setObjectName(QStringLiteral("accountantsCounter-") + tile.name);
        auto *row = new QHBoxLayout(frame);
        row->setContentsMargins(10, 8, 10, 8);
        auto *icon = new QLabel;
        icon->setFixedSize(36, 36);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(tile.icon);
        // The colour is split into channels because the style sheet needs them apart to add a
        // tenth of opacity. The active tile's 0xFF10B981, for instance, gives
        // rgba(16,185,129,0.10), a pale ground under an icon of the same hue.
        const QColor c = QColor::fromRgba(tile.colour);
        icon->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,0.10); border-radius: 8px;")
                                .arg(c.red())
                                .arg(c.green())
                                .arg(c.blue()));
        row->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *value = new QLabel(QStringLiteral("0"));
        value->setObjectName(QStringLiteral("accountantsCounterValue"));
        // A tile is at least 120 wide (margins, icon and this column) and otherwise as wide as
        // its label asks; a fixed minimum on the tile would override the label's own.
        value->setMinimumWidth(120 - 10 - 36 - 6 - 10);
        texts->addWidget(value);
        // The strip scrolls sideways, so a tile is as wide as its label: never cut while the
        // row has room to scroll.
        auto *caption = new QLabel(tile.label);
        caption->setObjectName(QStringLiteral("accountantsCounterLabel"));
        texts->addWidget(caption);
        row->addLayout(texts, 1);
        counters->addWidget(frame);
        m_counters.append(value);
    }
    countersScroll->setWidget(countersHost);
    // The height is fixed from the filled row's own hint, so it has to be taken after the loop.
    // The extra 14 keeps room for the horizontal scroll bar below the tiles, which would otherwise
    // cover part of them.
    countersScroll->setFixedHeight(countersHost->sizeHint().height() + 14);
    body->addWidget(countersScroll);
}

// Builds the pages that rebuildList() selects by number. The index is simply the order of the
// addWidget() calls, so a page inserted in between shifts the later ones and calls for new numbers
// there.
void AccountantManagementScreen::addListStack(QVBoxLayout *body)
{
    m_listStack = new QStackedWidget;
    body->addWidget(m_listStack, 1);
    // 0: first load spinner, 1: empty, 2: cards.
    auto *spinnerPage = new QWidget;
    auto *spinnerColumn = new QVBoxLayout(spinnerPage);
    auto *spinner = new BusyRing(36);
    spinner->setObjectName(QStringLiteral("accountantsSpinner"));
    spinnerColumn->addWidget(spinner, 0, Qt::AlignCenter);
    m_listStack->addWidget(spinnerPage);
    QWidget *emptyPage = emptyView();
    m_listStack->addWidget(emptyPage);

    addCardList();
    m_listStack->addWidget(m_list);
    // 3: a service that did not answer, never taken for an empty list.
    m_loadError = new LoadErrorView([this] {
        if (m_admin)
            OwnedTask::start(this, m_admin->loadDashboardStats(), "loadDashboardStats");
        reload();
    });
    m_loadError->setObjectName(QStringLiteral("accountantsLoadError"));
    m_listStack->addWidget(m_loadError);
}

// The page for a load that succeeded with no records, whether the filters match nothing or there
// are no accountants. Its button repeats the list query with the current search and filters and
// leaves the statistics alone.
QWidget *AccountantManagementScreen::emptyView()
{
    const qreal ratio = devicePixelRatioF();
    auto *emptyPage = new QWidget;
    emptyPage->setObjectName(QStringLiteral("accountantsEmpty"));
    auto *emptyColumn = new QVBoxLayout(emptyPage);
    emptyColumn->addStretch(1);
    auto *emptyIcon = new QLabel;
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyIcon->setPixmap(clientIconPixmap(ClientIcon::people, 72, QColor(0xFFD1D5DB), ratio));
    emptyColumn->addWidget(emptyIcon);
    auto *emptyTitle = text(QStringLiteral("صرافی یافت نشد"), QStringLiteral("accountantsEmptyTitle"));
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyTitle);
    auto *emptyText = text(QStringLiteral("هیچ صرافی مطابق با جستجوی شما یافت نشد"),
                           QStringLiteral("accountantsEmptyText"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText);
    auto *reloadButton = new QPushButton(QStringLiteral("بارگذاری مجدد"));
    reloadButton->setObjectName(QStringLiteral("accountantsReload"));
    connect(reloadButton, &QPushButton::clicked, this, [this] { reload(); });
    emptyColumn->addWidget(reloadButton, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    return emptyPage;
}

// The cards, and under them the load-more row with room for the add button.
void AccountantManagementScreen::addCardList()
{
    m_list = new cardlist::CardListView;
    m_list->setObjectName(QStringLiteral("accountantsList"));
    m_list->cardDelegate()->setSideMargin(0);
    // The model is created before the connections below because their handlers translate a row
    // into an accountant id through it. Rows are positions in the current list; the id is what
    // leaves this screen.
    m_model = makeAccountantCardModel(this);
    m_list->setCardModel(m_model);
    connect(m_list, &cardlist::CardListView::cardActivated, this,
            [this](int row) { Q_EMIT detailsRequested(m_model->idAt(row)); });
    // The delegate paints its buttons, so a press arrives as a row and a part name. The same name
    // is used in showCardMenu() to find the button's rectangle.
    connect(m_list, &cardlist::CardListView::actionTriggered, this, [this](int row, const QString &key) {
        if (key == QLatin1String("accountantCardMenu"))
            showCardMenu(row);
    });
    // The load-more row after the last card, and room under it for the add button.
    auto *footer = new QWidget;
    auto *footerColumn = new QVBoxLayout(footer);
    // The bottom margin of 88 clears the floating button: 56 for its height and 16 for its
    // distance from the edge make 72, leaving 16 between the last row and the button when scrolled
    // to the end.
    footerColumn->setContentsMargins(0, 0, 0, 88);
    m_moreRow = new QWidget;
    auto *moreColumn = new QHBoxLayout(m_moreRow);
    m_moreButton = new QPushButton(QStringLiteral("بارگذاری بیشتر"));
    m_moreButton->setObjectName(QStringLiteral("accountantsMore"));
    connect(m_moreButton, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, loadMore(), "loadMore"); });
    moreColumn->addWidget(m_moreButton, 0, Qt::AlignCenter);
    m_moreRing = new BusyRing(28);
    m_moreRing->setObjectName(QStringLiteral("accountantsMoreSpinner"));
    moreColumn->addWidget(m_moreRing, 0, Qt::AlignCenter);
    footerColumn->addWidget(m_moreRow);
    m_list->setFooter(footer);
    // Wheel events over a scroll area go to its viewport, not to the view itself, so the filter
    // that eventFilter() relies on must sit there.
    m_list->viewport()->installEventFilter(this);
}

// Defined where Timer is a complete type, which deleting it requires. The handle is dropped first,
// while the rest of the screen still exists; the scheduled callback also checks its own QPointer
// before use.
AccountantManagementScreen::~AccountantManagementScreen()
{
    m_searchTimer->handle.reset();
}

void AccountantManagementScreen::refreshCounters()
{
    // Mixing the provider's value with nullopt makes the conditional produce a temporary optional,
    // and binding it to a const reference keeps it alive to the end of the function. The lambda
    // below may therefore capture it by reference.
    const auto &stats = m_admin ? m_admin->dashboardStats() : std::nullopt;
    // No figure yet (or none could be read) is a placeholder, never a zero.
    auto number = [&stats](auto member) {
        return stats ? QString::number((*stats).*member)
                     : QString::fromUtf16(DashboardRules::kPlaceholder);
    };
    m_counters[0]->setText(number(&DashboardStats::activeAccountants));
    m_counters[1]->setText(number(&DashboardStats::pendingAccountants));
    m_counters[2]->setText(stats && stats->suspendedAccountants
                               ? QString::number(*stats->suspendedAccountants)
                               : QStringLiteral("-"));
    m_counters[3]->setText(number(&DashboardStats::totalAccountants));
    // Figures of an earlier answer while the service does not answer: shown, marked stale.
    for (QLabel *counter : std::as_const(m_counters)) {
        // The mark follows m_loadFailed, which loadPage() sets from the outcome of a first-page
        // load. That is why loadPage() calls refreshCounters() itself after setting the flag.
        counter->setProperty("stale", m_loadFailed);
        counter->setToolTip(m_loadFailed ? QStringLiteral("آخرین آمار دریافت‌شده؛ ممکن است به‌روز نباشد")
                                         : QString());
        counter->setEnabled(!m_loadFailed);
    }
}

// Chooses the visible page, then refills the model and the load-more row. It is called when a load
// starts, when it ends and when the provider reports a change, so it must give the right page from
// the current state alone.
void AccountantManagementScreen::rebuildList()
{
    const int count = m_admin ? m_admin->accountants().size() : 0;
    // A failure wins over the records still held, but not while a new load runs. After a failed
    // first page with 20 records held, page 3 shows; on retry the cards return (2) until the
    // answer; with no records the retry shows the spinner (0) instead.
    if (m_loadFailed && !m_loading)
        m_listStack->setCurrentIndex(3);
    else if (count == 0)
        m_listStack->setCurrentIndex(m_loading ? 0 : 1);
    else
        m_listStack->setCurrentIndex(2);
    m_model->setRecords(m_admin ? m_admin->accountants() : QList<Accountant>());
    updateMoreRow();
}

// Opens the menu below the card's own button. popup() returns at once and the menu deletes itself
// on closing, so nothing here may count on the row staying the same until an action is chosen.
void AccountantManagementScreen::showCardMenu(int row)
{
    const QString id = m_model->idAt(row);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("accountantCardMenuList"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const qreal ratio = devicePixelRatioF();
    const QColor grey(0xFF6B7280);
    auto add = [this, menu, id](const QString &value, const QString &text, const QPixmap &pixmap) {
        QAction *action = menu->addAction(QIcon(pixmap), text);
        action->setData(value);
        // The list may change while the menu is open: the accountant is found again by id.
        connect(action, &QAction::triggered, this, [this, id, value] {
            // A negative row means the accountant has left the list since the menu opened, and the
            // choice is then dropped. Using the old row number instead could change the status of
            // a different person.
            const int at = m_model->rowOfId(id);
            if (at >= 0)
                chooseCardAction(at, value);
        });
    };
    // Only the change that would change something: no "activate" for an active accountant,
    // no "suspend" for a suspended one.
    const QString status = m_model->recordAt(row).status;
    if (status != QLatin1String("active"))
        add(QStringLiteral("activate"), QStringLiteral("فعال\u200Cسازی"),
            appIconPixmap(AppIcon::checkCircle, 18, QColor(0xFF10B981), ratio));
    if (status != QLatin1String("suspended"))
        add(QStringLiteral("suspend"), QStringLiteral("تعلیق"),
            appIconPixmap(AppIcon::error, 18, QColor(0xFFEF4444), ratio));
    menu->addSeparator();
    add(QStringLiteral("reset_password"), QStringLiteral("بازنشانی رمز"),
        appIconPixmap(AppIcon::lockReset, 18, grey, ratio));
    add(QStringLiteral("view_clients"), QStringLiteral("مشاهده مشتریان"),
        clientIconPixmap(ClientIcon::people, 18, grey, ratio));
    // The rectangle is in viewport coordinates, hence the mapping through the viewport; going
    // through the list or the screen would shift the menu by their offsets.
    const QRect button = m_list->partRect(row, QStringLiteral("accountantCardMenu"));
    menu->popup(m_list->viewport()->mapToGlobal(button.bottomLeft()));
}

// Turns the menu's key into an action. The row is checked against the model again, so a caller
// with an outdated row gets no action instead of an invalid record.
void AccountantManagementScreen::chooseCardAction(int row, const QString &value)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Copied, not referenced: the tasks started below go on after this function returns, and
    // rebuildList() may replace the model's records in the meantime.
    const Accountant accountant = m_model->recordAt(row);
    if (value == QLatin1String("activate"))
        OwnedTask::start(this, changeStatus(accountant, QStringLiteral("active")), "changeStatus");
    else if (value == QLatin1String("suspend"))
        OwnedTask::start(this, changeStatus(accountant, QStringLiteral("suspended")), "changeStatus");
    else if (value == QLatin1String("reset_password"))
        OwnedTask::start(this, AccountantDetailsScreen::resetPassword(this, m_admin, accountant),
                         "resetPassword");
    else if (value == QLatin1String("view_clients"))
        Q_EMIT routeRequested(QStringLiteral("/admin-clients"));
}

// Needs at least one card on screen, so a first load shows the central spinner without a second
// ring. Button and ring exclude each other through m_loading, and the ring also turns during a
// reload over existing cards, even when no further page follows.
void AccountantManagementScreen::updateMoreRow()
{
    // Offered only while the service says more follow; the ring shows a page on its way.
    const bool more = m_admin && !m_admin->accountants().isEmpty() &&
                      (m_loading || m_admin->hasMoreAccountants());
    m_moreRow->setVisible(more);
    m_moreButton->setVisible(!m_loading);
    m_moreRing->setVisible(m_loading);
}

// Each edit schedules a reload kSearchPauseMs ahead and keeps the new handle in place of the old
// one. The text is not captured: loadPage() reads the field when it runs, so the query uses what
// stands there at that moment.
void AccountantManagementScreen::searchChanged()
{
    QPointer<AccountantManagementScreen> self(this);
    m_searchTimer->handle = Clock::instance().schedule(kSearchPauseMs, [self] {
        if (self)
            self->reload();
    });
}

// The common entry for a fresh list. It may be called at any time: if a load is under way,
// loadPage() notes the request and carries it out afterwards.
void AccountantManagementScreen::reload()
{
    m_page = 1;
    OwnedTask::start(this, loadPage(false), "loadPage");
}

// The choice is stored before reload(), because loadPage() reads m_status and m_access from the
// members. The bar gets both values back, so it shows the same filters the query uses.
void AccountantManagementScreen::chooseStatus(const QString &value)
{
    m_status = value;
    m_bar->setChoices(m_status, m_access);
    reload();
}

void AccountantManagementScreen::chooseAccessLevel(const QString &value)
{
    m_access = value;
    m_bar->setChoices(m_status, m_access);
    reload();
}

QCoro::Task<void> AccountantManagementScreen::loadMore()
{
    // The m_loading test must come before the page number moves. loadPage(true) returns silently
    // during another load, and m_page would then count a page that was never requested, leaving a
    // gap in the list.
    if (m_loading || !m_admin || !m_admin->hasMoreAccountants())
        co_return;
    const int before = m_page;
    m_page = before + 1;
    auto load = loadPage(true);
    co_await load;
}

// Loads page m_page with the current search and filters; more tells a following page from a fresh
// list. After the wait only the local copies are used until the screen is known to exist. The two
// kinds differ in failure: a fresh list switches to the error page, a following page keeps the
// cards and shows a message.
QCoro::Task<void> AccountantManagementScreen::loadPage(bool more)
{
    if (m_loading) {
        // Runs once this load has ended, with the choices of that moment.
        if (!more)
            m_reloadPending = true;
        co_return;
    }
    if (!m_admin)
        co_return;
    QPointer<AccountantManagementScreen> self(this);
    QPointer<AdminProvider> admin = m_admin;
    const int page = m_page;
    // The flag is set before the redraw so that the spinner or the ring appears at once, and
    // before the wait so that a second call is turned away by the test above.
    m_loading = true;
    rebuildList();
    // "all" is the filter bar's own word for no restriction; the provider receives an empty string
    // in its place.
    const QString status = m_status == QLatin1String("all") ? QString() : m_status;
    const QString access = m_access == QLatin1String("all") ? QString() : m_access;
    auto call = admin->loadAccountants(page, m_bar->searchField()->text(), status, access);
    const bool loaded = co_await call;
    // The screen may have been closed while the answer was on its way, so no member may be read or
    // written before this test.
    if (!self)
        co_return;
    m_loading = false;
    // The provider is tested again after the wait, since it can be destroyed separately from the
    // screen. The reason is then empty, as it is after a successful load.
    const QString reason = loaded || !admin ? QString() : admin->error().value_or(QString());
    const QString failure = consoleFailureText(reason, QStringLiteral("خطا در دریافت لیست صرافان"));
    if (!loaded && more) {
        // The page number follows what is on screen: a failed page is asked for again.
        m_page = page - 1;
        AppMessage::queue(this, AppMessageKind::error, failure);
    } else if (!more) {
        // Set in both directions: a successful first page also clears an earlier failure, which
        // removes the error page and the stale marks.
        m_loadFailed = !loaded;
        // The page's own words: the reason of a transport failure is no text for people.
        if (!loaded)
            m_loadError->setTexts(QStringLiteral("خطا در دریافت لیست صرافان؛ اتصال به سرور را بررسی کنید"),
                                  QStringLiteral("تلاش مجدد"));
        refreshCounters();
    }
    rebuildList();
    // Comes after m_loading is cleared, or the nested call would be turned away. The flag is reset
    // first so that a request arriving during that call is noted anew. The page is set again
    // because a failed following page may have overwritten reload()'s 1: page 3 failing writes 2.
    if (m_reloadPending) {
        m_reloadPending = false;
        m_page = 1;
        auto again = loadPage(false);
        co_await again;
    }
}

// Shows the restriction notice for the change and leaves the update to the callback given to the
// dialog. Both parameters are taken by value, because a coroutine's references could dangle once
// its caller has returned.
QCoro::Task<void> AccountantManagementScreen::changeStatus(Accountant accountant, QString newStatus)
{
    QPointer<AccountantManagementScreen> self(this);
    QPointer<AdminProvider> admin = m_admin;
    const QString id = accountant.id;
    const QString name = accountant.fullName;
    auto *dialog = new RestrictionNotificationDialog(
        accountant, QStringLiteral("status"), accountant.status, newStatus,
        [self, admin, id, name, newStatus] {
            if (!admin)
                return;
            // The lambda captures nothing and takes its data as parameters, which are copied into
            // the coroutine's frame. Captures would live in the lambda object, and that is gone
            // when the enclosing callback returns, while the update is still waiting.
            auto update = [](QPointer<AccountantManagementScreen> screen,
                             QPointer<AdminProvider> holder, QString accountantId, QString fullName,
                             QString status) -> QCoro::Task<void> {
                auto call = holder->updateAccountantStatus(accountantId, status);
                const bool done = co_await call;
                // The outcome is reported on this screen, so without it there is nobody to tell.
                // The update itself has already been answered by then.
                if (!screen)
                    co_return;
                if (done) {
                    AppMessage::queue(screen, AppMessageKind::success,
                                      QStringLiteral("وضعیت ") + fullName +
                                          QStringLiteral(" با موفقیت تغییر یافت و اعلان ارسال شد"));
                } else {
                    // The holder is checked once more after the wait; if the provider has gone,
                    // the message is made from an empty reason and the general text.
                    const QString reason = holder ? holder->error().value_or(QString()) : QString();
                    AppMessage::queue(screen, AppMessageKind::error,
                                      consoleFailureText(reason, QStringLiteral("خطا در بروزرسانی وضعیت")));
                }
            };
            OwnedTask::start(self, update(self, admin, id, name, newStatus), "update");
        },
        this);
    // When the dialog reports its record as stale, the list is read again from page 1, so the
    // cards do not go on showing the outdated status.
    dialog->setOnStale([self](const Accountant &) {
        if (self)
            self->reload();
    });
    auto shown = presentAndDispose(dialog);
    co_await shown;
}

// The dialog's callback reloads from page 1 rather than inserting a card, so the new accountant
// appears where the service's order and the current filters place it, or not at all if they
// exclude it.
QCoro::Task<void> AccountantManagementScreen::addAccountant()
{
    QPointer<AccountantManagementScreen> self(this);
    auto *dialog = new AddAccountantDialog(m_admin, [self] {
        if (self)
            self->reload();
    }, this);
    auto shown = presentAndDispose(dialog);
    co_await shown;
}

bool AccountantManagementScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The test on the watched object keeps wheel turns over other widgets out. A positive vertical
    // delta at scroll position 0 counts as the pull. One gesture can send several such events, but
    // during a load they merge into one pending reload.
    if (watched == m_list->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // A pull past the top of the list refreshes it; the indicator ends at once.
        if (wheel->angleDelta().y() > 0 && m_list->verticalScrollBar()->value() == 0)
            reload();
    }
    // The event is passed on, not consumed, so normal scrolling in the list is unaffected.
    return QWidget::eventFilter(watched, event);
}

// Applies the theme's colours to the whole screen through one style sheet, then redraws the icons,
// which are pixmaps that a style sheet cannot recolour.
void AccountantManagementScreen::restyle()
{
    const AccountantStyle::Colours c = AccountantStyle::current();
    // Skips the work when light or dark is unchanged. The value is stored before setStyleSheet(),
    // so a palette event raised by the new sheet comes back here, finds it equal and stops instead
    // of restyling again.
    if (m_styledDark == int(c.dark))
        return;
    m_styledDark = int(c.dark);
    setStyleSheet(QStringLiteral(
                      "#accountantManagementScreen, #accountantsCountersHost,"
                      "#accountantsEmpty { background: %1; }"
                      "#accountantsCounters, #accountantsList { background: %1; border: none; }"
                      "QWidget { font-family: Vazirmatn; }"
                      // The console's one title bar: the surface, a centred bold title,
                      // actions in the accent.
                      "#accountantsTitleBar { background: %2; }"
                      "#accountantsTitle { color: %3; font-family: Vazirmatn; font-size: 18px;"
                      "  font-weight: bold; }"
                      "#accountantsTitleBar QPushButton { border: none; background: transparent; }"
                      "#accountantsTitleBar QPushButton::menu-indicator { image: none; width: 0; }"
                      "QFrame[counterTile=\"true\"] { background: %2; border-radius: 12px; }"
                      "#accountantsCounterValue { font-family: Shabnam, Vazirmatn; font-weight: bold;"
                      "  font-size: 17px; color: %3; }"
                      "#accountantsCounterLabel { color: %4; font-size: 12px; }"
                      "#accountantsCounters QScrollBar:horizontal { height: 4px; background: transparent; }"
                      "#accountantsCounters QScrollBar::handle:horizontal { background: %5;"
                      "  border-radius: 2px; min-width: 24px; }"
                      "#accountantsCounters QScrollBar::add-line, #accountantsCounters QScrollBar::sub-line"
                      "  { width: 0; }"
                      "#accountantsMore { border: 1px solid %6; color: %6; background: %2;"
                      "  border-radius: 10px; padding: 8px 16px; }"
                      "#accountantsReload { background: #1E3A8A; color: white; border: none;"
                      "  border-radius: 10px; padding: 8px 16px; }"
                      "#accountantsEmptyTitle { font-family: Shabnam, Vazirmatn; font-weight: bold;"
                      "  font-size: 16px; color: %3; }"
                      "#accountantsEmptyText { color: %4; }"
                      "#accountantsAdd { background: #1E3A8A; border: none; border-radius: 28px; }")
                      .arg(c.background, c.surface, c.text, c.muted, c.border, c.accent));
    const qreal ratio = devicePixelRatioF();
    if (auto *back = findChild<QPushButton *>(QStringLiteral("accountantsBack")))
        BackControl::apply(back, QColor(c.text));
    if (auto *refresh = findChild<QPushButton *>(QStringLiteral("accountantsRefresh")))
        refresh->setIcon(QIcon(clientIconPixmap(ClientIcon::refresh, 22, QColor(c.accent), ratio)));
    if (auto *more = findChild<QPushButton *>(QStringLiteral("accountantsOverflow")))
        more->setIcon(QIcon(clientIconPixmap(ClientIcon::moreVert, 22, QColor(c.accent), ratio)));
}

void AccountantManagementScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Palette events can arrive while the constructor is still building the page; the test on
    // m_bar ignores those, and the constructor calls restyle() itself at the end.
    if (event->type() == QEvent::PaletteChange && m_bar)
        restyle();
}

// Keeps the add button 16 from the bottom and from the trailing edge. On a 400 by 800 screen it
// sits at (328, 728) left to right and at (16, 728) right to left. No layout does this, so it must
// be repeated at each change of size.
void AccountantManagementScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_fab->move(rtl ? 16 : width() - m_fab->width() - 16, height() - m_fab->height() - 16);
    // The button shares its parent with the list beneath it, so it is brought to the front after
    // the move to stay visible and clickable.
    securityui::raiseFloatingButton(m_fab);
}

} // namespace admin
