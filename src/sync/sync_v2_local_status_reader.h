// Counts of the local outbox that the encrypted-synchronisation status shows: the same
// outbox the active sync works on, so the numbers are real; and when that sync last applied
// a pull.
#pragma once

#include "models/sync_v2_status.h"

#include <QString>
#include <qcoro/qcorotask.h>

class Db;

class SyncV2LocalStatusReader
{
public:
    virtual ~SyncV2LocalStatusReader() = default;
    virtual QCoro::Task<SyncV2LocalQueueSnapshot> read(QString workspaceId) = 0;
};

class EncryptedDatabaseSyncV2LocalStatusReader final : public SyncV2LocalStatusReader
{
public:
    // Opens the shared local database; its open errors reach the caller.
    QCoro::Task<SyncV2LocalQueueSnapshot> read(QString workspaceId) override;
    // The query itself, on a given handle (database thread).
    static SyncV2LocalQueueSnapshot readFromDatabase(Db &db, const QString &workspaceId);
};
