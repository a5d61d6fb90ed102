// The door of every admin page that needs a signed-in administrator: it brings the session
// holder up to date from storage first, then shows the page, or, with no usable session,
// puts the admin login in its own place on the navigator.
#pragma once

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class AppNavigator;
class AppState;

namespace admin {
class AdminProvider;
}

// When the administrator's session ends on the service (a 401 to the stored token, or the
// administrator ended this very session) while a console page is open: signs out here and
// shows the administrator sign-in alone on the navigator, with the notice. The session holder
// is looked up only then.
void followAdminSessionEnd(AppState &state, AppNavigator *navigator);

class AdminSessionGate : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kLoginRoute = QStringLiteral("/admin-login");

    AdminSessionGate(admin::AdminProvider *provider, std::function<QWidget *()> makePage,
                     QWidget *parent = nullptr);

    // The page once the session was found; nullptr before and when there is none.
    QWidget *page() const { return m_page; }
    bool isSettled() const { return m_settled; }

Q_SIGNALS:
    // The gate settled: the page shows, or the login was asked for.
    void settled(bool signedIn);

private:
    QCoro::Task<void> open();

    QPointer<admin::AdminProvider> m_provider;
    std::function<QWidget *()> m_makePage;
    QPointer<QWidget> m_page;
    bool m_settled = false;
};
