/*
 * Syncs the local ledger with the service in passes: push pending operations, pull what changed
 * since the stored cursor, apply it, acknowledge the revision. Public calls go to syncNowOn, which
 * starts a drain or joins the one on record; the drain repeats syncPass until no untried operation
 * and no new request is left. The Engine holds the environment and the request flags, and each
 * coroutine keeps it by shared pointer. Within a pass the order matters: push answers are recorded
 * before the pull state is read, and the pull is applied before it is acknowledged.
 */
#include "sync/workspace_sync_service.h"

#include "config/app_config.h"
#include "ledger/balance_cache_service.h"
#include "ledger/transaction_cache_service.h"
#include "ledger/workspace_data_refresh_notifier.h"
#include "local/db.h"
#include "local/device_identity_service.h"
#include "local/local_database.h"
#include "local/ledger_file_check.h"
#include "local/local_database_open_exception.h"
#include "local/repos/outbox_repo.h"
#include "local/sql_error.h"
#include "local/workspace_bootstrap.h"
#include "local/workspace_identity.h"
#include "net/api_service.h"
#include "net/http_transport.h"
#include "platform/monotonic_clock.h"
#include "sync/pull_answer_spool.h"
#include "sync/workspace_sync_apply.h"
#include "sync/workspace_sync_progress_notifier.h"
#include "utils/async_completion.h"
#include "utils/json_codec.h"
#include "utils/owned_task.h"
#include "utils/value_readers.h"

#include <QCoreApplication>

#include <QTimer>
#include <QUrl>

#include <sqlcipher/sqlite3.h>

struct WorkspaceSyncService::Engine
{
    Environment environment;
    // Set while a drain is in flight. Copies share one outcome, so later callers wait on a copy
    // instead of starting a second drain.
    std::optional<AsyncCompletion<WorkspaceSyncResult>> runningDrain;
    // Set by each call and cleared as a pass begins, so a request made during a pass leads to
    // another one.
    bool syncRequested = false;
    // Stays set until a pass takes it, so a replay asked for during a running drain is served by a
    // later pass.
    bool replayRequested = false;
};

namespace {

const QString kPushPath = QStringLiteral("/api/sync/push");
const QString kPullPath = QStringLiteral("/api/sync/pull");
const QString kAckPath = QStringLiteral("/api/sync/ack");

// The engine behind every default-made service, built on first use and again after a reset.
// Returned by reference so that resetForTesting can empty the slot.
std::shared_ptr<WorkspaceSyncService::Engine> &sharedEngine()
{
    static std::shared_ptr<WorkspaceSyncService::Engine> engine;
    if (!engine) {
        engine = std::make_shared<WorkspaceSyncService::Engine>();
        engine->environment = WorkspaceSyncService::Environment::standard();
    }
    return engine;
}

QString textOf(const QVariant &value)
{
    return ValueReaders::textOrNothing(value).value_or(QString());
}

// The bounds of a request of the pass whose answer's first byte may take firstByteMs.
HttpTimeouts timeoutsWithFirstByte(int firstByteMs)
{
    HttpTimeouts timeouts;
    timeouts.connectMs = WorkspaceSyncService::IdleTimeoutMs;
    timeouts.idleMs = WorkspaceSyncService::IdleTimeoutMs;
    timeouts.firstByteMs = firstByteMs;
    return timeouts;
}

// One request of the sync protocol; any status but 200 fails the pass at this step (kind).
QCoro::Task<HttpResponse> exchange(QString kind, QString path, QMap<QString, QString> headers,
                                   QByteArray body, HttpTimeouts timeouts,
                                   qint64 maxAnswerBytes = HttpTransport::MaxAnswerBytes,
                                   HttpTransport::Progress progress = {},
                                   HttpTransport::BodySink sink = {})
{
    const QUrl url(AppConfig::apiHost() + path);
    const HttpResponse answer =
        co_await HttpTransport::send("POST", url, headers, std::move(body), timeouts,
                                     maxAnswerBytes, std::move(progress), std::move(sink));
    // Thrown here, the failure carries the server's status and code, and syncPass passes it on
    // unchanged.
    if (answer.status != 200)
        throw WorkspaceSyncService::failureForResponse(kind, answer);
    co_return answer;
}

// A push body of already encoded operations: the envelope's members beside "ops".
QByteArray pushBody(const QVariantMap &envelope, const QList<QByteArray> &ops)
{
    // Room for the fixed text around the operations; each operation adds its own size and one
    // comma.
    qsizetype size = 16;
    for (const QByteArray &op : ops)
        size += op.size() + 1;
    const QByteArray rest = JsonCodec::encode(envelope); // {"device_id":...,"ws_id":...}
    QByteArray body;
    body.reserve(size + rest.size());
    body += "{\"ops\":[";
    for (qsizetype i = 0; i < ops.size(); ++i) {
        if (i > 0)
            body += ',';
        body += ops.at(i);
    }
    body += ']';
    // The encoded envelope is a whole object, so its opening brace is cut and the rest follows the
    // array: operation A with {"ws_id":"w"} gives {"ops":[A],"ws_id":"w"}. An empty envelope is
    // the two bytes {}, and then just the closing brace is needed.
    if (rest.size() > 2)
        body += ',' + rest.mid(1);
    else
        body += '}';
    return body;
}

// What one push answer, or the lots of a pass taken together, left to report once the pull is
// done.
struct PushOutcome
{
    bool rejected = false;
    std::optional<QString> firstRejectionCode;
    bool malformedConflict = false;
};

// Records the server's answer to a push: acknowledged operations, refusals that end as
// conflicts of the outbox, and conflicts. Rejected operations stay pending.
PushOutcome recordPushAnswer(Db &t, const QVariantMap &answer, qlonglong cursor)
{
    PushOutcome outcome;
    OutboxRepo outbox(t);

    QStringList applied;
    for (const QVariant &id : answer.value(QStringLiteral("applied_ops")).toList())
        applied << textOf(id);
    // The revision the server names is stored with the acknowledgements; without a readable one
    // the cursor sent with the push stands in.
    outbox.markAckedMany(applied, WorkspaceSyncService::revision(
                                      answer.value(QStringLiteral("server_rev")), cursor));

    for (const QVariant &entry : answer.value(QStringLiteral("failed_ops")).toList()) {
        // An entry that is not an object cannot be tied to an operation, so it counts as a refusal
        // without a code.
        if (entry.typeId() != QMetaType::QVariantMap) {
            outcome.rejected = true;
            continue;
        }
        const QVariantMap failed = entry.toMap();
        const QVariant codeValue = failed.value(QStringLiteral("code"));
        const QString code = textOf(codeValue);
        const QString opId = textOf(failed.value(QStringLiteral("op_id")));
        // Recorded as a conflict and not as a refusal, so it does not fail the pass. Without an
        // operation id there is nothing to mark, and the entry falls through to the refusals.
        if (code == QLatin1String("CLIENT_PHONE_ALREADY_REGISTERED") && !opId.isEmpty()) {
            outbox.markConflict(opId,
                                QVariantMap{{QStringLiteral("reason"),
                                             QStringLiteral("client_phone_already_registered")}},
                                QStringLiteral("client_phone_already_registered"));
            continue;
        }
        if (code == QLatin1String("SAFE_OPENING_ALREADY_SET") && !opId.isEmpty()) {
            const auto row =
                t.queryOne(QStringLiteral("SELECT entity FROM change_log WHERE op_id = ?;"),
                           QVariantList{opId});
            if (!row)
                continue; // not ours: nothing here waits for it
            if (row->value(QStringLiteral("entity")).toString() == QLatin1String("safe_entry")) {
                outbox.markSafeOpeningAlreadySet(opId);
                continue;
            }
            // Only a safe entry can hold an opening: for any other operation this is a
            // refusal like any other, so it must not pass as handled.
        }
        outcome.rejected = true;
        // The first code given is kept. A blank one is stored as empty text, which syncPass
        // replaces with OPERATION_REJECTED.
        if (!outcome.firstRejectionCode && !ValueReaders::isNull(codeValue))
            outcome.firstRejectionCode = code.trimmed().toUpper();
    }

    for (const QVariant &entry : answer.value(QStringLiteral("conflicts")).toList()) {
        const QVariantMap conflict = entry.toMap();
        const QVariant opId = conflict.value(QStringLiteral("op_id"));
        const QVariant serverPayload = conflict.value(QStringLiteral("server_payload"));
        // A null payload is no payload: the server has no row to offer.
        const bool hasPayload = !ValueReaders::isNull(serverPayload);
        if (entry.typeId() != QMetaType::QVariantMap || opId.typeId() != QMetaType::QString ||
            (hasPayload && serverPayload.typeId() != QMetaType::QVariantMap)) {
            // Reported by a flag instead of thrown, so what was recorded before this entry is not
            // rolled back with the transaction; pushInLots fails the pass afterwards.
            outcome.malformedConflict = true;
            break;
        }
        // A null payload becomes an empty map here.
        outbox.markConflict(opId.toString(), serverPayload.toMap(), QStringLiteral("conflict"));
    }
    return outcome;
}

// Counts what was written while the pass ran. Refused operations also stay pending, but they were
// attempted; counting them would keep the drain going round without end.
QSet<QString> pendingIdsOutside(const QList<ChangeLogOp> &pending, const QSet<QString> &attempted)
{
    QSet<QString> ids;
    for (const ChangeLogOp &op : pending) {
        if (!attempted.contains(op.opId))
            ids.insert(op.opId);
    }
    return ids;
}

// The outbox as it stands after the push, read in one go to decide where the pull starts.
struct PullState
{
    qlonglong cursor = 0;
    bool unresolved = false;
    // Looked up just when nothing is unresolved; otherwise it stays false.
    bool missingEcho = false;
};

// Sends the operations in lots, each answer recorded before the next lot goes: a failure keeps
// what the earlier lots recorded, and the operations of the lots not sent stay pending.
// Answers whether any was refused (and the first code). phase follows the step.
QCoro::Task<PushOutcome> pushInLots(std::shared_ptr<WorkspaceSyncService::Engine> engine,
                                    std::shared_ptr<LocalDatabase> db, QString wsId,
                                    QString deviceId, qlonglong cursor,
                                    QMap<QString, QString> headers, QList<ChangeLogOp> toPush,
                                    QSet<QString> *attempted, QString *phase)
{
    const WorkspaceSyncService::Environment &env = engine->environment;
    PushOutcome pushed;
    const QVariantMap envelope{{QStringLiteral("ws_id"), wsId},
                               {QStringLiteral("device_id"), deviceId},
                               {QStringLiteral("last_server_rev"), cursor}};
    // The extra 16 bytes cover the text pushBody puts around the operations, so the budget applies
    // to the whole body.
    const qint64 envelopeBytes = JsonCodec::encode(envelope).size() + 16;
    // The first lot is small; each later one is sized by the rate the line showed, so a
    // lot takes about PushLotTargetMs however slow the line is (a cut then loses little).
    qint64 lotBudget = qMin(env.pushLotBytes, WorkspaceSyncService::FirstPushLotBytes);
    qsizetype next = 0;
    int lotsSent = 0;
    while (next < toPush.size()) {
        *phase = QStringLiteral("read_outbox");
        QList<QByteArray> lot;
        QStringList lotIds;
        qint64 lotBytes = envelopeBytes;
        while (next < toPush.size()) {
            // A limit of zero or less means no limit by count.
            if (env.pushLotOperations > 0 && lot.size() >= env.pushLotOperations)
                break;
            QByteArray encoded = JsonCodec::encode(toPush.at(next).toWireJson());
            // The first operation is taken whatever its size, or one larger than the budget would
            // stop the loop from advancing. With a budget of 100 and an envelope of 60, an
            // operation of 30 brings the lot to 91; one of 20 would make 112, so it opens the next
            // lot.
            if (!lot.isEmpty() && lotBytes + encoded.size() + 1 > lotBudget)
                break;
            lotBytes += encoded.size() + 1;
            lot << std::move(encoded);
            lotIds << toPush.at(next).opId;
            ++next;
        }
        // Marked before sending, so an operation the server refuses is not sent again by a later
        // pass of the same drain.
        for (const QString &id : std::as_const(lotIds))
            attempted->insert(id);
        ++lotsSent;
        if (env.progress) {
            // The lots still to go, counted at this lot's size.
            const qsizetype left = toPush.size() - next;
            WorkspaceSyncProgress progress;
            progress.step = WorkspaceSyncProgress::Step::pushing;
            progress.lot = lotsSent;
            // Rounds the remaining lots up: with 25 operations and a first lot of 10, 15 are left,
            // (15 + 9) / 10 is 2, and the total shown is 3. It is an estimate that shifts as lot
            // sizes change.
            progress.lots = lotsSent + static_cast<int>((left + lotIds.size() - 1) /
                                                        qMax<qsizetype>(1, lotIds.size()));
            env.progress(progress);
        }

        *phase = QStringLiteral("push_network");
        const qint64 startedMs = MonotonicClock::nowMs();
        const HttpResponse answer =
            co_await exchange(QStringLiteral("push"), kPushPath, headers,
                              pushBody(envelope, lot),
                              timeoutsWithFirstByte(WorkspaceSyncService::PushFirstByteMs));
        // The encoded operations are no longer needed; they are freed before the answer is
        // decoded.
        lot.clear();
        // The time covers the whole exchange, the server's work included, so a slow answer also
        // makes the next lot smaller.
        lotBudget = WorkspaceSyncService::nextPushLotBytes(
            lotBytes, MonotonicClock::nowMs() - startedMs, env.pushLotBytes);

        *phase = QStringLiteral("push_decode");
        const QVariantMap decoded = JsonCodec::decodeObject(answer.body);

        *phase = QStringLiteral("sync");
        auto record = [decoded, cursor](Db &t) { return recordPushAnswer(t, decoded, cursor); };
        // One transaction for each lot, which is what keeps earlier lots recorded when a later one
        // fails.
        const PushOutcome outcome = co_await db->transaction(std::move(record));
        if (outcome.malformedConflict)
            throw WorkspaceSyncException(QStringLiteral("sync"), std::nullopt, std::nullopt);
        if (!pushed.firstRejectionCode)
            pushed.firstRejectionCode = outcome.firstRejectionCode;
        pushed.rejected = pushed.rejected || outcome.rejected;
    }

    co_return pushed;
}

// Asks for what changed since from and keeps the answer in spool as it comes. phase follows
// the step.
QCoro::Task<void> pullIntoSpool(std::shared_ptr<WorkspaceSyncService::Engine> engine,
                                std::shared_ptr<PullAnswerSpool> spool, QString wsId,
                                QString deviceId, qlonglong from, QMap<QString, QString> headers,
                                QString *phase)
{
    const WorkspaceSyncService::Environment &env = engine->environment;
    *phase = QStringLiteral("pull_network");
    const QVariantMap pullBody{{QStringLiteral("ws_id"), wsId},
                               {QStringLiteral("device_id"), deviceId},
                               {QStringLiteral("last_server_rev"), from}};
    // Left empty when nobody listens, so the transport has no progress to report.
    HttpTransport::Progress receiving;
    if (env.progress) {
        // Told at most every 256 kB: a fast line brings thousands of blocks a second.
        receiving = [report = env.progress, shown = qint64(-1)](qint64 received,
                                                               qint64 length) mutable {
            // The start value of -1 lets the first report through, and the last block passes
            // because received equals length. In between, after a report at 0 bytes the next comes
            // at 262144 or later.
            if (shown >= 0 && received - shown < 256 * 1024 && received != length)
                return;
            shown = received;
            WorkspaceSyncProgress progress;
            progress.step = WorkspaceSyncProgress::Step::receiving;
            progress.received = received;
            progress.length = length;
            report(progress);
        };
    }
    // Holds the spool by shared pointer, so it lives as long as the transport keeps the sink.
    HttpTransport::BodySink keep = [spool](QByteArrayView bytes) {
        return spool->append(bytes);
    };
    try {
        co_await exchange(QStringLiteral("pull"), kPullPath, headers,
                          JsonCodec::encode(pullBody),
                          timeoutsWithFirstByte(WorkspaceSyncService::PullFirstByteMs),
                          WorkspaceSyncService::MaxPullAnswerBytes, std::move(receiving),
                          std::move(keep));
    } catch (const HttpTransportException &) {
        // The line was fine; this device could not keep what came (a full disk).
        if (!spool->failure())
            throw;
        *phase = QStringLiteral("sync");
        // Throws the disk's own failure in place of the transport's, so localFailureCode can
        // recognise a full disk.
        throw *spool->failure();
    }
}

// Runs one pass and answers how many pending operations it has not tried. attempted and result
// belong to drainUntilIdle, which waits for the pass, so the pointers stay valid across each
// co_await.
QCoro::Task<int> syncPass(std::shared_ptr<WorkspaceSyncService::Engine> engine,
                          QSet<QString> *attempted, bool replay, WorkspaceSyncResult *result)
{
    const WorkspaceSyncService::Environment &env = engine->environment;
    // Names the step in progress. The handlers at the end put it into the exception, so it must be
    // set before the step it describes.
    QString phase = QStringLiteral("identity");
    try {
        const WorkspaceIdentity identity = co_await env.identity();
        const QString wsId = identity.wsId();

        phase = QStringLiteral("open_db");
        const std::shared_ptr<LocalDatabase> db = co_await env.openDatabase();

        phase = QStringLiteral("workspace_root");
        auto ensureRoot = [identity](Db &t) { WorkspaceBootstrap::ensure(t, identity); };
        co_await db->transaction(std::move(ensureRoot));

        phase = QStringLiteral("device_identity");
        const QString deviceId = co_await env.deviceId();

        phase = QStringLiteral("read_cursor");
        auto readCursor = [wsId](Db &d) { return OutboxRepo(d).lastServerRevision(wsId); };
        const qlonglong cursor = co_await db->read(readCursor);

        phase = QStringLiteral("auth_headers");
        const QMap<QString, QString> headers = co_await env.headers();

        phase = QStringLiteral("read_outbox");
        auto readPending = [wsId](Db &d) { return OutboxRepo(d).listPending(wsId); };
        QList<ChangeLogOp> toPush = co_await db->read(readPending);
        // Leaves out what earlier passes of this drain already sent, refused operations among
        // them.
        toPush.removeIf([attempted](const ChangeLogOp &op) { return attempted->contains(op.opId); });

        // In lots, each recorded before the next goes: a failure keeps what the earlier lots
        // recorded, and the operations of the lots not sent stay pending.
        const PushOutcome pushed = co_await pushInLots(engine, db, wsId, deviceId, cursor, headers,
                                                       std::move(toPush), attempted, &phase);

        phase = QStringLiteral("sync");
        auto readPullState = [wsId](Db &d) {
            // Read after the push, because recording the answers changes which operations are
            // unresolved.
            PullState state;
            OutboxRepo outbox(d);
            state.cursor = outbox.lastServerRevision(wsId);
            state.unresolved = outbox.hasUnresolvedOperations(wsId);
            if (!state.unresolved)
                state.missingEcho = WorkspaceSyncApply::hasMissingLocalEcho(d, wsId);
            return state;
        };
        const PullState before = co_await db->read(std::move(readPullState));
        // Starting from 0 pulls the whole history again. That happens on a requested replay, or
        // when nothing is unresolved yet hasMissingLocalEcho reports a gap. With a cursor of 40
        // and unresolved operations, a pass without replay asks from 40.
        const qlonglong from =
            (replay || (!before.unresolved && before.missingEcho)) ? 0 : before.cursor;

        // The answer goes into a sealed file beside the ledger as it comes, so it never sits
        // whole in memory, and is read back from there as it is applied.
        const auto spool = std::make_shared<PullAnswerSpool>(db->path());
        co_await pullIntoSpool(engine, spool, wsId, deviceId, from, headers, &phase);

        // Decoded as it is applied, in one database transaction with the cursor; a fault in
        // the text (phase "pull_decode") rolls back what was written before it.
        phase = QStringLiteral("sync");
        const bool unresolved = before.unresolved;
        const qlonglong fallbackRev = before.cursor;
        auto applyPull = [spool, wsId, deviceId, unresolved, fallbackRev,
                          report = env.progress](Db &t) {
            // Computed inside the applying transaction, so the keys match the outbox at the moment
            // the rows are written. With nothing unresolved the lookup is skipped.
            const QSet<QString> keys = unresolved
                                           ? WorkspaceSyncApply::unresolvedDomainEntityKeys(t, wsId)
                                           : QSet<QString>();
            std::function<void(qint64)> applying;
            if (report) {
                applying = [report, total = spool->operationCount()](qint64 applied) {
                    WorkspaceSyncProgress progress;
                    progress.step = WorkspaceSyncProgress::Step::applying;
                    progress.applied = applied;
                    // Keeps the total from falling below the number applied, should the count
                    // taken beforehand be too low.
                    progress.total = qMax(total, applied);
                    report(progress);
                };
            }
            return WorkspaceSyncApply::applyPulledAnswer(t, *spool, wsId, deviceId, keys,
                                                         fallbackRev, applying);
        };
        const PulledApplyResult applied = co_await db->transaction(std::move(applyPull));
        const qlonglong serverRev = applied.serverRev;
        // Added up, since a drain can take several passes and reports one result.
        result->setAside += applied.setAside;

        if (applied.workspaceChanged) {
            // The pull is committed by now, so a failure to mark a cache is swallowed rather than
            // allowed to fail the pass and hold back the acknowledgement.
            try {
                co_await BalanceCacheService::markDirty();
            } catch (...) {
            }
            if (applied.transactionsChanged) {
                try {
                    co_await TransactionCacheService::markDirty();
                } catch (...) {
                }
            }
            // Told after the caches are marked, so that a listener reloading at once does not get
            // ahead of the marks.
            WorkspaceDataRefreshNotifier::notifyWorkspaceChanged(wsId);
        }
        // If the apply reports skippedUnresolved, this revision is not acknowledged to the server.
        if (!applied.skippedUnresolved) {
            phase = QStringLiteral("ack_network");
            const QVariantMap ackBody{{QStringLiteral("ws_id"), wsId},
                                      {QStringLiteral("device_id"), deviceId},
                                      {QStringLiteral("server_rev"), serverRev}};
            co_await exchange(QStringLiteral("ack"), kAckPath, headers,
                              JsonCodec::encode(ackBody),
                              timeoutsWithFirstByte(WorkspaceSyncService::AckFirstByteMs));
        }

        phase = QStringLiteral("sync");
        // Raised this late on purpose: a refused operation still lets the pull be applied and
        // acknowledged before the pass reports the refusal. The 200 says the request itself went
        // through.
        if (pushed.rejected) {
            const QString code = pushed.firstRejectionCode.value_or(QString());
            throw WorkspaceSyncException(QStringLiteral("push_ops"), 200,
                                         code.isEmpty() ? QStringLiteral("OPERATION_REJECTED")
                                                        : code);
        }
        // Listed again to find operations written since the first reading; those make the drain
        // take another pass.
        const QList<ChangeLogOp> after = co_await db->read(readPending);
        co_return static_cast<int>(pendingIdsOutside(after, *attempted).size());
    } catch (const WorkspaceSyncException &) {
        // This handler has to stand before the one for std::exception, its base class. Otherwise a
        // server failure would be wrapped again as a local one and lose its status and code.
        throw;
    } catch (const std::exception &error) {
        // No HTTP status is given, so diagnosticCode shows LOCAL for these.
        throw WorkspaceSyncException(phase, std::nullopt,
                                     WorkspaceSyncService::localFailureCode(error));
    } catch (...) {
        throw WorkspaceSyncException(phase, std::nullopt, std::nullopt);
    }
}

// Tells the progress listeners the sync is idle when the drain ends, however it ends.
struct IdleOnExit
{
    std::function<void(const WorkspaceSyncProgress &)> report;
    ~IdleOnExit()
    {
        // A default-made progress value is the idle state.
        if (report)
            report(WorkspaceSyncProgress{});
    }
};

QCoro::Task<WorkspaceSyncResult>
drainUntilIdle(std::shared_ptr<WorkspaceSyncService::Engine> engine)
{
    // Declared first so that it is destroyed last, after the other locals, on return and on an
    // exception alike.
    const IdleOnExit idle{engine->environment.progress};
    // Lives as long as the drain, not a pass. An operation refused in this drain gets its next try
    // in a new one.
    QSet<QString> attempted;
    WorkspaceSyncResult result;
    while (true) {
        // Both flags are taken before the pass begins, so a request or replay arriving during it
        // is left for the next round.
        engine->syncRequested = false;
        const bool replay = engine->replayRequested;
        engine->replayRequested = false;
        const int remaining = co_await syncPass(engine, &attempted, replay, &result);
        // Both conditions are needed: a request can come without a new operation, and a new
        // operation without a request.
        if (remaining == 0 && !engine->syncRequested)
            co_return result;
    }
}

// Declared ahead because followUp calls syncNowOn, which in turn starts the drain that queues
// followUp.
QCoro::Task<WorkspaceSyncResult> syncNowOn(std::shared_ptr<WorkspaceSyncService::Engine> engine,
                                           bool replay);

// Nobody waits for this drain; a failure shows again at the next caller's pass.
QCoro::Task<void> followUp(std::shared_ptr<WorkspaceSyncService::Engine> engine)
{
    try {
        co_await syncNowOn(engine, false);
    } catch (...) {
    }
}

// Carries one drain to its end and hands its result or its exception to everyone waiting on done.
QCoro::Task<void> runDrain(std::shared_ptr<WorkspaceSyncService::Engine> engine,
                           AsyncCompletion<WorkspaceSyncResult> done)
{
    try {
        done.setValue(co_await drainUntilIdle(engine));
    } catch (...) {
        done.setError(std::current_exception());
    }
    engine->runningDrain.reset();
    // Still set when a request came after the last pass had looked, or during a pass that failed.
    // It gets a drain of its own from the event loop, and a replay flag still set is served by it
    // too.
    if (engine->syncRequested)
        QTimer::singleShot(0, [engine] {
            OwnedTask::start(QCoreApplication::instance(), followUp(engine), "followUp");
        });
}

// Every sync call comes through here. Callers that join a drain get the same result or the same
// exception as the one who started it.
QCoro::Task<WorkspaceSyncResult> syncNowOn(std::shared_ptr<WorkspaceSyncService::Engine> engine,
                                           bool replay)
{
    // Raised before the check below, so a drain already running makes a further pass for this
    // caller.
    engine->syncRequested = true;
    // Joined with the earlier value, so a plain request does not cancel a replay another caller
    // asked for.
    engine->replayRequested = engine->replayRequested || replay;
    if (engine->runningDrain) {
        // A copy, because runDrain empties the record once the drain is over.
        const AsyncCompletion<WorkspaceSyncResult> running = *engine->runningDrain;
        co_return co_await running;
    }
    AsyncCompletion<WorkspaceSyncResult> drain;
    // On record before the drain starts: one that ends at once then clears it, instead of leaving
    // a finished drain behind for later callers to join.
    engine->runningDrain = drain;
    OwnedTask::start(QCoreApplication::instance(), runDrain(engine, drain), "runDrain");
    co_return co_await drain;
}

// Takes the task by value, so the coroutine owns it while waiting. The result is dropped, but an
// exception still reaches the caller.
QCoro::Task<void> withoutResult(QCoro::Task<WorkspaceSyncResult> drain)
{
    co_await std::move(drain);
}

} // namespace

WorkspaceSyncService::Environment WorkspaceSyncService::Environment::standard()
{
    Environment env;
    env.identity = [] { return WorkspaceIdentity::requireFromPreferences(); };
    env.openDatabase = [] { return LocalDatabase::open(); };
    env.deviceId = [] { return DeviceIdentityService::getDeviceId(); };
    env.headers = [] { return ApiService::authenticatedHeaders(); };
    env.progress = [](const WorkspaceSyncProgress &progress) {
        WorkspaceSyncProgressNotifier::publish(progress);
    };
    return env;
}

// Sharing the engine means that calls through separate service objects still join one drain.
WorkspaceSyncService::WorkspaceSyncService() : m_engine(sharedEngine()) {}

// Gets an engine of its own, so its drains neither join nor delay those of the shared one.
WorkspaceSyncService::WorkspaceSyncService(Environment environment)
    : m_engine(std::make_shared<Engine>())
{
    m_engine->environment = std::move(environment);
}

QCoro::Task<void> WorkspaceSyncService::syncNow(bool replayHistory)
{
    // The task holds the engine and not this object, so the service may be destroyed before the
    // drain ends.
    return withoutResult(syncNowOn(m_engine, replayHistory));
}

QCoro::Task<WorkspaceSyncResult> WorkspaceSyncService::syncNowWithResult(bool replayHistory)
{
    return syncNowOn(m_engine, replayHistory);
}

// Recognises a failure by its type and gives the code shown to people. No match means no code,
// which diagnosticCode writes as UNSPECIFIED.
std::optional<QString> WorkspaceSyncService::localFailureCode(const std::exception &error)
{
    if (const auto *open = dynamic_cast<const LocalDatabaseOpenException *>(&error))
        return open->code();
    if (dynamic_cast<const LedgerFileMovedException *>(&error))
        return QStringLiteral("DATABASE_MOVED");
    // A spool failure other than a full disk goes on to the tests below.
    if (const auto *spool = dynamic_cast<const PullAnswerSpool::Failure *>(&error);
        spool && spool->diskFull())
        return QStringLiteral("STORAGE_FULL");
    // A full disk or a damaged page met while the pass reads or writes the open database is
    // named as the open names it, not left as an unspecified local failure.
    if (const auto *sql = dynamic_cast<const SqlError *>(&error); sql && sql->code() >= 0) {
        if (sql->primaryCode() == SQLITE_FULL)
            return QStringLiteral("STORAGE_FULL");
        if (sql->indicatesDamage())
            return QStringLiteral("DATABASE_DAMAGED");
        if (sql->primaryCode() == SQLITE_READONLY)
            return QStringLiteral("DATABASE_READ_ONLY");
    }
    return std::nullopt;
}

// Unpacks the pointer by throwing it again. The pointer must not be null, since rethrowing a null
// exception_ptr is undefined; something not derived from std::exception gives no code.
std::optional<QString> WorkspaceSyncService::localFailureCode(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return localFailureCode(e);
    } catch (...) {
        return std::nullopt;
    }
}

WorkspaceSyncException WorkspaceSyncService::failureForResponse(const QString &phase,
                                                                const HttpResponse &answer)
{
    std::optional<QString> code;
    bool ok = false;
    const QVariant body = JsonCodec::tryDecode(answer.body, &ok);
    // A body that does not decode to an object leaves the code empty, so the status alone
    // describes the failure. "reason" is read just when "code" is absent: a "code" without text
    // still wins and ends as UNSPECIFIED.
    if (ok && body.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = body.toMap();
        if (map.contains(QStringLiteral("code")))
            code = textOf(map.value(QStringLiteral("code")));
        else if (map.contains(QStringLiteral("reason")))
            code = textOf(map.value(QStringLiteral("reason")));
    }
    return WorkspaceSyncException(phase, answer.status, code);
}

qint64 WorkspaceSyncService::nextPushLotBytes(qint64 sentBytes, qint64 tookMs, qint64 capBytes)
{
    // Too quick to measure: the line is not what limits the lot.
    if (tookMs <= 0)
        return capBytes;
    // Scales the bytes sent by target time over time taken, so 100000 bytes that took twice
    // PushLotTargetMs give 50000 before the bounds. Multiplying first keeps the integer division
    // from rounding the rate away.
    const qint64 fitting = sentBytes * PushLotTargetMs / tookMs;
    // The lower bound is itself held to the cap, because qBound needs its minimum to be no greater
    // than its maximum.
    return qBound(qMin(MinPushLotBytes, capBytes), fitting, capBytes);
}

// Reads a revision from whatever form the server sent: 42 and "42" both give 42, 41.9 is cut to
// 41, and null or text that is not a whole number gives the fallback.
qlonglong WorkspaceSyncService::revision(const QVariant &value, qlonglong fallback)
{
    if (ValueReaders::isNull(value))
        return fallback;
    // Tested before the general number case, as a double cannot hold each integer above 2^53
    // exactly.
    if (ValueReaders::isInteger(value))
        return value.toLongLong();
    if (ValueReaders::isNumber(value))
        return static_cast<qlonglong>(value.toDouble());
    bool ok = false;
    const qlonglong parsed = ValueReaders::textForm(value).toLongLong(&ok);
    return ok ? parsed : fallback;
}

void WorkspaceSyncService::normalizeSqlitePayloadValues(QVariantMap &payload)
{
    WorkspaceSyncApply::normalizeSqlitePayloadValues(payload);
}

bool WorkspaceSyncService::localEchoRepresentsOperation(const QString &changeType,
                                                        std::optional<qlonglong> localRevision,
                                                        bool deleted, qlonglong operationRevision)
{
    return WorkspaceSyncApply::localEchoRepresentsOperation(changeType, localRevision, deleted,
                                                            operationRevision);
}

bool WorkspaceSyncService::transactionGroupEchoIsComplete(const QSet<QString> &expected,
                                                          const QSet<QString> &local)
{
    return WorkspaceSyncApply::transactionGroupEchoIsComplete(expected, local);
}

// Reads the stored cursor and nothing else; the server is not asked. Being static it uses the
// standard environment, and a failure to find the identity or open the database reaches the caller
// as an exception.
QCoro::Task<bool> WorkspaceSyncService::hasPulledBefore()
{
    const Environment env = Environment::standard();
    const WorkspaceIdentity identity = co_await env.identity();
    const std::shared_ptr<LocalDatabase> db = co_await env.openDatabase();
    const QString wsId = identity.wsId();
    auto readCursor = [wsId](Db &d) { return OutboxRepo(d).lastServerRevision(wsId); };
    const qlonglong cursor = co_await db->read(readCursor);
    // A cursor of 0 is also where a full pull starts, so it counts as not having pulled.
    co_return cursor > 0;
}

void WorkspaceSyncService::resetForTesting()
{
    // Services made earlier, and a drain in flight, keep the old engine; the next default-made
    // service builds a new one.
    sharedEngine().reset();
}
