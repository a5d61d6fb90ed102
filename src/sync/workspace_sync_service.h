// The push/pull sync between the workspace database and the service. One syncNow runs a
// drain of passes; each pass pushes the pending outbox operations, records what the server
// applied, rejected or found in conflict, pulls what the server recorded since the cursor,
// applies it in one database transaction and acknowledges the new revision. Every failure
// reaches the callers as one WorkspaceSyncException naming the phase it stopped in.
//
// All callers of the process share one drain: a syncNow made while a drain runs joins it, and
// one made after the drain's last check is served by a fresh drain queued when it ends.
// Every request has time-outs that measure silence (a connection, the answer's first byte, a
// gap between bytes), so a stalled service fails the pass instead of holding the drain (and
// with it every later caller) for good, while a large lot or pull on a slow line finishes.
//
// Size: the pending operations go up in lots whose request body stays under a byte budget
// (measured on each operation's wire form; one operation larger than the budget goes alone),
// each lot recorded before the next is sent. The budget follows the rate of the lots before,
// so that one lot takes a bounded time on a slow line. The pull answer, everything since the
// cursor in one body, is taken up to MaxPullAnswerBytes into a sealed file beside the ledger
// as it comes (PullAnswerSpool) and decoded from there as it is applied, so neither its text
// nor its decoded form is ever held whole: the apply keeps its one transaction with the
// cursor, and the database stays free for the user's work while the bytes arrive. Pulled operations that cannot be applied are set aside in the
// conflict table; the pass goes on, and the drain's result counts them.
#pragma once

#include "models/workspace_sync_progress.h"
#include "sync/workspace_sync_exception.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class LocalDatabase;
class WorkspaceIdentity;
struct HttpResponse;

// What a drain brought about beyond success.
struct WorkspaceSyncResult
{
    // Pulled operations that could not be applied and were set aside in the conflict table
    // (over every pass of the drain; a replay that meets them again counts them again).
    int setAside = 0;
};

class WorkspaceSyncService
{
public:
    // No byte either way for this long ends a request of the pass.
    static constexpr int IdleTimeoutMs = 30000;
    // The wait for a pull's first byte: the service reads everything since the cursor before
    // it answers, a whole history for a new device.
    static constexpr int PullFirstByteMs = 120000;
    // The wait for a push's first byte: the service applies the whole lot before it answers.
    static constexpr int PushFirstByteMs = 60000;
    // An acknowledgement is answered at once.
    static constexpr int AckFirstByteMs = 30000;
    // The longest of the waits above: a stalled request has failed once this much has passed.
    static constexpr int LongestWaitMs = PullFirstByteMs;
    // The largest pull answer taken: the service answers everything since the cursor in one
    // body (a year of an office is ~35 MB, a new device of a busy workspace some hundreds),
    // and a hostile or broken answer must still not exhaust memory.
    static constexpr qint64 MaxPullAnswerBytes = 1024LL * 1024 * 1024;
    // The request body a push lot stays under: a quarter of the 32 MiB the service reads, so a
    // lot is quick to send again after a lost answer and the service's transaction stays small.
    static constexpr qint64 DefaultPushLotBytes = 8LL * 1024 * 1024;
    // The first lot of a pass, before the line's rate is known: 8 s at 250 kB/s.
    static constexpr qint64 FirstPushLotBytes = 2LL * 1024 * 1024;
    // What a lot is sized to take on the line measured so far, well inside the silence
    // bounds; and the smallest lot, so a very slow line still moves a useful amount.
    static constexpr qint64 PushLotTargetMs = 10000;
    static constexpr qint64 MinPushLotBytes = 64LL * 1024;

    // Where a pass takes its workspace, database, device and credentials from. The standard
    // one reads the signed-in accountant, the shared database, this installation's device id
    // and the REST client's headers; a test can stand up a second device beside it.
    struct Environment
    {
        std::function<QCoro::Task<WorkspaceIdentity>()> identity;
        std::function<QCoro::Task<std::shared_ptr<LocalDatabase>>()> openDatabase;
        std::function<QCoro::Task<QString>()> deviceId;
        std::function<QCoro::Task<QMap<QString, QString>>()> headers;
        // A push lot's request body stays under this many bytes (one larger operation goes
        // alone) and, when above 0, holds at most this many operations.
        qint64 pushLotBytes = DefaultPushLotBytes;
        int pushLotOperations = 0;
        // Told where the pass is (a push lot sent, pull bytes received, pulled operations
        // applied; idle once the drain ends), from the thread doing the work. Nothing when
        // empty.
        std::function<void(const WorkspaceSyncProgress &)> progress;

        static Environment standard();
    };

    // The process-wide engine: every instance made this way shares one drain.
    WorkspaceSyncService();
    // An engine of its own, with its own drain, over the given environment.
    explicit WorkspaceSyncService(Environment environment);

    // Completes when the drain serving this call ends; throws its WorkspaceSyncException.
    QCoro::Task<void> syncNow(bool replayHistory = false);
    // The same, answering what the drain set aside.
    QCoro::Task<WorkspaceSyncResult> syncNowWithResult(bool replayHistory = false);

    // Whether the signed-in accountant's workspace on this device has pulled a revision from
    // the service (a fresh profile has not: its ledger is still empty until the first pull).
    // Throws when there is no workspace or database to ask.
    static QCoro::Task<bool> hasPulledBefore();

    // The code of a database-open failure by its stage (or its condition's code when known),
    // "STORAGE_FULL" / "DATABASE_DAMAGED" / "DATABASE_READ_ONLY" for a database error of the
    // pass, "DATABASE_MOVED" for a write refused on a file no longer at its path; nothing for
    // other errors.
    static std::optional<QString> localFailureCode(const std::exception &error);
    static std::optional<QString> localFailureCode(std::exception_ptr error);
    // The failure of a request answered with a status other than 200; the code is the body's
    // "code", else its "reason".
    static WorkspaceSyncException failureForResponse(const QString &phase,
                                                     const HttpResponse &answer);
    // The byte budget of the next push lot after one of sentBytes took tookMs (sending and
    // the service's answer): what fits PushLotTargetMs at that rate, between MinPushLotBytes
    // and capBytes.
    static qint64 nextPushLotBytes(qint64 sentBytes, qint64 tookMs, qint64 capBytes);
    // A revision from an answer: a number's integer part, else a whole number in text, else
    // the fallback.
    static qlonglong revision(const QVariant &value, qlonglong fallback);

    // Pure checks of the apply step.
    static void normalizeSqlitePayloadValues(QVariantMap &payload);
    static bool localEchoRepresentsOperation(const QString &changeType,
                                             std::optional<qlonglong> localRevision, bool deleted,
                                             qlonglong operationRevision);
    static bool transactionGroupEchoIsComplete(const QSet<QString> &expected,
                                               const QSet<QString> &local);

    // Tests: forget the process-wide drain state.
    static void resetForTesting();

    struct Engine;

private:
    std::shared_ptr<Engine> m_engine;
};
