/*
 * Fills an in-memory database with outbox operations in chosen states and checks what the status
 * reader counts for one workspace, then checks the time of the last applied pull. A second test
 * goes through the shared encrypted database that TestDatabase opens, where both the write and the
 * read are waited for. addOps does the seeding for both tests.
 */
#include "local/db.h"
#include "local/repos/outbox_repo.h"
#include "support/test_database.h"
#include "sync/sync_v2_local_status_reader.h"

#include <QStandardPaths>
#include <QTest>

// The outbox counts of the encrypted-sync status: only the workspace's own operations that
// are not acknowledged; and when the sync with the service last applied a pull.
class tst_SyncV2LocalStatusReader : public QObject
{
    Q_OBJECT

    static void addOps(Db &db, const QString &ws, const QStringList &states)
    {
        OutboxRepo outbox(db, QStringLiteral("device-1"));
        // Counts on across calls and tests, so each operation gets a client id of its own, such as
        // c-1 to c-6 for a first call with six states.
        static int next = 0;
        for (const QString &state : states) {
            const QString op = outbox.enqueue(ws, "client", "c-" + QString::number(++next), "create",
                                              {{"full_name", "x"}}, 0, 1);
            // enqueue is given no state, so the wanted one is written straight into the
            // operation's row.
            db.execute("UPDATE change_log SET sync_state = ? WHERE op_id = ?", {state, op});
        }
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void countsOnlyTheWorkspacesOpenOperations()
    {
        auto db = TestDatabase::memoryDb();
        addOps(*db, "ws-1", {"pending", "pending", "failed", "acked", "acked", "acked"});
        addOps(*db, "ws-2", {"pending", "conflict"});
        const SyncV2LocalQueueSnapshot s =
            EncryptedDatabaseSyncV2LocalStatusReader::readFromDatabase(*db, "ws-1");
        QCOMPARE(s.pendingCount, 2);
        QCOMPARE(s.failedCount, 1);
        QCOMPARE(s.conflictCount, 0);
        QVERIFY(!s.lastServiceSync); // no pull applied yet
        const SyncV2LocalQueueSnapshot none =
            EncryptedDatabaseSyncV2LocalStatusReader::readFromDatabase(*db, "ws-3");
        QCOMPARE(none.pendingCount + none.failedCount + none.conflictCount, 0);

        // The sync with the service saves its cursor when it applies a pull.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        // The checks below leave a second of slack at each end, so rounding of the saved time
        // cannot fail them.
        OutboxRepo(*db).saveServerRevision("ws-1", 12);
        const auto synced = EncryptedDatabaseSyncV2LocalStatusReader::readFromDatabase(*db, "ws-1");
        QVERIFY(synced.lastServiceSync);
        QVERIFY(*synced.lastServiceSync >= before);
        QVERIFY(*synced.lastServiceSync <= QDateTime::currentDateTimeUtc().addSecs(1));
        // The time belongs to one workspace: the pull for ws-1 leaves ws-2 without one.
        QVERIFY(!EncryptedDatabaseSyncV2LocalStatusReader::readFromDatabase(*db, "ws-2").lastServiceSync);
    }

    void readsTheSharedEncryptedDatabase()
    {
        TestDatabase fixture;
        auto db = fixture.open();
        auto write = [](Db &t) { addOps(t, "ws-1", {"conflict", "pending"}); };
        TestDatabase::wait(db->transaction(write));
        EncryptedDatabaseSyncV2LocalStatusReader reader;
        const auto s = TestDatabase::wait(reader.read("ws-1"));
        QCOMPARE(s.pendingCount, 1);
        QCOMPARE(s.conflictCount, 1);
    }
};

QTEST_MAIN(tst_SyncV2LocalStatusReader)
#include "tst_sync_v2_local_status_reader.moc"
