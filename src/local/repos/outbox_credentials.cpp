/*
 * Judges a payload entry by its key alone and applies that one test in two walks over nested maps
 * and lists. One walk throws at the first credential key, the other builds a copy without such
 * keys. They differ on "password_hash": the refusing walk lets it pass, the redacting walk drops
 * it. Both count depth from 0 at the outermost value and add one for each level.
 */
#include "local/repos/outbox_credentials.h"

#include "utils/json_codec.h"

#include <QSet>
#include <QVariantList>

#include <stdexcept>
#include <string>

namespace {

const QSet<QString> &exactKeys()
{
    static const QSet<QString> keys{
        "password",      "passphrase",      "passcode",      "pin",           "pin_code",
        "private_key",   "secret_key",      "client_secret", "api_key",       "seed",
        "mnemonic",      "recovery_phrase", "access_token",  "refresh_token", "oauth_token",
        "id_token",      "bearer_token",    "authorization", "cookie",        "session",
        "session_token", "database_key",    "db_key",        "sqlcipher_key", "backup_key"};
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

// Payloads come from outside (pulled operations), so the walks below stop at the depth the
// JSON codec could still write back instead of recursing without end.
void checkDepth(int depth)
{
    // The outermost map has depth 0, so the deepest map or list accepted is at MaxEncodeDepth - 1.
    // Plain values are not checked.
    if (depth >= JsonCodec::MaxEncodeDepth)
        throw std::invalid_argument("Outbox payload nested deeper than " +
                                    std::to_string(JsonCodec::MaxEncodeDepth) + " levels");
}

QVariantMap redactMap(const QVariantMap &payload, int depth);

QVariant redactValue(const QVariant &value, int depth)
{
    if (isMap(value))
        return redactMap(asMap(value), depth);
    if (isList(value)) {
        checkDepth(depth);
        QVariantList out;
        for (const QVariant &item : value.toList())
            out.append(redactValue(item, depth + 1));
        return out;
    }
    return value;
}

QVariantMap redactMap(const QVariantMap &payload, int depth)
{
    checkDepth(depth);
    QVariantMap out;
    for (auto it = payload.cbegin(); it != payload.cend(); ++it) {
        // A dropped key takes its whole value with it. That value is not walked, so its nesting
        // cannot raise the depth error.
        if (OutboxCredentials::isCredentialKey(it.key(), true))
            continue;
        out.insert(it.key(), redactValue(it.value(), depth + 1));
    }
    return out;
}

void rejectIn(const QVariant &value, int depth)
{
    if (isMap(value)) {
        checkDepth(depth);
        const QVariantMap map = asMap(value);
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // The key decides before its value is looked at, so a credential key with a null or
            // empty value is refused too.
            if (OutboxCredentials::isCredentialKey(it.key(), false))
                throw std::invalid_argument(OutboxCredentials::kRefusalMessage);
            rejectIn(it.value(), depth + 1);
        }
    } else if (isList(value)) {
        checkDepth(depth);
        for (const QVariant &item : value.toList())
            rejectIn(item, depth + 1);
    }
}

} // namespace

namespace OutboxCredentials {

bool isCredentialKey(const QString &key, bool includePasswordHash)
{
    QString k = key.toLower();
    // Spelling is levelled before any comparison: "Client-Secret" is looked up as "client_secret".
    k.replace(QLatin1Char('-'), QLatin1Char('_'));
    // Has to come before the "password" search below, which would match this key as well and
    // ignore the flag. Only the exact name is exempt: "old_password_hash" goes on and counts as a
    // credential.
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
    rejectIn(value, 0);
}

QVariantMap redactCredentials(const QVariantMap &payload)
{
    return redactMap(payload, 0);
}

} // namespace OutboxCredentials
