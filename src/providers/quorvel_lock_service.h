// The local app lock's record and rules. One record per accountant and computer lives in the
// secure store as JSON text; nothing of it is synchronised, backed up, logged or sent. This
// service alone reads and writes it: loading the lock state, switching the lock on and off,
// checking PINs with the back-off schedule, the system prompt, and re-creating the record
// after the online identity check.
//
// The record is keyed on the installation's own identifier, never on the active device
// identifier, which rotates per account: a rotation must not silently drop the lock.
//
// Back-off: wrong PINs 1-4 are only counted; the 5th blocks PIN entry for 30 s, the 6th and
// 7th for 60 s, the 8th and 9th for 300 s; from the 10th on PIN entry stays closed until the
// online recovery. PINs given during a wait are neither checked nor counted.
//
// A wait lasts its own length whatever the wall clock does: the record keeps the count and the
// wall-clock end, but while the process runs the time since the wrong PIN is measured on the
// monotonic clock. Its end on that clock is kept beside the record (a preference), so a
// wait first seen in this run (after a restart of the application) runs down what was left.
// Only when that end is not plausible (the computer restarted, and its monotonic clock with
// it) does the wait start at the stored end minus its length, a start in the future counting
// as now. So a wall-clock correction never lengthens a wait beyond its length, and never
// shortens one short of a restart of the computer.
//
// PBKDF2 work (210,000 iterations) runs on the background pool so the window never freezes.
// Errors of the key store and of a damaged record reach the caller as thrown; the rule
// failures are FormatException with the Persian text a screen shows as it is.
#pragma once

#include "models/quorvel_lock_state.h"
#include "platform/system_authenticator.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class QuorvelLockService
{
public:
    enum class PinCheck {
        accepted, // the PIN matched; the counters are back at 0
        refused,  // wrong, or not checked during a wait or while recovery is required
        noLock,   // there is no enabled record to check against
    };

    explicit QuorvelLockService(
        std::unique_ptr<SystemAuthenticator> authenticator = SystemAuthenticator::createPlatform());
    ~QuorvelLockService();

    // The record's state when a record exists and is enabled, else the default (no lock).
    QCoro::Task<QuorvelLockState> load(QString accountantId);
    // Validates PIN and timeout, then writes a fresh record in place of any earlier one.
    QCoro::Task<void> enable(QString accountantId, bool biometricEnabled, QString pin,
                             int timeoutSeconds);
    // The PIN check with the back-off schedule.
    QCoro::Task<PinCheck> checkPin(QString accountantId, QString pin);
    // True when the PIN may pass: accepted, or there is no lock to check.
    QCoro::Task<bool> verifyPin(QString accountantId, QString pin);
    // The system offers user authentication and has at least one enrolled biometric.
    QCoro::Task<bool> canUseBiometrics();
    // The lock allows the system prompt and the user passed it. Never throws for the prompt.
    QCoro::Task<bool> authenticateBiometric(QString accountantId);
    // A fresh record with the new PIN that keeps the earlier system-prompt choice and timeout.
    QCoro::Task<void> resetAfterOnlineReauthentication(QString accountantId, QString newPin);
    // Deletes the record.
    QCoro::Task<void> clear(QString accountantId);

    // The settings screen's operations.
    // Validates the timeout; stores both values only in an existing, enabled record.
    QCoro::Task<void> updatePreferences(QString accountantId, bool biometricEnabled,
                                        int timeoutSeconds);
    // Checks the current PIN (a wrong one counts), then replaces the verifier and resets the
    // counters.
    QCoro::Task<void> changePin(QString accountantId, QString currentPin, QString newPin);
    // Checks the PIN, then deletes the record.
    QCoro::Task<void> disable(QString accountantId, QString currentPin);

    // The record as stored, or nothing when the key is missing, the text empty or the JSON
    // no object. Malformed JSON throws.
    QCoro::Task<std::optional<QVariantMap>> read(QString accountantId);

    // "quorvel_lock_v1:" + trimmed accountant id + ":" + trimmed installation identifier.
    static QString keyFor(const QString &accountantId, const QString &installationId);
    // Throws FormatException("رمز باید دقیقاً ۶ رقم باشد.") unless pin is six digits, Latin,
    // Persian or Arabic-Indic.
    static void validatePin(const QString &pin);
    // Throws FormatException("زمان قفل نامعتبر است.") unless one of timeoutChoices().
    static void validateTimeout(int seconds);
    static bool isSixDigitPin(const QString &pin);
    // The PIN with every digit in its Latin form: what is hashed and compared.
    static QString asciiPin(const QString &pin);
    // The PIN dialog's rule: six digits, equal to the repetition digit for digit.
    static bool isAcceptableNewPin(const QString &newPin, const QString &repeated);
    // 0, 60, 300, 900.
    static const QList<int> &timeoutChoices();
    // The wait that the given count of wrong PINs starts (seconds; 0 for none).
    static int waitSecondsAfter(int failedAttempts);
    // The count of wrong PINs that closes PIN entry until the online recovery.
    static constexpr int kRecoveryThreshold = 10;
    // The text of a failure as a person reads it: the message of a rule or store failure,
    // without the error type in front.
    static QString errorText(std::exception_ptr error);

    static inline const QString kWrongCurrentPin = QStringLiteral("رمز فعلی نادرست است.");
    static inline const QString kLockNotActive = QStringLiteral("قفل فعال نیست.");
    static inline const QString kPinFormat = QStringLiteral("رمز باید دقیقاً ۶ رقم باشد.");
    static inline const QString kTimeoutInvalid = QStringLiteral("زمان قفل نامعتبر است.");
    static inline const QString kPromptReason =
        QStringLiteral("برای باز کردن وندری مل هویت خود را تایید کنید");

private:
    QCoro::Task<QString> key(QString accountantId);
    QCoro::Task<void> write(QString accountantId, QVariantMap record);
    // The record's state with the wait as it stands now on the monotonic clock.
    QuorvelLockState stateOf(const QString &accountantId, const QVariantMap &record);
    void startWait(const QString &accountantId, const QString &storedEnd, int waitSeconds);

    // A wait seen in this run: the stored end it belongs to and its start on the monotonic clock.
    struct RunningWait
    {
        QString storedEnd;
        int waitSeconds = 0;
        qint64 startedAtMs = 0;
    };

    std::unique_ptr<SystemAuthenticator> m_authenticator;
    QHash<QString, RunningWait> m_waits; // by trimmed accountant id
};
