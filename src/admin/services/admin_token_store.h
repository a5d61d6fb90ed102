// The administrator's bearer token: kept in the secure key store; a token that an earlier
// version left in the preference store is moved there on the first read, and the plain copy
// goes whatever happens to the move.
#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace admin {

class AdminTokenStore
{
public:
    AdminTokenStore() = delete;

    static inline const QString kSecureKey = QStringLiteral("admin_auth_token_v1");
    static inline const QString kLegacyPreference = QStringLiteral("admin_token");

    // The stored token; nothing when none is stored. Key-store failures are thrown.
    static QCoro::Task<std::optional<QString>> read();
    static QCoro::Task<void> write(QString token);
    static QCoro::Task<void> remove();
    // The token for a request's header: this process's copy of what it last read or wrote
    // (a key-store round trip per request held every page back), else read().
    static QCoro::Task<std::optional<QString>> forRequest();

    // The one rule for a token worth sending or restoring: at least 50 characters and a ".".
    static bool isUsable(const QString &token);

    // What a sign-in says when the key store refused its token.
    static const QString kNotKeptMessage;
    // Writes a fresh sign-in's token; when the key store refuses it, ends that sign-in's
    // session on the service with the token itself (the newest live session of adminId), so
    // no unusable session stays open there, and throws the store's failure after.
    static QCoro::Task<void> keepOrEnd(QString token, QString adminId);
};

} // namespace admin
