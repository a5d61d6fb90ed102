// One prepared statement of a Db. Values go in only as bound parameters; columns come out as
// QVariant: integers qlonglong, reals double, texts QString, blobs QByteArray, NULL an invalid
// QVariant. Used on the database thread only, like the Db that made it.
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

struct sqlite3_stmt;
class Db;

class SqlStatement
{
public:
    // Prepares one statement; throws SqlError on a syntax error or a missing table.
    SqlStatement(Db &db, const QString &sql);
    ~SqlStatement();
    SqlStatement(SqlStatement &&other) noexcept;
    SqlStatement &operator=(SqlStatement &&other) noexcept;
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;

    // Binds positional parameters (?, ?NNN) in order. Throws SqlError when the count differs.
    void bind(const QVariantList &params);
    // Binds named parameters (:name, @name, $name); keys may be given with or without the
    // prefix. Every parameter of the statement must have a value.
    void bind(const QVariantMap &params);
    // Binds one parameter by its 1-based index.
    void bindValue(int index, const QVariant &value);

    // Advances to the next row; false when the statement is done.
    bool step();
    // Column values of the current row.
    int columnCount() const;
    QString columnName(int column) const;
    QVariant value(int column) const;
    // The same without a QVariant, for passes over many rows: the column's UTF-8 text (empty
    // for NULL; valid until the next step) and its value as a real (0 for NULL, as SQL's
    // TOTAL reads it).
    QByteArrayView text(int column) const;
    double real(int column) const;
    // The current row as column name to value (a later column of the same name wins).
    QVariantMap row() const;

    // Makes the statement ready to run again and clears its bindings.
    void reset();

    // Runs the statement with the given parameters to its end; yields the number of rows
    // that it changed.
    qint64 execute(const QVariantList &params = {});
    qint64 execute(const QVariantMap &params);
    // Runs a query with the given parameters and yields every row.
    QList<QVariantMap> query(const QVariantList &params = {});
    QList<QVariantMap> query(const QVariantMap &params);

private:
    void throwError(int rc) const;
    QList<QVariantMap> collectRows();
    qint64 runToEnd();

    Db *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};
