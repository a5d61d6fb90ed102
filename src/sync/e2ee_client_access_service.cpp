/*
 * Erases what an installation still holds of an enrolment, in two steps: the active record read
 * from the repository gives the scope, and the scope names the secure-store entries to delete.
 */
#include "sync/e2ee_client_access_service.h"

#include "security/secure_store.h"

QString E2eeClientSessionStore::entryKey(const QString &scope, const QString &suffix)
{
    return QStringLiteral("e2ee_sync_v2.client.session.") + scope + suffix;
}

QCoro::Task<void> SecureE2eeClientSessionStore::clearCredentials(E2eeClientEnrollment enrollment)
{
    SecureStore *store = co_await SecureStore::instance();
    const QString scope = enrollment.scope();
    co_await store->remove(entryKey(scope, QStringLiteral(".pending")));
    co_await store->remove(entryKey(scope, QStringLiteral(".tokens")));
}

E2eeClientAccessService::E2eeClientAccessService(
    SharedPreferencesE2eeClientEnrollmentRepository repository,
    std::unique_ptr<E2eeClientSessionStore> sessions)
    : m_repository(repository), m_sessions(std::move(sessions))
{
}

std::unique_ptr<E2eeClientAccessService> E2eeClientAccessService::production()
{
    return std::make_unique<E2eeClientAccessService>(
        SharedPreferencesE2eeClientEnrollmentRepository(),
        std::make_unique<SecureE2eeClientSessionStore>());
}

QCoro::Task<void> E2eeClientAccessService::eraseLocalEnrollment()
{
    const std::optional<E2eeClientEnrollment> active = m_repository.readActive();
    if (!active)
        co_return;
    // The secure entries go first, while the record that names their scope still exists. If this
    // throws, the record stays, so a later call can find the same entries and try again.
    co_await m_sessions->clearCredentials(*active);
    m_repository.clear(*active);
}
