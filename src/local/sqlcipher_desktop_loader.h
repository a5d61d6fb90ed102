// The database factory of the desktop build. The program links SQLCipher as its sqlite3
// library; on Windows it ships as "sqlite3.dll" beside the executable, which the loader's
// default search order finds first, so no run-time loading code is needed.
#pragma once

#include "local/database_factory.h"

#include <memory>

std::shared_ptr<DatabaseFactory> createDesktopDatabaseFactory();
