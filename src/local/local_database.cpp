#include "local/local_database.h"

#include "local/database_factory.h"
#include "local/encrypted_db_exception.h"
#include "local/ledger_file_check.h"
#include "local/local_database_open_exception.h"
#include "local/migrations/local_migrations.h"
#include "local/sql_error.h"
#include "local/sqlcipher_desktop_loader.h"
#include "platform/clock.h"
#include "security/secure_store.h"
#include "utils/async_completion.h"
#include "utils/background.h"
#include "utils/owned_task.h"
#include "utils/timeout.h"

#include <QCoreApplication>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QRegularExpression>
#include <QStandardPaths>

#include <openssl/rand.h>
#include <qcoro/qcorotimer.h>
#include <sqlcipher/sqlite3.h>

#include <chrono>
#include <optional>

namespace {

using Stage = LocalDatabaseOpenStage;


std::function<std::shared_ptr<DatabaseFactory>()> &factoryProvider()
{
    static std::function<std::shared_ptr<DatabaseFactory>()> provider;
    return provider;
}

struct SharedOpen
{
    std::shared_ptr<LocalDatabase> instance;
    std::optional<AsyncCompletion<std::shared_ptr<LocalDatabase>>> opening;
    quint64 generation = 0; // tells a forgotten open (resetForTesting) from the current one
};

SharedOpen &sharedOpen()
{
    static SharedOpen state;
    return state;
}

// A full disk or a damaged file, when SQLite says so. "File is not a database" is damage only
// once the passphrase has read the file: at the first read it is what a wrong key looks like.
LocalDatabaseCondition conditionOf(const std::exception &cause, bool keyProven)
{
    const auto *sql = dynamic_cast<const SqlError *>(&cause);
    if (!sql || sql->code() < 0)
        return LocalDatabaseCondition::none;
    switch (sql->primaryCode()) {
    case SQLITE_FULL:
        return LocalDatabaseCondition::storageFull;
    case SQLITE_CORRUPT:
        return LocalDatabaseCondition::damagedFile;
    case SQLITE_NOTADB:
        return keyProven ? LocalDatabaseCondition::damagedFile : LocalDatabaseCondition::none;
    case SQLITE_ERROR:
        // A schema text that no longer parses is damage even at the first read: a wrong key
        // fails before any schema text is read.
        if (sql->message().startsWith(QLatin1String("malformed database schema")))
            return LocalDatabaseCondition::damagedFile;
        [[fallthrough]];
    default:
        // A page that fails its check after the key has read the file.
        return keyProven && sql->indicatesDamage() ? LocalDatabaseCondition::damagedFile
                                                   : LocalDatabaseCondition::none;
    }
}

// The stages that run after the first read of the file has proven its passphrase.
bool afterFirstRead(Stage stage)
{
    return stage == Stage::createSchema || stage == Stage::upgradeSchema ||
           stage == Stage::repairSchema;
}

// Runs a step of the open: a LocalDatabaseOpenException passes unchanged, any other error
// becomes one with the step's stage.
template <typename F> auto atStage(Stage stage, F &&step) -> decltype(step())
{
    try {
        return step();
    } catch (const LocalDatabaseOpenException &) {
        throw;
    } catch (const std::exception &cause) {
        throw LocalDatabaseOpenException(stage, QString::fromUtf8(cause.what()),
                                         conditionOf(cause, afterFirstRead(stage)));
    } catch (...) {
        throw LocalDatabaseOpenException(stage);
    }
}

template <typename T> QCoro::Task<T> atStage(Stage stage, QCoro::Task<T> step)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(step);
            co_return;
        } else {
            co_return co_await std::move(step);
        }
    } catch (const LocalDatabaseOpenException &) {
        throw;
    } catch (const std::exception &cause) {
        throw LocalDatabaseOpenException(stage, QString::fromUtf8(cause.what()),
                                         conditionOf(cause, afterFirstRead(stage)));
    } catch (...) {
        throw LocalDatabaseOpenException(stage);
    }
}

void keyDatabase(Db &db, const QString &passphrase)
{
    db.executeScript(QStringLiteral("PRAGMA key = '") + LocalDatabase::escapeSqlString(passphrase) +
                     QStringLiteral("';"));
}

// Probe files of starts that were killed before they could clean up. A probe lives for
// milliseconds, so one named more than a minute ago belongs to no running start.
void removeStaleProbeFiles(qint64 nowMicros)
{
    static const QRegularExpression name(
        QStringLiteral("\\A(?:sqlcipher_probe_(\\d+)\\.db(?:-journal|-wal|-shm)?)\\z"));
    constexpr qint64 kStaleMicros = 60LL * 1000 * 1000;
    const QDir temp(QDir::tempPath());
    for (const QString &file :
         temp.entryList({QStringLiteral("sqlcipher_probe_*")}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = name.match(file);
        bool ok = false;
        const qint64 made = match.hasMatch() ? match.captured(1).toLongLong(&ok) : 0;
        if (ok && nowMicros - made > kStaleMicros)
            QFile::remove(temp.filePath(file));
    }
}

// Proves, on a throw-away file, that the engine is SQLCipher and really writes and reads under
// a passphrase. Runs on a thread of its own, beside the open (startCipherProbe).
void runCipherProbe(DatabaseFactory &factory)
{
    QString path;
    std::unique_ptr<Db> db;
    try {
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        removeStaleProbeFiles(micros);
        path = QDir(QDir::tempPath()).filePath(QStringLiteral("sqlcipher_probe_%1.db").arg(micros));
        db = factory.openDatabase(path);
        // A fresh raw key: the probe proves the cipher, not the key derivation, which the real
        // file pays for anyway; and a throw-away file needs no flush to disk.
        QByteArray key(32, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), int(key.size())) != 1)
            throw EncryptedDbException(QStringLiteral("The secure random source failed."));
        db->executeScript(QStringLiteral("PRAGMA key = \"x'%1'\";")
                              .arg(QString::fromLatin1(key.toHex())));
        db->executeScript(QStringLiteral("PRAGMA synchronous = OFF;"));

        const std::optional<QVariantMap> row =
            db->queryOne(QStringLiteral("PRAGMA cipher_version;"));
        const QString version =
            row && !row->isEmpty() ? row->first().toString().trimmed() : QString();
        if (version.isEmpty())
            throw EncryptedDbException(
                QStringLiteral("The loaded SQLite library does not report a SQLCipher version."));

        db->executeScript(
            QStringLiteral("CREATE TABLE IF NOT EXISTS p (k TEXT PRIMARY KEY, v TEXT);"));
        const QString value = LocalDatabase::encryptedProbeValue();
        db->execute(QStringLiteral("INSERT OR REPLACE INTO p (k, v) VALUES (?, ?);"),
                    {QStringLiteral("probe"), value});
        const QList<QVariantMap> rows =
            db->query(QStringLiteral("SELECT v FROM p WHERE k = 'probe';"));
        if (rows.isEmpty() || rows.first().value(QStringLiteral("v")).toString() != value)
            throw EncryptedDbException(QStringLiteral("SQLCipher read/write probe failed."));

        db->close();
        db.reset();
        QFile::remove(path);
    } catch (const std::exception &cause) {
        if (db) {
            try {
                db->close();
            } catch (...) {
            }
            db.reset();
        }
        if (!path.isEmpty())
            QFile::remove(path);
        // A full or unwritable temporary folder says nothing about the library: the cause is
        // reported as it is, so nobody reinstalls a library that works.
        if (const auto *sql = dynamic_cast<const SqlError *>(&cause);
            sql && sql->indicatesStorageFailure())
            throw LocalDatabaseOpenException(
                Stage::nativeCipher,
                QStringLiteral("The cipher check could not write its probe file in the temporary "
                               "folder %1: %2")
                    .arg(QDir::toNativeSeparators(QDir::tempPath()), sql->message()),
                conditionOf(cause, false));
        throw EncryptedDbException(
            QStringLiteral("SQLCipher native lib not available on desktop — backups encrypted DB  "
                           "cannot be opened. Install the native SQLCipher library for the "
                           "desktop build (sqlite3.dll beside the executable on Windows) and "
                           "rebuild the application. (%1)")
                .arg(QString::fromUtf8(cause.what())));
    }
}

// The cipher check runs on a thread of its own, beside the reading of the passphrase and the
// key derivation of the real file's first read (both take tens of milliseconds). Nothing is
// written anywhere before it has passed, and its failure is what the open reports, as when it
// ran before everything else.
QFuture<void> startCipherProbe(const std::shared_ptr<DatabaseFactory> &factory)
{
    return QtConcurrent::run(&Background::pool(), [factory] { runCipherProbe(*factory); });
}

// Blocks until the check has ended; throws its failure as the open's cipher stage.
void requireCipherProven(QFuture<void> probe)
{
    atStage(Stage::nativeCipher, [&] {
        try {
            probe.waitForFinished(); // rethrows the check's failure
        } catch (const QUnhandledException &e) {
            if (e.exception())
                std::rethrow_exception(e.exception());
            throw;
        }
    });
}

struct OpenedFile
{
    std::shared_ptr<Db> db;
    bool readOnly = false;
};

// Opens the real file, keys and configures it, builds or upgrades its schema and runs the
// repair pass. A file this account may only read is opened for viewing, as long as its schema
// is current (upgrading and repairing would write). The file is only read until the cipher
// check has passed. Runs on the database thread; a failure closes the connection.
OpenedFile openAndMigrate(DatabaseFactory &factory, const QString &path, const QString &passphrase,
                          const QFuture<void> &probe)
{
    std::unique_ptr<Db> db;
    int stored = 0;
    try {
        db = factory.openDatabase(path);
        atStage(Stage::configure, [&] {
            keyDatabase(*db, passphrase);
            db->executeScript(QStringLiteral("PRAGMA cipher_page_size = 4096;"));
            db->executeScript(QStringLiteral("PRAGMA foreign_keys = ON;"));
        });
        // The first read, which derives the key: a wrong passphrase shows here as "file is not
        // a database".
        stored = db->userVersion();
        // Every page the cache drops is decrypted again when it is next read, and a write
        // transaction that outgrows the cache encrypts its pages out early: 16 MB instead of
        // SQLite's 2 MB keeps a sync's or a report's working set of pages. (After the first
        // read: SQLCipher reads the file to set it.)
        db->executeScript(QStringLiteral("PRAGMA cache_size = -16384;"));
    } catch (...) {
        // An engine that is no SQLCipher fails the first read too: the check says why.
        requireCipherProven(probe);
        throw;
    }
    requireCipherProven(probe);
    if (sqlite3_db_readonly(db->nativeHandle(), "main") == 1) {
        if (stored != LocalDatabase::schemaVersion)
            throw LocalDatabaseOpenException(
                stored == 0 ? Stage::createSchema : Stage::upgradeSchema,
                QStringLiteral("The ledger file can only be read, and its schema is not current."),
                LocalDatabaseCondition::readOnly);
        return OpenedFile{std::shared_ptr<Db>(std::move(db)), true};
    }
    if (stored == 0) {
        atStage(Stage::createSchema, [&] {
            LocalDatabase::applyFirstRunSchema(*db);
            db->setUserVersion(LocalDatabase::schemaVersion);
        });
    } else if (stored < LocalDatabase::schemaVersion) {
        atStage(Stage::upgradeSchema, [&] {
            LocalMigrations::runMigrations(*db, stored, LocalDatabase::schemaVersion);
            db->setUserVersion(LocalDatabase::schemaVersion);
        });
    }
    atStage(Stage::repairSchema, [&] { LocalMigrations::runRepairPass(*db); });
    return OpenedFile{std::shared_ptr<Db>(std::move(db)), false};
}

QString databasePath(const QString &fileName)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        throw std::runtime_error("no application data directory");
    if (!QDir().mkpath(dir))
        throw std::runtime_error("application data directory cannot be created");
    return QDir(dir).filePath(fileName);
}

} // namespace

struct LocalDatabaseOpener
{
    static QCoro::Task<std::shared_ptr<LocalDatabase>> openShared()
    {
        SharedOpen &state = sharedOpen();
        if (state.instance) {
            // A copy: QCoro's return_value moves from any non-const lvalue it is given, which
            // would empty the shared instance and make the next caller open the file again.
            std::shared_ptr<LocalDatabase> instance = state.instance;
            co_return instance;
        }
        AsyncCompletion<std::shared_ptr<LocalDatabase>> opening;
        if (state.opening) {
            opening = *state.opening;
        } else {
            // Recorded before starting: an open that fails at once clears the record itself.
            state.opening = opening;
            OwnedTask::start(QCoreApplication::instance(),
                             runSharedOpen(opening, ++state.generation), "runSharedOpen");
        }
        co_return co_await opening;
    }

    static QCoro::Task<std::shared_ptr<LocalDatabase>>
    openStages(LocalDatabase::OpenOptions options)
    {
        const auto &provider = factoryProvider();
        std::shared_ptr<DatabaseFactory> factory =
            provider ? provider() : createDesktopDatabaseFactory();
        if (!factory)
            throw LocalDatabaseOpenException(Stage::engine);

        const QFuture<void> probe = startCipherProbe(factory);
        bool proven = false;
        // Lambdas and tasks are named before they are awaited: GCC 12 destroys a capturing
        // temporary written inside a co_await expression twice.
        const auto proveCipher = [&probe, &proven]() -> QCoro::Task<void> {
            if (proven)
                co_return;
            QCoro::Task<void> probed =
                atStage(Stage::nativeCipher, Background::awaitFuture(QFuture<void>(probe)));
            co_await probed;
            proven = true;
        };

        std::exception_ptr failure;
        try {
            QCoro::Task<PreparedOpen> preparing = prepareOpen(std::move(options), proveCipher);
            PreparedOpen prepared = co_await preparing;
            QCoro::Task<std::shared_ptr<LocalDatabase>> opening =
                openPrepared(factory, std::move(prepared), probe);
            co_return co_await opening;
        } catch (...) {
            failure = std::current_exception();
        }
        // Whatever failed, a failed cipher check is the cause to report.
        QCoro::Task<void> proving = proveCipher();
        co_await proving;
        std::rethrow_exception(failure);
    }

    struct PreparedOpen
    {
        QString path;
        QString passphrase;
        std::optional<LedgerFileNotice> setAside;
    };

    // The steps before the real file is opened: its path, the secure store and the passphrase,
    // and a file that cannot be a ledger set aside. proveCipher is awaited before anything is
    // written (a notice, a file set aside, a new passphrase).
    template <typename Prove>
    static QCoro::Task<PreparedOpen> prepareOpen(LocalDatabase::OpenOptions options,
                                                 const Prove &proveCipher)
    {
        const QString fileName = options.dbNameOverride.isEmpty() ? LocalDatabase::defaultFileName()
                                                                  : options.dbNameOverride;
        const QString path = atStage(Stage::storagePath, [&] { return databasePath(fileName); });

        SecureStore *store = options.secureStore;
        if (!store) {
            QCoro::Task<SecureStore *> shared =
                atStage(Stage::secureStore, SecureStore::instance());
            store = co_await shared;
        }
        if (!store)
            throw LocalDatabaseOpenException(Stage::secureStore);

        if (LedgerFileCheck::ofAnotherAccount(path)) {
            QCoro::Task<void> proving = proveCipher();
            co_await proving;
            LedgerFileNotices::instance().publish(
                LedgerFileNotice{LedgerFileNotice::Kind::otherAccount, path, std::nullopt});
            throw LocalDatabaseOpenException(
                Stage::storagePath,
                QStringLiteral("The ledger file belongs to another user account."),
                LocalDatabaseCondition::otherAccount);
        }

        // A file that cannot be a ledger is kept aside before anything is created in its place.
        std::optional<LedgerFileNotice> setAside;
        if (const auto kind = LedgerFileCheck::unusable(path)) {
            QCoro::Task<void> proving = proveCipher();
            co_await proving;
            const QString keptAs = atStage(Stage::storagePath, [&] {
                try {
                    return LedgerFileCheck::setAside(path, *kind, Clock::instance().nowUtc());
                } catch (const std::exception &cause) {
                    throw LocalDatabaseOpenException(Stage::storagePath,
                                                     QString::fromUtf8(cause.what()),
                                                     LocalDatabaseCondition::damagedFile);
                }
            });
            setAside = LedgerFileNotice{*kind, keptAs, std::nullopt};
        }

        // A new file gets a new passphrase, stored, and is created by the open: both wait for
        // the check. A file holding data is only read before it has passed.
        const bool fileHoldsData = QFileInfo(path).size() > 0;
        if (!fileHoldsData) {
            QCoro::Task<void> proving = proveCipher();
            co_await proving;
        }
        QCoro::Task<QString> key =
            atStage(Stage::masterKey, LocalDatabase::getOrCreateKey(*store, !fileHoldsData));
        const QString passphrase = co_await key;
        co_return PreparedOpen{path, passphrase, setAside};
    }

    static QCoro::Task<std::shared_ptr<LocalDatabase>>
    openPrepared(std::shared_ptr<DatabaseFactory> factory, PreparedOpen prepared,
                 QFuture<void> probe)
    {
        const QString path = prepared.path;
        const QString passphrase = prepared.passphrase;
        std::optional<LedgerFileNotice> setAside = prepared.setAside;
        if (setAside) {
            auto count = [factory, keptAs = setAside->keptAs, passphrase] {
                return LedgerFileCheck::readablePendingOperations(*factory, keptAs, passphrase);
            };
            QCoro::Task<std::optional<qint64>> counted = DbThread::run(std::move(count));
            setAside->pendingOperations = co_await counted;
            LedgerFileNotices::instance().publish(*setAside);
        }

        auto openFile = [factory, path, passphrase, probe] {
            return openAndMigrate(*factory, path, passphrase, probe);
        };
        QCoro::Task<OpenedFile> opening = DbThread::run(std::move(openFile));
        OpenedFile opened = co_await opening;
        if (opened.readOnly)
            LedgerFileNotices::instance().publish(
                LedgerFileNotice{LedgerFileNotice::Kind::readOnly, path, std::nullopt});
        auto *made = new LocalDatabase(std::move(opened.db), path);
        made->m_readOnly = opened.readOnly;
        made->m_identity = LedgerFileCheck::identityOf(path);
        co_return std::shared_ptr<LocalDatabase>(made);
    }

    static QCoro::Task<std::shared_ptr<LocalDatabase>>
    openClassified(LocalDatabase::OpenOptions options)
    {
        try {
            QCoro::Task<std::shared_ptr<LocalDatabase>> opening = openStages(std::move(options));
            co_return co_await opening;
        } catch (const LocalDatabaseOpenException &) {
            throw;
        } catch (const std::exception &cause) {
            throw LocalDatabaseOpenException(Stage::engine, QString::fromUtf8(cause.what()),
                                             conditionOf(cause, false));
        } catch (...) {
            throw LocalDatabaseOpenException(Stage::engine);
        }
    }

    static QCoro::Task<void> runSharedOpen(AsyncCompletion<std::shared_ptr<LocalDatabase>> done,
                                           quint64 generation)
    {
        try {
            QCoro::Task<std::shared_ptr<LocalDatabase>> opened =
                openClassified(LocalDatabase::OpenOptions());
            std::shared_ptr<LocalDatabase> db = co_await opened;
            if (sharedOpen().generation == generation) {
                sharedOpen().instance = db;
                sharedOpen().opening.reset();
            }
            done.setValue(db);
        } catch (...) {
            if (sharedOpen().generation == generation)
                sharedOpen().opening.reset();
            done.setError(std::current_exception());
        }
    }
};

QString LocalDatabase::defaultFileName()
{
    return QStringLiteral("vandrimel_workspace.db");
}

QString LocalDatabase::masterKeyName()
{
    return QStringLiteral("local_db_master_key::") + defaultFileName();
}

QCoro::Task<std::shared_ptr<LocalDatabase>> LocalDatabase::open()
{
    return open(OpenOptions());
}

// Not a coroutine: the options are moved on at once.
QCoro::Task<std::shared_ptr<LocalDatabase>> LocalDatabase::open(OpenOptions options)
{
    if (!options.dbNameOverride.isEmpty() || options.secureStore)
        return LocalDatabaseOpener::openClassified(std::move(options));
    return LocalDatabaseOpener::openShared();
}

QCoro::Task<QString> LocalDatabase::getOrCreateKey(SecureStore &store, bool mayCreate)
{
    const QString keyName = masterKeyName();
    // A key store busy with another copy starting on the same profile can fail one call and
    // answer the next: a failed read is tried again before the open reports it. A store
    // already known to be missing is not.
    std::optional<QString> stored;
    for (int attempt = 1;; ++attempt) {
        try {
            QCoro::Task<std::optional<QString>> reading = store.read(keyName);
            stored = co_await std::move(reading);
            break;
        } catch (const SecureStorageUnavailable &) {
            throw;
        } catch (const TimeoutException &) {
            throw; // a store that does not answer in time is not asked again
        } catch (const std::exception &) {
            if (attempt >= kKeyReadAttempts)
                throw;
        }
        // A real pause, short and bounded, whatever clock a caller installed.
        QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(kKeyReadPauseMs * attempt));
        co_await pause;
    }
    if (stored && !stored->isEmpty())
        co_return *stored;
    if (!mayCreate)
        throw EncryptedDbException(
            QStringLiteral("No passphrase is stored for the existing database file."));
    QByteArray bytes(32, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), int(bytes.size())) != 1)
        throw EncryptedDbException(QStringLiteral("The secure random source failed."));
    const QString passphrase = QString::fromLatin1(bytes.toBase64());
    co_await store.write(keyName, passphrase);
    co_return passphrase;
}

QString LocalDatabase::escapeSqlString(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return escaped;
}

QString LocalDatabase::encryptedProbeValue()
{
    return QStringLiteral("sqlcipher-ok-%1").arg(Clock::instance().nowUtc().toMSecsSinceEpoch());
}

void LocalDatabase::applyFirstRunSchema(Db &db)
{
    LocalMigrations::applyFirstRunSchema(db);
}

void LocalDatabase::applyMigrationStep(Db &db, int version)
{
    LocalMigrations::applyMigrationStep(db, version);
}

LocalDatabase::LocalDatabase(std::shared_ptr<Db> db, QString path)
    : m_db(std::move(db)), m_path(std::move(path))
{
}

LocalDatabase::~LocalDatabase()
{
    // The connection is closed on the database thread, after any job still holding it.
    DbThread::runBlocking([db = std::move(m_db)]() mutable { db.reset(); });
}

QCoro::Task<QList<QVariantMap>> LocalDatabase::query(const QString &sql, const QVariantList &params)
{
    return withDb([sql, params](Db &db) { return db.query(sql, params); });
}

QCoro::Task<qint64> LocalDatabase::execute(const QString &sql, const QVariantList &params)
{
    return withDb([sql, params, path = m_path, opened = m_identity](Db &db) {
        LedgerFileCheck::requireAtPath(path, opened);
        return db.execute(sql, params);
    });
}

void LocalDatabase::setDatabaseFactoryProvider(
    std::function<std::shared_ptr<DatabaseFactory>()> provider)
{
    factoryProvider() = std::move(provider);
}

void LocalDatabase::resetForTesting()
{
    SharedOpen &state = sharedOpen();
    ++state.generation;
    state.opening.reset();
    state.instance.reset();
}

LocalDatabaseDetail::QueryOnlyScope::QueryOnlyScope(Db &db) : m_db(db)
{
    m_db.setPragma(QStringLiteral("query_only"), 1);
}

LocalDatabaseDetail::QueryOnlyScope::~QueryOnlyScope()
{
    try {
        m_db.setPragma(QStringLiteral("query_only"), 0);
    } catch (...) {
    }
}
