/*
 * Each call makes a separate SQLCipher factory, handed out as its shared base type.
 */
#include "local/sqlcipher_desktop_loader.h"

std::shared_ptr<DatabaseFactory> createDesktopDatabaseFactory()
{
    return std::make_shared<SqlCipherDatabaseFactory>();
}
