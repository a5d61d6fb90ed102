/*
 * Makes random device identifiers, keeps them in the preferences and the key store, and holds the
 * one in force in memory. getDeviceId answers from g_current or joins the one load that runLoad
 * performs, and that load prefers the stored active identifier to the installation's. The account
 * calls end in makeActive, which stores the identifier and replaces g_current. The globals carry
 * no lock, so calls must not run on several threads at once.
 */
#include "local/device_identity_service.h"

#include "platform/preference_store.h"
#include "security/secure_store.h"
#include "utils/async_completion.h"
#include "utils/owned_task.h"

#include <QCoreApplication>

#include <QCryptographicHash>
#include <QRegularExpression>

#include <openssl/rand.h>

#include <optional>
#include <stdexcept>

namespace {

const QString kActiveKey = QStringLiteral("offline_device_identity_active_v1");
const QString kInstallationKey = QStringLiteral("offline_device_identity_v1");
const QString kAccountKeyPrefix = QStringLiteral("offline_device_identity_account_v1_");
const QString kSecureKey = QStringLiteral("offline_device_identity_v1");

// Empty until a load finishes or an account's identifier is made active; from then on getDeviceId
// needs no storage.
std::optional<QString> g_current;
// The load under way, shared by callers that arrive before it ends. It is emptied on failure too,
// so the next call tries again.
std::optional<AsyncCompletion<QString>> g_load;
// Number of the newest load. A load empties g_load only while its own number still matches, so one
// that outlives a reset leaves its successor's slot alone.
quint64 g_loadId = 0;
// Raised whenever the identifier in memory is replaced or forgotten, so a load that
// finishes afterwards does not undo the change.
quint64 g_epoch = 0;

// Hashes 32 random bytes to 64 hex digits, within the 32 to 256 characters isValidIdentifier
// accepts. Throws when OpenSSL delivers no random bytes.
QString newIdentifier()
{
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("secure random source failed");
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes),
                                 QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex());
}

QCoro::Task<QString> installationIdentifier()
{
    PreferenceStore &prefs = PreferenceStore::instance();
    const QString preferenceCopy = prefs.string(kInstallationKey);
    const bool preferenceValid = DeviceIdentityService::isValidIdentifier(preferenceCopy);
    try {
        SecureStore *store = co_await SecureStore::instance();
        const std::optional<QString> secureCopy = co_await store->read(kSecureKey);
        if (secureCopy && DeviceIdentityService::isValidIdentifier(*secureCopy)) {
            // Keeps the preference copy equal to the key store's, so the same identifier is found
            // when the key store fails later.
            if (*secureCopy != preferenceCopy)
                PreferenceStore::instance().setValue(kInstallationKey, *secureCopy);
            co_return *secureCopy;
        }
        if (preferenceValid) {
            // If this write throws, the code after the catch still returns the same preference
            // copy.
            co_await store->write(kSecureKey, preferenceCopy);
            co_return preferenceCopy;
        }
        const QString fresh = newIdentifier();
        PreferenceStore::instance().setValue(kInstallationKey, fresh);
        co_await store->write(kSecureKey, fresh);
        co_return fresh;
    } catch (...) {
        // Without a working key store the preference copy alone serves.
    }
    if (preferenceValid)
        co_return preferenceCopy;
    const QString fresh = newIdentifier();
    PreferenceStore::instance().setValue(kInstallationKey, fresh);
    co_return fresh;
}

QCoro::Task<QString> loadIdentifier()
{
    const QString active = PreferenceStore::instance().string(kActiveKey);
    if (DeviceIdentityService::isValidIdentifier(active))
        co_return active;
    co_return co_await installationIdentifier();
}

QCoro::Task<void> runLoad(AsyncCompletion<QString> load, quint64 loadId, quint64 epoch)
{
    try {
        const QString loaded = co_await loadIdentifier();
        if (loadId == g_loadId)
            g_load.reset();
        // A load started at epoch 0 that ends after a rotation raised it to 1 must not overwrite
        // the rotated identifier.
        if (epoch == g_epoch)
            g_current = loaded;
        // An account's identifier made active meanwhile is what callers must use from now on.
        load.setValue(g_current.value_or(loaded));
    } catch (...) {
        if (loadId == g_loadId)
            g_load.reset();
        load.setError(std::current_exception());
    }
}

// Nothing here suspends, so no other coroutine on this thread sees the stored and remembered
// identifiers half changed.
void makeActive(const QString &account, const QString &identifier)
{
    PreferenceStore &prefs = PreferenceStore::instance();
    prefs.setValue(DeviceIdentityService::accountKey(account), identifier);
    prefs.setValue(kActiveKey, identifier);
    g_current = identifier;
    ++g_epoch;
}

} // namespace

bool DeviceIdentityService::isValidIdentifier(const QString &value)
{
    // Anchored as a whole: "$" alone would also accept a trailing line break.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{32,256}")));
    return !value.isNull() && pattern.match(value).hasMatch();
}

// Trimming and lower-casing make " ABC " and "abc" share one key, and the hash keeps the account's
// name out of the preferences.
QString DeviceIdentityService::accountKey(const QString &account)
{
    const QByteArray normalized = account.trimmed().toLower().toUtf8();
    return kAccountKeyPrefix +
           QString::fromLatin1(
               QCryptographicHash::hash(normalized, QCryptographicHash::Sha256).toHex());
}

QCoro::Task<QString> DeviceIdentityService::getDeviceId()
{
    if (g_current) {
        // A copy: QCoro 0.8 moves out of a non-const lvalue given to co_return.
        const QString current = *g_current;
        co_return current;
    }
    if (g_load) {
        // Named, not a temporary inside co_await (GCC 12 may destroy those twice).
        const AsyncCompletion<QString> running = *g_load;
        co_return co_await running;
    }
    const AsyncCompletion<QString> load;
    // Stored before the start: with a valid active identifier runLoad can finish at once, and
    // storing afterwards would leave a finished load in the slot.
    g_load = load;
    OwnedTask::start(QCoreApplication::instance(), runLoad(load, ++g_loadId, g_epoch), "runLoad");
    co_return co_await load;
}

QCoro::Task<QString> DeviceIdentityService::getDeviceIdForAccount(const QString &accountRef)
{
    // The caller's string may be gone once this coroutine resumes, so the account is copied into
    // its frame.
    const QString account = accountRef;
    const QString stored = PreferenceStore::instance().string(accountKey(account));
    // Kept as plain statements: GCC 12 miscompiles co_await inside a conditional expression.
    QString identifier = stored;
    // Accounts first used on the same computer therefore share the installation's identifier until
    // one of them is rotated.
    if (!isValidIdentifier(identifier))
        identifier = co_await installationIdentifier();
    makeActive(account, identifier);
    co_return identifier;
}

QCoro::Task<QString> DeviceIdentityService::rotateDeviceIdForAccount(const QString &accountRef)
{
    const QString account = accountRef;
    const QString identifier = newIdentifier();
    makeActive(account, identifier);
    co_return identifier;
}

QCoro::Task<QString> DeviceIdentityService::getInstallationId()
{
    co_return co_await installationIdentifier();
}

// Leaves the preferences and the key store alone. Raising both counters keeps a load still under
// way from filling g_current or emptying a newer g_load; its waiters still get their result.
void DeviceIdentityService::resetForTesting()
{
    g_current.reset();
    g_load.reset();
    ++g_loadId;
    ++g_epoch;
}

QString DeviceIdentityService::deviceName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows computer");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("Mac computer");
#else
    return QStringLiteral("Linux computer");
#endif
}
