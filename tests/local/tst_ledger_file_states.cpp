#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "ledger/ledger_fault.h"
#include "local/database_factory.h"
#include "local/ledger_file_check.h"
#include "local/local_database.h"
#include "local/local_database_open_exception.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sqlcipher/sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

// The ledger file as a start may find it. Whatever state it is in, nothing that exists is
// deleted or opened over: a file that cannot be a ledger is kept aside and the user is told
// where, with the unsent operations that could still be read from it.
namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A ledger holding three operations not yet sent and one the service took, then enough other
// rows that its last pages belong to no operation.
void writeLedgerWithPendingWork(TestDatabase &fixture)
{
    auto db = fixture.open();
    TestDatabase::wait(db->transaction([](Db &t) {
        for (int i = 0; i < 4; ++i)
            t.execute(QStringLiteral(
                          "INSERT INTO change_log (op_id, ws_id, device_id, entity, entity_id, "
                          "change_type, payload, base_rev, client_rev, created_at, sync_state) "
                          "VALUES (?, 'w', 'd', 'transaction', ?, 'create', '{}', 0, 1, 'x', ?)"),
                      {QStringLiteral("op%1").arg(i), QStringLiteral("t%1").arg(i),
                       i < 3 ? QStringLiteral("pending") : QStringLiteral("acked")});
        t.executeScript(QStringLiteral(
            "CREATE TABLE filler (x);"
            "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 400)"
            " INSERT INTO filler SELECT hex(randomblob(200)) FROM r;"));
        return 0;
    }));
    fixture.forget();
}

// The engine as it opens a file this account may only read: the ledger itself read-only,
// anything else (the cipher probe) as usual.
class ReadOnlyLedgerFactory : public DatabaseFactory
{
public:
    explicit ReadOnlyLedgerFactory(QString ledger) : m_ledger(std::move(ledger)) {}
    std::unique_ptr<Db> openDatabase(const QString &path) override
    {
        if (path != m_ledger)
            return Db::open(path);
        sqlite3 *handle = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY,
                        nullptr);
        return std::make_unique<Db>(handle);
    }

private:
    QString m_ledger;
};

qint64 pendingIn(LocalDatabase &db)
{
    return TestDatabase::wait(db.query(QStringLiteral(
                                  "SELECT count(*) AS n FROM change_log WHERE sync_state <> "
                                  "'acked';")))
        .first()
        .value(QStringLiteral("n"))
        .toLongLong();
}

} // namespace

class tst_LedgerFileStates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { LedgerFileNotices::instance().take(); }

    void startWithTheFileAsFound_data()
    {
        QTest::addColumn<QString>("state");
        // What the start tells ("" nothing; "empty", "damaged": kept aside; "readOnly") and
        // the unsent operations it says the kept file still holds (-1: none could be read).
        QTest::addColumn<QString>("keptAs");
        QTest::addColumn<int>("pendingSaid");
        // The unsent operations in the ledger the start then works with.
        QTest::addColumn<int>("pendingOpen");
        QTest::newRow("zero bytes") << "zero" << "empty" << -1 << 0;
        QTest::newRow("cut inside a page") << "cut" << "damaged" << 3 << 0;
        QTest::newRow("cut to a few bytes") << "stub" << "damaged" << -1 << 0;
        QTest::newRow("missing folder") << "no-folder" << "" << -1 << 0;
        QTest::newRow("read-only") << "read-only" << "readOnly" << -1 << 3;
        QTest::newRow("key store fails one read") << "key-read-fails" << "" << -1 << 3;
        QTest::newRow("key store fails its first probe") << "probe-fails" << "" << -1 << 3;
    }
    void startWithTheFileAsFound()
    {
        QFETCH(QString, state);
        QFETCH(QString, keptAs);
        QFETCH(int, pendingSaid);
        QFETCH(int, pendingOpen);
        TestDatabase fixture;
        writeLedgerWithPendingWork(fixture);
        const QString path = fixture.path();
        const QString passphrase = fixture.passphrase();
        QVERIFY(!passphrase.isEmpty());

        if (state == "zero") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        } else if (state == "cut") {
            QVERIFY(QFile::resize(path, QFileInfo(path).size() - 100));
        } else if (state == "stub") {
            QVERIFY(QFile::resize(path, 100));
        } else if (state == "no-folder") {
            QVERIFY(QDir(QFileInfo(path).path()).removeRecursively());
        } else if (state == "key-read-fails") {
            fixture.secureStore().failCalls = 1;
        } else if (state == "read-only") {
            auto factory = std::make_shared<ReadOnlyLedgerFactory>(path);
            LocalDatabase::setDatabaseFactoryProvider([factory] { return factory; });
        } else if (state == "probe-fails") {
            SecureStore::resetForTesting();
            fixture.secureStore().failCalls = 1;
        }
        const QByteArray before = contents(path);
        const QStringList filesBefore = QDir(QFileInfo(path).path()).entryList(QDir::Files);

        std::shared_ptr<LocalDatabase> db;
        try {
            db = fixture.open();
        } catch (const LocalDatabaseOpenException &e) {
            QFAIL(qPrintable(e.toString() + " " + e.cause()));
        }
        QCOMPARE(pendingIn(*db), qint64(pendingOpen));
        // The passphrase of the ledger stays what it was.
        QCOMPARE(fixture.passphrase(), passphrase);

        const QList<LedgerFileNotice> notices = LedgerFileNotices::instance().take();
        if (keptAs.isEmpty()) {
            QVERIFY(notices.isEmpty());
            if (state != "no-folder") {
                QCOMPARE(contents(path).size() > 0, true);
                QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), filesBefore);
            }
            return;
        }
        QCOMPARE(notices.size(), 1);
        const LedgerFileNotice &notice = notices.first();
        const AppLocalizations fa = AppLocalizations::forLocaleName("fa");
        if (keptAs == "readOnly") {
            // Viewing works; a write is refused in words that say why, and changes nothing.
            QCOMPARE(notice.kind, LedgerFileNotice::Kind::readOnly);
            QCOMPARE(notice.keptAs, path);
            QVERIFY(db->isReadOnly());
            std::exception_ptr refused;
            try {
                TestDatabase::wait(db->execute(QStringLiteral("DELETE FROM change_log;")));
            } catch (...) {
                refused = std::current_exception();
            }
            QVERIFY(refused);
            QCOMPARE(LedgerFault::storageCauseText(fa, refused).value_or(QString()),
                     fa.core().ledgerReadOnly());
            QVERIFY(fa.core().ledgerReadOnly().contains(QString::fromUtf8("فقط برای دیدن")));
            QCOMPARE(pendingIn(*db), qint64(pendingOpen));
            QCOMPARE(contents(path), before);
            return;
        }
        QCOMPARE(notice.kind, keptAs == "empty" ? LedgerFileNotice::Kind::empty
                                                : LedgerFileNotice::Kind::damaged);
        // Kept beside the ledger under a name that says what it is, byte for byte as found.
        QCOMPARE(QFileInfo(notice.keptAs).path(), QFileInfo(path).path());
        QVERIFY2(QFileInfo(notice.keptAs).fileName().startsWith("vandrimel_workspace." + keptAs +
                                                                "-"),
                 qPrintable(notice.keptAs));
        QCOMPARE(contents(notice.keptAs), before);
        QCOMPARE(notice.pendingOperations.value_or(-1), qint64(pendingSaid));

        // What the user reads, in Dari: the kind of fault, where the file is kept, the count
        // that could be read, and the ways back.
        const QString text = LedgerFault::noticeText(fa, notice);
        QVERIFY(text.contains(QDir::toNativeSeparators(notice.keptAs)));
        QVERIFY(text.contains(keptAs == "empty" ? QString::fromUtf8("خالی بود")
                                                : QString::fromUtf8("آسیب\u200Cدیده است")));
        QVERIFY(text.contains(QString::fromUtf8("نسخه پشتیبان")));
        QVERIFY(text.contains(QString::fromUtf8("دوباره وارد شوید")));
        if (pendingSaid >= 0)
            QVERIFY2(text.contains(QString::fromUtf8("۳ عملیات")), qPrintable(text));
        else if (keptAs == "damaged")
            QVERIFY(text.contains(QString::fromUtf8("خوانده نشد")));

        // A second start finds a sound ledger and keeps nothing more aside.
        fixture.forget();
        fixture.open();
        QVERIFY(LedgerFileNotices::instance().take().isEmpty());
    }

    // One byte changed in any page but the first (which the open itself checks), free pages
    // included: whatever read or write then meets the page fails as damage, never as a bare
    // engine error, and the damaged file is never set aside or replaced for it.
    void everyDamagedPageReadsAsDamage()
    {
        TestDatabase fixture;
        writeLedgerWithPendingWork(fixture);
        QStringList tables;
        {
            auto db = fixture.open();
            // Pages left free, as deletions leave them, which a growing write takes up again.
            TestDatabase::wait(db->execute(QStringLiteral("DELETE FROM filler WHERE rowid > 50;")));
            QVERIFY(TestDatabase::wait(db->query(QStringLiteral("PRAGMA freelist_count;")))
                        .first()
                        .value(QStringLiteral("freelist_count"))
                        .toInt() > 10);
            for (const QVariantMap &row : TestDatabase::wait(db->query(QStringLiteral(
                     "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"))))
                tables << row.value(QStringLiteral("name")).toString();
            fixture.forget();
        }
        const QString path = fixture.path();
        const QByteArray pristine = contents(path);
        QVERIFY(pristine.size() % 4096 == 0);
        QStringList bare;
        int damageSeen = 0;
        auto judge = [&](int page, const QString &what) {
            try {
                throw;
            } catch (const std::exception &e) {
                if (LedgerFault::isDamage(std::current_exception()))
                    ++damageSeen;
                else
                    bare << QStringLiteral("page %1, %2: %3").arg(page).arg(what, e.what());
            }
        };
        for (int page = 2; page <= pristine.size() / 4096; ++page) {
            QByteArray damaged = pristine;
            damaged[(page - 1) * 4096 + 100] = char(damaged[(page - 1) * 4096 + 100] ^ 0x5a);
            {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(damaged);
            }
            fixture.forget();
            std::shared_ptr<LocalDatabase> db;
            try {
                db = fixture.open();
            } catch (...) {
                judge(page, QStringLiteral("open"));
                continue;
            }
            for (const QString &table : tables) {
                try {
                    TestDatabase::wait(db->query("SELECT * FROM \"" + table + "\";"));
                } catch (...) {
                    judge(page, table);
                }
            }
            try {
                TestDatabase::wait(db->transaction([](Db &t) {
                    return t.execute(QStringLiteral("UPDATE change_log SET error = 'x';"));
                }));
            } catch (...) {
                judge(page, QStringLiteral("write"));
            }
            try {
                TestDatabase::wait(db->transaction([](Db &t) {
                    return t.execute(QStringLiteral(
                        "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE "
                        "i < 300) INSERT INTO filler SELECT hex(randomblob(200)) FROM r;"));
                }));
            } catch (...) {
                judge(page, QStringLiteral("grow"));
            }
            QVERIFY(LedgerFileNotices::instance().take().isEmpty());
        }
        QVERIFY2(bare.isEmpty(), qPrintable(bare.join(QLatin1Char('\n'))));
        QVERIFY(damageSeen > 0);
    }

    // The profile folder moved while the ledger is open: what would be written now would be
    // lost at the next start, so no write reaches the moved file, whatever sits at the old
    // path meanwhile, and the user is told why. Reading goes on.
    void aLedgerMovedAwayTakesNoWrites()
    {
        TestDatabase fixture;
        writeLedgerWithPendingWork(fixture);
        auto db = fixture.open();
        const QString folder = QFileInfo(fixture.path()).path();
        const QString movedFolder = folder + "-moved";
        QVERIFY(QDir().rename(folder, movedFolder));
        const QString moved = QDir(movedFolder).filePath(QFileInfo(fixture.path()).fileName());
        const QByteArray before = contents(moved);

        const AppLocalizations fa = AppLocalizations::forLocaleName("fa");
        auto refusal = [&] {
            std::exception_ptr refused;
            try {
                TestDatabase::wait(db->transaction([](Db &t) {
                    return t.execute(QStringLiteral("DELETE FROM change_log;"));
                }));
            } catch (...) {
                refused = std::current_exception();
            }
            return refused ? LedgerFault::storageCauseText(fa, refused).value_or("other failure")
                           : QStringLiteral("written");
        };
        QCOMPARE(refusal(), fa.core().ledgerMoved());
        QVERIFY_THROWS_EXCEPTION(LedgerFileMovedException,
                                 TestDatabase::wait(db->execute(
                                     QStringLiteral("DELETE FROM change_log;"))));
        // Another file at the old path is not the one that was opened.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(moved, fixture.path()));
        QCOMPARE(refusal(), fa.core().ledgerMoved());
        QCOMPARE(contents(moved), before);
        QCOMPARE(pendingIn(*db), qint64(3));
        QVERIFY(fa.core().ledgerMoved().contains(QString::fromUtf8("جابه‌جا")));
    }

    // A file of another user account that this one cannot read is named as such, never as a
    // damaged or missing ledger; this account's own file is not.
    void anotherAccountsFileIsNamed()
    {
        if (::geteuid() != 0)
            QSKIP("giving a file to another account needs the super-user");
        QTemporaryDir dir;
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                              QFile::ExeOwner | QFile::ExeOther |
                                              QFile::ReadOther);
        const QString theirs = dir.filePath("theirs.db");
        const QString own = dir.filePath("own.db");
        for (const QString &path : {theirs, own}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        }
        QFile::setPermissions(theirs, QFile::ReadOwner | QFile::WriteOwner);
        constexpr uid_t kNobody = 65534;
        QCOMPARE(::chown(QFile::encodeName(own).constData(), kNobody, kNobody), 0);
        // The check runs as that other account, in a child process.
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(3);
            const int answer = (LedgerFileCheck::ofAnotherAccount(theirs) ? 0 : 1) +
                               (LedgerFileCheck::ofAnotherAccount(own) ? 2 : 0);
            ::_exit(answer);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);

        const AppLocalizations fa = AppLocalizations::forLocaleName("fa");
        const LedgerFileNotice notice{LedgerFileNotice::Kind::otherAccount, theirs, std::nullopt};
        QVERIFY(LedgerFault::noticeText(fa, notice).contains(QString::fromUtf8("حساب کاربری دیگری")));
    }
};

QTEST_GUILESS_MAIN(tst_LedgerFileStates)
#include "tst_ledger_file_states.moc"
