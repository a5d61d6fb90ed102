// The sign-in state of this installation: nobody, an accountant or a client. The constructor
// restores the previous sign-in from the stored token and profile (the accountant's profile
// fetch bounded by 5 s on the process clock); sign-in, two-factor completion, registration
// and sign-out change it and notify through changed(). None of the operations throws to a
// screen (enhancedLogout excepted, when even the local clean-up fails); failures leave a text
// in errorMessage().
//
// Neighbours that sign-in must tell are reached through Hooks, which the application root
// fills: the sync coordinator, the app lock (its record of the accountant is erased at
// sign-out) and the holders of two-factor secrets (cleared at sign-out and when another
// account signs in). A hook left empty is skipped.
#pragma once

#include "models/accountant_profile.h"
#include "models/client_accountant_info.h"
#include "models/client_profile.h"
#include "models/login_result.h"
#include "sync/e2ee_client_access_service.h"
#include "utils/async_completion.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class PreferenceStore;

// Where the home route sends the current sign-in state.
enum class HomeDestination { loading, signIn, accountantDashboard, pendingApproval, clientHome };

class AuthProvider : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        // The sync coordinator: an accountant is signed in / nobody who may sync is.
        std::function<void()> syncAuthenticated;
        std::function<void()> syncLoggedOut;
        // Erases this device's app-lock record of the accountant and resets the lock
        // controller to nobody.
        std::function<QCoro::Task<void>(QString accountantId)> eraseAppLock;
        // Forgets two-factor secrets and backup codes held in memory.
        std::function<void()> clearSessionSecrets;
    };

    // Starts the restore at once. e2ee: the erase of a leftover encrypted-client enrolment
    // (the production service when none is given).
    explicit AuthProvider(Hooks hooks = {},
                          std::unique_ptr<E2eeClientAccessService> e2ee = nullptr,
                          QObject *parent = nullptr);
    ~AuthProvider() override;

    void setHooks(Hooks hooks);

    const std::optional<QString> &token() const { return m_token; }
    const std::optional<QString> &userType() const { return m_userType; }
    // The signed-in profile as the service sent it (an accountant's with "access_level" and
    // "status" normalised); kept whole because the session store writes it back as it came.
    const std::optional<QVariantMap> &profile() const { return m_profile; }
    // The signed-in accountant's record, read once where the profile entered; nothing for a
    // client or nobody.
    const std::optional<AccountantProfile> &accountant() const { return m_accountant; }
    // The signed-in client's record, read once where the profile entered; nothing for an
    // accountant or nobody.
    const std::optional<ClientProfile> &client() const { return m_client; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // The service's code of the last refused client sign-in, when it sent one as text.
    const std::optional<QString> &errorCode() const { return m_errorCode; }
    // The signed-in client's accountant, as fetchAccountantInfo last read it.
    const std::optional<ClientAccountantInfo> &clientAccountantInfo() const
    {
        return m_clientAccountantInfo;
    }
    bool isInitialized() const { return m_initialized; }
    bool isAccountant() const;
    bool isClient() const;
    // Restored, a profile, a non-empty token and a known user type.
    bool isLoggedIn() const;
    // The page the home route shows. An accountant whose status is not "active" gets the
    // pending-approval page, as after signing in, not the dashboard.
    HomeDestination homeDestination() const;

    // Resolves when the start-up restore has ended (at once when it has).
    QCoro::Task<void> whenInitialized();

    QCoro::Task<LoginResult> accountantLogin(QString phoneNumber, QString password);
    QCoro::Task<bool> clientLogin(QString userName, QString password);
    QCoro::Task<LoginResult> verifyAccountant2FA(QString userId, QString code,
                                                 QString challengeToken);
    QCoro::Task<bool> accountantRegister(QVariantMap form);

    // The full sign-out of the dashboards: enhancedLogout.
    QCoro::Task<void> logout();
    QCoro::Task<void> enhancedLogout();
    QCoro::Task<bool> logoutCurrentSession();
    QCoro::Task<void> localLogout();

    QCoro::Task<void> fetchAccountantInfo();
    // The accountant's profile with the entries of data added or replaced; stored, notified.
    void updateAccountantUserData(const QVariantMap &data);
    // After two-step sign-in is switched off: the held profile says so until the next sign-in
    // or profile load; nothing is stored and nobody is told (the service holds the truth).
    void forgetTwoFactorInMemory();

    // The preference's text as a JSON object; nothing when absent, blank or no object.
    static std::optional<QVariantMap> readStoredProfile(const PreferenceStore &prefs,
                                                        const QString &key);
    // "access_level" and "status" trimmed and lower-cased; throws WorkspaceIdentityException
    // when the record names no workspace.
    static QVariantMap normalizeAccountant(const QVariantMap &accountant);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> loadToken();
    // The success path shared by sign-in, two-factor completion and registration.
    QCoro::Task<void> completeAccountantSignIn(QString token, QVariantMap profile);
    void forgetSecretsIfAccountChanges(const QString &userType, const QVariantMap &profile);
    void clearHighAssurance();
    void signalLoggedOut();
    void clearSecrets();
    static QString accountIdOf(const QVariantMap &profile);
    // Every change of the held profile goes here, so the accountant's or the client's record
    // never lags it.
    void holdProfile(std::optional<QVariantMap> profile, bool accountant);

    Hooks m_hooks;
    std::unique_ptr<E2eeClientAccessService> m_e2ee;
    std::optional<QString> m_token;
    std::optional<QString> m_userType;
    std::optional<QVariantMap> m_profile;
    std::optional<AccountantProfile> m_accountant;
    std::optional<ClientProfile> m_client;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_errorCode;
    bool m_initialized = false;
    std::optional<ClientAccountantInfo> m_clientAccountantInfo;
    AsyncCompletion<void> m_restored;
};
