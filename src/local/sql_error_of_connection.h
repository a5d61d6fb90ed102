// The SqlError of a failed call on a connection. The engine's bare generic error ("SQL logic
// error") is what a page that failed its check leaves behind, but a fault of the statement
// may answer it too: a quick check of the file on the same connection tells them apart. When
// the file checks sound, the error says so in its message and no longer reads as damage.
#pragma once

#include "local/sql_error.h"

struct sqlite3;

SqlError sqlErrorOfConnection(sqlite3 *handle, int code, const QString &message);
