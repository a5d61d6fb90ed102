// The app lock of one accountant on this computer, as screens read it: an immutable view of
// the lock record that QuorvelLockService keeps in the secure store.
#pragma once

#include <QDateTime>
#include <QVariantMap>

#include <optional>

struct QuorvelLockState
{
    bool enabled = false;
    bool biometricEnabled = false;
    int timeoutSeconds = 60;
    int failedAttempts = 0;
    std::optional<QDateTime> blockedUntil; // UTC
    bool requiresOnlineRecovery = false;

    // The state of a record. Flags count only when exactly true; a missing or null count or
    // timeout takes its default, a "blocked_until" that is no time reads as no wait. Throws
    // FormatException when "timeout_seconds" or "failed_attempts" is present but no number.
    static QuorvelLockState fromRecord(const QVariantMap &record);

    // The same lock with other counters; enabled, biometricEnabled and timeoutSeconds stay.
    QuorvelLockState copyWith(std::optional<int> failedAttempts = std::nullopt,
                              std::optional<QDateTime> blockedUntil = std::nullopt,
                              bool clearBlockedUntil = false,
                              std::optional<bool> requiresOnlineRecovery = std::nullopt) const;

    bool operator==(const QuorvelLockState &) const = default;
};
