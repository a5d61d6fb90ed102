// The home of the admin console: greeting, the server's health figures, a paged strip of
// quick actions, the statistics and the pending-registration row; a drawer with the profile,
// the system settings and the sign-out. It reloads its three sources every 120 s (on the
// process clock, stopped when the screen closes) and on a pull past the top of the page.
#pragma once

#include "utils/coalesced_call.h"
#include "widgets/page.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>

class BusyRing;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace admin {

class AdminProvider;
class NotificationProvider;
class SystemProvider;

class AdminDashboardScreen : public Page
{
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 120000;
    static constexpr int kPullDistance = 80;
    // Six quick actions, three to a page.
    static constexpr int kQuickActionPages = 2;

    AdminDashboardScreen(AdminProvider *admin, NotificationProvider *notifications,
                         SystemProvider *system, QWidget *parent = nullptr);
    ~AdminDashboardScreen() override;

    bool isRefreshing() const { return m_refreshing; }
    bool isShowingSkeleton() const;
    int quickActionPage() const { return m_page; }
    bool isDrawerOpen() const;
    // How many refreshes have started (start-up loads excluded).
    int refreshCount() const { return m_refreshCount; }

    // Runs the three loads unless a refresh is under way.
    QCoro::Task<void> refreshData();
    void setQuickActionPage(int page);
    void openDrawer();
    void closeDrawer();
    // The drawer's sign-out: asks first, then signs out and leaves for the login.
    QCoro::Task<void> logout();

Q_SIGNALS:
    // The administrator's profile page.
    void profileRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> initializeData();
    QCoro::Task<void> loadAll();
    void scheduleTick();
    void rebuild();
    void rebuildIfChanged();
    // Every holder value the sections and the skeleton are built from.
    QByteArray shownInputs() const;
    // Yields whether the theme had changed since the last styling.
    bool restyle();
    void placeOverlays();
    void pulled();
    QWidget *buildSections();
    QWidget *buildSkeleton();
    QWidget *buildWelcome();
    QWidget *buildStatus();
    QWidget *buildQuickActions();
    QWidget *buildStatistics();
    QWidget *buildActivity();
    void buildDrawer();
    void updateBadge();
    int spacing() const;

    QPointer<AdminProvider> m_admin;
    QPointer<NotificationProvider> m_notifications;
    QPointer<SystemProvider> m_system;
    bool m_refreshing = false;
    int m_refreshCount = 0;
    // The holders notify several times per load (flags, errors, figures): the page is built
    // again once per burst, not for each, and not at all when the burst left what it shows as
    // it was (a load's start only raises a loading flag).
    CoalescedCall m_rebuildLater{this, [this] { rebuildIfChanged(); }};
    QByteArray m_builtFrom;
    int m_page = 0;
    int m_styledDark = -1;
    struct Timer;
    std::unique_ptr<Timer> m_timer;

    QWidget *m_appBar = nullptr;
    QPushButton *m_menuButton = nullptr;
    QPushButton *m_bellButton = nullptr;
    QLabel *m_badge = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    BusyRing *m_pullRing = nullptr;
    QPushButton *m_fab = nullptr;
    QWidget *m_scrim = nullptr;
    QWidget *m_drawer = nullptr;
    QLabel *m_drawerName = nullptr;
    QLabel *m_drawerEmail = nullptr;
    QStackedWidget *m_pages = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QList<QPushButton *> m_dots;
    int m_dragStartY = -1;
    int m_dragStartX = -1;
};

} // namespace admin
