#include "local/migrations/period_link_check_sql.h"

namespace PeriodLinkCheckSql {

namespace {

QString noteRow(const QString &row)
{
    return QStringLiteral("INSERT OR IGNORE INTO period_link_recheck (ws_id, tx_id) "
                          "VALUES (%1.ws_id, %1.tx_id);")
        .arg(row);
}

} // namespace

QStringList tables()
{
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS period_link_check ("
                           "id INTEGER PRIMARY KEY CHECK (id = 1), "
                           "checked_rowid INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS period_link_recheck ("
                           "ws_id TEXT NOT NULL, tx_id TEXT NOT NULL, "
                           "PRIMARY KEY (ws_id, tx_id))")};
}

QStringList triggerNames()
{
    return {QStringLiteral("period_link_check_link_delete"),
            QStringLiteral("period_link_check_parties_update"),
            QStringLiteral("period_link_check_tx_delete")};
}

QStringList triggers()
{
    const QStringList names = triggerNames();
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

} // namespace PeriodLinkCheckSql
