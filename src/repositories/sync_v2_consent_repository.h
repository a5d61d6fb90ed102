// Where this device keeps each workspace's encrypted-synchronisation status: one preference
// per workspace, named by the SHA-256 of the workspace id so the file names no workspace in
// clear. A missing or damaged record reads as the initial status.
#pragma once

#include "models/sync_v2_status.h"

#include <QString>

class SyncV2ConsentRepository
{
public:
    virtual ~SyncV2ConsentRepository() = default;
    // Both throw std::invalid_argument for an empty (or blank) workspace id.
    virtual SyncV2Status read(const QString &workspaceId) = 0;
    virtual void write(const QString &workspaceId, const SyncV2Status &status) = 0;
};

class SharedPreferencesSyncV2ConsentRepository final : public SyncV2ConsentRepository
{
public:
    SyncV2Status read(const QString &workspaceId) override;
    void write(const QString &workspaceId, const SyncV2Status &status) override;

    // "device_local.e2ee_sync_v2.status." + sha256 hex of the trimmed id.
    static QString keyFor(const QString &workspaceId);
};
