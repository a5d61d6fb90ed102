// The production key store: QtKeychain, which is the Windows Credential Manager on Windows
// and the Secret Service on Linux. The insecure plain-file fallback stays off, so a missing
// key store shows as unavailable instead of leaking secrets to disk.
#pragma once

#include "security/secure_store.h"

class PlatformSecureStorageBackend final : public SecureStorageBackend
{
public:
    // Entries are kept under this service name in the key store.
    explicit PlatformSecureStorageBackend(QString service = QStringLiteral("VandriMel"));

    QCoro::Task<bool> probeAvailable() override;
    QCoro::Task<std::optional<QString>> read(const QString &key) override;
    QCoro::Task<void> write(const QString &key, const QString &value) override;
    QCoro::Task<void> remove(const QString &key) override;

private:
    QString m_service;
};
