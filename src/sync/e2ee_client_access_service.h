// What is left of the encrypted client access, which this system keeps switched off: the
// erase of an enrolment an installation may still hold. Every successful sign-in calls it,
// so no credential of that feature outlives a change of account.
#pragma once

#include "models/e2ee_client_access.h"
#include "repositories/e2ee_client_enrollment_repository.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

// The secure-store entries of an enrolment.
class E2eeClientSessionStore
{
public:
    virtual ~E2eeClientSessionStore() = default;
    // Deletes the ".pending" entry, then the ".tokens" entry.
    virtual QCoro::Task<void> clearCredentials(E2eeClientEnrollment enrollment) = 0;

    // "e2ee_sync_v2.client.session." + scope + suffix (".pending" or ".tokens").
    static QString entryKey(const QString &scope, const QString &suffix);
};

// Over the process's SecureStore, reached on first use (not when the service is made).
class SecureE2eeClientSessionStore final : public E2eeClientSessionStore
{
public:
    QCoro::Task<void> clearCredentials(E2eeClientEnrollment enrollment) override;
};

class E2eeClientAccessService
{
public:
    E2eeClientAccessService(SharedPreferencesE2eeClientEnrollmentRepository repository,
                            std::unique_ptr<E2eeClientSessionStore> sessions);
    static std::unique_ptr<E2eeClientAccessService> production();

    // Erases the active enrolment and its secure entries, if there is one. Failures of the
    // stores reach the caller.
    QCoro::Task<void> eraseLocalEnrollment();

private:
    SharedPreferencesE2eeClientEnrollmentRepository m_repository;
    std::unique_ptr<E2eeClientSessionStore> m_sessions;
};
