/*
 * Turns a loosely typed lock record into a plain value and derives changed copies from it.
 * fromRecord() reads flags through exactlyTrue() and counts through countOr(), so a doubtful flag
 * becomes false while a count of the wrong kind stops the whole read with an exception. copyWith()
 * works on a copy, never on the object it is called on.
 */
#include "models/quorvel_lock_state.h"

#include "utils/format_exception.h"
#include "utils/iso_date_time.h"
#include "utils/value_readers.h"

#include <cmath>

namespace {

bool exactlyTrue(const QVariant &value)
{
    // The type check keeps out values that toBool() would convert, such as the number 1 or the
    // text "true".
    return value.typeId() == QMetaType::Bool && value.toBool();
}

int countOr(const QVariantMap &record, const QString &key, int fallback)
{
    const QVariant value = record.value(key);
    if (ValueReaders::isNull(value))
        return fallback;
    if (!ValueReaders::isNumber(value))
        throw FormatException(QStringLiteral("%1 is not a number").arg(key));
    if (ValueReaders::isInteger(value))
        return static_cast<int>(value.toLongLong());
    const double real = value.toDouble();
    // Infinity and NaN have no integer to convert to, so they are refused before the cast; 59.9
    // passes and is cut to 59.
    if (!std::isfinite(real))
        throw FormatException(QStringLiteral("%1 is not a number").arg(key));
    return static_cast<int>(std::trunc(real));
}

} // namespace

QuorvelLockState QuorvelLockState::fromRecord(const QVariantMap &record)
{
    QuorvelLockState state;
    state.enabled = exactlyTrue(record.value(QStringLiteral("enabled")));
    state.biometricEnabled = exactlyTrue(record.value(QStringLiteral("biometric_enabled")));
    state.timeoutSeconds = countOr(record, QStringLiteral("timeout_seconds"), 60);
    state.failedAttempts = countOr(record, QStringLiteral("failed_attempts"), 0);
    const QVariant blocked = record.value(QStringLiteral("blocked_until"));
    if (blocked.typeId() == QMetaType::QString)
        state.blockedUntil = IsoDateTime::parse(blocked.toString());
    state.requiresOnlineRecovery =
        exactlyTrue(record.value(QStringLiteral("requires_online_recovery")));
    return state;
}

QuorvelLockState QuorvelLockState::copyWith(std::optional<int> failed,
                                            std::optional<QDateTime> blocked,
                                            bool clearBlockedUntil,
                                            std::optional<bool> recovery) const
{
    QuorvelLockState copy = *this;
    if (failed)
        copy.failedAttempts = *failed;
    // An empty "blocked" argument means keep, so removing the wait needs a flag of its own, which
    // wins when both are given.
    if (clearBlockedUntil)
        copy.blockedUntil.reset();
    else if (blocked)
        copy.blockedUntil = blocked;
    if (recovery)
        copy.requiresOnlineRecovery = *recovery;
    return copy;
}
