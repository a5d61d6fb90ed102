#include "test_database.h"

#include <QDir>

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
