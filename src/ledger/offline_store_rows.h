// Small helpers shared by the offline store's operation files: reading form values, writing
// rows by fixed column lists, and the "id" that returned rows carry. Column and table names
// come from the code's own lists only.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class Db;

namespace OfflineStoreRows {

// The value's text, or fallback when the key is missing or null.
QString textOr(const QVariantMap &map, const QString &key, const QString &fallback = {});

// Inserts one row with exactly these columns (values from row, missing ones null).
void insert(Db &db, const QString &table, const QStringList &columns, const QVariantMap &row);

// Updates every column of the list from row, where keyColumn = ? AND ws_id = ?.
void updateWhereKeyAndWorkspace(Db &db, const QString &table, const QStringList &columns,
                                const QVariantMap &row, const QString &keyColumn);

// A copy of row with "id" set to id.
QVariantMap withId(QVariantMap row, const QString &id);

// The 26 columns of the transaction table in their stored order.
const QStringList &transactionColumns();
// The 13 columns a new client row is written with.
const QStringList &newClientColumns();

// A stored revision (null counts as 0).
qlonglong revisionOf(const QVariantMap &row);

} // namespace OfflineStoreRows
