// One device of a workspace for sync tests: its own encrypted database file, device id and
// sign-in token, and a WorkspaceSyncService over them, so that two devices can sync against
// one FakeService in the same test. Needs a live TestDatabase (app dirs, secure store).
//
//   SyncTestDevice a(QStringLiteral("a"), wsId, token);
//   const QString client = a.addClient(QStringLiteral("Ahmad"), QStringLiteral("0700000001"));
//   a.sync();                                   // throws WorkspaceSyncException on failure
#pragma once

#include "local/local_database.h"
#include "sync/workspace_sync_service.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class SyncTestDevice
{
public:
    SyncTestDevice(const QString &name, const QString &wsId, const QString &token);

    const QString &wsId() const { return m_wsId; }
    const QString &deviceId() const { return m_deviceId; }
    std::shared_ptr<LocalDatabase> database() const { return m_db; }
    // The environment the device's sync runs with; tests may swap single steps before sync().
    WorkspaceSyncService::Environment &environment() { return m_environment; }

    // Runs syncNow(replay) to its end; rethrows its WorkspaceSyncException.
    void sync(bool replayHistory = false);
    // The same, answering what the drain set aside.
    WorkspaceSyncResult syncCounted(bool replayHistory = false);
    // syncNow started without waiting, for tests that move a fake clock meanwhile.
    QCoro::Task<void> startSync(bool replayHistory = false);

    // Local writes as the store makes them: the row, its bookkeeping and one outbox
    // operation in one transaction. Yield the new row's id.
    QString addClient(const QString &name, const QString &phone = {});
    QString addTransaction(const QString &senderId, double amount, const QString &currency,
                           const QString &type = QStringLiteral("Deposit"));
    // Changes columns of a live client or transaction, raising its revision.
    void updateRow(const QString &entity, const QString &id, const QVariantMap &changes);
    void voidTransaction(const QString &txId);
    // A manual safe entry ("Opening", "ManualAdd", ...).
    QString addSafeEntry(const QString &kind, double amount, const QString &currency);

    QList<QVariantMap> query(const QString &sql, const QVariantList &params = {});
    qint64 execute(const QString &sql, const QVariantList &params = {});
    // Outbox states: op_id -> sync_state.
    QMap<QString, QString> outboxStates() { return outboxStates(*m_db, m_wsId); }
    QString ledgerPicture() { return ledgerPicture(*m_db, m_wsId); }
    qlonglong cursor();

    // The same for any database (the signed-in store's shared one included).
    static QMap<QString, QString> outboxStates(LocalDatabase &db, const QString &wsId);
    // What two converged devices must agree on: live clients and transactions with their
    // revisions, the safe balances, each client's net per currency and the period links.
    static QString ledgerPicture(LocalDatabase &db, const QString &wsId);

private:
    QString enqueue(Db &t, const QString &entity, const QString &id, const QString &changeType,
                    const QVariantMap &row, qlonglong baseRev);

    QString m_wsId;
    QString m_deviceId;
    QString m_token;
    std::shared_ptr<LocalDatabase> m_db;
    WorkspaceSyncService::Environment m_environment;
    int m_counter = 0;
    QString m_name;
};
