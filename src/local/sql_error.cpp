#include "local/sql_error.h"

#include <sqlcipher/sqlite3.h>

SqlError::SqlError(int code, const QString &message)
    : m_code(code), m_message(message), m_what(("SqlError: " + message).toUtf8())
{
}

bool SqlError::indicatesDamage() const
{
    if (m_code < 0)
        return false;
    const int primary = primaryCode();
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return true;
    // A specific SQL mistake has a message of its own; the engine's bare text for its
    // generic error code is what a page that failed decryption leaves behind.
    // Only the bare text: an error whose message says more is about the statement.
    if (primary == SQLITE_ERROR &&
        (m_message == QLatin1String("SQL logic error") ||
         m_message == QLatin1String("SQL logic error or missing database")))
        return true;
    // A schema entry that no longer parses: the file was read with its key (a wrong key never
    // gets as far as the schema's text), so its pages were changed under it.
    return primary == SQLITE_ERROR && m_message.startsWith(QLatin1String("malformed database schema"));
}

bool SqlError::indicatesStorageFailure() const
{
    if (m_code < 0)
        return false;
    switch (primaryCode()) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return true;
    default:
        return false;
    }
}
