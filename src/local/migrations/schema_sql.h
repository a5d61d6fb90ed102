// The creating statements of the local database's tables, indexes and trigger, in the forms
// that the migrations build. Every statement is "IF NOT EXISTS", so running one on a file that
// already has the object changes nothing.
#pragma once

#include <QString>
#include <QStringList>

namespace SchemaSql {

QString localMigrationsTable();
QString pocTable();
// workspace with its unique index on ws_id.
QStringList workspaceTable();
// client as migration 2 creates it (lifecycle and user-name columns come later).
QString clientTable();
// transaction, local_notification, app_setting, change_log, sync_cursor, device_identity,
// conflict as migration 2 creates them.
QStringList syncTables();
QStringList migration2Indexes();

// The end-to-end tables, indexes and trigger of migration 3 (first form of the prepared client
// projection).
QStringList e2eeTables();
// The prepared client projection in its current form under the given name.
QString preparedClientProjectionTable(const QString &name);
QStringList migration4Objects();

QString safeAccountTable();
// safe_entry under the given name with the given currencies allowed.
QString safeEntryTable(const QString &name, const QStringList &currencies);
QStringList safeEntryIndexes();
QStringList sevenCurrencies();
QStringList migration7Indexes();

QString clientAccountPeriodTable();
QString transactionClientPeriodTable();
QStringList migration8Indexes();

} // namespace SchemaSql
