/*
 * Builds the SQL by which the database file itself lists what needs another look: a rowid mark and
 * noted rows for transactions, noted ids for clients. Nothing runs here; the functions return
 * texts for the caller to execute. The note tables must exist before the next write to a watched
 * table, since a trigger's body is resolved when it fires and a missing table would make that
 * write fail.
 */
#include "local/migrations/period_link_check_sql.h"

namespace PeriodLinkCheckSql {

namespace {

// Takes the trigger's NEW or OLD as row and fills both places with it. The closing semicolon
// belongs to the text, since SQLite wants one after each statement between BEGIN and END.
QString noteRow(const QString &row)
{
    return QStringLiteral("INSERT OR IGNORE INTO period_link_recheck (ws_id, tx_id) "
                          "VALUES (%1.ws_id, %1.tx_id);")
        .arg(row);
}

QString noteClient(const QString &clientId)
{
    // The argument is an SQL expression such as NEW.client_id, so it goes in unquoted. OR IGNORE
    // keeps a second note for the same client from failing the write that fired the trigger.
    return QStringLiteral("INSERT OR IGNORE INTO client_period_recheck (client_id) VALUES (%1);")
        .arg(clientId);
}

} // namespace

QStringList tables()
{
    // The CHECK allows one mark row at most, and none is inserted here. The recheck table has no
    // foreign key, so a note may outlive its transaction.
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS period_link_check ("
                           "id INTEGER PRIMARY KEY CHECK (id = 1), "
                           "checked_rowid INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS period_link_recheck ("
                           "ws_id TEXT NOT NULL, tx_id TEXT NOT NULL, "
                           "PRIMARY KEY (ws_id, tx_id))")};
}

QStringList triggerNames()
{
    // The order matters: triggers() picks these by index.
    return {QStringLiteral("period_link_check_link_delete"),
            QStringLiteral("period_link_check_parties_update"),
            QStringLiteral("period_link_check_tx_delete")};
}

QStringList triggers()
{
    const QStringList names = triggerNames();
    // The columns are compared with IS NOT because an ordinary inequality yields NULL, and so no
    // note, when receiver_id goes from NULL to a value. Rowid example: with the mark at 50,
    // deleting row 50 sets it to 49, so a new row given 50 is above the mark; deleting row 60
    // leaves it at 50.
    return {
        // Only while the transaction is there: one already deleted needs no link.
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER DELETE ON transaction_client_period "
                       "WHEN EXISTS (SELECT 1 FROM \"transaction\" WHERE tx_id = OLD.tx_id) "
                       "BEGIN %2 END")
            .arg(names[0], noteRow(QStringLiteral("OLD"))),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE OF ws_id, tx_id, sender_id, "
                       "receiver_id, transfer_group_id ON \"transaction\" WHEN "
                       "OLD.ws_id IS NOT NEW.ws_id OR OLD.tx_id IS NOT NEW.tx_id OR "
                       "OLD.sender_id IS NOT NEW.sender_id OR OLD.receiver_id IS NOT "
                       "NEW.receiver_id OR OLD.transfer_group_id IS NOT NEW.transfer_group_id "
                       "BEGIN %2 END")
            .arg(names[1], noteRow(QStringLiteral("NEW"))),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER DELETE ON \"transaction\" BEGIN "
                       "UPDATE period_link_check SET checked_rowid = OLD.rowid - 1 "
                       "WHERE id = 1 AND checked_rowid >= OLD.rowid; END")
            .arg(names[2]),
    };
}

QStringList clientTables()
{
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS client_period_recheck ("
                           "client_id TEXT PRIMARY KEY)")};
}

QStringList clientTriggerNames()
{
    return {QStringLiteral("client_period_check_client_insert"),
            QStringLiteral("client_period_check_client_update"),
            QStringLiteral("client_period_check_period_insert"),
            QStringLiteral("client_period_check_period_delete"),
            QStringLiteral("client_period_check_period_update")};
}

QStringList clientTriggers()
{
    const QStringList names = clientTriggerNames();
    // A client lacks its period when its current one is blank or not there.
    const auto lacking = [](const QString &row) {
        // trim without its second argument strips spaces only; the listed characters make an id of
        // tabs or line breaks count as blank too.
        return QStringLiteral("(%1.current_period_id IS NULL OR trim(%1.current_period_id, ' ' "
                              "|| char(9, 10, 11, 12, 13)) = '' OR NOT EXISTS (SELECT 1 FROM "
                              "client_account_period WHERE period_id = %1.current_period_id))")
            .arg(row);
    };
    // The period was the current one of its client.
    const auto wasCurrent = QStringLiteral(
        "EXISTS (SELECT 1 FROM client WHERE client_id = OLD.client_id AND current_period_id = "
        "OLD.period_id)");
    // A new client pointing at a period not yet written is noted by the insert trigger, and
    // writing that period clears the note. When the period is deleted the client still points at
    // it, which is how wasCurrent finds the client.
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER INSERT ON client WHEN %2 BEGIN %3 END")
            .arg(names[0], lacking(QStringLiteral("NEW")),
                 noteClient(QStringLiteral("NEW.client_id"))),
        // Looked at as it is now: a note it had is answered, a new one taken when it lacks.
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE OF client_id, "
                       "current_period_id ON client WHEN OLD.client_id IS NOT NEW.client_id OR "
                       "OLD.current_period_id IS NOT NEW.current_period_id BEGIN "
                       "DELETE FROM client_period_recheck WHERE client_id = NEW.client_id; "
                       "INSERT OR IGNORE INTO client_period_recheck (client_id) SELECT "
                       "NEW.client_id WHERE %2; END")
            .arg(names[1], lacking(QStringLiteral("NEW"))),
        // A client whose current period has just been written lacks nothing.
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER INSERT ON client_account_period "
                       "BEGIN DELETE FROM client_period_recheck WHERE client_id = NEW.client_id "
                       "AND EXISTS (SELECT 1 FROM client WHERE client_id = NEW.client_id AND "
                       "current_period_id = NEW.period_id); END")
            .arg(names[2]),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER DELETE ON client_account_period "
                       "WHEN %2 BEGIN %3 END")
            .arg(names[3], wasCurrent, noteClient(QStringLiteral("OLD.client_id"))),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE OF period_id, client_id ON "
                       "client_account_period WHEN (OLD.period_id IS NOT NEW.period_id OR "
                       "OLD.client_id IS NOT NEW.client_id) AND %2 BEGIN %3 END")
            .arg(names[4], wasCurrent, noteClient(QStringLiteral("OLD.client_id"))),
    };
}

} // namespace PeriodLinkCheckSql
