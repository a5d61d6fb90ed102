// The local bookkeeping of the encrypted synchronisation, which is switched off in this
// build: the per-workspace status the sync centre shows, and the outbox counts it carries.
// A status is normalised whenever it is made, so a damaged stored value can never show a
// negative count or a progress outside 0..1.
#pragma once

#include "utils/json_ordered_object.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The user's consent and setup state; the names are also the stored values.
enum class SyncV2ConsentState { offlineOnly, enabling, enabled, paused, error };
// What the state holder is doing right now.
enum class SyncV2Activity { none, enabling, synchronizing };
// Approval state of another device of the account.
enum class SyncV2RemoteDeviceState { pending };

QString syncV2ConsentStateName(SyncV2ConsentState state);
// The state of an exact stored name; nothing for any other text (wrong case included).
std::optional<SyncV2ConsentState> syncV2ConsentStateFromName(const QString &name);

// Why a pulled operation was set aside: one word each, which the screens turn into their own
// language's text (the refusal's message is for the record, not for a person).
namespace SyncSetAsideReason {
inline const QString amountTooLarge = QStringLiteral("amount_too_large");
inline const QString negativeAmount = QStringLiteral("negative_amount");
inline const QString unknownType = QStringLiteral("unknown_type");
inline const QString unknownCurrency = QStringLiteral("unknown_currency");
inline const QString unknownClient = QStringLiteral("unknown_client");
inline const QString invalidValue = QStringLiteral("invalid_value");
inline const QString otherWorkspace = QStringLiteral("other_workspace");
inline const QString unsupported = QStringLiteral("unsupported");
inline const QString malformed = QStringLiteral("malformed");
inline const QString refused = QStringLiteral("refused");
} // namespace SyncSetAsideReason

// A pulled operation that this ledger could not apply and set aside in the conflict table.
struct SyncSetAsideOperation
{
    QString entity;
    QString entityId;
    // Why it was set aside: a word of SyncSetAsideReason ("other_workspace"), shown in the
    // screen's language.
    QString reason;
    QDateTime setAsideAt; // UTC
    // The apply code ("CLIENT_UPDATE").
    QString code;
};

struct SyncV2LocalQueueSnapshot
{
    qint64 pendingCount = 0;
    qint64 failedCount = 0;
    qint64 conflictCount = 0;
    // When the workspace sync with the service last brought the service's operations into
    // this ledger (not the encrypted synchronisation, which never ran); nothing before that.
    std::optional<QDateTime> lastServiceSync;
    // The pulled operations set aside, newest first (at most kSetAsideShown of them), and how
    // many there are in all.
    static constexpr int kSetAsideShown = 50;
    QList<SyncSetAsideOperation> setAside;
    qint64 setAsideCount = 0;
};

class SyncV2Status
{
public:
    static constexpr qint64 kMaxCount = 2147483647;

    // The initial status: offline only, nothing counted, no failure.
    SyncV2Status() = default;
    SyncV2Status(SyncV2ConsentState state, std::optional<QDateTime> lastSuccessfulSync,
                 qint64 pendingCount, qint64 failedCount, qint64 conflictCount,
                 double uploadProgress, double downloadProgress, qint64 approvedDeviceCount,
                 bool recoveryKitConfirmed, std::optional<QString> failureCode,
                 std::optional<QDateTime> retryAt);

    // Lenient reading of the stored form: unreadable fields take their initial values.
    static SyncV2Status fromJson(const QVariantMap &json);
    JsonCodec::OrderedObject toJson() const;

    struct Changes
    {
        std::optional<SyncV2ConsentState> state;
        std::optional<QDateTime> lastSuccessfulSync;
        bool clearLastSuccessfulSync = false;
        std::optional<qint64> pendingCount;
        std::optional<qint64> failedCount;
        std::optional<qint64> conflictCount;
        std::optional<double> uploadProgress;
        std::optional<double> downloadProgress;
        std::optional<qint64> approvedDeviceCount;
        std::optional<bool> recoveryKitConfirmed;
        std::optional<QString> failureCode;
        bool clearFailure = false;
        std::optional<QDateTime> retryAt;
        bool clearRetryAt = false;
    };
    // Fields not given keep their value; a clear flag wins over a value given with it.
    SyncV2Status copyWith(const Changes &changes) const;

    SyncV2ConsentState state() const { return m_state; }
    const std::optional<QDateTime> &lastSuccessfulSync() const { return m_lastSuccessfulSync; }
    qint64 pendingCount() const { return m_pendingCount; }
    qint64 failedCount() const { return m_failedCount; }
    qint64 conflictCount() const { return m_conflictCount; }
    double uploadProgress() const { return m_uploadProgress; }
    double downloadProgress() const { return m_downloadProgress; }
    qint64 approvedDeviceCount() const { return m_approvedDeviceCount; }
    bool recoveryKitConfirmed() const { return m_recoveryKitConfirmed; }
    const std::optional<QString> &failureCode() const { return m_failureCode; }
    const std::optional<QDateTime> &retryAt() const { return m_retryAt; }

    bool operator==(const SyncV2Status &other) const = default;

private:
    SyncV2ConsentState m_state = SyncV2ConsentState::offlineOnly;
    std::optional<QDateTime> m_lastSuccessfulSync;
    qint64 m_pendingCount = 0;
    qint64 m_failedCount = 0;
    qint64 m_conflictCount = 0;
    double m_uploadProgress = 0;
    double m_downloadProgress = 0;
    qint64 m_approvedDeviceCount = 0;
    bool m_recoveryKitConfirmed = false;
    std::optional<QString> m_failureCode;
    std::optional<QDateTime> m_retryAt;
};
