#include "admin/services/admin_token_store.h"

#include "platform/preference_store.h"
#include "security/secure_store.h"

namespace admin {

QCoro::Task<std::optional<QString>> AdminTokenStore::read()
{
    SecureStore *store = co_await SecureStore::instance();
    const std::optional<QString> stored = co_await store->read(kSecureKey);
    if (stored && !stored->isEmpty())
        co_return stored;
    PreferenceStore &prefs = PreferenceStore::instance();
    if (!prefs.contains(kLegacyPreference))
        co_return std::nullopt;
    const QString legacy = prefs.string(kLegacyPreference);
    if (legacy.isEmpty()) {
        prefs.remove(kLegacyPreference);
        co_return QString();
    }
    try {
        co_await store->write(kSecureKey, legacy);
    } catch (...) {
        // The plain copy must not outlive this read, even when the move failed.
        prefs.remove(kLegacyPreference);
        throw;
    }
    prefs.remove(kLegacyPreference);
    co_return legacy;
}

QCoro::Task<void> AdminTokenStore::write(QString token)
{
    SecureStore *store = co_await SecureStore::instance();
    co_await store->write(kSecureKey, token);
    PreferenceStore::instance().remove(kLegacyPreference);
}

QCoro::Task<void> AdminTokenStore::remove()
{
    PreferenceStore::instance().remove(kLegacyPreference);
    SecureStore *store = co_await SecureStore::instance();
    co_await store->remove(kSecureKey);
}

bool AdminTokenStore::isUsable(const QString &token)
{
    return token.size() >= 50 && token.contains(QLatin1Char('.'));
}

} // namespace admin
