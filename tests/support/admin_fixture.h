// What every console test starts from: a fresh preference file and key store, and the test
// service as the console's host, taken down again in the right order. Tests that run the whole
// application also get its process-wide services reset around them, with a connectivity source
// they can steer. Header only: the support library links no widgets.
#pragma once

#include "net/api_service.h"
#include "platform/preference_store.h"
#include "repositories/local_first_repository.h"
#include "security/secure_store.h"
#include "support/fake_connectivity_source.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "sync/workspace_sync_coordinator.h"

#include <QObject>
#include <QTemporaryDir>

#include <memory>

class AdminFixture : public QObject
{
protected:
    enum class Scope { holders, application };

    // Call first in init(); add the administrators after it.
    void startService(Scope scope = Scope::holders)
    {
        m_scope = scope;
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath(QStringLiteral("prefs.ini")));
        PreferenceStore::setInstance(m_prefs.get());
        m_keys = FakeSecureStorageBackend::install();
        if (m_scope == Scope::application) {
            ApiService::resetForTesting();
            LocalFirstRepository::resetForTesting();
            LocalFirstRepository::setConnectivitySource(&m_connectivity);
        }
        m_service = std::make_unique<FakeService>();
        m_service->useAsApiHost();
    }
    // Call in cleanup() once the holders and pages that use the service are gone.
    void stopService()
    {
        m_service.reset();
        if (m_scope == Scope::application) {
            WorkspaceSyncCoordinator::resetForTesting();
            LocalFirstRepository::setConnectivitySource(nullptr);
            LocalFirstRepository::resetForTesting();
            ApiService::resetForTesting();
        }
        SecureStore::resetForTesting();
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::shared_ptr<FakeSecureStorageBackend::Control> m_keys;
    std::unique_ptr<FakeService> m_service;
    FakeConnectivitySource m_connectivity;

private:
    Scope m_scope = Scope::holders;
};
