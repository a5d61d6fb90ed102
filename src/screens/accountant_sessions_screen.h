// The accountant's sign-in sessions ("Device management"): every signed-in device with its
// details, the device and browser statistics, and signing out one other device or all others.
// The list lives in the shared session holder; the screen loads it each time it opens.
#pragma once

#include "widgets/page.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class SessionProvider;
class QVBoxLayout;

class AccountantSessionsScreen : public Page
{
    Q_OBJECT
public:
    explicit AccountantSessionsScreen(SessionProvider *sessions, QWidget *parent = nullptr);

    bool isInitialised() const { return m_initialised; }

    // The operations behind the controls.
    QCoro::Task<void> loadInitialData();
    QCoro::Task<void> refreshSessions();
    QCoro::Task<void> logoutSession(QString sessionId);
    QCoro::Task<void> logoutOtherSessions();

protected:
    void changeEvent(QEvent *event) override;

private:
    QString t(const QString &en, const QString &fa, const QString &ps) const;
    void rebuild();
    QCoro::Task<void> confirmLogout(QString sessionId, QString deviceInfo);
    QCoro::Task<void> confirmLogoutOthers(int count);

    QPointer<SessionProvider> m_sessions;
    bool m_initialised = false;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
};
