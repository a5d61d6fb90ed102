/*
 * Calls WorkspaceBootstrap::ensure() on a database made anew for each test and reads the workspace
 * table back with plain SQL. The first test calls it twice for one id and asks isCurrent() about
 * the result, the second leaves out the name and the stamp, and the third makes the surrounding
 * transaction fail.
 */
#include "local/db.h"
#include "local/workspace_bootstrap.h"
#include "local/workspace_identity.h"
#include "support/test_database.h"

#include <QTest>

class tst_WorkspaceBootstrap : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keepsOneCurrentRowPerWorkspace()
    {
        auto db = TestDatabase::memoryDb();
        const WorkspaceIdentity first("ws-9",
                                      {{"id", "ws-9"}, {"full_name", "Ali"}, {"phone", "0700"}});
        db->transaction(
            [&](Db &t) { WorkspaceBootstrap::ensure(t, first, "2026-01-01T00:00:00.000Z"); });
        // This identity has no phone and gives its name under another key, so a merge with the
        // stored row would wrongly leave 0700 behind.
        const WorkspaceIdentity second("ws-9", {{"id", "ws-9"}, {"display_name", "Ali Reza"}});
        db->transaction(
            [&](Db &t) { WorkspaceBootstrap::ensure(t, second, "2026-02-02T00:00:00.000Z"); });

        const auto rows = db->query("SELECT * FROM workspace;");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value("display_name").toString(), QString("Ali Reza"));
        // An empty text would still be a valid QVariant, so this accepts only a phone with no
        // value.
        QVERIFY(!rows[0].value("phone").isValid());
        QCOMPARE(rows[0].value("created_at").toString(), QString("2026-01-01T00:00:00.000Z"));
        QCOMPARE(rows[0].value("updated_at").toString(), QString("2026-02-02T00:00:00.000Z"));

        // A read asks first whether ensure() has anything to write.
        QVERIFY(WorkspaceBootstrap::isCurrent(*db, second));
        // Same id but the older name and phone, so a matching id alone does not make the row
        // current.
        QVERIFY(!WorkspaceBootstrap::isCurrent(*db, first));
        QVERIFY(!WorkspaceBootstrap::isCurrent(*db, WorkspaceIdentity("ws-8", {{"id", "ws-8"}})));
    }

    void missingNameIsAnEmptyTextAndNowIsTheDefaultStamp()
    {
        auto db = TestDatabase::memoryDb();
        WorkspaceBootstrap::ensure(*db, WorkspaceIdentity("w", {{"id", "w"}}));
        const auto row = db->queryOne("SELECT display_name, created_at FROM workspace;");
        // The type is checked first because a null value also turns into an empty text and would
        // pass the next comparison.
        QCOMPARE(row->value("display_name").typeId(), int(QMetaType::QString));
        QCOMPARE(row->value("display_name").toString(), QString(""));
        QVERIFY(row->value("created_at").toString().endsWith('Z'));
    }

    void failsWithTheCallersTransaction()
    {
        auto db = TestDatabase::memoryDb();
        // The exception has to come out of transaction() again, and the row ensure() wrote before
        // it must be gone.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db->transaction([&](Db &t) {
            WorkspaceBootstrap::ensure(t, WorkspaceIdentity("w", {{"id", "w"}}), "x");
            throw std::runtime_error("later step failed");
        }));
        QCOMPARE(db->scalar("SELECT count(*) FROM workspace;").toLongLong(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_WorkspaceBootstrap)
#include "tst_workspace_bootstrap.moc"
