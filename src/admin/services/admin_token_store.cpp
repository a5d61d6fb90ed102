#include "admin/services/admin_token_store.h"

#include "admin/services/admin_api_service.h"
#include "utils/iso_date_time.h"

#include "platform/preference_store.h"
#include "security/secure_store.h"

namespace admin {

namespace {

// What this process last read from or wrote to the key store under the token's key, and to
// which store (a store made anew never takes an earlier one's address: those are kept). Every
// change of the token goes through this class, so the copy stays true for that store.
struct KnownToken
{
    const SecureStore *store = nullptr;
    bool valid = false;
    std::optional<QString> token;
    // Raised as a write or a delete starts: a read that began before it answers what it
    // read, but does not keep it.
    quint64 changes = 0;
};

KnownToken &known()
{
    static KnownToken k;
    return k;
}

std::optional<QString> remember(const SecureStore *store, std::optional<QString> token)
{
    KnownToken &k = known();
    k.store = store;
    k.valid = true;
    k.token = token;
    return token;
}

// A read's answer, kept only when no write or delete started while it ran.
std::optional<QString> readAnswer(const SecureStore *store, quint64 changesAtStart,
                                  std::optional<QString> token)
{
    if (known().changes == changesAtStart)
        remember(store, token);
    return token;
}

} // namespace

QCoro::Task<std::optional<QString>> AdminTokenStore::forRequest()
{
    const SecureStore *store = co_await SecureStore::instance();
    if (known().valid && known().store == store) {
        // A copy: GCC 12 moves from the operand of co_return, and the held copy must stay.
        std::optional<QString> token = known().token;
        co_return token;
    }
    auto stored = read();
    co_return co_await stored;
}

QCoro::Task<std::optional<QString>> AdminTokenStore::read()
{
    const quint64 changes = known().changes;
    SecureStore *store = co_await SecureStore::instance();
    const std::optional<QString> stored = co_await store->read(kSecureKey);
    if (stored && !stored->isEmpty())
        co_return readAnswer(store, changes, stored);
    PreferenceStore &prefs = PreferenceStore::instance();
    if (!prefs.contains(kLegacyPreference))
        co_return readAnswer(store, changes, std::nullopt);
    const QString legacy = prefs.string(kLegacyPreference);
    if (legacy.isEmpty()) {
        prefs.remove(kLegacyPreference);
        co_return readAnswer(store, changes, QString());
    }
    try {
        co_await store->write(kSecureKey, legacy);
    } catch (...) {
        // The plain copy must not outlive this read, even when the move failed.
        prefs.remove(kLegacyPreference);
        throw;
    }
    prefs.remove(kLegacyPreference);
    co_return readAnswer(store, changes, legacy);
}

QCoro::Task<void> AdminTokenStore::write(QString token)
{
    // Unknown until the store has answered: a failed write may or may not have landed.
    known().valid = false;
    const quint64 mine = ++known().changes;
    SecureStore *store = co_await SecureStore::instance();
    co_await store->write(kSecureKey, token);
    if (known().changes == mine)
        remember(store, token);
    PreferenceStore::instance().remove(kLegacyPreference);
}

QCoro::Task<void> AdminTokenStore::remove()
{
    PreferenceStore::instance().remove(kLegacyPreference);
    known().valid = false;
    const quint64 mine = ++known().changes;
    SecureStore *store = co_await SecureStore::instance();
    co_await store->remove(kSecureKey);
    if (store->available() && known().changes == mine)
        remember(store, std::nullopt);
}

bool AdminTokenStore::isUsable(const QString &token)
{
    return token.size() >= 50 && token.contains(QLatin1Char('.'));
}

const QString AdminTokenStore::kNotKeptMessage = QStringLiteral(
    "ذخیره\u200Cسازی امن دستگاه در دسترس نیست. تنظیمات امنیتی دستگاه را بررسی کرده و برنامه را "
    "دوباره باز کنید.");

namespace {
// The newest live session of the administrator in an active-sessions reply, if any.
QString newestSessionOf(const QVariantMap &reply, const QString &adminId)
{
    const QVariantList sessions =
        reply.value(QStringLiteral("data")).toMap().value(QStringLiteral("sessions")).toList();
    QString id;
    QDateTime newest;
    for (const QVariant &item : sessions) {
        const QVariantMap s = item.toMap();
        if (s.value(QStringLiteral("admin_id")).toString() != adminId ||
            !s.value(QStringLiteral("is_active")).toBool())
            continue;
        const QDateTime at = IsoDateTime::parse(s.value(QStringLiteral("login_at")).toString())
                                 .value_or(QDateTime());
        if (id.isEmpty() || (at.isValid() && at > newest)) {
            id = s.value(QStringLiteral("id")).toString();
            newest = at;
        }
    }
    return id;
}
} // namespace

QCoro::Task<void> AdminTokenStore::keepOrEnd(QString token, QString adminId)
{
    std::exception_ptr refused;
    try {
        co_await write(token);
        co_return;
    } catch (...) {
        refused = std::current_exception();
    }
    // Best effort: the refusal is what the caller reports, whatever the service answers here.
    if (!adminId.isEmpty()) {
        const QVariantMap active = co_await AdminApiService::getActiveSessions(token);
        const QString session = newestSessionOf(active, adminId);
        if (!session.isEmpty())
            co_await AdminApiService::terminateSession(session, token);
    }
    std::rethrow_exception(refused);
}

} // namespace admin
