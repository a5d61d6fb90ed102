// The preference entries of a leftover encrypted-client enrolment: the active scope and the
// record under that scope. A damaged record is removed on reading and counts as none, so
// erasing never stalls on it.
#pragma once

#include "models/e2ee_client_access.h"

#include <QString>

#include <optional>

class SharedPreferencesE2eeClientEnrollmentRepository
{
public:
    static const QString kActiveScopeKey;     // "e2ee_sync_v2.client.active_scope"
    static const QString kStateKeyPrefix;     // "e2ee_sync_v2.client.state."

    std::optional<E2eeClientEnrollment> readActive() const;
    // Removes the record and, when it is the active one, the active scope.
    void clear(const E2eeClientEnrollment &enrollment) const;
};
