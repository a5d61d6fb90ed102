/*
 * Runs the accountant's main screen: a skeleton first, then an app bar, a sync strip, a stack of
 * pages and, by window width, a fixed drawer or a bottom navigation. ensureStarted() swaps the
 * skeleton for the frame once. After that, handlers change a few state members, such as
 * m_mobileTabIndex, m_desktopPage, m_desktopDestinationId and m_isSyncing, and then call
 * applyShell() or rebuildAppBar(), which bring the widgets in line. rebuildAppBar() ends in
 * applyShell() whenever the bar exists. The coroutines hold a QPointer to the shell and test it
 * after each wait, since the shell can be gone by then.
 */
#include "app/accountant_shell.h"

#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "l10n/sync_texts.h"
#include "l10n/three_form_picker.h"
#include "providers/accountant_notification_provider.h"
#include "providers/accountant_provider.h"
#include "providers/auth_provider.h"
#include "providers/locale_provider.h"
#include "providers/manual_sync_outcome.h"
#include "providers/permission_provider.h"
#include "providers/realtime_notification_service.h"
#include "providers/theme_provider.h"
#include "sync/workspace_sync_progress_notifier.h"
#include "utils/app_colors.h"
#include "utils/owned_task.h"
#include "widgets/accountant_bottom_navigation.h"
#include "widgets/active_locale.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/busy_ring.h"
#include "widgets/dashboard_embedded_destination.h"
#include "widgets/dashboard_icons.h"
#include "widgets/dialog_presenter.h"
#include "widgets/drawer.h"
#include "widgets/page_stack.h"
#include "widgets/placeholder_screen.h"
#include "widgets/start_alignment.h"
#include "widgets/sync_progress_strip.h"
#include "widgets/themed_text.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Takes a page out of the stack and deletes it once the event loop runs; hidden at once, so it
// is not drawn in the meantime.
void retire(QStackedWidget *stack, QWidget *page)
{
    // removeWidget() neither deletes the page nor takes it from its parent. Callers clear or
    // replace their own pointer right afterwards, so that nothing uses a page on its way out.
    stack->removeWidget(page);
    page->hide();
    page->deleteLater();
}

// The ledger's open comes back to this thread between its steps (the cipher check, the key, the
// key derivation, the reads): taking its answers between the parts of the frame lets its next
// step run on the database thread while the rest of the frame is built, instead of after it.
void letTheLedgerGoOn()
{
    // The null receiver means every object of this thread, but only for this event type: input,
    // painting and deferred deletions stay queued, so nothing else can run in the middle of
    // building the frame.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::FutureCallOut);
}

// The accountant's shop name and e-mail as the drawer shows them; empty when nobody is signed in.
struct DrawerLines
{
    QString shopName;
    QString email;
};

DrawerLines drawerLinesOf(const AuthProvider *auth)
{
    if (!auth || !auth->accountant())
        return {};
    // Trimming makes a shop name of blanks count as empty, so the drawer header falls back to the
    // e-mail.
    return {auth->accountant()->shopName.trimmed(), auth->accountant()->email.trimmed()};
}

} // namespace

// --- construction -------------------------------------------------------------------------

AccountantShell::AccountantShell(Environment environment, QWidget *parent)
    : Page(parent), m_env(std::move(environment))
{
    setObjectName(QStringLiteral("accountantShell"));
    m_state = new DashboardState(m_env.sources, m_env.accountant, m_env.applicationState, this);
    // Permissions, auth, notifications and locale may each be null, and what depends on them then
    // falls away. Without permissions, for example, canViewReports() answers false and the
    // protected pages stay locked.
    if (m_env.permissions)
        connect(m_env.permissions, &PermissionProvider::changed, this, &AccountantShell::applyShell);
    if (m_env.auth)
        connect(m_env.auth, &AuthProvider::changed, this, &AccountantShell::applyShell);
    if (m_env.notifications)
        connect(m_env.notifications, &AccountantNotificationProvider::changed, this,
                &AccountantShell::refreshUnreadCount);
    if (m_env.locale)
        connect(m_env.locale, &LocaleProvider::changed, this, [this] {
            // Waiting for the next turn lets the other direct receivers of this notice finish
            // first, so the bar reads its texts after them and not somewhere in between.
            QTimer::singleShot(0, this, [this] { rebuildAppBar(); });
        });

    // The first frame shows a skeleton; the shell and the first loads (whose database open,
    // key derivation and repair would compete with it) start once it has been painted.
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    QPointer<AccountantShell> self(this);
    m_skeleton = new DashboardSkeleton(
        [self] {
            if (self)
                self->ensureStarted();
        },
        this);
    m_root->addWidget(m_skeleton, 1);
}

void AccountantShell::ensureStarted()
{
    // Runs once. The flag is set before any work starts, so a second call, even one made from
    // within that work, returns here and neither the loads nor the frame come twice.
    if (m_started)
        return;
    m_started = true;
    // Start-up: the recent transactions and the overview at once, before the frame is built, so
    // the database opens and reads while this thread builds the widgets (the state changes only
    // once a read has answered; a change before the frame exists is drawn when it is built).
    // The first-sync check is asked first: its one-row answer then comes before the figures',
    // and those end the loading view by themselves instead of waiting for it.
    OwnedTask::start(this, m_state->awaitFirstSync(), "awaitFirstSync");
    OwnedTask::start(this, m_state->loadRecentTransactions(), "loadRecentTransactions");
    OwnedTask::start(this, m_state->loadOverview(), "loadOverview");
    if (m_skeleton) {
        // This method may be running inside the skeleton's own callback, so the skeleton is only
        // hidden here and left to the event loop; deleting it at once would destroy an object
        // whose code is still on the stack.
        m_root->removeWidget(m_skeleton);
        m_skeleton->hide();
        m_skeleton->deleteLater();
        m_skeleton = nullptr;
    }
    buildFrame();
    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this,
            [this] { OwnedTask::start(this, m_state->reloadAll(), "reloadAll"); });
    auto *back = new QShortcut(QKeySequence::Back, this);
    connect(back, &QShortcut::activated, this, [this] {
        // handleBackAction() answers true only when the shell has no inner step left to undo; only
        // then is the request passed outwards.
        if (handleBackAction())
            Q_EMIT backRequested();
    });
    // The unread count, the notification poll and the client count on the next turn.
    QTimer::singleShot(0, this, [this] {
        // Shows the count already known. The load below may bring a newer one, and a change the
        // provider announces leads back to refreshUnreadCount().
        refreshUnreadCount();
        if (m_env.notifications) {
            OwnedTask::start(this, m_env.notifications->loadUnreadCount(), "loadUnreadCount");
        }
        // The notification poll runs for a signed-in accountant only, while this screen lives.
        if (m_env.auth && m_env.auth->accountant()) {
            // Without a signed-in accountant this stays null, which is why the destructor and the
            // sign-out test it.
            m_realtime = new RealtimeNotificationService(m_env.notifications, nullptr, this);
            m_realtime->initialize(this, QStringLiteral("accountant"));
        }
        OwnedTask::start(this, m_state->loadClients(), "loadClients");
    });
}

AccountantShell::~AccountantShell()
{
    // The service is a child, so it would be deleted only after this body, when the shell's own
    // members are already gone. Stopping it here ends its work while the shell is still whole.
    if (m_realtime)
        m_realtime->disconnect();
}

bool AccountantShell::canViewReports() const
{
    return m_env.permissions && m_env.permissions->canViewReports();
}

DashboardWindowClass AccountantShell::windowClass() const
{
    // The top-level window's width decides, not the shell's, so a shell inside a wider host is
    // classed by the host. Until the shell has a parent, window() is the shell itself.
    const QWidget *top = window();
    return DashboardFigures::windowClass(top ? top->width() : width());
}

bool AccountantShell::isDrawerOpen() const
{
    // Speaks of the pull-out drawer only; the persistent one of the wide form does not count as
    // open.
    return m_overlay && m_overlay->isVisible();
}

void AccountantShell::buildFrame()
{
    // The root layout fills from the top: app bar, sync strip, then a row with the drawer host and
    // the page stack. applyShell() adds the bottom navigation later, which puts it last. The two
    // hosts stay for good, and only what is in them is replaced.
    m_appBar = new QFrame(this);
    m_appBar->setObjectName(QStringLiteral("dashboardAppBar"));
    m_root->addWidget(m_appBar);
    m_syncProgress = new SyncProgressStrip(this);
    m_syncProgress->hide();
    m_root->addWidget(m_syncProgress);
    // The sync tells from its own thread through the event loop: the window stays free.
    connect(&WorkspaceSyncProgressNotifier::instance(), &WorkspaceSyncProgressNotifier::changed,
            m_syncProgress, [this] {
                // The notifier is one instance for the whole application. m_isSyncing is set by
                // runManualSync() alone, so the progress of a sync started elsewhere does not
                // bring up the strip.
                if (m_isSyncing)
                    showSyncProgress();
            });

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    // rebuildPersistentDrawer() swaps the drawer inside this host. The host itself keeps the fixed
    // width and is what applyShell() shows or hides.
    m_persistentDrawerHost = new QWidget(this);
    m_persistentDrawerHost->setObjectName(QStringLiteral("dashboardPersistentDrawerHost"));
    m_persistentDrawerHost->setFixedWidth(kPersistentDrawerWidth);
    auto *hostLayout = new QVBoxLayout(m_persistentDrawerHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(m_persistentDrawerHost);
    m_content = new QStackedWidget(this);
    m_content->setObjectName(QStringLiteral("dashboardContent"));
    middle->addWidget(m_content, 1);
    m_root->addLayout(middle, 1);

    letTheLedgerGoOn();
    m_home = new DashboardScreen(m_env, m_state, m_content);
    letTheLedgerGoOn();
    // Every page the home's figures and quick actions lead to needs the report permission.
    connect(m_home, &DashboardScreen::pageRequested, this,
            [this](const DashboardPage &page, const QString &destinationId) {
                openPage(page, true, destinationId);
            });
    m_content->addWidget(m_home);
    letTheLedgerGoOn();

    // Must be set before the call below: applyShell() returns at once while it is false, which
    // keeps a notice arriving during construction from laying out a half-built frame.
    m_shellBuilt = true;
    // The bar applies the shell when it is built: a second pass would build the persistent
    // drawer twice.
    rebuildAppBar();
}

void AccountantShell::rebuildAppBar()
{
    // Provider notices can arrive while the skeleton is still up. There is no bar to change then,
    // and buildFrame() draws it with the values of that time.
    if (!m_appBar)
        return;
    const AppLocalizations l10n = catalogueOf(this);
    const AppTheme &theme = AppThemeApplier::current();
    const QString badge =
        l10n.localDigits(DashboardFigures::unreadBadge(m_env.unreadCount ? m_env.unreadCount() : 0));
    // Every unread count and language notice asks for the bar: it is built again only when what
    // it shows changed.
    const QStringList shows = {l10n.localeName(),
                               QString::number(int(layoutDirection())),
                               QString::number(int(theme.brightness)),
                               QString::number(theme.appBar.titleSize),
                               theme.scheme.error.name(QColor::HexArgb),
                               m_isSyncing ? QStringLiteral("syncing") : QString(),
                               badge};
    // The list is a fingerprint of what the bar draws. Anything new that the bar shows and that
    // can change must go into it, or the old bar stays up. With an equal list only the strip and
    // the shell are brought up to date. The first pass has no layout yet and always builds.
    if (m_appBar->layout() && shows == m_appBarShows) {
        showSyncProgress();
        applyShell();
        return;
    }
    m_appBarShows = shows;
    // The bar is rebuilt from inside its own buttons' clicks: widgets go later, not now.
    delete m_appBar->layout();
    // Deleting the layout left its widgets in place as children of the bar. The layout had to go
    // first, because a widget takes a new one only when it has none.
    for (QWidget *child : m_appBar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        // The old buttons live until the event loop runs. Without clearing their names,
        // findChild("dashboard-menu") in applyShell() could return the dying button and leave the
        // new one unchanged.
        child->setObjectName(QString());
        child->deleteLater();
    }
    m_appBar->setStyleSheet(QStringLiteral("QFrame#dashboardAppBar { background: #004AAD; border: none; }"
                                           " QToolButton { border: none; border-radius: 20px; }"
                                           " QToolButton:hover { background: rgba(255,255,255,0.12); }"));
    m_appBar->setMinimumHeight(56);
    auto *row = new QHBoxLayout(m_appBar);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    auto *menu = new QToolButton(m_appBar);
    menu->setObjectName(QStringLiteral("dashboard-menu"));
    menu->setToolTip(ThreeFormPicker::t(l10n, QStringLiteral("Open navigation menu"),
                                        QStringLiteral("باز کردن فهرست پیمایش"),
                                        QStringLiteral("د لارښود مینو پرانیستل")));
    menu->setAccessibleName(menu->toolTip());
    menu->setIcon(QIcon(dashboardIconPixmap(DashboardIcon::menu, 24, Qt::white)));
    menu->setIconSize(QSize(24, 24));
    menu->setFixedSize(40, 40);
    menu->setCursor(Qt::PointingHandCursor);
    connect(menu, &QToolButton::clicked, this, &AccountantShell::openDrawer);
    row->addWidget(menu);

    auto *title = new QLabel(l10n.appName(), m_appBar);
    title->setObjectName(QStringLiteral("dashboardTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(themedFont(theme.appBar.titleSize, 800));
    setLabelColour(title, Qt::white);
    // An ignored width lets the title shrink below its text, so a long name cannot force a wider
    // window.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title, 1);

    QWidget *sync = nullptr;
    if (m_isSyncing) {
        auto *ring = new BusyRing(20, m_appBar);
        ring->setColor(Qt::white);
        ring->setObjectName(QStringLiteral("dashboard-sync-progress"));
        auto *holder = new QToolButton(m_appBar);
        holder->setObjectName(QStringLiteral("dashboard-sync"));
        // Disabled, so it takes no second click while a sync runs. It has the name and the size of
        // the normal sync button, so the bar does not shift when the two change places.
        holder->setEnabled(false);
        holder->setFixedSize(40, 40);
        // The ring says that it runs; the tip and the name say how far it is.
        const auto showProgress = [holder, l10n] {
            const QString shown =
                SyncTexts::progress(l10n, WorkspaceSyncProgressNotifier::instance().current());
            holder->setToolTip(shown.isEmpty() ? l10n.syncInProgress() : shown);
            holder->setAccessibleName(holder->toolTip());
        };
        showProgress();
        // The connection belongs to the holder: the next rebuild deletes the holder and ends it,
        // so replaced bars do not go on receiving progress.
        connect(&WorkspaceSyncProgressNotifier::instance(), &WorkspaceSyncProgressNotifier::changed,
                holder, showProgress);
        auto *hl = new QHBoxLayout(holder);
        // Margins of 10 on each side leave 40 - 10 - 10 = 20 for the ring, its exact size.
        hl->setContentsMargins(10, 10, 10, 10);
        hl->addWidget(ring);
        sync = holder;
    } else {
        auto *button = new QToolButton(m_appBar);
        button->setObjectName(QStringLiteral("dashboard-sync"));
        button->setToolTip(l10n.syncNow());
        button->setAccessibleName(l10n.syncNow());
        button->setIcon(QIcon(dashboardIconPixmap(DashboardIcon::sync, 22, Qt::white)));
        button->setIconSize(QSize(22, 22));
        button->setFixedSize(40, 40);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QToolButton::clicked, this,
                [this] { OwnedTask::start(this, runManualSync(), "runManualSync"); });
        sync = button;
    }
    row->addWidget(sync);

    auto *bell = new QToolButton(m_appBar);
    bell->setObjectName(QStringLiteral("dashboard-notifications"));
    bell->setToolTip(l10n.notifications());
    bell->setAccessibleName(l10n.notifications());
    bell->setFixedSize(40, 40);
    bell->setCursor(Qt::PointingHandCursor);
    // In the icon the badge is nothing but pixels; the property keeps its text readable on the
    // widget.
    bell->setProperty("badge", badge);
    {
        // The bell of the shared icon set, with the badge over its top end corner.
        QPixmap bellPixmap(QSize(32, 28) * 2);
        // The pixmap has 64 by 56 pixels. With a ratio of 2 the painter works in 32 by 28 logical
        // units, the size given to setIconSize() below.
        bellPixmap.setDevicePixelRatio(2);
        bellPixmap.fill(Qt::transparent);
        QPainter p(&bellPixmap);
        p.setRenderHint(QPainter::Antialiasing);
        paintAppIcon(p, QRectF(4, 4, 22, 22), AppIcon::notifications, Qt::white);
        if (!badge.isEmpty()) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.scheme.error);
            // The height is 14 and the radius 7, so the ends are half circles. It covers x from 14
            // to 32 and lies over the right part of the bell, which ends at 26.
            p.drawRoundedRect(QRectF(14, 0, 18, 14), 7, 7);
            p.setPen(Qt::white);
            p.setFont(themedFont(9, 700));
            p.drawText(QRectF(14, 0, 18, 14), Qt::AlignCenter, badge);
        }
        // Painting has to end before the pixmap is handed to the icon.
        p.end();
        bell->setIcon(QIcon(bellPixmap));
    }
    bell->setIconSize(QSize(32, 28));
    connect(bell, &QToolButton::clicked, this, [this] {
        openPage({QStringLiteral("notifications"), {}}, false, QStringLiteral("notifications"));
    });
    row->addWidget(bell);
    row->addSpacing(8);
    showSyncProgress();
    // The new menu button starts out visible; this call hides it again in the wide form, where the
    // drawer is always there.
    applyShell();
}

void AccountantShell::showSyncProgress()
{
    if (!m_syncProgress)
        return;
    // The texts are filled in before the strip becomes visible, so it does not show an older state
    // for a moment.
    if (m_isSyncing)
        m_syncProgress->apply(WorkspaceSyncProgressNotifier::instance().current(), catalogueOf(this));
    m_syncProgress->setVisible(m_isSyncing);
}

// Brings the widgets in line with the state and can be called as often as needed: it builds what
// is lacking, retires what no longer fits and otherwise only shows or hides. The page shown is
// chosen in this order: the destination in m_desktopPage, then the clients or transactions tab of
// the narrow form, then home.
void AccountantShell::applyShell()
{
    if (!m_shellBuilt)
        return;
    const DashboardWindowClass cls = windowClass();
    // Has to come before the page is chosen below, because it moves a page between the tab members
    // and the destination members. m_appliedClass still holds the former form at this point.
    if (cls != m_appliedClass)
        carryPageAcross(cls);
    m_appliedClass = cls;
    const bool wide = cls == DashboardWindowClass::wide;
    const bool narrow = cls == DashboardWindowClass::narrow;

    // App bar: only on the home overview; a destination page and the narrow clients and
    // transactions tabs bring their own.
    bool appBar = !m_desktopPage;
    if (narrow && appBar)
        appBar = m_mobileTabIndex != 1 && m_mobileTabIndex != 3;
    m_appBar->setVisible(appBar);
    if (auto *menu = m_appBar->findChild<QToolButton *>(QStringLiteral("dashboard-menu")))
        menu->setVisible(!wide);

    m_persistentDrawerHost->setVisible(wide);
    if (wide)
        rebuildPersistentDrawer();
    // The persistent drawer takes over from the pull-out one. closeDrawer() may call this method
    // again when the More tab was active; that inner call finds no overlay and the new class
    // already recorded, so it goes no deeper.
    if (wide && m_overlay)
        closeDrawer();

    QWidget *current = m_home;
    if (m_desktopPage) {
        // The page is built only when none is there. Whoever changes m_desktopPage must therefore
        // clear m_desktopEmbedded or put the matching page in it, or the former page stays on
        // screen.
        if (!m_desktopEmbedded) {
            const DashboardPage page = *m_desktopPage;
            QPointer<AccountantShell> self(this);
            m_desktopEmbedded = new DashboardEmbeddedDestination(
                m_desktopDestinationId,
                [self, page](const QString &, const QVariant &) -> QWidget * {
                    // The factory has to return a widget even when the shell is gone, hence the
                    // empty one.
                    return self ? self->buildPageWidget(page) : new QWidget;
                },
                [self] {
                    if (self)
                        self->goBackFromDesktopDestination();
                },
                m_content);
            m_content->addWidget(m_desktopEmbedded);
        }
        current = m_desktopEmbedded;
    } else if (narrow && (m_mobileTabIndex == 1 || m_mobileTabIndex == 3)) {
        ensureMobileTab();
        current = m_mobileEmbedded;
    }
    // A tab's page lives only while its tab is chosen in the narrow form. Going from tab 1 to tab
    // 0, for example, retires the clients page, and coming back builds a new one. The page picked
    // above is not affected, since ensureMobileTab() has just matched it to the tab.
    if (m_mobileEmbedded && !(narrow && m_mobileEmbeddedTab == m_mobileTabIndex)) {
        retire(m_content, m_mobileEmbedded);
        m_mobileEmbedded = nullptr;
        m_mobileEmbeddedTab = -1;
    }
    m_content->setCurrentWidget(current);

    m_home->fitToWindow();

    const AppLocalizations l10n = catalogueOf(this);
    const CoreLocalizations core = l10n.core();
    const QString labels = core.dashboardHome() + l10n.clients() + l10n.transactions() +
                           core.dashboardMore();
    if (narrow) {
        // The joined labels stand for the language: when one of them changes the navigation is
        // built anew, otherwise only its index moves. In the other forms it is hidden and kept for
        // the next narrow window.
        if (!m_bottomNavigation || m_bottomNavigation->property("labels").toString() != labels) {
            delete m_bottomNavigation;
            QPointer<AccountantShell> self(this);
            m_bottomNavigation = new AccountantBottomNavigation(
                m_mobileTabIndex,
                [self](int index) {
                    if (self)
                        self->onBottomNavigationTap(index);
                },
                core.dashboardHome(), l10n.clients(), l10n.transactions(), core.dashboardMore(), this);
            m_bottomNavigation->setObjectName(QStringLiteral("dashboardBottomNavigation"));
            m_bottomNavigation->setProperty("labels", labels);
            m_root->addWidget(m_bottomNavigation);
        }
        m_bottomNavigation->setCurrentIndex(m_mobileTabIndex);
        m_bottomNavigation->show();
    } else if (m_bottomNavigation) {
        m_bottomNavigation->hide();
    }
}

std::function<void()> AccountantShell::mobileTabBack()
{
    // The back action of a page shown as a tab: it returns to tab 0, and applyShell() then retires
    // that page. The page is deleted later, so the page's own click handler can still finish.
    QPointer<AccountantShell> self(this);
    return [self] {
        if (!self)
            return;
        self->m_mobileTabIndex = 0;
        self->applyShell();
    };
}

std::function<void()> AccountantShell::desktopPageBack()
{
    // The back action of a page shown as a destination. carryPageAcross() exchanges it with
    // mobileTabBack() when a page moves from one form to the other.
    QPointer<AccountantShell> self(this);
    return [self] {
        if (self)
            self->goBackFromDesktopDestination();
    };
}

// Crossing a breakpoint keeps the page the user is on, the same widget with what it holds
// (search, filters, scroll): the narrow form's clients and transactions tabs are the same
// pages as those destinations of the wider forms, and any other destination page stays shown
// in every form until the user leaves it.
void AccountantShell::carryPageAcross(DashboardWindowClass to)
{
    const bool narrow = to == DashboardWindowClass::narrow;
    const bool onTab = m_mobileTabIndex == 1 || m_mobileTabIndex == 3;
    // From narrow to a wider form. With tab 1 open, the clients page becomes the destination
    // "clients" and the tab index returns to 0. applyShell() then finds m_desktopEmbedded filled
    // and shows that same widget instead of building one.
    if (!narrow && onTab && m_mobileEmbedded && m_mobileEmbeddedTab == m_mobileTabIndex) {
        const DashboardPage page{m_mobileTabIndex == 1 ? QStringLiteral("clients")
                                                       : QStringLiteral("transactions"),
                                 {}};
        if (m_desktopEmbedded) {
            retire(m_content, m_desktopEmbedded);
        }
        m_desktopBackStack.clear();
        m_desktopDestinationId = page.kind;
        m_desktopPage = page;
        m_desktopEmbedded = m_mobileEmbedded;
        // The page keeps its id. What has to change is the back action, which must now go through
        // the destinations and no longer to tab 0.
        m_desktopEmbedded->setDestination(m_desktopEmbedded->destinationId(),
                                          [self = QPointer<AccountantShell>(this), page](
                                              const QString &, const QVariant &) -> QWidget * {
                                              return self ? self->buildPageWidget(page)
                                                          : new QWidget;
                                          },
                                          desktopPageBack());
        // The page now has its new owner. If this pointer were kept, the clean-up in applyShell()
        // would retire the very page that has just been moved.
        m_mobileEmbedded = nullptr;
        m_mobileEmbeddedTab = -1;
        m_mobileTabIndex = 0;
        return;
    }
    // From a wider form to narrow. A tab can stand only for the plain clients or transactions
    // page, so a page with arguments or with a way back to another one stays a destination and is
    // shown over the tabs.
    if (!narrow || !m_desktopPage || !m_desktopEmbedded || !m_desktopBackStack.isEmpty() ||
        !m_desktopPage->arguments.isEmpty())
        return;
    const QString kind = m_desktopPage->kind;
    if (kind != QLatin1String("clients") && kind != QLatin1String("transactions"))
        return;
    if (m_mobileEmbedded) {
        retire(m_content, m_mobileEmbedded);
    }
    m_mobileTabIndex = kind == QLatin1String("clients") ? 1 : 3;
    m_mobileEmbedded = m_desktopEmbedded;
    m_mobileEmbeddedTab = m_mobileTabIndex;
    m_mobileEmbedded->setDestination(m_mobileEmbedded->destinationId(),
                                     [self = QPointer<AccountantShell>(this), page = *m_desktopPage](
                                         const QString &, const QVariant &) -> QWidget * {
                                         return self ? self->buildPageWidget(page) : new QWidget;
                                     },
                                     mobileTabBack());
    // The factory above took its copy of the page first, so the destination can now be emptied.
    // "dashboard" together with no page is the state that means home.
    m_desktopEmbedded = nullptr;
    m_desktopPage.reset();
    m_desktopDestinationId = QStringLiteral("dashboard");
}

void AccountantShell::ensureMobileTab()
{
    // Expects tab 1 or 3, as applyShell() checks before calling; any index other than 1 is taken
    // as transactions. A page already built for this tab is kept, with whatever the user has
    // entered in it.
    if (m_mobileEmbedded && m_mobileEmbeddedTab == m_mobileTabIndex)
        return;
    if (m_mobileEmbedded) {
        retire(m_content, m_mobileEmbedded);
    }
    const bool clients = m_mobileTabIndex == 1;
    const DashboardPage page{clients ? QStringLiteral("clients") : QStringLiteral("transactions"), {}};
    QPointer<AccountantShell> self(this);
    m_mobileEmbedded = new DashboardEmbeddedDestination(
        clients ? QStringLiteral("mobile-clients") : QStringLiteral("mobile-transactions"),
        [self, page](const QString &, const QVariant &) -> QWidget * {
            return self ? self->buildPageWidget(page) : new QWidget;
        },
        mobileTabBack(),
        m_content);
    m_mobileEmbeddedTab = m_mobileTabIndex;
    m_content->addWidget(m_mobileEmbedded);
}

QWidget *AccountantShell::buildPageWidget(const DashboardPage &page)
{
    if (m_env.buildPage)
        return m_env.buildPage(page, this);
    // The placeholder has no parent and is left to the caller to place.
    return new PlaceholderScreen(QString(), page.kind, page.arguments);
}

void AccountantShell::rebuildPersistentDrawer()
{
    // The shell applies itself on every show, resize and holder notice, and the unread count
    // rebuilds the bar and the drawer: the drawer is built again only when what it shows changed.
    const AppLocalizations l10n = catalogueOf(this);
    const AppTheme &theme = AppThemeApplier::current();
    const DrawerLines lines = drawerLinesOf(m_env.auth);
    const QStringList shows = {
        l10n.localeName(),
        QString::number(int(layoutDirection())),
        QString::number(int(theme.brightness)),
        theme.scheme.onSurface.name(QColor::HexArgb),
        theme.scheme.error.name(QColor::HexArgb),
        DashboardScreen::accountantName(m_env.auth, l10n),
        lines.shopName,
        lines.email,
        canViewReports() ? QStringLiteral("reports") : QString(),
        QString::number(m_env.unreadCount ? m_env.unreadCount() : 0),
        m_desktopDestinationId};
    // The same rule as for the app bar: whatever the drawer shows must be in the list. The
    // selected destination is part of it, so choosing another entry rebuilds the drawer and
    // thereby moves the highlight.
    if (m_persistentDrawer && shows == m_persistentDrawerShows)
        return;
    m_persistentDrawerShows = shows;
    if (m_persistentDrawer) {
        // The rebuild often comes from a click on an entry of this very drawer, which selects a
        // destination and so applies the shell. It is therefore hidden now and deleted once that
        // click is over.
        m_persistentDrawer->hide();
        m_persistentDrawer->deleteLater();
    }
    m_persistentDrawer = buildDrawer(true, m_desktopDestinationId);
    m_persistentDrawerHost->layout()->addWidget(m_persistentDrawer);
}

QWidget *AccountantShell::buildDrawer(bool persistent, const QString &selectedDestination)
{
    const AppTheme &theme = AppThemeApplier::current();
    // One builder serves both drawers: the persistent one has white text on its own gradient, the
    // pull-out one takes its colours from the theme. The parts are added from top to bottom, and
    // the stretch keeps the sign-out at the lower end.
    QWidget *drawer = persistent ? new GradientColumn : new QWidget;
    drawer->setObjectName(persistent ? QStringLiteral("dashboardPersistentDrawer")
                                     : QStringLiteral("dashboardDrawer"));
    const QColor fg = persistent ? QColor(Qt::white) : theme.scheme.onSurface;
    // Opaque enough to read on the drawer's blue.
    const QColor secondary = persistent ? QColor(255, 255, 255, 220)
                                        : AppColors::textSecondaryThemed(theme.brightness);
    auto *column = new QVBoxLayout(drawer);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(2);

    column->addWidget(buildDrawerHeader(drawer, persistent, fg, secondary));
    auto *rule = new QFrame(drawer);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;")
                            .arg(persistent ? QStringLiteral("rgba(255,255,255,0.25)")
                                            : cssColor(theme.divider.colour)));
    column->addWidget(rule);
    addDrawerDestinations(drawer, column, persistent, selectedDestination, secondary,
                          rule->styleSheet());
    column->addStretch(1);
    column->addWidget(buildDrawerSignOut(drawer, persistent, fg, secondary));
    return drawer;
}

DrawerEntry *AccountantShell::buildDrawerHeader(QWidget *drawer, bool persistent, const QColor &fg,
                                                const QColor &secondary)
{
    const AppLocalizations l10n = catalogueOf(this);
    // Header: the accountant's name and shop (or e-mail); opens the profile.
    auto *header = new DrawerEntry(DashboardIcon::person, QString(), false, persistent, drawer);
    header->setObjectName(QStringLiteral("dashboard-drawer-header"));
    header->setMinimumHeight(84);
    // The entry's own label stays empty; the header lays out its two lines itself.
    auto *texts = new QWidget(header);
    // Lets clicks on the two lines pass through to the entry below, so the whole header opens the
    // profile.
    texts->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *v = new QVBoxLayout(texts);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto *name = new QLabel(DashboardScreen::accountantName(m_env.auth, l10n), texts);
    name->setObjectName(QStringLiteral("dashboard-drawer-name"));
    name->setFont(themedFont(15, 800));
    setLabelColour(name, fg);
    name->setForegroundRole(QPalette::WindowText);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A long name takes a second line rather than ending in "…" beside empty room.
    name->setWordWrap(true);
    StartAlignment::apply(name);
    v->addWidget(name);
    const DrawerLines lines = drawerLinesOf(m_env.auth);
    // The shop name comes first and the e-mail stands in for it. When both are empty no second
    // line is made at all.
    QString second = lines.shopName.isEmpty() ? lines.email : lines.shopName;
    if (!second.isEmpty()) {
        auto *line = new QLabel(second, texts);
        line->setObjectName(QStringLiteral("dashboard-drawer-second-line"));
        line->setFont(themedFont(12, 500));
        setLabelColour(line, secondary);
        line->setForegroundRole(QPalette::WindowText);
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        if (second.contains(QLatin1Char('@'))) {
            // An e-mail address reads left to right, aligned left, in every language.
            line->setLayoutDirection(Qt::LeftToRight);
            line->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        } else {
            StartAlignment::apply(line);
        }
        v->addWidget(line);
    }
    header->setTrailing(texts, 1);
    auto *chevron = new QLabel(header);
    // Points the way the text runs, to the left in right-to-left languages. The layout direction
    // is in the persistent drawer's list, so a change of it draws the arrow anew.
    chevron->setPixmap(appIconPixmap(layoutDirection() == Qt::RightToLeft ? AppIcon::chevronLeft
                                                                          : AppIcon::chevronRight,
                                     18, secondary, 2.0));
    header->setTrailing(chevron);
    // The empty label of the entry would take the room the texts need.
    if (auto *empty = header->findChild<QLabel *>(QStringLiteral("drawerEntryLabel")))
        empty->hide();
    QPointer<AccountantShell> self(this);
    connect(header, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->openNamed(QStringLiteral("/accountant-profile"));
    });
    return header;
}

void AccountantShell::addDrawerDestinations(QWidget *drawer, QVBoxLayout *column, bool persistent,
                                            const QString &selectedDestination,
                                            const QColor &secondary, const QString &ruleStyle)
{
    const AppLocalizations l10n = catalogueOf(this);
    const CoreLocalizations core = l10n.core();
    const AppTheme &theme = AppThemeApplier::current();
    QPointer<AccountantShell> self(this);
    const bool allowed = canViewReports();
    // This helper refers to the locals of the method and must not outlive it. The click handler
    // does, and so takes its own copy of onTap.
    auto destination = [&](DashboardIcon icon, const QString &label, const QString &id,
                           bool isProtected, std::function<void()> onTap,
                           QWidget *trailing = nullptr, bool selected = false) {
        auto *entry = new DrawerEntry(icon, label, selected || id == selectedDestination, persistent,
                                      drawer);
        entry->setObjectName(QStringLiteral("dashboard-drawer-") + id);
        // A given trailing widget goes before the lock. A locked entry can still be clicked:
        // drawerOpenPage() then explains the refusal instead of opening the page.
        if (trailing)
            entry->setTrailing(trailing);
        else if (isProtected && !allowed) {
            auto *lock = new QLabel(entry);
            lock->setObjectName(QStringLiteral("dashboard-drawer-lock"));
            lock->setPixmap(appIconPixmap(AppIcon::lock, 16, secondary, 2.0));
            entry->setTrailing(lock);
        }
        connect(entry, &QAbstractButton::clicked, this, [onTap] { onTap(); });
        column->addWidget(entry);
        return entry;
    };
    // Makes the tap action for a page. Page, id and permission flag are copied, because the tap
    // comes long after this method has returned.
    auto open = [self, persistent](DashboardPage page, bool needsReports, QString id) {
        return [self, page, needsReports, id, persistent] {
            if (self)
                self->drawerOpenPage(page, needsReports, id);
            Q_UNUSED(persistent);
        };
    };
    destination(DashboardIcon::home,
                core.dashboardHome(), QStringLiteral("dashboard"), false, [self, persistent] {
                    if (!self)
                        return;
                    // In the wide form home is a destination to select. The pull-out drawer
                    // already lies over the shell, so closing it is enough.
                    if (persistent)
                        self->selectDesktopDestination(QStringLiteral("dashboard"));
                    else
                        self->closeDrawer();
                });
    destination(DashboardIcon::eye, l10n.oneGlance(), QStringLiteral("one_glance"), true,
                open({QStringLiteral("one_glance"), {{QStringLiteral("initialFilter"), QStringLiteral("all")}}},
                     true, QStringLiteral("one_glance")));
    destination(DashboardIcon::people, l10n.clients(), QStringLiteral("clients"), true,
                open({QStringLiteral("clients"), {}}, true, QStringLiteral("clients")));
    destination(DashboardIcon::exchange, l10n.transactions(), QStringLiteral("transactions"), true,
                open({QStringLiteral("transactions"), {}}, true, QStringLiteral("transactions")));
    destination(DashboardIcon::wallet, l10n.safe(), QStringLiteral("safe"), true,
                open({QStringLiteral("safe"), {}}, true, QStringLiteral("safe")));
    destination(DashboardIcon::chart, l10n.reports(), QStringLiteral("reports"), true,
                open({QStringLiteral("reports"), {{QStringLiteral("openPendingOnLoad"), false}}}, true,
                     QStringLiteral("reports")));
    QWidget *pill = nullptr;
    const int unread = m_env.unreadCount ? m_env.unreadCount() : 0;
    // With nothing unread no pill is made, and the entry stays without a trailing widget.
    if (unread >= 1) {
        auto *count = new QLabel(l10n.localDigits(DashboardFigures::unreadBadge(unread)), drawer);
        count->setObjectName(QStringLiteral("dashboard-drawer-unread"));
        count->setAlignment(Qt::AlignCenter);
        count->setMinimumSize(24, 24);
        count->setFont(themedFont(11, 800));
        count->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 12px;"
                                            " padding: 0 6px;")
                                 .arg(cssColor(theme.scheme.error)));
        pill = count;
    }
    destination(DashboardIcon::bell,
                l10n.notifications(), QStringLiteral("notifications"), false,
                open({QStringLiteral("notifications"), {}}, false, QStringLiteral("notifications")), pill);
    auto *divider = new QFrame(drawer);
    divider->setFixedHeight(1);
    divider->setStyleSheet(ruleStyle);
    column->addWidget(divider);
    // Pages reached from the settings have no entry of their own in the drawer. With
    // "client-archive" selected, for example, no other entry matches and the settings entry is
    // highlighted in its place.
    static const QStringList settingsFamily = {
        QStringLiteral("settings"),          QStringLiteral("profile"),
        QStringLiteral("sync-center"),       QStringLiteral("accountant-backup"),
        QStringLiteral("client-archive"),    QStringLiteral("quorvel-lock"),
        QStringLiteral("notification-preferences")};
    destination(DashboardIcon::gear, l10n.settings(), QStringLiteral("settings"), false,
                [self] {
                    if (self)
                        self->openNamed(QStringLiteral("/accountant-settings"));
                },
                nullptr, settingsFamily.contains(selectedDestination));
}

DrawerEntry *AccountantShell::buildDrawerSignOut(QWidget *drawer, bool persistent, const QColor &fg,
                                                 const QColor &secondary)
{
    const AppLocalizations l10n = catalogueOf(this);
    auto *signOut = new DrawerEntry(DashboardIcon::logout, QString(), false, persistent, drawer);
    signOut->setObjectName(QStringLiteral("dashboard-drawer-logout"));
    signOut->setAccessibleName(l10n.logout());
    signOut->setMinimumHeight(60);
    if (auto *empty = signOut->findChild<QLabel *>(QStringLiteral("drawerEntryLabel")))
        empty->hide();
    auto *texts = new QWidget(signOut);
    auto *v = new QVBoxLayout(texts);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    auto *titleLabel = new QLabel(l10n.logout(), texts);
    titleLabel->setFont(themedFont(14, 600));
    setLabelColour(titleLabel, fg);
    titleLabel->setForegroundRole(QPalette::WindowText);
    StartAlignment::apply(titleLabel);
    auto *subtitle = new QLabel(l10n.logoutSubtitle(), texts);
    subtitle->setFont(themedFont(11, 500));
    setLabelColour(subtitle, secondary);
    subtitle->setForegroundRole(QPalette::WindowText);
    subtitle->setWordWrap(true);
    StartAlignment::apply(subtitle);
    // Ignored widths keep long texts from widening the drawer.
    for (QLabel *l : {titleLabel, subtitle})
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    v->addWidget(titleLabel);
    v->addWidget(subtitle);
    texts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    signOut->setTrailing(texts, 1);
    QPointer<AccountantShell> self(this);
    connect(signOut, &QAbstractButton::clicked, this, [self, persistent] {
        if (!self)
            return;
        if (!persistent)
            self->closeDrawer();
        // The confirmation starts on the next turn, when the click has been handled and the closed
        // pull-out drawer, which holds this button, is free to go.
        QTimer::singleShot(0, self, [self] {
            if (!self)
                return;
            OwnedTask::start(self, self->showLogoutConfirmationDialog(),
                             "showLogoutConfirmationDialog");
        });
    });
    return signOut;
}

void AccountantShell::openDrawer()
{
    // There is at most one overlay. It is built anew at each opening, so unlike the persistent
    // drawer it needs no list of what it shows.
    if (m_overlay)
        return;
    QPointer<AccountantShell> self(this);
    auto *overlay = new DrawerOverlay(buildDrawer(false, QStringLiteral("dashboard")),
                                      [self] {
                                          if (self)
                                              self->closeDrawer();
                                      },
                                      this);
    m_overlay = overlay;
    overlay->show();
    overlay->raise();
    // Moves the focus so that keys go to the overlay and not to the page below it.
    overlay->setFocus();
}

void AccountantShell::closeDrawer()
{
    if (!m_overlay)
        return;
    m_overlay->hide();
    m_overlay->deleteLater();
    // Cleared before applyShell() runs: in the wide form that method closes any overlay it finds,
    // and the two would otherwise call each other without end.
    m_overlay = nullptr;
    // Leaving the drawer opened by More goes back to Home.
    if (m_mobileTabIndex == 4) {
        m_mobileTabIndex = 0;
        applyShell();
    }
}

void AccountantShell::showPermissionDeniedDialog()
{
    const AppLocalizations l10n = catalogueOf(this);
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("dashboardPermissionDialog"));
    dialog->setWindowTitle(l10n.accessRestricted());
    auto *v = new QVBoxLayout(dialog);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(12);
    auto *title = new QLabel(l10n.accessRestricted(), dialog);
    title->setObjectName(QStringLiteral("dashboardPermissionTitle"));
    title->setFont(themedFont(17, 700));
    StartAlignment::apply(title);
    v->addWidget(title);
    auto *body = new QLabel(l10n.operationNotPermitted(), dialog);
    body->setObjectName(QStringLiteral("dashboardPermissionText"));
    body->setWordWrap(true);
    body->setFont(themedFont(14, 400));
    StartAlignment::apply(body);
    v->addWidget(body);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *ok = buttons->addButton(l10n.okay(), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("dashboardPermissionOk"));
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    v->addWidget(buttons);
    // Started and not waited for: this method returns while the dialog is still open, so callers
    // must simply stop after it, as they do.
    OwnedTask::start(this, presentAndDispose(dialog), "permissionDenied");
}

void AccountantShell::openPage(const DashboardPage &page, bool requiresReports,
                               const QString &destinationId)
{
    // The refusal comes before any navigation, so the page is not even built. After that, the wide
    // form shows the page beside its drawer and the other forms push it over the whole shell.
    if (requiresReports && !canViewReports()) {
        showPermissionDeniedDialog();
        return;
    }
    if (windowClass() == DashboardWindowClass::wide) {
        selectDesktopDestination(destinationId, page);
        return;
    }
    // The home page with its figures lies underneath, so it is reloaded on return. Pages opened
    // from the drawer skip that reload.
    pushPage(page, true);
}

void AccountantShell::pushPage(const DashboardPage &page, bool reloadOnReturn)
{
    QPointer<AccountantShell> self(this);
    // Pushing waits for the next turn, so the click that asked for the page, and a drawer closing
    // with it, are finished first. The navigator is looked up only then; without one nothing
    // opens.
    QTimer::singleShot(0, this, [self, page, reloadOnReturn] {
        if (!self)
            return;
        PageStack *navigator = PageStack::of(self, PageStack::Reach::window);
        if (!navigator)
            return;
        QWidget *widget = self->buildPageWidget(page);
        QWidget *pushed = navigator->push(widget);
        if (reloadOnReturn && pushed) {
            // The pushed widget's destruction is taken as the sign that the user has come back.
            // With the shell as receiver, the connection ends if the shell goes first.
            connect(pushed, &QObject::destroyed, self, [self] {
                if (self)
                    self->m_state->fullReload();
            });
        }
    });
}

void AccountantShell::drawerOpenPage(const DashboardPage &page, bool requiresReportPermission,
                                     const QString &destinationId)
{
    // The persistent drawer is shown in the wide form only, so the window class tells which drawer
    // was tapped.
    const bool persistent = windowClass() == DashboardWindowClass::wide;
    // Closed before the permission check, so that the refusal does not appear over an open drawer.
    // If the drawer was opened by More, this also takes the tab back to home.
    if (!persistent)
        closeDrawer();
    if (requiresReportPermission && !canViewReports()) {
        showPermissionDeniedDialog();
        return;
    }
    if (persistent)
        selectDesktopDestination(destinationId, page);
    else
        pushPage(page, false);
}

void AccountantShell::openNamed(const QString &route)
{
    // Maps each route to the destination id used in the wide form. A route missing here opens
    // nothing in any form, though a pull-out drawer is closed all the same.
    static const QHash<QString, QString> ids = {
        {QStringLiteral("/accountant-profile"), QStringLiteral("profile")},
        {QStringLiteral("/sync-center"), QStringLiteral("sync-center")},
        {QStringLiteral("/accountant-backup"), QStringLiteral("accountant-backup")},
        {QStringLiteral("/client-archive"), QStringLiteral("client-archive")},
        {QStringLiteral("/quorvel-lock"), QStringLiteral("quorvel-lock")},
        {QStringLiteral("/notification-preferences"), QStringLiteral("notification-preferences")},
        {QStringLiteral("/accountant-settings"), QStringLiteral("settings")},
    };
    const bool persistent = windowClass() == DashboardWindowClass::wide;
    if (!persistent)
        closeDrawer();
    const QString id = ids.value(route);
    if (id.isEmpty())
        return;
    if (persistent) {
        // Going from the settings to one of their pages keeps the settings on the back stack:
        // settings, then client-archive, then back shows the settings again. From any other page
        // the stack is cleared, and back leads home.
        const bool keep = m_desktopDestinationId == QLatin1String("settings") &&
                          id != QLatin1String("settings");
        selectDesktopDestination(id, DashboardPage{id, {}}, keep);
        return;
    }
    // The other forms push the route itself, again on the next turn.
    QPointer<AccountantShell> self(this);
    QTimer::singleShot(0, this, [self, route] {
        if (!self)
            return;
        if (PageStack *navigator = PageStack::of(self, PageStack::Reach::window))
            navigator->pushNamed(route);
    });
}

void AccountantShell::selectDesktopDestination(const QString &id, std::optional<DashboardPage> page,
                                               bool keepCurrent)
{
    // Skips the work only when home is shown and home is asked for. Choosing the current page
    // again passes this test and builds the page anew.
    if (id == m_desktopDestinationId && !page && !m_desktopPage)
        return;
    // The id and the page are stored as a pair, because home is an id without a page.
    if (keepCurrent)
        m_desktopBackStack.append({m_desktopDestinationId, m_desktopPage});
    else
        m_desktopBackStack.clear();
    m_desktopDestinationId = id;
    m_desktopPage = page;
    // The former page must go before applyShell(), which builds a page only when this pointer is
    // null.
    if (m_desktopEmbedded) {
        retire(m_content, m_desktopEmbedded);
        m_desktopEmbedded = nullptr;
    }
    applyShell();
}

void AccountantShell::goBackFromDesktopDestination()
{
    // The back stack holds descriptions and not widgets, so the earlier page is built anew and
    // does not keep what was entered in it. With the stack empty, back means home.
    if (!m_desktopBackStack.isEmpty()) {
        const auto previous = m_desktopBackStack.takeLast();
        m_desktopDestinationId = previous.first;
        m_desktopPage = previous.second;
        if (m_desktopEmbedded) {
            retire(m_content, m_desktopEmbedded);
            m_desktopEmbedded = nullptr;
        }
        applyShell();
        return;
    }
    selectDesktopDestination(QStringLiteral("dashboard"));
}

void AccountantShell::onBottomNavigationTap(int index)
{
    // Positions 0, 1 and 3 are pages. Position 2 starts an action and leaves m_mobileTabIndex
    // alone, so the present tab remains behind the form. Position 4 opens the drawer, and its
    // index lasts until closeDrawer() sets it back to 0.
    switch (index) {
    case 0:
    case 1:
    case 3:
        // A page kept from a wider window gives way to the tab.
        if (m_desktopPage) {
            m_desktopBackStack.clear();
            selectDesktopDestination(QStringLiteral("dashboard"));
        }
        m_mobileTabIndex = index;
        applyShell();
        break;
    case 2:
        // The same permission that guards the protected pages is needed to add a transaction.
        if (!canViewReports()) {
            showPermissionDeniedDialog();
            break;
        }
        {
            OwnedTask::start(this, openAddTransaction(), "openAddTransaction");
        }
        break;
    case 4:
        // The index goes first, so the navigation marks More while the drawer is open.
        m_mobileTabIndex = 4;
        applyShell();
        openDrawer();
        break;
    default:
        break;
    }
}

QCoro::Task<void> AccountantShell::openAddTransaction()
{
    QPointer<AccountantShell> self(this);
    PageStack *navigator = PageStack::of(this, PageStack::Reach::window);
    if (!navigator)
        co_return;
    QCoro::Task<QVariant> pushing = navigator->pushNamedForResult(QStringLiteral("/add-transaction"));
    // Resumes when the pushed page is done. Its answer is not looked at: the figures are reloaded
    // even if nothing was added. The shell may have been closed meanwhile, hence the test.
    co_await pushing;
    if (self)
        self->m_state->reloadRecentAndOverview();
}

// Undoes one inner step and returns false, or returns true when the shell has none left and the
// caller may leave it. In the wide form on clients, for example, it goes home and returns false; a
// second call returns true.
bool AccountantShell::handleBackAction()
{
    const DashboardWindowClass cls = windowClass();
    // A page kept from a wider window lies over the tabs, so it is left before the tab index is
    // considered.
    if (cls != DashboardWindowClass::wide && m_desktopPage) {
        goBackFromDesktopDestination();
        return false;
    }
    // The medium form has no tabs, so without a destination page it is already at home.
    if (cls == DashboardWindowClass::medium)
        return true;
    if (cls == DashboardWindowClass::wide && m_desktopDestinationId == QLatin1String("dashboard"))
        return true;
    if (cls == DashboardWindowClass::narrow && m_mobileTabIndex == 0)
        return true;
    if (cls == DashboardWindowClass::wide && m_desktopDestinationId != QLatin1String("dashboard")) {
        goBackFromDesktopDestination();
        return false;
    }
    // Only the narrow form on a tab other than home gets this far.
    if (m_mobileTabIndex != 0) {
        m_mobileTabIndex = 0;
        applyShell();
    }
    return false;
}

QCoro::Task<void> AccountantShell::runManualSync()
{
    // One manual sync at a time: a second start ends here without a message.
    if (m_isSyncing)
        co_return;
    QPointer<AccountantShell> self(this);
    // Set before the bar is rebuilt, because the flag decides whether the bar has the ring or the
    // button and whether the strip is visible.
    m_isSyncing = true;
    rebuildAppBar();
    // Keeps the error beyond the try block, so that a message is chosen in one place, after it is
    // known that the shell still exists.
    std::exception_ptr failure;
    bool closed = false;
    int setAside = 0;
    try {
        // A missing sync function takes the same path as a failed sync, so the user gets the
        // warning and the button comes back.
        if (!m_env.syncNow)
            throw std::runtime_error("no sync");
        QCoro::Task<int> syncing = m_env.syncNow();
        setAside = co_await syncing;
        // The shell can be closed during the wait, and then no member may be touched, not even to
        // clear the flag.
        if (!self) {
            closed = true;
        } else {
            // The reload belongs to the same run: the ring turns until the figures are read again,
            // and an exception here ends in the same warning as one from the sync.
            QCoro::Task<void> reloading = self->m_state->reloadAll();
            co_await reloading;
            if (!self)
                closed = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (closed || !self)
        co_return;
    const AppLocalizations l10n = catalogueOf(self);
    // There are three outcomes: an exception gives the failure with its next step, a count such as
    // 2 gives a warning with that number, and 0 gives the plain success.
    if (failure) {
        AppMessage::snackBar(self, AppMessageKind::warning, l10n.syncFailed(),
                             ManualSyncOutcome::nextStep(l10n, failure));
    } else if (setAside > 0) {
        // Not a plain success: the sync centre lists what was set aside.
        AppMessage::snackBar(self, AppMessageKind::warning,
                             l10n.localDigits(l10n.syncCompletedWithSetAside(setAside)));
    } else {
        AppMessage::snackBar(self, AppMessageKind::success, l10n.syncSucceeded());
    }
    // Every path on which the shell still exists reaches this, after a failure too, so the button
    // cannot stay disabled. The flag goes first, since the rebuild reads it.
    self->m_isSyncing = false;
    self->rebuildAppBar();
}

QCoro::Task<void> AccountantShell::showLogoutConfirmationDialog()
{
    QPointer<AccountantShell> self(this);
    bool unsynced = false;
    try {
        // Asked before the dialog is built, so the warning is there from the start. Without the
        // function nothing is asked and no warning appears.
        if (m_env.hasUnsyncedChanges) {
            QCoro::Task<bool> checking = m_env.hasUnsyncedChanges();
            unsynced = co_await checking;
        }
    } catch (...) {
        // The warning only informs; a failed count must not keep anybody from signing out.
        unsynced = false;
    }
    if (!self)
        co_return;
    const AppLocalizations l10n = catalogueOf(self);
    const AppTheme &theme = AppThemeApplier::current();
    auto *dialog = new QDialog(self);
    dialog->setObjectName(QStringLiteral("dashboardLogoutDialog"));
    dialog->setWindowTitle(l10n.logoutQuestion());
    dialog->setMinimumWidth(280);
    dialog->setMaximumWidth(480);
    auto *v = new QVBoxLayout(dialog);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(12);
    auto *title = new QLabel(l10n.logoutQuestion(), dialog);
    title->setObjectName(QStringLiteral("dashboardLogoutTitle"));
    title->setFont(themedFont(17, 700));
    title->setWordWrap(true);
    StartAlignment::apply(title);
    v->addWidget(title);
    auto *body = new QLabel(l10n.logoutDescription(), dialog);
    body->setWordWrap(true);
    body->setFont(themedFont(14, 400));
    StartAlignment::apply(body);
    v->addWidget(body);
    if (unsynced) {
        v->addSpacing(2);
        auto *box = new QFrame(dialog);
        box->setObjectName(QStringLiteral("unsynced-logout-warning"));
        const QColor container = theme.brightness == Brightness::dark ? QColor(0x93, 0x00, 0x0A)
                                                                      : QColor(0xFF, 0xDA, 0xD6);
        box->setStyleSheet(QStringLiteral("QFrame#unsynced-logout-warning { background: %1;"
                                          " border-radius: 10px; }")
                               .arg(cssColor(container)));
        auto *bv = new QVBoxLayout(box);
        bv->setContentsMargins(12, 12, 12, 12);
        auto *warning = new QLabel(l10n.syncLogoutUnsyncedWarning(), box);
        warning->setObjectName(QStringLiteral("unsynced-logout-warning-text"));
        warning->setWordWrap(true);
        warning->setFont(themedFont(13, 600));
        setLabelColour(warning, theme.brightness == Brightness::dark ? QColor(0xFF, 0xDA, 0xD6)
                                                                     : QColor(0x41, 0x00, 0x02));
        StartAlignment::apply(warning);
        bv->addWidget(warning);
        v->addWidget(box);
    }
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *cancel = buttons->addButton(l10n.cancel(), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("dashboardLogoutCancel"));
    QPushButton *confirm = buttons->addButton(l10n.logout(), QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("dashboardLogoutConfirm"));
    confirm->setStyleSheet(QStringLiteral("color: #DC2626; font-weight: 700;"));
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    v->addWidget(buttons);
    QCoro::Task<int> shown = presentAndDispose(dialog);
    const int answer = co_await std::move(shown);
    // Anything but an explicit confirmation leaves the accountant signed in, and that includes
    // closing the dialog. The shell is tested first, because the dialog may have been open for
    // long.
    if (!self || answer != QDialog::Accepted || !self->m_env.auth)
        co_return;
    // Where the navigation goes afterwards: the navigator outlives this screen, which the home
    // route may replace as soon as the sign-in state changes.
    PageStack *stack = PageStack::of(self, PageStack::Reach::window);
    // A QPointer can watch the navigator only as a widget, hence the cast. If the cast fails the
    // pointer is null and no navigation follows.
    QPointer<QWidget> navigator = dynamic_cast<QWidget *>(stack);
    QPointer<QWidget> window = self->window();
    // No check may run for the next one signing in on this device.
    if (self->m_realtime)
        self->m_realtime->disconnect();
    try {
        QCoro::Task<void> signingOut = self->m_env.auth->logout();
        // The shell may be deleted during this wait, so after it only local variables and the
        // guarded pointers are used.
        co_await signingOut;
    } catch (...) {
        // Even the local clean-up failed: the accountant is still signed in and must know it.
        if (self && self->m_realtime)
            self->m_realtime->initialize(self, QStringLiteral("accountant"));
        // The notification check stopped before the attempt has just been started again; what
        // remains is to tell the user, if the screen still exists.
        if (self) {
            const AppLocalizations texts = catalogueOf(self);
            AppMessage::snackBar(self, AppMessageKind::error,
                                 ThreeFormPicker::t(texts, QStringLiteral("Could not sign out. Try again."),
                                                    QStringLiteral("خروج انجام نشد. دوباره تلاش کنید."),
                                                    QStringLiteral("وتل ترسره نه شول. بیا هڅه وکړئ.")));
        }
        co_return;
    }
    // The shell is deliberately not tested here: it may be gone after a successful sign-out, and
    // only the navigator has to exist for the move to the start route.
    if (navigator)
        stack->pushNamedAndRemoveAll(QStringLiteral("/"));
    Q_UNUSED(window);
}

void AccountantShell::refreshUnreadCount()
{
    // This applies the shell as well, even when the bar itself is unchanged.
    rebuildAppBar();
    // The drawer carries the count too: the persistent one is redrawn here, the pull-out one
    // is built anew each time it opens.
    if (m_shellBuilt && m_persistentDrawerHost->isVisible())
        rebuildPersistentDrawer();
}

void AccountantShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Runs for each step of a resize. The lists of what is shown and the kept pages hold the cost
    // down, and crossing a width limit is noticed here.
    applyShell();
}

void AccountantShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // On showing, the shell may be in its final window for the first time, so the window class can
    // differ from the one worked out before.
    applyShell();
}

void AccountantShell::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    const auto type = event->type();
    if ((type == QEvent::LocaleChange || type == QEvent::LayoutDirectionChange ||
         (type == QEvent::PaletteChange)) &&
        m_shellBuilt && !property("restylePending").toBool()) {
        // Gathers changes that come together: a new language can bring a locale and a direction
        // change and a theme a palette change, and all those of one turn end in a single rebuild.
        setProperty("restylePending", true);
        QTimer::singleShot(0, this, [this] {
            // Cleared before the rebuild, so a change that the rebuild itself sets off is not lost
            // but gets a turn of its own.
            setProperty("restylePending", false);
            rebuildAppBar();
            applyShell();
        });
    }
}
