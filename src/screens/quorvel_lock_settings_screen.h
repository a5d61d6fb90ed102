// The accountant's app-lock settings on this computer (route "/quorvel-lock"): switch the
// six-digit PIN lock on and off, change the PIN, allow the system prompt where the system
// offers one, choose the time in the background after which the application locks, and lock
// at once (the way into the online PIN recovery). Every change is written to the lock record
// first and then read back through the shared lock controller, which the controls mirror.
#pragma once

#include "providers/quorvel_lock_controller.h"
#include "widgets/page.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class AuthProvider;
class QFrame;
class QVBoxLayout;

class QuorvelLockSettingsScreen : public Page
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/quorvel-lock");

    // auth: the signed-in accountant's lock is loaded; without it, the controller's bound one.
    QuorvelLockSettingsScreen(
        AuthProvider *auth, QuorvelLockController *controller = &QuorvelLockController::instance(),
        QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    bool systemAuthenticationAvailable() const { return m_biometricsAvailable; }

    // The operations behind the controls (tests and the controls use the same ones).
    QCoro::Task<void> enableLock();
    QCoro::Task<void> disableLock();
    QCoro::Task<void> changePin();
    QCoro::Task<void> setSystemAuthentication(bool on);
    QCoro::Task<void> setTimeout(int seconds);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> load();
    void rebuild();
    // The switch of the lock, and once it is on its options: PIN, recovery, biometrics, timeout.
    QFrame *enableCard(QWidget *list, const QuorvelLockState &state);
    QFrame *optionsCard(QWidget *list, const QuorvelLockState &state);
    QWidget *biometricRow(QWidget *card, const QuorvelLockState &state);
    QWidget *timeoutRow(QWidget *card, const QuorvelLockState &state);
    void setSaving(bool saving, bool disabling);
    std::optional<QString> accountantId() const;
    void showFailure(std::exception_ptr error, bool asError);

    QPointer<AuthProvider> m_auth;
    QPointer<QuorvelLockController> m_controller;
    bool m_loading = true;
    bool m_saving = false;
    bool m_savingDisable = false;
    bool m_biometricsAvailable = false;
    bool m_builtDark = false;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_overlay = nullptr;
};
