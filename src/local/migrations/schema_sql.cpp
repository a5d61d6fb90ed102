/*
 * Supplies the SQL that builds the local database: tables, their indexes and one trigger, as texts
 * for the caller to execute. The functions share no state. IF NOT EXISTS goes by name alone, so an
 * object already there keeps its old shape; a changed table has to be built under another name and
 * exchanged, and two of the table functions take a name for that. Indexes must come after the
 * tables and columns they name. Two private helpers write the repeated CHECK fragments.
 */
#include "local/migrations/schema_sql.h"

namespace {

// A lower-case hexadecimal SHA-256 text.
QString hex64(const QString &column)
{
    // Both tests are needed: the length refuses a short text, and the GLOB refuses a character
    // outside 0-9 and a-f, capitals included, since GLOB heeds case. A CHECK passes on NULL, so
    // the column must also be NOT NULL to require a hash.
    return QStringLiteral("CHECK (length(%1) = 64 AND %1 NOT GLOB '*[^0-9a-f]*')").arg(column);
}

// Turns Rial and Dollar into 'Rial', 'Dollar' for use inside IN (...). The values go in as they
// are, so none may hold an apostrophe. An empty list gives IN (), which SQLite takes as false, so
// the CHECK would refuse every row.
QString quotedList(const QStringList &values)
{
    QStringList quoted;
    for (const QString &value : values)
        quoted.append(QLatin1Char('\'') + value + QLatin1Char('\''));
    return quoted.join(QStringLiteral(", "));
}

} // namespace

namespace SchemaSql {

QString localMigrationsTable()
{
    // The version is the primary key, so a second plain insert of the same version fails; whoever
    // logs a step has to allow for one already there.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS local_migrations ("
                          "version INTEGER PRIMARY KEY, "
                          "applied_at TEXT NOT NULL)");
}

QString pocTable()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS poc ("
                          "id INTEGER PRIMARY KEY, "
                          "note TEXT NOT NULL, "
                          "created_at TEXT NOT NULL)");
}

QStringList workspaceTable()
{
    // Other tables point their ws_id here, so with foreign keys on the workspace row has to be
    // written before the rows that name it.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS workspace ("
                       "ws_id TEXT PRIMARY KEY, "
                       "display_name TEXT, "
                       "phone TEXT, "
                       "created_at TEXT NOT NULL, "
                       "updated_at TEXT NOT NULL)"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS workspace_ws_id_unique_idx "
                       "ON workspace (ws_id)"),
    };
}

// This is the base shape. The client triggers of PeriodLinkCheckSql read current_period_id and
// migration8Indexes() names lifecycle_state; neither column is created here, so both must be added
// before those are used.
QString clientTable()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS client ("
                          "client_id TEXT PRIMARY KEY, "
                          "ws_id TEXT NOT NULL REFERENCES workspace(ws_id), "
                          "full_name TEXT NOT NULL, "
                          "father_name TEXT, "
                          "national_id TEXT, "
                          "phone_number TEXT, "
                          "address TEXT, "
                          "rev INTEGER NOT NULL DEFAULT 0, "
                          "created_at TEXT NOT NULL, "
                          "updated_at TEXT NOT NULL, "
                          "deleted_at TEXT)");
}

// The name "transaction" is quoted because it is an SQL keyword. sender_id and receiver_id carry
// no REFERENCES, so the database accepts an id that is no client's. corrects_tx_id must be NULL or
// name an existing transaction, so with foreign keys on a correction is written after the row it
// corrects.
QStringList syncTables()
{
    // change_log names its workspace and entity without foreign keys, so an entry stands even when
    // the row it describes is gone. app_setting is keyed by key and workspace together, so two
    // workspaces can hold the same key. The CHECK on id keeps device_identity to one row, and the
    // key of conflict allows one row per operation.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"transaction\" ("
                       "tx_id TEXT PRIMARY KEY, "
                       "ws_id TEXT NOT NULL REFERENCES workspace(ws_id), "
                       "date_time TEXT NOT NULL, "
                       "type TEXT NOT NULL, "
                       "sender_id TEXT NOT NULL, "
                       "receiver_id TEXT, "
                       "receiver_type TEXT NOT NULL, "
                       "custom_receiver_name TEXT, "
                       "sender_amount REAL NOT NULL, "
                       "sender_currency TEXT NOT NULL, "
                       "receiver_amount REAL, "
                       "receiver_currency TEXT, "
                       "commission_amount REAL NOT NULL, "
                       "receiver_phone_number TEXT, "
                       "note TEXT, "
                       "status TEXT NOT NULL, "
                       "is_confirmed INTEGER NOT NULL DEFAULT 0, "
                       "corrects_tx_id TEXT REFERENCES \"transaction\"(tx_id), "
                       "voided_at TEXT, "
                       "rev INTEGER NOT NULL DEFAULT 0, "
                       "created_at TEXT NOT NULL, "
                       "updated_at TEXT NOT NULL, "
                       "deleted_at TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS local_notification ("
                       "notif_id TEXT PRIMARY KEY, "
                       "ws_id TEXT NOT NULL REFERENCES workspace(ws_id), "
                       "title TEXT NOT NULL, "
                       "message TEXT NOT NULL, "
                       "type TEXT NOT NULL, "
                       "tx_id TEXT REFERENCES \"transaction\"(tx_id), "
                       "is_read INTEGER NOT NULL DEFAULT 0, "
                       "read_at TEXT, "
                       "created_at TEXT NOT NULL, "
                       "rev INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS app_setting ("
                       "key TEXT NOT NULL, "
                       "value TEXT NOT NULL, "
                       "ws_id TEXT NOT NULL REFERENCES workspace(ws_id), "
                       "rev INTEGER NOT NULL DEFAULT 0, "
                       "updated_at TEXT NOT NULL, "
                       "PRIMARY KEY (key, ws_id))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS change_log ("
                       "op_id TEXT PRIMARY KEY, "
                       "ws_id TEXT NOT NULL, "
                       "device_id TEXT NOT NULL, "
                       "entity TEXT NOT NULL, "
                       "entity_id TEXT NOT NULL, "
                       "change_type TEXT NOT NULL, "
                       "payload TEXT NOT NULL, "
                       "base_rev INTEGER NOT NULL, "
                       "client_rev INTEGER NOT NULL, "
                       "created_at TEXT NOT NULL, "
                       "sync_state TEXT NOT NULL DEFAULT 'pending', "
                       "acked_server_rev INTEGER, "
                       "error TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS sync_cursor ("
                       "ws_id TEXT PRIMARY KEY, "
                       "last_server_rev INTEGER NOT NULL DEFAULT 0, "
                       "updated_at TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS device_identity ("
                       "id INTEGER PRIMARY KEY CHECK (id = 1), "
                       "device_id TEXT NOT NULL UNIQUE, "
                       "created_at TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS conflict ("
                       "op_id TEXT PRIMARY KEY, "
                       "entity TEXT NOT NULL, "
                       "entity_id TEXT NOT NULL, "
                       "local_payload TEXT NOT NULL, "
                       "server_payload TEXT NOT NULL, "
                       "status TEXT NOT NULL, "
                       "detected_at TEXT NOT NULL)"),
    };
}

QStringList migration2Indexes()
{
    // In change_log_pending_idx the columns compared for equality come before created_at, so one
    // workspace's entries in one sync state come out oldest first without a sort.
    // transaction_corrects_idx also serves the foreign key: when a transaction is deleted, SQLite
    // looks for rows whose corrects_tx_id names it, and would otherwise scan the table.
    return {
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS change_log_op_id_unique_idx "
                       "ON change_log (op_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS client_ws_idx ON client (ws_id, deleted_at)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS transaction_ws_idx "
                       "ON \"transaction\" (ws_id, deleted_at)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS transaction_sender_idx "
                       "ON \"transaction\" (sender_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS transaction_receiver_idx "
                       "ON \"transaction\" (receiver_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS transaction_corrects_idx "
                       "ON \"transaction\" (corrects_tx_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS local_notification_ws_idx "
                       "ON local_notification (ws_id, is_read)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS change_log_pending_idx "
                       "ON change_log (ws_id, sync_state, created_at)"),
    };
}

// With foreign keys on, a nonce is reserved before the prepared operation that uses it, and ON
// DELETE RESTRICT keeps the reservation while that operation exists. In e2ee_v2_pull_state the
// acknowledged revision may not pass the applied one: with applied at 10, setting acknowledged to
// 11 fails unless applied is raised first or in the same UPDATE. The trigger fires when an UPDATE
// names a protected column, even with an unchanged value, so later updates may name only the
// delivery, acknowledgement, attempt and error columns.
QStringList e2eeTables()
{
    // The primary key of e2ee_v2_nonce_reservation refuses a nonce used twice under one key scope,
    // even from another workspace. The wider UNIQUE adds no stricter rule but must stay: a
    // composite foreign key needs a unique key over exactly the columns it names, and without it
    // SQLite reports a foreign key mismatch. length() of a BLOB counts bytes, so the nonce has 12
    // bytes. The default last_operation_hash has 64 digits so that it meets the column's own
    // CHECK.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS e2ee_v2_device_state ("
                       "workspace_id TEXT NOT NULL, "
                       "device_id TEXT NOT NULL, "
                       "last_device_sequence INTEGER NOT NULL DEFAULT 0 "
                       "CHECK (last_device_sequence >= 0), "
                       "last_operation_hash TEXT NOT NULL DEFAULT '%1' %2, "
                       "updated_at TEXT NOT NULL, "
                       "PRIMARY KEY (workspace_id, device_id))")
            .arg(QString(64, QLatin1Char('0')), hex64(QStringLiteral("last_operation_hash"))),
        QStringLiteral("CREATE TABLE IF NOT EXISTS e2ee_v2_nonce_reservation ("
                       "workspace_id TEXT NOT NULL, "
                       "key_scope_hash TEXT NOT NULL %1, "
                       "nonce BLOB NOT NULL CHECK (length(nonce) = 12), "
                       "op_id TEXT NOT NULL UNIQUE, "
                       "reserved_at TEXT NOT NULL, "
                       "PRIMARY KEY (key_scope_hash, nonce), "
                       "UNIQUE (workspace_id, key_scope_hash, nonce))")
            .arg(hex64(QStringLiteral("key_scope_hash"))),
        QStringLiteral("CREATE TABLE IF NOT EXISTS e2ee_v2_prepared_operation ("
                       "op_id TEXT PRIMARY KEY, "
                       "source_change_op_id TEXT NOT NULL UNIQUE, "
                       "workspace_id TEXT NOT NULL, "
                       "device_id TEXT NOT NULL, "
                       "device_sequence INTEGER NOT NULL CHECK (device_sequence > 0), "
                       "key_version INTEGER NOT NULL CHECK (key_version > 0), "
                       "key_scope_hash TEXT NOT NULL %1, "
                       "nonce BLOB NOT NULL CHECK (length(nonce) = 12), "
                       "wire_json TEXT NOT NULL, "
                       "wire_sha256 TEXT NOT NULL %2, "
                       "operation_hash TEXT NOT NULL %3, "
                       "delivery_state TEXT NOT NULL DEFAULT 'prepared' "
                       "CHECK (delivery_state IN ('prepared', 'acked', 'failed')), "
                       "acked_server_revision INTEGER CHECK (acked_server_revision >= 0), "
                       "attempt_count INTEGER NOT NULL DEFAULT 0 CHECK (attempt_count >= 0), "
                       "last_attempt_at TEXT, "
                       "last_error_code TEXT, "
                       "prepared_at TEXT NOT NULL, "
                       "UNIQUE (workspace_id, device_id, device_sequence), "
                       "FOREIGN KEY (workspace_id, key_scope_hash, nonce) "
                       "REFERENCES e2ee_v2_nonce_reservation (workspace_id, key_scope_hash, nonce) "
                       "ON DELETE RESTRICT)")
            .arg(hex64(QStringLiteral("key_scope_hash")), hex64(QStringLiteral("wire_sha256")),
                 hex64(QStringLiteral("operation_hash"))),
        QStringLiteral("CREATE TABLE IF NOT EXISTS e2ee_v2_pull_state ("
                       "workspace_id TEXT PRIMARY KEY, "
                       "last_applied_server_revision INTEGER NOT NULL DEFAULT 0 "
                       "CHECK (last_applied_server_revision >= 0), "
                       "last_acknowledged_server_revision INTEGER NOT NULL DEFAULT 0 "
                       "CHECK (last_acknowledged_server_revision >= 0 AND "
                       "last_acknowledged_server_revision <= last_applied_server_revision), "
                       "updated_at TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS e2ee_v2_client_projection_cursor ("
                       "workspace_id TEXT NOT NULL, "
                       "principal_id TEXT NOT NULL, "
                       "last_applied_revision INTEGER NOT NULL DEFAULT 0 "
                       "CHECK (last_applied_revision >= 0), "
                       "updated_at TEXT NOT NULL, "
                       "PRIMARY KEY (workspace_id, principal_id))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS e2ee_v2_client_binding ("
                       "workspace_id TEXT NOT NULL, "
                       "client_id TEXT NOT NULL, "
                       "principal_id TEXT NOT NULL, "
                       "key_version INTEGER NOT NULL CHECK (key_version > 0), "
                       "state TEXT NOT NULL DEFAULT 'active' "
                       "CHECK (state IN ('provisioning', 'active', 'paused', 'revoked')), "
                       "updated_at TEXT NOT NULL, "
                       "PRIMARY KEY (workspace_id, client_id), "
                       "UNIQUE (workspace_id, principal_id))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS e2ee_v2_prepared_client_projection ("
                       "workspace_id TEXT NOT NULL, "
                       "source_change_op_id TEXT NOT NULL, "
                       "principal_id TEXT NOT NULL, "
                       "projection_id TEXT NOT NULL, "
                       "client_revision INTEGER NOT NULL CHECK (client_revision > 0), "
                       "key_version INTEGER NOT NULL CHECK (key_version > 0), "
                       "wire_json TEXT NOT NULL, "
                       "wire_sha256 TEXT NOT NULL %1, "
                       "prepared_at TEXT NOT NULL, "
                       "PRIMARY KEY (workspace_id, source_change_op_id, principal_id), "
                       "UNIQUE (workspace_id, principal_id, projection_id), "
                       "UNIQUE (workspace_id, principal_id, client_revision))")
            .arg(hex64(QStringLiteral("wire_sha256"))),
        QStringLiteral("CREATE TABLE IF NOT EXISTS e2ee_v2_client_transaction ("
                       "workspace_id TEXT NOT NULL, "
                       "principal_id TEXT NOT NULL, "
                       "transaction_id TEXT NOT NULL, "
                       "last_projection_revision INTEGER NOT NULL "
                       "CHECK (last_projection_revision > 0), "
                       "direction TEXT NOT NULL CHECK (direction IN ('incoming', 'outgoing')), "
                       "amount REAL NOT NULL CHECK (amount >= 0), "
                       "currency TEXT NOT NULL, "
                       "occurred_at TEXT NOT NULL, "
                       "status TEXT NOT NULL, "
                       "note TEXT, "
                       "is_voided INTEGER NOT NULL DEFAULT 0 CHECK (is_voided IN (0, 1)), "
                       "record_json TEXT NOT NULL, "
                       "updated_at TEXT NOT NULL, "
                       "PRIMARY KEY (workspace_id, principal_id, transaction_id))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS e2ee_v2_prepared_delivery_idx "
                       "ON e2ee_v2_prepared_operation (workspace_id, delivery_state, "
                       "device_sequence)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS e2ee_v2_nonce_workspace_idx "
                       "ON e2ee_v2_nonce_reservation (workspace_id, reserved_at)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS e2ee_v2_client_transaction_ledger_idx "
                       "ON e2ee_v2_client_transaction (workspace_id, principal_id, is_voided, "
                       "occurred_at DESC)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS e2ee_v2_client_binding_active_idx "
                       "ON e2ee_v2_client_binding (workspace_id, client_id, state)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS e2ee_v2_prepared_client_projection_source_idx "
                       "ON e2ee_v2_prepared_client_projection (workspace_id, source_change_op_id)"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS e2ee_v2_prepared_crypto_immutable "
                       "BEFORE UPDATE OF op_id, source_change_op_id, workspace_id, device_id, "
                       "device_sequence, key_version, key_scope_hash, nonce, wire_json, "
                       "wire_sha256, operation_hash, prepared_at "
                       "ON e2ee_v2_prepared_operation "
                       "BEGIN SELECT RAISE(ABORT, 'prepared E2EE operation is immutable'); END"),
    };
}

// Differs from the shape in e2eeTables() by projection_source_key, which is part of the primary
// key. One change can then have several rows for one principal: source keys k1 and k2 make two
// rows here, where the other shape refuses the second. Each still needs its own projection_id and
// client_revision. The column has no default, so a copy from the other shape has to supply a
// value.
QString preparedClientProjectionTable(const QString &name)
{
    // A table already called name is kept without an error, rows and all, so an exchange needs the
    // name to be free first.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ("
                          "workspace_id TEXT NOT NULL, "
                          "source_change_op_id TEXT NOT NULL, "
                          "principal_id TEXT NOT NULL, "
                          "projection_source_key TEXT NOT NULL, "
                          "projection_id TEXT NOT NULL, "
                          "client_revision INTEGER NOT NULL CHECK (client_revision > 0), "
                          "key_version INTEGER NOT NULL CHECK (key_version > 0), "
                          "wire_json TEXT NOT NULL, "
                          "wire_sha256 TEXT NOT NULL %2, "
                          "prepared_at TEXT NOT NULL, "
                          "PRIMARY KEY (workspace_id, source_change_op_id, principal_id, "
                          "projection_source_key), "
                          "UNIQUE (workspace_id, principal_id, projection_id), "
                          "UNIQUE (workspace_id, principal_id, client_revision))")
        .arg(name, hex64(QStringLiteral("wire_sha256")));
}

// Belongs after the exchange of e2ee_v2_prepared_client_projection. Dropping a table drops its
// indexes, so the source index is made again here; run earlier, IF NOT EXISTS would find the old
// index by name and do nothing, and the drop would then take it away.
QStringList migration4Objects()
{
    // source_change_op_id is UNIQUE but nullable, and SQLite counts NULLs as distinct, so many
    // backfills can have none. batch_size has no default and takes 1 to 200 inclusive; 0 or 201
    // fails. In the pending index a workspace's rows with completed_at NULL stand together, in
    // updated_at order.
    return {
        QStringLiteral("CREATE INDEX IF NOT EXISTS e2ee_v2_prepared_client_projection_source_idx "
                       "ON e2ee_v2_prepared_client_projection (workspace_id, source_change_op_id)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS e2ee_v2_client_projection_backfill ("
                       "workspace_id TEXT NOT NULL, "
                       "principal_id TEXT NOT NULL, "
                       "source_change_op_id TEXT UNIQUE, "
                       "next_offset INTEGER NOT NULL DEFAULT 0 CHECK (next_offset >= 0), "
                       "total_count INTEGER NOT NULL DEFAULT 0 CHECK (total_count >= 0), "
                       "batch_size INTEGER NOT NULL CHECK (batch_size BETWEEN 1 AND 200), "
                       "cutoff_created_at TEXT NOT NULL, "
                       "completed_at TEXT, "
                       "updated_at TEXT NOT NULL, "
                       "PRIMARY KEY (workspace_id, principal_id))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS e2ee_v2_client_backfill_pending_idx "
                       "ON e2ee_v2_client_projection_backfill (workspace_id, completed_at, "
                       "updated_at)"),
    };
}

QString safeAccountTable()
{
    // UNIQUE on ws_id gives a workspace at most one safe, and rows with deleted_at set count too:
    // a workspace whose safe was marked deleted cannot get a second row beside it. The revision
    // starts at 1 here, while client and transaction rows start at 0.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS safe_account ("
                          "safe_id TEXT PRIMARY KEY, "
                          "ws_id TEXT NOT NULL UNIQUE REFERENCES workspace(ws_id), "
                          "display_name TEXT NOT NULL DEFAULT 'صندوق', "
                          "rev INTEGER NOT NULL DEFAULT 1, "
                          "created_at TEXT NOT NULL, "
                          "updated_at TEXT NOT NULL, "
                          "deleted_at TEXT)");
}

// The currency list is written into the table's CHECK at creation, so a longer list does nothing
// to a table already there; it takes effect in a new table built under a second name, filled from
// the old one and then given its name.
QString safeEntryTable(const QString &name, const QStringList &currencies)
{
    // The two amount CHECKs work together: an Opening of 0 passes, a ManualAdd of 0 fails the
    // second, and an amount of -5 fails the first whatever its kind. The sign of an entry is
    // therefore in direction, not in amount. The IN lists heed case, so 'out' is refused.
    // source_tx_id has no foreign key, so an entry may name a transaction that is not in the file.
    return QStringLiteral(
               "CREATE TABLE IF NOT EXISTS %1 ("
               "entry_id TEXT PRIMARY KEY, "
               "ws_id TEXT NOT NULL REFERENCES workspace(ws_id), "
               "safe_id TEXT NOT NULL REFERENCES safe_account(safe_id), "
               "currency TEXT NOT NULL CHECK (currency IN (%2)), "
               "direction TEXT NOT NULL CHECK (direction IN ('In', 'Out')), "
               "amount REAL NOT NULL CHECK (amount >= 0), "
               "kind TEXT NOT NULL CHECK (kind IN ('Opening', 'Transaction', 'Commission', "
               "'ManualAdd', 'ManualRemove', 'Correction')), "
               "status TEXT NOT NULL CHECK (status IN ('Pending', 'Confirmed')), "
               "source_tx_id TEXT, "
               "note TEXT, "
               "rev INTEGER NOT NULL DEFAULT 1, "
               "created_at TEXT NOT NULL, "
               "updated_at TEXT NOT NULL, "
               "voided_at TEXT, "
               "deleted_at TEXT, "
               "CHECK (kind = 'Opening' OR amount > 0))")
        .arg(name, quotedList(currencies));
}

QStringList safeEntryIndexes()
{
    // The partial unique index allows one opening per safe and currency among entries neither
    // deleted nor voided: setting voided_at on the Rial opening frees the place for a new one,
    // which must be inserted afterwards. Creating the index fails if the table already holds two
    // such openings for one pair.
    return {
        QStringLiteral("CREATE INDEX IF NOT EXISTS safe_entry_ws_currency_idx "
                       "ON safe_entry (ws_id, currency, status, deleted_at)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS safe_entry_source_tx_idx "
                       "ON safe_entry (ws_id, source_tx_id)"),
        // The safe's newest entries are read backwards from here and the read stops at its
        // limit, instead of sorting every entry of the ledger's years.
        QStringLiteral("CREATE INDEX IF NOT EXISTS safe_entry_recent_idx "
                       "ON safe_entry (ws_id, created_at)"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS safe_entry_one_opening_per_currency_uidx "
                       "ON safe_entry (safe_id, currency) "
                       "WHERE kind = 'Opening' AND deleted_at IS NULL AND voided_at IS NULL"),
    };
}

QStringList sevenCurrencies()
{
    // These are compared exactly as spelled, so 'dollar' does not match Dollar; the order has no
    // effect on a CHECK.
    return {QStringLiteral("Rial"),   QStringLiteral("ChequeToman"), QStringLiteral("Afghani"),
            QStringLiteral("Dollar"), QStringLiteral("Kaldar"),      QStringLiteral("Euro"),
            QStringLiteral("Lira")};
}

// Needs transfer_group_id on the transaction table, which syncTables() does not create, and both
// safe tables under their final names; a statement whose table or column is missing fails.
QStringList migration7Indexes()
{
    QStringList statements{
        QStringLiteral("CREATE INDEX IF NOT EXISTS transaction_transfer_group_idx "
                       "ON \"transaction\" (ws_id, transfer_group_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS safe_account_ws_idx "
                       "ON safe_account (ws_id, deleted_at)"),
    };
    // An exchange of safe_entry drops its indexes with the old table, so they are made again here.
    statements += safeEntryIndexes();
    return statements;
}

QString clientAccountPeriodTable()
{
    // A period refers to its client, so with foreign keys on the client row is written first.
    // closing_balances starts as an empty JSON object, so a reader can parse a new period without
    // a NULL case. No CHECK ties archived_at to status, and transaction_count is a plain stored
    // number, so the writer has to keep both in step.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS client_account_period ("
                          "period_id TEXT PRIMARY KEY, "
                          "ws_id TEXT NOT NULL REFERENCES workspace(ws_id), "
                          "client_id TEXT NOT NULL REFERENCES client(client_id), "
                          "status TEXT NOT NULL CHECK (status IN ('Active', 'Archived')), "
                          "opened_at TEXT NOT NULL, "
                          "archived_at TEXT, "
                          "restored_at TEXT, "
                          "archive_reason TEXT, "
                          "closing_balances TEXT NOT NULL DEFAULT '{}', "
                          "transaction_count INTEGER NOT NULL DEFAULT 0, "
                          "rev INTEGER NOT NULL DEFAULT 1, "
                          "actor_id TEXT, "
                          "actor_device_id TEXT, "
                          "created_at TEXT NOT NULL, "
                          "updated_at TEXT NOT NULL)");
}

QString transactionClientPeriodTable()
{
    // The UNIQUE key leaves out period_id: if transaction T links client C as Primary to period
    // P1, a second Primary row for P2 is refused, and a move to P2 is an update of the row. The
    // same client may be both Primary and Counterparty, in two rows. The references have no ON
    // DELETE action, so with foreign keys on the links go before their transaction or period.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS transaction_client_period ("
                          "association_id TEXT PRIMARY KEY, "
                          "ws_id TEXT NOT NULL REFERENCES workspace(ws_id), "
                          "tx_id TEXT NOT NULL REFERENCES \"transaction\"(tx_id), "
                          "client_id TEXT NOT NULL REFERENCES client(client_id), "
                          "period_id TEXT NOT NULL REFERENCES client_account_period(period_id), "
                          "role TEXT NOT NULL CHECK (role IN ('Primary', 'Counterparty')), "
                          "created_at TEXT NOT NULL, "
                          "UNIQUE (ws_id, tx_id, client_id, role))");
}

QStringList migration8Indexes()
{
    // A client can have many Archived periods in a workspace but one Active, and SQLite checks
    // this as each row is written: with P1 Active, inserting P2 as Active fails until P1 is
    // Archived, even inside one transaction. The index cannot be created while a client has two
    // Active periods there. Where a list is read from an index alone, a column added to its query
    // has to be added to the index too, or each row is looked up again.
    return {
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS client_account_period_one_active_uidx "
                       "ON client_account_period (ws_id, client_id) WHERE status = 'Active'"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS client_account_period_archive_idx "
                       "ON client_account_period (ws_id, status, archived_at)"),
        // The balance list reads the active periods' identifiers from here alone, without a
        // visit to each period's row.
        QStringLiteral("CREATE INDEX IF NOT EXISTS client_account_period_status_idx "
                       "ON client_account_period (ws_id, status, period_id)"),
        // The balance list's clients in its order with the columns it shows: read from here
        // alone, neither sorted nor looked up row by row. deleted_at is a key column, not a
        // partial index's condition: the engine reads a partial index's rows from the table.
        QStringLiteral("CREATE INDEX IF NOT EXISTS client_balance_list_idx "
                       "ON client (ws_id, lifecycle_state, deleted_at, full_name, client_id, "
                       "father_name, phone_number)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS transaction_client_period_lookup_idx "
                       "ON transaction_client_period (ws_id, client_id, period_id, role)"),
        // The balance list walks the transactions and finds each row's links and periods
        // here, without reading the link rows themselves.
        QStringLiteral("CREATE INDEX IF NOT EXISTS transaction_client_period_balance_idx "
                       "ON transaction_client_period (ws_id, tx_id, client_id, period_id)"),
        // The newest rows of the ledger (the dashboard's recent list) are read backwards from
        // here and the read stops at its limit, instead of sorting the whole ledger.
        QStringLiteral("CREATE INDEX IF NOT EXISTS transaction_recent_idx "
                       "ON \"transaction\" (ws_id, date_time, created_at, tx_id)"),
        // Today's confirmed rows and the pending ones are counted from here without a scan.
        QStringLiteral("CREATE INDEX IF NOT EXISTS transaction_status_idx "
                       "ON \"transaction\" (ws_id, status, created_at)"),
    };
}

} // namespace SchemaSql
