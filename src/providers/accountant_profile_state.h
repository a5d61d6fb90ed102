// The accountant's profile page apart from its widgets: the record shown (the service's, else
// the signed-in profile), the loading view, and the acts that change the account (details, the
// receipt unit, the password, switching two-factor sign-in off, new backup codes). A screen
// owns one and redraws on changed(); it dies with the screen, so an answer that arrives later
// is dropped. Only the newest profile load changes the record.
//
// Acts answer a PageOutcome; those that reload the record afterwards tell it first (the
// screen's message bar shows it while the reload runs), then end after the reload.
#pragma once

#include "models/accountant_profile.h"
#include "models/reply.h"
#include "providers/page_outcome.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AuthProvider;
class TwoFactorProvider;

// New backup codes, with the outcome of asking for them.
struct BackupCodesOutcome : PageOutcome
{
    QStringList codes;
};

class AccountantProfileState : public QObject
{
    Q_OBJECT
public:
    // Where the record and the acts go: the service (its answers read as they arrive), the
    // signed-in profile and the two-factor holder, or a test's script. The two-factor
    // functions may be empty (no holder).
    struct Sources
    {
        std::function<QCoro::Task<Reply<AccountantProfile>>()> profile;
        // The body: the six details under their keys.
        std::function<QCoro::Task<Reply<Done>>(QVariantMap)> update;
        // Agreed with the unit the service kept.
        std::function<QCoro::Task<Reply<qlonglong>>(qlonglong)> receiptScale;
        std::function<QCoro::Task<Reply<Done>>(QString, QString)> changePassword;
        std::function<std::optional<AccountantProfile>()> signedInProfile;
        // Merges a record into the signed-in profile (stored and announced there).
        std::function<void(AccountantProfile)> rememberProfile;
        // Marks two-step sign-in off in the signed-in profile, in memory only.
        std::function<void()> forgetSignedInTwoFactor;
        std::function<QCoro::Task<bool>(QString)> disableTwoFactor;
        std::function<QCoro::Task<std::optional<QStringList>>(QString)> regenerateBackupCodes;
        // The two-factor holder's last error and the codes it holds.
        std::function<std::optional<QString>()> twoFactorError;
        std::function<std::optional<QStringList>()> heldBackupCodes;

        static Sources standard(AuthProvider *auth, TwoFactorProvider *twoFactor);
    };

    explicit AccountantProfileState(Sources sources, QObject *parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isInitialized() const { return m_initialized; }
    bool hasFinishedFirstLoads() const { return m_firstLoadsDone; }
    const std::optional<AccountantProfile> &accountantData() const { return m_data; }
    // The record shown: the loaded one, else the signed-in profile.
    std::optional<AccountantProfile> shownProfile() const;
    std::optional<AccountantProfile> signedInProfile() const;
    // The codes the two-factor holder keeps from this run (empty when none).
    QStringList heldBackupCodes() const;
    int generation() const { return m_generation; }

    // The start: the signed-in profile is shown at once when there is one (answers whether it
    // was); finishFirstLoads marks the end of the first profile and device loads.
    bool showSignedInProfile();
    void finishFirstLoads();

    // Loads the record; a failure of any kind falls back to the signed-in profile, silently.
    QCoro::Task<void> load(bool showLoading = true);
    // Sends the six details with the changes over them, then reloads; a save never blanks
    // what the service holds, so without a record from it one is asked for first.
    QCoro::Task<PageOutcome> save(QVariantMap changes, PageTell tell);
    QCoro::Task<PageOutcome> saveReceiptScale(qlonglong unit);
    QCoro::Task<PageOutcome> changePassword(QString current, QString next);
    // Both check the password first ("no_profile" without a signed-in profile or a two-factor
    // holder, "wrong_password", "network" with the client's own text), then ask the holder
    // ("refused" with its error as the message). Disabling reloads the record after telling.
    QCoro::Task<PageOutcome> disableTwoFactor(QString password, PageTell tell);
    QCoro::Task<BackupCodesOutcome> regenerateBackupCodes(QString password);

Q_SIGNALS:
    void changed();

private:
    void setLoading(bool loading);
    // The accountant's id once the service confirmed the password, the loading view on;
    // otherwise the refusal, the loading view off.
    QCoro::Task<std::pair<std::optional<QString>, PageOutcome>> confirmPassword(QString password);

    Sources m_sources;
    bool m_loading = false;
    bool m_initialized = false;
    bool m_firstLoadsDone = false;
    std::optional<AccountantProfile> m_data;
    // The last record the service answered; saves build their body from it.
    std::optional<AccountantProfile> m_serviceRecord;
    int m_generation = 0;
};
