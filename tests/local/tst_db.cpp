/*
 * Checks the SQLite wrapper and its worker thread against real databases: value binding, kept
 * statements, nested transactions, damage and lock handling, schema helpers and job order. The
 * tests on files share one temporary directory, and several open a second connection to their file
 * or overwrite its bytes. Engine failures are expected as SqlError, while exceptions thrown by
 * callbacks and jobs must come back with their own type and data. The DbThread tests at the end
 * use no database and wait for their jobs with awaitTask().
 */
#include "local/db.h"
#include "local/db_thread.h"
#include "local/sql_error_of_connection.h"
#include "support/task_watch.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {
// Carries a number besides the text, so a test can see that an exception passed on by
// transaction() or DbThread keeps its type and its data.
struct CodedError : std::runtime_error
{
    explicit CodedError(int c) : std::runtime_error("coded"), code(c) {}
    int code;
};

int count(Db &db, const QString &table)
{
    return int(db.scalar("SELECT count(*) FROM " + Db::quoteIdentifier(table)).toLongLong());
}
} // namespace

class tst_Db : public QObject
{
    Q_OBJECT
private:
    // One directory for the whole run, so each test must use its own file name; a reused one would
    // meet the tables already there.
    QTemporaryDir m_dir;
    std::unique_ptr<Db> openFresh(const QString &name)
    {
        auto db = Db::open(m_dir.filePath(name));
        db->executeScript(
            "CREATE TABLE t (id INTEGER PRIMARY KEY, i INTEGER, r REAL, s TEXT, b BLOB);"
            "CREATE TABLE parent (id TEXT PRIMARY KEY);"
            "CREATE TABLE child (id TEXT PRIMARY KEY, parent_id TEXT REFERENCES parent(id));"
            "PRAGMA foreign_keys = ON;");
        return db;
    }

private Q_SLOTS:
    void valuesRoundTripWithTheirTypes_data()
    {
        QTest::addColumn<QVariant>("in");
        QTest::addColumn<int>("outType");
        QTest::addColumn<QVariant>("out");
        QTest::newRow("int becomes qlonglong")
            << QVariant(3) << int(QMetaType::LongLong) << QVariant(3LL);
        QTest::newRow("real 3.0 stays double")
            << QVariant(3.0) << int(QMetaType::Double) << QVariant(3.0);
        QTest::newRow("bool is 0/1") << QVariant(true) << int(QMetaType::LongLong) << QVariant(1LL);
        QTest::newRow("persian text")
            << QVariant(QString::fromUtf8("صندوق\u200Cها")) << int(QMetaType::QString)
            << QVariant(QString::fromUtf8("صندوق\u200Cها"));
        // QString("") is empty but not null and is stored as text; QString() in the next row is
        // null and becomes NULL.
        QTest::newRow("empty text is not null")
            << QVariant(QString("")) << int(QMetaType::QString) << QVariant(QString(""));
        QTest::newRow("null text is NULL")
            << QVariant(QString()) << int(QMetaType::UnknownType) << QVariant();
        QTest::newRow("invalid is NULL") << QVariant() << int(QMetaType::UnknownType) << QVariant();
        // The length is given because the data starts with a zero byte, where a plain C string
        // would end.
        QTest::newRow("blob") << QVariant(QByteArray("\x00\x01\x02", 3))
                              << int(QMetaType::QByteArray)
                              << QVariant(QByteArray("\x00\x01\x02", 3));
        // This is 2 to the power 53 plus 1, the first whole number a double cannot hold; a detour
        // through double would change its last digit.
        QTest::newRow("large integer")
            << QVariant(qlonglong(9007199254740993LL)) << int(QMetaType::LongLong)
            << QVariant(qlonglong(9007199254740993LL));
    }
    void valuesRoundTripWithTheirTypes()
    {
        QFETCH(QVariant, in);
        QFETCH(int, outType);
        QFETCH(QVariant, out);
        auto db = Db::open(":memory:");
        // The column has no type, so SQLite applies no conversion and the stored type is the bound
        // one.
        db->executeScript("CREATE TABLE v (x);");
        db->execute("INSERT INTO v (x) VALUES (?);", {in});
        const QVariant read = db->scalar("SELECT x FROM v;");
        // The type is checked on its own because QVariant compares numbers by value: 3LL and 3.0
        // would count as equal below.
        QCOMPARE(read.typeId(), outType);
        QCOMPARE(read, out);
    }

    void parametersAreBoundNeverSpliced()
    {
        auto db = openFresh("bind.db");
        const QString hostile = "x'); DROP TABLE t; --";
        db->execute("INSERT INTO t (s) VALUES (?);", {hostile});
        QCOMPARE(db->scalar("SELECT s FROM t;").toString(), hostile);
        QVERIFY(db->tableExists("t"));

        // A name may be given without its prefix, as i, or with it, as @s here and :s below.
        db->execute("INSERT INTO t (i, s) VALUES (:i, @s);",
                    QVariantMap{{"i", 7}, {"@s", "named"}});
        const auto row =
            db->queryOne("SELECT i, s FROM t WHERE s = :s;", QVariantMap{{":s", "named"}});
        QVERIFY(row.has_value());
        QCOMPARE(row->value("i"), QVariant(7LL));

        QVERIFY_THROWS_EXCEPTION(SqlError,
                                 db->execute("INSERT INTO t (i) VALUES (?);", QVariantList{}));
        QVERIFY_THROWS_EXCEPTION(SqlError,
                                 db->execute("INSERT INTO t (i) VALUES (:i);", QVariantMap{}));
        // Only one statement per call is accepted; scripts go through executeScript().
        QVERIFY_THROWS_EXCEPTION(SqlError, db->execute("SELECT 1; SELECT 2;"));
        QVERIFY_THROWS_EXCEPTION(SqlError, db->execute("INSERT INTO t (i) VALUES (?);",
                                                       {QVariant::fromValue(QPoint())}));
        try {
            db->execute("INSERT INTO t (id) VALUES (1);");
            db->execute("INSERT INTO t (id) VALUES (1);");
            QFAIL("duplicate key accepted");
        } catch (const SqlError &e) {
            QCOMPARE(e.primaryCode(), 19); // SQLITE_CONSTRAINT
        }
    }

    void preparedStatementRunsManyTimes()
    {
        auto db = openFresh("prepared.db");
        SqlStatement insert = db->prepare("INSERT INTO t (i) VALUES (?);");
        for (int i = 0; i < 5; ++i)
            QCOMPARE(insert.execute({i}), 1);
        SqlStatement select = db->prepare("SELECT i FROM t WHERE i >= ? ORDER BY i;");
        QCOMPARE(select.query({3}).size(), 2);
        QCOMPARE(select.query({0}).size(), 5);
        // SQLite's own change counter would still say 1 from the last insert; a read through
        // execute() reports 0.
        QCOMPARE(db->execute("SELECT i FROM t;"), 0);
    }

    // Texts run through execute/query/queryOne/scalar are kept prepared between calls; none of
    // that may show: a failed run, a changed table, many texts and closing all behave as if
    // each call prepared its own statement.
    void repeatedTextsBehaveAsFreshStatements()
    {
        auto db = openFresh("cached.db");
        const QString insert = "INSERT INTO t (id, i) VALUES (?, ?);";
        QCOMPARE(db->execute(insert, {1, 10}), 1);
        QVERIFY_THROWS_EXCEPTION(SqlError, db->execute(insert, {1, 11})); // duplicate key
        // The statement that just failed has to be usable again with new values, or this second
        // use of the text would fail too.
        QCOMPARE(db->execute(insert, {2, 20}), 1);
        QVERIFY_THROWS_EXCEPTION(SqlError, db->execute(insert, {3})); // too few values
        QCOMPARE(db->execute(insert, {3, 30}), 1);

        // A read stopped after its first row leaves no snapshot behind: a write on another
        // connection and a commit here both go through.
        const QString firstRow = "SELECT i FROM t ORDER BY id;";
        QCOMPARE(db->queryOne(firstRow)->value("i").toInt(), 10);
        QCOMPARE(db->scalar(firstRow).toInt(), 10);
        {
            auto other = Db::open(db->path());
            other->execute("INSERT INTO t (id, i) VALUES (4, 40);");
        }
        db->transaction([](Db &t) { t.execute("INSERT INTO t (id, i) VALUES (5, 50);"); });
        // Ids 1 to 3 from above, 4 from the other connection and 5 from the transaction.
        QCOMPARE(db->query(firstRow).size(), 5);

        // A table rebuilt with other columns: the kept text reads the new table.
        const QString all = "SELECT * FROM parent;";
        db->execute("INSERT INTO parent (id) VALUES ('p');");
        QCOMPARE(db->query(all).first().keys(), QStringList{"id"});
        db->executeScript("PRAGMA foreign_keys = OFF; DROP TABLE child; DROP TABLE parent;"
                          "CREATE TABLE parent (id TEXT PRIMARY KEY, name TEXT);"
                          "INSERT INTO parent VALUES ('q', 'Q');");
        QCOMPARE(db->query(all).first().value("name").toString(), QString("Q"));

        // More texts than are kept, then back to the first ones.
        for (int i = 0; i < 300; ++i)
            QCOMPARE(db->scalar(QString("SELECT %1 + i FROM t WHERE id = 1;").arg(i)).toInt(),
                     10 + i);
        QCOMPARE(db->query(firstRow).size(), 5);

        // Kept statements do not keep the file open.
        db->close();
        QVERIFY(!db->isOpen());
    }

    void transactionCommitsOrRollsBackWithTheOriginalError()
    {
        auto db = openFresh("tx.db");
        // The callback's return value is passed out through transaction(), here the first row id
        // of a new table.
        const qlonglong id = db->transaction([](Db &t) {
            t.execute("INSERT INTO t (i) VALUES (1);");
            return t.lastInsertRowId();
        });
        QCOMPARE(id, 1);
        try {
            db->transaction([](Db &t) {
                t.execute("INSERT INTO t (i) VALUES (2);");
                throw CodedError(42);
            });
            QFAIL("no exception");
        } catch (const CodedError &e) {
            QCOMPARE(e.code, 42);
        }
        QCOMPARE(count(*db, "t"), 1);
        QVERIFY(!db->inTransaction());

        // A nested transaction is a savepoint: its failure undoes only its own work.
        db->transaction([](Db &t) {
            t.execute("INSERT INTO t (i) VALUES (3);");
            try {
                t.transaction([](Db &inner) {
                    inner.execute("INSERT INTO t (i) VALUES (4);");
                    throw CodedError(1);
                });
            } catch (const CodedError &) {
            }
        });
        // 1 came from the first transaction and 3 from the outer one. 2 was rolled back with its
        // transaction, 4 with its savepoint; the outer callback caught that error, so the outer
        // commit went on.
        QCOMPARE(db->scalar("SELECT group_concat(i) FROM t;").toString(), QString("1,3"));
    }

    // A page that fails its check inside a write transaction: the engine reports the damage
    // once, then answers every later statement of the transaction with its bare logic error.
    // Both must read as a damaged file, never as a fault of the statement.
    void damagedPageIsReportedAsDamage()
    {
        const QString path = m_dir.filePath("damaged.db");
        {
            auto db = Db::open(path);
            // The page size is set by hand so that the offsets below match it. w is created first
            // and gets its own page before t, and 300 rows of 100 hex digits spread t over several
            // pages of 4096 bytes.
            db->executeScript("PRAGMA key = 'k'; PRAGMA cipher_page_size = 4096;"
                              "CREATE TABLE w (x); INSERT INTO w VALUES (1);"
                              "CREATE TABLE t (a TEXT);"
                              "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r "
                              "WHERE i < 300) INSERT INTO t SELECT hex(randomblob(50)) FROM r;");
            db->close();
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.size() > 4 * 4096);
        // 3 * 4096 + 100 is byte 12388, which is 100 bytes into the fourth page.
        file.seek(3 * 4096 + 100); // inside one of t's pages
        file.write("damage");
        file.close();

        auto db = Db::open(path);
        // The key has to be set before the first read on a new connection.
        db->executeScript("PRAGMA key = 'k'; PRAGMA cipher_page_size = 4096;");
        db->executeScript("BEGIN IMMEDIATE;");
        // Writing to w makes this a transaction with unsaved changes, the case the test is about;
        // w itself sits on a sound page.
        db->execute("UPDATE w SET x = 2;");
        QStringList seen;
        // The first query walks t and meets the damaged page. The second reads only w, so its
        // error comes from the state of the connection and not from its own data.
        for (const char *sql : {"SELECT count(*) FROM t;", "SELECT * FROM w;"}) {
            try {
                db->query(QString::fromLatin1(sql));
                QFAIL("a statement read a damaged page without an error");
            } catch (const SqlError &error) {
                seen << QString::number(error.primaryCode());
                QVERIFY2(error.indicatesDamage(), qPrintable(error.message()));
            }
        }
        // 11 is SQLITE_CORRUPT, 1 is SQLITE_ERROR. The second code alone does not mean damage, as
        // the next check shows: a missing table also gives code 1 and must not be taken for it.
        QCOMPARE(seen, QStringList({"11", "1"}));
        QVERIFY(!SqlError(1, "no such table: t").indicatesDamage());
        QVERIFY(!SqlError(19, "UNIQUE constraint failed: t.a").indicatesDamage());
    }

    // The engine's bare generic error is damage only when the file fails its quick check: on
    // a sound file it is a fault of the statement, and says so.
    void aBareGenericErrorIsDamageOnlyOnADamagedFile()
    {
        auto sound = openFresh("sound.db");
        // No statement has failed here; the code and text are handed in directly, so the verdict
        // rests on the check of the file.
        const SqlError onSound = sqlErrorOfConnection(sound->nativeHandle(), SQLITE_ERROR,
                                                      QStringLiteral("SQL logic error"));
        QCOMPARE(onSound.primaryCode(), SQLITE_ERROR);
        QVERIFY(!onSound.indicatesDamage());

        const QString path = m_dir.filePath("checked.db");
        {
            auto db = Db::open(path);
            db->executeScript("PRAGMA key = 'k'; CREATE TABLE t (a TEXT);"
                              "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r "
                              "WHERE i < 300) INSERT INTO t SELECT hex(randomblob(50)) FROM r;");
            db->close();
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(3 * 4096 + 100);
        file.write("damage");
        file.close();
        auto damaged = Db::open(path);
        damaged->executeScript("PRAGMA key = 'k';");
        QVERIFY(sqlErrorOfConnection(damaged->nativeHandle(), SQLITE_ERROR,
                                     QStringLiteral("SQL logic error"))
                    .indicatesDamage());
    }

    // Another connection holding the write lock for a moment (a second process, a backup
    // tool) makes a write wait for it, not fail with "database is locked".
    void aShortlyHeldLockIsWaitedFor()
    {
        const QString path = m_dir.filePath("shared.db");
        // The connection is a temporary and ends with this statement, before the other thread
        // opens its own.
        Db::open(path)->executeScript("CREATE TABLE w (x);");
        std::atomic<bool> holding = false;
        std::thread other([&] {
            auto db = Db::open(path);
            db->executeScript("BEGIN IMMEDIATE; INSERT INTO w VALUES (1);");
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            db->executeScript("COMMIT;");
        });
        // Waits until the lock is really held; otherwise the write below could get in first and
        // prove nothing.
        while (!holding)
            std::this_thread::yield();
        auto db = Db::open(path);
        try {
            db->execute("INSERT INTO w VALUES (2)");
        } catch (const SqlError &error) {
            // QFAIL returns from the test, and destroying a thread that was not joined ends the
            // whole process, so the join comes first.
            other.join();
            QFAIL(qPrintable(error.message()));
        }
        other.join();
        QCOMPARE(count(*db, "w"), 2);
    }

    void foreignKeysCanBeSwitchedOffOnlyOutsideATransaction()
    {
        auto db = openFresh("fk.db");
        QVERIFY_THROWS_EXCEPTION(SqlError,
                                 db->execute("INSERT INTO child VALUES ('c', 'missing');"));
        // With checks off, the row with no parent goes in. They are on again afterwards, though
        // that row stays.
        db->withForeignKeysOff([](Db &off) {
            off.transaction([](Db &t) { t.execute("INSERT INTO child VALUES ('c', 'missing');"); });
        });
        QCOMPARE(db->scalar("PRAGMA foreign_keys;").toLongLong(), 1);
        QVERIFY_THROWS_EXCEPTION(SqlError,
                                 db->transaction([](Db &t) { t.withForeignKeysOff([](Db &) {}); }));
        QCOMPARE(db->scalar("PRAGMA foreign_keys;").toLongLong(), 1);
    }

    void catalogueHelpers()
    {
        auto db = openFresh("catalogue.db");
        QVERIFY(db->tableExists("t"));
        QVERIFY(!db->tableExists("missing"));
        QCOMPARE(db->columnNames("t"), QStringList({"id", "i", "r", "s", "b"}));
        QVERIFY(db->tableSql("missing").isNull());
        QVERIFY(db->tableSql("t").startsWith("CREATE TABLE t"));
        const auto keys = db->foreignKeyList("child");
        QCOMPARE(keys.size(), 1);
        QCOMPARE(keys.first().value("table").toString(), QString("parent"));
        db->setUserVersion(7);
        QCOMPARE(db->userVersion(), 7);
        // A double quote inside a name is doubled and the whole is wrapped in quotes: a"b becomes
        // "a""b".
        QCOMPARE(Db::quoteIdentifier("a\"b"), QString("\"a\"\"b\""));
    }

    // The catalogue answers are remembered, and follow every change of the schema: a new
    // table or column, one rolled back, and one made by another connection to the file.
    void catalogueFollowsSchemaChanges()
    {
        auto db = openFresh("catalogue-changes.db");
        // Asked before the table exists, so that the answer no is remembered and the later check
        // proves it was dropped.
        QVERIFY(!db->tableExists("later"));
        QCOMPARE(db->columnNames("t"), QStringList({"id", "i", "r", "s", "b"}));
        db->executeScript("CREATE TABLE later (x INTEGER); ALTER TABLE t ADD COLUMN extra TEXT;");
        QVERIFY(db->tableExists("later"));
        QCOMPARE(db->columnNames("t"), QStringList({"id", "i", "r", "s", "b", "extra"}));

        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db->transaction([](Db &t) {
            t.executeScript("CREATE TABLE undone (x INTEGER);");
            // Inside the transaction the new table must be visible, which puts yes into the
            // remembered answers before the rollback.
            QVERIFY(t.tableExists("undone"));
            throw std::runtime_error("rolled back");
        }));
        // The version after the rollback and the next change is the one the rolled-back
        // table had: the rollback alone must have dropped what was remembered.
        db->executeScript("CREATE TABLE other (x INTEGER);");
        QVERIFY(!db->tableExists("undone"));
        QVERIFY(db->tableExists("other"));

        auto second = Db::open(db->path());
        second->executeScript("DROP TABLE later;");
        QVERIFY(!db->tableExists("later"));
    }

    void jobsRunOnOneDedicatedThreadAndRethrowUnchanged()
    {
        QThread *first = nullptr;
        QThread *second = nullptr;
        awaitTask(DbThread::run([&] { first = QThread::currentThread(); }));
        awaitTask(DbThread::run([&] { second = QThread::currentThread(); }));
        QVERIFY(first);
        QCOMPARE(first, second);
        QVERIFY(first != QThread::currentThread());
        QVERIFY(!DbThread::isCurrent());
        QVERIFY(awaitTask(DbThread::run([] { return DbThread::isCurrent(); })));
        try {
            // The return type is written out because a body that only throws would give void.
            awaitTask(DbThread::run([]() -> int { throw CodedError(9); }));
            QFAIL("no exception");
        } catch (const CodedError &e) {
            QCOMPARE(e.code, 9);
        }
    }

    void jobsRunInSubmissionOrder()
    {
        QList<int> order;
        auto a = DbThread::run([&] {
            // The pause gives the second job time to overtake if jobs could run side by side.
            QThread::msleep(20);
            order.append(1);
        });
        auto b = DbThread::run([&] { order.append(2); });
        // b is awaited first, yet a must have run before it. Both waits come before order is read
        // or destroyed, as the jobs hold references to it.
        awaitTask(std::move(b));
        awaitTask(std::move(a));
        QCOMPARE(order, QList<int>({1, 2}));
    }
};

QTEST_GUILESS_MAIN(tst_Db)
#include "tst_db.moc"
