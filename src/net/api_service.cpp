// The shared frame of ApiService: token cache and its load, headers and the request helper
// (the failure texts are utils/service_reply.h). The operations themselves are in
// api_service_endpoints.cpp.
#include "net/api_service.h"

#include "config/app_config.h"
#include "local/device_identity_service.h"
#include "net/http_transport.h"
#include "platform/preference_store.h"
#include "security/secure_store.h"
#include "utils/async_completion.h"
#include "utils/json_codec.h"
#include "utils/owned_task.h"

#include <QCoreApplication>

#include <QUrl>

#include <memory>
#include <stdexcept>

namespace {

const QString kTokenKey = QStringLiteral("auth_token_v1");
// An older place of the token in the ordinary preferences. It is read during a load, which moves a
// token found there to the secure store.
const QString kLegacyTokenPreference = QStringLiteral("token");

// The token of the signed-in accountant or client; nullopt when nothing is cached.
std::optional<QString> g_token;
// The token load while it runs. Its generation tells a finished load whether it is still
// the one on record.
std::optional<AsyncCompletion<void>> g_pendingLoad;
quint64 g_loadGeneration = 0;

// The secure store wins: the legacy preference is used when the store holds no token or an empty
// one. It is written to the store before it is removed, so a write that throws loses nothing.
QCoro::Task<void> loadToken()
{
    PreferenceStore &prefs = PreferenceStore::instance();
    SecureStore *store = co_await SecureStore::instance();
    g_token = co_await store->read(kTokenKey);
    const QString legacy = prefs.string(kLegacyTokenPreference);
    if ((!g_token || g_token->isEmpty()) && !legacy.isEmpty()) {
        co_await store->write(kTokenKey, legacy);
        g_token = legacy;
    }
    // Only a completed load drops the older copy; a failed one leaves it for the next try.
    prefs.remove(kLegacyTokenPreference);
}

// Catches whatever loadToken throws and hands it to the completion, where the waiting callers get
// it. The record of the running load is cleared before the end is reported, so a call made after
// that starts a new load and does not join a finished one.
QCoro::Task<void> runLoad(AsyncCompletion<void> completion, quint64 generation)
{
    std::exception_ptr error;
    try {
        co_await loadToken();
    } catch (...) {
        error = std::current_exception();
    }
    // Example: a load starts as 1, resetForTesting raises the number to 2 and the next load gets
    // 3. When load 1 ends, 1 differs from 3 and the record of load 3 stays.
    if (generation == g_loadGeneration)
        g_pendingLoad.reset();
    if (error)
        completion.setError(error);
    else
        completion.setValue();
}

AsyncCompletion<void> startTokenLoad()
{
    if (g_pendingLoad)
        return *g_pendingLoad;
    AsyncCompletion<void> completion;
    // Recorded before the task starts: if runLoad ended at once, a record made afterwards would
    // keep a finished load for later callers to join.
    g_pendingLoad = completion;
    const quint64 generation = ++g_loadGeneration;
    // The completion reports its end.
    OwnedTask::start(QCoreApplication::instance(), runLoad(completion, generation), "runLoad");
    return completion;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Token

QCoro::Task<void> ApiService::initialize()
{
    const AsyncCompletion<void> load = startTokenLoad();
    co_await load; // rethrows the load's error
}

QCoro::Task<std::optional<QString>> ApiService::getStoredToken()
{
    // Tests for "nothing cached", not for an empty text. When the load finds no token the cache
    // stays unset, and the next call loads again.
    if (!g_token)
        co_await initialize();
    // A copy: co_return of the global itself would move out of the cache.
    const std::optional<QString> token = g_token;
    co_return token;
}

QCoro::Task<void> ApiService::setToken(QString token)
{
    // The cache is set before the first wait, so the new token is in use in memory even if the
    // store then throws. The legacy preference goes after the write has succeeded.
    g_token = token;
    SecureStore *store = co_await SecureStore::instance();
    co_await store->write(kTokenKey, token);
    PreferenceStore::instance().remove(kLegacyTokenPreference);
}

QCoro::Task<void> ApiService::clearToken()
{
    g_token.reset();
    PreferenceStore &prefs = PreferenceStore::instance();
    // The legacy copy has to go too, or the next load would find the store empty and bring the old
    // token back.
    prefs.remove(kLegacyTokenPreference);
    SecureStore *store = co_await SecureStore::instance();
    co_await store->remove(kTokenKey);
    prefs.remove(QStringLiteral("accountant"));
    prefs.remove(QStringLiteral("client"));
}

QCoro::Task<QMap<QString, QString>> ApiService::authenticatedHeaders()
{
    QString token = g_token.value_or(QString());
    if (token.isEmpty()) {
        const std::optional<QString> stored = co_await getStoredToken();
        token = stored.value_or(QString());
    }
    const QString deviceId = co_await DeviceIdentityService::getDeviceId();
    QMap<QString, QString> headers;
    headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    headers.insert(QStringLiteral("X-Accountant-Device-Id"), deviceId);
    // Without a token the request still goes out, just without this header; the answer is left to
    // the service.
    if (!token.isEmpty())
        headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
    co_return headers;
}

void ApiService::resetForTesting()
{
    g_token.reset();
    g_pendingLoad.reset();
    ++g_loadGeneration;
}

// ---------------------------------------------------------------------------------------
// Request frame

QVariant ApiService::Answer::json() const
{
    return JsonCodec::decode(body, orderedKeys);
}

QVariantMap ApiService::Answer::object() const
{
    const QVariant value = json();
    if (value.typeId() != QMetaType::QVariantMap)
        throw std::invalid_argument("FormatException: the answer is not a JSON object");
    return value.toMap();
}

QString ApiService::pathSegment(const QString &id)
{
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        throw std::invalid_argument("ArgumentError: not a usable id for a URL path");
    // For example "a/b?c" becomes "a%2Fb%3Fc" and stays one segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QCoro::Task<ApiService::Answer> ApiService::send(QByteArray method, QString path,
                                                 HeaderMode headerMode, Query query,
                                                 std::optional<QVariant> body)
{
    QMap<QString, QString> headers;
    if (headerMode == HeaderMode::Authenticated)
        headers = co_await authenticatedHeaders();
    else
        headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));

    // The path is appended as it is: it must start with "/", and ids in it must already have gone
    // through pathSegment.
    QUrl url(AppConfig::apiHost() + QStringLiteral("/api") + path);
    if (!query.isEmpty()) {
        QStringList pairs;
        for (const auto &[key, value] : query) {
            // Keys and values are encoded before they are joined, so a value "a&b=c" goes out as
            // "a%26b%3Dc" and cannot add a parameter of its own.
            pairs.append(QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                         QString::fromLatin1(QUrl::toPercentEncoding(value)));
        }
        url.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
    }
    std::optional<QByteArray> payload;
    if (body)
        payload = JsonCodec::encode(*body);
    // The status is not judged here: an error status comes back as an ordinary Answer, and the
    // caller decides what it means.
    const HttpResponse response = co_await HttpTransport::send(method, url, headers, payload);
    co_return Answer{response.status, response.body};
}
