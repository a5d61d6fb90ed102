/*
 * Keeps the lock state of one bound accountant and decides when the application locks and opens,
 * leaving storage and checks to QuorvelLockService. Each asynchronous method copies the id and
 * generation before it waits, then drops its result if the controller is gone or a newer binding
 * has begun. Only initializeFor() raises the generation, so it must run before the unlock methods
 * or refresh() have any effect. State changes are announced through changed() after the fields are
 * consistent.
 */
#include "providers/quorvel_lock_controller.h"

#include "platform/clock.h"
#include "platform/monotonic_clock.h"

#include <QPointer>

QuorvelLockController::QuorvelLockController(std::unique_ptr<QuorvelLockService> service,
                                             QObject *parent)
    : QObject(parent), m_service(std::move(service))
{
}

QuorvelLockController::~QuorvelLockController() = default;

QuorvelLockController &QuorvelLockController::instance()
{
    static QuorvelLockController controller;
    return controller;
}

// Starts from the current state so that the timeout and the other settings survive, and drops any
// running wait because only the online recovery can open this lock.
QuorvelLockState QuorvelLockController::closedState() const
{
    QuorvelLockState closed = m_state;
    closed.enabled = true;
    closed.requiresOnlineRecovery = true;
    closed.blockedUntil.reset();
    return closed;
}

QCoro::Task<void> QuorvelLockController::initializeFor(std::optional<QString> accountantId)
{
    if (!accountantId || accountantId->isEmpty()) {
        // Raising the generation here too makes a load still running for the previous accountant
        // drop its result instead of locking a signed-out application.
        ++m_generation;
        m_accountantId.reset();
        m_state = QuorvelLockState{};
        m_ready = true;
        m_locked = false;
        m_loadError.reset();
        Q_EMIT changed();
        co_return;
    }
    // Needs m_ready as well: a call for the same accountant during a running load starts another
    // load, and the older one is then dropped.
    if (m_accountantId == accountantId && m_ready)
        co_return;

    const quint64 generation = ++m_generation;
    const QString id = *accountantId;
    m_accountantId = id;
    m_ready = false;
    // Locked before the load begins. m_state still holds the previous binding's value until the
    // load ends, so readers must check isReady() first.
    m_locked = true;
    m_loadError.reset();
    Q_EMIT changed();

    QPointer<QuorvelLockController> self(this);
    std::optional<QuorvelLockState> loaded;
    std::optional<QString> failure;
    try {
        loaded = co_await m_service->load(id);
    } catch (...) {
        failure = QuorvelLockService::errorText(std::current_exception());
    }
    // self is tested first because m_generation is a member and may only be read while the
    // controller exists.
    if (!self || generation != m_generation)
        co_return;
    m_ready = true;
    if (loaded) {
        m_state = *loaded;
        m_locked = loaded->enabled;
    } else {
        // Unknown whether a lock exists: keep the application closed and say why.
        QuorvelLockState closed;
        closed.enabled = true;
        m_state = closed;
        m_locked = true;
        m_loadError = failure;
    }
    Q_EMIT changed();
}

void QuorvelLockController::onPaused()
{
    // Several events can report one absence; keeping the first time measures it from its true
    // start.
    if (!m_backgroundedAt)
        m_backgroundedAt = MonotonicClock::nowMs();
}

void QuorvelLockController::onResumed()
{
    const std::optional<qint64> since = m_backgroundedAt;
    // The absence is used up even when the lock is off, so an old start time cannot count towards
    // a later one.
    m_backgroundedAt.reset();
    if (!m_state.enabled || !since)
        return;
    // Monotonic: a clock put back while the window was away must not keep the lock open.
    const qint64 awaySeconds = (MonotonicClock::nowMs() - *since) / 1000;
    // The division drops the part second: with a timeout of 30, 29,999 ms away gives 29 and stays
    // open, while 30,000 ms gives 30 and locks.
    if (m_state.timeoutSeconds == 0 || awaySeconds >= m_state.timeoutSeconds) {
        m_locked = true;
        Q_EMIT changed();
    }
}

QCoro::Task<bool> QuorvelLockController::unlockWithPin(QString pin)
{
    if (!m_accountantId)
        co_return false;
    const QString id = *m_accountantId;
    const quint64 generation = m_generation;
    QPointer<QuorvelLockController> self(this);

    if (m_loadError) {
        // The lock state was never read: read it now before anything is checked.
        const QuorvelLockState loaded = co_await m_service->load(id);
        if (!self || generation != m_generation)
            co_return false;
        m_loadError.reset();
        m_state = loaded;
        if (!loaded.enabled) {
            m_locked = false;
            Q_EMIT changed();
            co_return true;
        }
    }

    const QuorvelLockService::PinCheck check = co_await m_service->checkPin(id, pin);
    if (!self || generation != m_generation)
        co_return false;
    bool accepted = false;
    switch (check) {
    case QuorvelLockService::PinCheck::accepted:
        m_state = m_state.copyWith(0, std::nullopt, true, false);
        m_locked = false;
        accepted = true;
        break;
    case QuorvelLockService::PinCheck::noLock:
        // noLock opens only when no lock is in force here; otherwise a deleted record would let
        // any PIN through.
        if (m_state.enabled && m_locked) {
            // The record went away under an active lock: that never opens it.
            m_state = closedState();
        } else {
            m_state = QuorvelLockState{};
            m_locked = false;
            accepted = true;
        }
        break;
    case QuorvelLockService::PinCheck::refused: {
        // Reloaded so that a wait or a recovery demand stored with the record reaches the screen.
        // A record that now reads as off while the lock is in force is treated as gone, as in the
        // noLock case.
        const QuorvelLockState loaded = co_await m_service->load(id);
        if (!self || generation != m_generation)
            co_return false;
        m_state = (!loaded.enabled && m_state.enabled && m_locked) ? closedState() : loaded;
        break;
    }
    }
    Q_EMIT changed();
    co_return accepted;
}

QCoro::Task<bool> QuorvelLockController::unlockWithBiometric()
{
    if (!m_accountantId)
        co_return false;
    const QString id = *m_accountantId;
    const quint64 generation = m_generation;
    QPointer<QuorvelLockController> self(this);
    const bool passed = co_await m_service->authenticateBiometric(id);
    if (!self || generation != m_generation)
        co_return false;
    // A failed check changes nothing but is still announced, so listeners must not start a new
    // check on every changed().
    if (passed)
        m_locked = false;
    Q_EMIT changed();
    co_return passed;
}

QCoro::Task<void> QuorvelLockController::refresh()
{
    if (!m_accountantId)
        co_return;
    const QString id = *m_accountantId;
    const quint64 generation = m_generation;
    QPointer<QuorvelLockController> self(this);
    // A throwing load leaves the state and m_loadError as they were.
    const QuorvelLockState loaded = co_await m_service->load(id);
    if (!self || generation != m_generation)
        co_return;
    m_state = loaded;
    m_loadError.reset();
    // An enabled lock keeps its current locked or open condition: a refresh never locks, and never
    // opens a lock that is on.
    if (!loaded.enabled)
        m_locked = false;
    Q_EMIT changed();
}

void QuorvelLockController::lockNow()
{
    if (!m_state.enabled)
        return;
    m_locked = true;
    Q_EMIT changed();
}
