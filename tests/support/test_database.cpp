/*
 * Resets the process-wide state of LocalDatabase and SecureStore around each test, so that nothing
 * opened or stored by one reaches the next.
 */
#include "test_database.h"

#include "local/migrations/local_migrations.h"

#include <QDir>

// m_dirs is built before this body and destroyed after the destructor's, so the shared database is
// let go while its directories still exist.
TestDatabase::TestDatabase()
{
    LocalDatabase::resetForTesting();
    LocalDatabase::setDatabaseFactoryProvider(nullptr);
    m_secureStore = FakeSecureStorageBackend::install();
}

TestDatabase::~TestDatabase()
{
    LocalDatabase::resetForTesting();
    LocalDatabase::setDatabaseFactoryProvider(nullptr);
    SecureStore::resetForTesting();
    SecureStore::setBackendFactory(nullptr);
}

std::shared_ptr<LocalDatabase> TestDatabase::open()
{
    return wait(LocalDatabase::open());
}

void TestDatabase::forget()
{
    LocalDatabase::resetForTesting();
}

QString TestDatabase::path() const
{
    return QDir(m_dirs.appDataDir()).filePath(LocalDatabase::defaultFileName());
}

QString TestDatabase::passphrase() const
{
    return m_secureStore->entries.value(LocalDatabase::masterKeyName());
}

std::unique_ptr<Db> TestDatabase::memoryDb()
{
    auto db = Db::open(QStringLiteral(":memory:"));
    // SQLite normally starts a connection with foreign keys off.
    db->executeScript(QStringLiteral("PRAGMA foreign_keys = ON;"));
    LocalMigrations::applyFirstRunSchema(*db);
    return db;
}
