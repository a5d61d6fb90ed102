/*
 * Runs one prepared SQLite statement: the text is compiled once, values are bound to its
 * parameters, and rows are stepped through and read as QVariants. The execute and query methods do
 * a whole round of reset, bind and step, so one object can be run again with new values. The
 * object owns its statement handle, and a move leaves the source with none. Failed binds and steps
 * go through throwError, which lets a check of the file decide whether a generic error means
 * damage.
 */
#include "local/sql_statement.h"

#include "local/db.h"
#include "local/sql_error.h"
#include "local/sql_error_of_connection.h"
#include "utils/iso_date_time.h"

#include <sqlcipher/sqlite3.h>

#include <limits>
#include <utility>

SqlStatement::SqlStatement(Db &db, const QString &sql) : m_db(&db)
{
    sqlite3 *handle = db.nativeHandle();
    if (!handle)
        throw SqlError(SQLITE_MISUSE, QStringLiteral("database is closed"));
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        // The error is read before the finalize call, which may change what the connection
        // reports.
        const SqlError error(sqlite3_extended_errcode(handle),
                             QString::fromUtf8(sqlite3_errmsg(handle)));
        // The destructor does not run when a constructor throws, so the handle has to be released
        // here by hand.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw error;
    }
    // SQLite reports success but gives no statement for a text that is blank or holds only a
    // comment.
    if (!m_stmt)
        throw SqlError(SQLITE_MISUSE, QStringLiteral("empty statement"));
    // SQLite compiles only the first statement and would silently leave the rest. "SELECT 1; "
    // passes, because only white space follows; "SELECT 1; SELECT 2;" is refused, and so is a
    // comment after the semicolon.
    if (tail && QByteArray(tail).trimmed().size() > 0) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw SqlError(SQLITE_MISUSE, QStringLiteral("more than one statement in a prepared text"));
    }
}

SqlStatement::~SqlStatement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

SqlStatement::SqlStatement(SqlStatement &&other) noexcept
    : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr))
{
}

SqlStatement &SqlStatement::operator=(SqlStatement &&other) noexcept
{
    if (this != &other) {
        // The target's own statement is released before its handle is overwritten, or it would
        // leak. Taking the other's handle leaves null there, so each handle is finalized once.
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

// Always throws. Code and message are fetched before sqlErrorOfConnection is called, because its
// quick check runs on the same connection and replaces the last error there. Without a handle, rc
// alone supplies both.
void SqlStatement::throwError(int rc) const
{
    sqlite3 *handle = sqlite3_db_handle(m_stmt);
    const int code = handle ? sqlite3_extended_errcode(handle) : rc;
    const QString message =
        handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw sqlErrorOfConnection(handle, code, message);
}

// Binds one value at a position counted from 1. The variant's type chooses the SQLite type; a type
// that is not listed is refused instead of being turned into text.
void SqlStatement::bindValue(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(m_stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong v = value.toULongLong();
            // SQLite integers are signed 64-bit. 9223372036854775807 still fits; one more would
            // turn negative in the cast, so it is refused.
            if (v > qulonglong(std::numeric_limits<qint64>::max()))
                throw SqlError(SQLITE_RANGE, QStringLiteral("integer parameter out of range"));
            rc = sqlite3_bind_int64(m_stmt, index, qint64(v));
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QString: {
            const QString s = value.toString();
            // In Qt 6 a variant holding a null QString is not itself null, so the check at the top
            // misses it. An empty string that is not null is bound as empty text, not as NULL.
            if (s.isNull()) {
                rc = sqlite3_bind_null(m_stmt, index);
            } else {
                // The bytes live only in this block, so SQLITE_TRANSIENT is needed to make SQLite
                // take its own copy.
                const QByteArray utf8 = s.toUtf8();
                rc =
                    sqlite3_bind_text64(m_stmt, index, utf8.constData(),
                                        sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime: {
            // Dates are stored as UTC text, so value() gives them back as a QString and not as a
            // QDateTime.
            const QByteArray utf8 = IsoDateTime::toUtcStamp(value.toDateTime()).toUtf8();
            rc = sqlite3_bind_text64(m_stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        default:
            throw SqlError(SQLITE_MISMATCH, QStringLiteral("unsupported parameter type %1 at %2")
                                                .arg(QString::fromLatin1(value.typeName()))
                                                .arg(index));
        }
    }
    if (rc != SQLITE_OK)
        throwError(rc);
}

void SqlStatement::bind(const QVariantList &params)
{
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    // An exact count is required, because SQLite treats an unbound parameter as NULL and a
    // forgotten value would go unnoticed.
    if (params.size() != expected)
        throw SqlError(SQLITE_RANGE, QStringLiteral("statement takes %1 parameters, %2 given")
                                         .arg(expected)
                                         .arg(params.size()));
    // The list counts from 0, SQLite's parameters from 1.
    for (int i = 0; i < params.size(); ++i)
        bindValue(i + 1, params.at(i));
}

// Goes by the statement's parameters, not by the map, so surplus map entries are ignored while a
// missing one throws. For ":ws" the key ":ws" is tried first, then "ws".
void SqlStatement::bind(const QVariantMap &params)
{
    const int count = sqlite3_bind_parameter_count(m_stmt);
    for (int i = 1; i <= count; ++i) {
        const char *rawName = sqlite3_bind_parameter_name(m_stmt, i);
        if (!rawName)
            throw SqlError(SQLITE_RANGE, QStringLiteral("positional parameter in a named binding"));
        const QString name = QString::fromUtf8(rawName);
        const QString bare = name.mid(1);
        if (params.contains(name))
            bindValue(i, params.value(name));
        else if (params.contains(bare))
            bindValue(i, params.value(bare));
        else
            throw SqlError(SQLITE_RANGE, QStringLiteral("no value for parameter %1").arg(name));
    }
}

bool SqlStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throwError(rc);
    // Not reached, since throwError does not return.
    return false;
}

int SqlStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString SqlStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

// Reads a column of the current row by the type of the stored value, not the declared type of the
// column. Strings and blobs are copied, so the result outlives the row. SQL NULL gives an invalid
// QVariant, which bindValue would bind as NULL again.
QVariant SqlStatement::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT: {
        // The text is fetched before its length, since sqlite3_column_bytes then counts the bytes
        // of that UTF-8 form.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column)));
    }
    case SQLITE_BLOB: {
        // SQLite returns a null pointer for a blob of length zero. That gives an empty QByteArray
        // in a valid QVariant, still distinct from SQL NULL.
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, column)));
    }
    default:
        return QVariant();
    }
}

// Gives a view into SQLite's own memory without copying. It is valid only until the next step,
// reset or destruction of the statement, so copy what has to last longer. NULL gives an empty
// view.
QByteArrayView SqlStatement::text(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!text)
        return {};
    return QByteArrayView(text, sqlite3_column_bytes(m_stmt, column));
}

double SqlStatement::real(int column) const
{
    // SQL NULL comes out as 0.0; use value() where the two must be told apart.
    return sqlite3_column_double(m_stmt, column);
}

QVariantMap SqlStatement::row() const
{
    QVariantMap result;
    const int n = columnCount();
    // Columns are keyed by name, so when a join yields two columns called "id" the later one
    // replaces the earlier. Aliases keep them apart.
    for (int i = 0; i < n; ++i)
        result.insert(columnName(i), value(i));
    return result;
}

void SqlStatement::reset()
{
    // Needed before binding again, since SQLite refuses to bind to a statement that was stepped
    // and not reset. The reset alone keeps the old values, hence the second call.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

qint64 SqlStatement::runToEnd()
{
    // Rows that the statement yields are passed over; only the work of stepping counts.
    while (step()) {
    }
    // sqlite3_changes keeps the count of the last write, so a read reports none itself.
    const qint64 changed =
        sqlite3_stmt_readonly(m_stmt) ? 0 : sqlite3_changes(sqlite3_db_handle(m_stmt));
    // Ends the statement now, so that it does not hold its locks until the next use. If a step
    // throws, this is skipped and the next execute, query or the destructor does it.
    sqlite3_reset(m_stmt);
    return changed;
}

QList<QVariantMap> SqlStatement::collectRows()
{
    QList<QVariantMap> rows;
    // Each row is copied in full, so the list stays usable after the reset.
    while (step())
        rows.append(row());
    sqlite3_reset(m_stmt);
    return rows;
}

qint64 SqlStatement::execute(const QVariantList &params)
{
    reset();
    bind(params);
    return runToEnd();
}

qint64 SqlStatement::execute(const QVariantMap &params)
{
    reset();
    bind(params);
    return runToEnd();
}

QList<QVariantMap> SqlStatement::query(const QVariantList &params)
{
    reset();
    bind(params);
    return collectRows();
}

QList<QVariantMap> SqlStatement::query(const QVariantMap &params)
{
    reset();
    bind(params);
    return collectRows();
}
