/*
 * Shows a client a home page with a greeting, the unread count, totals per currency, ways into the
 * transaction lists, support links and sign-out. build() and buildDrawer() create the widgets
 * once; retranslate() then fills what depends on language and theme, and refresh() what depends on
 * data. Changes in the providers end in refresh(), which reads them afresh, so the rows are not
 * kept here. The first showing starts the loads and, where it is asked for, the polling. Signing
 * out stops the polling and clears the shared providers before the page is left.
 */
#include "screens/client_dashboard_screen.h"
#include "widgets/parts.h"

#include "config/support_contacts.h"
#include "documents/client_statement.h"
#include "l10n/app_localizations.h"
#include "l10n/client_report_localizations.h"
#include "l10n/core_localizations.h"
#include "l10n/list_text_helpers.h"
#include "l10n/report_localizations.h"
#include "platform/url_launcher.h"
#include "providers/auth_provider.h"
#include "providers/client_home_summary.h"
#include "providers/client_notification_provider.h"
#include "providers/client_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/realtime_notification_service.h"
#include "providers/support_links.h"
#include "providers/theme_provider.h"
#include "screens/client_home_action_card.h"
#include "screens/client_home_drawer.h"
#include "screens/client_transactions_list_screen.h"
#include "utils/app_colors.h"
#include "utils/bidi_text.h"
#include "utils/owned_task.h"
#include "utils/persian_number_utils.h"
#include "widgets/active_locale.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/bottom_sheet.h"
#include "widgets/client_icons.h"
#include "widgets/content_width.h"
#include "widgets/dashboard_icons.h"
#include "widgets/dialog_presenter.h"
#include "widgets/directional_icon.h"
#include "widgets/page_stack.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using WidgetParts::barButton;
using WidgetParts::card;
using WidgetParts::wrapped;

const QColor kGreen = QColor::fromRgba(0xFF10B981);
const QColor kRed = QColor::fromRgba(0xFFEF4444);
const QColor kOrange = QColor::fromRgba(0xFFFF9800);
const QColor kAlertRed = QColor::fromRgba(0xFFDC2626);
const QColor kSupportBlue = QColor::fromRgba(0xFF004AAD);

QString fix(const QString &text)
{
    return ListTextHelpers::fixPersianText(text);
}

// A locale whose name starts with en keeps the digits as they are and every other one gets Persian
// digits: 25 stays 25 under en_US and becomes ۲۵ under fa.
QString digits(const QString &text, const QString &localeName)
{
    return localeName.startsWith(QLatin1String("en")) ? text
                                                      : PersianNumberUtils::toPersianDigits(text);
}

} // namespace

// The order matters: retranslate() writes to the drawer as well as the page, so both must be built
// before it. Any of the providers may be null, and the methods below test for that. The last
// refresh() shows what the providers already hold, before any load.
ClientDashboardScreen::ClientDashboardScreen(Environment environment, QWidget *parent)
    : QWidget(parent), m_env(environment)
{
    setObjectName(QStringLiteral("clientDashboardScreen"));
    build();
    buildDrawer();
    retranslate();
    if (m_env.auth)
        connect(m_env.auth, &AuthProvider::changed, this, &ClientDashboardScreen::refresh);
    if (m_env.client)
        connect(m_env.client, &ClientProvider::changed, this, &ClientDashboardScreen::refresh);
    if (m_env.notifications)
        connect(m_env.notifications, &ClientNotificationProvider::changed, this,
                &ClientDashboardScreen::refresh);
    if (m_env.connectivity)
        connect(m_env.connectivity, &ConnectivityProvider::changed, this,
                &ClientDashboardScreen::refresh);
    // A theme change needs both calls: icons and most text colours are set in retranslate(), while
    // the currency boxes take theirs when refresh() rebuilds them.
    if (m_env.theme)
        connect(m_env.theme, &ThemeProvider::themeChanged, this, [this] {
            retranslate();
            refresh();
        });
    refresh();
}

// m_realtime is set only when showEvent() started the polling, so a screen that never got that far
// has nothing to stop.
ClientDashboardScreen::~ClientDashboardScreen()
{
    if (m_realtime)
        m_realtime->disconnect();
}

// Returns a copy, or an empty profile when there is no auth provider or it has no client. Callers
// therefore test the fields they need and not a pointer.
ClientProfile ClientDashboardScreen::profile() const
{
    return m_env.auth && m_env.auth->client() ? *m_env.auth->client() : ClientProfile();
}

// 99 stays 99, while 100 and above become 99+, so a large count still fits the small badge. Zero
// gives 0, and the callers hide the badge in that case.
QString ClientDashboardScreen::badgeText(int count)
{
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

// Qt sends a show event each time the page comes back into view; m_started lets only the first one
// start the loads and the polling.
void ClientDashboardScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    QPointer<ClientDashboardScreen> self(this);
    // Queued, so the work begins from the event loop after the show event has been handled. The
    // pointer is tested because the screen can be deleted in between.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            ClientDashboardScreen *s = self;
            if (s->m_env.notifications) {
                OwnedTask::start(s, s->m_env.notifications->loadTotalUnreadCount(),
                                 "loadTotalUnreadCount");
            }
            // Polling needs the environment's switch, a signed-in client and a namesId in the
            // profile; if one is missing, the loads still run without it.
            if (s->m_env.startPolling && s->m_env.auth && s->m_env.auth->isClient() &&
                s->profile().namesId) {
                s->m_realtime = new RealtimeNotificationService(nullptr, s->m_env.notifications, s);
                s->m_realtime->initialize(s, QStringLiteral("client"));
            }
            if (s->m_env.notifications && s->m_env.client)
                s->m_env.notifications->setClientProvider(s->m_env.client);
            OwnedTask::start(s, s->loadData(), "loadData");
        },
        Qt::QueuedConnection);
}

// Refreshes the client's data first and starts the unread count after it. The count is a task of
// its own and is not awaited, so a caller's wait can end before the count has arrived.
QCoro::Task<void> ClientDashboardScreen::loadData()
{
    QPointer<ClientDashboardScreen> self(this);
    if (m_env.client) {
        QCoro::Task<void> refreshData = m_env.client->refreshData();
        co_await std::move(refreshData);
    }
    if (!self)
        co_return;
    if (m_env.notifications) {
        OwnedTask::start(this, m_env.notifications->loadTotalUnreadCount(), "loadTotalUnreadCount");
    }
}

// Formats the provider's list anew on each call, for the current locale; nothing is cached, which
// is why refresh() calls this once and shares the result. A missing provider is passed on as no
// list at all.
QList<StatementRow> ClientDashboardScreen::displayRows() const
{
    const AppLocalizations l10n = catalogueOf(this);
    return ClientHomeSummary::formatRows(
        m_env.client ? m_env.client->transactions() : std::nullopt,
        profile().id, l10n.localeName());
}

// The same filter over the same kind of rows as in refresh(), so the number on the pending card
// and the list it opens agree.
QList<StatementRow> ClientDashboardScreen::pendingTransactions() const
{
    return ClientHomeSummary::pendingRows(displayRows());
}

StatementSummary ClientDashboardScreen::summary() const
{
    // Computed whenever the list is there: a failed dashboard request must not zero the
    // figures of a list that did arrive.
    return ClientHomeSummary::summarize(displayRows());
}

// Creates the widgets and their order but leaves words, icons and most colours to retranslate()
// and refresh(), which the constructor calls afterwards. What those two write to is kept in
// members, except for some icon labels, which retranslate() finds again by object name; rename one
// only together with its lookup there.
void ClientDashboardScreen::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *appBar = new QFrame(this);
    appBar->setObjectName(QStringLiteral("clientHomeAppBar"));
    appBar->setProperty("appBar", true);
    appBar->setMinimumHeight(56);
    auto *bar = new QHBoxLayout(appBar);
    bar->setContentsMargins(8, 4, 8, 4);
    m_menuButton = barButton(appBar, QStringLiteral("clientHomeMenu"));
    connect(m_menuButton, &QToolButton::clicked, this, [this] { toggleDrawer(true); });
    m_title = new QLabel(appBar);
    m_title->setObjectName(QStringLiteral("clientHomeTitle"));
    m_title->setFont(themedFont(19, 700));
    m_title->setAlignment(Qt::AlignCenter);
    // The title takes the space the buttons leave and its own text width is ignored, so a long
    // name cannot force the window wider.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_bellButton = barButton(appBar, QStringLiteral("clientHomeBell"));
    connect(m_bellButton, &QToolButton::clicked, this, &ClientDashboardScreen::openNotifications);
    // A child of the bell button and in no layout, so refresh() has to size and place it by hand.
    // Mouse events pass through it; otherwise a click on the number would not reach the bell.
    m_bellBadge = new QLabel(m_bellButton);
    m_bellBadge->setObjectName(QStringLiteral("clientHomeBellBadge"));
    m_bellBadge->setAlignment(Qt::AlignCenter);
    m_bellBadge->setFont(themedFont(10, 700));
    m_bellBadge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_supportButton = barButton(appBar, QStringLiteral("clientHomeSupport"));
    connect(m_supportButton, &QToolButton::clicked, this, &ClientDashboardScreen::showSupportOptions);
    bar->addWidget(m_menuButton);
    bar->addWidget(m_title, 1);
    bar->addWidget(m_bellButton);
    bar->addWidget(m_supportButton);
    column->addWidget(appBar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("clientHomeScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(scroll, 1);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("clientHomeBody"));
    auto *inner = new QVBoxLayout(body);
    inner->setContentsMargins(12, 12, 12, 16);
    inner->setSpacing(12);

    m_notificationCard = new QFrame(body);
    m_notificationCard->setObjectName(QStringLiteral("clientHomeNotificationCard"));
    auto *noteRow = new QHBoxLayout(m_notificationCard);
    noteRow->setContentsMargins(12, 10, 12, 10);
    auto *noteIcon = new QLabel(m_notificationCard);
    noteIcon->setObjectName(QStringLiteral("clientHomeNotificationIcon"));
    auto *noteText = new QVBoxLayout;
    m_notificationTitle = wrapped(m_notificationCard, QStringLiteral("clientHomeNotificationTitle"), 14, 700);
    m_notificationCount = wrapped(m_notificationCard, QStringLiteral("clientHomeNotificationCount"), 13);
    noteText->addWidget(m_notificationTitle);
    noteText->addWidget(m_notificationCount);
    m_notificationView = new QPushButton(m_notificationCard);
    m_notificationView->setObjectName(QStringLiteral("clientHomeNotificationView"));
    connect(m_notificationView, &QPushButton::clicked, this, &ClientDashboardScreen::openNotifications);
    noteRow->addWidget(noteIcon);
    noteRow->addLayout(noteText, 1);
    noteRow->addWidget(m_notificationView);
    inner->addWidget(m_notificationCard);

    m_offlineBanner = new QFrame(body);
    m_offlineBanner->setObjectName(QStringLiteral("clientHomeOfflineBanner"));
    auto *offRow = new QHBoxLayout(m_offlineBanner);
    offRow->setContentsMargins(12, 10, 12, 10);
    auto *offIcon = new QLabel(m_offlineBanner);
    offIcon->setObjectName(QStringLiteral("clientHomeOfflineIcon"));
    m_offlineText = wrapped(m_offlineBanner, QStringLiteral("clientHomeOfflineText"), 13, 600);
    offRow->addWidget(offIcon);
    offRow->addWidget(m_offlineText, 1);
    inner->addWidget(m_offlineBanner);

    QFrame *greeting = card(body, QStringLiteral("clientHomeGreeting"));
    auto *greetColumn = new QVBoxLayout(greeting);
    greetColumn->setContentsMargins(16, 14, 16, 14);
    greetColumn->setSpacing(8);
    m_welcome = wrapped(greeting, QStringLiteral("clientHomeWelcome"), 17, 700);
    greetColumn->addWidget(m_welcome);
    // The order is relied on elsewhere: refresh() writes the shop name, phone and address to
    // m_infoValues 0, 1 and 2, and retranslate() matches labels and icons by the same index.
    const QStringList infoNames{QStringLiteral("shop"), QStringLiteral("phone"),
                                QStringLiteral("address")};
    for (const QString &name : infoNames) {
        auto *row = new QHBoxLayout;
        auto *icon = new QLabel(greeting);
        icon->setObjectName(QStringLiteral("clientHomeInfoIcon-") + name);
        icon->setAlignment(Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        QLabel *label = wrapped(greeting, QStringLiteral("clientHomeInfoLabel-") + name, 12);
        QLabel *value = wrapped(greeting, QStringLiteral("clientHomeInfo-") + name, 14, 600);
        texts->addWidget(label);
        texts->addWidget(value);
        row->addWidget(icon);
        row->addLayout(texts, 1);
        greetColumn->addLayout(row);
        m_infoLabels << label;
        m_infoValues << value;
    }
    m_unreadLine = wrapped(greeting, QStringLiteral("clientHomeUnreadLine"), 13, 600);
    greetColumn->addWidget(m_unreadLine);
    inner->addWidget(greeting);

    // Only the empty frame and its column are made here; rebuildSummary() empties and fills the
    // column on each refresh.
    m_summary = card(body, QStringLiteral("clientHomeSummary"));
    m_summaryColumn = new QVBoxLayout(m_summary);
    m_summaryColumn->setContentsMargins(14, 12, 14, 12);
    m_summaryColumn->setSpacing(12);
    inner->addWidget(m_summary);

    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    auto *all = new HomeActionCard(DashboardIcon::receipt, AppThemeApplier::current().scheme.primary,
                                   body);
    all->setObjectName(QStringLiteral("clientHomeAllTransactions"));
    connect(all, &QPushButton::clicked, this, &ClientDashboardScreen::navigateToAllTransactions);
    auto *pending = new HomeActionCard(DashboardIcon::pendingActions, kOrange, body);
    pending->setObjectName(QStringLiteral("clientHomePendingTransactions"));
    connect(pending, &QPushButton::clicked, this,
            &ClientDashboardScreen::navigateToPendingTransactions);
    m_allCard = all;
    m_pendingCard = pending;
    grid->addWidget(all, 0, 0);
    grid->addWidget(pending, 0, 1);
    inner->addLayout(grid);
    inner->addStretch();
    scroll->setWidget(new CenteredContent(body, 1120));
}

// The scrim and the drawer are direct children of the screen and in no layout, so they float over
// the page and toggleDrawer() has to set their geometry. Both start hidden.
void ClientDashboardScreen::buildDrawer()
{
    m_scrim = new QWidget(this);
    m_scrim->setObjectName(QStringLiteral("clientHomeScrim"));
    m_scrim->setStyleSheet(QStringLiteral("background: rgba(0,0,0,110);"));
    m_scrim->hide();
    // A flat button over the whole scrim turns a click beside the drawer into a close and keeps
    // that click from the page below.
    auto *closeArea = new QPushButton(m_scrim);
    closeArea->setFlat(true);
    closeArea->setObjectName(QStringLiteral("clientHomeScrimClose"));
    closeArea->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    auto *scrimLayout = new QVBoxLayout(m_scrim);
    scrimLayout->setContentsMargins(0, 0, 0, 0);
    scrimLayout->addWidget(closeArea);
    connect(closeArea, &QPushButton::clicked, this, [this] { toggleDrawer(false); });

    m_drawer = new ClientHomeDrawer(this);
    m_drawer->hide();
    // The drawer closes before the action starts, so it is out of the way when the next page
    // opens. Settings, support and sign-out keep the same order; only the theme switch leaves the
    // drawer open.
    connect(m_drawer, &ClientHomeDrawer::notificationsRequested, this, [this] {
        toggleDrawer(false);
        openNotifications();
    });
    connect(m_drawer, &ClientHomeDrawer::settingsRequested, this, [this] {
        toggleDrawer(false);
        if (PageStack *navigator = PageStack::of(this, PageStack::Reach::window))
            navigator->pushNamed(QStringLiteral("/notification-preferences"));
    });
    connect(m_drawer, &ClientHomeDrawer::supportRequested, this, [this] {
        toggleDrawer(false);
        showSupportOptions();
    });
    connect(m_drawer, &ClientHomeDrawer::signOutRequested, this, [this] {
        toggleDrawer(false);
        OwnedTask::start(this, confirmSignOut(), "confirmSignOut");
    });
    connect(m_drawer, &ClientHomeDrawer::themeToggleRequested, this, [this] {
        if (m_env.theme)
            m_env.theme->toggleTheme(m_env.theme->themeMode() != ThemeMode::dark);
    });
}

// Also called with true for a drawer that is already open, to fit it to a new window size.
void ClientDashboardScreen::toggleDrawer(bool open)
{
    m_scrim->setVisible(open);
    m_drawer->setVisible(open);
    if (open) {
        m_scrim->setGeometry(rect());
        // Raised before the drawer; the other way round the scrim would cover the drawer and take
        // its clicks.
        m_scrim->raise();
        // At most 304 wide and always 56 short of the screen's width, which leaves a strip of
        // scrim to click: a 340 wide screen gives 284, a 1000 wide one 304. In a right-to-left
        // layout the drawer sits at the right edge, so at a width of 400 x is 96.
        const int w = qMin(304, width() - 56);
        const int x = layoutDirection() == Qt::RightToLeft ? width() - w : 0;
        m_drawer->setGeometry(x, 0, w, height());
        m_drawer->raise();
        m_drawer->placeBadge();
    }
}

bool ClientDashboardScreen::isDrawerOpen() const
{
    return m_drawer->isVisible();
}

// No layout moves an open drawer, so it is laid out again on each resize. The null test covers a
// resize that comes before buildDrawer() has made it.
void ClientDashboardScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_drawer && m_drawer->isVisible())
        toggleDrawer(true);
}

// Sets what depends only on language and theme, and can run any number of times. Icons are drawn
// again too, because their colour is part of the pixmap. Texts with counts or client data are left
// to refresh(), so a change of language needs both calls.
void ClientDashboardScreen::retranslate()
{
    const AppLocalizations l10n = catalogueOf(this);
    const CoreLocalizations core = l10n.core();
    const AppTheme &theme = AppThemeApplier::current();
    m_title->setText(l10n.appName());
    m_menuButton->setIcon(QIcon(dashboardIconPixmap(DashboardIcon::menu, 22, theme.appBar.foreground)));
    m_menuButton->setAccessibleName(QStringLiteral("Menu"));
    m_bellButton->setIcon(QIcon(appIconPixmap(AppIcon::notifications, 22, theme.appBar.foreground, 2.0)));
    m_bellButton->setAccessibleName(l10n.notifications());
    m_supportButton->setIcon(
        QIcon(appIconPixmap(AppIcon::supportAgent, 22, theme.appBar.foreground, 2.0)));
    m_supportButton->setToolTip(l10n.support());
    m_supportButton->setAccessibleName(l10n.support());
    m_notificationTitle->setText(l10n.newNotification());
    setLabelColour(m_notificationTitle, AppColors::accentTextThemed(theme.brightness));
    m_notificationView->setText(l10n.view());
    m_offlineText->setText(l10n.offlineChangesWillSync());
    const QStringList labels{core.shopNameLabel(), core.shopPhoneLabel(), core.shopAddressLabel()};
    const QList<QPixmap> icons{dashboardIconPixmap(DashboardIcon::wallet, 20, theme.scheme.primary),
                               appIconPixmap(AppIcon::phone, 20, theme.scheme.primary, 2.0),
                               clientIconPixmap(ClientIcon::location, 20, theme.scheme.primary)};
    for (int i = 0; i < m_infoLabels.size(); ++i) {
        m_infoLabels[i]->setText(fix(labels.value(i)));
        // Finds the icon through the label's name: clientHomeInfoLabel-shop gives shop, which
        // leads to clientHomeInfoIcon-shop.
        if (auto *icon = findChild<QLabel *>(QStringLiteral("clientHomeInfoIcon-") +
                                             m_infoLabels[i]->objectName().section('-', 1)))
            icon->setPixmap(icons.value(i));
    }
    if (auto *icon = findChild<QLabel *>(QStringLiteral("clientHomeNotificationIcon")))
        icon->setPixmap(appIconPixmap(AppIcon::notifications, 26, theme.scheme.primary, 2.0));
    const bool dark = theme.isDark();
    // The selector names this one frame, so the background and rounding do not spread to the
    // labels inside it.
    m_notificationCard->setStyleSheet(
        QStringLiteral("QFrame#clientHomeNotificationCard { background: %1; border-radius: 16px; }")
            .arg(dark ? QStringLiteral("#1E293B") : QStringLiteral("#EFF6FF")));
    const QColor offFg = dark ? QColor::fromRgba(0xFFFECACA) : QColor::fromRgba(0xFFB91C1C);
    m_offlineBanner->setStyleSheet(
        QStringLiteral("QFrame#clientHomeOfflineBanner { background: %1; border-radius: 14px; }")
            .arg(dark ? QStringLiteral("#3F1D24") : QStringLiteral("#FEF2F2")));
    setLabelColour(m_offlineText, offFg);
    if (auto *icon = findChild<QLabel *>(QStringLiteral("clientHomeOfflineIcon")))
        icon->setPixmap(dashboardIconPixmap(DashboardIcon::cloudOff, 22, offFg));
    setLabelColour(m_welcome, AppColors::accentTextThemed(theme.brightness));
    setLabelColour(m_unreadLine, AppColors::textShadeOf(kAlertRed, theme.brightness));
    m_allCard->setText(fix(l10n.allTransactions()));
    m_pendingCard->setText(fix(l10n.report().reportPendingTransactions()));

    m_drawer->retranslate();
}

// The slot for every provider's changed signal. It works out the whole picture again and not just
// what changed, so it does not matter which provider called. Missing providers count as zero
// unread, no offline banner, an empty profile and no rows.
void ClientDashboardScreen::refresh()
{
    const AppLocalizations l10n = catalogueOf(this);
    const ClientReportLocalizations texts = l10n.clientReport();
    const AppTheme &theme = AppThemeApplier::current();
    const int unread = m_env.notifications ? m_env.notifications->totalUnreadCount() : 0;
    m_bellBadge->setVisible(unread > 0);
    // Set again on each refresh: a change of look re-polishes the bar, and the count was left
    // in the palette's text colour, black on the red.
    m_bellBadge->setStyleSheet(
        QStringLiteral("background: %1; color: white; border-radius: 8px; padding: 0px 3px;")
            .arg(AppColors::badgeFill().name()));
    m_bellBadge->setText(badgeText(unread));
    // Sized to the new text first, because the position depends on the badge's width: in a 40 wide
    // button an 18 wide badge goes to x 21, one pixel in from the right and one from the top.
    m_bellBadge->adjustSize();
    m_bellBadge->move(m_bellButton->width() - m_bellBadge->width() - 1, 1);
    m_drawer->setBadge(badgeText(unread), unread > 0);
    m_notificationCard->setVisible(unread >= 1);
    m_notificationCount->setText(l10n.localDigits(l10n.unreadNotificationsCount(unread)));
    m_unreadLine->setVisible(unread > 0);
    m_unreadLine->setText(l10n.localDigits(l10n.unreadNotificationsCount(unread)));
    m_offlineBanner->setVisible(m_env.connectivity && !m_env.connectivity->isOnline());

    const ClientProfile p = profile();
    const QString name = p.fullName.isEmpty() ? texts.clientFallback() : p.fullName;
    m_welcome->setText(l10n.core().welcomeMr(name));
    const ClientAccountantInfo info = m_env.auth && m_env.auth->clientAccountantInfo()
                                          ? *m_env.auth->clientAccountantInfo()
                                          : ClientAccountantInfo();
    // A value of nothing but spaces counts as missing and gives the not-recorded text. Only the
    // phone number is passed through digits() for the locale.
    const auto shown = [&](const QString &value, bool phone) {
        if (value.trimmed().isEmpty())
            return texts.notRecorded();
        return BidiText::withTypedRuns(fix(phone ? digits(value, l10n.localeName()) : value));
    };
    m_infoValues[0]->setText(shown(info.shopName, false));
    m_infoValues[1]->setText(shown(info.phoneNumber, true));
    m_infoValues[2]->setText(shown(info.address, false));

    m_drawer->setClient(p.fullName.isEmpty() ? QStringLiteral("مشتری") : p.fullName,
                        p.phoneNumber);
    m_drawer->setDarkTheme(m_env.theme && m_env.theme->themeMode() == ThemeMode::dark);

    // The service's list is read once a refresh; the cards and the figures share the rows.
    const QList<StatementRow> rows = displayRows();
    rebuildSummary(ClientHomeSummary::summarize(rows));
    const int pending = int(ClientHomeSummary::pendingRows(rows).size());
    // The number covers all rows, pending ones included. With no rows an empty string is passed in
    // place of a zero.
    m_allCard->setBadge(
        rows.isEmpty() ? QString() : digits(QString::number(rows.size()), l10n.localeName()));
    m_pendingCard->setBadge(
        pending == 0 ? QString() : digits(QString::number(pending), l10n.localeName()));
    Q_UNUSED(theme);
}

// Draws the boxes from figures already summed up. The index i ties together the labels here, the
// suffixes and the arrays in the summary, so all of them must keep one order, and labels needs an
// entry for each suffix.
void ClientDashboardScreen::rebuildSummary(const StatementSummary &s)
{
    const AppLocalizations l10n = catalogueOf(this);
    const ClientReportLocalizations texts = l10n.clientReport();
    const AppTheme &theme = AppThemeApplier::current();
    // takeAt() gives back the layout item only; deleting that does not delete the widget it
    // manages, so both are deleted. The loop ends when the column is empty and takeAt() returns
    // null.
    while (QLayoutItem *item = m_summaryColumn->takeAt(0)) {
        if (QWidget *w = item->widget())
            delete w; // at once, so no stale card is found or painted
        delete item;
    }
    QLabel *heading = wrapped(m_summary, QStringLiteral("clientHomeSummaryHeading"), 15, 700);
    heading->setText(texts.transactionSummaryByCurrency());
    m_summaryColumn->addWidget(heading);
    const QStringList labels{l10n.bankToman(), l10n.chequeToman(), l10n.afghani(), l10n.kaldar(),
                             l10n.dollar(),    l10n.euro(),        l10n.lira()};
    const QString locale = l10n.localeName();
    for (int i = 0; i < ClientHomeSummary::suffixes().size(); ++i) {
        const QString suffix = ClientHomeSummary::suffixes().at(i);
        // Indexes 0 to 2 are shown even without activity, the rest only with it: a client with no
        // transactions still sees bank toman, cheque toman and Afghani, while the dollar box,
        // index 4, appears once there is activity in it.
        if (i > 2 && !s.hasActivity(i))
            continue;
        auto *box = new QFrame(m_summary);
        box->setObjectName(QStringLiteral("clientHomeCurrency-") + suffix);
        // A QLabel is a QFrame too, so a selector without the object name would draw the border
        // around every label in the box as well.
        box->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 12px;"
                                          " background: %3; }")
                               .arg(box->objectName(),
                                    cssColor(withOpacity(theme.scheme.primary, 0.65)),
                                    cssColor(withOpacity(theme.scheme.primary,
                                                         theme.isDark() ? 0.14 : 0.07))));
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(12, 10, 12, 10);
        QLabel *title = wrapped(box, box->objectName() + QStringLiteral("-name"), 14, 700);
        title->setText(fix(ListTextHelpers::localizedCurrency(labels.at(i), l10n)));
        setLabelColour(title, AppColors::accentTextThemed(theme.brightness));
        col->addWidget(title);
        // Adds one row of label and value to this box. The key becomes part of both object names:
        // for net they end in -label-net and -net. Trailing alignment keeps the value at the end
        // side in either layout direction.
        auto line = [&](const QString &key, const QString &label, const QString &value,
                        const QColor &colour, bool bold) {
            auto *row = new QHBoxLayout;
            QLabel *l = wrapped(box, box->objectName() + QStringLiteral("-label-") + key, 13,
                                bold ? 700 : 400);
            l->setText(fix(label));
            auto *v = new QLabel(box);
            v->setObjectName(box->objectName() + QStringLiteral("-") + key);
            v->setFont(themedFont(bold ? 15 : 13, bold ? 700 : 600));
            v->setText(fix(value));
            v->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
            setLabelColour(v, colour);
            row->addWidget(l, 1);
            row->addWidget(v);
            col->addLayout(row);
        };
        line(QStringLiteral("deposits"), texts.totalDeposited(),
             ClientHomeSummary::formatCurrency(s.deposits[i], locale),
             AppColors::textShadeOf(kGreen, theme.brightness), false);
        line(QStringLiteral("withdrawals"), texts.totalWithdrawn(),
             ClientHomeSummary::formatCurrency(s.withdrawals[i], locale),
             AppColors::textShadeOf(kRed, theme.brightness), false);
        auto *rule = new QFrame(box);
        rule->setFrameShape(QFrame::HLine);
        col->addWidget(rule);
        // Zero counts as positive here: a balance of 0 is shown in green, and red starts below it.
        const double net = s.net(i);
        line(QStringLiteral("net"), texts.netBalanceLabel(), ClientHomeSummary::formatNet(net, locale),
             AppColors::textShadeOf(net >= 0 ? kGreen : kRed, theme.brightness), true);
        m_summaryColumn->addWidget(box);
        box->show();
    }
}

// Shared by the bell, the notification card and the drawer. Without a page stack in the window the
// call does nothing.
void ClientDashboardScreen::openNotifications()
{
    if (PageStack *navigator = PageStack::of(this, PageStack::Reach::window))
        navigator->pushNamed(QStringLiteral("/client-notifications"));
}

void ClientDashboardScreen::navigateToAllTransactions()
{
    openList(false);
}

// With nothing pending it shows a message and opens no page. The full list has no such test and
// opens even when it is empty.
void ClientDashboardScreen::navigateToPendingTransactions()
{
    if (pendingTransactions().isEmpty()) {
        AppMessage::snackBar(this, AppMessageKind::info,
                             fix(QStringLiteral("هیچ معامله‌ای برای نمایش وجود ندارد")));
        return;
    }
    openList(true);
}

// Gives the list the rows and client details as they are at this moment. An empty name or phone
// number is replaced by a substitute text before it is handed over.
void ClientDashboardScreen::openList(bool pendingOnly)
{
    const ClientProfile p = profile();
    ClientTransactionsListScreen::Arguments args;
    args.title = pendingOnly ? QStringLiteral("معاملات در انتظار") : QStringLiteral("تمام معاملات");
    args.rows = pendingOnly ? pendingTransactions() : displayRows();
    args.clientName = p.fullName.isEmpty() ? QStringLiteral("مشتری") : p.fullName;
    args.clientFatherName = p.fatherName;
    args.clientPhone = p.phoneNumber.isEmpty() ? QStringLiteral("ثبت نشده است") : p.phoneNumber;
    args.exportPdf = m_env.exportPdf;
    auto *list = new ClientTransactionsListScreen(std::move(args), m_env.auth);
    if (PageStack *navigator = PageStack::of(this, PageStack::Reach::window)) {
        navigator->push(list);
    } else {
        // Without a page stack the list becomes a window of its own. It has no parent, so it
        // deletes itself on close, its back signal closes it, and locale, direction and size are
        // copied from this screen because it cannot inherit them.
        list->setAttribute(Qt::WA_DeleteOnClose);
        connect(list, &ClientTransactionsListScreen::backRequested, list, &QWidget::close);
        list->setLocale(locale());
        list->setLayoutDirection(layoutDirection());
        list->resize(size());
        list->show();
    }
}

void ClientDashboardScreen::showUrlError(const QString &label)
{
    AppMessage::snackBar(this, AppMessageKind::error, catalogueOf(this).core().cannotOpenApp(label));
}

// The launch methods share one pattern: the contact's links go to SupportLinks::openFirst(), and a
// false result brings up an error that names the channel. None takes an argument, which lets
// showSupportOptions() pass them on as member pointers.
void ClientDashboardScreen::launchPhoneCall()
{
    if (!SupportLinks::openFirst({SupportContacts::current().localPhoneLink()}))
        showUrlError(catalogueOf(this).phone());
}

void ClientDashboardScreen::launchTelegram()
{
    if (!SupportLinks::openFirst(SupportContacts::current().telegramLinks()))
        showUrlError(catalogueOf(this).telegram());
}

// Subject and body come from the catalogue, so the draft is written in the screen's current
// language.
void ClientDashboardScreen::launchEmail()
{
    const CoreLocalizations core = catalogueOf(this).core();
    if (!SupportLinks::openFirst({SupportContacts::current().emailLink(
            core.supportEmailSubject(), core.supportEmailBody())}))
        showUrlError(catalogueOf(this).email());
}

void ClientDashboardScreen::launchWebsite()
{
    if (!SupportLinks::openFirst({SupportContacts::current().websiteLink()}))
        showUrlError(catalogueOf(this).website());
}

void ClientDashboardScreen::launchWhatsApp()
{
    if (!SupportLinks::openFirst(SupportContacts::current().whatsAppLinks()))
        showUrlError(catalogueOf(this).whatsApp());
}

// Builds the sheet and does not wait for it: presentAndDispose() runs as a task of its own. The
// option buttons do not close the sheet themselves; the button at the bottom rejects it.
void ClientDashboardScreen::showSupportOptions()
{
    const AppLocalizations l10n = catalogueOf(this);
    const CoreLocalizations core = l10n.core();
    const SupportContacts &contacts = SupportContacts::current();
    auto *sheet = new BottomSheet(this);
    sheet->setObjectName(QStringLiteral("clientSupportSheet"));
    QVBoxLayout *column = sheet->column();
    auto *title = new QLabel(core.supportAndContact(), sheet);
    title->setFont(themedFont(17, 700));
    StartAlignment::apply(title);
    column->addWidget(title);
    QPointer<ClientDashboardScreen> self(this);
    // Makes one two-line button that calls the given member function. This lambda may capture by
    // reference because it runs only inside this method; the click handler runs later and so
    // copies the pointer and the action.
    auto option = [&](const char *name, const QPixmap &icon, const QString &heading,
                      const QString &subtitle, void (ClientDashboardScreen::*action)()) {
        auto *b = new QPushButton(sheet);
        b->setObjectName(QLatin1String(name));
        b->setIcon(QIcon(icon));
        b->setIconSize(QSize(24, 24));
        b->setText(fix(heading) + QLatin1Char('\n') + fix(subtitle));
        b->setFlat(true);
        b->setMinimumHeight(52);
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Style sheets mirror "left" in right-to-left layouts: it means the start side.
        b->setStyleSheet(QStringLiteral("text-align: left; padding: 4px 8px;"));
        QObject::connect(b, &QPushButton::clicked, sheet, [self, action] {
            if (self)
                (self.data()->*action)();
        });
        column->addWidget(b);
    };
    option("supportPhone", appIconPixmap(AppIcon::phone, 24, kSupportBlue, 2.0), core.phoneCall(),
           contacts.localPhone, &ClientDashboardScreen::launchPhoneCall);
    option("supportTelegram", appIconPixmap(AppIcon::send, 24, kSupportBlue, 2.0),
           core.telegramChannel(), contacts.telegramHandle, &ClientDashboardScreen::launchTelegram);
    option("supportEmail", appIconPixmap(AppIcon::mail, 24, kSupportBlue, 2.0), l10n.email(),
           contacts.email, &ClientDashboardScreen::launchEmail);
    option("supportWebsite", appIconPixmap(AppIcon::language, 24, kSupportBlue, 2.0),
           l10n.website(), contacts.websiteHost, &ClientDashboardScreen::launchWebsite);
    option("supportWhatsApp", appIconPixmap(AppIcon::chat, 24, kSupportBlue, 2.0), l10n.whatsApp(),
           core.sendWhatsAppMessage(), &ClientDashboardScreen::launchWhatsApp);
    auto *close = new QPushButton(l10n.close(), sheet);
    close->setObjectName(QStringLiteral("supportClose"));
    connect(close, &QPushButton::clicked, sheet, &QDialog::reject);
    column->addWidget(close);
    OwnedTask::start(this, presentAndDispose(sheet), "presentAndDispose");
}

// A cancel ends the task with nothing changed; a yes goes on into signOut() within the same task.
QCoro::Task<void> ClientDashboardScreen::confirmSignOut()
{
    const AppLocalizations l10n = catalogueOf(this);
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("clientLogoutDialog"));
    dialog->setLayoutDirection(layoutDirection());
    auto *column = new QVBoxLayout(dialog);
    auto *title = new QLabel(l10n.logoutQuestion(), dialog);
    title->setFont(themedFont(17, 700));
    auto *text = new QLabel(l10n.core().signOutQuestion(), dialog);
    text->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(dialog);
    // The role, not the position, decides which button accepts, since the button box orders its
    // buttons by platform style.
    buttons->addButton(l10n.cancel(), QDialogButtonBox::RejectRole);
    QPushButton *confirm = buttons->addButton(l10n.logout(), QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("clientLogoutConfirm"));
    confirm->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(kRed)));
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(title);
    column->addWidget(text);
    column->addWidget(buttons);
    QPointer<ClientDashboardScreen> self(this);
    QCoro::Task<int> asked = presentAndDispose(dialog);
    const int answer = co_await std::move(asked);
    // Tested after the wait, because signOut() is a member call and the screen may have been
    // deleted while the question was open.
    if (!self || answer != QDialog::Accepted)
        co_return;
    QCoro::Task<void> out = signOut();
    co_await std::move(out);
}

QCoro::Task<void> ClientDashboardScreen::signOut()
{
    // The flag is set once and not cleared in this method, so a second request, during the first
    // or after it, does nothing.
    if (m_signingOut)
        co_return;
    m_signingOut = true;
    // Nothing of this client may reach the next one: the poll stops first, the sign-in state
    // is cleared (locally even when the service fails), then the portal data and the count.
    if (m_realtime)
        m_realtime->disconnect();
    // Taken before the wait, because the screen and both providers can be deleted while logout()
    // runs. After it, members are not read until self has been tested.
    QPointer<ClientDashboardScreen> self(this);
    QPointer<ClientProvider> client(m_env.client);
    QPointer<ClientNotificationProvider> notifications(m_env.notifications);
    if (m_env.auth) {
        QCoro::Task<void> logout = m_env.auth->logout();
        co_await std::move(logout);
    }
    // Cleared before self is tested, so the client's data is dropped even if the screen was closed
    // while logout() ran.
    if (client)
        client->clearData();
    if (notifications)
        notifications->resetUnreadCount();
    if (!self)
        co_return;
    if (PageStack *navigator = PageStack::of(this, PageStack::Reach::window))
        navigator->pushReplacementNamed(QStringLiteral("/"));
}

// A change event that comes before build() has made the title has nothing to update. After that
// both calls are needed, as retranslate() sets the fixed texts and refresh() those with counts and
// client data.
void ClientDashboardScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (!m_title)
        return;
    const auto type = event->type();
    if (type == QEvent::LocaleChange || type == QEvent::LanguageChange ||
        type == QEvent::PaletteChange || type == QEvent::LayoutDirectionChange) {
        retranslate();
        refresh();
    }
}
