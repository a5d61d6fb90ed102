// Makes the connections of the local database. The open goes through a factory so that a test
// can hand in an engine of its own (one that does not encrypt, one that fails).
#pragma once

#include "local/db.h"

#include <QString>

#include <memory>

class DatabaseFactory
{
public:
    virtual ~DatabaseFactory() = default;
    // Opens, creating when missing, the file at path. Called on the database thread, and for
    // the cipher check's throw-away file on a thread of its own at the same time.
    virtual std::unique_ptr<Db> openDatabase(const QString &path) = 0;
};

// The SQLCipher engine the program is linked with.
class SqlCipherDatabaseFactory : public DatabaseFactory
{
public:
    std::unique_ptr<Db> openDatabase(const QString &path) override { return Db::open(path); }
};
