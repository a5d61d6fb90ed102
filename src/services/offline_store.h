// The facade of the local ledger. Every operation first resolves the signed-in accountant's
// workspace (open()) and then touches rows of that workspace only; nothing is cached between
// calls. Writes run as one database transaction that holds the row changes and their outbox
// operation (OutboxRepo over that transaction with the handle's device id):
//
//   const WorkspaceDb h = co_await open();      // (name tasks before awaiting them)
//   auto write = [h, row](Db &t) {
//       t.execute("INSERT INTO client (...) VALUES (...);", {...});
//       ClientAccountPeriodService::ensureClientPeriod(t, id, now, h.wsId);
//       OutboxRepo(t, h.deviceId).enqueue(h.wsId, "client", id, "create", row, 0, 1);
//   };
//   co_await h.database->transaction(std::move(write));
#pragma once

#include "local/local_database.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

class OfflineStore
{
public:
    // The workspace handle of one operation, made afresh by every open().
    struct WorkspaceDb
    {
        std::shared_ptr<LocalDatabase> database;
        QString wsId;
        QString deviceId;
    };

    // Resolves the workspace: the signed-in identity, the shared database, the device id, then
    // (in a transaction of its own) the workspace row refreshed from the identity. Errors of
    // these steps pass through unchanged (WorkspaceIdentityException, LocalDatabaseOpenException,
    // SecureStorageUnavailable, SqlError). For the facade's own operations.
    static QCoro::Task<WorkspaceDb> open();

    // The signed-in accountant's workspace id (refreshes the workspace row like every open).
    static QCoro::Task<QString> workspaceId();
};
