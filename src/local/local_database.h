// The one encrypted database of the installation. Opening is lazy and shared: the first caller
// starts the open, later callers join it, and the open handle stays for the life of the
// process. The open is a fixed sequence of stages (path, secure store, passphrase, configure,
// create or upgrade, repair), with the cipher probe running beside the first of them until
// anything would be written; a failure reports the stage as LocalDatabaseOpenException. All SQL runs on the database thread: callers hand in a function
// of Db and co_await its result, and whatever it throws reaches them unchanged.
//
//   auto write = [row](Db &t) { t.execute("INSERT ...", {...}); return t.changes(); };
//   const qint64 n = co_await db->transaction(std::move(write));
//
// Name a lambda that captures by value before awaiting it: GCC 12 destroys such a temporary
// twice when it is written inside the co_await expression (captures by reference are safe).
#pragma once

#include "local/db.h"
#include "local/db_thread.h"
#include "local/ledger_file_check.h"
#include "local/workspace_backup.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class DatabaseFactory;
class SecureStore;

class LocalDatabase
{
public:
    static constexpr int schemaVersion = 12;
    // "vandrimel_workspace.db"
    static QString defaultFileName();
    // The secure-store key of the passphrase; always named after the default file.
    static QString masterKeyName();

    struct OpenOptions
    {
        // A file name in place of the default one.
        QString dbNameOverride;
        // A secure store in place of the shared one.
        SecureStore *secureStore = nullptr;
    };

    // Without options: the shared instance (opened on first use, joined while opening). With
    // either option: a new instance every time, owned by the caller. Throws
    // LocalDatabaseOpenException.
    static QCoro::Task<std::shared_ptr<LocalDatabase>> open();
    static QCoro::Task<std::shared_ptr<LocalDatabase>> open(OpenOptions options);

    // The passphrase from the secure store. When none (or an empty one) is stored, a new one is
    // made and stored, but only when mayCreate: a file that already holds data must never get
    // a new passphrase, which would lock it for good.
    static QCoro::Task<QString> getOrCreateKey(SecureStore &store, bool mayCreate = true);
    // A failed read of the passphrase is tried this many times in all, pausing between.
    static constexpr int kKeyReadAttempts = 3;
    static constexpr int kKeyReadPauseMs = 100;
    // The text with every single quote doubled, for a quoted SQL literal.
    static QString escapeSqlString(const QString &text);
    // "sqlcipher-ok-" + the current time in milliseconds since the epoch.
    static QString encryptedProbeValue();

    // Schema building, run on the database thread with the open connection.
    static void applyFirstRunSchema(Db &db);
    static void applyMigrationStep(Db &db, int version);

    ~LocalDatabase();
    LocalDatabase(const LocalDatabase &) = delete;
    LocalDatabase &operator=(const LocalDatabase &) = delete;

    QString path() const { return m_path; }
    // The file may only be read by this account: it was opened for viewing, and every write
    // fails with SQLite's read-only error.
    bool isReadOnly() const { return m_readOnly; }

    // Runs fn(Db&) on the database thread as one transaction: committed when fn returns,
    // rolled back when it throws. Yields fn's result. Refused with LedgerFileMovedException,
    // before anything runs, when the file is no longer at its path.
    template <typename F> auto transaction(F fn) -> QCoro::Task<std::invoke_result_t<F &, Db &>>;
    // Runs fn(Db&) on the database thread with writes refused (PRAGMA query_only), so a read
    // can never change the ledger by mistake.
    template <typename F> auto read(F fn) -> QCoro::Task<std::invoke_result_t<F &, Db &>>;
    // Runs fn(Db&) on the database thread outside any transaction, for work that manages its
    // own (table rebuilds with foreign keys off, pragmas).
    template <typename F> auto withDb(F fn) -> QCoro::Task<std::invoke_result_t<F &, Db &>>;

    // One-statement shortcuts.
    QCoro::Task<QList<QVariantMap>> query(const QString &sql, const QVariantList &params = {});
    QCoro::Task<qint64> execute(const QString &sql, const QVariantList &params = {});

    // The workspace backup document (workspace_backup.cpp). Export throws
    // EncryptedDbException for a refused identifier or a missing workspace row; import
    // replaces the workspace's rows as a whole and yields false, changing nothing, on any
    // failure. The twins work on a given handle on the database thread.
    static QCoro::Task<QByteArray> exportBackup(QString wsId);
    static QByteArray exportBackupFromDatabase(Db &db, const QString &wsId);
    static QCoro::Task<bool> importBackup(QByteArray document, QString wsId);
    static bool importBackupIntoDatabase(Db &db, const QByteArray &document, const QString &wsId);
    // The same, a piece at a time: export hands the document to write as its rows are read;
    // import applies it as it is read (WorkspaceBackup::Reader), so no copy of the whole
    // document or its rows is held.
    static QCoro::Task<void> exportBackupTo(QString wsId, WorkspaceBackup::Writer write);
    static QCoro::Task<WorkspaceBackup::ImportResult> importBackupFrom(WorkspaceBackup::Reader reader,
                                                                       QString wsId);

    // Tests: the factory used by later opens (nullptr: the desktop SQLCipher factory), and
    // forgetting the shared instance (closing it) and any open in progress.
    static void
    setDatabaseFactoryProvider(std::function<std::shared_ptr<DatabaseFactory>()> provider);
    static void resetForTesting();

private:
    LocalDatabase(std::shared_ptr<Db> db, QString path);
    friend struct LocalDatabaseOpener;

    std::shared_ptr<Db> m_db; // used only on the database thread
    QString m_path;
    bool m_readOnly = false;
    LedgerFileIdentity m_identity; // the file as opened
};

namespace LocalDatabaseDetail {
// Sets PRAGMA query_only for the life of a read.
class QueryOnlyScope
{
public:
    explicit QueryOnlyScope(Db &db);
    ~QueryOnlyScope();

private:
    Db &m_db;
};
} // namespace LocalDatabaseDetail

// Plain functions, not coroutines: fn is moved into the job at once.
template <typename F>
auto LocalDatabase::transaction(F fn) -> QCoro::Task<std::invoke_result_t<F &, Db &>>
{
    using R = std::invoke_result_t<F &, Db &>;
    return DbThread::run(
        [db = m_db, path = m_path, opened = m_identity, fn = std::move(fn)]() mutable -> R {
            LedgerFileCheck::requireAtPath(path, opened);
            return db->transaction(fn);
        });
}

template <typename F> auto LocalDatabase::read(F fn) -> QCoro::Task<std::invoke_result_t<F &, Db &>>
{
    using R = std::invoke_result_t<F &, Db &>;
    return DbThread::run([db = m_db, fn = std::move(fn)]() mutable -> R {
        LocalDatabaseDetail::QueryOnlyScope scope(*db);
        return fn(*db);
    });
}

template <typename F>
auto LocalDatabase::withDb(F fn) -> QCoro::Task<std::invoke_result_t<F &, Db &>>
{
    using R = std::invoke_result_t<F &, Db &>;
    return DbThread::run([db = m_db, fn = std::move(fn)]() mutable -> R { return fn(*db); });
}
