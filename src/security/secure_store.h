// The single door to the operating system's secure key store. Every secret of the
// application (database passphrase, sign-in token, app-lock records, device identity copy,
// drive credentials) lives here as text under a text key, never in preferences or files.
// Whether the key store works is probed once per process and then fixed: on an unavailable
// store reads and writes throw SecureStorageUnavailable and deletes do nothing.
#pragma once

#include "utils/async_completion.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class SecureStorageUnavailable : public std::exception
{
public:
    explicit SecureStorageUnavailable(QString message);
    QString message() const { return m_message; }
    // "SecureStorageUnavailable: " + message
    QString toString() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// The port to one key store. Errors of the key store itself are thrown as they come.
class SecureStorageBackend
{
public:
    virtual ~SecureStorageBackend() = default;
    // Whether the key store can store and return a value.
    virtual QCoro::Task<bool> probeAvailable() = 0;
    // The stored text, or nothing when the key is missing.
    virtual QCoro::Task<std::optional<QString>> read(const QString &key) = 0;
    virtual QCoro::Task<void> write(const QString &key, const QString &value) = 0;
    virtual QCoro::Task<void> remove(const QString &key) = 0;

    // The probe every backend uses: write "ok" under "_ss_probe", read it back and delete it
    // only when it came back unchanged. Any error gives false.
    static QCoro::Task<bool> roundTripProbe(SecureStorageBackend &backend);
};

class SecureStore
{
public:
    // The process-wide store, created and probed once; concurrent first callers share the
    // one creation.
    static QCoro::Task<SecureStore *> instance();

    QCoro::Task<std::optional<QString>> read(const QString &key);
    QCoro::Task<void> write(const QString &key, const QString &value);
    QCoro::Task<void> remove(const QString &key);
    bool available() const { return m_available; }

    // Tests: the factory used by the next creation (nullptr restores the platform backend),
    // and forgetting the process-wide store.
    static void setBackendFactory(std::function<std::unique_ptr<SecureStorageBackend>()> factory);
    static void resetForTesting();

    // Every key-store call, and the probe, give up after this long.
    static constexpr int kTimeoutMs = 8000;
    // A probe that fails is tried this many times in all, with a growing pause between.
    static constexpr int kProbeAttempts = 3;
    static constexpr int kRetryPauseMs = 100;

    SecureStore(std::unique_ptr<SecureStorageBackend> backend, bool available);
    ~SecureStore();

private:
    static QCoro::Task<void> create(quint64 creationId, AsyncCompletion<SecureStore *> creation);

    std::unique_ptr<SecureStorageBackend> m_backend;
    bool m_available;
};
