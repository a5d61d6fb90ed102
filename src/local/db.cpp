/*
 * Wraps one SQLite connection: opening and closing, running statements, answering schema questions
 * and nesting transactions. The execute, query, queryOne and scalar calls take a prepared
 * statement from the cache by its SQL text and hold it in a StatementUse, which resets it on the
 * way out; scripts bypass the cache. Table and column facts are remembered until the schema
 * version moves. A TransactionScope rolls back when destroyed unless commit() succeeded, so an
 * exception undoes the work of its scope.
 */
#include "local/db.h"

#include "local/sql_error_of_connection.h"

#include <sqlcipher/sqlite3.h>

namespace {

// Enough for every fixed text the store runs; texts built per call (rare) only refill it.
constexpr std::size_t kStatementCacheLimit = 96;

// How long a statement waits for a lock another connection holds before it fails.
constexpr int kBusyTimeoutMs = 5000;

// Leaves a cached statement reset with no values bound, whether its run ended or threw: an
// unreset read would keep its snapshot open, and bound values should not outlive the call.
class StatementUse
{
public:
    explicit StatementUse(SqlStatement &statement) : m_statement(statement) {}
    ~StatementUse() { m_statement.reset(); }
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;
    SqlStatement *operator->() { return &m_statement; }

private:
    SqlStatement &m_statement;
};

// The connection knows the extended code and the full message, so it is preferred; rc alone serves
// when there is no handle to ask.
[[noreturn]] void throwHandleError(sqlite3 *handle, int rc)
{
    if (handle)
        throw sqlErrorOfConnection(handle, sqlite3_extended_errcode(handle),
                                   QString::fromUtf8(sqlite3_errmsg(handle)));
    throw SqlError(rc, QString::fromUtf8(sqlite3_errstr(rc)));
}

} // namespace

std::unique_ptr<Db> Db::open(const QString &path)
{
    sqlite3 *handle = nullptr;
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // Built before the close, because the code and message belong to the handle. SQLite
        // usually hands one back even when opening fails, and it still has to be closed.
        const SqlError error(handle ? sqlite3_extended_errcode(handle) : rc,
                             handle ? QString::fromUtf8(sqlite3_errmsg(handle))
                                    : QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close_v2(handle);
        throw error;
    }
    sqlite3_extended_result_codes(handle, 1);
    // Another connection to the file (a second process of ours, a backup tool) may hold its
    // lock for a moment: wait for it instead of failing at once with "database is locked".
    sqlite3_busy_timeout(handle, kBusyTimeoutMs);
    return std::make_unique<Db>(handle);
}

Db::Db(sqlite3 *handle) : m_handle(handle) {}

// Uses sqlite3_close_v2, which does not refuse when something is still unfinished, as a destructor
// has no way to report that.
Db::~Db()
{
    dropCachedStatements();
    if (m_handle)
        sqlite3_close_v2(m_handle);
}

// Unlike the destructor this reports failure: sqlite3_close refuses while statements are alive,
// hence the cache is emptied first. On an error the handle is kept, so the Db stays open; a second
// call after success does nothing.
void Db::close()
{
    if (!m_handle)
        return;
    dropCachedStatements();
    const int rc = sqlite3_close(m_handle);
    if (rc != SQLITE_OK)
        throwHandleError(m_handle, rc);
    m_handle = nullptr;
}

QString Db::path() const
{
    if (!m_handle)
        return {};
    return QString::fromUtf8(sqlite3_db_filename(m_handle, "main"));
}

void Db::requireOpen() const
{
    if (!m_handle)
        throw SqlError(SQLITE_MISUSE, QStringLiteral("database is closed"));
}

// Runs several statements in one text and stops at the first error. What ran before it stays in
// effect unless a surrounding transaction is rolled back.
void Db::executeScript(const QString &sql)
{
    requireOpen();
    char *message = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_exec(m_handle, text.constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // The message is copied before sqlite3_free releases SQLite's buffer.
        const QString reason =
            message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(message);
        throw sqlErrorOfConnection(m_handle, sqlite3_extended_errcode(m_handle), reason);
    }
}

SqlStatement &Db::cached(const QString &sql)
{
    requireOpen();
    const auto found = m_statements.find(sql);
    if (found != m_statements.end())
        return found->second;
    // Prepared before the cache is touched, so SQL that fails to compile throws and leaves the
    // cache as it was.
    SqlStatement prepared(*this, sql);
    // At 96 entries the whole cache is emptied and the new text becomes its first entry. The
    // returned reference is therefore good only until the cache is next dropped; the callers here
    // finish with it inside one call.
    if (m_statements.size() >= kStatementCacheLimit)
        dropCachedStatements();
    return m_statements.emplace(sql, std::move(prepared)).first->second;
}

void Db::dropCachedStatements()
{
    m_statements.clear();
}

qint64 Db::execute(const QString &sql, const QVariantList &params)
{
    StatementUse statement(cached(sql));
    return statement->execute(params);
}

qint64 Db::execute(const QString &sql, const QVariantMap &params)
{
    StatementUse statement(cached(sql));
    return statement->execute(params);
}

QList<QVariantMap> Db::query(const QString &sql, const QVariantList &params)
{
    StatementUse statement(cached(sql));
    return statement->query(params);
}

QList<QVariantMap> Db::query(const QString &sql, const QVariantMap &params)
{
    StatementUse statement(cached(sql));
    return statement->query(params);
}

// Steps once and ignores further rows. The row is read into the result before StatementUse resets
// the statement.
std::optional<QVariantMap> Db::queryOne(const QString &sql, const QVariantList &params)
{
    StatementUse statement(cached(sql));
    statement->reset();
    statement->bind(params);
    if (!statement->step())
        return std::nullopt;
    return statement->row();
}

std::optional<QVariantMap> Db::queryOne(const QString &sql, const QVariantMap &params)
{
    StatementUse statement(cached(sql));
    statement->reset();
    statement->bind(params);
    if (!statement->step())
        return std::nullopt;
    return statement->row();
}

// No row gives an invalid QVariant, which tableExists and indexExists use as their "no".
QVariant Db::scalar(const QString &sql, const QVariantList &params)
{
    StatementUse statement(cached(sql));
    statement->reset();
    statement->bind(params);
    if (!statement->step() || statement->columnCount() == 0)
        return {};
    return statement->value(0);
}

// Autocommit is off between BEGIN and its end, so this also notices a transaction that SQLite
// ended on its own.
bool Db::inTransaction() const
{
    requireOpen();
    return sqlite3_get_autocommit(m_handle) == 0;
}

QList<QVariantMap> Db::pragma(const QString &name, const QString &argument)
{
    QString sql = QStringLiteral("PRAGMA ") + name;
    if (!argument.isNull())
        sql += QLatin1Char('(') + quoteIdentifier(argument) + QLatin1Char(')');
    return query(sql + QLatin1Char(';'));
}

void Db::setPragma(const QString &name, qint64 value)
{
    executeScript(QStringLiteral("PRAGMA %1 = %2;").arg(name).arg(value));
}

int Db::userVersion()
{
    return int(scalar(QStringLiteral("PRAGMA user_version;")).toLongLong());
}

void Db::setUserVersion(int version)
{
    setPragma(QStringLiteral("user_version"), version);
}

// SQLite changes schema_version with each schema change, also one made by another connection, so
// comparing it is enough to know when the remembered facts are out of date.
void Db::checkSchemaFacts()
{
    const qint64 version = scalar(QStringLiteral("PRAGMA schema_version;")).toLongLong();
    if (version != m_schemaFactsVersion) {
        m_tablesSeen.clear();
        m_columnsSeen.clear();
        m_schemaFactsVersion = version;
    }
}

bool Db::tableExists(const QString &table)
{
    checkSchemaFacts();
    const auto seen = m_tablesSeen.constFind(table);
    if (seen != m_tablesSeen.constEnd())
        return *seen;
    const bool exists =
        scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?;"),
               {table})
            .isValid();
    // A "no" is remembered too; creating the table later moves the schema version and clears it.
    m_tablesSeen.insert(table, exists);
    return exists;
}

bool Db::indexExists(const QString &index)
{
    return scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?;"),
                  {index})
        .isValid();
}

// Gives a null string when there is no such table.
QString Db::tableSql(const QString &table)
{
    const QVariant sql =
        scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?;"),
               {table});
    if (!sql.isValid())
        return {};
    return sql.toString();
}

QList<QVariantMap> Db::tableInfo(const QString &table)
{
    return pragma(QStringLiteral("table_info"), table);
}

// An unknown table gives an empty list, not an error, and that answer is remembered as well until
// the schema changes.
QStringList Db::columnNames(const QString &table)
{
    checkSchemaFacts();
    const auto seen = m_columnsSeen.constFind(table);
    if (seen != m_columnsSeen.constEnd())
        return *seen;
    QStringList names;
    for (const QVariantMap &column : tableInfo(table))
        names.append(column.value(QStringLiteral("name")).toString());
    m_columnsSeen.insert(table, names);
    return names;
}

QList<QVariantMap> Db::foreignKeyList(const QString &table)
{
    return pragma(QStringLiteral("foreign_key_list"), table);
}

qint64 Db::lastInsertRowId() const
{
    requireOpen();
    return sqlite3_last_insert_rowid(m_handle);
}

qint64 Db::changes() const
{
    requireOpen();
    return sqlite3_changes(m_handle);
}

// Inner quotes are doubled, so a"b becomes "a""b" and stays one identifier.
QString Db::quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

Db::TransactionScope::TransactionScope(Db &db) : m_db(db)
{
    if (db.inTransaction()) {
        // The counter gives each nested scope its own name, so releasing or rolling back one
        // cannot hit another.
        m_savepoint = QStringLiteral("vm_savepoint_%1").arg(++db.m_savepointCounter);
        db.executeScript(QStringLiteral("SAVEPOINT %1;").arg(m_savepoint));
    } else {
        // IMMEDIATE takes the write lock at the start, so any waiting for another writer happens
        // here and not halfway through the work.
        db.executeScript(QStringLiteral("BEGIN IMMEDIATE;"));
    }
}

Db::TransactionScope::~TransactionScope()
{
    if (m_done || !m_db.isOpen())
        return;
    // A rolled-back schema change takes the schema's version back to one already seen.
    m_db.m_schemaFactsVersion = -1;
    try {
        if (m_savepoint.isEmpty()) {
            if (m_db.inTransaction())
                m_db.executeScript(QStringLiteral("ROLLBACK;"));
        } else {
            // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes
            // it, and the outer transaction goes on.
            m_db.executeScript(QStringLiteral("ROLLBACK TO %1; RELEASE %1;").arg(m_savepoint));
        }
    } catch (...) {
        // SQLite may already have rolled back on its own (I/O error, full disk); the original
        // error is the one the caller needs.
    }
}

// Releasing a savepoint only hands its changes to the outer transaction, which can still roll them
// back. m_done is set last, so if COMMIT or RELEASE throws, the destructor still rolls back.
void Db::TransactionScope::commit()
{
    if (m_savepoint.isEmpty())
        m_db.executeScript(QStringLiteral("COMMIT;"));
    else
        m_db.executeScript(QStringLiteral("RELEASE %1;").arg(m_savepoint));
    m_done = true;
}
