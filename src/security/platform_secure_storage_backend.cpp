/*
 * Carries out each key store operation as one QtKeychain job: the operation creates the job, sets
 * its key and, for a write, its value, then awaits a shared helper that starts it and resumes on
 * its finished signal. The outcome is read from the job afterwards, and errors other than a
 * tolerated missing entry become exceptions.
 */
#include "security/platform_secure_storage_backend.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <stdexcept>

namespace {

// Runs a prepared job and waits for it; the job deletes itself afterwards.
QCoro::Task<void> runJob(QKeychain::Job *job)
{
    // Auto-deletion goes through the event loop, so a caller must take the error and the text
    // right after this returns, before it awaits anything else.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

[[noreturn]] void throwJobError(const QKeychain::Job *job, const char *operation)
{
    // Copies the error code and text into the exception, which therefore does not need the job to
    // live on.
    throw std::runtime_error(QStringLiteral("Key store %1 failed (%2): %3")
                                 .arg(QLatin1String(operation))
                                 .arg(int(job->error()))
                                 .arg(job->errorString())
                                 .toStdString());
}

} // namespace

PlatformSecureStorageBackend::PlatformSecureStorageBackend(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<bool> PlatformSecureStorageBackend::probeAvailable()
{
    // The probe goes through this object's own write, read and remove, so a store that can only be
    // read counts as unavailable.
    co_return co_await roundTripProbe(*this);
}

QCoro::Task<std::optional<QString>> PlatformSecureStorageBackend::read(const QString &key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    co_await runJob(job);
    // The job is deleted later from the event loop, so it can still be read here.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    // A missing entry has already returned nullopt, so callers can tell "nothing stored" from a
    // store that failed.
    if (job->error() != QKeychain::NoError)
        throwJobError(job, "read");
    co_return job->textData();
}

QCoro::Task<void> PlatformSecureStorageBackend::write(const QString &key, const QString &value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    co_await runJob(job);
    if (job->error() != QKeychain::NoError)
        throwJobError(job, "write");
}

QCoro::Task<void> PlatformSecureStorageBackend::remove(const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    co_await runJob(job);
    // Deleting a missing entry is not a failure.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throwJobError(job, "delete");
}
