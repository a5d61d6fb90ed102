// Keeps credentials out of the outbox. A payload that names a password, PIN, token, key or
// secret is refused before anything is written; the client's password verifier may travel
// under "password_hash" until the server has answered, after which payloads are stored
// redacted (every credential key, "password_hash" included, dropped at any depth).
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace OutboxCredentials {

// Whether a key names a credential; "password_hash" counts only when includePasswordHash.
bool isCredentialKey(const QString &key, bool includePasswordHash);

// Throws std::invalid_argument("Plaintext credentials cannot be written to the outbox.") when
// any map at any depth of value (maps inside lists included) has a credential key other than
// "password_hash".
void rejectPlaintextCredentials(const QVariant &value);

// A deep copy without any credential key, "password_hash" included.
// Both walks throw std::invalid_argument for nesting deeper than JsonCodec::MaxEncodeDepth,
// which no decoded document reaches.
QVariantMap redactCredentials(const QVariantMap &payload);

inline constexpr const char *kRefusalMessage =
    "Plaintext credentials cannot be written to the outbox.";

} // namespace OutboxCredentials
