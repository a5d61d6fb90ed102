// A connection to one SQLCipher database file, as a small RAII wrapper over the sqlite3 C API.
// Every value reaches SQL as a bound parameter; identifiers that must be spliced into a
// statement (table and column names) come from the code's own lists and go through
// quoteIdentifier. A Db is not shared between threads: the application uses it only on the
// database thread (see DbThread and LocalDatabase).
#pragma once

#include "local/sql_error.h"
#include "local/sql_statement.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QHash>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>

struct sqlite3;

class Db
{
public:
    // Opens (creating when missing) the file at path. Throws SqlError.
    static std::unique_ptr<Db> open(const QString &path);

    // Takes ownership of an open handle.
    explicit Db(sqlite3 *handle);
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    // Closes the connection; later calls fail. Throws SqlError when SQLite refuses.
    void close();
    bool isOpen() const { return m_handle != nullptr; }
    // For engine set-up (authorizers, hooks) in tests and the factory.
    sqlite3 *nativeHandle() const { return m_handle; }
    QString path() const;

    // Runs one or more statements without parameters (schema text, keying, pragmas).
    void executeScript(const QString &sql);
    // Runs one statement with bound parameters; yields the number of rows changed.
    qint64 execute(const QString &sql, const QVariantList &params = {});
    qint64 execute(const QString &sql, const QVariantMap &params);
    // Runs one query with bound parameters; yields every row as column name to value.
    QList<QVariantMap> query(const QString &sql, const QVariantList &params = {});
    QList<QVariantMap> query(const QString &sql, const QVariantMap &params);
    // The first row, if any.
    std::optional<QVariantMap> queryOne(const QString &sql, const QVariantList &params = {});
    std::optional<QVariantMap> queryOne(const QString &sql, const QVariantMap &params);
    // The first column of the first row; an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // A statement to run many times (reset between runs).
    SqlStatement prepare(const QString &sql) { return SqlStatement(*this, sql); }

    // Runs fn(*this) in one transaction: BEGIN IMMEDIATE, or a savepoint when a transaction is
    // already open. Commits when fn returns; rolls back and rethrows the original exception
    // when it throws. Yields what fn yields.
    template <typename F> auto transaction(F &&fn) -> std::invoke_result_t<F &, Db &>;
    // Runs fn(*this) with foreign-key enforcement switched off and then restored, as SQLite
    // asks for table rebuilds. Must be called outside any transaction (SQLite ignores the
    // switch inside one); throws SqlError otherwise.
    template <typename F> auto withForeignKeysOff(F &&fn) -> std::invoke_result_t<F &, Db &>;
    bool inTransaction() const;

    // PRAGMA name; or PRAGMA name(argument); yields every row. name is a fixed pragma name of
    // the code; argument, when given, is quoted as an identifier.
    QList<QVariantMap> pragma(const QString &name, const QString &argument = {});
    // PRAGMA name = value for an integer value.
    void setPragma(const QString &name, qint64 value);
    int userVersion();
    void setUserVersion(int version);

    // The schema catalogue. Table and column lookups are answered from memory while the
    // schema's version stays the same (no rollback between): the writes of a sync ask them
    // for every row.
    bool tableExists(const QString &table);
    bool indexExists(const QString &index);
    // The creating statement of a table, or a null text when there is no such table.
    QString tableSql(const QString &table);
    // PRAGMA table_info: cid, name, type, notnull, dflt_value, pk.
    QList<QVariantMap> tableInfo(const QString &table);
    QStringList columnNames(const QString &table);
    // PRAGMA foreign_key_list: id, seq, table, from, to, on_update, on_delete, match.
    QList<QVariantMap> foreignKeyList(const QString &table);

    qint64 lastInsertRowId() const;
    qint64 changes() const;

    // "name" with inner quotes doubled.
    static QString quoteIdentifier(const QString &name);

private:
    class TransactionScope;
    void requireOpen() const;
    // The prepared form of a text that execute, query, queryOne and scalar run. Repeated
    // writes and reads spend most of their time preparing otherwise.
    SqlStatement &cached(const QString &sql);
    void dropCachedStatements();
    // Empties the remembered catalogue when the schema's version moved.
    void checkSchemaFacts();

    sqlite3 *m_handle = nullptr;
    int m_savepointCounter = 0;
    qint64 m_schemaFactsVersion = -1;
    QHash<QString, bool> m_tablesSeen;
    QHash<QString, QStringList> m_columnsSeen;
    std::unordered_map<QString, SqlStatement> m_statements;
};

// Opens a transaction or a savepoint and ends it: commit() on success, rollback when destroyed
// without a commit.
class Db::TransactionScope
{
public:
    explicit TransactionScope(Db &db);
    ~TransactionScope();
    void commit();

private:
    Db &m_db;
    QString m_savepoint; // empty for the outermost transaction
    bool m_done = false;
};

template <typename F> auto Db::transaction(F &&fn) -> std::invoke_result_t<F &, Db &>
{
    TransactionScope scope(*this);
    if constexpr (std::is_void_v<std::invoke_result_t<F &, Db &>>) {
        fn(*this);
        scope.commit();
    } else {
        auto result = fn(*this);
        scope.commit();
        return result;
    }
}

template <typename F> auto Db::withForeignKeysOff(F &&fn) -> std::invoke_result_t<F &, Db &>
{
    if (inTransaction())
        throw SqlError(-1, QStringLiteral("foreign keys cannot be switched inside a transaction"));
    const bool wasOn = scalar(QStringLiteral("PRAGMA foreign_keys;")).toLongLong() != 0;
    setPragma(QStringLiteral("foreign_keys"), 0);
    struct Restore
    {
        Db &db;
        bool on;
        ~Restore()
        {
            if (!on)
                return;
            try {
                db.setPragma(QStringLiteral("foreign_keys"), 1);
            } catch (...) {
            }
        }
    } restore{*this, wasOn};
    return fn(*this);
}
