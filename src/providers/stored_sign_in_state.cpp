/*
 * Restores the stored sign-in once, from the constructor, and announces it with changed(). The
 * token comes first, then the user type, which is also the key of the profile to read. Until that
 * ends, isLoggedIn() answers false.
 */
#include "providers/stored_sign_in_state.h"

#include "platform/preference_store.h"
#include "services/api_service.h"
#include "utils/json_codec.h"

#include <QPointer>

StoredSignInState::StoredSignInState(QObject *parent) : QObject(parent)
{
    // Not awaited: the restore runs on by itself, and its QPointer stops it if the object is
    // destroyed first.
    restore();
}

StoredSignInState::~StoredSignInState() = default;

bool StoredSignInState::isLoggedIn() const
{
    return m_initialized && m_profile.has_value() && !m_token.isEmpty() &&
           (isAccountant() || isClient());
}

std::optional<QVariantMap> StoredSignInState::readStoredProfile(const QString &key)
{
    const QString text = PreferenceStore::instance().string(key);
    if (text.trimmed().isEmpty())
        return std::nullopt;
    try {
        const QVariant parsed = JsonCodec::decode(text.toUtf8());
        if (parsed.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        return parsed.toMap();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QCoro::Task<void> StoredSignInState::restore()
{
    QPointer self(this);
    // Results gather in locals and reach the members together at the end, so the getters do not
    // show a half-restored sign-in.
    QString token;
    QString userType;
    std::optional<QVariantMap> profile;
    try {
        const std::optional<QString> stored = co_await ApiService::getStoredToken();
        if (!self)
            co_return;
        token = stored.value_or(QString());
        userType = PreferenceStore::instance().string(QStringLiteral("userType"));
        // Only the two known user types are used as a profile key; otherwise the profile stays
        // empty and isLoggedIn() false.
        if (!token.isEmpty() && (userType == QLatin1String("accountant") ||
                                 userType == QLatin1String("client")))
            profile = readStoredProfile(userType);
    } catch (const std::exception &) {
        // A secure store that cannot be read counts as nobody signed in.
        if (!self)
            co_return;
        token.clear();
        profile.reset();
    }
    m_token = token;
    m_userType = userType;
    m_profile = profile;
    m_initialized = true;
    Q_EMIT changed();
}
