/*
 * Decides whether the gate shows the content, a loading view or the lock surface, and runs the
 * PIN, biometric and recovery attempts behind it. Sign-in changes arrive through follow() and bind
 * the controller to an accountant; the controller's changed() then comes back through
 * controllerChanged(), which may queue one automatic biometric attempt. Attempts set m_busy while
 * they wait and leave their failure in m_message. Lifecycle events are passed on as the start and
 * end of an absence. The widgets redraw on changed() and act on the separate focus and clear
 * signals.
 */
#include "providers/quorvel_lock_gate_model.h"

#include "l10n/core_localizations.h"
#include "net/api_service.h"
#include "platform/application_state_source.h"
#include "platform/clock.h"
#include "providers/auth_provider.h"
#include "utils/owned_task.h"

#include <QTimer>

namespace {

// Only a real boolean counts, so a text or a number in the service's answer never passes as
// success.
bool exactlyTrue(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace

// Messages are kept as a kind with its data and worded only here, so they follow the localizations
// in use when shown. The text kind carries words that are already final.
QString QuorvelLockGateModel::Message::render(const CoreLocalizations &l10n) const
{
    switch (kind) {
    case Kind::pinMustBeSixDigits:
        return l10n.pinMustBeSixDigits();
    case Kind::incorrectPin:
        return l10n.incorrectPin();
    case Kind::lockRequiresOnlineRecovery:
        return l10n.lockRequiresOnlineRecovery();
    case Kind::waitSeconds:
        return l10n.waitSeconds(seconds);
    case Kind::biometricFailed:
        return l10n.biometricFailed();
    case Kind::pinMismatch:
        return l10n.pinMismatch();
    case Kind::recoveryFailed:
        return l10n.recoveryFailed();
    case Kind::text:
        return text;
    }
    return text;
}

QuorvelLockGateModel::QuorvelLockGateModel(QuorvelLockController *controller,
                                           ApplicationStateSource *lifecycle, QObject *parent)
    : QObject(parent), m_controller(controller)
{
    connect(controller, &QuorvelLockController::changed, this,
            &QuorvelLockGateModel::controllerChanged);
    if (lifecycle) {
        connect(lifecycle, &ApplicationStateSource::stateChanged, this,
                &QuorvelLockGateModel::onLifecycle);
    }
}

void QuorvelLockGateModel::follow(AuthProvider *auth)
{
    // The previous provider is disconnected first, so that it can no longer rebind the lock.
    // Passing null only stops following: the bound accountant stays as it was.
    if (m_auth)
        disconnect(m_auth, nullptr, this, nullptr);
    m_auth = auth;
    if (!auth)
        return;
    auto step = [this] {
        if (m_auth)
            dependenciesChanged(m_auth->isLoggedIn(), m_auth->userType(), m_auth->accountant());
    };
    connect(auth, &AuthProvider::changed, this, step);
    step();
}

void QuorvelLockGateModel::dependenciesChanged(bool loggedIn,
                                               const std::optional<QString> &userType,
                                               const std::optional<AccountantProfile> &accountant)
{
    // Read on every change, since it can differ while the accountant's id stays the same.
    m_twoFactorEnabled = accountant && accountant->isTwoFactorOn();
    // Anyone but a signed-in accountant leaves the id empty, which makes the controller unbind and
    // open.
    std::optional<QString> id;
    if (loggedIn && userType == QStringLiteral("accountant") && accountant)
        id = accountant->accountId();
    // Profile updates with the same id must not rebind, as that would lock and load again. The new
    // id is stored before the call because initializeFor() emits changed() before its first wait,
    // and view() needs the id then to choose the loading view.
    if (id != m_boundAccountantId) {
        m_boundAccountantId = id;
        // Not waited for: the controller shows its progress through changed().
        OwnedTask::start(this, m_controller->initializeFor(id), "initializeFor");
    }
    Q_EMIT changed();
    scheduleAutomaticBiometric();
}

QuorvelLockGateModel::View QuorvelLockGateModel::view() const
{
    if (!m_controller)
        return View::content;
    // Readiness matters only with an accountant bound: with nobody signed in from the start,
    // initializeFor() is never called and the controller stays not ready, yet the content must
    // show.
    if (m_boundAccountantId && !m_controller->isReady())
        return View::loading;
    if (m_controller->showsLock())
        return View::lockSurface;
    return View::content;
}

// Does not emit changed(); the callers do so once their other fields are set.
void QuorvelLockGateModel::setMessage(std::optional<Message> message)
{
    m_message = std::move(message);
}

void QuorvelLockGateModel::controllerChanged()
{
    if (!m_controller)
        return;
    // An opened lock ends any recovery and gives the next lock its own automatic biometric
    // attempt.
    if (!m_controller->isLocked()) {
        m_autoBiometricTried = false;
        m_recovering = false;
    }
    // A lock whose state could not be read says why on its card.
    if (m_controller->loadError() && m_controller->showsLock() && !m_message)
        setMessage(Message{Message::Kind::text, 0, *m_controller->loadError()});
    Q_EMIT changed();
    scheduleAutomaticBiometric();
}

void QuorvelLockGateModel::scheduleAutomaticBiometric()
{
    if (!m_controller || !m_controller->isReady() || !m_controller->isLocked() ||
        !m_controller->state().biometricEnabled || m_autoBiometricTried || m_recovering)
        return;
    // Set before the attempt is queued, so several changes in a row queue only one. It also stops
    // a loop: a failed biometric check emits changed(), which leads back here.
    m_autoBiometricTried = true;
    // After the frame that made it due, never inside a build.
    QTimer::singleShot(0, this, [this] {
        // The lock may have opened between the queuing and this call.
        if (m_controller && m_controller->isLocked()) {
            OwnedTask::start(this, unlockBiometric(), "unlockBiometric");
        }
    });
}

void QuorvelLockGateModel::onLifecycle(AppLifecycleState state)
{
    if (!m_controller)
        return;
    switch (state) {
    // One absence may pass through several of these states; onPaused() keeps the time of the
    // first, so forwarding each is harmless.
    case AppLifecycleState::paused:
    case AppLifecycleState::inactive:
    case AppLifecycleState::hidden:
        m_controller->onPaused();
        break;
    case AppLifecycleState::resumed:
        m_controller->onResumed();
        break;
    case AppLifecycleState::detached:
        break;
    }
}

void QuorvelLockGateModel::pinChanged()
{
    // Editing the PIN removes an old message, but not while an attempt is running.
    if (m_message && !m_busy) {
        setMessage(std::nullopt);
        Q_EMIT changed();
    }
}

// The order sets which reason wins: a needed recovery hides a running wait, and a running wait
// hides the plain wrong-PIN text. The time is passed in, so the result depends only on the
// arguments.
QuorvelLockGateModel::Message QuorvelLockGateModel::lockMessage(const QuorvelLockState &state,
                                                                const QDateTime &nowUtc)
{
    if (state.requiresOnlineRecovery)
        return {Message::Kind::lockRequiresOnlineRecovery, 0, {}};
    if (state.blockedUntil && *state.blockedUntil > nowUtc) {
        // Whole seconds rounded up: a fresh 30-second wait reads 30, its last instant 1.
        const qint64 ms = nowUtc.msecsTo(*state.blockedUntil);
        // With 29,400 ms left, (29,400 + 999) / 1000 gives 30; with 1 ms left it gives 1, so a
        // running wait never reads 0.
        return {Message::Kind::waitSeconds, (ms + 999) / 1000, {}};
    }
    return {Message::Kind::incorrectPin, 0, {}};
}

QCoro::Task<void> QuorvelLockGateModel::unlockPin(QString pinText)
{
    if (m_busy || !m_controller)
        co_return;
    const QString pin = pinText.trimmed();
    // A malformed PIN is turned away before the controller is asked, so it never reaches the PIN
    // check.
    if (!QuorvelLockService::isSixDigitPin(pin)) {
        setMessage(Message{Message::Kind::pinMustBeSixDigits, 0, {}});
        Q_EMIT changed();
        Q_EMIT focusPinRequested();
        co_return;
    }
    m_busy = true;
    setMessage(std::nullopt);
    // The field can be emptied already because the coroutine holds its own copy of the PIN.
    Q_EMIT clearPinRequested();
    Q_EMIT changed();

    QPointer<QuorvelLockGateModel> self(this);
    QPointer<QuorvelLockController> controller = m_controller;
    bool accepted = false;
    std::optional<QString> failure;
    try {
        accepted = co_await controller->unlockWithPin(pin);
    } catch (...) {
        failure = QuorvelLockService::errorText(std::current_exception());
    }
    // Both can be destroyed during the wait, and the controller's state is read below.
    if (!self || !controller)
        co_return;
    m_busy = false;
    if (failure)
        setMessage(Message{Message::Kind::text, 0, *failure});
    else if (!accepted)
        setMessage(lockMessage(controller->state(), Clock::instance().nowUtc()));
    Q_EMIT changed();
    if (failure || !accepted)
        Q_EMIT focusPinRequested();
}

QCoro::Task<void> QuorvelLockGateModel::unlockBiometric()
{
    // Shares m_busy with unlockPin(), so neither starts while the other waits.
    if (m_busy || !m_controller || !m_controller->isLocked())
        co_return;
    m_busy = true;
    setMessage(std::nullopt);
    Q_EMIT changed();
    QPointer<QuorvelLockGateModel> self(this);
    QPointer<QuorvelLockController> controller = m_controller;
    bool passed = false;
    try {
        passed = co_await controller->unlockWithBiometric();
    } catch (...) {
        // An error is treated like a failed check: the lock stays closed and the PIN field gets
        // the focus.
        passed = false;
    }
    if (!self)
        co_return;
    m_busy = false;
    if (!passed)
        setMessage(Message{Message::Kind::biometricFailed, 0, {}});
    Q_EMIT changed();
    if (!passed)
        Q_EMIT focusPinRequested();
}

QCoro::Task<void> QuorvelLockGateModel::forgotPin(QString password, QString twoFactorCode,
                                                  QString newPin, QString repeatedPin)
{
    // The first call only opens the recovery form and ignores its arguments; the next call, with
    // the form open, submits them.
    if (!m_recovering) {
        m_recovering = true;
        setMessage(std::nullopt);
        Q_EMIT changed();
        // Queued so that the widgets can react to changed() and show the password field before it
        // is asked to take the focus.
        QTimer::singleShot(0, this, [this] { Q_EMIT focusPasswordRequested(); });
        co_return;
    }
    // Checked before the service is called, so a mismatched new PIN costs no request.
    if (!QuorvelLockService::isAcceptableNewPin(newPin, repeatedPin)) {
        setMessage(Message{Message::Kind::pinMismatch, 0, {}});
        Q_EMIT changed();
        co_return;
    }
    m_busy = true;
    setMessage(std::nullopt);
    Q_EMIT changed();

    QPointer<QuorvelLockGateModel> self(this);
    const QVariantMap answer =
        co_await ApiService::reauthenticateQuorvelLock(password, twoFactorCode);
    if (!self || !m_controller)
        co_return;
    const std::optional<QString> accountantId = m_controller->accountantId();
    // Nothing stored on the device is touched until the service has confirmed the credentials.
    // Having no accountant bound by now also counts as a failure.
    if (!exactlyTrue(answer.value(QStringLiteral("success"))) || !accountantId) {
        m_busy = false;
        const QVariant text = answer.value(QStringLiteral("message"));
        // The service's own words are preferred; a missing, empty or non-text message falls back
        // to the general one.
        if (text.typeId() == QMetaType::QString && !text.toString().isEmpty())
            setMessage(Message{Message::Kind::text, 0, text.toString()});
        else
            setMessage(Message{Message::Kind::recoveryFailed, 0, {}});
        Q_EMIT changed();
        co_return;
    }

    QPointer<QuorvelLockController> controller = m_controller;
    std::optional<QString> failure;
    try {
        // The order matters: the reset writes the new record, refresh() replaces the closed state
        // and any load error with it, and unlockWithPin() then opens the lock through the ordinary
        // check. refresh() alone would leave an enabled lock closed.
        co_await controller->service().resetAfterOnlineReauthentication(*accountantId, newPin);
        co_await controller->refresh();
        co_await controller->unlockWithPin(newPin);
    } catch (...) {
        failure = QuorvelLockService::errorText(std::current_exception());
    }
    if (!self)
        co_return;
    m_busy = false;
    if (failure) {
        // The fields keep what was typed, so the user can try again.
        setMessage(Message{Message::Kind::text, 0, *failure});
    } else {
        clearRecoveryFields();
    }
    Q_EMIT changed();
}

// Leaves changed() to the caller, so that it is emitted once after all fields are set.
void QuorvelLockGateModel::clearRecoveryFields()
{
    m_recovering = false;
    Q_EMIT clearRecoveryFieldsRequested();
}

void QuorvelLockGateModel::cancelRecovery()
{
    clearRecoveryFields();
    Q_EMIT changed();
    QTimer::singleShot(0, this, [this] {
        // Checked when the queued call runs, after the form has closed; with biometrics enabled
        // the PIN field does not take the focus.
        if (m_controller && !m_controller->state().biometricEnabled)
            Q_EMIT focusPinRequested();
    });
}
