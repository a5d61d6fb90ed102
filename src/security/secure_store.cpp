#include "security/secure_store.h"

#include "security/platform_secure_storage_backend.h"
#include "utils/async_completion.h"
#include "utils/owned_task.h"
#include "utils/timeout.h"

#include <QCoreApplication>
#include <qcoro/qcorotimer.h>

#include <chrono>

#include <vector>

namespace {

const QString kProbeKey = QStringLiteral("_ss_probe");
const QString kProbeValue = QStringLiteral("ok");

std::function<std::unique_ptr<SecureStorageBackend>()> g_factory;
std::unique_ptr<SecureStore> g_store;
std::optional<AsyncCompletion<SecureStore *>> g_creation;
quint64 g_creationId = 0;
// Stores forgotten by tests stay alive: a timed-out call may still be running against them.
std::vector<std::unique_ptr<SecureStore>> g_retired;

} // namespace

SecureStorageUnavailable::SecureStorageUnavailable(QString message)
    : m_message(std::move(message)), m_what(toString().toUtf8())
{
}

QString SecureStorageUnavailable::toString() const
{
    return QStringLiteral("SecureStorageUnavailable: ") + m_message;
}

QCoro::Task<bool> SecureStorageBackend::roundTripProbe(SecureStorageBackend &backend)
{
    try {
        co_await backend.write(kProbeKey, kProbeValue);
        const std::optional<QString> back = co_await backend.read(kProbeKey);
        if (back != kProbeValue)
            co_return false; // leave the entry: it was not ours to judge
        co_await backend.remove(kProbeKey);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

SecureStore::SecureStore(std::unique_ptr<SecureStorageBackend> backend, bool available)
    : m_backend(std::move(backend)), m_available(available)
{
}

SecureStore::~SecureStore() = default;

QCoro::Task<SecureStore *> SecureStore::instance()
{
    if (g_store)
        co_return g_store.get();
    if (g_creation) {
        // Named, not a temporary inside co_await (GCC 12 may destroy those twice).
        const AsyncCompletion<SecureStore *> running = *g_creation;
        co_return co_await running;
    }
    // Keep our own handle: the shared record is cleared when the creation ends.
    const AsyncCompletion<SecureStore *> creation;
    g_creation = creation;
    OwnedTask::start(QCoreApplication::instance(), create(++g_creationId, creation), "create");
    co_return co_await creation;
}

QCoro::Task<void> SecureStore::create(quint64 creationId, AsyncCompletion<SecureStore *> creation)
{
    try {
        auto backend = g_factory ? g_factory() : std::make_unique<PlatformSecureStorageBackend>();
        // Two copies starting together probe the one shared entry at once, and one may see
        // the other's probe come and go, or find the store busy: a probe that fails is tried
        // again before the store is judged missing for the rest of the process. One that
        // does not answer in time is not: waiting again would only delay the start.
        bool available = false;
        for (int attempt = 0; attempt < kProbeAttempts && !available; ++attempt) {
            if (attempt > 0) {
                // A real pause, short and bounded: the other copy's probe must have time to
                // end, whatever clock a caller installed.
                QCoro::Task<> pause =
                    QCoro::sleepFor(std::chrono::milliseconds(kRetryPauseMs * attempt));
                co_await pause;
            }
            bool timedOut = false;
            try {
                QCoro::Task<bool> probe =
                    Timeout::bounded(backend->probeAvailable(), kTimeoutMs,
                                     QStringLiteral("secure storage probe"));
                available = co_await probe;
            } catch (const TimeoutException &) {
                timedOut = true;
            } catch (...) {
                available = false;
            }
            if (timedOut)
                break;
        }
        auto store = std::make_unique<SecureStore>(std::move(backend), available);
        SecureStore *result = store.get();
        if (creationId == g_creationId && !g_store) {
            g_store = std::move(store);
            g_creation.reset();
        } else {
            g_retired.push_back(std::move(store));
        }
        creation.setValue(result);
    } catch (...) {
        if (creationId == g_creationId)
            g_creation.reset();
        creation.setError(std::current_exception());
    }
}

QCoro::Task<std::optional<QString>> SecureStore::read(const QString &key)
{
    if (!m_available) {
        throw SecureStorageUnavailable(QStringLiteral(
            "Secure storage is not available on this platform; cannot read secret."));
    }
    QCoro::Task<std::optional<QString>> call =
        Timeout::bounded(m_backend->read(key), kTimeoutMs, QStringLiteral("secure storage read"));
    co_return co_await call;
}

QCoro::Task<void> SecureStore::write(const QString &key, const QString &value)
{
    if (!m_available) {
        throw SecureStorageUnavailable(QStringLiteral(
            "Secure storage is not available on this platform; cannot write secret."));
    }
    QCoro::Task<void> call = Timeout::bounded(m_backend->write(key, value), kTimeoutMs,
                                              QStringLiteral("secure storage write"));
    co_await call;
}

QCoro::Task<void> SecureStore::remove(const QString &key)
{
    if (!m_available)
        co_return;
    QCoro::Task<void> call = Timeout::bounded(m_backend->remove(key), kTimeoutMs,
                                              QStringLiteral("secure storage delete"));
    co_await call;
}

void SecureStore::setBackendFactory(std::function<std::unique_ptr<SecureStorageBackend>()> factory)
{
    g_factory = std::move(factory);
}

void SecureStore::resetForTesting()
{
    if (g_store)
        g_retired.push_back(std::move(g_store));
    g_creation.reset();
    ++g_creationId;
}
