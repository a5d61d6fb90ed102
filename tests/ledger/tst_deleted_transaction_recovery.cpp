/*
 * Checks the recovery of transactions that were voided locally but are live in a backup. The
 * shared scenario builds six transactions, takes a backup midway, then voids some of them and
 * records different operations in change_log, so a run meets rows to recover, rows to block and
 * rows to ignore. Tests run the preview and the recovery and compare counts, rows, safe entries
 * and operations, with a full dump where nothing may change. init() installs a fake clock before
 * each test and cleanup() removes it, which fixes the time a recovery writes.
 */
#include "ledger/deleted_transaction_recovery.h"
#include "ledger/offline_store.h"
#include "ledger/safe_ledger_service.h"
#include "local/local_database.h"
#include "local/repos/outbox_repo.h"
#include "local/workspace_backup.h"
#include "support/db_dump.h"
#include "support/fake_clock.h"
#include "support/signed_in_store.h"
#include "support/test_database.h"
#include "utils/json_codec.h"

#include <QTest>

namespace {

const QString kWs = QStringLiteral("ws-1");

// Gives a complete confirmed deposit of 500 Dollar at revision 3, with the unset columns present
// as null. The scenario passes equal maps to insertRow and to the safe ledger, so the stored row
// and the reconciled one agree.
QVariantMap transactionRow(const QString &txId, const QString &note)
{
    return QVariantMap{{"tx_id", txId},
                       {"ws_id", kWs},
                       {"date_time", "2026-03-05T10:00:00.000Z"},
                       {"type", "Deposit"},
                       {"sender_id", "c-1"},
                       {"receiver_id", QVariant()},
                       {"receiver_type", "Unspecified"},
                       {"custom_receiver_name", QVariant()},
                       {"sender_amount", 500.0},
                       {"sender_currency", "Dollar"},
                       {"receiver_amount", QVariant()},
                       {"receiver_currency", QVariant()},
                       {"commission_amount", 20.0},
                       {"receiver_phone_number", QVariant()},
                       {"note", note},
                       {"status", "Confirmed"},
                       {"is_confirmed", 1},
                       {"corrects_tx_id", QVariant()},
                       {"voided_at", QVariant()},
                       {"rev", 3},
                       {"created_at", "2026-03-05T10:00:00.000Z"},
                       {"updated_at", "2026-03-05T10:00:00.000Z"},
                       {"deleted_at", QVariant()},
                       {"money_route", "Safe"},
                       {"transfer_group_id", QVariant()},
                       {"transfer_leg", QVariant()}};
}

// Builds the statement from the map's own keys. Names are quoted, which "transaction" needs
// because it is an SQL keyword, and values are bound instead of being written into the text.
void insertRow(Db &db, const QString &table, const QVariantMap &row)
{
    QStringList columns, marks;
    QVariantList values;
    // Names, marks and values grow in the same pass, so each mark lines up with its column.
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        columns << Db::quoteIdentifier(it.key());
        marks << "?";
        values << it.value();
    }
    db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);")
                   .arg(Db::quoteIdentifier(table), columns.join(","), marks.join(",")),
               values);
}

// Base revision 3, client revision 4 and the empty payload are the same for each operation, so the
// cases differ just by type and state.
void addOperation(Db &db, const QString &opId, const QString &txId, const QString &type,
                  const QString &state)
{
    db.execute("INSERT INTO change_log (op_id, ws_id, device_id, entity, entity_id, change_type, "
               "payload, base_rev, client_rev, created_at, sync_state) VALUES (?, 'ws-1', "
               "'dev-1', 'transaction', ?, ?, '{}', 3, 4, '2026-03-06T10:00:00.000Z', ?);",
               {opId, txId, type, state});
}

// Voids a row here as the store does: marks, raised revision, safe entries voided.
void voidLocally(Db &db, const QString &txId)
{
    db.execute("UPDATE \"transaction\" SET voided_at = '2026-03-06T10:00:00.000Z', deleted_at = "
               "'2026-03-06T10:00:00.000Z', updated_at = '2026-03-06T10:00:00.000Z', rev = 3 "
               "WHERE tx_id = ?;",
               {txId});
    // The row is read again after the update so that the safe ledger sees the void marks. Given
    // the row as it was before, it would have no reason to void the entries.
    SafeLedgerService::reconcileTransaction(
        db, *db.queryOne("SELECT * FROM \"transaction\" WHERE tx_id = ?;", {txId}), kWs);
}

// Six transactions, all live when the backup is taken; then, locally:
//   t-pending-void: voided, its void still pending        -> recovered
//   t-acked-void:   voided, its void acknowledged         -> recovered
//   t-update:       voided, with a pending update as well -> blocked
//   t-conflict:     voided, its void in conflict          -> blocked
//   t-gone:         voided here and already voided in the backup -> no candidate
//   t-live:         live here and in the backup           -> no candidate
struct Scenario
{
    std::unique_ptr<Db> db;
    QByteArray backup;
};

// Builds the scenario in db; yields the backup taken on the way.
QByteArray buildScenario(Db &db)
{
    db.executeScript(
        "INSERT INTO workspace VALUES ('ws-1', 'A', NULL, 'x', 'x');"
        "INSERT INTO client (client_id, ws_id, full_name, created_at, updated_at, "
        "current_period_id) VALUES ('c-1', 'ws-1', 'Karim', 'x', 'x', 'period:c-1:initial');"
        "INSERT INTO client_account_period (period_id, ws_id, client_id, status, opened_at, "
        "created_at, updated_at) VALUES ('period:c-1:initial', 'ws-1', 'c-1', 'Active', 'x', 'x', "
        "'x');"
        "INSERT INTO device_identity VALUES (1, 'dev-1', 'x');");
    const QStringList ids = {"t-pending-void", "t-acked-void", "t-update",
                             "t-conflict",     "t-gone",       "t-live"};
    for (const QString &id : ids) {
        insertRow(db, "transaction", transactionRow(id, "local note"));
        // Each transaction also gets a period link, which lets a test check that recovery neither
        // adds nor drops any.
        db.execute("INSERT INTO transaction_client_period VALUES (?, 'ws-1', ?, 'c-1', "
                   "'period:c-1:initial', 'Primary', 'x');",
                   {"assoc:" + id, id});
        SafeLedgerService::reconcileTransaction(db, transactionRow(id, "local note"), kWs);
    }
    // t-gone is already voided when the backup is taken.
    voidLocally(db, "t-gone");
    // The place of this line decides who can be a candidate: t-gone is already voided in the
    // backup, the other five are live in it. Moving it below the later voids would leave nothing
    // to recover.
    const QByteArray backup = LocalDatabase::exportBackupFromDatabase(db, kWs);

    // The backup holds other values than the local rows, which must win.
    db.execute("UPDATE \"transaction\" SET note = 'edited after the backup' WHERE tx_id = "
               "'t-pending-void';");
    for (const QString &id : {"t-pending-void", "t-acked-void", "t-update", "t-conflict"})
        voidLocally(db, id);
    addOperation(db, "op-1", "t-pending-void", "void", "pending");
    addOperation(db, "op-2", "t-acked-void", "void", "acked");
    // The pending update is what blocks t-update, since its void is pending just as the one of
    // t-pending-void is.
    addOperation(db, "op-3", "t-update", "update", "pending");
    addOperation(db, "op-4", "t-update", "void", "pending");
    addOperation(db, "op-5", "t-conflict", "void", "conflict");
    return backup;
}

Scenario scenario()
{
    Scenario s;
    s.db = TestDatabase::memoryDb();
    s.backup = buildScenario(*s.db);
    return s;
}

// The query result is dereferenced without a check, so the transaction has to exist. Deleted rows
// are found too, because voiding only marks them.
QVariantMap row(Db &db, const QString &txId)
{
    return *db.queryOne("SELECT * FROM \"transaction\" WHERE tx_id = ?;", {txId});
}

} // namespace

class tst_DeletedTransactionRecovery : public QObject
{
    Q_OBJECT
    std::unique_ptr<FakeClock> m_clock;

private Q_SLOTS:
    void init()
    {
        // Two days after the void time used by voidLocally, so a time written by the recovery can
        // be told from the one the void left.
        m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 8), QTime(9, 0), Qt::UTC));
        Clock::setInstance(m_clock.get());
    }
    void cleanup()
    {
        // The instance is cleared before the clock it points to is destroyed.
        Clock::setInstance(nullptr);
        m_clock.reset();
    }

    void previewCountsWithoutChanging()
    {
        Scenario s = scenario();
        const QString before = DbDump::dump(*s.db);
        // t-pending-void and t-acked-void are counted as recoverable, t-update and t-conflict as
        // blocked. t-gone and t-live appear in neither figure.
        const auto counts = DeletedTransactionRecovery::previewInDatabase(*s.db, s.backup, kWs);
        QVERIFY(counts);
        QCOMPARE(counts->recoveredCount, 2);
        QCOMPARE(counts->blockedCount, 2);
        QCOMPARE(DbDump::dump(*s.db), before);
    }

    void recoveryBringsBackTheLocalRows()
    {
        Scenario s = scenario();
        Db &db = *s.db;
        const qint64 links =
            db.scalar("SELECT COUNT(*) FROM transaction_client_period;").toLongLong();
        // Whole rows are kept for comparison, so a change in any column of a blocked transaction
        // would show.
        const QVariantMap blockedBefore = row(db, "t-update");
        const QVariantMap conflictBefore = row(db, "t-conflict");

        const auto counts = DeletedTransactionRecovery::recoverInDatabase(db, s.backup, kWs);
        QVERIFY(counts);
        QCOMPARE(counts->recoveredCount, 2);
        QCOMPARE(counts->blockedCount, 2);

        const QVariantMap restored = row(db, "t-pending-void");
        QVERIFY(restored.value("deleted_at").isNull());
        QVERIFY(restored.value("voided_at").isNull());
        // One above the 3 that the voided row carried.
        QCOMPARE(restored.value("rev").toLongLong(), 4);
        // The fake clock's time, written in UTC with milliseconds.
        QCOMPARE(restored.value("updated_at").toString(), QString("2026-03-08T09:00:00.000Z"));
        // The backup holds "local note" for this row. The later text survives because the backup
        // decides which rows come back, not what they contain.
        QCOMPARE(restored.value("note").toString(), QString("edited after the backup"));
        QVERIFY(row(db, "t-acked-void").value("deleted_at").isNull());
        QCOMPARE(row(db, "t-update"), blockedBefore);
        QCOMPARE(row(db, "t-conflict"), conflictBefore);
        QVERIFY(!row(db, "t-gone").value("deleted_at").isNull());

        // The automatic safe entries are live again: t-live and the two recovered rows.
        const QVariantMap cash =
            *db.queryOne("SELECT * FROM safe_entry WHERE entry_id = 'tx:t-pending-void:cash';");
        QVERIFY(cash.value("voided_at").isNull());
        QCOMPARE(cash.value("amount").toDouble(), 500.0);
        // Three live deposits of 500 make 1500. The blocked two and t-gone stay out, and the
        // commission of 20 is not part of the Dollar figure.
        QCOMPARE(SafeLedgerService::balancesInDatabase(db, kWs).value("Dollar").toDouble(), 1500.0);

        // The pending void is withdrawn and a restore takes its place; the acknowledged void
        // stays, and the restore carries the change to the server.
        const QList<QVariantMap> ops = db.query(
            "SELECT entity_id, change_type, sync_state, base_rev, client_rev, device_id, payload "
            "FROM change_log WHERE entity_id IN ('t-pending-void', 't-acked-void') "
            "ORDER BY entity_id, rowid;");
        QStringList seen;
        for (const QVariantMap &op : ops)
            seen << op.value("entity_id").toString() + ":" + op.value("change_type").toString() +
                        ":" + op.value("sync_state").toString() + ":" +
                        op.value("base_rev").toString() + "->" + op.value("client_rev").toString();
        // op-1 is gone and op-2 still stands ahead of its restore. Both restores go from revision
        // 3 to 4, the same step the row itself takes.
        QCOMPARE(seen,
                 QStringList({"t-acked-void:void:acked:3->4", "t-acked-void:restore:pending:3->4",
                              "t-pending-void:restore:pending:3->4"}));
        // Ordering by entity_id puts t-pending-void after t-acked-void, so the last operation is
        // the restore of t-pending-void.
        const QVariantMap payload =
            JsonCodec::decodeObject(ops.last().value("payload").toByteArray());
        QCOMPARE(payload.value("note").toString(), QString("edited after the backup"));
        // value() gives an invalid variant for an absent key, so this asks for the delete mark to
        // be left out of the payload.
        QVERIFY(!payload.value("deleted_at").isValid());
        QCOMPARE(ops.last().value("device_id").toString(), QString("dev-1"));
        // Blocked candidates keep their operations.
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM change_log WHERE entity_id IN ('t-update', "
                           "'t-conflict');")
                     .toLongLong(),
                 3);
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM transaction_client_period;").toLongLong(), links);

        // Nothing is left to recover a second time.
        const auto again = DeletedTransactionRecovery::recoverInDatabase(db, s.backup, kWs);
        // The recovered rows are live now and no longer candidates, while the two blocked ones are
        // counted again.
        QCOMPARE(again->recoveredCount, 0);
        QCOMPARE(again->blockedCount, 2);
    }

    // An internal transfer's two legs, voided together here; the backup holds them live
    // unless the case voids one before the backup is taken.
    void transferLegsComeBackTogether_data()
    {
        QTest::addColumn<QString>("hold");
        QTest::addColumn<int>("recovered");
        QTest::addColumn<int>("blocked");
        QTest::newRow("both legs free") << "" << 2 << 0;
        // The update is on t-in alone, yet t-out is blocked with it, because a transfer may not
        // come back with one leg.
        QTest::newRow("one leg with a pending update") << "update" << 0 << 2;
        // t-in is voided in the backup and so is no candidate. t-out is one, but its partner
        // cannot return with it, hence one blocked and not two.
        QTest::newRow("one leg removed in the backup too") << "backup" << 0 << 1;
    }
    void transferLegsComeBackTogether()
    {
        QFETCH(QString, hold);
        QFETCH(int, recovered);
        QFETCH(int, blocked);
        auto db = TestDatabase::memoryDb();
        db->executeScript("INSERT INTO workspace VALUES ('ws-1', 'A', NULL, 'x', 'x');"
                          "INSERT INTO device_identity VALUES (1, 'dev-1', 'x');");
        // Both legs carry group g-1, which ties them together; they differ in id, type, sender and
        // side.
        auto leg = [](const QString &txId, const QString &type, const QString &sender,
                      const QString &side) {
            QVariantMap r = transactionRow(txId, "transfer");
            r.insert("type", type);
            r.insert("sender_id", sender);
            r.insert("money_route", "InternalTransfer");
            r.insert("transfer_group_id", "g-1");
            r.insert("transfer_leg", side);
            return r;
        };
        insertRow(*db, "transaction", leg("t-out", "Withdrawal", "c-1", "Sender"));
        insertRow(*db, "transaction", leg("t-in", "Deposit", "c-2", "Receiver"));
        // t-in is voided once in each case, either here or after the backup; t-out is voided after
        // it in all of them.
        if (hold == "backup")
            voidLocally(*db, "t-in");
        const QByteArray backup = LocalDatabase::exportBackupFromDatabase(*db, kWs);
        voidLocally(*db, "t-out");
        if (hold != "backup")
            voidLocally(*db, "t-in");
        // Both legs have a pending void in each case, which by itself allows recovery, so a block
        // can come just from what hold adds.
        addOperation(*db, "op-out", "t-out", "void", "pending");
        addOperation(*db, "op-in", "t-in", "void", "pending");
        if (hold == "update")
            addOperation(*db, "op-in-2", "t-in", "update", "pending");

        const auto preview = DeletedTransactionRecovery::previewInDatabase(*db, backup, kWs);
        // The recovery below has to return the same two figures that the preview announces here.
        QCOMPARE(*preview, (BackupDeletedTransactionRecovery{recovered, blocked}));
        const QString before = DbDump::dump(*db);
        const auto counts = DeletedTransactionRecovery::recoverInDatabase(*db, backup, kWs);
        QCOMPARE(*counts, (BackupDeletedTransactionRecovery{recovered, blocked}));
        // When both legs are held back, the run must leave the database exactly as it found it.
        if (recovered == 0) {
            QCOMPARE(DbDump::dump(*db), before);
            return;
        }
        // Each leg must have lost both marks, voided_at as well as deleted_at.
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM \"transaction\" WHERE transfer_group_id = "
                            "'g-1' AND deleted_at IS NULL AND voided_at IS NULL;")
                     .toLongLong(),
                 2);
        // Each leg gets a restore of its own, although they return as a pair.
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM change_log WHERE change_type = 'restore';")
                     .toLongLong(),
                 2);
    }

    void refusedInputYieldsNothing_data()
    {
        QTest::addColumn<QString>("wsId");
        QTest::addColumn<bool>("corrupt");
        // This is the four-letter text "null", not a null QString.
        QTest::newRow("identifier null") << "null" << false;
        QTest::newRow("identifier blank") << "  " << false;
        // The id is well formed but belongs neither to the backup nor to a workspace in the
        // database.
        QTest::newRow("other workspace") << "ws-2" << false;
        QTest::newRow("bad document") << kWs << true;
    }
    void refusedInputYieldsNothing()
    {
        QFETCH(QString, wsId);
        QFETCH(bool, corrupt);
        Scenario s = scenario();
        // Half of the document is no longer complete JSON, so it cannot be decoded.
        const QByteArray document = corrupt ? s.backup.left(s.backup.size() / 2) : s.backup;
        const QString before = DbDump::dump(*s.db);
        // A refusal is an empty result, which is different from a result whose counts are 0.
        QVERIFY(!DeletedTransactionRecovery::previewInDatabase(*s.db, document, wsId));
        QVERIFY(!DeletedTransactionRecovery::recoverInDatabase(*s.db, document, wsId));
        QCOMPARE(DbDump::dump(*s.db), before);
    }

    void backupWithoutLiveTransactionsRecoversNothing()
    {
        Scenario s = scenario();
        QVariantMap doc = JsonCodec::decodeObject(s.backup);
        QVariantMap tables = doc.value("tables").toMap();
        QVariantList rows;
        // toList() and toMap() hand out copies, so the changed rows are collected in a new list
        // and put back by way of tables into doc. Without these two inserts the encoded backup
        // would still hold live rows.
        for (QVariant r : tables.value("transaction").toList()) {
            QVariantMap m = r.toMap();
            m.insert("voided_at", "2026-03-01T00:00:00.000Z");
            rows << m;
        }
        tables.insert("transaction", rows);
        doc.insert("tables", tables);
        const auto counts =
            DeletedTransactionRecovery::recoverInDatabase(*s.db, JsonCodec::encode(doc), kWs);
        // The document is readable and belongs to the workspace, so there is a result with both
        // counts at 0 instead of the empty one a refusal gives.
        QVERIFY(counts);
        QCOMPARE(*counts, BackupDeletedTransactionRecovery{});
    }

    // The shared database, as the cloud-backup screens use it; a failure inside rolls back
    // every candidate of the run.
    void sharedDatabaseRecoveryIsAllOrNothing()
    {
        TestDatabase fixture;
        std::shared_ptr<LocalDatabase> database = fixture.open();
        // buildScenario can be passed on as it stands, because it takes a Db and returns the
        // backup, which comes out through the transaction and withDb.
        auto build = [](Db &db) { return db.transaction(buildScenario); };
        const QByteArray backup = fixture.wait(database->withDb(build));
        // Blanks around the workspace id are ignored, so " ws-1 " works although an id of nothing
        // but blanks is refused.
        const auto preview = fixture.wait(DeletedTransactionRecovery::preview(backup, " ws-1 "));
        QVERIFY(preview);
        QCOMPARE(preview->recoveredCount, 2);
        QCOMPARE(preview->blockedCount, 2);

        // A row that refuses the update (the second candidate) makes the whole run fail and
        // change nothing, the first candidate included.
        fixture.wait(database->execute(
            "CREATE TRIGGER refuse BEFORE UPDATE ON \"transaction\" WHEN NEW.tx_id = "
            "'t-acked-void' BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        // The dump is taken with the trigger already in place, so a difference later could come
        // just from the recovery.
        const QString before =
            fixture.wait(database->read([](Db &db) { return DbDump::dump(db); }));
        bool failed = false;
        try {
            fixture.wait(DeletedTransactionRecovery::recover(backup, kWs));
        } catch (const SqlError &) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(fixture.wait(database->read([](Db &db) { return DbDump::dump(db); })), before);
        // With the trigger gone, the same backup recovers both rows, so the failed run left
        // nothing behind that prevents another attempt.
        fixture.wait(database->execute("DROP TRIGGER refuse;"));
        const auto counts = fixture.wait(DeletedTransactionRecovery::recover(backup, kWs));
        QVERIFY(counts);
        QCOMPARE(counts->recoveredCount, 2);
    }

    // The whole road with the store's own writes: record, back up, void, recover.
    void storeWritesVoidAndRecovery()
    {
        SignedInStore store(kWs);
        TestDatabase &fixture = store.database();
        std::shared_ptr<LocalDatabase> database = fixture.open();

        const QVariantMap form{{"type", "Deposit"},         {"sender_id", "c-1"},
                               {"sender_name", "Karim"},    {"receiver_type", "Unspecified"},
                               {"sender_amount", 500.0},    {"sender_currency", "Dollar"},
                               {"commission_amount", 20.0}, {"status", "Confirmed"},
                               {"money_route", "Safe"},     {"locale_name", "en"}};
        const QVariantMap created = fixture.wait(OfflineStore::createTransaction(form));
        const QString txId = created.value("id").toString();
        // The server has the transaction; a creation still unsent would block the recovery.
        auto acknowledge = [txId](Db &db) {
            // At this point the creation is the transaction's one recorded operation, so looking
            // it up by entity id finds the right op_id.
            const QString opId =
                db.scalar("SELECT op_id FROM change_log WHERE entity_id = ?;", {txId}).toString();
            OutboxRepo(db).markAcked(opId, 7);
        };
        fixture.wait(database->withDb(acknowledge));
        // The backup has to be taken before the void below, while the transaction is still live,
        // or there would be no candidate.
        const QByteArray backup = fixture.wait(LocalDatabase::exportBackup(kWs));
        store.clock().advance(60000);
        fixture.wait(OfflineStore::voidTransaction(txId));
        // The void empties the Dollar balance, so the 500 checked after the recovery can have come
        // just from the recovery.
        QCOMPARE(fixture.wait(OfflineStore::safeDashboard())
                     .value("balances")
                     .toMap()
                     .value("Dollar")
                     .toDouble(),
                 0.0);

        const auto preview = fixture.wait(DeletedTransactionRecovery::preview(backup, kWs));
        // Here the void was written by the store itself and not by a helper, and it counts as
        // recoverable with nothing blocked.
        QCOMPARE(*preview, (BackupDeletedTransactionRecovery{1, 0}));
        store.clock().advance(60000);
        const auto counts = fixture.wait(DeletedTransactionRecovery::recover(backup, kWs));
        QCOMPARE(*counts, (BackupDeletedTransactionRecovery{1, 0}));

        const QVariantMap board = fixture.wait(OfflineStore::safeDashboard());
        QCOMPARE(board.value("balances").toMap().value("Dollar").toDouble(), 500.0);
        // The commission of 20 is held in Afghani although the deposit is in Dollar, and it
        // returns together with the deposit.
        QCOMPARE(board.value("balances").toMap().value("Afghani").toDouble(), 20.0);
        const QVariantMap report = fixture.wait(
            OfflineStore::reportData(std::nullopt, std::nullopt, AccountingPeriodScope::all));
        // The report is asked for without date limits and over all periods, so the deposit must
        // count there again and not just in the safe.
        QCOMPARE(report.value("total_deposit_dollar").toDouble(), 500.0);
        auto operations = [txId](Db &db) {
            QStringList ops;
            for (const QVariantMap &op :
                 db.query("SELECT change_type, base_rev, client_rev FROM change_log WHERE "
                          "entity_id = ? ORDER BY rowid;",
                          {txId}))
                ops << op.value("change_type").toString() + " " + op.value("base_rev").toString() +
                           "->" + op.value("client_rev").toString();
            return ops;
        };
        // The creation took the row from revision 0 to 1 and the void raised it to 2, so the
        // restore goes from 2 to 3. The void's own operation was still unsent, was withdrawn, and
        // so is missing from the list.
        QCOMPARE(fixture.wait(database->read(operations)),
                 QStringList({"create 0->1", "restore 2->3"}));
    }
};

QTEST_GUILESS_MAIN(tst_DeletedTransactionRecovery)
#include "tst_deleted_transaction_recovery.moc"
