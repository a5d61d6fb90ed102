/*
 * Turns triggers (the device coming online, a sign-in, a local write) into sync runs, one at a
 * time. Each trigger ends in requestSyncOn, which joins the run on record or starts one through
 * runAndComplete, runUntilSettled and runWithBoundedRetry. The flags they share live in State,
 * held by shared pointer, so a run in flight outlasts its coordinator and sees the disposed mark.
 * start() must come before a run can begin, and the first online flag opens the gate that canSync
 * checks again before each attempt.
 */
#include "sync/workspace_sync_coordinator.h"

#include "ledger/sync_request.h"
#include "net/api_service.h"
#include "platform/clock.h"
#include "platform/preference_store.h"
#include "repositories/local_first_repository.h"
#include "sync/workspace_sync_service.h"
#include "utils/async_completion.h"
#include "utils/owned_task.h"

#include <QCoreApplication>
#include <QDebug>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

struct WorkspaceSyncCoordinator::State
{
    Collaborators collaborators;
    bool started = false;
    bool disposed = false;
    bool online = false;
    bool loggedOut = false;
    bool rerunRequested = false;
    // The run in flight; its number tells a finished run whether it is still the one on record.
    std::optional<AsyncCompletion<void>> operation;
    // Raised by one for each run started, so runAndComplete can compare its own number with the
    // latest.
    quint64 operationNumber = 0;
    // Receiver of the connectivity flags and parent of the stream view.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    QPointer<ConnectivityStream> subscription;
    // Empty until the first flag arrives, so a first flag of false is also recorded rather than
    // taken for a repeat.
    std::optional<bool> lastFlag;
};

namespace {

using State = WorkspaceSyncCoordinator::State;

// The cheap flags are tested first, so the sign-in check is not asked while offline, signed out or
// disposed. A check that throws counts as not signed in, so its error does not reach the run.
QCoro::Task<bool> canSync(std::shared_ptr<State> s)
{
    if (s->disposed || !s->online || s->loggedOut)
        co_return false;
    bool signedIn = false;
    try {
        QCoro::Task<bool> check = s->collaborators.signInCheck();
        signedIn = co_await check;
    } catch (const std::exception &e) {
        qWarning() << "Sync coordinator: sign-in check failed:" << e.what();
    } catch (...) {
        qWarning() << "Sync coordinator: sign-in check failed";
    }
    co_return signedIn;
}

// With the default delays a run makes up to four drains: one at once, then one after each wait of
// 1000, 2000 and 4000 ms.
QCoro::Task<void> runWithBoundedRetry(std::shared_ptr<State> s)
{
    int attempt = 0;
    while (true) {
        // Asked before each attempt, because the device may have gone offline or the user signed
        // out during the wait.
        const bool allowed = co_await canSync(s);
        if (!allowed)
            co_return;
        // C++ forbids co_await inside a catch handler, so the failure is carried out in this flag
        // and the wait happens below.
        bool failed = false;
        try {
            QCoro::Task<void> drain = s->collaborators.syncRunner();
            co_await drain;
        } catch (...) {
            failed = true;
        }
        if (!failed)
            co_return;
        // After the last retry the failure is dropped: the outbox waits for the next trigger.
        if (attempt >= s->collaborators.retryDelaysMs.size())
            co_return;
        QCoro::Task<void> wait = s->collaborators.delay(s->collaborators.retryDelaysMs.at(attempt));
        co_await wait;
        ++attempt;
    }
}

// Requests that arrive during the attempts collapse into one more round, however many there were.
QCoro::Task<void> runUntilSettled(std::shared_ptr<State> s)
{
    while (true) {
        // Cleared before the work, not after it, so a request made while the drain runs is still
        // seen at the check below.
        s->rerunRequested = false;
        const bool allowed = co_await canSync(s);
        if (!allowed)
            co_return;
        QCoro::Task<void> attempts = runWithBoundedRetry(s);
        co_await attempts;
        if (!s->rerunRequested)
            co_return;
        // Leaving here keeps rerunRequested as it is, so runAndComplete or a later trigger can
        // still act on the request.
        const bool again = co_await canSync(s);
        if (!again)
            co_return;
    }
}

// Declared ahead because runAndComplete and requestSyncOn each start the other.
QCoro::Task<void> requestSyncOn(std::shared_ptr<State> s);

// Runs one run to its end, then lets a request that came after the run's last check start
// the next one from the event loop (never from inside this completion).
QCoro::Task<void> runAndComplete(std::shared_ptr<State> s, AsyncCompletion<void> done,
                                 quint64 number)
{
    try {
        QCoro::Task<void> run = runUntilSettled(s);
        co_await run;
    } catch (const std::exception &e) {
        qWarning() << "Sync coordinator: run ended by an error:" << e.what();
    } catch (...) {
        qWarning() << "Sync coordinator: run ended by an error";
    }
    if (s->operation && s->operationNumber == number) {
        // Taken off the record before the waiters are told, so a waiter that asks again starts a
        // new run instead of joining this finished one.
        s->operation.reset();
        if (s->rerunRequested && s->online && !s->disposed && !s->loggedOut) {
            QTimer::singleShot(0, s->context.get(), [s] {
                // Nobody waits for a queued follow-up.
                OwnedTask::start(s->context.get(), requestSyncOn(s), "requestSyncOn");
            });
        }
    }
    done.setValue();
}

QCoro::Task<void> requestSyncOn(std::shared_ptr<State> s)
{
    if (s->disposed)
        co_return;
    // Set before looking for a run, so a run in flight makes another round for this request.
    s->rerunRequested = true;
    if (s->operation) {
        // A copy, since the optional is emptied when the run ends; copies share one completion.
        const AsyncCompletion<void> running = *s->operation;
        co_await running;
        co_return;
    }
    if (!(s->started && s->online && !s->loggedOut))
        co_return; // remembered in rerunRequested; a later trigger starts the run
    AsyncCompletion<void> run;
    s->operation = run;
    const quint64 number = ++s->operationNumber;
    // The run is on record before it starts, so a run that ends at once clears it again.
    OwnedTask::start(s->context.get(), runAndComplete(s, run, number), "runAndComplete");
    co_await run;
}

// Only a change from offline to online asks for a run. Going offline does not interrupt a drain in
// flight; it closes the gate for the next attempt.
void onConnectivity(const std::shared_ptr<State> &s, bool isOnline)
{
    if (s->lastFlag == isOnline)
        return;
    s->lastFlag = isOnline;
    const bool wasOnline = s->online;
    s->online = isOnline;
    if (isOnline && !wasOnline) {
        OwnedTask::start(s->context.get(), requestSyncOn(s), "requestSyncOn");
    }
}

std::unique_ptr<WorkspaceSyncCoordinator> &processInstance()
{
    static std::unique_ptr<WorkspaceSyncCoordinator> coordinator;
    return coordinator;
}

} // namespace

WorkspaceSyncCoordinator::Collaborators WorkspaceSyncCoordinator::Collaborators::production()
{
    Collaborators c;
    c.connectivity = [](QObject *parent) {
        return LocalFirstRepository::connectivityStream(parent);
    };
    // The service object is a temporary, but its task holds the shared engine, so the drain goes
    // on without it and joins one already running.
    c.syncRunner = [] { return WorkspaceSyncService().syncNow(false); };
    c.signInCheck = []() -> QCoro::Task<bool> {
        // The user type is tested first, so the stored token is not read for other users.
        if (PreferenceStore::instance().string(QStringLiteral("userType")) !=
            QLatin1String("accountant"))
            co_return false;
        const std::optional<QString> token = co_await ApiService::getStoredToken();
        co_return token && !token->isEmpty();
    };
    c.delay = [](int ms) { return Clock::instance().sleep(ms); };
    return c;
}

WorkspaceSyncCoordinator::WorkspaceSyncCoordinator(Collaborators collaborators)
    : m_state(std::make_shared<State>())
{
    m_state->collaborators = std::move(collaborators);
    // The ledger's writes ask this coordinator for a pass, started and not awaited.
    LedgerSyncRequest::install(this, [this] {
        OwnedTask::start(QCoreApplication::instance(), requestSync(), "requestSync");
    });
}

WorkspaceSyncCoordinator::~WorkspaceSyncCoordinator()
{
    // The installed callback holds a bare this, so it is taken out before the object goes.
    LedgerSyncRequest::uninstall(this);
    // A run still in flight holds the state; it must not start further attempts.
    dispose();
}

WorkspaceSyncCoordinator &WorkspaceSyncCoordinator::instance()
{
    std::unique_ptr<WorkspaceSyncCoordinator> &coordinator = processInstance();
    if (!coordinator)
        coordinator = std::make_unique<WorkspaceSyncCoordinator>(Collaborators::production());
    return *coordinator;
}

void WorkspaceSyncCoordinator::start()
{
    const std::shared_ptr<State> s = m_state;
    if (s->started || s->disposed)
        return;
    // Marked before subscribing, because the stream replays its last flag and requestSyncOn starts
    // nothing until this is set. Without a stream the mark stays, but online stays false and
    // requests are just remembered.
    s->started = true;
    ConnectivityStream *stream = s->collaborators.connectivity(s->context.get());
    if (!stream)
        return;
    s->subscription = stream;
    // The state owns the context the connection hangs on; a strong pointer in the lambda would be
    // a cycle that keeps both alive.
    const std::weak_ptr<State> weak = s;
    QObject::connect(stream, &ConnectivityStream::onlineChanged, s->context.get(),
                     [weak](bool isOnline) {
                         if (const std::shared_ptr<State> state = weak.lock())
                             onConnectivity(state, isOnline);
                     });
}

QCoro::Task<void> WorkspaceSyncCoordinator::requestSync()
{
    return requestSyncOn(m_state);
}

QCoro::Task<void> WorkspaceSyncCoordinator::notifyAuthenticated()
{
    // This is a plain function, so the mark is cleared at the call itself, before the request is
    // looked at.
    m_state->loggedOut = false;
    return requestSyncOn(m_state);
}

void WorkspaceSyncCoordinator::notifyLoggedOut()
{
    m_state->loggedOut = true;
    // Drops a remembered request, so the signed-out user's request does not cause a follow-up run.
    m_state->rerunRequested = false;
}

void WorkspaceSyncCoordinator::dispose()
{
    const std::shared_ptr<State> s = m_state;
    if (s->disposed)
        return;
    s->disposed = true;
    s->rerunRequested = false;
    // Deleting the view also cuts its connection. The QPointer is null if there was no stream or
    // it is already gone, and deleting null does nothing.
    delete s->subscription.data();
    s->subscription.clear();
}

bool WorkspaceSyncCoordinator::isStarted() const
{
    return m_state->started;
}

bool WorkspaceSyncCoordinator::isDisposed() const
{
    return m_state->disposed;
}

// Also true while a run waits between retries, not just during a drain.
bool WorkspaceSyncCoordinator::isRunning() const
{
    return m_state->operation.has_value();
}

void WorkspaceSyncCoordinator::resetForTesting()
{
    processInstance().reset();
}

WorkspaceSyncCoordinator &WorkspaceSyncCoordinator::installForTesting(Collaborators collaborators)
{
    // The new coordinator is built, and its ledger callback installed, before the assignment
    // destroys the old one.
    processInstance() = std::make_unique<WorkspaceSyncCoordinator>(std::move(collaborators));
    return *processInstance();
}
