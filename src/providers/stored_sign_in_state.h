// Who is signed in on this installation, as far as the stored sign-in says: the token in the
// secure store, the preference "userType" and the profile stored under "accountant" or
// "client". It only restores; signing in and out belong to the full sign-in holder, which
// takes this one's place in the root's registry (app/app_state.h) with the same getters.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>

class StoredSignInState : public QObject
{
    Q_OBJECT
public:
    // Starts restoring at once; isInitialized() turns true when done, failed or not.
    explicit StoredSignInState(QObject *parent = nullptr);
    ~StoredSignInState() override;

    bool isInitialized() const { return m_initialized; }
    // Restored, with a profile, a non-empty token and the user type "accountant" or "client".
    bool isLoggedIn() const;
    QString userType() const { return m_userType; }
    bool isAccountant() const { return m_userType == QLatin1String("accountant"); }
    bool isClient() const { return m_userType == QLatin1String("client"); }
    const std::optional<QVariantMap> &profile() const { return m_profile; }

    // The stored record under key parsed as a JSON object; nothing when absent, blank,
    // unparsable or not an object.
    static std::optional<QVariantMap> readStoredProfile(const QString &key);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> restore();

    bool m_initialized = false;
    QString m_token;
    QString m_userType;
    std::optional<QVariantMap> m_profile;
};
