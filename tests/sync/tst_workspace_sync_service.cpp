// The sync end to end: devices with their own databases sync against one fake service whose
// sync log applies, rejects and reports conflicts like the real one. Device A is the signed-in
// process (the store's own writes, the standard environment); device B and C are stand-alone
// devices of the same workspace.
#include "l10n/app_localizations.h"
#include "l10n/sync_texts.h"
#include "ledger/offline_store.h"
#include "local/db.h"
#include "local/local_database_open_exception.h"
#include "local/workspace_identity.h"
#include "models/change_log_op.h"
#include "models/ledger_amount.h"
#include "net/api_service.h"
#include "support/fake_service.h"
#include "support/fake_sync_log.h"
#include "support/signed_in_store.h"
#include "support/sync_test_device.h"
#include "support/task_watch.h"
#include "sync/sync_v2_local_status_reader.h"
#include "sync/workspace_sync_service.h"
#include "utils/json_codec.h"

#include <QTest>

#include <memory>

namespace {

// These paths do two jobs: m_log scripts a reply for a path, and m_service lists the requests it
// received under the same path. A scripted reply and the count that checks it therefore always
// name the same phase.
const QString kPush = QStringLiteral("/api/sync/push");
const QString kPull = QStringLiteral("/api/sync/pull");
const QString kAck = QStringLiteral("/api/sync/ack");

// Builds the field map that both OfflineStore::createTransaction and createTransactionInDatabase
// take. Only client, amount and currency vary; the commission stays 0, so no test has to allow for
// it.
QVariantMap deposit(const QString &clientId, double amount, const QString &currency)
{
    return {
        {"type", "Deposit"},           {"sender_id", clientId},          {"sender_name", "Client"},
        {"receiver_type", "Other"},    {"custom_receiver_name", "Shop"}, {"sender_amount", amount},
        {"sender_currency", currency}, {"commission_amount", 0.0},       {"status", "Confirmed"},
        {"locale_name", "en"},         {"money_route", "Safe"}};
}

// A client-to-client transfer of 100 Dollar on both sides with a commission of 5. The names are
// fixed to Ahmad and Bashir, so the ids passed in should belong to clients of those names.
QVariantMap transfer(const QString &from, const QString &to)
{
    return {{"type", "Withdrawal"},      {"sender_id", from},
            {"sender_name", "Ahmad"},    {"receiver_id", to},
            {"receiver_name", "Bashir"}, {"receiver_type", "Client"},
            {"sender_amount", 100.0},    {"sender_currency", "Dollar"},
            {"receiver_amount", 100.0},  {"receiver_currency", "Dollar"},
            {"commission_amount", 5.0},  {"status", "Confirmed"},
            {"locale_name", "en"},       {"money_route", "InternalTransfer"}};
}

// Turns the outcome of a run into one string, so a data row can state an expected failure and an
// expected success in the same column. Only WorkspaceSyncException is caught; an exception of
// another type leaves this function and fails the test, since it would carry no diagnostic code to
// compare.
QString diagnosticOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const WorkspaceSyncException &e) {
        return e.diagnosticCode();
    }
    return QStringLiteral("no failure");
}

} // namespace

// Each test starts with a new service, log and signed-in store from init(), so revisions, request
// counts and scripted replies do not leak between tests or data rows. Tests drive device A through
// the static store and a default WorkspaceSyncService, and the other devices through
// SyncTestDevice objects. They then compare three views: the outbox states, the ledger picture and
// the log on the service.
class tst_WorkspaceSyncService : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<FakeSyncLog> m_log;
    std::unique_ptr<SignedInStore> m_store;
    // The workspace id that addAccountant returned. The store, the tokens, the log and every extra
    // device use this one value, which is what makes them devices of one ledger.
    QString m_ws;

    // Blocks the test until the task ends and hands back its result. The return type is deduced so
    // that tasks with a value and tasks of void go through the same helper.
    template <typename T> static auto wait(QCoro::Task<T> task)
    {
        return SignedInStore::wait(std::move(task));
    }

    // Device A: the signed-in process syncing through the process-wide service.
    void syncA(bool replay = false) { wait(WorkspaceSyncService().syncNow(replay)); }
    std::shared_ptr<LocalDatabase> dbA() { return m_store->database().open(); }
    QString pictureA() { return SyncTestDevice::ledgerPicture(*dbA(), m_ws); }
    QMap<QString, QString> statesA() { return SyncTestDevice::outboxStates(*dbA(), m_ws); }
    // Each device gets a token of its own for the shared workspace. The caller owns the device,
    // and as a local of the test function it is destroyed before cleanup() takes the service down.
    std::unique_ptr<SyncTestDevice> device(const QString &name)
    {
        return std::make_unique<SyncTestDevice>(name, m_ws, m_service->issueToken(m_ws));
    }
    QString clientA(const QString &name, const QString &phone)
    {
        return m_store->addClient(name, phone);
    }
    // One client and count - 1 deposits, written as the store writes them (one operation each).
    static void seedOperations(SyncTestDevice &device, int count)
    {
        // The client is written first because the deposits refer to its id, and it counts as
        // operation number one.
        const QString client = device.addClient(QStringLiteral("Ahmad"),
                                                QStringLiteral("0700000001"));
        const QString deviceId = device.deviceId();
        const QString wsId = device.wsId();
        // The job holds copies of the ids, so it depends on nothing but the transaction it is
        // given. The loop starts at 1 because the client is already there: a count of 2500 gives
        // 2499 deposits, with amounts 1 to 2499. All of them go into one database transaction, not
        // one each.
        auto job = [client, deviceId, wsId, count](Db &t) {
            for (int i = 1; i < count; ++i)
                OfflineStore::createTransactionInDatabase(t, deviceId,
                                                          deposit(client, i, "Dollar"), wsId);
        };
        wait(device.database()->transaction(std::move(job)));
    }
    // Runs a sync that is expected to hang on a stalled request, then lets its time-out pass.
    void syncThroughTimeOut(QCoro::Task<void> task, const QString &path)
    {
        // The task is started but not waited for, because it cannot end until the clock is moved,
        // and that happens further down in this same function.
        auto watch = watchTask(std::move(task));
        QDeadlineTimer deadline(20000);
        // Events are pumped until the service has recorded the request. Moving the clock earlier
        // could let the time pass before the wait on that request had begun. The deadline runs on
        // real time, so a sync that never sends the request ends the loop after 20 seconds instead
        // of hanging the test.
        while (m_service->requestsTo(path).isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A sync that has already finished was not stalled at all. Note that QVERIFY only returns
        // from this helper, so the caller goes on to its own comparison.
        QVERIFY(!watch->done);
        // The store's clock is moved by the longest wait the service allows, so the time-out
        // passes without the test spending that time.
        m_store->clock().advance(WorkspaceSyncService::LongestWaitMs);
        settle(watch, 20000);
        // Hands the stored outcome to the caller: a failure of the sync is thrown here, inside
        // diagnosticOf, which reads its code.
        watch->get();
    }

private Q_SLOTS:
    void init()
    {
        // The order matters. The service must be the API host before anything sends a request, the
        // account yields the workspace id the store is built with, and the log attaches to the
        // existing service.
        m_service = std::make_unique<FakeService>();
        m_service->useAsApiHost();
        m_ws = m_service->addAccountant("0700000034", "secret1");
        m_store = std::make_unique<SignedInStore>(m_ws, "0700000034");
        m_log = std::make_unique<FakeSyncLog>(*m_service);
        // The process-wide services outlive a single test, so what an earlier test left in them is
        // cleared before this test's token is set. Setting the token first would leave it exposed
        // to the reset.
        ApiService::resetForTesting();
        WorkspaceSyncService::resetForTesting();
        wait(ApiService::setToken(m_service->issueToken(m_ws)));
    }
    void cleanup()
    {
        // Teardown runs roughly in reverse: first the process-wide state that works against the
        // store and the service, then the log, which was built on the service, then the store, and
        // the service last.
        WorkspaceSyncService::resetForTesting();
        ApiService::resetForTesting();
        m_log.reset();
        m_store.reset();
        m_service.reset();
    }

    // Covers the plain path twice: a first exchange in which B starts empty, then a round in which
    // both sides have changes. Equal ledger pictures are the proof of convergence, and the outbox
    // states show that nothing was left behind.
    void devicesConvergeOnOneService()
    {
        const QString ahmad = clientA("Ahmad", "0700000001");
        const QString bashir = clientA("Bashir", "0700000002");
        const QString cash = wait(OfflineStore::createTransaction(deposit(ahmad, 1000, "Afghani")))
                                 .value("id")
                                 .toString();
        wait(OfflineStore::createTransaction(deposit(bashir, 250, "Dollar")));
        wait(OfflineStore::createTransaction(transfer(ahmad, bashir)));

        syncA();
        const QMap<QString, QString> afterPush = statesA();
        // The loop below would pass without checking anything if the outbox were empty, so that
        // case is ruled out first.
        QVERIFY(!afterPush.isEmpty());
        for (const QString &state : afterPush)
            QCOMPARE(state, QString("acked"));
        // As many log entries as outbox rows means that no operation was dropped and none was
        // stored twice.
        QCOMPARE(m_log->entries(m_ws).size(), afterPush.size());

        auto b = device("b");
        b->sync();
        QCOMPARE(b->ledgerPicture(), pictureA());
        // Two empty ledgers would also be equal; finding a known name shows that the comparison
        // above had content.
        QVERIFY(pictureA().contains("Bashir"));
        // A device that never acknowledged gives -1, which no server revision matches, so a
        // missing acknowledgement fails here and cannot pass for revision 0.
        QCOMPARE(m_log->acknowledged(m_ws, b->deviceId()).value_or(-1), m_log->serverRevision(m_ws));

        // Edits on both sides, of different rows, meet on both devices.
        b->updateRow("client", ahmad, {{"full_name", "Ahmad Karimi"}});
        b->addTransaction(bashir, 70, "Euro");
        wait(OfflineStore::voidTransaction(cash));
        // Three passes are needed. A sends its void, B then receives it and sends its rename and
        // its Euro deposit, and only A's second pass can bring those two back. With fewer passes
        // one side would still lack the other's edits.
        syncA();
        b->sync();
        syncA();
        QCOMPARE(b->ledgerPicture(), pictureA());
        QVERIFY(pictureA().contains("Ahmad Karimi"));
        // A voided transaction leaves the ledger picture. Checking for its id proves that the void
        // itself travelled, which equality of the two pictures alone would not show if both still
        // held the row.
        QVERIFY(!pictureA().contains("transaction " + cash));
        QVERIFY(pictureA().contains("Euro"));
        for (const QString &state : statesA())
            QCOMPARE(state, QString("acked"));
        for (const QString &state : b->outboxStates())
            QCOMPARE(state, QString("acked"));
    }

    void concurrentEditsOfOneRowEndAsARecordedConflict()
    {
        const QString ahmad = clientA("Ahmad", "0700000001");
        syncA();
        auto b = device("b");
        b->sync();
        // B has completed a pass, so a value exists and can be dereferenced. It is kept to show
        // below that the conflicting pass acknowledges nothing further.
        const qlonglong ackedBefore = *m_log->acknowledged(m_ws, b->deviceId());

        wait(OfflineStore::updateClient(ahmad, {{"full_name", "Ahmad (A)"}}));
        b->updateRow("client", ahmad, {{"full_name", "Ahmad (B)"}});
        // A goes first so that its edit is already on the service when B's edit of the same row
        // arrives. The order decides who wins: swapped, A would be the one left with the conflict.
        syncA();
        b->sync();

        // The server keeps A's edit; B keeps its own row and a conflict record with A's.
        const auto conflict = b->query("SELECT * FROM conflict;");
        // Exactly one record: the refused push and the pull of A's edit concern the same row and
        // must not leave two.
        QCOMPARE(conflict.size(), 1);
        QCOMPARE(JsonCodec::decodeObject(conflict.first().value("server_payload").toByteArray())
                     .value("full_name")
                     .toString(),
                 QString("Ahmad (A)"));
        QCOMPARE(b->query("SELECT sync_state FROM change_log WHERE entity = 'client' AND "
                          "change_type = 'update';")
                     .first()
                     .value("sync_state")
                     .toString(),
                 QString("conflict"));
        // The workspace has a single client, so the query needs no condition. B's own text must
        // survive, because the conflict is there for a person to settle and both versions have to
        // be at hand.
        QCOMPARE(b->query("SELECT full_name FROM client;").first().value("full_name").toString(),
                 QString("Ahmad (B)"));
        QVERIFY(pictureA().contains("Ahmad (A)"));
        // A's edit of the row B holds in conflict was not applied over it: the cursor went
        // back to 0 and nothing was acknowledged.
        QCOMPARE(b->cursor(), 0LL);
        QCOMPARE(*m_log->acknowledged(m_ws, b->deviceId()), ackedBefore);
    }

    // The code reads as phase, then HTTP status or LOCAL when no response was received, then a
    // reason. A stalled request has no status, hence LOCAL; the 500 has one, but its plain-text
    // body offers no code, hence UNSPECIFIED. A conflict is an outcome of the sync and not a
    // failure of it.
    void failedPushLeavesEveryOperationAccountedFor_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("diagnostic");
        QTest::newRow("stalled service") << "stall"
                                         << "PUSH_NETWORK-LOCAL-UNSPECIFIED";
        QTest::newRow("server error") << "500"
                                      << "PUSH-500-UNSPECIFIED";
        QTest::newRow("conflict") << "conflict"
                                  << "no failure";
        QTest::newRow("conflict with a null server payload") << "conflict_null"
                                                             << "no failure";
    }
    void failedPushLeavesEveryOperationAccountedFor()
    {
        QFETCH(QString, failure);
        QFETCH(QString, diagnostic);
        const QString ahmad = clientA("Ahmad", "0700000001");
        clientA("Bashir", "0700000002");
        wait(OfflineStore::createTransaction(deposit(ahmad, 300, "Dollar")));
        // The ids before the failure are the baseline for the checks below. QMap returns its keys
        // sorted, so two key lists can be compared directly.
        const QStringList ops = statesA().keys();
        // The oldest operation, here the creation of Ahmad. The rowid breaks the tie when
        // operations share a creation time.
        const QString first = wait(dbA()->query("SELECT op_id FROM change_log ORDER BY created_at, "
                                                "rowid LIMIT 1;"))
                                  .first()
                                  .value("op_id")
                                  .toString();

        if (failure == "stall") {
            m_log->answerNext(kPush, FakeReply::stalled());
            QCOMPARE(
                diagnosticOf([&] { syncThroughTimeOut(WorkspaceSyncService().syncNow(), kPush); }),
                diagnostic);
        } else if (failure == "500") {
            m_log->answerNext(kPush, FakeReply::raw("Internal Server Error", 500));
            QCOMPARE(diagnosticOf([&] { syncA(); }), diagnostic);
        } else {
            // The two rows differ only in the payload the service reports: an empty object, or an
            // invalid QVariant, which is encoded as null. Both must end in a recorded conflict.
            const QVariant payload = failure == "conflict" ? QVariant(QVariantMap{})
                                                           : QVariant(); // JSON null
            // The scripted reply stands in for the log's own, so nothing is stored on the service.
            // It names only the first operation; the others are neither accepted nor refused, and
            // must stay pending and not be taken for accepted.
            m_log->answerNext(
                kPush,
                FakeReply::json(QVariantMap{
                    {"server_rev", 0},
                    {"conflicts", QVariantList{QVariantMap{{"op_id", first},
                                                           {"server_payload", payload}}}}}));
            QCOMPARE(diagnosticOf([&] { syncA(); }), diagnostic);
        }

        // Every operation is still there, none acknowledged: pending, or a recorded conflict.
        QMap<QString, QString> states = statesA();
        // Compares ids before states, so a lost or an added operation is caught even if the states
        // of the rest look right.
        QCOMPARE(states.keys(), ops);
        for (auto it = states.cbegin(); it != states.cend(); ++it)
            QCOMPARE(it.value(),
                     QString(failure.startsWith("conflict") && it.key() == first ? "conflict"
                                                                             : "pending"));

        // The next pass resumes: everything but the conflict reaches the server and device B.
        syncA();
        states = statesA();
        for (auto it = states.cbegin(); it != states.cend(); ++it)
            QCOMPARE(it.value(),
                     QString(failure.startsWith("conflict") && it.key() == first ? "conflict"
                                                                             : "acked"));
        auto b = device("b");
        b->sync();
        // An operation in conflict is not sent again. With two clients and one deposit there are 3
        // operations, and the log ends with 2. B never learns of that client, so its picture
        // cannot equal A's; the pictures are compared only in the cases where everything went up.
        if (failure.startsWith("conflict")) {
            QCOMPARE(m_log->entries(m_ws).size(), ops.size() - 1);
        } else {
            QCOMPARE(b->ledgerPicture(), pictureA());
        }
    }

    // One row per phase a pass can fail in, roughly in the order the phases run. The first column
    // picks the fault that the test body plants, and the second is the code that support staff or
    // logs would see.
    void diagnosticCodeOfEachPhase_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("diagnostic");
        QTest::newRow("identity") << "identity"
                                  << "IDENTITY-LOCAL-UNSPECIFIED";
        // The reason can come from a typed exception too: the secureStore stage of the open
        // exception becomes SECURE_STORE.
        QTest::newRow("open_db") << "open_db"
                                 << "OPEN_DB-LOCAL-SECURE_STORE";
        QTest::newRow("workspace_root") << "workspace_root"
                                        << "WORKSPACE_ROOT-LOCAL-UNSPECIFIED";
        QTest::newRow("device_identity") << "device_identity"
                                         << "DEVICE_IDENTITY-LOCAL-UNSPECIFIED";
        QTest::newRow("read_cursor") << "read_cursor"
                                     << "READ_CURSOR-LOCAL-UNSPECIFIED";
        QTest::newRow("auth_headers") << "auth_headers"
                                      << "AUTH_HEADERS-LOCAL-UNSPECIFIED";
        QTest::newRow("read_outbox") << "read_outbox"
                                     << "READ_OUTBOX-LOCAL-UNSPECIFIED";
        QTest::newRow("push_network") << "push_stall"
                                      << "PUSH_NETWORK-LOCAL-UNSPECIFIED";
        // Here the error body carries a code, so INTERNAL takes the place of UNSPECIFIED.
        QTest::newRow("push") << "push_500"
                              << "PUSH-500-INTERNAL";
        QTest::newRow("push_decode") << "push_not_json"
                                     << "PUSH_DECODE-LOCAL-UNSPECIFIED";
        // The request itself succeeded, which is why the status is 200; the refusal is about
        // operations inside the reply, and so it has a phase of its own.
        QTest::newRow("push_ops") << "push_rejected"
                                  << "PUSH_OPS-200-LIMIT_REACHED";
        QTest::newRow("sync") << "bad_conflict"
                              << "SYNC-LOCAL-UNSPECIFIED";
        QTest::newRow("pull_network") << "pull_stall"
                                      << "PULL_NETWORK-LOCAL-UNSPECIFIED";
        QTest::newRow("pull") << "pull_503"
                              << "PULL-503-UNSPECIFIED";
        // The reason field of the body is passed on in the case it was sent in, unlike the
        // operation codes in rejectionCodes, which are put in upper case.
        QTest::newRow("pull with reason") << "pull_401"
                                          << "PULL-401-token_expired";
        QTest::newRow("pull_decode") << "pull_not_json"
                                     << "PULL_DECODE-LOCAL-UNSPECIFIED";
        QTest::newRow("pull cut off after an operation") << "pull_cut"
                                                         << "PULL_DECODE-LOCAL-UNSPECIFIED";
        // For a failed apply the reason is made from the entity and the change type of the pulled
        // operation: client and create give CLIENT_CREATE.
        QTest::newRow("apply") << "apply_disk_full"
                               << "APPLY-LOCAL-CLIENT_CREATE";
        QTest::newRow("ack_network") << "ack_stall"
                                     << "ACK_NETWORK-LOCAL-UNSPECIFIED";
        QTest::newRow("ack") << "ack_500"
                             << "ACK-500-UNSPECIFIED";
    }
    void diagnosticCodeOfEachPhase()
    {
        QFETCH(QString, setup);
        QFETCH(QString, diagnostic);
        auto b = device("b");
        // The device needs something to send. With an empty outbox a pass makes no push request,
        // and the faults scripted for the push would never be met.
        b->addClient("Bashir", "0700000002");
        // This is a reference into the device, so assigning to a member below changes what its
        // next sync uses. The copy on the next line keeps the original set.
        WorkspaceSyncService::Environment &env = b->environment();
        const WorkspaceSyncService::Environment saved = env;
        QString stalledPath;

        if (setup == "identity") {
            env.identity = []() -> QCoro::Task<WorkspaceIdentity> {
                throw WorkspaceIdentityException("no workspace");
                // Never reached, but needed: a co_return makes the lambda a coroutine, so the
                // exception travels in the returned task and appears where the sync awaits it.
                // Without it the lambda would throw from the call itself and would have no task to
                // return.
                co_return WorkspaceIdentity({}, {});
            };
        } else if (setup == "open_db") {
            env.openDatabase = []() -> QCoro::Task<std::shared_ptr<LocalDatabase>> {
                throw LocalDatabaseOpenException(LocalDatabaseOpenStage::secureStore);
                co_return std::shared_ptr<LocalDatabase>();
            };
        } else if (setup == "workspace_root") {
            // The trigger makes every UPDATE of the workspace table fail, which breaks that phase
            // while leaving the rest of the database usable.
            b->execute("CREATE TRIGGER refuse BEFORE UPDATE ON workspace BEGIN "
                       "SELECT RAISE(ABORT, 'refused'); END;");
        } else if (setup == "device_identity") {
            env.deviceId = []() -> QCoro::Task<QString> {
                throw std::runtime_error("no device");
                co_return QString();
            };
        } else if (setup == "read_cursor") {
            // With the table gone the cursor cannot be read, by the sync or by this test; the
            // cursorBefore line below leaves this case out for that reason.
            b->execute("DROP TABLE sync_cursor;");
        } else if (setup == "auth_headers") {
            env.headers = []() -> QCoro::Task<QMap<QString, QString>> {
                throw std::runtime_error("no key store");
                co_return {};
            };
        } else if (setup == "read_outbox") {
            // The operation stays pending, but its payload no longer decodes, so the failure comes
            // while the outbox is read and before anything is sent.
            b->execute("UPDATE change_log SET payload = 'not json';");
        } else if (setup == "push_stall") {
            stalledPath = kPush;
        } else if (setup == "push_500") {
            m_log->answerNext(kPush, FakeReply::json(QVariantMap{{"code", "INTERNAL"}}, 500));
        } else if (setup == "push_not_json") {
            m_log->answerNext(kPush, FakeReply::raw("<html>ok</html>", 200));
        } else if (setup == "push_rejected") {
            // Unlike answerNext, which serves one request, the rejection stays in force for every
            // operation until it is cleared further down.
            m_log->setRejection(
                [](const QVariantMap &) { return QStringLiteral("LIMIT_REACHED"); });
        } else if (setup == "bad_conflict") {
            // The body is valid JSON, so decoding succeeds; the operation id is a number where
            // text is expected. The fault therefore shows while the reply is being used, under the
            // general SYNC phase.
            m_log->answerNext(kPush, FakeReply::json(QVariantMap{
                                         {"conflicts", QVariantList{QVariantMap{{"op_id", 5}}}}}));
        } else if (setup == "pull_stall") {
            stalledPath = kPull;
        } else if (setup == "pull_503") {
            m_log->answerNext(kPull, FakeReply::raw("busy", 503));
        } else if (setup == "pull_401") {
            m_log->answerNext(kPull,
                              FakeReply::json(QVariantMap{{"reason", "token_expired"}}, 401));
        } else if (setup == "pull_not_json") {
            m_log->answerNext(kPull, FakeReply::raw("[", 200));
        } else if (setup == "pull_cut") {
            // Read as it is applied: the operation before the fault must not stay.
            const QVariantMap remote{{"op_id", "remote-cut"},
                                     {"entity", "client"},
                                     {"entity_id", "c-cut"},
                                     {"change_type", "create"},
                                     {"device_id", "device-other"},
                                     {"client_rev", 1},
                                     {"payload", QVariantMap{{"client_id", "c-cut"},
                                                             {"full_name", "Cut"},
                                                             {"rev", 1}}}};
            // The text has a revision and one complete operation, then stops inside the second. A
            // reader that applies as it goes has already handled the first when the fault appears,
            // so this tests that the whole pull is undone.
            m_log->answerNext(kPull, FakeReply::raw("{\"server_rev\":5,\"ops\":[" +
                                                        JsonCodec::encode(remote) + ",{\"op_id\":",
                                                    200, "application/json"));
        } else if (setup == "apply_disk_full") {
            // A full disk is no fault of the operation: the pass fails and pulls it again.
            b->sync();
            // The sync before this sends the device's own client, so the failing pass has only the
            // remote operation to deal with. The name of 20,000 characters makes the new row too
            // large for the room that is left.
            m_log->append(m_ws, {{"op_id", "remote-1"},
                                 {"entity", "client"},
                                 {"entity_id", "c-remote"},
                                 {"change_type", "create"},
                                 {"device_id", "device-other"},
                                 {"client_rev", 1},
                                 {"payload", QVariantMap{{"client_id", "c-remote"},
                                                         {"full_name", QString(20000, 'x')},
                                                         {"created_at", "2026-03-01T00:00:00Z"},
                                                         {"updated_at", "2026-03-01T00:00:00Z"}}}});
            // SQLite refuses to grow a database past max_page_count. Setting the limit to the
            // current page count means the next page it needs is reported as a full disk.
            const qlonglong pages = b->query("PRAGMA page_count;").first().first().toLongLong();
            b->query(QStringLiteral("PRAGMA max_page_count = %1;").arg(pages));
        } else if (setup == "ack_stall") {
            stalledPath = kAck;
        } else if (setup == "ack_500") {
            m_log->answerNext(kAck, FakeReply::raw("", 500));
        }
        if (!stalledPath.isEmpty())
            m_log->answerNext(stalledPath, FakeReply::stalled());

        // Taken after the fault is planted and just before the failing pass. It is later compared
        // as text, with an empty string for the case where no cursor can be read.
        const QString cursorBefore =
            setup == "read_cursor" ? QString() : QString::number(b->cursor());
        // A stalled case needs the clock moved while the request hangs, so it starts the sync and
        // goes through the time-out helper. The other faults end by themselves and can simply be
        // waited for.
        QCOMPARE(diagnosticOf([&] {
                     if (stalledPath.isEmpty())
                         b->sync();
                     else
                         syncThroughTimeOut(b->startSync(), stalledPath);
                 }),
                 diagnostic);
        if (setup == "apply_disk_full" || setup == "pull_cut")
            QCOMPARE(QString::number(b->cursor()), cursorBefore);
        if (setup == "pull_cut")
            QVERIFY(b->query("SELECT client_id FROM client WHERE client_id = 'c-cut';").isEmpty());

        // A request failure holds nothing up: the next pass runs to its end.
        if (setup.contains(QRegularExpression("^(push|pull|ack)_"))) {
            // Clears the refusal set for push_rejected, which would otherwise meet the retry as
            // well. Scripted replies are used up by then, so the log answers this pass itself. The
            // condition above leaves out the local faults, bad_conflict and apply_disk_full, whose
            // cause is still in place or was not a failed request.
            m_log->setRejection({});
            b->sync();
            for (const QString &state : b->outboxStates())
                QCOMPARE(state, QString("acked"));
        }
        env = saved;
    }

    // Each row is a failed_ops list as the service might send it, the code the pass must end with
    // and the state the pushed operation must be left in. Only a refusal that is tied to an
    // operation and has a known meaning for its entity becomes a conflict; any other leaves it
    // pending for another try.
    void rejectionCodes_data()
    {
        QTest::addColumn<QVariantList>("failedOps"); // "OP" stands for the pushed op id
        QTest::addColumn<QString>("diagnostic");
        QTest::addColumn<QString>("state");
        // The entry without a code is passed over, and the next one is trimmed and put in upper
        // case: "  limit_reached " is reported as LIMIT_REACHED.
        QTest::newRow("first code after one without")
            << QVariantList{QVariantMap{{"op_id", "x"}},
                            QVariantMap{{"op_id", "OP"}, {"code", "  limit_reached "}}}
            << "PUSH_OPS-200-LIMIT_REACHED"
            << "pending";
        // Neither an object without a code nor a bare number offers a reason, so the general
        // OPERATION_REJECTED is used. The malformed entry must not stop the pass.
        QTest::newRow("no codes") << QVariantList{QVariantMap{{"op_id", "OP"}}, QVariant(3)}
                                  << "PUSH_OPS-200-OPERATION_REJECTED"
                                  << "pending";
        // The code is known, but an empty id ties it to no operation. There is nothing to mark as
        // a conflict, so it has to surface as a failure.
        QTest::newRow("phone conflict without op id")
            << QVariantList{QVariantMap{{"op_id", ""}, {"code", "CLIENT_PHONE_ALREADY_REGISTERED"}}}
            << "PUSH_OPS-200-CLIENT_PHONE_ALREADY_REGISTERED"
            << "pending";
        QTest::newRow("phone conflict")
            << QVariantList{QVariantMap{{"op_id", "OP"},
                                        {"code", "CLIENT_PHONE_ALREADY_REGISTERED"}}}
            << "no failure"
            << "conflict";
        // This code ends as a conflict for a safe entry, as serverRefusalsBecomeConflicts shows.
        // Here the operation is a client, so the code does not fit it and is reported as a
        // failure.
        QTest::newRow("safe opening for a client operation")
            << QVariantList{QVariantMap{{"op_id", "OP"}, {"code", "SAFE_OPENING_ALREADY_SET"}}}
            << "PUSH_OPS-200-SAFE_OPENING_ALREADY_SET"
            << "pending";
        // An operation the reply does not mention must not count as accepted. It stays pending,
        // though the pass reports no failure.
        QTest::newRow("nothing answered") << QVariantList{} << "no failure"
                                          << "pending";
    }
    void rejectionCodes()
    {
        QFETCH(QVariantList, failedOps);
        QFETCH(QString, diagnostic);
        QFETCH(QString, state);
        auto b = device("b");
        b->addClient("Bashir", "0700000002");
        const QString opId = b->outboxStates().firstKey();
        // The real operation id is known only at run time, so the placeholder is replaced here.
        // toMap() returns a copy, which is why the changed map is assigned back; the bare number
        // gives an empty map and is left as it is.
        for (QVariant &entry : failedOps) {
            QVariantMap map = entry.toMap();
            if (map.value("op_id") == "OP") {
                map.insert("op_id", opId);
                entry = map;
            }
        }
        m_log->answerNext(kPush, FakeReply::json(QVariantMap{{"failed_ops", failedOps}}));
        QCOMPARE(diagnosticOf([&] { b->sync(); }), diagnostic);
        QCOMPARE(b->outboxStates().value(opId), state);
        // The pull and the acknowledgement ran all the same.
        QCOMPARE(m_service->requestsTo(kAck).size(), 1);
        if (state == "pending") {
            // The scripted reply has been used, so the log now judges the operation itself and
            // accepts it. This shows that a pending operation really is sent again.
            b->sync();
            QCOMPARE(b->outboxStates().value(opId), QString("acked"));
        }
    }

    // Here the log itself refuses, with no scripted reply. B syncs first and so takes both the
    // phone number and the opening balance; C then offers a second client with the same phone and
    // a second opening, made before it had pulled anything.
    void serverRefusalsBecomeConflicts()
    {
        auto b = device("b");
        b->addClient("Bashir", "0700000002");
        const QString opening = b->addSafeEntry("Opening", 500, "Dollar");
        b->sync();
        auto c = device("c");
        const QString twin = c->addClient("Bashir's twin", "0700000002");
        const QString secondOpening = c->addSafeEntry("Opening", 700, "Dollar");
        c->sync(); // refusals that end as conflicts are no failure

        // Sorting by entity puts client before safe_entry, which fixes which row holds which code.
        // The codes are stored in lower case.
        const auto rows =
            c->query("SELECT entity, sync_state, error FROM change_log ORDER BY entity;");
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value("error").toString(), QString("client_phone_already_registered"));
        QCOMPARE(rows.at(1).value("error").toString(), QString("safe_opening_already_set"));
        for (const QVariantMap &row : rows)
            QCOMPARE(row.value("sync_state").toString(), QString("conflict"));
        // C's own refused opening is voided locally. Otherwise the pull of B's opening would leave
        // C with two openings, 500 and 700.
        QVERIFY(!c->query("SELECT voided_at FROM safe_entry WHERE entry_id = ?;", {secondOpening})
                     .first()
                     .value("voided_at")
                     .isNull());
        // C still holds B's opening, pulled from the service.
        QVERIFY(c->query("SELECT voided_at FROM safe_entry WHERE entry_id = ?;", {opening})
                    .first()
                    .value("voided_at")
                    .isNull());
        QCOMPARE(c->query("SELECT COUNT(*) AS n FROM conflict;").first().value("n").toLongLong(),
                 2LL);
        Q_UNUSED(twin);
    }

    // Three operations this ledger cannot hold among three it can: the three are applied, the
    // three wait in the conflict table, the cursor moves, the pull is acknowledged, the result
    // counts them and the sync centre's reader lists them. A replay meets them again without
    // making copies.
    void unappliablePulledOperationsAreSetAsideAndCounted()
    {
        // Builds a client creation that would apply as it stands. The workspace is a parameter so
        // that one call can make a payload that belongs elsewhere while the log still delivers it
        // to this workspace.
        auto client = [](const QString &id, const QString &name, const QString &ws) {
            return QVariantMap{{"op_id", "ok-" + id},
                               {"entity", "client"},
                               {"entity_id", id},
                               {"change_type", "create"},
                               {"device_id", "device-other"},
                               {"client_rev", 1},
                               {"payload", QVariantMap{{"client_id", id},
                                                       {"ws_id", ws},
                                                       {"full_name", name},
                                                       {"rev", 1},
                                                       {"created_at", "2026-03-01T00:00:00Z"},
                                                       {"updated_at", "2026-03-01T00:00:00Z"}}}};
        };
        m_log->append(m_ws, client("c1", "Ahmad", m_ws));
        // An entity this ledger does not know.
        m_log->append(m_ws, {{"op_id", "odd-1"},
                             {"entity", "gadget"},
                             {"entity_id", "g1"},
                             {"change_type", "create"},
                             {"device_id", "device-other"},
                             {"payload", QVariantMap{{"id", "g1"}}}});
        m_log->append(m_ws, client("c2", "Bashir", m_ws));
        // A known entity with nothing in it: a group whose list of transactions is empty.
        m_log->append(m_ws, {{"op_id", "odd-2"},
                             {"entity", "transaction_group"},
                             {"entity_id", "grp"},
                             {"change_type", "create"},
                             {"device_id", "device-other"},
                             {"payload", QVariantMap{{"transactions", QVariantList{}}}}});
        // A well-formed client except that its payload names another workspace. It must be refused
        // for that alone, or rows of one ledger could turn up in another.
        QVariantMap elsewhere = client("c9", "Elsewhere", "another-workspace");
        elsewhere.insert("op_id", "odd-3");
        m_log->append(m_ws, elsewhere);
        m_log->append(m_ws, client("c3", "Zahra", m_ws));

        auto b = device("b");
        const WorkspaceSyncResult result = b->syncCounted();
        QCOMPARE(result.setAside, 3);
        for (const char *name : {"Ahmad", "Bashir", "Zahra"})
            QVERIFY2(b->ledgerPicture().contains(name), name);
        QVERIFY(!b->ledgerPicture().contains("Elsewhere"));
        QCOMPARE(b->query("SELECT op_id FROM conflict ORDER BY op_id;").size(), 3);
        // The cursor moves past the set-aside operations as well. If it stopped at the first of
        // them, every later pass would pull the same operations again.
        QCOMPARE(b->cursor(), m_log->serverRevision(m_ws));
        QCOMPARE(m_log->acknowledged(m_ws, b->deviceId()).value_or(-1), m_log->serverRevision(m_ws));

        const QString ws = m_ws;
        auto read = [ws](Db &d) {
            return EncryptedDatabaseSyncV2LocalStatusReader::readFromDatabase(d, ws);
        };
        const SyncV2LocalQueueSnapshot snapshot = wait(b->database()->read(std::move(read)));
        QCOMPARE(snapshot.setAsideCount, qint64(3));
        QStringList listed;
        for (const SyncSetAsideOperation &op : snapshot.setAside) {
            // Entity, id and code are joined into one line each, and the list is sorted before
            // comparing, so the check does not depend on the order in which the reader returns
            // them.
            listed << op.entity + " " + op.entityId + " " + op.code;
            QVERIFY(op.setAsideAt.isValid());
        }
        listed.sort();
        QCOMPARE(listed, QStringList({"client c9 CLIENT_CREATE", "gadget g1 GADGET_CREATE",
                                      "transaction_group grp TRANSACTION_GROUP_CREATE"}));

        // The manual sync replays the history: they are met again and counted again, once each.
        QCOMPARE(b->syncCounted(true).setAside, 3);
        QCOMPARE(b->query("SELECT op_id FROM conflict;").size(), 3);
        // A pass from the cursor has nothing new to set aside.
        QCOMPARE(b->syncCounted().setAside, 0);
        // The signed-in device gets the same pull: its own client still goes up.
        clientA("Karim", "0700000005");
        QCOMPARE(wait(WorkspaceSyncService().syncNowWithResult()).setAside, 3);
        // Device A wrote exactly one operation, so a single acked state shows that the three bad
        // pulled operations did not hold up its push.
        QCOMPARE(statesA().values(), QStringList({"acked"}));
    }

    // Pulled operations pass the checks of a local write before they become rows. Five that no
    // form could have written sit among good ones: the good ones apply (a transaction whose
    // client comes later in the same pull included), the five are set aside each with its
    // reason, the cursor moves, and the sync centre's reader gives reasons the screen shows in
    // Dari.
    void pulledOperationsObeyTheLedgersRules()
    {
        // The id serves as both operation id and entity id, so an entry set aside can be
        // recognised later by a readable name such as bad-type.
        auto op = [](const QString &id, const QString &entity, const QVariantMap &payload) {
            return QVariantMap{{"op_id", id},           {"entity", entity},
                               {"entity_id", id},       {"change_type", "create"},
                               {"device_id", "device-other"}, {"client_rev", 1},
                               {"payload", payload}};
        };
        const QString ws = m_ws;
        auto client = [&](const QString &id, const QString &name) {
            return op(id, "client",
                      {{"client_id", id}, {"ws_id", ws}, {"full_name", name}, {"rev", 1},
                       {"created_at", "2026-03-01T00:00:00Z"},
                       {"updated_at", "2026-03-01T00:00:00Z"}});
        };
        // The defaults describe a valid deposit. Each bad case changes one value only, so the
        // reason given for it can come from nothing else.
        auto tx = [&](const QString &id, const QString &sender, const QVariant &amount,
                      const QString &type = "Deposit", const QString &currency = "Dollar") {
            return op(id, "transaction",
                      {{"tx_id", id}, {"ws_id", ws}, {"date_time", "2026-03-01T10:00:00.000Z"},
                       {"type", type}, {"sender_id", sender}, {"receiver_type", "Unspecified"},
                       {"sender_amount", amount}, {"sender_currency", currency},
                       {"commission_amount", 0.0}, {"status", "Confirmed"}, {"is_confirmed", 1},
                       {"money_route", "Safe"}, {"rev", 1},
                       {"created_at", "2026-03-01T10:00:00.000Z"},
                       {"updated_at", "2026-03-01T10:00:00.000Z"}});
        };
        m_log->append(m_ws, client("c1", "Ahmad"));
        m_log->append(m_ws, tx("good-1", "c1", 250.0));
        m_log->append(m_ws, tx("bad-type", "c1", 10.0, "Gift"));
        m_log->append(m_ws, tx("bad-currency", "c1", 10.0, "Deposit", "Dolar"));
        // No client called ghost appears anywhere in the pull. Compare good-2 below, whose client
        // does arrive, only later: a missing client may be held against an operation only once the
        // rest of the pull has been seen.
        m_log->append(m_ws, tx("bad-sender", "ghost", 10.0));
        m_log->append(m_ws, tx("bad-huge", "c1", 1e18));
        m_log->append(m_ws, tx("bad-negative", "c1", -50.0));
        m_log->append(m_ws, tx("good-2", "c2", 75.0)); // its client comes next
        m_log->append(m_ws, client("c2", "Bashir"));
        // The limit itself is allowed: an amount equal to kMaximum applies, while 1e18 above is
        // refused as too large.
        m_log->append(m_ws, tx("good-3", "c1", LedgerAmount::kMaximum));

        auto b = device("b");
        QCOMPARE(b->syncCounted().setAside, 5);
        // The three rows are good-1, good-2 and good-3. The next check looks for the bad ids by
        // name, so that a right total made of the wrong rows would still fail.
        QCOMPARE(b->query("SELECT tx_id FROM \"transaction\" ORDER BY tx_id;").size(), 3);
        QCOMPARE(b->query("SELECT tx_id FROM \"transaction\" WHERE tx_id LIKE 'bad-%';").size(),
                 0);
        QCOMPARE(b->cursor(), m_log->serverRevision(m_ws));
        QCOMPARE(m_log->acknowledged(m_ws, b->deviceId()).value_or(-1), m_log->serverRevision(m_ws));

        auto read = [ws](Db &d) {
            return EncryptedDatabaseSyncV2LocalStatusReader::readFromDatabase(d, ws);
        };
        const SyncV2LocalQueueSnapshot snapshot = wait(b->database()->read(std::move(read)));
        QCOMPARE(snapshot.setAsideCount, qint64(5));
        const AppLocalizations dari = *AppLocalizations::lookup("fa", "AF");
        QMap<QString, QString> shown;
        for (const SyncSetAsideOperation &op : snapshot.setAside)
            shown.insert(op.entityId, SyncTexts::setAsideReason(dari, op.reason));
        const QMap<QString, QString> expected{
            {"bad-type", QString::fromUtf8("نوع معامله شناخته\u200cشده نیست.")},
            {"bad-currency", QString::fromUtf8("ارز شناخته\u200cشده نیست.")},
            {"bad-sender", QString::fromUtf8("مشتری این تغییر در این دستگاه نیست.")},
            {"bad-huge", QString::fromUtf8("مبلغ بزرگ\u200cتر از حدی است که دفتر نگه می\u200cدارد.")},
            {"bad-negative", QString::fromUtf8("مبلغ منفی است.")}};
        // Comparing the whole map catches a wrong reason, a missing entry and an extra one alike.
        QCOMPARE(shown, expected);
    }

    // 2,500 pending operations go up in lots of 1,000: three pushes, every operation in exactly
    // one of them and acknowledged once. When the second push fails, the first lot stays
    // recorded and the rest stays pending for the next pass.
    void pushGoesUpInLots_data()
    {
        QTest::addColumn<bool>("secondFails");
        QTest::newRow("three lots") << false;
        QTest::newRow("second push fails") << true;
    }
    void pushGoesUpInLots()
    {
        QFETCH(bool, secondFails);
        auto b = device("b");
        seedOperations(*b, 2500);
        // Only the number of operations is lowered. The limit in bytes stays at its default, and
        // the exact sizes checked below rely on it not cutting a lot sooner.
        b->environment().pushLotOperations = 1000;
        if (secondFails)
            m_log->answerAfter(kPush, 1, FakeReply::raw("busy", 503));
        m_service->clearRequests();

        QCOMPARE(diagnosticOf([&b] { b->sync(); }),
                 QString(secondFails ? "PUSH-503-UNSPECIFIED" : "no failure"));
        const QList<RecordedRequest> pushes = m_service->requestsTo(kPush);
        // A failed push ends the pushing for that pass. The third lot is not attempted, so 2
        // requests are recorded and not 3.
        QCOMPARE(pushes.size(), secondFails ? 2 : 3);
        QList<QStringList> lots;
        for (const RecordedRequest &push : pushes) {
            // A lot must also fit the largest body the service takes, whatever the operation count
            // allows.
            QVERIFY(push.body.size() < FakeService::kMaxBodyBytes);
            QStringList ids;
            for (const QVariant &op : push.jsonObject().value("ops").toList())
                ids << op.toMap().value("op_id").toString();
            lots << ids;
        }
        QCOMPARE(lots.at(0).size(), 1000);
        QCOMPARE(lots.at(1).size(), 1000);
        const QMap<QString, QString> states = b->outboxStates();
        QCOMPARE(states.size(), 2500);
        if (!secondFails) {
            QCOMPARE(lots.at(2).size(), 500);
            QSet<QString> distinct;
            for (const QStringList &lot : lots)
                distinct.unite(QSet<QString>(lot.begin(), lot.end()));
            // The lots hold 1000, 1000 and 500 ids. If an id were in two lots, the set would have
            // fewer than 2500; together with the next line this shows that each outbox row went up
            // exactly once.
            QCOMPARE(distinct.size(), 2500);
            QCOMPARE(QSet<QString>(states.keyBegin(), states.keyEnd()), distinct);
            QCOMPARE(m_log->entries(m_ws).size(), 2500);
            for (const QString &state : states)
                QCOMPARE(state, QString("acked"));
            return;
        }
        // The second lot was sent too, but its reply was an error, so only the ids of the first
        // may be acked. Marking a lot before its reply arrives would break this check.
        for (auto it = states.cbegin(); it != states.cend(); ++it)
            QCOMPARE(it.value(), QString(lots.at(0).contains(it.key()) ? "acked" : "pending"));
        QCOMPARE(m_log->entries(m_ws).size(), 1000);

        // The next pass sends only what is pending, and the log holds each operation once.
        m_service->clearRequests();
        b->sync();
        int sent = 0;
        for (const RecordedRequest &push : m_service->requestsTo(kPush))
            sent += push.jsonObject().value("ops").toList().size();
        // The remaining 2500 - 1000 = 1500 operations and no more: those already acknowledged are
        // not sent a second time.
        QCOMPARE(sent, 1500);
        QCOMPARE(m_log->entries(m_ws).size(), 2500);
        for (const QString &state : b->outboxStates())
            QCOMPARE(state, QString("acked"));
    }

    // A pass tells where it is: each push lot as k of n, the pull's bytes up to its length,
    // the pulled operations applied up to their total, and idle once the drain ends.
    void passTellsWhereItIs()
    {
        auto b = device("b");
        seedOperations(*b, 2500);
        b->environment().pushLotOperations = 1000;
        QList<WorkspaceSyncProgress> told;
        // Every report is kept in order, so that the last one of each step and the last of all can
        // be examined once the pass is over.
        b->environment().progress = [&told](const WorkspaceSyncProgress &p) { told << p; };
        b->sync();

        using Step = WorkspaceSyncProgress::Step;
        QStringList lots;
        std::optional<WorkspaceSyncProgress> received;
        std::optional<WorkspaceSyncProgress> applied;
        for (const WorkspaceSyncProgress &p : std::as_const(told)) {
            // Each push report gives its lot and the total, so all of them are kept. For receiving
            // and applying only the latest is kept, since the end value is what must reach the
            // total.
            if (p.step == Step::pushing)
                lots << QStringLiteral("%1/%2").arg(p.lot).arg(p.lots);
            if (p.step == Step::receiving)
                received = p;
            if (p.step == Step::applying)
                applied = p;
        }
        // The total is known from the start: 2500 operations in lots of 1000 are announced as 3
        // before the first is sent.
        QCOMPARE(lots, QStringList({"1/3", "2/3", "3/3"}));
        QVERIFY(received);
        QVERIFY(received->length > 0);
        QCOMPARE(received->received, received->length);
        QVERIFY(applied);
        // The log holds only what this device has just pushed. Its own 2500 operations come back
        // in the pull and count as applied, which is why the total is not 0.
        QCOMPARE(applied->applied, qint64(2500));
        QCOMPARE(applied->total, qint64(2500));
        QVERIFY(!told.isEmpty());
        QCOMPARE(told.last().step, Step::idle);
    }

    // A lot is sized by the rate the line showed: on a slow line it takes about the target
    // time (a cut loses little), never less than the smallest lot, never over the cap.
    void pushLotFollowsTheLineRate_data()
    {
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("tookMs");
        QTest::addColumn<qint64>("expected");
        // The cap is both the upper limit handed to the function and the expected result wherever
        // the line is fast or cannot be measured.
        const qint64 cap = WorkspaceSyncService::DefaultPushLotBytes;
        // 1 MiB in 4.2 s is 250 kB/s: the next lot is what that line moves in 10 s.
        QTest::newRow("250 kB/s") << qint64(1048576) << qint64(4194) << qint64(2500181);
        // At this rate 10 seconds would move 104,857,600 bytes, so the cap decides.
        QTest::newRow("fast line") << qint64(1048576) << qint64(100) << cap;
        // Zero milliseconds gives no rate and could not be divided by, so the cap is used.
        QTest::newRow("too quick to measure") << qint64(1048576) << qint64(0) << cap;
        // 65,536 bytes in 60 seconds is about 10,922 bytes in 10 seconds. That is under the
        // smallest lot, so the smallest lot is used and the target time is given up.
        QTest::newRow("very slow line") << qint64(65536) << qint64(60000)
                                        << WorkspaceSyncService::MinPushLotBytes;
    }
    void pushLotFollowsTheLineRate()
    {
        QFETCH(qint64, sent);
        QFETCH(qint64, tookMs);
        QFETCH(qint64, expected);
        const qint64 next = WorkspaceSyncService::nextPushLotBytes(
            sent, tookMs, WorkspaceSyncService::DefaultPushLotBytes);
        // In the first row 1,048,576 x 10,000 / 4,194 is 2,500,181 after rounding down. Sending
        // that many bytes at the same rate takes 9,999 ms, just inside the target. The check below
        // leaves out the smallest lot, which may take longer than the target by design.
        QCOMPARE(next, expected);
        // At the measured rate the next lot stays within the target time.
        if (tookMs > 0 && next > WorkspaceSyncService::MinPushLotBytes)
            QVERIFY(next * tookMs / sent <= WorkspaceSyncService::PushLotTargetMs);
    }

    // Lots are cut by the bytes of each operation's wire form; one operation larger than a lot
    // goes up alone.
    void oversizeOperationGoesAlone()
    {
        auto b = device("b");
        const QString ahmad = b->addClient("Ahmad", "0700000001");
        for (int i = 0; i < 6; ++i)
            b->addTransaction(ahmad, 10 + i, "Dollar");
        // The large operation is placed between small ones, so the lot being filled has to be
        // closed before it and a new one opened after it. That is why at least three pushes are
        // expected.
        b->updateRow("client", ahmad, {{"address", QString(40000, 'x')}});
        for (int i = 0; i < 3; ++i)
            b->addTransaction(ahmad, 20 + i, "Dollar");
        const qint64 lotBytes = 8 * 1024;
        b->environment().pushLotBytes = lotBytes;
        m_service->clearRequests();
        b->sync();

        const QList<RecordedRequest> pushes = m_service->requestsTo(kPush);
        QVERIFY(pushes.size() >= 3);
        int sent = 0;
        int alone = 0;
        for (const RecordedRequest &push : pushes) {
            const QVariantList ops = push.jsonObject().value("ops").toList();
            sent += ops.size();
            // Any body over the limit has to be the single large update. The small operations must
            // have been cut into lots that stay within 8 KiB, the rest of the request body
            // included.
            if (push.body.size() <= lotBytes)
                continue;
            ++alone;
            QCOMPARE(ops.size(), 1);
            QCOMPARE(ops.first().toMap().value("entity_id").toString(), ahmad);
            QCOMPARE(ops.first().toMap().value("change_type").toString(), QString("update"));
        }
        QCOMPARE(alone, 1);
        // Counting over all pushes shows that the cutting neither dropped an operation nor sent
        // one twice.
        QCOMPARE(sent, b->outboxStates().size());
        for (const QString &state : b->outboxStates())
            QCOMPARE(state, QString("acked"));
        // The address arrives at its full length: an operation larger than a lot is sent whole and
        // is not shortened to fit.
        QCOMPARE(m_log->row(m_ws, "client", ahmad)->value("address").toString().size(), 40000);
    }

    void pushCarriesTheOutboxInWireForm()
    {
        const QString ahmad = clientA("Ahmad", "0700000001");
        syncA();
        const QList<RecordedRequest> pushes = m_service->requestsTo(kPush);
        QCOMPARE(pushes.size(), 1);
        const RecordedRequest &push = pushes.first();
        QVERIFY(push.header("authorization").startsWith("Bearer "));
        QCOMPARE(push.header("content-type"), QByteArray("application/json"));
        const QVariantMap body = push.jsonObject();
        QCOMPARE(body.value("ws_id").toString(), m_ws);
        // The device is named in the body and in a header, and the two must agree.
        QCOMPARE(body.value("device_id").toString(),
                 QString::fromUtf8(push.header("x-accountant-device-id")));
        QCOMPARE(body.value("last_server_rev"), QVariant(0LL));
        const QVariantList ops = body.value("ops").toList();
        QCOMPARE(ops.size(), statesA().size());
        const QVariantMap first = ops.first().toMap();
        // The same number of keys, and each expected key present, means that the operation has
        // exactly the wire keys and no local column such as a sync state slips in.
        QCOMPARE(QStringList(first.keys()).size(), ChangeLogOp::wireKeys().size());
        for (const QString &key : ChangeLogOp::wireKeys())
            QVERIFY2(first.contains(key), qPrintable(key));
        QCOMPARE(first.value("entity").toString(), QString("client"));
        QCOMPARE(first.value("entity_id").toString(), ahmad);
        // The pull asked from the cursor, which was still 0; the second pass asks from the
        // server revision the first one saved.
        QCOMPARE(m_service->requestsTo(kPull).first().jsonObject().value("last_server_rev"),
                 QVariant(0LL));
        syncA();
        QCOMPARE(m_service->requestsTo(kPull).last().jsonObject().value("last_server_rev"),
                 QVariant(m_log->serverRevision(m_ws)));
    }

    void emptyOutboxStillPullsAndAcknowledges()
    {
        clientA("Ahmad", "0700000001");
        syncA();
        auto b = device("b");
        // A's requests were recorded by the same service, so they are cleared to make the counts
        // below B's alone.
        m_service->clearRequests();
        b->sync();
        QVERIFY(m_service->requestsTo(kPush).isEmpty());
        QCOMPARE(m_service->requestsTo(kPull).size(), 1);
        const QList<RecordedRequest> acks = m_service->requestsTo(kAck);
        QCOMPARE(acks.size(), 1);
        const QVariantMap ack = acks.first().jsonObject();
        QCOMPARE(ack.value("ws_id").toString(), m_ws);
        QCOMPARE(ack.value("device_id").toString(), b->deviceId());
        // B sent nothing, yet it must still report the revision it has reached, and save the same
        // value as its cursor.
        QCOMPARE(ack.value("server_rev").toLongLong(), m_log->serverRevision(m_ws));
        QCOMPARE(acks.first().header("x-accountant-device-id"), b->deviceId().toUtf8());
        QCOMPARE(b->cursor(), m_log->serverRevision(m_ws));
    }

    void lostAcknowledgedRowIsPulledAgainFromTheStart()
    {
        auto b = device("b");
        const QString bashir = b->addClient("Bashir", "0700000002");
        b->sync();
        // The cursor must have left 0 first; otherwise a pull from 0 further down would prove
        // nothing.
        QVERIFY(b->cursor() > 0);
        // The rows are deleted directly in the database, so no operation is written and the outbox
        // still says the client was acknowledged. That contradiction is what the next pass has to
        // notice.
        b->execute("DELETE FROM client_account_period;");
        b->execute("DELETE FROM client;");
        m_service->clearRequests();
        b->sync();
        QCOMPARE(m_service->requestsTo(kPull).first().jsonObject().value("last_server_rev"),
                 QVariant(0LL));
        QCOMPARE(b->query("SELECT client_id FROM client;").first().value("client_id").toString(),
                 bashir);
    }

    void callersShareOneDrain()
    {
        clientA("Ahmad", "0700000001");
        // Both calls are made before either is waited for, so the second finds a drain under way
        // and joins it. One push request for the two callers shows that the operation was not sent
        // twice.
        auto first = watchTask(WorkspaceSyncService().syncNow());
        auto second = watchTask(WorkspaceSyncService().syncNow());
        settle(first, 20000);
        settle(second, 20000);
        first->get();
        second->get();
        QCOMPARE(m_service->requestsTo(kPush).size(), 1);

        // A replay asked while a drain runs makes that drain pull once more, from the start.
        m_service->clearRequests();
        clientA("Bashir", "0700000002");
        auto running = watchTask(WorkspaceSyncService().syncNow());
        auto replay = watchTask(WorkspaceSyncService().syncNow(true));
        settle(running, 20000);
        settle(replay, 20000);
        const QList<RecordedRequest> pulls = m_service->requestsTo(kPull);
        QCOMPARE(pulls.size(), 2);
        // The first pull belongs to the drain already running and starts from the saved cursor,
        // which the first half of this test moved past 0. Only the extra pull starts from the
        // beginning.
        QVERIFY(pulls.first().jsonObject().value("last_server_rev").toLongLong() > 0);
        QCOMPARE(pulls.last().jsonObject().value("last_server_rev"), QVariant(0LL));
    }
};

// Supplies a main() with a core application and no GUI, which is enough for the event loop that
// the waits and processEvents depend on.
QTEST_GUILESS_MAIN(tst_WorkspaceSyncService)
#include "tst_workspace_sync_service.moc"
