/*
 * Reads values out of row maps and turns a column list plus a map into one parameterised INSERT or
 * UPDATE. The column lists and the row maps meet here: a list decides which columns a statement
 * names, and the map supplies a value for each by key, so a key outside the list is ignored. Table
 * and column names go into the SQL text as quoted identifiers, while values are bound through
 * question marks. The writers open no transaction of their own, so a caller that needs several
 * writes to stand or fall together must wrap them.
 */
#include "ledger/offline_store_rows.h"

#include "local/db.h"
#include "utils/value_readers.h"

namespace OfflineStoreRows {

QString textOr(const QVariantMap &map, const QString &key, const QString &fallback)
{
    const QVariant value = map.value(key);
    return ValueReaders::isNull(value) ? fallback : ValueReaders::textForm(value);
}

// The three lists grow in the same loop pass, so the nth name, the nth mark and the nth value
// belong together; two columns give two marks and two bound values.
void insert(Db &db, const QString &table, const QStringList &columns, const QVariantMap &row)
{
    QStringList quoted;
    QStringList marks;
    QVariantList values;
    for (const QString &column : columns) {
        quoted.append(Db::quoteIdentifier(column));
        marks.append(QStringLiteral("?"));
        values.append(row.value(column));
    }
    db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);")
                   .arg(Db::quoteIdentifier(table), quoted.join(QStringLiteral(", ")),
                        marks.join(QStringLiteral(", "))),
               values);
}

// Marks are filled by position: the SET values in list order, then the key, then the workspace.
// With two columns, the key is the third value and ws_id the fourth. The row must carry both keys,
// because a missing one binds null, which equals nothing in SQL, and the statement then changes no
// row without an error from here.
void updateWhereKeyAndWorkspace(Db &db, const QString &table, const QStringList &columns,
                                const QVariantMap &row, const QString &keyColumn)
{
    QStringList sets;
    QVariantList values;
    for (const QString &column : columns) {
        sets.append(Db::quoteIdentifier(column) + QStringLiteral(" = ?"));
        values.append(row.value(column));
    }
    values.append(row.value(keyColumn));
    values.append(row.value(QStringLiteral("ws_id")));
    db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ? AND ws_id = ?;")
                   .arg(Db::quoteIdentifier(table), sets.join(QStringLiteral(", ")),
                        Db::quoteIdentifier(keyColumn)),
               values);
}

QVariantMap withId(QVariantMap row, const QString &id)
{
    row.insert(QStringLiteral("id"), id);
    return row;
}

// Built once on first use and shared by later calls, so the returned reference stays valid while
// the program runs.
const QStringList &transactionColumns()
{
    static const QStringList columns = {QStringLiteral("tx_id"),
                                        QStringLiteral("ws_id"),
                                        QStringLiteral("date_time"),
                                        QStringLiteral("type"),
                                        QStringLiteral("sender_id"),
                                        QStringLiteral("receiver_id"),
                                        QStringLiteral("receiver_type"),
                                        QStringLiteral("custom_receiver_name"),
                                        QStringLiteral("sender_amount"),
                                        QStringLiteral("sender_currency"),
                                        QStringLiteral("receiver_amount"),
                                        QStringLiteral("receiver_currency"),
                                        QStringLiteral("commission_amount"),
                                        QStringLiteral("receiver_phone_number"),
                                        QStringLiteral("note"),
                                        QStringLiteral("status"),
                                        QStringLiteral("is_confirmed"),
                                        QStringLiteral("corrects_tx_id"),
                                        QStringLiteral("voided_at"),
                                        QStringLiteral("rev"),
                                        QStringLiteral("created_at"),
                                        QStringLiteral("updated_at"),
                                        QStringLiteral("deleted_at"),
                                        QStringLiteral("money_route"),
                                        QStringLiteral("transfer_group_id"),
                                        QStringLiteral("transfer_leg")};
    return columns;
}

const QStringList &newClientColumns()
{
    static const QStringList columns = {
        QStringLiteral("client_id"),   QStringLiteral("ws_id"),
        QStringLiteral("full_name"),   QStringLiteral("father_name"),
        QStringLiteral("national_id"), QStringLiteral("phone_number"),
        QStringLiteral("username"),    QStringLiteral("username_generated"),
        QStringLiteral("address"),     QStringLiteral("rev"),
        QStringLiteral("created_at"),  QStringLiteral("updated_at"),
        QStringLiteral("deleted_at")};
    return columns;
}

// Text that does not parse as an integer also gives 0.
qlonglong revisionOf(const QVariantMap &row)
{
    return ValueReaders::parseInt(row.value(QStringLiteral("rev"))).value_or(0);
}

} // namespace OfflineStoreRows
