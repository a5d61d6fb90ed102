// What the app-lock gate around the navigator does, apart from its widgets: which view it
// shows, the unlock and recovery steps, the message of the lock card and the busy and
// recovery flags. The gate widget mirrors it and owns the text fields; the model tells it
// when to empty or focus them.
//
// It follows the sign-in holder: the bound accountant is the signed-in accountant's account
// id, nobody for a client or nobody signed in; a new id is handed to
// the controller. It feeds the application's lifecycle into the controller (paused, inactive
// and hidden begin an absence, resumed ends it) and offers the system prompt by itself once
// per lock.
#pragma once

#include "models/accountant_profile.h"
#include "providers/quorvel_lock_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class AuthProvider;
class ApplicationStateSource;
class CoreLocalizations;
enum class AppLifecycleState;

class QuorvelLockGateModel : public QObject
{
    Q_OBJECT
public:
    enum class View { content, loading, lockSurface };

    // The message of the lock card, kept as what it says so it follows the language.
    struct Message
    {
        enum class Kind {
            pinMustBeSixDigits,
            incorrectPin,
            lockRequiresOnlineRecovery,
            waitSeconds,
            biometricFailed,
            pinMismatch,
            recoveryFailed,
            text, // a text of its own (the service's answer, a key-store failure)
        };
        Kind kind = Kind::incorrectPin;
        qint64 seconds = 0;
        QString text;

        QString render(const CoreLocalizations &l10n) const;
        bool operator==(const Message &) const = default;
    };

    // controller: not owned (QuorvelLockController::instance() in the application).
    // lifecycle: may be null; not owned.
    QuorvelLockGateModel(QuorvelLockController *controller, ApplicationStateSource *lifecycle,
                         QObject *parent = nullptr);

    // Follows the sign-in holder from now on (the dependency step runs at once).
    void follow(AuthProvider *auth);
    // The dependency step for one sign-in state (accountant: the signed-in accountant's record).
    void dependenciesChanged(bool loggedIn, const std::optional<QString> &userType,
                             const std::optional<AccountantProfile> &accountant);

    QuorvelLockController *controller() const { return m_controller; }
    View view() const;
    bool busy() const { return m_busy; }
    bool recovering() const { return m_recovering; }
    bool twoFactorEnabled() const { return m_twoFactorEnabled; }
    bool autoBiometricTried() const { return m_autoBiometricTried; }
    const std::optional<QString> &boundAccountantId() const { return m_boundAccountantId; }
    const std::optional<Message> &message() const { return m_message; }

    // The lock card's steps.
    QCoro::Task<void> unlockPin(QString pinText);
    QCoro::Task<void> unlockBiometric();
    // On the unlock card: shows the recovery card. On the recovery card: checks the new PIN
    // and asks the service to confirm the account, then writes the new PIN and unlocks.
    QCoro::Task<void> forgotPin(QString password = {}, QString twoFactorCode = {},
                                QString newPin = {}, QString repeatedPin = {});
    void cancelRecovery();
    // The PIN text changed: a shown message goes unless an operation runs.
    void pinChanged();
    void onLifecycle(AppLifecycleState state);

    // The message a refused PIN gets from the controller's fresh state: online recovery, the
    // wait in whole seconds rounded up, or a wrong PIN.
    static Message lockMessage(const QuorvelLockState &state, const QDateTime &nowUtc);
Q_SIGNALS:
    void changed();
    void focusPinRequested();
    void focusPasswordRequested();
    void clearPinRequested();
    void clearRecoveryFieldsRequested();

private:
    void controllerChanged();
    void scheduleAutomaticBiometric();
    void setMessage(std::optional<Message> message);
    void clearRecoveryFields();

    QPointer<QuorvelLockController> m_controller;
    QPointer<AuthProvider> m_auth;
    std::optional<QString> m_boundAccountantId;
    std::optional<Message> m_message;
    bool m_busy = false;
    bool m_recovering = false;
    bool m_autoBiometricTried = false;
    bool m_twoFactorEnabled = false;
};
