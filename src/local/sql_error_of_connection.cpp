#include "local/sql_error_of_connection.h"

#include <sqlcipher/sqlite3.h>

#include <optional>

namespace {

bool unreadable(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_ERROR;
}

// What PRAGMA quick_check finds, read straight from the engine (the wrapper's own error path
// must not run again): damage (true), a sound file (false), or nothing known when the check
// could not run for another reason (the file busy). A check that cannot read the file (a
// corrupt page, a page that fails decryption) counts as damage.
std::optional<bool> quickCheckFindsDamage(sqlite3 *handle)
{
    sqlite3_stmt *statement = nullptr;
    const int prepared =
        sqlite3_prepare_v2(handle, "PRAGMA quick_check(1)", -1, &statement, nullptr);
    if (prepared != SQLITE_OK) {
        sqlite3_finalize(statement);
        return unreadable(prepared) ? std::optional<bool>(true) : std::nullopt;
    }
    const int stepped = sqlite3_step(statement);
    std::optional<bool> damaged;
    if (stepped == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        damaged = !text || qstrcmp(text, "ok") != 0;
    } else if (unreadable(stepped)) {
        damaged = true;
    }
    sqlite3_finalize(statement);
    return damaged;
}

} // namespace

SqlError sqlErrorOfConnection(sqlite3 *handle, int code, const QString &message)
{
    SqlError error(code, message);
    if (!handle || !error.indicatesDamage() || error.primaryCode() != SQLITE_ERROR)
        return error;
    if (quickCheckFindsDamage(handle) == false)
        return SqlError(code, message + QStringLiteral(" (the database file checks sound)"));
    return error;
}
