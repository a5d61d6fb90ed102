/*
 * Keeps one page in a stacked layout and swaps it when the auth holder signals a change. Each
 * signal runs follow(), which turns the holder's destination into a Home, stops if that home is
 * already built, and otherwise takes the new page from the application's routes and drops the old
 * one. The constructor also runs follow() once, so the current state is shown without waiting for
 * a signal.
 */
#include "app/app_entry_screen.h"

#include "app/app_routes.h"
#include "app/app_state.h"
#include "widgets/page_stack.h"
#include "widgets/vandrimel_branded_loading_view.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

QWidget *buildRoutePage(AppState &state, const QString &path)
{
    for (const AppRoute &route : appRoutes(state)) {
        if (route.path == path) {
            // The page is not the navigator's own: its requests are served here, and it closes
            // only with this page.
            QWidget *page = route.build({});
            PageStack::serveRequests(page, true);
            return page;
        }
    }
    return nullptr;
}

} // namespace

AppEntryScreen::AppEntryScreen(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("app-entry-screen"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    AuthProvider *auth = m_state.holder<AuthProvider>();
    connect(auth, &AuthProvider::changed, this, &AppEntryScreen::follow);
    follow();
}

QString AppEntryScreen::routeOf(Home home)
{
    switch (home) {
    case Home::loading:
        return {};
    case Home::signIn:
        return QStringLiteral("/login");
    case Home::accountantDashboard:
        return QStringLiteral("/dashboard");
    case Home::pendingApproval:
        return QStringLiteral("/pending-approval");
    case Home::clientHome:
        return QStringLiteral("/client-dashboard");
    }
    return {};
}

void AppEntryScreen::follow()
{
    const AuthProvider *auth = m_state.holder<AuthProvider>();
    Home home = Home::loading;
    switch (auth->homeDestination()) {
    case HomeDestination::loading:
        home = Home::loading;
        break;
    case HomeDestination::signIn:
        home = Home::signIn;
        break;
    case HomeDestination::accountantDashboard:
        home = Home::accountantDashboard;
        break;
    case HomeDestination::pendingApproval:
        home = Home::pendingApproval;
        break;
    case HomeDestination::clientHome:
        home = Home::clientHome;
        break;
    }

    // Only a change of home replaces the page, so a notice that changes nothing here keeps
    // what the user typed.
    if (m_built && home == m_home)
        return;
    // Needed because m_home starts as loading: without this flag a first result of loading would
    // count as unchanged and no view would be built.
    m_built = true;
    m_home = home;
    QWidget *page = home == Home::loading ? new VandrimelBrandedLoadingView
                                          : buildRoutePage(m_state, routeOf(home));
    if (m_page) {
        // The old page leaves the layout at once but is deleted from the event loop, since the
        // change may have been signalled from code still running in that page.
        m_stack->removeWidget(m_page);
        m_page->deleteLater();
    }
    m_page = page;
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
}
