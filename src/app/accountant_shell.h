// The accountant's frame around the dashboard's home and the pages it opens. By window width
// it shows a persistent side drawer with the chosen page embedded beside it (wide, from 1100),
// a pull-out drawer (medium, from 700) or a pull-out drawer and a bottom bar (narrow). It owns
// the app bar with the manual sync and notification buttons, the report-permission gate in
// front of most pages, the desktop back stack of embedded pages, the manual sync and the
// sign-out. The home's figures live in a DashboardState that the shell loads and reloads.
#pragma once

#include "providers/dashboard_state.h"
#include "screens/dashboard_screen.h"
#include "widgets/page.h"

#include <QList>
#include <QStringList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AppState;
class AccountantProvider;
class AccountantNotificationProvider;
class ThemeProvider;
class AccountantBottomNavigation;
class DashboardEmbeddedDestination;
class DrawerEntry;
class QFrame;
class RealtimeNotificationService;
class QStackedWidget;
class QVBoxLayout;
class SyncProgressStrip;

class AccountantShell : public Page
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/dashboard");

    // The home's holders (auth, permissions, connectivity, locale) and the shell's own.
    struct Environment : DashboardScreen::Environment
    {
        QPointer<AccountantProvider> accountant;
        QPointer<ThemeProvider> theme;
        DashboardState::Sources sources = DashboardState::Sources::standard();
        // Builds the page of a destination. The shell is given so that a page may open routes
        // through the drawer (the settings page does).
        std::function<QWidget *(const DashboardPage &page, AccountantShell *screen)> buildPage;
        // The manual sync: one drain with the history replayed; answers how many pulled
        // changes could not be applied and were set aside.
        std::function<QCoro::Task<int>()> syncNow;
        std::function<QCoro::Task<bool>()> hasUnsyncedChanges;
        // The unread-notification count shown on the bell and the drawer entry.
        std::function<int()> unreadCount;
        // The holder of that count: loaded after the first frame; its changes redraw the bell
        // and the drawer.
        QPointer<AccountantNotificationProvider> notifications;
        // The application-state port (the GUI application when null).
        QObject *applicationState = nullptr;

        // The application's holders, its pages and the process's sync.
        static Environment fromAppState(AppState &state);
    };

    explicit AccountantShell(Environment environment, QWidget *parent = nullptr);
    ~AccountantShell() override;

    DashboardState *state() const { return m_state; }
    // The home content, built once the first frame has been painted.
    DashboardScreen *home() const { return m_home; }

    // Shell state, for tests and the back action.
    int mobileTabIndex() const { return m_mobileTabIndex; }
    QString desktopDestinationId() const { return m_desktopDestinationId; }
    std::optional<DashboardPage> desktopDestinationPage() const { return m_desktopPage; }
    int desktopBackStackDepth() const { return int(m_desktopBackStack.size()); }
    bool isSyncing() const { return m_isSyncing; }
    bool isDrawerOpen() const;
    DashboardWindowClass windowClass() const;

    // The screen's page opener: the report-permission gate, then the embedded destination on
    // wide windows or a pushed page otherwise (a full reload when it returns).
    void openPage(const DashboardPage &page, bool requiresReports = true,
                  const QString &destinationId = QStringLiteral("dashboard"));
    // The drawer's route opener for the settings family ("/accountant-settings", ...).
    void openNamed(const QString &route);
    void selectDesktopDestination(const QString &id, std::optional<DashboardPage> page = {},
                                  bool keepCurrent = false);
    void goBackFromDesktopDestination();
    void onBottomNavigationTap(int index);
    void openDrawer();
    void closeDrawer();
    // The system back action: true when the screen lets itself be popped.
    Q_INVOKABLE bool handleBackAction();

    QCoro::Task<void> runManualSync();
    QCoro::Task<void> showLogoutConfirmationDialog();

    // The unread count changed (the notification holder tells the screen).
    void refreshUnreadCount();
    // The 30-second notification poll this screen started for the signed-in accountant, if any.
    RealtimeNotificationService *realtime() const { return m_realtime; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Builds the shell in place of the first frame's skeleton and starts the first loads; once.
    void ensureStarted();
    void buildFrame();
    void applyShell();
    void rebuildAppBar();
    // The line under the app bar: shown with where the sync is while the manual sync runs.
    void showSyncProgress();
    void rebuildPersistentDrawer();
    QWidget *buildDrawer(bool persistent, const QString &selectedDestination);
    // The drawer's parts: the accountant's header, the destinations with their dividers, and
    // the sign-out entry; fg and secondary are the drawer's text colours.
    DrawerEntry *buildDrawerHeader(QWidget *drawer, bool persistent, const QColor &fg,
                                   const QColor &secondary);
    void addDrawerDestinations(QWidget *drawer, QVBoxLayout *column, bool persistent,
                               const QString &selectedDestination, const QColor &secondary,
                               const QString &ruleStyle);
    DrawerEntry *buildDrawerSignOut(QWidget *drawer, bool persistent, const QColor &fg,
                                    const QColor &secondary);
    QWidget *buildPageWidget(const DashboardPage &page);
    void drawerOpenPage(const DashboardPage &page, bool requiresReportPermission,
                        const QString &destinationId);
    void showPermissionDeniedDialog();
    void pushPage(const DashboardPage &page, bool reloadOnReturn);
    QCoro::Task<void> openAddTransaction();
    void ensureMobileTab();
    void carryPageAcross(DashboardWindowClass to);
    std::function<void()> mobileTabBack();
    std::function<void()> desktopPageBack();
    bool canViewReports() const;

    Environment m_env;
    DashboardState *m_state = nullptr;
    RealtimeNotificationService *m_realtime = nullptr; // a child of the screen

    int m_mobileTabIndex = 0;
    QString m_desktopDestinationId = QStringLiteral("dashboard");
    std::optional<DashboardPage> m_desktopPage;
    QList<std::pair<QString, std::optional<DashboardPage>>> m_desktopBackStack;
    bool m_isSyncing = false;
    SyncProgressStrip *m_syncProgress = nullptr;

    QWidget *m_skeleton = nullptr;
    bool m_started = false;
    QVBoxLayout *m_root = nullptr;
    QFrame *m_appBar = nullptr;
    QWidget *m_persistentDrawerHost = nullptr;
    QWidget *m_persistentDrawer = nullptr;
    // What the persistent drawer and the app bar were built to show.
    QStringList m_persistentDrawerShows;
    QStringList m_appBarShows;
    QStackedWidget *m_content = nullptr;
    DashboardScreen *m_home = nullptr;
    QPointer<DashboardEmbeddedDestination> m_desktopEmbedded;
    QPointer<DashboardEmbeddedDestination> m_mobileEmbedded;
    int m_mobileEmbeddedTab = -1;
    AccountantBottomNavigation *m_bottomNavigation = nullptr;
    QPointer<QWidget> m_overlay;
    DashboardWindowClass m_appliedClass = DashboardWindowClass::wide;
    bool m_shellBuilt = false;
};
