/*
 * Keeps secrets in a map and fails on demand. Every read, write and remove first passes through
 * enter(), which applies the hang, outage and busy switches, and only then counts itself and
 * touches the entries. All state lives in the shared Control, so the test and every backend made
 * by the installed factory see the same data.
 */
#include "support/fake_secure_storage_backend.h"

#include <stdexcept>

FakeSecureStorageBackend::FakeSecureStorageBackend(std::shared_ptr<Control> control)
    : m_control(std::move(control))
{
}

QCoro::Task<void> FakeSecureStorageBackend::enter()
{
    // The local copy keeps the Control alive if the backend is destroyed while the call hangs;
    // after the wait only this copy is used, never the members.
    auto control = m_control;
    if (control->hang) {
        const AsyncCompletion<void> gate = control->gate;
        co_await gate;
    }
    // Tested after the wait, so a test can still choose the outcome of a hanging call before
    // releasing it.
    if (control->unavailable)
        throw std::runtime_error("no key store on this machine");
    if (control->failCalls > 0) {
        --control->failCalls;
        throw std::runtime_error("key store busy");
    }
}

QCoro::Task<bool> FakeSecureStorageBackend::probeAvailable()
{
    co_return co_await roundTripProbe(*this);
}

QCoro::Task<std::optional<QString>> FakeSecureStorageBackend::read(const QString &keyRef)
{
    // Copies: a hanging call may resume after the caller's arguments are gone.
    const QString key = keyRef;
    auto control = m_control;
    co_await enter();
    ++control->reads;
    if (key == QLatin1String("_ss_probe") && control->probeAnswer) {
        // A copy: QCoro 0.8 moves out of a non-const lvalue given to co_return.
        const std::optional<QString> answer = control->probeAnswer;
        co_return answer;
    }
    // Tells a missing key from one stored with an empty text.
    if (!control->entries.contains(key))
        co_return std::nullopt;
    co_return control->entries.value(key);
}

QCoro::Task<void> FakeSecureStorageBackend::write(const QString &keyRef, const QString &valueRef)
{
    const QString key = keyRef;
    const QString value = valueRef;
    auto control = m_control;
    co_await enter();
    ++control->writes;
    if (key == QLatin1String("_ss_probe"))
        ++control->probeWrites;
    // A refused write has already been counted but leaves the entries unchanged.
    if (control->writeFails)
        throw std::runtime_error("key store refused the write");
    control->entries.insert(key, value);
}

QCoro::Task<void> FakeSecureStorageBackend::remove(const QString &keyRef)
{
    const QString key = keyRef;
    auto control = m_control;
    co_await enter();
    ++control->removes;
    control->entries.remove(key);
}

std::shared_ptr<FakeSecureStorageBackend::Control> FakeSecureStorageBackend::install()
{
    auto control = std::make_shared<Control>();
    SecureStore::resetForTesting();
    SecureStore::setBackendFactory(
        [control] { return std::make_unique<FakeSecureStorageBackend>(control); });
    return control;
}
