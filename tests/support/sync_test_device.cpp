/*
 * Plays one syncing device: it opens its own local database, builds the environment
 * WorkspaceSyncService needs, and makes local edits for a later sync to send. An edit runs in a
 * single transaction that writes the row, lets the ledger services follow up, and queues the
 * stored row in the outbox, so data and queued operation are committed together. Edits and reads
 * block until the database is done, whereas startSync returns its task to the caller. outboxStates
 * and ledgerPicture take the database as an argument, so different databases can be compared.
 */
#include "support/sync_test_device.h"

#include "ledger/client_account_period_service.h"
#include "ledger/safe_ledger_service.h"
#include "local/db.h"
#include "local/repos/outbox_repo.h"
#include "local/workspace_bootstrap.h"
#include "local/workspace_identity.h"
#include "support/test_database.h"
#include "utils/iso_date_time.h"
#include "utils/uuid.h"

#include <QStringList>

SyncTestDevice::SyncTestDevice(const QString &name, const QString &wsId, const QString &token)
    : m_wsId(wsId), m_token(token), m_name(name)
{
    // A valid device identifier: long enough and of the allowed characters.
    m_deviceId = QStringLiteral("device_") + name + QStringLiteral("_") +
                 Uuid::v4().remove(QLatin1Char('-'));
    // The file name depends on the device name alone, unlike the device id with its random part,
    // so devices sharing a data directory need different names.
    LocalDatabase::OpenOptions options;
    options.dbNameOverride = QStringLiteral("sync_device_") + name + QStringLiteral(".db");
    m_db = TestDatabase::wait(LocalDatabase::open(options));

    const QVariantMap record{{QStringLiteral("id"), wsId},
                             {QStringLiteral("full_name"), QStringLiteral("Karim")},
                             {QStringLiteral("phone_number"), QStringLiteral("0700000034")}};
    // The environment's functions capture copies instead of the device itself. The copied shared
    // pointer also keeps the database object alive for as long as they exist.
    auto db = m_db;
    const QString deviceId = m_deviceId;
    const QString bearer = QStringLiteral("Bearer ") + token;
    // Captures of a coroutine lambda live in the lambda, not in the coroutine's frame. These
    // bodies never suspend, so they are done with their captures before the call returns; adding a
    // co_await would make the lambda's lifetime matter.
    m_environment.identity = [wsId, record]() -> QCoro::Task<WorkspaceIdentity> {
        co_return WorkspaceIdentity(wsId, record);
    };
    m_environment.openDatabase = [db]() -> QCoro::Task<std::shared_ptr<LocalDatabase>> {
        co_return db;
    };
    m_environment.deviceId = [deviceId]() -> QCoro::Task<QString> { co_return deviceId; };
    m_environment.headers = [deviceId, bearer]() -> QCoro::Task<QMap<QString, QString>> {
        QMap<QString, QString> headers;
        headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        headers.insert(QStringLiteral("X-Accountant-Device-Id"), deviceId);
        headers.insert(QStringLiteral("Authorization"), bearer);
        co_return headers;
    };

    // Done in the constructor, so edits and syncs start from a database where the workspace has
    // already been bootstrapped.
    auto ensure = [wsId, record](Db &t) {
        WorkspaceBootstrap::ensure(t, WorkspaceIdentity(wsId, record));
    };
    TestDatabase::wait(m_db->transaction(std::move(ensure)));
}

QCoro::Task<void> SyncTestDevice::startSync(bool replayHistory)
{
    // The service is a local of the coroutine and so lives in its frame until the sync has
    // finished.
    WorkspaceSyncService service(m_environment);
    co_await service.syncNow(replayHistory);
}

void SyncTestDevice::sync(bool replayHistory)
{
    TestDatabase::wait(startSync(replayHistory));
}

WorkspaceSyncResult SyncTestDevice::syncCounted(bool replayHistory)
{
    WorkspaceSyncService service(m_environment);
    return TestDatabase::wait(service.syncNowWithResult(replayHistory));
}

// Call it inside the transaction that wrote the row, or the two could be committed apart. The new
// revision is always baseRev + 1: a create passes 0 and queues 1, matching the rev 1 its INSERT
// writes, and an update of revision 3 queues 3 and 4.
QString SyncTestDevice::enqueue(Db &t, const QString &entity, const QString &id,
                                const QString &changeType, const QVariantMap &row,
                                qlonglong baseRev)
{
    return OutboxRepo(t, m_deviceId)
        .enqueue(m_wsId, entity, id, changeType, row, baseRev, baseRev + 1);
}

QString SyncTestDevice::addClient(const QString &name, const QString &phone)
{
    // Version 7 ids begin with a millisecond timestamp, so sorting by id roughly follows the order
    // of creation.
    const QString id = Uuid::v7();
    const QString ws = m_wsId;
    auto write = [this, id, ws, name, phone](Db &t) {
        const QString now = IsoDateTime::nowStamp();
        // An empty phone is stored as NULL, not as an empty string.
        t.execute(
            QStringLiteral("INSERT INTO client (client_id, ws_id, full_name, phone_number, "
                           "rev, created_at, updated_at) VALUES (?, ?, ?, ?, 1, ?, ?);"),
            QVariantList{id, ws, name, phone.isEmpty() ? QVariant() : QVariant(phone), now, now});
        // Runs before the row is read back, so whatever it changes in the client row is part of
        // what gets queued.
        ClientAccountPeriodService::ensureClientPeriod(t, id, now, ws);
        const auto row = t.queryOne(QStringLiteral("SELECT * FROM client WHERE client_id = ?;"),
                                    QVariantList{id});
        enqueue(t, QStringLiteral("client"), id, QStringLiteral("create"), *row, 0);
    };
    TestDatabase::wait(m_db->transaction(std::move(write)));
    return id;
}

QString SyncTestDevice::addTransaction(const QString &senderId, double amount,
                                       const QString &currency, const QString &type)
{
    const QString id = Uuid::v7();
    const QString ws = m_wsId;
    auto write = [this, id, ws, senderId, amount, currency, type](Db &t) {
        const QString now = IsoDateTime::nowStamp();
        // "transaction" is an SQL keyword, hence the quotes around the table name. The row is
        // written as already confirmed, with no commission and the money routed through the safe,
        // so only type, sender, amount and currency vary between calls.
        t.execute(QStringLiteral("INSERT INTO \"transaction\" (tx_id, ws_id, date_time, type, "
                                 "sender_id, receiver_type, sender_amount, sender_currency, "
                                 "commission_amount, status, is_confirmed, money_route, rev, "
                                 "created_at, updated_at) VALUES (?, ?, ?, ?, ?, 'Unspecified', ?, "
                                 "?, 0, 'Confirmed', 1, 'Safe', 1, ?, ?);"),
                  QVariantList{id, ws, now, type, senderId, amount, currency, now, now});
        // Reading the row back gives the services and the outbox the full set of stored columns,
        // including those the INSERT did not name.
        const auto row = t.queryOne(
            QStringLiteral("SELECT * FROM \"transaction\" WHERE tx_id = ?;"), QVariantList{id});
        ClientAccountPeriodService::associateTransaction(t, *row, ws);
        SafeLedgerService::reconcileTransaction(t, *row, ws);
        enqueue(t, QStringLiteral("transaction"), id, QStringLiteral("create"), *row, 0);
    };
    TestDatabase::wait(m_db->transaction(std::move(write)));
    return id;
}

void SyncTestDevice::updateRow(const QString &entity, const QString &id, const QVariantMap &changes)
{
    // Handles transactions and clients only: any other entity name falls through to the client
    // table.
    const bool isTransaction = entity == QLatin1String("transaction");
    const QString table =
        isTransaction ? QStringLiteral("\"transaction\"") : QStringLiteral("client");
    const QString key = isTransaction ? QStringLiteral("tx_id") : QStringLiteral("client_id");
    const QString ws = m_wsId;
    auto write = [this, entity, id, changes, table, key, ws, isTransaction](Db &t) {
        const auto before =
            t.queryOne(QStringLiteral("SELECT rev FROM ") + table + QStringLiteral(" WHERE ") +
                           key + QStringLiteral(" = ?;"),
                       QVariantList{id});
        // The id must name an existing row, since the result is used without a test. This revision
        // is both the base of the queued change and the number the stored one is counted from.
        const qlonglong rev = before->value(QStringLiteral("rev")).toLongLong();
        // Placeholders and parameters must stay in step. For changes to deleted_at and voided_at,
        // the list reads rev, updated_at, deleted_at, voided_at, and the id comes last for the
        // WHERE. As rev and updated_at are set here, changes must not name them again.
        QStringList sets{QStringLiteral("rev = ?"), QStringLiteral("updated_at = ?")};
        QVariantList params{rev + 1, IsoDateTime::nowStamp()};
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            // A column name cannot be bound as a parameter, so it is quoted into the text while
            // its value is bound.
            sets << Db::quoteIdentifier(it.key()) + QStringLiteral(" = ?");
            params << it.value();
        }
        params << id;
        t.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                      sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + key +
                      QStringLiteral(" = ?;"),
                  params);
        // Read after the UPDATE, so that the safe and the outbox both see the new values and
        // revision.
        const auto row = t.queryOne(QStringLiteral("SELECT * FROM ") + table +
                                        QStringLiteral(" WHERE ") + key + QStringLiteral(" = ?;"),
                                    QVariantList{id});
        if (isTransaction)
            SafeLedgerService::reconcileTransaction(t, *row, ws);
        // The key alone decides: a change that names deleted_at is queued as a void, whatever its
        // value.
        const bool voiding = changes.contains(QStringLiteral("deleted_at"));
        enqueue(t, entity, id, voiding ? QStringLiteral("void") : QStringLiteral("update"), *row,
                rev);
    };
    TestDatabase::wait(m_db->transaction(std::move(write)));
}

void SyncTestDevice::voidTransaction(const QString &txId)
{
    // One stamp serves both columns, so deletion and voiding carry the same time.
    const QString now = IsoDateTime::nowStamp();
    updateRow(QStringLiteral("transaction"), txId,
              {{QStringLiteral("deleted_at"), now}, {QStringLiteral("voided_at"), now}});
}

QString SyncTestDevice::addSafeEntry(const QString &kind, double amount, const QString &currency)
{
    // Unlike client and transaction ids, this one carries a prefix in front of the UUID.
    const QString id = QStringLiteral("safe-entry:") + Uuid::v7();
    const QString ws = m_wsId;
    auto write = [this, id, ws, kind, amount, currency](Db &t) {
        const QString now = IsoDateTime::nowStamp();
        // The default account comes first because the entry refers to it through safe_id.
        SafeLedgerService::ensureDefaultAccount(t, now, ws);
        // The direction is fixed to 'In', so the kind passed by the caller does not change which
        // way the money goes.
        t.execute(QStringLiteral("INSERT INTO safe_entry (entry_id, ws_id, safe_id, currency, "
                                 "direction, amount, kind, status, rev, created_at, updated_at) "
                                 "VALUES (?, ?, ?, ?, 'In', ?, ?, 'Confirmed', 1, ?, ?);"),
                  QVariantList{id, ws, SafeLedgerService::defaultSafeId(ws), currency, amount, kind,
                               now, now});
        const auto row = t.queryOne(QStringLiteral("SELECT * FROM safe_entry WHERE entry_id = ?;"),
                                    QVariantList{id});
        enqueue(t, QStringLiteral("safe_entry"), id, QStringLiteral("create"), *row, 0);
    };
    TestDatabase::wait(m_db->transaction(std::move(write)));
    return id;
}

QList<QVariantMap> SyncTestDevice::query(const QString &sql, const QVariantList &params)
{
    return TestDatabase::wait(m_db->query(sql, params));
}

qint64 SyncTestDevice::execute(const QString &sql, const QVariantList &params)
{
    return TestDatabase::wait(m_db->execute(sql, params));
}

// Reads the last server revision held locally for this workspace; it does not contact the server.
qlonglong SyncTestDevice::cursor()
{
    const QString ws = m_wsId;
    auto read = [ws](Db &d) { return OutboxRepo(d).lastServerRevision(ws); };
    return TestDatabase::wait(m_db->read(std::move(read)));
}

QMap<QString, QString> SyncTestDevice::outboxStates(LocalDatabase &db, const QString &wsId)
{
    const auto query = [&db](const QString &sql, const QVariantList &params) {
        return TestDatabase::wait(db.query(sql, params));
    };
    // Keyed by operation id and therefore sorted, so two results can be compared directly whatever
    // order the rows came in.
    QMap<QString, QString> states;
    for (const QVariantMap &row :
         query(QStringLiteral("SELECT op_id, sync_state FROM change_log WHERE ws_id = ?;"), {wsId}))
        states.insert(row.value(QStringLiteral("op_id")).toString(),
                      row.value(QStringLiteral("sync_state")).toString());
    return states;
}

// Turns the ledger into text with a fixed line order, so two databases can be compared as strings.
// Every SELECT sorts by its ids, and the safe balances come in the key order of their map. Deleted
// clients and transactions are left out, and revisions are included, so equal amounts at different
// revisions still give different pictures.
QString SyncTestDevice::ledgerPicture(LocalDatabase &db, const QString &wsId)
{
    const auto query = [&db](const QString &sql, const QVariantList &params) {
        return TestDatabase::wait(db.query(sql, params));
    };
    QStringList lines;
    // All values go into one arg call, which fills the places in a single pass; a name that
    // contains %1 is therefore not expanded by a later value.
    for (const QVariantMap &row :
         query(QStringLiteral("SELECT client_id, full_name, phone_number, rev, current_period_id "
                              "FROM client WHERE ws_id = ? AND deleted_at IS NULL ORDER BY "
                              "client_id;"),
               {wsId}))
        lines << QStringLiteral("client %1 %2 %3 rev %4 period %5")
                     .arg(row.value(QStringLiteral("client_id")).toString(),
                          row.value(QStringLiteral("full_name")).toString(),
                          row.value(QStringLiteral("phone_number")).toString(),
                          row.value(QStringLiteral("rev")).toString(),
                          row.value(QStringLiteral("current_period_id")).toString());
    for (const QVariantMap &row :
         query(QStringLiteral("SELECT tx_id, type, sender_id, sender_amount, sender_currency, "
                              "status, rev FROM \"transaction\" WHERE ws_id = ? AND deleted_at IS "
                              "NULL ORDER BY tx_id;"),
               {wsId}))
        lines << QStringLiteral("transaction %1 %2 %3 %4 %5 %6 rev %7")
                     .arg(row.value(QStringLiteral("tx_id")).toString(),
                          row.value(QStringLiteral("type")).toString(),
                          row.value(QStringLiteral("sender_id")).toString(),
                          row.value(QStringLiteral("sender_amount")).toString(),
                          row.value(QStringLiteral("sender_currency")).toString(),
                          row.value(QStringLiteral("status")).toString(),
                          row.value(QStringLiteral("rev")).toString());
    // Deposits add and every other type subtracts: a Deposit of 100 and a different type of 30 in
    // the same currency give a net of 70. Currencies are never mixed, because each sender and
    // currency pair has its own line.
    for (const QVariantMap &row :
         query(QStringLiteral("SELECT sender_id, sender_currency, SUM(CASE type WHEN 'Deposit' "
                              "THEN sender_amount ELSE -sender_amount END) AS net FROM "
                              "\"transaction\" WHERE ws_id = ? AND deleted_at IS NULL GROUP BY "
                              "sender_id, sender_currency ORDER BY sender_id, sender_currency;"),
               {wsId}))
        lines << QStringLiteral("net %1 %2 %3")
                     .arg(row.value(QStringLiteral("sender_id")).toString(),
                          row.value(QStringLiteral("sender_currency")).toString(),
                          row.value(QStringLiteral("net")).toString());
    // Asks the ledger service for the balances instead of summing here, so its view of the safe is
    // compared as well.
    auto balances = [wsId](Db &d) { return SafeLedgerService::balancesInDatabase(d, wsId); };
    const QVariantMap safe = TestDatabase::wait(db.read(std::move(balances)));
    for (auto it = safe.cbegin(); it != safe.cend(); ++it)
        lines << QStringLiteral("safe %1 %2").arg(it.key(), it.value().toString());
    // No filter on deletion here: a link still in the table is listed even when its transaction
    // was left out above.
    for (const QVariantMap &row :
         query(QStringLiteral("SELECT association_id, period_id FROM transaction_client_period "
                              "WHERE ws_id = ? ORDER BY association_id;"),
               {wsId}))
        lines << QStringLiteral("link %1 %2")
                     .arg(row.value(QStringLiteral("association_id")).toString(),
                          row.value(QStringLiteral("period_id")).toString());
    return lines.join(QLatin1Char('\n'));
}
