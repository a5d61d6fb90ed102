/*
 * Checks how the encrypted ledger file is opened: its passphrase, the stages an open passes
 * through, schema building, upgrade and repair, and the way work reaches the database thread. A
 * test takes a TestDatabase, often prepares a file or the fake secure store, opens the ledger and
 * then looks at the rows, the raw bytes or the error code. Calling fixture.forget() before another
 * open makes that open start anew from the file. TestFactory stands between LocalDatabase and the
 * engine to count opens and statement steps and to cause faults.
 */
#include "local/database_factory.h"
#include "local/local_database.h"
#include "local/local_database_open_exception.h"
#include "local/migrations/local_migrations.h"
#include "support/db_dump.h"
#include "support/test_database.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <sqlcipher/sqlite3.h>

#include <atomic>
#include <cstring>
#include <stdexcept>

namespace {

// An exception type the database layer knows nothing about. Its code lets a test see that the very
// object thrown inside a transaction reaches the caller, and not a general error made from it.
struct CodedError : std::runtime_error
{
    explicit CodedError(int c) : std::runtime_error("coded"), code(c) {}
    int code;
};

// The real engine, counting its opens, and able to misbehave: hide the cipher version (an
// engine without SQLCipher) or refuse to create one table.
class TestFactory : public DatabaseFactory
{
public:
    // Counts probe files as well as ledgers, so a first open of the shared ledger adds two.
    std::atomic<int> opens{0};
    // The switches are read while a statement is prepared, so a change also affects files that are
    // already open.
    bool hideCipherVersion = false;
    // Empty means that no table is refused, since a table being created always has a name.
    QByteArray refuseTable;
    // Files in the temporary folder cannot grow, as on a full disk.
    bool fullTemp = false;
    // Virtual machine steps of every statement run on the opened files: the work they did.
    std::atomic<qint64> steps{0};

    // The page limit is set before the authorizer is attached and only on files below the
    // temporary folder. With one page allowed, the first table created there fails as on a full
    // disk.
    std::unique_ptr<Db> openDatabase(const QString &path) override
    {
        ++opens;
        auto db = Db::open(path);
        if (fullTemp && path.startsWith(QDir::tempPath()))
            db->executeScript("PRAGMA max_page_count = 1;");
        // SQLite keeps the bare pointer and uses it for later statements, so this factory has to
        // outlive the handle. The provider set in installFactory() holds a reference for that
        // reason.
        sqlite3_set_authorizer(db->nativeHandle(), &TestFactory::authorize, this);
        // The profile event arrives when a statement finishes, which is when its step count is
        // complete.
        sqlite3_trace_v2(db->nativeHandle(), SQLITE_TRACE_PROFILE, &TestFactory::ended, this);
        return db;
    }

private:
    // For this event the third argument is the prepared statement.
    static int ended(unsigned, void *self, void *statement, void *)
    {
        // The last argument sets the statement's counter back to zero after reading. A prepared
        // statement of 30 steps that runs twice thus adds 30 and 30, not 30 and then 60.
        static_cast<TestFactory *>(self)->steps += sqlite3_stmt_status(
            static_cast<sqlite3_stmt *>(statement), SQLITE_STMTSTATUS_VM_STEP, 1);
        return 0;
    }

    static int authorize(void *self, int action, const char *a, const char *, const char *,
                         const char *)
    {
        auto *factory = static_cast<TestFactory *>(self);
        if (action == SQLITE_PRAGMA && factory->hideCipherVersion && a &&
            std::strcmp(a, "cipher_version") == 0)
            return SQLITE_IGNORE;
        // Denying makes the CREATE TABLE statement itself fail, so the schema step stops with an
        // SQL error.
        if (action == SQLITE_CREATE_TABLE && a && factory->refuseTable == a)
            return SQLITE_DENY;
        return SQLITE_OK;
    }
};

// The provider hands out the same object each time, so the counters go on across several opens in
// one test. It also keeps the factory alive after the test's own pointer is gone.
std::shared_ptr<TestFactory> installFactory()
{
    auto factory = std::make_shared<TestFactory>();
    LocalDatabase::setDatabaseFactoryProvider([factory] { return factory; });
    return factory;
}

// Returns a word instead of failing when the open succeeds, so a comparison shows "opened" next to
// the expected code. Other exception types pass through to the caller.
QString openFailureCode(TestDatabase &fixture)
{
    try {
        fixture.open();
    } catch (const LocalDatabaseOpenException &e) {
        return e.code();
    }
    return QStringLiteral("opened");
}

// Makes a keyed file directly (outside LocalDatabase), at the given stored version.
void writeFile(const QString &path, const QString &passphrase, const QString &script)
{
    // Goes straight to the engine, so the faults and counters of an installed TestFactory do not
    // touch the preparation.
    auto db = Db::open(path);
    // The key and the page size must come before anything that reads or writes a page. The size is
    // the 4096 that the outside sqlcipher check also uses; with another one the file could not be
    // read back.
    db->executeScript("PRAGMA key = '" + LocalDatabase::escapeSqlString(passphrase) + "';");
    db->executeScript("PRAGMA cipher_page_size = 4096;");
    db->executeScript(script);
}

// The pattern also matches companions such as a probe's journal, so an empty list means that
// nothing at all was left behind.
QStringList probeFiles(const TestDatabase &fixture)
{
    return QDir(fixture.dirs().tempDir()).entryList({"sqlcipher_probe_*"}, QDir::Files);
}

// The log holds one row for each schema version, so a complete file at version 12 has 12 rows.
int logRows(LocalDatabase &db)
{
    return int(TestDatabase::wait(db.query("SELECT count(*) AS n FROM local_migrations;"))
                   .first()
                   .value("n")
                   .toLongLong());
}

} // namespace

class tst_LocalDatabase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Looks at the file from three sides: through the open ledger, as raw bytes, and with the
    // command-line tools where they are installed.
    void createsAnEncryptedFileThatPlainSqliteCannotRead()
    {
        TestDatabase fixture;
        auto db = fixture.open();
        QCOMPARE(db->path(), fixture.path());
        QVERIFY(QFile::exists(fixture.path()));
        QCOMPARE(QFileInfo(db->path()).fileName(), QString("vandrimel_workspace.db"));
        QVERIFY(probeFiles(fixture).isEmpty());

        const QString key = fixture.passphrase();
        // 32 random bytes in Base64 make 11 groups of 4 characters, which is 44. The last group
        // carries only 2 bytes and therefore ends in a single equals sign.
        QCOMPARE(key.size(), 44);
        QVERIFY(key.endsWith('='));
        QCOMPARE(QByteArray::fromBase64(key.toLatin1()).size(), 32);
        QCOMPARE(logRows(*db), 12);
        fixture.wait(db->execute("INSERT INTO poc (note, created_at) VALUES (?, ?);",
                                 {"plain-marker-text", "x"}));
        fixture.forget(); // closes the file

        QFile raw(fixture.path());
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        // An ordinary SQLite file starts with this text. The table name is looked for as well,
        // because the schema must be as unreadable as the rows.
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        QVERIFY(!bytes.contains("plain-marker-text"));
        QVERIFY(!bytes.contains("local_migrations"));

        // The skip comes after the checks that need no outside program, so those count on a
        // machine without the two commands.
        if (QStandardPaths::findExecutable("sqlite3").isEmpty() ||
            QStandardPaths::findExecutable("sqlcipher").isEmpty())
            QSKIP("sqlite3 and sqlcipher commands are needed for the outside check");
        QProcess plain;
        plain.start("sqlite3", {fixture.path(), "SELECT count(*) FROM sqlite_master;"});
        QVERIFY(plain.waitForFinished(20000));
        QVERIFY(plain.exitCode() != 0);
        QVERIFY(plain.readAllStandardError().contains("not a database"));

        QProcess cipher;
        cipher.start("sqlcipher", {fixture.path()});
        QVERIFY(cipher.waitForStarted());
        // The key is Base64 and cannot contain a quote, so it goes into the statement unescaped.
        // The commands are fed through standard input, and closing that channel is what ends the
        // shell.
        cipher.write(QStringLiteral("PRAGMA key = '%1';\nPRAGMA cipher_page_size = 4096;\n"
                                    "PRAGMA user_version;\nSELECT note FROM poc;\n")
                         .arg(key)
                         .toUtf8());
        cipher.closeWriteChannel();
        QVERIFY(cipher.waitForFinished(20000));
        const QString out = QString::fromUtf8(cipher.readAllStandardOutput());
        // The version and the note must stand on neighbouring lines. The check uses contains()
        // because the shell may print something for the key statement first.
        QVERIFY2(out.contains("12\nplain-marker-text"), qPrintable(out));
    }

    // The second call is made before the first has been waited for, so both meet the same open in
    // progress.
    void concurrentCallersShareOneOpen()
    {
        TestDatabase fixture;
        auto factory = installFactory();
        auto first = watchTask(LocalDatabase::open());
        auto second = watchTask(LocalDatabase::open());
        settle(first, 60000);
        settle(second, 60000);
        QVERIFY(first->get());
        QCOMPARE(first->get(), second->get());
        QCOMPARE(factory->opens.load(), 2); // one probe, one real file
        QCOMPARE(fixture.open(), first->get());
        QCOMPARE(factory->opens.load(), 2);
        // Every later caller gets the same instance again, without a new open.
        QCOMPARE(fixture.open(), first->get());
        QCOMPARE(fixture.open(), first->get());
        QCOMPARE(factory->opens.load(), 2);
        // The store's own probe writes are subtracted, which leaves the single write of the new
        // passphrase. Two would mean that two opens had each made a key.
        QCOMPARE(fixture.secureStore().writes - fixture.secureStore().probeWrites, 1);

        // Options give a new, unshared instance every time, keyed by the default key name.
        LocalDatabase::OpenOptions options;
        // The override changes the file name only. The passphrase entry keeps the default name, so
        // the store still holds exactly one key after both extra opens.
        options.dbNameOverride = "other.db";
        auto other = fixture.wait(LocalDatabase::open(options));
        auto again = fixture.wait(LocalDatabase::open(options));
        QVERIFY(other != first->get() && other != again);
        QCOMPARE(QFileInfo(other->path()).fileName(), QString("other.db"));
        QCOMPARE(fixture.secureStore().entries.keys(),
                 QStringList({"local_db_master_key::vandrimel_workspace.db"}));
    }

    void failuresNameTheirStage_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("code");
        QTest::newRow("engine without SQLCipher") << "no-cipher"
                                                  << "NATIVE_CIPHER";
        // The check runs beside the first read of a file holding data: nothing is written to
        // it before the check has passed, and the check's failure is the one reported.
        QTest::newRow("engine without SQLCipher, file to build") << "no-cipher-unbuilt"
                                                                 << "NATIVE_CIPHER";
        QTest::newRow("engine without SQLCipher, file to upgrade") << "no-cipher-old"
                                                                   << "NATIVE_CIPHER";
        QTest::newRow("engine without SQLCipher, wrong passphrase") << "no-cipher-wrong-key"
                                                                    << "NATIVE_CIPHER";
        QTest::newRow("secure store unavailable") << "store-unavailable"
                                                  << "MASTER_KEY";
        QTest::newRow("secure store write fails") << "store-write-fails"
                                                  << "MASTER_KEY";
        QTest::newRow("passphrase lost for an existing file") << "key-lost"
                                                              << "MASTER_KEY";
        QTest::newRow("wrong passphrase") << "wrong-key"
                                          << "ENGINE";
        QTest::newRow("no database factory") << "no-factory"
                                             << "ENGINE";
        QTest::newRow("app data dir unusable") << "bad-dir"
                                               << "STORAGE_PATH";
        QTest::newRow("first-run schema fails") << "create-fails"
                                                << "CREATE_SCHEMA";
        QTest::newRow("upgrade fails") << "upgrade-fails"
                                       << "UPGRADE_SCHEMA";
        QTest::newRow("repair pass fails") << "repair-fails"
                                           << "REPAIR_SCHEMA";
        // A page that fails its check is named as damage, whichever stage met it.
        QTest::newRow("damaged page") << "damaged"
                                      << "DATABASE_DAMAGED";
    }
    // Each case prepares one fault, keeps a copy of the file's bytes, expects the open to fail
    // with the given code and then checks what the failure left behind: no probe file and, in most
    // cases, an unchanged ledger.
    void failuresNameTheirStage()
    {
        QFETCH(QString, fault);
        QFETCH(QString, code);
        TestDatabase fixture;
        auto factory = installFactory();
        auto &store = fixture.secureStore();
        const QString key = LocalDatabase::masterKeyName();
        // 4 and 40 characters give 44, the length of a generated passphrase.
        const QString existing = "QUJD" + QString(40, 'x');
        QByteArray fileBefore;

        if (fault == "no-cipher") {
            factory->hideCipherVersion = true;
        } else if (fault.startsWith("no-cipher-")) {
            factory->hideCipherVersion = true;
            // The three cases differ in what the open would do next: build a file at version 0,
            // upgrade one at version 3, or meet a passphrase that does not fit. The missing cipher
            // must be reported before any of these.
            writeFile(fixture.path(), existing,
                      fault == "no-cipher-old" ? "PRAGMA user_version = 3; CREATE TABLE keep (x);"
                                               : "CREATE TABLE keep (x);");
            store.entries.insert(key, fault == "no-cipher-wrong-key" ? "another" : existing);
        } else if (fault == "store-unavailable") {
            store.unavailable = true;
        } else if (fault == "store-write-fails") {
            store.writeFails = true;
        } else if (fault == "key-lost") {
            writeFile(fixture.path(), existing,
                      "CREATE TABLE keep (x); INSERT INTO keep VALUES (1);");
            store.entries.insert(key, "");
        } else if (fault == "wrong-key") {
            writeFile(fixture.path(), existing, "CREATE TABLE keep (x);");
            // The store works and returns a passphrase, so the key stage passes. The mismatch
            // shows only when the engine reads the file, hence the code ENGINE.
            store.entries.insert(key, "another-passphrase");
        } else if (fault == "no-factory") {
            LocalDatabase::setDatabaseFactoryProvider([] { return nullptr; });
        } else if (fault == "bad-dir") {
            // The app-data directory's parent is a plain file.
            const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
            // Only the grandparent is made as a folder. The parent then becomes a plain file, so
            // the directory below it cannot be created.
            QDir().mkpath(QFileInfo(QFileInfo(dir).path()).path());
            QFile blocker(QFileInfo(dir).path());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else if (fault == "create-fails") {
            // poc belongs to the first-run schema, so refusing it breaks the building of a new
            // file after the key and the engine have passed.
            factory->refuseTable = "poc";
        } else if (fault == "upgrade-fails") {
            // Version 3 without the log table the runner reads.
            writeFile(fixture.path(), existing, "PRAGMA user_version = 3; CREATE TABLE keep (x);");
            store.entries.insert(key, existing);
        } else if (fault == "repair-fails") {
            // A current file whose user-name index went missing while two names clash.
            writeFile(fixture.path(), existing, "PRAGMA foreign_keys = ON;");
            {
                auto db = Db::open(fixture.path());
                db->executeScript("PRAGMA key = '" + existing +
                                  "'; PRAGMA cipher_page_size = 4096;");
                LocalMigrations::applyFirstRunSchema(*db);
                // Marks the file as current, so the open neither creates nor upgrades and goes on
                // to the repair pass, which is where the fault waits.
                db->setUserVersion(12);
                // The index is unique on the lower-case name. 'Ali' and 'ALI' both become 'ali',
                // so the index cannot be built again while both rows exist.
                db->executeScript(
                    "DROP INDEX client_username_lower_uidx;"
                    "INSERT INTO workspace VALUES ('w', NULL, NULL, 'x', 'x');"
                    "INSERT INTO client (client_id, ws_id, full_name, created_at, updated_at, "
                    "username)"
                    " VALUES ('a', 'w', 'A', 'x', 'x', 'Ali'), ('b', 'w', 'B', 'x', 'x', 'ALI');");
            }
            store.entries.insert(key, existing);
        } else if (fault == "damaged") {
            writeFile(fixture.path(), existing, "PRAGMA foreign_keys = ON;");
            {
                auto db = Db::open(fixture.path());
                db->executeScript("PRAGMA key = '" + existing +
                                  "'; PRAGMA cipher_page_size = 4096;");
                LocalMigrations::applyFirstRunSchema(*db);
                db->setUserVersion(12);
                db->executeScript(
                    "INSERT INTO workspace VALUES ('w', NULL, NULL, 'x', 'x');"
                    "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 2000)"
                    " INSERT INTO client (client_id, ws_id, full_name, address, created_at,"
                    " updated_at) SELECT 'c' || i, 'w', 'Client ' || i, hex(randomblob(100)),"
                    " 'x', 'x' FROM r;");
            }
            // Most pages now hold client rows (the long text in a column no index holds),
            // which the repair pass reads.
            QFile file(fixture.path());
            // Changes the closed file from outside, below SQLCipher, so the page no longer agrees
            // with its stored check value.
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Whole pages are counted first, so the place lies 100 bytes into a page about three
            // quarters through the file. With 200 pages it is 150 * 4096 + 100 = 614500, inside
            // page 151.
            file.seek((file.size() / 4096) * 3 / 4 * 4096 + 100);
            file.write("damage");
            file.close();
            store.entries.insert(key, existing);
        }
        // Cases that prepare no file leave fileBefore empty, which also turns off the comparison
        // of bytes further down.
        if (QFile::exists(fixture.path())) {
            QFile f(fixture.path());
            QVERIFY(f.open(QIODevice::ReadOnly));
            fileBefore = f.readAll();
        }

        try {
            fixture.open();
            QFAIL("the open succeeded");
        } catch (const LocalDatabaseOpenException &e) {
            QCOMPARE(e.code(), code);
            // The text holds the class name and the code only. Details of the failure are read
            // through cause().
            QCOMPARE(QString(e.what()), "LocalDatabaseOpenException(" + code + ")");
        }
        QVERIFY(probeFiles(fixture).isEmpty());

        if (fault == "key-lost") {
            // The old passphrase slot is never overwritten, and the file is untouched.
            QCOMPARE(store.entries.value(key), QString(""));
            QCOMPARE(store.writes - store.probeWrites, 0);
        }
        // The bytes are not compared for upgrade-fails and repair-fails, so this test promises
        // nothing about the file after those two. The damaged file is compared although its fault
        // also lies in the repair pass.
        if (!fileBefore.isEmpty() && fault != "repair-fails" && fault != "upgrade-fails") {
            QFile f(fixture.path());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), fileBefore);
        }
        if (fault == "store-unavailable" || fault == "no-cipher") {
            // A failed open is forgotten: the next call runs the whole open again.
            const int opensBefore = factory->opens.load();
            // The fault is still present, so the second attempt has to fail the same way. The
            // rising count of opens proves that it really ran and did not just repeat a remembered
            // error.
            QCOMPARE(openFailureCode(fixture), code);
            QVERIFY(factory->opens.load() > opensBefore);
            // Once the fault is gone (a new process for the key store), the open succeeds.
            store.unavailable = false;
            SecureStore::resetForTesting();
            factory->hideCipherVersion = false;
            QVERIFY(fixture.open());
        }
    }

    // A full temporary folder is no missing library: the open error says what happened. Probe
    // files that killed starts left behind go; one a running start may still use stays.
    void fullTemporaryFolderKeepsItsCauseAndStaleProbesGo()
    {
        TestDatabase fixture;
        auto factory = installFactory();
        const QDir temp(fixture.dirs().tempDir());
        // Milliseconds times 1000 give microseconds, the unit of the number in a probe's file
        // name.
        const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
        // 3600 * 1000 * 1000 microseconds are one hour, so the name looks like a probe started an
        // hour ago. The age is carried by the name, since the file itself is created just now.
        const QString stale = QString("sqlcipher_probe_%1.db").arg(now - 3600LL * 1000 * 1000);
        const QString running = QString("sqlcipher_probe_%1.db").arg(now);
        // The journal of the stale probe has to go with it, so it is created as well.
        for (const QString &name : {stale, stale + "-journal", running}) {
            QFile file(temp.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        factory->fullTemp = true;
        try {
            fixture.open();
            QFAIL("the open succeeded");
        } catch (const LocalDatabaseOpenException &e) {
            // Named as the full disk it is, not as a cipher fault.
            QCOMPARE(e.code(), QString("STORAGE_FULL"));
            // Stage and code are separate: the stage tells where the open stopped, the code what
            // went wrong there.
            QCOMPARE(e.stage(), LocalDatabaseOpenStage::nativeCipher);
            QCOMPARE(QString(e.what()), QString("LocalDatabaseOpenException(STORAGE_FULL)"));
            QVERIFY2(e.cause().contains("database or disk is full"), qPrintable(e.cause()));
            QVERIFY2(!e.cause().contains("Install the native SQLCipher library"),
                     qPrintable(e.cause()));
        }
        // The clearing up works although this open failed, and the failed open's own probe is gone
        // too. Only the file with the current time in its name remains.
        QCOMPARE(probeFiles(fixture), QStringList{running});

        // A real missing library still says so.
        factory->fullTemp = false;
        // The same factory now gives the other fault of the same stage, so the two messages can be
        // told apart.
        factory->hideCipherVersion = true;
        try {
            fixture.open();
            QFAIL("the open succeeded");
        } catch (const LocalDatabaseOpenException &e) {
            QVERIFY2(e.cause().contains("Install the native SQLCipher library"),
                     qPrintable(e.cause()));
        }
        factory->hideCipherVersion = false;
        QVERIFY(fixture.open());
    }

    // No ledger exists yet, so no data depends on the stored entry and a new passphrase of 44
    // characters may take its place. In the key-lost case of failuresNameTheirStage a file does
    // exist, and there the open fails instead.
    void emptyStoredPassphraseOfANewFileIsReplaced()
    {
        TestDatabase fixture;
        fixture.secureStore().entries.insert(LocalDatabase::masterKeyName(), "");
        QVERIFY(fixture.open());
        QCOMPARE(fixture.passphrase().size(), 44);
    }

    void passphraseWithAQuoteIsEscaped()
    {
        TestDatabase fixture;
        fixture.secureStore().entries.insert(LocalDatabase::masterKeyName(), "it's-a-key");
        QVERIFY(fixture.open());
        fixture.forget();
        // Reopens with the same stored passphrase and reads what it wrote.
        auto reopened = fixture.open();
        QCOMPARE(logRows(*reopened), 12);
        QCOMPARE(LocalDatabase::escapeSqlString("it's 'x'"), QString("it''s ''x''"));
        auto db = Db::open(fixture.path());
        fixture.forget();
        // Inside the SQL text the doubled quote stands for one, so this key is it's-a-key. Reading
        // version 12 with it shows that the file was encrypted with the real passphrase and not
        // with the escaped form.
        db->executeScript("PRAGMA key = 'it''s-a-key'; PRAGMA cipher_page_size = 4096;");
        QCOMPARE(db->userVersion(), 12);
    }

    // Compares complete dumps taken before and after an open, so any row or schema object that the
    // repair pass added, changed or lost would show.
    void reopeningACurrentFileRepairsButChangesNothing()
    {
        TestDatabase fixture;
        auto db = fixture.open();
        fixture.wait(db->transaction([](Db &t) {
            // The client already points to an existing period under the usual name. Without that
            // the repair pass would add one, and the dumps would differ for a good reason.
            t.executeScript("INSERT INTO workspace VALUES ('w', 'Ali', NULL, 'x', 'x');"
                            "INSERT INTO client (client_id, ws_id, full_name, created_at, "
                            "updated_at, current_period_id)"
                            " VALUES ('c', 'w', 'Karim', 'x', 'x', 'period:c:initial');"
                            "INSERT INTO client_account_period (period_id, ws_id, client_id, "
                            "status, opened_at, created_at, updated_at)"
                            " VALUES ('period:c:initial', 'w', 'c', 'Active', 'x', 'x', 'x');");
        }));
        const QString before = fixture.wait(db->read([](Db &d) { return DbDump::dump(d); }));
        fixture.forget();
        db = fixture.open();
        QCOMPARE(fixture.wait(db->read([](Db &d) { return DbDump::dump(d); })), before);
        QCOMPARE(logRows(*db), 12);

        // The repair pass runs on every open: a lost index comes back, still without a log row
        // or a create/upgrade step.
        fixture.wait(db->execute("DROP INDEX client_ws_idx;"));
        fixture.forget();
        db = fixture.open();
        QCOMPARE(fixture.wait(db->read([](Db &d) { return DbDump::dump(d); })), before);
    }

    // The open gives every transaction its account-period links, but reads only the rows that
    // may have lost them since the last open: a ledger in order costs it no pass over its rows.
    void openRelinksOnlyWhatMayHaveLostItsLinks_data()
    {
        // The columns are the SQL run between two opens, the link names that should vanish and
        // appear, and whether the open may read all rows. A case that expects the old state back
        // has both lists empty.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<bool>("readsEveryRow");

        // Writes a transaction but no row in transaction_client_period. The two places stand for
        // the transaction and its sender.
        const QString unlinked =
            "INSERT INTO \"transaction\" (tx_id, ws_id, date_time, type, sender_id, receiver_type, "
            "sender_amount, sender_currency, commission_amount, status, rev, created_at, "
            "updated_at, money_route) VALUES ('%1', 'w', 'x', 'Deposit', '%2', 'Other', 1, "
            "'Dollar', 0, 'Confirmed', 1, 'x', 'x', 'Safe');";
        QTest::newRow("nothing changed") << QString() << QStringList() << QStringList() << false;
        QTest::newRow("a row written without its link")
            << unlinked.arg("t9000", "a") << QStringList() << QStringList{"assoc:t9000:a:Primary"}
            << false;
        // Nothing is listed as gone, because the open must restore the link under the name it had
        // before.
        QTest::newRow("a link deleted")
            << "DELETE FROM transaction_client_period WHERE tx_id = 't0100';" << QStringList()
            << QStringList() << false;
        // t0100 has an even number and so belongs to 'a'. The link to 'b' is added, while the
        // earlier one to 'a' is expected to stay.
        QTest::newRow("parties changed without relinking")
            << "UPDATE \"transaction\" SET sender_id = 'b' WHERE tx_id = 't0100';" << QStringList()
            << QStringList{"assoc:t0100:b:Primary"} << false;
        // The new row takes the rowid of the deleted last one.
        QTest::newRow("a deleted row's place taken by an unlinked one")
            << "DELETE FROM transaction_client_period WHERE tx_id = 't4999'; DELETE FROM "
               "\"transaction\" WHERE tx_id = 't4999';" +
                   unlinked.arg("t9001", "b")
            << QStringList{"assoc:t4999:b:Primary"} << QStringList{"assoc:t9001:b:Primary"}
            << false;
        // The pictures compared also list the current period of both clients, so empty lists here
        // mean that 'b' must get period:b:initial back.
        QTest::newRow("a client's current period cleared")
            << "UPDATE client SET current_period_id = NULL WHERE client_id = 'b';" << QStringList()
            << QStringList() << false;
        // A file from before the open kept track: everything is read once.
        QTest::newRow("no record of the last check")
            << "DROP TRIGGER period_link_check_link_delete; DROP TABLE period_link_check; DELETE "
               "FROM transaction_client_period WHERE tx_id = 't0100';"
            << QStringList() << QStringList() << true;
    }

    // Fills a ledger, opens it once so that the check is recorded, makes the change and opens it
    // again while counting steps. A last open shows that the mending was complete.
    void openRelinksOnlyWhatMayHaveLostItsLinks()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, gone);
        QFETCH(QStringList, added);
        QFETCH(bool, readsEveryRow);
        // Has to agree with the fill script, where i runs from 0 to 4999. The limit of 4 * 5000 =
        // 20000 steps lies well between the 10,000 of an open without a pass and the 85,000 that
        // 17 steps a row would add.
        constexpr int kRows = 5000;
        // A pass over every row costs the open some 17 steps a row; without one, the open's own
        // checks of the schema take about 10,000 in all.
        constexpr qint64 kWithoutAPass = 4 * kRows;
        TestDatabase fixture;
        auto factory = installFactory();
        auto db = fixture.open();
        fixture.wait(db->transaction([](Db &t) {
            // Builds a ledger that is in order: even numbers belong to client 'a', odd ones to
            // 'b', and each transaction has its link. The link names follow the form the open
            // itself uses, so a restored link equals the original.
            t.executeScript(
                "INSERT INTO workspace VALUES ('w', 'Ali', NULL, 'x', 'x');"
                "INSERT INTO client (client_id, ws_id, full_name, created_at, updated_at, "
                "current_period_id) VALUES ('a', 'w', 'A', 'x', 'x', 'period:a:initial'), "
                "('b', 'w', 'B', 'x', 'x', 'period:b:initial');"
                "INSERT INTO client_account_period (period_id, ws_id, client_id, status, "
                "opened_at, created_at, updated_at) VALUES "
                "('period:a:initial', 'w', 'a', 'Active', 'x', 'x', 'x'), "
                "('period:b:initial', 'w', 'b', 'Active', 'x', 'x', 'x');"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999) "
                "INSERT INTO \"transaction\" (tx_id, ws_id, date_time, type, sender_id, "
                "receiver_type, sender_amount, sender_currency, commission_amount, status, rev, "
                "created_at, updated_at, money_route) SELECT printf('t%04d', i), 'w', 'x', "
                "'Deposit', CASE WHEN i % 2 THEN 'b' ELSE 'a' END, 'Other', 1, 'Dollar', 0, "
                "'Confirmed', 1, 'x', 'x', 'Safe' FROM n;"
                "INSERT INTO transaction_client_period (association_id, ws_id, tx_id, client_id, "
                "period_id, role, created_at) SELECT 'assoc:' || tx_id || ':' || sender_id || "
                "':Primary', 'w', tx_id, sender_id, 'period:' || sender_id || ':initial', "
                "'Primary', 'x' FROM \"transaction\";");
        }));
        // This open reads the rows written since the file was made, and records that it did.
        fixture.forget();
        db = fixture.open();
        // Lists the link names and then one line a client, such as "a in period:a:initial". It
        // refers to db by reference and so reads whichever instance is open at the time of the
        // call.
        const auto picture = [&] {
            return fixture.wait(db->read([](Db &d) {
                QStringList lines;
                for (const QVariantMap &row : d.query(
                         "SELECT association_id FROM transaction_client_period ORDER BY 1;"))
                    lines << row.value("association_id").toString();
                for (const QVariantMap &row :
                     d.query("SELECT client_id, current_period_id FROM client ORDER BY 1;"))
                    lines << row.value("client_id").toString() + " in " +
                                 row.value("current_period_id").toString();
                return lines;
            }));
        };
        QStringList expected = picture();
        // 5000 links and 2 clients give 5002 lines. A smaller number would mean that the starting
        // state is already incomplete.
        QCOMPARE(expected.size(), kRows + 2);
        for (const QString &link : gone)
            expected.removeOne(link);
        expected += added;
        // The picture is two sorted runs and the additions stand at the end, so both lists are
        // sorted as a whole before they are compared.
        expected.sort();
        if (!change.isEmpty())
            fixture.wait(db->transaction([change](Db &t) { t.executeScript(change); }));

        fixture.forget();
        // Set to zero after the old instance is let go and just before the open, so the fill and
        // the change do not count.
        factory->steps = 0;
        db = fixture.open();
        // Has to be read before picture() runs, because its queries over all links would be added
        // to the same counter.
        const qint64 mending = factory->steps;
        QStringList after = picture();
        after.sort();
        QCOMPARE(after, expected);
        // Where a full pass is allowed there is no limit, and this test does not demand that the
        // pass happens.
        if (!readsEveryRow)
            QVERIFY2(mending < kWithoutAPass, qPrintable(QString::number(mending)));

        // What the open mended stays mended, and the next open finds nothing to do.
        const QString before = fixture.wait(db->read([](Db &d) { return DbDump::dump(d); }));
        fixture.forget();
        factory->steps = 0;
        db = fixture.open();
        const qint64 steps = factory->steps;
        // Applies to all cases, including the one that read every row: that open must have
        // recorded its check, so the next one is cheap again.
        QVERIFY2(steps < kWithoutAPass, qPrintable(QString::number(steps)));
        QCOMPARE(fixture.wait(db->read([](Db &d) { return DbDump::dump(d); })), before);
    }

    // The open gives every client a current account period, but reads only the clients that
    // may have lost theirs since the last open: a ledger in order costs it no pass over them.
    void openLooksOnlyAtClientsThatMayHaveLostTheirPeriod_data()
    {
        // The columns are the SQL run between two opens, the client to look at, the current period
        // it must have afterwards, and whether the open has to read all clients.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("period");
        QTest::addColumn<bool>("readsEveryClient");

        QTest::newRow("nothing changed") << QString() << "c0100" << "period:c0100:initial" << false;
        QTest::newRow("a client written without a period")
            << "INSERT INTO client (client_id, ws_id, full_name, created_at, updated_at) VALUES "
               "('n1', 'w', 'N', 'x', 'x');"
            << "n1" << "period:n1:initial" << false;
        // Blanks alone count as no period. The period row still exists, so the client is expected
        // to point to it again.
        QTest::newRow("a current period cleared")
            << "UPDATE client SET current_period_id = '  ' WHERE client_id = 'c0100';" << "c0100"
            << "period:c0100:initial" << false;
        // The client keeps p-new, so the open has to supply the missing period under that name
        // instead of changing the client.
        QTest::newRow("a current period pointed at one that is not there")
            << "UPDATE client_account_period SET status = 'Archived' WHERE client_id = 'c0100'; "
               "UPDATE client SET current_period_id = 'p-new' WHERE client_id = 'c0100';"
            << "c0100" << "p-new" << false;
        // The client row is not touched at all here. Its period is lost from the other table, and
        // the open must notice that as well.
        QTest::newRow("a client's period deleted")
            << "DELETE FROM client_account_period WHERE period_id = 'period:c0200:initial';"
            << "c0200" << "period:c0200:initial" << false;
        // The client still points to the old name, which no longer exists, and a period under that
        // name has to be there again after the open.
        QTest::newRow("a client's period renumbered")
            << "UPDATE client_account_period SET period_id = 'p-moved', status = 'Archived' "
               "WHERE period_id = 'period:c0300:initial';"
            << "c0300" << "period:c0300:initial" << false;
        // A file from before the open kept track (or a rebuilt table lost its triggers):
        // every client is read once.
        QTest::newRow("no record of the clients written")
            << "DROP TRIGGER client_period_check_client_update; UPDATE client SET "
               "current_period_id = NULL WHERE client_id = 'c0400';"
            << "c0400" << "period:c0400:initial" << true;
    }

    // Follows the same course as openRelinksOnlyWhatMayHaveLostItsLinks, but counts the clients in
    // need of a period and looks at a single client closely.
    void openLooksOnlyAtClientsThatMayHaveLostTheirPeriod()
    {
        QFETCH(QString, change);
        QFETCH(QString, client);
        QFETCH(QString, period);
        QFETCH(bool, readsEveryClient);
        // Has to agree with the 0 to 4999 of the fill script. The limit becomes 10000 + 5000 =
        // 15000 steps, one step a client above the open's own checks.
        constexpr int kClients = 5000;
        // Reading every client and looking up its period costs the open well above a step a
        // client; without that, the open's own checks of the schema take about 10,000 in all.
        constexpr qint64 kWithoutAPass = 10000 + kClients;
        TestDatabase fixture;
        auto factory = installFactory();
        auto db = fixture.open();
        fixture.wait(db->transaction([](Db &t) {
            t.executeScript(
                "INSERT INTO workspace VALUES ('w', 'Ali', NULL, 'x', 'x');"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999) "
                "INSERT INTO client (client_id, ws_id, full_name, created_at, updated_at, "
                "current_period_id) SELECT printf('c%04d', i), 'w', 'C', 'x', 'x', "
                "printf('period:c%04d:initial', i) FROM n;"
                "INSERT INTO client_account_period (period_id, ws_id, client_id, status, "
                "opened_at, created_at, updated_at) SELECT current_period_id, 'w', client_id, "
                "'Active', 'x', 'x', 'x' FROM client;");
        }));
        // This open reads the clients written since the file was made.
        fixture.forget();
        db = fixture.open();
        // Counts clients whose period is null, blank or names a row that does not exist. Zero
        // after the open means that all three kinds were mended, for the whole table and not only
        // for the client under test.
        const auto lacking = [&] {
            return fixture.wait(db->read([](Db &d) {
                return d
                    .scalar("SELECT COUNT(*) FROM client c WHERE c.current_period_id IS NULL OR "
                            "trim(c.current_period_id) = '' OR NOT EXISTS (SELECT 1 FROM "
                            "client_account_period p WHERE p.period_id = c.current_period_id);",
                            {})
                    .toLongLong();
            }));
        };
        QCOMPARE(lacking(), 0);
        if (!change.isEmpty())
            fixture.wait(db->transaction([change](Db &t) { t.executeScript(change); }));

        fixture.forget();
        factory->steps = 0;
        db = fixture.open();
        // Taken before lacking() is called again, since that query visits all clients and would
        // spoil the count.
        const qint64 mending = factory->steps;
        QCOMPARE(lacking(), 0);
        const auto current = fixture.wait(db->read([client](Db &d) {
            return d.scalar("SELECT current_period_id FROM client WHERE client_id = ?;", {client})
                .toString();
        }));
        QCOMPARE(current, period);
        // Both directions are checked here. If a lost trigger did not lead to a full pass, the
        // count would stay below the limit and the case would fail.
        if (readsEveryClient)
            QVERIFY2(mending > kWithoutAPass, qPrintable(QString::number(mending)));
        else
            QVERIFY2(mending < kWithoutAPass, qPrintable(QString::number(mending)));

        // The next open finds nothing to do and writes nothing.
        const QString before = fixture.wait(db->read([](Db &d) { return DbDump::dump(d); }));
        fixture.forget();
        factory->steps = 0;
        db = fixture.open();
        const qint64 steps = factory->steps;
        // A full pass may happen once only, so the limit holds here for the case without a record
        // too.
        QVERIFY2(steps < kWithoutAPass, qPrintable(QString::number(steps)));
        QCOMPARE(fixture.wait(db->read([](Db &d) { return DbDump::dump(d); })), before);
    }

    // Starts from a version 1 file with the old client columns and goes through all later versions
    // in one open. The single client must come out with its new columns filled and with an account
    // period.
    void legacyFileIsUpgradedThroughTheOpen()
    {
        TestDatabase fixture;
        const QString key = "legacy-key";
        fixture.secureStore().entries.insert(LocalDatabase::masterKeyName(), key);
        writeFile(
            fixture.path(), key,
            "PRAGMA user_version = 1;"
            "CREATE TABLE local_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL);"
            "INSERT INTO local_migrations VALUES (1, 'then');"
            "CREATE TABLE poc (id INTEGER PRIMARY KEY, note TEXT NOT NULL, created_at TEXT NOT "
            "NULL);"
            "CREATE TABLE client (id TEXT, accountant_id TEXT, name TEXT);"
            "INSERT INTO client VALUES ('c1', 'acc', 'Karim');");
        auto db = fixture.open();
        // The join drops a client whose period row does not exist, so getting one row back already
        // proves that the period was created.
        const auto rows = fixture.wait(db->read([](Db &d) {
            return d.query(
                "SELECT c.client_id, c.ws_id, c.current_period_id, p.status, d.uv FROM client c "
                "JOIN client_account_period p ON p.period_id = c.current_period_id, "
                "(SELECT 1 AS uv) d;");
        }));
        QCOMPARE(rows.size(), 1);
        // The workspace comes from the old accountant_id, which was 'acc'.
        QCOMPARE(rows.first().value("ws_id").toString(), QString("acc"));
        QCOMPARE(rows.first().value("current_period_id").toString(), QString("period:c1:initial"));
        QCOMPARE(fixture.wait(db->withDb([](Db &d) { return d.userVersion(); })), 12);
        // The seeded row for version 1 and the 11 upgrades to version 12 make 12 log rows.
        QCOMPARE(logRows(*db), 12);
    }

    // Covers the promises callers rely on: a job that throws leaves nothing behind, its exception
    // arrives with its own type, and its return value comes back to the waiting thread.
    void workRunsOnTheDatabaseThreadAsOneTransaction()
    {
        TestDatabase fixture;
        auto db = fixture.open();
        fixture.wait(db->execute("INSERT INTO workspace VALUES ('w', NULL, NULL, 'x', 'x');"));
        try {
            fixture.wait(db->transaction([](Db &t) {
                t.execute("INSERT INTO sync_cursor VALUES ('w', 5, 'x');");
                throw CodedError(7);
            }));
            QFAIL("no exception");
        } catch (const CodedError &e) {
            QCOMPARE(e.code, 7);
        }
        // The row was inserted before the throw, so an empty table shows that the transaction was
        // rolled back.
        QVERIFY(fixture.wait(db->query("SELECT * FROM sync_cursor;")).isEmpty());

        bool onDatabaseThread = false;
        // Captures by reference are possible because wait() does not return before the job has
        // finished, so the flag is still alive when the job sets it.
        const qlonglong rev = fixture.wait(db->transaction([&](Db &t) {
            t.execute("INSERT INTO sync_cursor VALUES (?, ?, ?);", {"w", 5, "x"});
            onDatabaseThread = DbThread::isCurrent();
            return t.scalar("SELECT last_server_rev FROM sync_cursor;").toLongLong();
        }));
        QCOMPARE(rev, 5);
        QVERIFY(onDatabaseThread);

        // A read refuses to write, and the refusal reaches the caller as the SQL error it is.
        QVERIFY_THROWS_EXCEPTION(
            SqlError, fixture.wait(db->read([](Db &d) { d.execute("DELETE FROM sync_cursor;"); })));
        // The row written by the second transaction is still there, so the refused DELETE changed
        // nothing.
        QCOMPARE(fixture.wait(db->query("SELECT * FROM sync_cursor;")).size(), 1);
        fixture.wait(db->execute("DELETE FROM sync_cursor;"));
    }

    void coroutineCallersGetResultsAndReleaseCaptures()
    {
        // The way later code calls the database from its own coroutines: named jobs (GCC 12
        // mishandles a capturing lambda written inside the co_await expression itself).
        TestDatabase fixture;
        auto db = fixture.open();
        // Its use count shows who still holds a copy of the jobs' captures.
        auto marker = std::make_shared<int>(1);
        // The database and the marker are passed as parameters, not captured: parameters are
        // copied into the coroutine and last until it ends, whereas captures would live only as
        // long as the lambda object.
        auto flow = [](std::shared_ptr<LocalDatabase> db,
                       std::shared_ptr<int> marker) -> QCoro::Task<qlonglong> {
            const QString ws = QStringLiteral("w");
            auto insert = [ws, marker](Db &t) {
                t.execute("INSERT INTO workspace VALUES (?, NULL, NULL, 'x', 'x');", {ws});
            };
            co_await db->transaction(std::move(insert));
            auto countRows = [ws, marker](Db &d) {
                return d.scalar("SELECT count(*) FROM workspace WHERE ws_id = ?;", {ws})
                    .toLongLong();
            };
            const qlonglong n = co_await db->read(std::move(countRows));
            // One row gives 10. The marker is then held by the test and by the coroutine's
            // parameter, which adds 2 and makes the expected 12; a capture kept by a finished job
            // would make it more.
            co_return n * 10 + marker.use_count();
        };
        QCOMPARE(fixture.wait(flow(db, marker)), 12);
        // With the coroutine finished, only the test's own reference may be left.
        QCOMPARE(marker.use_count(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_LocalDatabase)
#include "tst_local_database.moc"
