// Decides when the background sync of the workspace runs. There is no timer: a run starts when
// the device comes online, when an accountant signs in and whenever a local write asks for one.
// A run repeats the sync drain with a bounded retry (waits of 1, 2 and 4 s) until no further
// request arrived meanwhile; it runs only while online, with an accountant signed in with a
// token, nobody signed out and the coordinator not disposed. Failures are retried, then dropped
// in silence: the pending outbox waits for the next trigger. The coordinator never throws.
//
// One instance per process (instance()); the entry point starts it, the application root
// disposes it, and the sign-in state reports sign-in and sign-out to it.
#pragma once

#include <QList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class ConnectivityStream;
class QObject;

class WorkspaceSyncCoordinator
{
public:
    // What a coordinator works with, fixed when it is made.
    struct Collaborators
    {
        // A new view of the online flags, owned by the given parent; it replays its last flag.
        std::function<ConnectivityStream *(QObject *parent)> connectivity;
        // One sync drain; throws on failure.
        std::function<QCoro::Task<void>()> syncRunner;
        // Whether an accountant is signed in with a token.
        std::function<QCoro::Task<bool>()> signInCheck;
        // Waits the given milliseconds.
        std::function<QCoro::Task<void>(int ms)> delay;
        QList<int> retryDelaysMs{1000, 2000, 4000};

        // The connectivity stream of the local-first repository, the process-wide sync drain,
        // the stored user type and token, and the process clock.
        static Collaborators production();
    };

    explicit WorkspaceSyncCoordinator(Collaborators collaborators);
    ~WorkspaceSyncCoordinator();
    WorkspaceSyncCoordinator(const WorkspaceSyncCoordinator &) = delete;
    WorkspaceSyncCoordinator &operator=(const WorkspaceSyncCoordinator &) = delete;

    // The process-wide coordinator over the production collaborators, made on first use.
    static WorkspaceSyncCoordinator &instance();

    // Once: subscribes to the connectivity flags. Nothing when started or disposed.
    void start();
    // Asks for a run. Completes when the run serving the request ends, or at once when no
    // run may start now (the request is remembered for the next trigger). Never fails.
    QCoro::Task<void> requestSync();
    // An accountant signed in: clears the signed-out mark, then requestSync().
    QCoro::Task<void> notifyAuthenticated();
    // Nobody is signed in any more: no run starts and a run in flight stops before its next
    // attempt, until notifyAuthenticated.
    void notifyLoggedOut();
    // Once and for good: no run starts again and the connectivity subscription ends.
    void dispose();

    bool isStarted() const;
    bool isDisposed() const;
    bool isRunning() const;

    // Tests: disposes and forgets the process-wide coordinator, so the next instance() makes a
    // fresh one over the production collaborators of that moment.
    static void resetForTesting();
    // Tests: replaces the process-wide coordinator by one over the given collaborators.
    static WorkspaceSyncCoordinator &installForTesting(Collaborators collaborators);

    struct State;

private:
    std::shared_ptr<State> m_state;
};
