// The process-wide state of the app lock: which accountant is bound, that accountant's lock
// state, whether it has been loaded and whether the application is locked now. The gate
// around the navigator shows the lock surface while the state is enabled and the controller
// is locked; the lock settings screen and sign-out share the same instance.
//
// Away time: onPaused() notes when an absence began (the first event of it counts);
// onResumed() locks when the lock is on and the whole seconds away reach the timeout (a
// timeout of 0 locks after any absence).
//
// The lock never opens by failing: a load that fails leaves the controller ready and locked
// with the error in loadError(), and a record that disappears while the lock is on closes PIN
// entry until the online recovery writes a new one, instead of letting any PIN through.
#pragma once

#include "models/quorvel_lock_state.h"
#include "providers/quorvel_lock_service.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QuorvelLockController : public QObject
{
    Q_OBJECT
public:
    explicit QuorvelLockController(
        std::unique_ptr<QuorvelLockService> service = std::make_unique<QuorvelLockService>(),
        QObject *parent = nullptr);
    ~QuorvelLockController() override;

    // The one instance of the process, made on first use.
    static QuorvelLockController &instance();

    QuorvelLockService &service() { return *m_service; }
    const std::optional<QString> &accountantId() const { return m_accountantId; }
    const QuorvelLockState &state() const { return m_state; }
    bool isReady() const { return m_ready; }
    bool isLocked() const { return m_locked; }
    const std::optional<qint64> &backgroundedAt() const { return m_backgroundedAt; }
    // Why the lock state could not be read (the lock then stays closed); nothing otherwise.
    const std::optional<QString> &loadError() const { return m_loadError; }
    // The gate shows the lock surface.
    bool showsLock() const { return m_state.enabled && m_locked; }

    // Binds to an accountant (nothing or an empty id: nobody, unlocked) and loads the lock.
    // The same accountant once loaded changes nothing.
    QCoro::Task<void> initializeFor(std::optional<QString> accountantId);
    void onPaused();
    void onResumed();
    // Accepted PINs unlock. Throws what the key store throws.
    QCoro::Task<bool> unlockWithPin(QString pin);
    QCoro::Task<bool> unlockWithBiometric();
    // Reloads the bound accountant's state; a lock that is off no longer locks.
    QCoro::Task<void> refresh();
    // Locks at once while the lock is on.
    void lockNow();

Q_SIGNALS:
    void changed();

private:
    // Stands for a lock whose record is gone or unreadable: on, closed to PINs.
    QuorvelLockState closedState() const;

    std::unique_ptr<QuorvelLockService> m_service;
    std::optional<QString> m_accountantId;
    QuorvelLockState m_state;
    bool m_ready = false;
    bool m_locked = false;
    std::optional<qint64> m_backgroundedAt; // monotonic ms
    std::optional<QString> m_loadError;
    // Raised by every binding, so a load that finishes after a newer binding is dropped.
    quint64 m_generation = 0;
};
