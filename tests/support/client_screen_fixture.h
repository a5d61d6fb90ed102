// A signed-in accountant with the given rights over a fresh encrypted store, for tests of the
// client screens: the stored profile the offline permission gate reads, a sync coordinator
// whose passes only count, the permission holder the screens' guards follow, and a helper that
// marks a client's creation refused by the server for a taken phone number.
//
//   ClientScreenFixture f;                    // "active", "full"
//   const QString id = f.store().addClient("Ahmad", "0700000001");
//   ClientListScreen screen(&f.permissions());
#pragma once

#include "local/db.h"
#include "local/repos/outbox_repo.h"
#include "providers/permission_provider.h"
#include "repositories/connectivity_stream.h"
#include "support/signed_in_store.h"
#include "sync/workspace_sync_coordinator.h"
#include "utils/json_codec.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>

class ClientScreenFixture
{
public:
    explicit ClientScreenFixture(const QString &status = QStringLiteral("active"),
                                 const QString &accessLevel = QStringLiteral("full"))
        : m_store(std::make_unique<SignedInStore>())
    {
        setRights(status, accessLevel);
        PreferenceStore::instance().setValue(QStringLiteral("userType"),
                                             QStringLiteral("accountant"));
        WorkspaceSyncCoordinator::Collaborators c;
        c.connectivity = [this](QObject *parent) {
            m_stream = new ConnectivityStream(parent);
            return m_stream.data();
        };
        c.syncRunner = [this]() -> QCoro::Task<void> {
            ++syncPasses;
            co_return;
        };
        c.signInCheck = []() -> QCoro::Task<bool> { co_return true; };
        c.delay = [](int ms) { return Clock::instance().sleep(ms); };
        WorkspaceSyncCoordinator::installForTesting(std::move(c));
        WorkspaceSyncCoordinator::instance().start();
    }
    ~ClientScreenFixture() { WorkspaceSyncCoordinator::resetForTesting(); }

    // The stored profile and the permission holder both take the rights.
    void setRights(const QString &status, const QString &accessLevel)
    {
        QVariantMap profile =
            JsonCodec::decodeObject(PreferenceStore::instance().string("accountant").toUtf8());
        profile.insert(QStringLiteral("status"), status);
        profile.insert(QStringLiteral("access_level"), accessLevel);
        PreferenceStore::instance().setValue(QStringLiteral("accountant"),
                                             QString::fromUtf8(JsonCodec::encode(profile)));
        m_permissions.updatePermissions(profile);
    }

    // The server refused the client's creation for a phone number it already has.
    void markPhoneCollision(const QString &clientId)
    {
        auto db = m_store->database().open();
        auto job = [clientId](Db &d) {
            const QVariant opId =
                d.scalar("SELECT op_id FROM change_log WHERE entity = 'client' AND entity_id = ? "
                         "AND change_type = 'create'",
                         {clientId});
            OutboxRepo(d).markConflict(opId.toString(), {},
                                       QStringLiteral("client_phone_already_registered"));
        };
        SignedInStore::wait(db->withDb(std::move(job)));
    }

    SignedInStore &store() { return *m_store; }
    PermissionProvider &permissions() { return m_permissions; }
    int syncPasses = 0;

private:
    std::unique_ptr<SignedInStore> m_store;
    PermissionProvider m_permissions;
    QPointer<ConnectivityStream> m_stream;
};
