/*
 * Keeps the app lock's record in the secure store and turns it into a lock state. Methods that
 * change an existing record read the whole map, alter a few entries and write the map back, so
 * entries they leave alone survive. Loading and PIN checks both pass through stateOf, which works
 * out what is left of a wait from the record, the running waits in memory and an end kept as a
 * preference. A wrong PIN that starts a wait writes the record first and then notes the wait under
 * the same end text. The slow PIN hashing is awaited in the background.
 */
#include "providers/quorvel_lock_service.h"

#include "local/device_identity_service.h"
#include "platform/clock.h"
#include "platform/monotonic_clock.h"
#include "platform/preference_store.h"
#include "security/client_password_hasher.h"
#include "security/secure_store.h"
#include "utils/background.h"
#include "utils/format_exception.h"
#include "utils/iso_date_time.h"
#include "utils/json_codec.h"
#include "utils/persian_number_utils.h"
#include "utils/value_readers.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// These names are the stored format: renaming one would leave the entry in existing records
// unread.
const QString kEnabled = QStringLiteral("enabled");
const QString kVerifier = QStringLiteral("pin_verifier");
const QString kBiometric = QStringLiteral("biometric_enabled");
const QString kTimeout = QStringLiteral("timeout_seconds");
const QString kFailed = QStringLiteral("failed_attempts");
const QString kBlockedUntil = QStringLiteral("blocked_until");
const QString kRecovery = QStringLiteral("requires_online_recovery");
const QString kUpdatedAt = QStringLiteral("updated_at");

// Accepts only a real boolean. QVariant would also convert a number 1 or the text "true", and a
// record holding those counts as not enabled.
bool exactlyTrue(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

QDateTime nowUtc()
{
    return Clock::instance().nowUtc();
}

} // namespace

QuorvelLockService::QuorvelLockService(std::unique_ptr<SystemAuthenticator> authenticator)
    : m_authenticator(std::move(authenticator))
{
}

QuorvelLockService::~QuorvelLockService() = default;

// Both ids are trimmed, so " a1 " and "a1" reach the same record. A change to this format would
// orphan the locks already stored.
QString QuorvelLockService::keyFor(const QString &accountantId, const QString &installationId)
{
    return QStringLiteral("quorvel_lock_v1:") + accountantId.trimmed() + QLatin1Char(':') +
           installationId.trimmed();
}

// The id is taken by value, as in the other coroutines here, because a reference could dangle once
// the coroutine is suspended.
QCoro::Task<QString> QuorvelLockService::key(QString accountantId)
{
    const QString installation = co_await DeviceIdentityService::getInstallationId();
    co_return keyFor(accountantId, installation);
}

QString QuorvelLockService::asciiPin(const QString &pin)
{
    return PersianNumberUtils::convertAllToEnglishDigits(pin);
}

bool QuorvelLockService::isSixDigitPin(const QString &pin)
{
    // A Dari or Pashto keyboard types Persian digits, pasted text may bring Arabic-Indic ones:
    // each is the digit of the same value.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{6}")));
    // The pattern is anchored to the whole text, so seven digits or a trailing space fail instead
    // of matching in part.
    return pattern.match(asciiPin(pin)).hasMatch();
}

void QuorvelLockService::validatePin(const QString &pin)
{
    if (!isSixDigitPin(pin))
        throw FormatException(kPinFormat);
}

const QList<int> &QuorvelLockService::timeoutChoices()
{
    static const QList<int> choices{0, 60, 300, 900};
    return choices;
}

void QuorvelLockService::validateTimeout(int seconds)
{
    if (!timeoutChoices().contains(seconds))
        throw FormatException(kTimeoutInvalid);
}

// Both texts are compared in ASCII form, so a PIN typed in Persian digits equals its repetition in
// Latin ones. Once they are equal, checking the form of one is enough.
bool QuorvelLockService::isAcceptableNewPin(const QString &newPin, const QString &repeated)
{
    return asciiPin(newPin) == asciiPin(repeated) && isSixDigitPin(newPin);
}

// Counts below 5 give 0, but so do counts from 10 on. Callers must therefore treat the recovery
// threshold separately, as checkPin does by testing it first.
int QuorvelLockService::waitSecondsAfter(int failedAttempts)
{
    if (failedAttempts >= 8 && failedAttempts <= 9)
        return 300;
    if (failedAttempts >= 6 && failedAttempts <= 7)
        return 60;
    if (failedAttempts == 5)
        return 30;
    return 0;
}

// Handlers are tried in order, so the types with a message of their own come before
// std::exception. The pointer must not be null, since rethrowing needs an exception.
QString QuorvelLockService::errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FormatException &e) {
        return e.message();
    } catch (const SecureStorageUnavailable &e) {
        return e.message();
    } catch (const std::exception &e) {
        // Only a leading type name is cut: "FormatException: bad" becomes "bad", while the same
        // words further inside the text stay.
        QString text = QString::fromUtf8(e.what());
        const QString prefix = QStringLiteral("FormatException: ");
        if (text.startsWith(prefix))
            text = text.mid(prefix.size());
        return text;
    } catch (...) {
    }
    // Reached for a thrown value that is not derived from std::exception and so carries no text.
    return QStringLiteral("Unknown error");
}

QCoro::Task<std::optional<QVariantMap>> QuorvelLockService::read(QString accountantId)
{
    const QString name = co_await key(accountantId);
    SecureStore *store = co_await SecureStore::instance();
    const std::optional<QString> text = co_await store->read(name);
    if (!text || text->isEmpty())
        co_return std::nullopt;
    const QVariant decoded = JsonCodec::decode(text->toUtf8());
    if (decoded.typeId() != QMetaType::QVariantMap)
        co_return std::nullopt;
    co_return decoded.toMap();
}

// Replaces the stored text as a whole, so the caller must pass the complete record and not just
// the changed entries.
QCoro::Task<void> QuorvelLockService::write(QString accountantId, QVariantMap record)
{
    const QString name = co_await key(accountantId);
    SecureStore *store = co_await SecureStore::instance();
    co_await store->write(name, QString::fromUtf8(JsonCodec::encode(record)));
}

namespace {

// Where a wait's end on the monotonic clock is kept for the next start, beside the stored end
// it belongs to: a later start whose wall clock was corrected meanwhile still runs down the
// wait that was left. Not a secret, so a plain preference.
QString monotonicEndKey(const QString &id)
{
    return QStringLiteral("quorvel_wait_monotonic_end/") + id;
}

} // namespace

// Notes the wait twice, in memory for this run and as a preference for the next. The preference is
// a pair: the stored end, then the monotonic end in milliseconds as text. A 30 s wait begun at
// 500000 is kept as "530000".
void QuorvelLockService::startWait(const QString &accountantId, const QString &storedEnd,
                                   int waitSeconds)
{
    const QString id = accountantId.trimmed();
    const qint64 now = MonotonicClock::nowMs();
    m_waits.insert(id, RunningWait{storedEnd, waitSeconds, now});
    PreferenceStore::instance().setValue(
        monotonicEndKey(id), QStringList{storedEnd, QString::number(now + waitSeconds * 1000LL)});
}

QuorvelLockState QuorvelLockService::stateOf(const QString &accountantId, const QVariantMap &record)
{
    QuorvelLockState state = QuorvelLockState::fromRecord(record);
    const QString id = accountantId.trimmed();
    // The length comes from the count, not from the stored end: only the count decides how long
    // a wait lasts, so a stored end far off (written under a clock set ahead) cannot stretch it.
    // A stored end without a count that starts a wait is held to the longest wait.
    int waitSeconds = waitSecondsAfter(state.failedAttempts);
    // Counts 0 to 4 and 10 or more start no wait, so a stored end found beside one of them is
    // limited to 300 s.
    if (waitSeconds <= 0)
        waitSeconds = waitSecondsAfter(8);
    if (!state.blockedUntil) {
        // The record holds no wait, so an earlier entry in memory is out of date, for instance
        // after a matching PIN.
        m_waits.remove(id);
        state.blockedUntil.reset();
        return state;
    }
    // The end is compared as raw text, not as a parsed time. The text given to startWait must
    // therefore be exactly the one written to the record.
    const QString storedEnd = record.value(kBlockedUntil).toString();
    const Clock &clock = Clock::instance();
    // Read once and used for both the start and the remainder, so the two agree to the
    // millisecond.
    const qint64 monotonicNow = MonotonicClock::nowMs();
    auto running = m_waits.constFind(id);
    // A known wait is reused only if both its end and its length still match. Otherwise its start
    // is worked out anew, from the wall clock first and then from the kept end if that holds.
    if (running == m_waits.constEnd() || running->storedEnd != storedEnd ||
        running->waitSeconds != waitSeconds) {
        const QDateTime startedAt = state.blockedUntil->addSecs(-waitSeconds);
        // With a 30 s wait ending at 12:00:30 and the clock at 12:00:10, the start is 12:00:00 and
        // 10000 ms have passed. If the clock was set back to 11:00, the difference is negative and
        // counts as 0, which gives the full 30 s.
        qint64 sinceStart = std::max<qint64>(0, startedAt.msecsTo(clock.nowUtc()));
        // The end kept at the failure, on a clock no correction moves, holds while it is
        // plausible; after a restart of the computer the monotonic clock starts again and the
        // wall clock decides.
        const QStringList kept =
            PreferenceStore::instance().value(monotonicEndKey(id)).toStringList();
        bool known = false;
        // A missing or malformed pair leaves known false, and the wall-clock figure stands.
        const qint64 keptEnd = kept.size() == 2 ? kept.at(1).toLongLong(&known) : 0;
        const qint64 left = keptEnd - monotonicNow;
        // The kept end must belong to this stored end and lie no further off than the wait's
        // length. For 30 s and a kept end of 530000, a clock at 512000 leaves 18000, so 12000 ms
        // have passed. A clock at 4000 would leave 526000, more than 30000, so the pair is
        // ignored. An end already past leaves 0, and the wait is over.
        if (known && kept.at(0) == storedEnd && left <= qint64(waitSeconds) * 1000)
            sinceStart = qint64(waitSeconds) * 1000 - std::max<qint64>(0, left);
        // The iterator is taken again from the insert, because inserting can invalidate the one
        // found before. A start of 512000 - 12000 = 500000 may also turn out negative soon after a
        // boot, which the subtraction below handles.
        running = m_waits.insert(id, RunningWait{storedEnd, waitSeconds, monotonicNow - sinceStart});
    }
    const qint64 remainingMs = qint64(waitSeconds) * 1000 - (monotonicNow - running->startedAtMs);
    // Only the returned state loses its block when the wait is over. The record and its count stay
    // as they are, so the next wrong PIN moves on to the next step of the schedule.
    if (remainingMs <= 0)
        state.blockedUntil.reset();
    else
        state.blockedUntil = clock.nowUtc().addMSecs(remainingMs);
    // The returned end is the present wall-clock time plus the remainder, so a caller that
    // subtracts the current time gets the true wait even after a clock correction.
    return state;
}

QCoro::Task<QuorvelLockState> QuorvelLockService::load(QString accountantId)
{
    const std::optional<QVariantMap> record = co_await read(accountantId);
    if (!record || !exactlyTrue(record->value(kEnabled)))
        co_return QuorvelLockState{};
    co_return stateOf(accountantId, *record);
}

QCoro::Task<void> QuorvelLockService::enable(QString accountantId, bool biometricEnabled,
                                             QString pin, int timeoutSeconds)
{
    // Both checks run before anything is hashed or stored, so a refused value leaves an earlier
    // record untouched.
    validatePin(pin);
    validateTimeout(timeoutSeconds);
    // One PIN whatever script it was typed in: the verifier is made of its ASCII form.
    const QString verifier = co_await ClientPasswordHasher::hashInBackground(asciiPin(pin));
    const QVariantMap record{
        {kEnabled, true},
        {kVerifier, verifier},
        {kBiometric, biometricEnabled},
        {kTimeout, timeoutSeconds},
        {kFailed, 0},
        {kBlockedUntil, QVariant()},
        {kRecovery, false},
        {kUpdatedAt, IsoDateTime::toUtcStamp(nowUtc())},
    };
    co_await write(accountantId, record);
}

QCoro::Task<QuorvelLockService::PinCheck> QuorvelLockService::checkPin(QString accountantId,
                                                                       QString pin)
{
    const std::optional<QVariantMap> stored = co_await read(accountantId);
    if (!stored || !exactlyTrue(stored->value(kEnabled)))
        co_return PinCheck::noLock;
    QVariantMap record = *stored;
    const QuorvelLockState state = stateOf(accountantId, record);
    // Recovery and a running wait are settled before the hash, so such an attempt costs no hashing
    // and writes nothing.
    if (state.requiresOnlineRecovery)
        co_return PinCheck::refused;
    if (state.blockedUntil)
        co_return PinCheck::refused;

    const QVariant verifierValue = record.value(kVerifier);
    const QString verifier =
        verifierValue.typeId() == QMetaType::QString ? verifierValue.toString() : QString();
    // The lambda owns copies of both texts because it runs on the background pool. The PIN is
    // brought to the same ASCII form that enable and changePin hash.
    auto work = [pin = asciiPin(pin), verifier] {
        return ClientPasswordHasher::verify(pin, verifier);
    };
    const bool matches = co_await Background::run(std::move(work));

    if (matches) {
        record.insert(kFailed, 0);
        record.insert(kBlockedUntil, QVariant());
        co_await write(accountantId, record);
        co_return PinCheck::accepted;
    }
    // Counts on from the stored failures: 4 stored plus this one makes 5, which starts a 30 s
    // wait. A wait that has run out does not set the count back.
    const int failed = state.failedAttempts + 1;
    record.insert(kFailed, failed);
    if (failed >= kRecoveryThreshold) {
        record.insert(kRecovery, true);
        // Recovery takes the place of a timed wait, so the end is emptied and stateOf will not
        // report one beside it.
        record.insert(kBlockedUntil, QVariant());
    } else if (const int wait = waitSecondsAfter(failed); wait > 0) {
        const QString end = IsoDateTime::toUtcStamp(nowUtc().addSecs(wait));
        record.insert(kBlockedUntil, end);
        co_await write(accountantId, record);
        // Called only after the record is stored, with the same end text, so that stateOf can
        // match the two. If the write throws, no wait is noted.
        startWait(accountantId, end, wait);
        co_return PinCheck::refused;
    }
    co_await write(accountantId, record);
    co_return PinCheck::refused;
}

// A missing or disabled lock counts as passed, so callers that need a record must look for it
// themselves.
QCoro::Task<bool> QuorvelLockService::verifyPin(QString accountantId, QString pin)
{
    const PinCheck check = co_await checkPin(accountantId, pin);
    co_return check != PinCheck::refused;
}

// A failure while asking the system counts as not available, so the caller gets false and no
// exception.
QCoro::Task<bool> QuorvelLockService::canUseBiometrics()
{
    try {
        const bool supported = co_await m_authenticator->isDeviceSupported();
        if (!supported)
            co_return false;
        const bool enrolled = co_await m_authenticator->hasEnrolledBiometrics();
        co_return enrolled;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> QuorvelLockService::authenticateBiometric(QString accountantId)
{
    // Loaded afresh for each prompt, so a lock or biometric choice switched off meanwhile is
    // respected. An error from this load is outside the try block and reaches the caller.
    const QuorvelLockState state = co_await load(accountantId);
    if (!state.enabled || !state.biometricEnabled)
        co_return false;
    try {
        const bool passed =
            co_await m_authenticator->authenticate(kPromptReason, SystemAuthenticator::Options{});
        co_return passed;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> QuorvelLockService::resetAfterOnlineReauthentication(QString accountantId,
                                                                       QString newPin)
{
    // Must be read before enable, which overwrites the record and with it the choices to be kept.
    // Without a record the default state supplies them.
    const std::optional<QVariantMap> old = co_await read(accountantId);
    validatePin(newPin);
    // Read as the lock state reads it, whether enabled or not: flags exactly true, the
    // timeout cut to an integer, 60 when absent.
    const QuorvelLockState kept = old ? QuorvelLockState::fromRecord(*old) : QuorvelLockState{};
    const bool biometric = kept.biometricEnabled;
    const int timeout = kept.timeoutSeconds;
    co_await enable(accountantId, biometric, newPin, timeout);
}

// Entries about a wait stay in memory and in the preferences. They have no effect on a later
// record unless it carries the same stored end.
QCoro::Task<void> QuorvelLockService::clear(QString accountantId)
{
    const QString name = co_await key(accountantId);
    SecureStore *store = co_await SecureStore::instance();
    co_await store->remove(name);
}

QCoro::Task<void> QuorvelLockService::updatePreferences(QString accountantId, bool biometricEnabled,
                                                        int timeoutSeconds)
{
    validateTimeout(timeoutSeconds);
    const std::optional<QVariantMap> stored = co_await read(accountantId);
    // Without an enabled lock the call ends silently; it does not create a record.
    if (!stored || !exactlyTrue(stored->value(kEnabled)))
        co_return;
    QVariantMap record = *stored;
    record.insert(kBiometric, biometricEnabled);
    record.insert(kTimeout, timeoutSeconds);
    co_await write(accountantId, record);
}

QCoro::Task<void> QuorvelLockService::changePin(QString accountantId, QString currentPin,
                                                QString newPin)
{
    // The current PIN is checked before the form of the new one, so a wrong current PIN is counted
    // even if the new PIN is malformed.
    const bool passed = co_await verifyPin(accountantId, currentPin);
    if (!passed)
        throw FormatException(kWrongCurrentPin);
    // Read only after the check, because a match has just written the record with its counters
    // reset.
    const std::optional<QVariantMap> stored = co_await read(accountantId);
    // With no record verifyPin passes, so this is where a missing lock is reported.
    if (!stored)
        throw FormatException(kLockNotActive);
    validatePin(newPin);
    const QString verifier = co_await ClientPasswordHasher::hashInBackground(asciiPin(newPin));
    QVariantMap record = *stored;
    record.insert(kVerifier, verifier);
    record.insert(kFailed, 0);
    record.insert(kBlockedUntil, QVariant());
    record.insert(kRecovery, false);
    co_await write(accountantId, record);
}

// The same error is thrown for a wrong PIN and for one refused during a wait or recovery, and the
// record then stays.
QCoro::Task<void> QuorvelLockService::disable(QString accountantId, QString currentPin)
{
    const bool passed = co_await verifyPin(accountantId, currentPin);
    if (!passed)
        throw FormatException(kWrongCurrentPin);
    co_await clear(accountantId);
}
