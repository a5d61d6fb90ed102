#include "local/repos/outbox_credentials.h"

#include <QSet>
#include <QVariantList>

#include <stdexcept>

namespace {

const QSet<QString> &exactKeys()
{
    static const QSet<QString> keys{
        "password",      "passphrase",    "passcode",        "pin",          "pin_code",
        "private_key",   "secret_key",    "client_secret",   "api_key",      "seed",
        "mnemonic",      "recovery_phrase", "access_token",  "refresh_token", "oauth_token",
        "id_token",      "bearer_token",  "authorization",   "cookie",       "session",
        "session_token", "database_key",  "db_key",          "sqlcipher_key", "backup_key"};
    return keys;
}

bool isList(const QVariant &v)
{
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
}

bool isMap(const QVariant &v)
{
    return v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantHash;
}

QVariantMap asMap(const QVariant &v)
{
    if (v.typeId() == QMetaType::QVariantHash) {
        QVariantMap map;
        const QVariantHash hash = v.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    return v.toMap();
}

QVariant redactValue(const QVariant &value)
{
    if (isMap(value))
        return OutboxCredentials::redactCredentials(asMap(value));
    if (isList(value)) {
        QVariantList out;
        for (const QVariant &item : value.toList())
            out.append(redactValue(item));
        return out;
    }
    return value;
}

} // namespace

namespace OutboxCredentials {

bool isCredentialKey(const QString &key, bool includePasswordHash)
{
    QString k = key.toLower();
    k.replace(QLatin1Char('-'), QLatin1Char('_'));
    if (k == QLatin1String("password_hash"))
        return includePasswordHash;
    if (exactKeys().contains(k))
        return true;
    if (k.contains(QLatin1String("password")))
        return true;
    for (const char *suffix : {"_private_key", "_token", "_secret", "_api_key", "_access_key"}) {
        if (k.endsWith(QLatin1String(suffix)))
            return true;
    }
    return false;
}

void rejectPlaintextCredentials(const QVariant &value)
{
    if (isMap(value)) {
        const QVariantMap map = asMap(value);
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (isCredentialKey(it.key(), false))
                throw std::invalid_argument(kRefusalMessage);
            rejectPlaintextCredentials(it.value());
        }
    } else if (isList(value)) {
        for (const QVariant &item : value.toList())
            rejectPlaintextCredentials(item);
    }
}

QVariantMap redactCredentials(const QVariantMap &payload)
{
    QVariantMap out;
    for (auto it = payload.cbegin(); it != payload.cend(); ++it) {
        if (isCredentialKey(it.key(), true))
            continue;
        out.insert(it.key(), redactValue(it.value()));
    }
    return out;
}

} // namespace OutboxCredentials
