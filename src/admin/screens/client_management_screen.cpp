/*
 * Shows the clients as a searchable, filterable card list with four counter tiles, and opens
 * sheets for a single client. Search text, accountant chip and sort order are kept here, and
 * refreshClients() turns them into one load on the client provider. Results are not taken from
 * that call: rebuild() reads records, counters and failure flags from the provider and paints
 * them. A reload asked for while another load runs is remembered in m_reloadPending and started by
 * a later rebuild(). Coroutines and delayed callbacks hold the screen through a QPointer, because
 * it can be destroyed while they wait.
 */
#include "admin/screens/client_management_screen.h"

#include "admin/models/client_list_rules.h"
#include "admin/models/dashboard_rules.h"
#include "admin/providers/admin_client_provider.h"
#include "admin/providers/admin_provider.h"
#include "admin/widgets/client_card.h"
#include "admin/widgets/client_search_filter_bar.h"
#include "admin/widgets/management_ui.h"
#include "utils/app_colors.h"
#include "widgets/app_theme_applier.h"
#include "utils/owned_task.h"
#include "widgets/app_icons.h"
#include "widgets/bottom_sheet.h"
#include "widgets/client_icons.h"
#include "widgets/dashboard_icons.h"
#include "widgets/dialog_presenter.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace admin {

using namespace securityui;
using namespace managementui;

namespace {

// QColor built from a plain QRgb ignores the top byte, so these two colours are opaque whatever
// alpha is written there.
const QColor kTileBlue(0xFF3B82F6);
const QColor kTileViolet(0xFF8B5CF6);

// Fixed description of one counter tile. The constructor builds the widgets from it, while
// rebuild() and restyle() find them again by name, so the figures are not part of it.
struct TileSpec
{
    // Doubles as the tile's object name and as the id selector in its style sheet, so it must be
    // unique among the tiles and valid after a '#'.
    const char *name;
    QString label;
    // Used at full strength for the icon, at 0.25 alpha for the border, and through
    // AppColors::textShadeOf() for the figure, so that it follows the theme's brightness.
    QColor colour;
    // Draws the icon from size, colour and device pixel ratio. It is a callable and not a stored
    // pixmap because restyle() needs a new image when size or ratio changes.
    std::function<QPixmap(int, const QColor &, qreal)> icon;
};

// Builds a new list on each call. The order is a contract with rebuild(), which pairs the figures
// with the tiles by index: total, active, today, balance.
QList<TileSpec> tileSpecs()
{
    return {
        {"tileTotal", QStringLiteral("کل مشتریان"), kTileBlue,
         [](int s, const QColor &c, qreal d) { return clientIconPixmap(ClientIcon::people, s, c, d); }},
        {"tileActive", QStringLiteral("مشتریان فعال"), kGreen,
         [](int s, const QColor &c, qreal d) { return clientIconPixmap(ClientIcon::verified, s, c, d); }},
        {"tileToday", QStringLiteral("امروز ثبت\u200Cنام"), kAmber,
         [](int s, const QColor &c, qreal d) { return clientIconPixmap(ClientIcon::personAdd, s, c, d); }},
        {"tileBalance", QStringLiteral("موجودی کل"), kTileViolet,
         [](int s, const QColor &c, qreal d) { return clientIconPixmap(ClientIcon::wallet, s, c, d); }},
    };
}

// Word wrap together with the small minimum width lets long text break into lines where it would
// otherwise force its container to grow wider.
QLabel *textLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setMinimumWidth(40);
    return label;
}

} // namespace

// Creates the widgets first and fills them last, since rebuild() and restyle() use the members set
// here. Neither provider is given a parent or deleted here.
ClientManagementScreen::ClientManagementScreen(AdminClientProvider *clients, AdminProvider *admin,
                                               QWidget *parent)
    : ConsoleListPage(QStringLiteral("clientManagementScreen"), QStringLiteral("مدیریت مشتریان"),
                      QString(), parent),
      m_clients(clients), m_admin(admin)
{
    QWidget *content = this->content();
    QVBoxLayout *column = contentColumn();
    bar()->setAccent(kNavy);
    QPushButton *menuButton = bar()->addAction(QStringLiteral("appBarMenu"), Glyph::more,
                                               QStringLiteral("گزینه‌های بیشتر"));
    // One menu, a child of the screen, serves all clicks on the button.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("appBarMenuPopup"));
    QAction *exportAction = menu->addAction(QStringLiteral("خروجی Excel"));
    QAction *bulkAction = menu->addAction(QStringLiteral("عملیات گروهی"));
    connect(exportAction, &QAction::triggered, this, [this] { handleAppBarMenuSelection(QStringLiteral("export")); });
    connect(bulkAction, &QAction::triggered, this,
            [this] { handleAppBarMenuSelection(QStringLiteral("bulk_actions")); });
    connect(menuButton, &QPushButton::clicked, this, [menu, menuButton] {
        // A menu is a window of its own, and Qt does not pass layout direction on to child
        // windows. Copying it at each click also follows a later change of direction.
        menu->setLayoutDirection(menuButton->layoutDirection());
        // The point is the button's lower left corner in global coordinates, so the menu opens
        // under it. popup() returns at once, and the choice arrives through the actions' triggered
        // signals.
        menu->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
    });

    m_filterBar = new ClientSearchFilterBar(content);
    connect(m_filterBar->searchField(), &QLineEdit::textChanged, this,
            &ClientManagementScreen::onSearchChanged);
    connect(m_filterBar, &ClientSearchFilterBar::accountantChosen, this,
            &ClientManagementScreen::onAccountantFilterChanged);
    connect(m_filterBar, &ClientSearchFilterBar::sortChosen, this,
            &ClientManagementScreen::onSortChanged);
    // Gives the bar its starting chips before the accountants have been read; loadAccountants()
    // calls setState() again with the real list.
    m_filterBar->setState(m_accountants, m_selectedAccountant, m_selectedSort);
    column->addWidget(m_filterBar);

    auto *tiles = new SideScroller(content);
    tiles->setObjectName(QStringLiteral("counterTiles"));
    m_tiles = tiles;
    for (const TileSpec &spec : tileSpecs()) {
        auto *tile = new QWidget(tiles->widget());
        tile->setObjectName(QLatin1String(spec.name));
        // Lets the plain QWidget paint the background and border that restyle() sets in its style
        // sheet.
        tile->setAttribute(Qt::WA_StyledBackground);
        auto *tileColumn = new QVBoxLayout(tile);
        tileColumn->setContentsMargins(12, 10, 12, 10);
        tileColumn->setSpacing(2);
        auto *top = new QHBoxLayout;
        top->setSpacing(6);
        auto *icon = new QLabel(tile);
        icon->setObjectName(QStringLiteral("tileIcon"));
        top->addWidget(icon);
        // The placeholder remains when there is no client provider, because rebuild() then returns
        // before it writes any figure.
        auto *value = new QLabel(QString::fromUtf16(DashboardRules::kPlaceholder), tile);
        value->setObjectName(QStringLiteral("tileValue"));
        top->addWidget(value);
        top->addStretch();
        tileColumn->addLayout(top);
        auto *label = new QLabel(spec.label, tile);
        label->setObjectName(QStringLiteral("tileLabel"));
        tileColumn->addWidget(label);
        // Inserting at count() - 1 puts the tile before the row's last item, so that item stays
        // last and the tiles keep the order of tileSpecs(). If the row holds one item, the tiles
        // land at 0, 1, 2 and 3.
        tiles->row()->insertWidget(tiles->row()->count() - 1, tile);
    }
    column->addWidget(tiles);

    m_list = new cardlist::CardListView(content);
    m_list->setObjectName(QStringLiteral("clientList"));
    m_model = makeClientCardModel(this);
    m_list->setCardModel(m_model);
    // The row number is resolved to a record at the moment of the click. showClientDetails() takes
    // the client by value, so a reload that replaces the model's records does not alter an open
    // sheet.
    connect(m_list, &cardlist::CardListView::cardActivated, this, [this](int row) {
        OwnedTask::start(this, showClientDetails(m_model->recordAt(row)), "showClientDetails");
    });
    addLoadMoreRow(m_list, 8, true, false);
    m_pull = new PullToRefresh(m_list);
    connect(m_pull, &PullToRefresh::pulled, this,
            [this] { OwnedTask::start(this, pullToRefresh(), "pullToRefresh"); });

    auto *empty = new QWidget(content);
    empty->setObjectName(QStringLiteral("emptyView"));
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(24, 16, 24, 16);
    // This stretch and the one after the button share the spare height, which keeps the message
    // centred vertically.
    emptyColumn->addStretch();
    auto *emptyIcon = new QLabel(empty);
    emptyIcon->setObjectName(QStringLiteral("emptyIcon"));
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    auto *heading = textLabel(QStringLiteral("emptyHeading"), QStringLiteral("مشتری یافت نشد"), empty);
    heading->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(heading);
    auto *emptyText = textLabel(QStringLiteral("emptyText"),
                                QStringLiteral("هیچ مشتری مطابق با جستجوی شما یافت نشد"), empty);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText);
    auto *reload = new QPushButton(QStringLiteral("بارگذاری مجدد"), empty);
    reload->setObjectName(QStringLiteral("reloadButton"));
    reload->setCursor(Qt::PointingHandCursor);
    connect(reload, &QPushButton::clicked, this, &ClientManagementScreen::refreshClients);
    emptyColumn->addSpacing(8);
    emptyColumn->addWidget(reload, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();

    // The service did not answer: never taken for "no client found"; a retry asks for the
    // counters too.
    m_body = addBody(m_list, empty, QStringLiteral("clientsLoadError"), content, column, [this] {
        // Counters and list are separate loads with separate failure flags, and rebuild() marks
        // the figures stale if either failed, so a retry has to start both.
        if (m_clients)
            OwnedTask::start(this, m_clients->loadClientStats(), "loadClientStats");
        refreshClients();
    });
    addFirstLoadState(m_body, content);

    watch(m_clients.data());
    finishSetup();
    // Has to come after the widgets are made: rebuild() uses m_pull, m_body, m_model and m_tiles
    // without testing them. It shows whatever the provider already holds.
    rebuild();
}

ClientManagementScreen::~ClientManagementScreen() = default;

// Translates the chip's value for the provider: "all" becomes an empty string, meaning no
// accountant is chosen, and another value is passed on unchanged.
QString ClientManagementScreen::accountantFilter() const
{
    return m_selectedAccountant == QLatin1String("all") ? QString() : m_selectedAccountant;
}

QString ClientManagementScreen::searchText() const
{
    return m_filterBar->searchField()->text();
}

// Loads one after the other: counters, then the list, then the accountants. Without a client
// provider the first two are skipped and the accountants are still read.
QCoro::Task<void> ClientManagementScreen::firstLoad()
{
    QPointer<ClientManagementScreen> self(this);
    // Kept in a local because the screen may be gone after an await, and m_clients could then no
    // longer be read. The QPointer also turns null if the provider itself is destroyed meanwhile.
    QPointer<AdminClientProvider> clients = m_clients;
    if (clients) {
        auto stats = clients->loadClientStats();
        co_await stats;
    }
    // Must be tested after each await and before the next use of a member, as the coroutine can
    // resume after the screen was destroyed.
    if (!self)
        co_return;
    if (clients) {
        auto list = clients->loadClients();
        co_await list;
    }
    if (!self)
        co_return;
    auto accountants = loadAccountants();
    co_await accountants;
}

// Fills the accountant chips. It is independent of the client list: if the read throws, the
// exception ends here and the rest of the screen goes on working.
QCoro::Task<void> ClientManagementScreen::loadAccountants()
{
    QPointer<ClientManagementScreen> self(this);
    QPointer<AdminProvider> admin = m_admin;
    if (!admin)
        co_return;
    try {
        auto load = admin->getAllAccountants();
        QList<Accountant> read = co_await load;
        // The read may end after the screen is gone, so no member may be touched before this test.
        if (!self)
            co_return;
        m_accountants = read;
        // The current accountant and sort are handed over along with the new list, so a choice
        // made while the accountants were loading is kept.
        m_filterBar->setState(m_accountants, m_selectedAccountant, m_selectedSort);
        m_filterBar->restyle(compact());
    } catch (const std::exception &) {
        // The filter keeps the chip of all accountants.
    }
}

// Delays the reload by kSearchDebounceMs so that typing does not start a load for each key. The
// text is not captured: refreshClients() reads the field when the callback runs. After "a" and
// then "ab" within the delay, the text sent is "ab".
void ClientManagementScreen::onSearchChanged()
{
    QPointer<ClientManagementScreen> self(this);
    m_searchTimer = Clock::instance().schedule(kSearchDebounceMs, [self] {
        if (self)
            self->refreshClients();
    });
}

// Single entry for reloading from page 1 with the current search, accountant and sort. It only
// starts the load; the outcome reaches the widgets through rebuild().
void ClientManagementScreen::refreshClients()
{
    if (!m_clients)
        return;
    // The holder drops a load asked for while one runs; ask again once it ends, so the list
    // always matches the search and the chips.
    if (m_clients->isLoading()) {
        // A flag and not a queue: three changes during one load lead to a single further load,
        // which reads the latest choices.
        m_reloadPending = true;
        return;
    }
    // Cleared before the load starts. If it stayed set, rebuild() would see a waiting request once
    // this load ended and would start another, again and again.
    m_reloadPending = false;
    OwnedTask::start(
        this, m_clients->loadClients(1, searchText(), accountantFilter(), false, m_selectedSort),
        "loadClients");
}

// Completes as soon as the reload has been requested, so a caller that awaits it must not assume
// that the list is already new.
QCoro::Task<void> ClientManagementScreen::refreshData()
{
    refreshClients();
    co_return;
}

// Reloads an already filled list. An empty one is left alone, in line with rebuild(), which
// disables the pull when there are no records.
QCoro::Task<void> ClientManagementScreen::pullToRefresh()
{
    if (!m_clients || m_clients->clients().isEmpty())
        co_return;
    // Set before the reload is requested, because rebuild() is what clears it once no load is
    // running.
    m_pull->setRefreshing(true);
    refreshClients();
    // Brings the indicator in line with the provider's state straight away: it stays on while a
    // load runs and goes off if none is running.
    rebuild();
}

// Asks for more of the same query, so the filters must be the ones refreshClients() sends. Mind
// the argument order: here the accountant precedes the search text, while loadClients() takes the
// search text first. Both are strings, so the compiler would not notice a swap.
void ClientManagementScreen::loadMore()
{
    if (!m_clients)
        return;
    OwnedTask::start(this,
                     m_clients->loadMoreClients(accountantFilter(), searchText(), m_selectedSort),
                     "loadMoreClients");
}

// Stores the choice before anything else, since both the bar's state and the query in
// refreshClients() are read from it. Unlike typing in the search field, a chip reloads without
// delay.
void ClientManagementScreen::onAccountantFilterChanged(const QString &value)
{
    m_selectedAccountant = value;
    m_filterBar->setState(m_accountants, m_selectedAccountant, m_selectedSort);
    m_filterBar->restyle(compact());
    refreshClients();
}

// Follows the same steps as the accountant filter. The list starts again at page 1, as pages read
// in the old order cannot be continued in the new one.
void ClientManagementScreen::onSortChanged(const QString &value)
{
    m_selectedSort = value;
    m_filterBar->setState(m_accountants, m_selectedAccountant, m_selectedSort);
    m_filterBar->restyle(compact());
    refreshClients();
}

// The strings are internal keys sent by the two menu actions, not the visible labels; an unknown
// key does nothing.
void ClientManagementScreen::handleAppBarMenuSelection(const QString &value)
{
    if (value == QLatin1String("export"))
        showBar(this, QStringLiteral("خروجی Excel به زودی اضافه خواهد شد"),
                AppMessageKind::warning);
    else if (value == QLatin1String("bulk_actions"))
        showBulkActionsDialog();
}

void ClientManagementScreen::showBulkActionsDialog()
{
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("bulkActionsDialog"));
    // The dialog is a window and does not inherit the direction from its parent, so it is copied
    // from the screen.
    dialog->setLayoutDirection(layoutDirection());
    const Tones t = tones();
    dialog->setStyleSheet(QStringLiteral("QDialog { background: %1; } QLabel { font-family: Vazirmatn; color: %2; }"
                                         "#bulkActionsTitle { font-weight: 700; font-size: 17px; }"
                                         "#bulkActionsOk { color: %3; border: none; background: transparent;"
                                         " padding: 8px 16px; font-family: Vazirmatn; font-weight: 600; }")
                              .arg(t.surface.name(), t.text.name(), kNavy.name()));
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(textLabel(QStringLiteral("bulkActionsTitle"), QStringLiteral("عملیات گروهی"), dialog));
    column->addWidget(textLabel(QStringLiteral("bulkActionsText"),
                                QStringLiteral("این ویژگی به زودی اضافه خواهد شد"), dialog));
    auto *ok = new QPushButton(QStringLiteral("باشه"), dialog);
    ok->setObjectName(QStringLiteral("bulkActionsOk"));
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    column->addWidget(ok, 0, Qt::AlignTrailing);
    // Follows the screen's width less 32, held between 240 and 360. A width of 300 gives 268, 1000
    // gives 360 and 200 gives 240.
    dialog->setMinimumWidth(std::min(360, std::max(240, width() - 32)));
    OwnedTask::start(this, presentAndDispose(dialog), "present");
}

// Builds the sheet from its own copy of the client, which lives in the coroutine's frame until the
// sheet has been presented. No member is used after the await, so the screen may disappear while
// the sheet is open.
QCoro::Task<void> ClientManagementScreen::showClientDetails(Client client)
{
    QPointer<ClientManagementScreen> self(this);
    const bool compact = this->compact();
    const Tones t = tones();
    auto *sheet = new BottomSheet(this);
    sheet->setObjectName(QStringLiteral("clientDetailsSheet"));
    auto *body = new QWidget(sheet);
    auto *column = new QVBoxLayout(body);
    const int pad = sized(compact, 20, 14);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(sized(compact, 8, 6));
    column->addWidget(sheetHeader(QStringLiteral("جزئیات مشتری"), sheet, compact));
    const int labelWidth = sized(compact, 110, 92);
    // Captures the locals by reference, which is sound only because it is called before the
    // coroutine first suspends. It must not be stored or connected to a signal.
    auto row = [&](const char *name, const QString &label, const QString &value) {
        column->addWidget(infoRow(QLatin1String(name), label, value, labelWidth, compact, body));
    };
    row("detailFullName", QStringLiteral("نام کامل"), client.fullName);
    row("detailFatherName", QStringLiteral("نام پدر"), client.fatherName);
    row("detailNationalId", QStringLiteral("کد ملی"), client.nationalId);
    row("detailPhone", QStringLiteral("شماره تماس"), client.phoneNumber);
    // The address is optional, and its row is left out when there is none.
    if (client.address)
        row("detailAddress", QStringLiteral("آدرس"), *client.address);
    row("detailAccountant", QStringLiteral("صراف"), client.accountantName);
    row("detailTransactions", QStringLiteral("تعداد تراکنش\u200Cها"),
        QString::number(client.transactionCount) + QStringLiteral(" تراکنش"));
    row("detailCreated", QStringLiteral("تاریخ ثبت\u200Cنام"), client.formattedCreatedDate());

    // fromRgba() keeps the alpha of the value, which the plain QRgb constructor would drop. The
    // one colour gives the box its faint fill, its border and the colour of the amount.
    const QColor sign = QColor::fromRgba(client.netBalanceColor());
    auto *balanceBox = new QWidget(body);
    balanceBox->setObjectName(QStringLiteral("balanceBox"));
    balanceBox->setAttribute(Qt::WA_StyledBackground);
    balanceBox->setStyleSheet(QStringLiteral("#balanceBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                  .arg(rgba(sign, 0.1), sign.name()));
    auto *balanceRow = new QHBoxLayout(balanceBox);
    balanceRow->setContentsMargins(14, 10, 14, 10);
    auto *balanceLabel = textLabel(QStringLiteral("balanceLabel"), QStringLiteral("موجودی خالص:"), balanceBox);
    balanceLabel->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: 600; font-size: %2px;")
                                    .arg(t.text.name())
                                    .arg(sized(compact, 15, 13)));
    balanceRow->addWidget(balanceLabel, 1);
    auto *balanceValue = new QLabel(client.netBalanceDisplay(), balanceBox);
    balanceValue->setObjectName(QStringLiteral("balanceValue"));
    // Fixes the amount's direction, so that a sign and its digits do not change places in a
    // right-to-left sheet.
    balanceValue->setLayoutDirection(Qt::LeftToRight);
    balanceValue->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: 700; font-size: %2px;")
                                    .arg(sign.name())
                                    .arg(sized(compact, 18, 16)));
    balanceRow->addWidget(balanceValue);
    column->addSpacing(6);
    column->addWidget(balanceBox);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *reset = new QPushButton(QStringLiteral("بازنشانی رمز"), body);
    reset->setObjectName(QStringLiteral("resetPasswordButton"));
    reset->setMinimumWidth(40);
    // Ignoring the width hint and giving both buttons a stretch of 1 makes them equally wide
    // whatever their text; the minimum of 40 stops them from collapsing.
    reset->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    reset->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1;"
                                        " border-radius: 10px; padding: 10px; font-family: Vazirmatn; font-size: %2px; }")
                             .arg(kNavy.name())
                             .arg(sized(compact, 14, 13)));
    auto *quick = new QPushButton(QStringLiteral("عملیات سریع"), body);
    quick->setObjectName(QStringLiteral("quickActionsButton"));
    quick->setMinimumWidth(40);
    quick->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    quick->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                        " border-radius: 10px; padding: 10px; font-family: Vazirmatn; font-size: %2px; }")
                             .arg(kNavy.name())
                             .arg(sized(compact, 14, 13)));
    buttons->addWidget(reset, 1);
    buttons->addWidget(quick, 1);
    column->addSpacing(6);
    column->addLayout(buttons);
    // With the sheet as context, the connection ends when the sheet is destroyed, so the captured
    // sheet pointer is not used after that. The client is captured by value and the screen is
    // tested, as each may be gone by the time of the click.
    connect(reset, &QPushButton::clicked, sheet, [self, client, sheet] {
        if (self)
            self->resetClientPassword(client, sheet);
    });
    connect(quick, &QPushButton::clicked, sheet, [self, client] {
        if (self)
            self->showClientQuickActions(client);
    });
    sheet->column()->addWidget(body);
    alignValues(sheet);

    auto present = presentAndDispose(sheet);
    co_await present;
}

// Shows the message on the details sheet if there is one, otherwise on the screen itself, so that
// it is not hidden behind an open sheet.
void ClientManagementScreen::resetClientPassword(const Client &client, QWidget *sheet)
{
    // Nothing is sent from here, so nothing may look done: the bar says it is not available.
    showBar(sheet ? sheet : this,
            QStringLiteral("بازنشانی رمز عبور ") + client.fullName +
                QStringLiteral(" در این نسخه هنوز فعال نشده است."),
            AppMessageKind::info);
}

// Opens a second sheet that belongs to the screen and not to the details sheet it was called from.
// The client reference is read only while the sheet is being built, so it need not outlive the
// call.
void ClientManagementScreen::showClientQuickActions(const Client &client)
{
    const bool compact = this->compact();
    const Tones t = tones();
    auto *sheet = new BottomSheet(this);
    sheet->setObjectName(QStringLiteral("clientQuickActionsSheet"));
    auto *body = new QWidget(sheet);
    auto *column = new QVBoxLayout(body);
    const int pad = sized(compact, 20, 14);
    column->setContentsMargins(pad, pad, pad, pad + 8);
    column->addWidget(sheetHeader(QStringLiteral("عملیات سریع - ") + client.fullName, sheet, compact));
    auto *text = textLabel(QStringLiteral("quickActionsText"),
                           QStringLiteral("ویژگی\u200Cهای عملیات سریع به زودی اضافه خواهد شد"), body);
    // HexArgb writes the colour as #AARRGGBB and so keeps the alpha of the muted tone; plain
    // name() would drop it.
    text->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                            .arg(t.muted.name(QColor::HexArgb))
                            .arg(sized(compact, 14, 13)));
    column->addWidget(text);
    sheet->column()->addWidget(body);
    OwnedTask::start(this, presentAndDispose(sheet), "present");
}

// Brings the widgets in line with the provider: body, list, footer and tiles. It may run at any
// time, also in the middle of a load, so it takes nothing for granted about which load has ended.
void ClientManagementScreen::rebuild()
{
    if (!m_clients)
        return;
    const bool loading = m_clients->isLoading();
    // Comes before any painting because the records at hand answer an earlier search or filter.
    // The early return leaves the view as it is until the newer load is reported, and the pull
    // indicator stays on meanwhile.
    if (m_reloadPending && !loading) {
        // The running load ended: the list follows the latest choices now.
        refreshClients();
        return;
    }
    // Switches the indicator off only once the load has ended, whether it succeeded or failed.
    if (m_pull->isRefreshing() && !loading && !m_reloadPending)
        m_pull->setRefreshing(false);

    const QList<Client> clients = m_clients->clients();
    // Loading, failure and emptiness are passed separately, so that a failed load with no records
    // is not shown as a search without matches.
    showBody(m_body, loading, m_clients->listLoadFailed(), clients.isEmpty());
    m_pull->setEnabled(!clients.isEmpty());
    m_model->setRecords(clients);
    showStatus(loading, m_clients->hasMore());

    const ClientListRules::TileValues values = ClientListRules::tileValues(m_clients->clientStats());
    // Must list the figures in the order of tileSpecs(), because the loop uses one index for both.
    // A new tile needs an entry here too, since the loop runs to the number of specs.
    const QString shown[] = {values.total, values.active, values.today, values.balance};
    const QList<TileSpec> specs = tileSpecs();
    for (int i = 0; i < specs.size(); ++i) {
        if (auto *tile = m_tiles->findChild<QWidget *>(QLatin1String(specs.at(i).name))) {
            auto *value = tile->findChild<QLabel *>(QStringLiteral("tileValue"));
            value->setText(shown[i]);
            // Figures of an earlier answer while the service does not answer: kept, marked stale.
            markStale(value, m_clients->statsLoadFailed() || m_clients->listLoadFailed());
        }
    }
}

// Applies colours, sizes and icons for the current theme and compactness. It touches no records or
// figures, so it can be repeated without a reload.
void ClientManagementScreen::restyle()
{
    const Tones t = tones();
    const bool compact = this->compact();
    // arg() fills the lowest numbers left: the first call takes %1 to %3, the next two %4 and %5,
    // and the last one %6 wherever it occurs. Adding a placeholder means keeping the calls in this
    // order.
    setStyleSheet(QStringLiteral("#clientManagementScreen, #emptyView, #listLoading { background: %1; }"
                                 "#emptyHeading { color: %2; font-family: Vazirmatn; font-weight: 700; font-size: %4px; }"
                                 "#emptyText { color: %3; font-family: Vazirmatn; font-size: %5px; }"
                                 "#reloadButton { color: white; background: %6; border: none; border-radius: 10px;"
                                 " padding: 10px 20px; font-family: Vazirmatn; }"
                                 "#loadMoreButton { color: %6; background: transparent; border: 1px solid %6;"
                                 " border-radius: 10px; padding: 8px 20px; font-family: Vazirmatn; }")
                      .arg(t.page.name(), t.text.name(), t.muted.name(QColor::HexArgb))
                      .arg(sized(compact, 18, 16))
                      .arg(sized(compact, 14, 13))
                      .arg(kNavy.name()));
    bar()->restyle(compact);
    m_filterBar->restyle(compact);
    // Pixmaps are made for one pixel ratio and do not adapt by themselves, so the icons are drawn
    // again here.
    const qreal dpr = devicePixelRatioF();
    if (auto *icon = findChild<QLabel *>(QStringLiteral("emptyIcon")))
        icon->setPixmap(clientIconPixmap(ClientIcon::people, sized(compact, 72, 56), t.empty, dpr));
    for (const TileSpec &spec : tileSpecs()) {
        auto *tile = m_tiles->findChild<QWidget *>(QLatin1String(spec.name));
        if (!tile)
            continue;
        // The id selector confines background and border to the tile; without it the labels inside
        // would get a frame as well. The first arg() call fills %1 to %4, and the others follow in
        // order.
        tile->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }"
                                           "#tileValue { color: %4; font-family: Vazirmatn; font-weight: 700; font-size: %5px; }"
                                           "#tileLabel { color: %6; font-family: Vazirmatn; font-size: %7px; }")
                                .arg(QLatin1String(spec.name), t.surface.name(), rgba(spec.colour, 0.25),
                                     AppColors::textShadeOf(spec.colour, AppThemeApplier::current().brightness).name())
                                .arg(sized(compact, 18, 15))
                                .arg(t.muted.name(QColor::HexArgb))
                                .arg(sized(compact, 12, 11)));
        tile->findChild<QLabel *>(QStringLiteral("tileIcon"))
            ->setPixmap(spec.icon(sized(compact, 22, 18), spec.colour, dpr));
    }
    // The cast relies on the constructor having stored a SideScroller in m_tiles; no other kind of
    // widget may be put there.
    static_cast<SideScroller *>(m_tiles)->row()->setContentsMargins(12, 8, 12, 4);
    // Replaces the fixed navy set in the constructor with the accent that applies at the time of
    // styling.
    bar()->setAccent(accent());
}

} // namespace admin
