#include "app/admin_session_gate.h"

#include "admin/providers/admin_provider.h"
#include "admin/services/admin_session_events.h"
#include "app/app_navigator.h"
#include "app/app_state.h"
#include "utils/owned_task.h"

#include <QTimer>
#include <QVBoxLayout>

AdminSessionGate::AdminSessionGate(admin::AdminProvider *provider,
                                   std::function<QWidget *()> makePage, QWidget *parent)
    : QWidget(parent), m_provider(provider), m_makePage(std::move(makePage))
{
    setObjectName(QStringLiteral("adminSessionGate"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // From the event loop, once the navigator holds this page.
    QTimer::singleShot(0, this, [this] { OwnedTask::start(this, open(), "open"); });
}

QCoro::Task<void> AdminSessionGate::open()
{
    QPointer<AdminSessionGate> self(this);
    if (m_provider) {
        auto sync = m_provider->syncTokenFromStorage();
        co_await sync;
    }
    if (!self)
        co_return;
    m_settled = true;
    if (m_provider && m_provider->hasSession()) {
        m_page = m_makePage();
        layout()->addWidget(m_page);
        m_page->show();
        if (isVisible())
            m_page->setFocus();
        Q_EMIT settled(true);
        co_return;
    }
    Q_EMIT settled(false);
    if (auto *navigator = AppNavigator::of(this))
        navigator->pushReplacementNamed(kLoginRoute);
}

namespace {

// A console page is on the stack (any admin route but the sign-in itself; pages pushed
// without a route sit above one).
bool consoleOpen(const AppNavigator &navigator)
{
    for (const QString &route : navigator.routeNames()) {
        if (route.startsWith(QLatin1String("/admin")) && route != AdminSessionGate::kLoginRoute)
            return true;
    }
    return false;
}

QCoro::Task<void> signOutToLogin(QPointer<admin::AdminProvider> provider,
                                 QPointer<AppNavigator> navigator, QString notice)
{
    try {
        if (provider) {
            auto leave = provider->logout(admin::AdminProvider::SignOut::localOnly);
            co_await leave;
        }
    } catch (const std::exception &) {
        // The token could not be deleted from the key store; it is refused by the service
        // anyway, and the sign-in below is the only way on.
    }
    if (!navigator)
        co_return;
    navigator->pushNamedAndRemoveAll(AdminSessionGate::kLoginRoute,
                                     {{QStringLiteral("notice"), notice}});
}

} // namespace

void followAdminSessionEnd(AppState &state, AppNavigator *navigator)
{
    QObject::connect(
        &admin::AdminSessionEvents::instance(), &admin::AdminSessionEvents::sessionEnded, navigator,
        [&state, navigator](const QString &notice) {
            // Only console pages send with the stored token: the holder exists by then.
            if (!consoleOpen(*navigator))
                return;
            QPointer<admin::AdminProvider> held = state.holder<admin::AdminProvider>();
            // The first report signs out; those of requests still under way find no session.
            if (!held || !held->hasSession())
                return;
            // From the event loop: the report comes from inside a request of a page that the
            // navigation deletes.
            QTimer::singleShot(0, navigator, [held, nav = QPointer<AppNavigator>(navigator), notice] {
                if (held && nav && held->hasSession())
                    OwnedTask::start(nav, signOutToLogin(held, nav, notice), "signOutToLogin");
            });
        });
}
