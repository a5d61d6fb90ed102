/*
 * Drives the apply of pulled sync operations against in-memory ledgers and checks the rows, the
 * cursor and the conflict table afterwards. The helpers build payloads and wrap them as
 * operations; applyOps encodes them to an answer and applies it in one transaction, while the
 * spool tests feed the same kind of answer through a sealed file. Order matters inside a test:
 * seeds come first, and outbox entries or direct updates then set up the local state that the next
 * pull meets. A bad operation ends in the conflict table, a bad answer in a
 * WorkspaceSyncException.
 */
#include "local/db.h"
#include "local/repos/outbox_repo.h"
#include "support/db_dump.h"
#include "support/test_database.h"
#include "sync/pull_answer_spool.h"
#include "sync/workspace_sync_apply.h"
#include "sync/workspace_sync_exception.h"
#include "sync/workspace_sync_service.h"
#include "utils/json_codec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kWs = QStringLiteral("ws-1");
// The device the apply runs as. An operation carrying this id can count as the device's own echo;
// op() gives another id unless told otherwise.
const QString kDevice = QStringLiteral("device-self");

// Gives a fresh ledger that already holds the ws-1 row, the workspace that the payload builders
// below name in "ws_id".
std::unique_ptr<Db> workspaceDb()
{
    auto db = TestDatabase::memoryDb();
    db->execute("INSERT INTO workspace (ws_id, display_name, created_at, updated_at) VALUES "
                "(?, 'Karim', '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z');",
                {kWs});
    return db;
}

// Dates are fixed and the revision defaults to 1, so a test that wants a newer state of the same
// client passes a higher rev.
QVariantMap clientPayload(const QString &id, const QString &name, qlonglong rev = 1)
{
    return {{"client_id", id},
            {"ws_id", kWs},
            {"full_name", name},
            {"rev", rev},
            {"created_at", "2026-03-01T10:00:00.000Z"},
            {"updated_at", "2026-03-01T10:00:00.000Z"}};
}

// A confirmed deposit over the Safe route with no commission: the safe entry it leads to therefore
// has the full sender amount, as the test with 250.0 relies on.
QVariantMap transactionPayload(const QString &id, const QString &sender, double amount,
                               qlonglong rev = 1)
{
    return {{"tx_id", id},
            {"ws_id", kWs},
            {"date_time", "2026-03-01T10:00:00.000Z"},
            {"type", "Deposit"},
            {"sender_id", sender},
            {"receiver_type", "Unspecified"},
            {"sender_amount", amount},
            {"sender_currency", "Dollar"},
            {"commission_amount", 0.0},
            {"status", "Confirmed"},
            {"is_confirmed", true},
            {"money_route", "Safe"},
            {"rev", rev},
            {"created_at", "2026-03-01T10:00:00.000Z"},
            {"updated_at", "2026-03-01T10:00:00.000Z"}};
}

// Wraps a payload the way the service sends it. The payload is a QVariant and not a map, so that a
// test can also send text in its place.
QVariantMap op(const QString &opId, const QString &entity, const QString &entityId,
               const QString &changeType, const QVariant &payload,
               const QString &device = QStringLiteral("device-other"))
{
    QVariantMap map{{"op_id", opId},         {"entity", entity},
                    {"entity_id", entityId}, {"change_type", changeType},
                    {"device_id", device},   {"payload", payload}};
    // client_rev repeats the payload's own revision. A text payload, or a map without "rev" such
    // as the void of a setting, goes out without the key.
    if (payload.typeId() == QMetaType::QVariantMap && payload.toMap().contains("rev"))
        map.insert("client_rev", payload.toMap().value("rev"));
    return map;
}

// Through the answer's text, as the pass reads it: decoded while it is applied.
PulledApplyResult applyOps(Db &db, const QVariantList &ops, qlonglong serverRev = 7,
                           const QSet<QString> &unresolved = {})
{
    const QByteArray answer =
        JsonCodec::encode(QVariantMap{{"server_rev", serverRev}, {"ops", ops}});
    // One transaction spans the whole answer, so an exception out of the apply takes back every
    // row it wrote together with the cursor.
    return db.transaction([&](Db &t) {
        return WorkspaceSyncApply::applyPulledAnswer(t, answer, kWs, kDevice, unresolved, 0);
    });
}

// Reads the saved revision from the database anew on each call, so a check sees what the last
// apply really stored.
qlonglong cursor(Db &db)
{
    return OutboxRepo(db).lastServerRevision(kWs);
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name with _data adds; the rows
// reach it through QFETCH by column name.
class tst_WorkspaceSyncApply : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rule behind the rows: without a local revision, or with a lower one, the operation still
    // has to be written; with a higher one it is already covered. At equal revisions the change
    // type decides: a void needs the row deleted, a restore needs it live, and an update is
    // covered even when the row is deleted.
    void localEchoRepresentsOperation_data()
    {
        QTest::addColumn<QString>("changeType");
        QTest::addColumn<QVariant>("localRevision"); // invalid: no local revision
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<qlonglong>("operationRevision");
        QTest::addColumn<bool>("represents");
        QTest::newRow("no local revision") << "update" << QVariant() << false << 1LL << false;
        QTest::newRow("local behind") << "update" << QVariant(1LL) << false << 2LL << false;
        QTest::newRow("local ahead") << "void" << QVariant(3LL) << false << 2LL << true;
        QTest::newRow("equal update") << "update" << QVariant(2LL) << true << 2LL << true;
        QTest::newRow("equal void, deleted") << "void" << QVariant(2LL) << true << 2LL << true;
        QTest::newRow("equal void, live") << "void" << QVariant(2LL) << false << 2LL << false;
        QTest::newRow("equal restore, live") << "restore" << QVariant(2LL) << false << 2LL << true;
        QTest::newRow("equal restore, deleted")
            << "restore" << QVariant(2LL) << true << 2LL << false;
    }
    void localEchoRepresentsOperation()
    {
        QFETCH(QString, changeType);
        QFETCH(QVariant, localRevision);
        QFETCH(bool, deleted);
        QFETCH(qlonglong, operationRevision);
        QFETCH(bool, represents);
        // An invalid QVariant would turn into 0 through toLongLong, which is a revision like
        // another, so the missing one is mapped to nullopt by hand.
        const std::optional<qlonglong> local =
            localRevision.isValid() ? std::optional<qlonglong>(localRevision.toLongLong())
                                    : std::nullopt;
        QCOMPARE(WorkspaceSyncService::localEchoRepresentsOperation(changeType, local, deleted,
                                                                    operationRevision),
                 represents);
    }

    void smallReaders()
    {
        // The echo is complete when the expected ids are found among those present; extra ones
        // such as "c" do no harm. The third case has its single id present and is still refused,
        // since one leg is no group.
        QVERIFY(WorkspaceSyncService::transactionGroupEchoIsComplete({"a", "b"}, {"a", "b", "c"}));
        QVERIFY(!WorkspaceSyncService::transactionGroupEchoIsComplete({"a", "b"}, {"a"}));
        QVERIFY(!WorkspaceSyncService::transactionGroupEchoIsComplete({"a"}, {"a"}));

        QVariantMap payload{{"a", true}, {"b", false}, {"c", "true"}, {"d", 2}};
        // Works in place: real booleans become the integers 1 and 0, while the text "true" stays
        // text, because the type is looked at and not the wording.
        WorkspaceSyncService::normalizeSqlitePayloadValues(payload);
        QCOMPARE(payload.value("a"), QVariant(1LL));
        QCOMPARE(payload.value("b"), QVariant(0LL));
        QCOMPARE(payload.value("c"), QVariant("true"));

        // Fractions are cut off and not rounded, so 4.9 gives 4, and digits in text are accepted.
        // Negative numbers, words and null give no revision instead of 0 or an error.
        QCOMPARE(WorkspaceSyncApply::optionalRevision(QVariant(4.9)), std::optional<qlonglong>(4));
        QCOMPARE(WorkspaceSyncApply::optionalRevision(QVariant("12")),
                 std::optional<qlonglong>(12));
        QCOMPARE(WorkspaceSyncApply::optionalRevision(QVariant(-1LL)), std::nullopt);
        QCOMPARE(WorkspaceSyncApply::optionalRevision(QVariant("x")), std::nullopt);
        QCOMPARE(WorkspaceSyncApply::optionalRevision(QVariant()), std::nullopt);

        // The id is trimmed, then joined to the entity with a NUL character. With a plain join,
        // the pairs "ab" + "c" and "a" + "bc" would give one and the same key.
        QCOMPARE(WorkspaceSyncApply::domainEntityKey("client", "  c1 "),
                 QString("client") + QChar(u'\0') + "c1");
        // The stored payload is JSON text and must hold an object. An array or broken text gives
        // an empty optional, so callers have to test the result before they use it.
        QCOMPARE(WorkspaceSyncApply::localOperationPayload(QVariant("{\"a\":1}"))->value("a"),
                 QVariant(1LL));
        QVERIFY(!WorkspaceSyncApply::localOperationPayload(QVariant("[1]")));
        QVERIFY(!WorkspaceSyncApply::localOperationPayload(QVariant("{bad")));

        // The second argument is the fallback: "42" gives 42 and 9.7 is cut to 9, but "abc" and a
        // null value both give the 5 that was passed in.
        QCOMPARE(WorkspaceSyncService::revision(QVariant("42"), 5), 42LL);
        QCOMPARE(WorkspaceSyncService::revision(QVariant("abc"), 5), 5LL);
        QCOMPARE(WorkspaceSyncService::revision(QVariant(9.7), 5), 9LL);
        QCOMPARE(WorkspaceSyncService::revision(QVariant(), 5), 5LL);
    }

    void clientCreateInsertsOrUpdatesAndGivesAPeriod()
    {
        auto db = workspaceDb();
        QVariantMap payload = clientPayload("c1", "Ahmad");
        // Two keys beyond what clientPayload sends and a boolean: none of them may keep the row
        // from being written, as the queries below check.
        payload.insert("password_hash", "pbkdf2_sha256$1$x$y");
        payload.insert("favourite_colour", "blue");
        payload.insert("username_generated", true);
        const PulledApplyResult result =
            applyOps(*db, {op("o1", "client", "c1", "create", payload)});
        // The flags tell the caller what to refresh. A client alone changes the workspace and
        // leaves the transactions flag down.
        QVERIFY(result.workspaceChanged);
        QVERIFY(!result.transactionsChanged);
        QCOMPARE(cursor(*db), 7LL);

        const auto row = db->queryOne("SELECT * FROM client WHERE client_id = 'c1';");
        QVERIFY(row);
        QCOMPARE(row->value("full_name").toString(), QString("Ahmad"));
        // No operation in the pull brings a period. The apply opens one itself, with an id made
        // from the client's: c1 gives period:c1:initial, so a later operation on that period finds
        // the same row.
        QCOMPARE(row->value("current_period_id").toString(), QString("period:c1:initial"));
        // The payload's true is stored as the integer 1, SQLite having no boolean type of its own.
        QCOMPARE(row->value("username_generated"), QVariant(1LL));
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM client_account_period WHERE period_id = "
                            "'period:c1:initial' AND status = 'Active';")
                     .toLongLong(),
                 1LL);

        // The same id again updates the row in place.
        applyOps(*db, {op("o2", "client", "c1", "create", clientPayload("c1", "Ahmad Shah", 2))});
        QCOMPARE(db->scalar("SELECT full_name FROM client WHERE client_id = 'c1';").toString(),
                 QString("Ahmad Shah"));
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM client;").toLongLong(), 1LL);
    }

    // A history pulled again from the start (the replay after a lifecycle change) passes a
    // period through its earlier states. A client archived twice once had another period
    // active: written back to that state the row would be a second active period beside the
    // one active now, which the ledger refuses. Each row keeps its newer state instead, and the
    // whole history is applied, nothing set aside.
    void replayedPeriodHistoryKeepsEachPeriodsNewerState()
    {
        auto db = workspaceDb();
        // Builds one state of a period; id, status and revision are what the history below varies,
        // and the revision decides which state is the newer one.
        const auto period = [](const QString &id, const QString &status, qlonglong rev) {
            return QVariantMap{{"period_id", id},
                               {"ws_id", kWs},
                               {"client_id", "c1"},
                               {"status", status},
                               {"opened_at", "2026-03-01T10:00:00.000Z"},
                               {"closing_balances", QVariantMap()},
                               {"transaction_count", 0},
                               {"rev", rev},
                               {"created_at", "2026-03-01T10:00:00.000Z"},
                               {"updated_at", "2026-03-01T10:00:00.000Z"}};
        };
        QVariantMap client = clientPayload("c1", "Karim");
        const QVariantList history = {
            op("o1", "client", "c1", "create", client),
            // First archive: the initial period set aside, p1 opened.
            op("o2", "client_account_period", "period:c1:initial", "update",
               period("period:c1:initial", "Archived", 2)),
            op("o3", "client_account_period", "p1", "create", period("p1", "Active", 1)),
            // Second archive: p1 set aside, p2 opened.
            op("o4", "client_account_period", "p1", "update", period("p1", "Archived", 2)),
            op("o5", "client_account_period", "p2", "create", period("p2", "Active", 1)),
        };
        // Pulled as it happened, one change after another.
        for (const QVariant &one : history)
            QCOMPARE(applyOps(*db, {one}).setAside, 0);

        // The whole history comes again in one answer. At o3, p1 is stored as Archived at revision
        // 2 and the operation says Active at revision 1: writing it would set p1 active beside p2.
        // The lower revision loses, so p1 stays archived, and o4 at revision 2 agrees with what is
        // stored.
        const PulledApplyResult replay = applyOps(*db, history, 9);
        QCOMPARE(replay.setAside, 0);
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM conflict;").toLongLong(), 0LL);
        // Older states that were passed over do not hold the cursor back: it stands at the
        // answer's revision 9.
        QCOMPARE(cursor(*db), 9LL);
        QCOMPARE(db->query("SELECT period_id, status FROM client_account_period ORDER BY period_id;"),
                 (QList<QVariantMap>{{{"period_id", "p1"}, {"status", "Archived"}},
                                     {{"period_id", "p2"}, {"status", "Active"}},
                                     {{"period_id", "period:c1:initial"}, {"status", "Archived"}}}));

        // Newer states are written: p1 restored, the empty p2 set aside.
        QCOMPARE(applyOps(*db, {op("o6", "client_account_period", "p2", "update",
                                   period("p2", "Archived", 2)),
                               op("o7", "client_account_period", "p1", "update",
                                   period("p1", "Active", 3))})
                     .setAside,
                 0);
        // The order in that answer matters: o6 (revision 2 over 1) archives p2 before o7 (revision
        // 3 over 2) makes p1 active, so there is no moment with two active periods.
        QCOMPARE(db->scalar("SELECT period_id FROM client_account_period WHERE status = 'Active';")
                     .toString(),
                 QString("p1"));
    }

    void transactionIsLinkedAndReachesTheSafe()
    {
        auto db = workspaceDb();
        // The client stands first in the answer, because its create opens the period that the
        // transaction is then linked to.
        const PulledApplyResult result = applyOps(
            *db, {op("o1", "client", "c1", "create", clientPayload("c1", "Ahmad")),
                  op("o2", "transaction", "t1", "create", transactionPayload("t1", "c1", 250.0))});
        QVERIFY(result.transactionsChanged);
        QCOMPARE(db->scalar("SELECT is_confirmed FROM \"transaction\" WHERE tx_id = 't1';"),
                 QVariant(1LL));
        // The cash entry is derived from the transaction, with an id made from its tx_id: t1 gives
        // tx:t1:cash. That fixed id lets a later change of t1 find the entry again.
        QCOMPARE(db->scalar("SELECT amount FROM safe_entry WHERE entry_id = 'tx:t1:cash' AND "
                            "voided_at IS NULL;")
                     .toDouble(),
                 250.0);
        // The link is a row of its own and names the client's current period at this point, here
        // the initial one.
        QCOMPARE(db->scalar("SELECT period_id FROM transaction_client_period WHERE tx_id = 't1';")
                     .toString(),
                 QString("period:c1:initial"));

        // A pulled void soft-deletes the row and takes its cash out of the safe.
        QVariantMap voided = transactionPayload("t1", "c1", 250.0, 2);
        voided.insert("deleted_at", "2026-03-02T10:00:00.000Z");
        voided.insert("voided_at", "2026-03-02T10:00:00.000Z");
        // Revision 2 is above the stored 1, and the payload carries its own deletion time, which
        // must reach the row unchanged and not be replaced by the present time.
        applyOps(*db, {op("o3", "transaction", "t1", "void", voided)});
        QCOMPARE(
            db->scalar("SELECT deleted_at FROM \"transaction\" WHERE tx_id = 't1';").toString(),
            QString("2026-03-02T10:00:00.000Z"));
        // The entry is not removed: it stays in the table with voided_at set, which is why the
        // earlier query for the live amount asks for voided_at IS NULL.
        QVERIFY(!db->scalar("SELECT voided_at FROM safe_entry WHERE entry_id = 'tx:t1:cash';")
                     .isNull());
    }

    void voidsChangeOnlyWhatTheyCarry()
    {
        auto db = workspaceDb();
        const QVariantMap entry{{"entry_id", "e1"},
                                {"ws_id", kWs},
                                {"safe_id", "safe:ws-1"},
                                {"currency", "Dollar"},
                                {"direction", "In"},
                                {"amount", 10.0},
                                {"kind", "ManualAdd"},
                                {"status", "Confirmed"},
                                {"rev", 1},
                                {"created_at", "2026-03-01T00:00:00Z"},
                                {"updated_at", "2026-03-01T00:00:00Z"}};
        const QVariantMap setting{{"key", "k"}, {"value", "v"}, {"updated_at", "2026-03-01"}};
        applyOps(*db, {op("o1", "safe_entry", "e1", "create", entry),
                       op("o2", "app_setting", "k", "create", setting)});
        // The answer names the account safe:ws-1 in the entry but brings no operation for the
        // account itself; the row must nevertheless exist, exactly once.
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM safe_account WHERE safe_id = 'safe:ws-1';")
                     .toLongLong(),
                 1LL);

        // Without "deleted_at": now; "rev" copied because present, "voided_at" left alone.
        applyOps(*db,
                 {op("o3", "safe_entry", "e1", "void", QVariantMap{{"entry_id", "e1"}, {"rev", 2}}),
                  op("o4", "app_setting", "k", "void", QVariantMap{{"key", "k"}})});
        const auto row = db->queryOne("SELECT * FROM safe_entry WHERE entry_id = 'e1';");
        QVERIFY(!row->value("deleted_at").isNull());
        QVERIFY(row->value("voided_at").isNull());
        QCOMPARE(row->value("rev"), QVariant(2LL));
        // The void carried no "updated_at", so the old value stays as it was, in the form in which
        // the create sent it.
        QCOMPARE(row->value("updated_at").toString(), QString("2026-03-01T00:00:00Z"));
        // A voided setting is deleted outright, unlike the safe entry above, whose row stays and
        // is marked.
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM app_setting;").toLongLong(), 0LL);

        // A void of a row this database never had creates nothing.
        applyOps(*db, {op("o5", "client", "ghost", "void", QVariantMap{{"client_id", "ghost"}})});
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM client;").toLongLong(), 0LL);
    }

    // The expected code is the entity and the change type in capitals, joined by an underscore:
    // "client" with "merge" gives CLIENT_MERGE. An unknown entity follows the same rule, so
    // "gadget" gives GADGET_CREATE.
    void unappliableOperationsAreSetAside_data()
    {
        QTest::addColumn<QVariant>("operation");
        QTest::addColumn<QString>("code");
        // Right in every field but the workspace: a row of ws-2 must not enter the ledger while
        // ws-1 is being pulled.
        QVariantMap foreign = clientPayload("c9", "Other");
        foreign.insert("ws_id", "ws-2");
        QTest::newRow("another workspace")
            << QVariant(op("bad", "client", "c9", "update", foreign)) << "CLIENT_UPDATE";
        QTest::newRow("unknown entity")
            << QVariant(op("bad", "gadget", "g1", "create", QVariantMap{{"id", "g1"}}))
            << "GADGET_CREATE";
        // Together with the next row this fixes the size of a group: one leg is refused and three
        // are refused as well.
        QTest::newRow("group of one")
            << QVariant(op("bad", "transaction_group", "g1", "create",
                           QVariantMap{{"transactions",
                                        QVariantList{transactionPayload("t8", "c1", 5.0)}}}))
            << "TRANSACTION_GROUP_CREATE";
        QTest::newRow("group of three")
            << QVariant(op("bad", "transaction_group", "g1", "create",
                           QVariantMap{{"transactions",
                                        QVariantList{transactionPayload("t7", "c1", 5.0),
                                                     transactionPayload("t8", "c1", 5.0),
                                                     transactionPayload("t9", "c1", 5.0)}}}))
            << "TRANSACTION_GROUP_CREATE";
        QTest::newRow("missing key")
            << QVariant(op("bad", "client", "c9", "create", QVariantMap{{"full_name", "No id"}}))
            << "CLIENT_CREATE";
        QTest::newRow("payload not an object")
            << QVariant(op("bad", "client", "c9", "create", QVariant("text"))) << "CLIENT_CREATE";
        QTest::newRow("row the schema refuses")
            << QVariant(op("bad", "safe_entry", "e1", "create",
                           QVariantMap{{"entry_id", "e1"}, {"currency", "Gold"}}))
            << "SAFE_ENTRY_CREATE";
        // SQLite takes the leading digits when it adds up text, so "1000abc" would count as 1000
        // in a sum. The amount has to be refused before it is stored.
        QVariantMap textAmount = transactionPayload("t6", "c1", 0);
        textAmount.insert("sender_amount", "1000abc");
        QTest::newRow("amount that is no number")
            << QVariant(op("bad", "transaction", "t6", "create", textAmount))
            << "TRANSACTION_CREATE";
        QVariantMap unknownCurrency = transactionPayload("t6", "c1", 5.0);
        unknownCurrency.insert("sender_currency", "Dolar");
        QTest::newRow("unknown currency")
            << QVariant(op("bad", "transaction", "t6", "create", unknownCurrency))
            << "TRANSACTION_CREATE";
        // The first leg is good and the second is not. The group stands or falls as one, so t7
        // must not be written either; the count of transactions at the end checks that.
        QTest::newRow("grouped leg with a text amount")
            << QVariant(
                   op("bad", "transaction_group", "g1", "create",
                      QVariantMap{{"transactions",
                                   QVariantList{transactionPayload("t7", "c1", 5.0), textAmount}}}))
            << "TRANSACTION_GROUP_CREATE";
        QVariantMap wordRevision = clientPayload("c9", "Words");
        wordRevision.insert("rev", "seven");
        QTest::newRow("revision in words")
            << QVariant(op("bad", "client", "c9", "update", wordRevision)) << "CLIENT_UPDATE";
        QVariantMap numberDate = clientPayload("c9", "Number date");
        numberDate.insert("created_at", 12345);
        QTest::newRow("date that is a number")
            << QVariant(op("bad", "client", "c9", "create", numberDate)) << "CLIENT_CREATE";
        QTest::newRow("unknown change type")
            << QVariant(op("bad", "client", "c9", "merge", clientPayload("c9", "Merged")))
            << "CLIENT_MERGE";
        // A list has neither entity nor change type to build a code from, hence the general one.
        QTest::newRow("not an object") << QVariant(QVariantList{1, 2}) << "INVALID_OPERATION";
    }
    void unappliableOperationsAreSetAside()
    {
        QFETCH(QVariant, operation);
        QFETCH(QString, code);
        auto db = workspaceDb();
        // c1 is there beforehand because the bad transactions name it as sender; they are then
        // refused for the fault in their row and not for an unknown client. The cursor starts at
        // 3.
        applyOps(*db, {op("o1", "client", "c1", "create", clientPayload("c1", "Ahmad"))}, 3);
        // The refused operation sits between two good ones; both of those are applied.
        const PulledApplyResult result =
            applyOps(*db,
                     {op("o2", "client", "c2", "create", clientPayload("c2", "Bashir")), operation,
                      op("o3", "client", "c3", "create", clientPayload("c3", "Zahra"))},
                     9);
        // Exactly one operation is set aside, and its code is handed back in the result as well,
        // so a caller can report it without reading the conflict table.
        QCOMPARE(result.setAside, 1);
        QCOMPARE(result.firstSetAsideCode, code);
        // Set aside, it holds nothing up: the cursor moves past it (a replay meets it again).
        QCOMPARE(cursor(*db), 9LL);
        QCOMPARE(
            db->scalar("SELECT COUNT(*) FROM client WHERE client_id IN ('c2', 'c3');").toLongLong(),
            2LL);
        const auto conflict = db->queryOne("SELECT * FROM conflict;");
        QVERIFY(conflict);
        QCOMPARE(conflict->value("status").toString(), QString("pending_user"));
        // The record keeps the reason inside the server payload, under "_apply_error", with the
        // same code as the result.
        const QVariantMap server =
            JsonCodec::decodeObject(conflict->value("server_payload").toString().toUtf8());
        QCOMPARE(server.value("_apply_error").toMap().value("code").toString(), code);
        // A map brings its op_id, which the record takes over. A list has none, so the record gets
        // an id made up here, starting with "pulled:".
        if (operation.typeId() == QMetaType::QVariantMap)
            QCOMPARE(conflict->value("op_id").toString(), QString("bad"));
        else
            QVERIFY(conflict->value("op_id").toString().startsWith("pulled:"));
        // Nothing of the refused operation reached the ledger.
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM client WHERE client_id = 'c9';").toLongLong(),
                 0LL);
        // Zero over the whole table is the right number here, since neither the seed nor the two
        // good operations bring an entry or a transaction.
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM safe_entry;").toLongLong(), 0LL);
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM \"transaction\";").toLongLong(), 0LL);
    }

    void malformedOpsListFailsThePass()
    {
        auto db = workspaceDb();
        // The dump is compared as text after the failure, which catches a stray write in tables
        // this test does not name.
        const QString before = DbDump::dump(*db);
        try {
            // Goes to applyPulledOperations with a decoded map, where applyOps would send text,
            // because the fault lies in the type of "ops". There is no single operation to set
            // aside, so the whole pass has to fail.
            db->transaction([&](Db &t) {
                return WorkspaceSyncApply::applyPulledOperations(t, QVariantMap{{"ops", "nope"}},
                                                                 kWs, kDevice, {}, 4);
            });
            // Reached when nothing was thrown. QFAIL records the failure and returns from the
            // test, so the catch below plays no part in it.
            QFAIL("a pull whose ops are not a list must fail");
        } catch (const WorkspaceSyncException &e) {
            QCOMPARE(e.diagnosticCode(), QString("SYNC-LOCAL-UNSPECIFIED"));
        }
        QCOMPARE(DbDump::dump(*db), before);
    }

    // A pull answer kept in its sealed file, however the line cut it into blocks (an operation's
    // mark split between two), is read back whole and applied like its text; nothing of it lies
    // on disk in clear, and the file goes with the spool.
    void spooledAnswerAppliesLikeItsText_data()
    {
        // The size of the pieces the answer arrives in. At 1 and 7 bytes an operation's mark is
        // sure to be split; the last row is larger than the answer, so everything comes in one
        // piece.
        QTest::addColumn<int>("block");
        QTest::newRow("byte by byte") << 1;
        QTest::newRow("blocks of 7") << 7;
        QTest::newRow("blocks of 4096") << 4096;
        QTest::newRow("one block") << (1 << 30);
    }
    void spooledAnswerAppliesLikeItsText()
    {
        QFETCH(int, block);
        QTemporaryDir folder;
        const QString ledger = folder.filePath("ledger.db");
        QVariantList ops;
        for (int i = 0; i < 300; ++i) // more than one lot of the apply
            ops << op(QStringLiteral("op-%1").arg(i), "client", QStringLiteral("c%1").arg(i),
                      "create", clientPayload(QStringLiteral("c%1").arg(i),
                                              QStringLiteral("Karim %1").arg(i)));
        const QByteArray answer = JsonCodec::encode(QVariantMap{{"server_rev", 9}, {"ops", ops}});

        auto db = workspaceDb();
        // Declared outside the block so that the path is still known once the spool is gone and
        // its file can be looked for.
        QString file;
        {
            // The ledger path serves to name the spool's file beside it; the rows go to the
            // in-memory database, and no ledger.db is written here.
            PullAnswerSpool spool(ledger);
            // The last piece is usually shorter than a block, so its length is cut to what is
            // left: with 10 bytes and blocks of 7 the pieces are 7 and 3.
            for (qsizetype at = 0; at < answer.size(); at += block)
                QVERIFY(spool.append(QByteArrayView(answer).sliced(at, qMin<qsizetype>(block, answer.size() - at))));
            QCOMPARE(spool.size(), qint64(answer.size()));
            // The operations are counted while the pieces arrive, so the number is known before
            // anything is applied.
            QCOMPARE(spool.operationCount(), 300LL);
            // The list includes the file of a spool still in use, which is how the tests get at
            // its name.
            QCOMPARE(PullAnswerSpool::leftovers(ledger).size(), 1);
            file = PullAnswerSpool::leftovers(ledger).first();
            const PulledApplyResult result = db->transaction([&](Db &t) {
                return WorkspaceSyncApply::applyPulledAnswer(t, spool, kWs, kDevice, {}, 0);
            });
            QCOMPARE(result.serverRev, 9LL);
            QFile sealed(file);
            QVERIFY(sealed.open(QIODevice::ReadOnly));
            const QByteArray onDisk = sealed.readAll();
            // Sealed and clear text have the same length. The tests that alter the file depend on
            // this: they use a position in the clear answer as the position in the file.
            QCOMPARE(onDisk.size(), answer.size());
            QVERIFY(!onDisk.contains("Karim"));
            QVERIFY(!onDisk.contains("op_id"));
        }
        // The end of the block destroyed the spool, and its destructor takes the file away.
        QVERIFY(!QFile::exists(file));
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM client;").toLongLong(), 300LL);
        // The last operation is looked up by name as well, since a fault at the end of the answer
        // could hide behind a check of the first rows.
        QCOMPARE(db->scalar("SELECT full_name FROM client WHERE client_id = 'c299';").toString(),
                 QString("Karim 299"));
        QCOMPARE(cursor(*db), 9LL);
    }

    // A file changed on disk while it waited: the apply fails as a fault of the answer and
    // takes back what it had written, the cursor included.
    void alteredSpoolUndoesWhatItBrought()
    {
        QTemporaryDir folder;
        const QString ledger = folder.filePath("ledger.db");
        const QByteArray answer = JsonCodec::encode(QVariantMap{
            {"server_rev", 4},
            {"ops", QVariantList{op("op-1", "client", "c1", "create", clientPayload("c1", "Karim")),
                                 op("op-2", "client", "c2", "create", clientPayload("c2", "Zahra"))}}});
        PullAnswerSpool spool(ledger);
        QVERIFY(spool.append(answer));
        {
            // One bit of the second operation's name, past the first operation.
            QFile sealed(PullAnswerSpool::leftovers(ledger).first());
            // ReadWrite keeps the content; opening with WriteOnly alone would empty the file and
            // test a different fault.
            QVERIFY(sealed.open(QIODevice::ReadWrite));
            const qsizetype at = answer.indexOf("Zahra");
            QVERIFY(sealed.seek(at));
            char byte = 0;
            QVERIFY(sealed.getChar(&byte));
            // getChar moved the position on by one, so it has to be set back before the changed
            // byte is written over the one just read.
            QVERIFY(sealed.seek(at));
            QVERIFY(sealed.putChar(char(byte ^ 0x01)));
        }
        // The block above has closed the file by now, so the changed byte has left QFile's buffer
        // and lies on disk when the apply reads it.
        auto db = workspaceDb();
        const QString before = DbDump::dump(*db);
        try {
            db->transaction([&](Db &t) {
                return WorkspaceSyncApply::applyPulledAnswer(t, spool, kWs, kDevice, {}, 0);
            });
            QFAIL("an altered answer must not be applied");
        } catch (const WorkspaceSyncException &e) {
            // The code names the decoding of the pull, unlike the list fault above, whose code
            // begins with SYNC: here the answer itself could not be read.
            QCOMPARE(e.diagnosticCode(), QString("PULL_DECODE-LOCAL-UNSPECIFIED"));
        }
        // The first operation was intact and may already have been written when the fault was met.
        // Equal dumps show that it was taken back with the rest.
        QCOMPARE(DbDump::dump(*db), before);
    }

    // A small answer is applied with SQLite's least page cache (the ledger's 16 MiB alone is
    // more memory than twice such an answer), and the ledger's own comes back after, however
    // the apply ends.
    void pageCacheFollowsTheAnswerAndComesBack_data()
    {
        QTest::addColumn<bool>("altered");
        QTest::newRow("applied") << false;
        QTest::newRow("altered file refused") << true;
    }
    void pageCacheFollowsTheAnswerAndComesBack()
    {
        QFETCH(bool, altered);
        QTemporaryDir folder;
        const QString ledger = folder.filePath("ledger.db");
        QVariantList ops;
        for (int i = 0; i < 300; ++i) // several lots, each telling how far the apply is
            ops << op(QStringLiteral("op-%1").arg(i), "client", QStringLiteral("c%1").arg(i),
                      "create", clientPayload(QStringLiteral("c%1").arg(i),
                                              QStringLiteral("Karim %1").arg(i)));
        const QByteArray answer = JsonCodec::encode(QVariantMap{{"server_rev", 9}, {"ops", ops}});
        PullAnswerSpool spool(ledger);
        QVERIFY(spool.append(answer));
        if (altered) {
            QFile sealed(PullAnswerSpool::leftovers(ledger).first());
            QVERIFY(sealed.open(QIODevice::ReadWrite));
            // Aims at the last of the 300 names, so that several lots are applied and reported
            // before the damaged place is reached; the check for five reports holds in both cases.
            const qsizetype at = answer.indexOf("Karim 299");
            QVERIFY(sealed.seek(at));
            QVERIFY(sealed.putChar('k' ^ 0x20));
        }
        auto db = workspaceDb();
        // SQLite reads a negative cache_size as KiB: -16384 is 16 MiB and the -2048 expected
        // during the apply is 2 MiB.
        db->setPragma("cache_size", -16384);
        QList<qlonglong> during;
        try {
            db->transaction([&](Db &t) {
                return WorkspaceSyncApply::applyPulledAnswer(
                    t, spool, kWs, kDevice, {}, 0, [&](qint64) {
                        // Asked through t, the connection the apply works on, because the page
                        // cache size is a setting of the connection.
                        during << t.scalar("PRAGMA cache_size;").toLongLong();
                    });
            });
            // Reached when the apply went through, which is right for the intact file alone; the
            // catch below checks the opposite case.
            QVERIFY(!altered);
        } catch (const WorkspaceSyncException &) {
            QVERIFY(altered);
        }
        // Without this the loop below would pass on an empty list and prove nothing.
        QVERIFY(during.size() >= 5);
        for (const qlonglong size : during)
            QCOMPARE(size, -2048LL);
        QCOMPARE(db->scalar("PRAGMA cache_size;").toLongLong(), -16384LL);
    }

    // A process killed mid-pull leaves its file behind, sealed under a key that died with it:
    // the next pull of that ledger removes it, and leaves another ledger's alone.
    void nextSpoolRemovesWhatAKilledPullLeft()
    {
        QTemporaryDir folder;
        const QString ledger = folder.filePath("ledger.db");
        const QString other = folder.filePath("other.db");
        // Plants a file as a dead process would leave it. A QVERIFY that fails in here returns
        // from the lambda and not from the test.
        const auto leave = [](const QString &path) {
            QFile left(path);
            QVERIFY(left.open(QIODevice::WriteOnly));
            left.write("sealed");
        };
        leave(ledger + ".pull-0011223344556677");
        leave(other + ".pull-8899aabbccddeeff");
        // Constructing the spool does both things: it removes the old files of this ledger and
        // creates its own.
        PullAnswerSpool spool(ledger);
        // One file is left, and the next check makes sure that it is the new spool's and not the
        // planted one.
        const QStringList now = PullAnswerSpool::leftovers(ledger);
        QCOMPARE(now.size(), 1);
        QVERIFY(!now.first().endsWith("0011223344556677"));
        QCOMPARE(PullAnswerSpool::leftovers(other).size(), 1);
    }

    void ownEchoesAreNotWrittenAgain()
    {
        auto db = workspaceDb();
        OutboxRepo outbox(*db, kDevice);
        // The seeds come from another device, so they are written and not taken for echoes.
        applyOps(*db,
                 {op("seed-c1", "client", "c1", "create", clientPayload("c1", "Ahmad")),
                  op("seed", "transaction", "t1", "create", transactionPayload("t1", "c1", 5.0))});
        // A local edit at revision 2, pushed as opId; the local row has moved on since then
        // in a column the echo would overwrite.
        const QString opId = outbox.enqueue(kWs, "transaction", "t1", "update",
                                            transactionPayload("t1", "c1", 9.0, 2), 1, 2);
        // 12 is neither the seeded 5 nor the 9 of the echo, so the amount shows afterwards whether
        // the echo was written.
        db->execute("UPDATE \"transaction\" SET rev = 2, sender_amount = 12 WHERE tx_id = 't1';");

        // Operation id and device id are both the local ones, and the row already stands at
        // revision 2: an equal update counts as covered, so the apply leaves the row alone.
        QVariantMap echo = op(opId, "transaction", "t1", "update",
                              transactionPayload("t1", "c1", 9.0, 2), kDevice);
        applyOps(*db, {echo});
        QCOMPARE(
            db->scalar("SELECT sender_amount FROM \"transaction\" WHERE tx_id = 't1';").toDouble(),
            12.0);

        // The same operation from another device id is written.
        echo.insert("device_id", "device-other");
        // Just the device id has changed: the operation id is still in the local outbox and the
        // revisions are still equal. An operation from elsewhere is written at an equal revision,
        // so 9 replaces 12.
        applyOps(*db, {echo});
        QCOMPARE(
            db->scalar("SELECT sender_amount FROM \"transaction\" WHERE tx_id = 't1';").toDouble(),
            9.0);
    }

    void ownVoidEchoOfALiveRowIsApplied()
    {
        auto db = workspaceDb();
        OutboxRepo outbox(*db, kDevice);
        applyOps(*db,
                 {op("seed-c1", "client", "c1", "create", clientPayload("c1", "Ahmad")),
                  op("seed", "transaction", "t1", "create", transactionPayload("t1", "c1", 5.0))});
        QVariantMap voided = transactionPayload("t1", "c1", 5.0, 2);
        voided.insert("deleted_at", "2026-03-02T00:00:00.000Z");
        const QString opId = outbox.enqueue(kWs, "transaction", "t1", "void", voided, 1, 2);
        // The local row is at revision 2 but live (a restore from an older state, say).
        db->execute("UPDATE \"transaction\" SET rev = 2 WHERE tx_id = 't1';");
        // This is the "equal void, live" case of the table at the top: both sides are at revision
        // 2, but the row is not deleted, so the echo must be written even though it is the
        // device's own.
        applyOps(*db, {op(opId, "transaction", "t1", "void", voided, kDevice)});
        QCOMPARE(
            db->scalar("SELECT deleted_at FROM \"transaction\" WHERE tx_id = 't1';").toString(),
            QString("2026-03-02T00:00:00.000Z"));
    }

    // A replay that can apply an operation set aside earlier removes its record; the
    // outbox's own conflicts stay.
    void setAsideOperationAppliedLaterLeavesTheConflictTable()
    {
        auto db = workspaceDb();
        db->execute("INSERT INTO conflict (op_id, entity, entity_id, local_payload, "
                    "server_payload, status, detected_at) VALUES ('mine', 'client', 'c1', '{}', "
                    "'{}', 'pending_user', '2026-03-01T00:00:00Z');");
        // A wrong workspace is the way to get a well-formed operation refused now that can be
        // applied once the workspace is right.
        QVariantMap elsewhere = clientPayload("c5", "Late");
        elsewhere.insert("ws_id", "another-workspace");
        QCOMPARE(applyOps(*db, {op("late", "client", "c5", "create", elsewhere)}, 3).setAside, 1);
        // One is the record inserted by hand, the other the operation just set aside.
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM conflict;").toLongLong(), 2LL);

        // The same operation id comes back with the right workspace. The id ties it to its old
        // record, so that one goes and 'mine' is not touched, although it has the same status.
        QCOMPARE(
            applyOps(*db, {op("late", "client", "c5", "create", clientPayload("c5", "Late"))}, 4)
                .setAside,
            0);
        QCOMPARE(db->scalar("SELECT group_concat(op_id) FROM conflict;").toString(),
                 QString("mine"));
        QCOMPARE(db->scalar("SELECT full_name FROM client WHERE client_id = 'c5';").toString(),
                 QString("Late"));
    }

    void unresolvedEntitiesAreSkippedAndTheCursorGoesBack()
    {
        auto db = workspaceDb();
        OutboxRepo outbox(*db, kDevice);
        applyOps(*db, {op("seed", "client", "c1", "create", clientPayload("c1", "Ahmad"))}, 5);
        // The edit is queued but not acknowledged, which makes c1 unresolved. The update after it
        // brings the row to the same state that the queued payload describes.
        outbox.enqueue(kWs, "client", "c1", "update", clientPayload("c1", "Ahmad (local)", 2), 1,
                       2);
        db->execute(
            "UPDATE client SET full_name = 'Ahmad (local)', rev = 2 WHERE client_id = 'c1';");

        // The keys are read before the pull and handed to it. c1 is in the set because of its open
        // operation; the seed is not in the outbox and adds nothing.
        const QSet<QString> keys = WorkspaceSyncApply::unresolvedDomainEntityKeys(*db, kWs);
        QCOMPARE(keys, QSet<QString>{WorkspaceSyncApply::domainEntityKey("client", "c1")});
        const PulledApplyResult result = applyOps(
            *db,
            {op("remote", "client", "c1", "update", clientPayload("c1", "Ahmad (remote)", 2)),
             op("other", "client", "c2", "create", clientPayload("c2", "Bashir"))},
            8, keys);
        QVERIFY(result.skippedUnresolved);
        // The answer's revision is 8, but saving it would mean that the skipped change of c1 is
        // not sent again. Back at 0, the next pull starts from the beginning and meets it once
        // more.
        QCOMPARE(cursor(*db), 0LL);
        QCOMPARE(db->scalar("SELECT full_name FROM client WHERE client_id = 'c1';").toString(),
                 QString("Ahmad (local)"));
        // The skip concerns c1 alone; c2 in the same answer is applied, and its operation can be
        // met again later without harm since a create of a known id updates the row.
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM client WHERE client_id = 'c2';").toLongLong(),
                 1LL);
    }

    void missingLocalEchoIsNoticed()
    {
        auto db = workspaceDb();
        OutboxRepo outbox(*db, kDevice);
        applyOps(*db,
                 {op("seed-c1", "client", "c1", "create", clientPayload("c1", "Ahmad")),
                  op("seed", "transaction", "t1", "create", transactionPayload("t1", "c1", 5.0))});
        const QString opId = outbox.enqueue(kWs, "transaction", "t1", "create",
                                            transactionPayload("t1", "c1", 5.0), 0, 1);
        // Acknowledged means that the service has the operation, so its effect is expected in the
        // local ledger as well.
        outbox.markAcked(opId, 3);
        QVERIFY(!WorkspaceSyncApply::hasMissingLocalEcho(*db, kWs));
        // The rows that hang on the transaction go first, then no reference is left that could
        // hold the last delete back.
        db->execute("DELETE FROM safe_entry;");
        db->execute("DELETE FROM transaction_client_period;");
        db->execute("DELETE FROM \"transaction\";");
        // The outbox still lists the acknowledged create of t1, but the row is gone. Nothing else
        // has changed since the check that said no.
        QVERIFY(WorkspaceSyncApply::hasMissingLocalEcho(*db, kWs));
    }
};

// The guiless form starts a QCoreApplication, which is enough here and needs no display. The moc
// file is included after it because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_WorkspaceSyncApply)
#include "tst_workspace_sync_apply.moc"
