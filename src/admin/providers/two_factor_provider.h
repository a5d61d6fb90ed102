// The administrator's two-factor state: whether it is on, a set-up in progress, the check of
// a first code or of a sign-in code, new backup codes and switching it off. One instance for
// the run; its contents belong to the administrator signed in and are emptied at sign-out
// (clearForSignOut), after which a late answer of the previous administrator is dropped.
//
// No operation throws: each ends with its busy flag cleared, its error text set (the
// service's "message" or a fixed Persian text) and changed() emitted. Flags and errors change
// through setters that notify only when the value differs.
#pragma once

#include "models/two_factor_models.h"
#include "providers/two_factor_setup_state.h"
#include "providers/two_factor_verification_state.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

namespace admin {

class TwoFactorProvider : public TwoFactorSetupState
{
    Q_OBJECT
public:
    static inline const QString kStatusFailed =
        QStringLiteral("خطا در دریافت وضعیت احراز هویت دو مرحله\u200Cای");
    static inline const QString kSetupFailed =
        QStringLiteral("خطا در راه\u200Cاندازی احراز هویت دو مرحله\u200Cای");
    static inline const QString kVerifyFailed =
        QStringLiteral("خطا در تأیید احراز هویت دو مرحله\u200Cای");
    static inline const QString kInvalidCode = QStringLiteral("کد تأیید نامعتبر است");
    static inline const QString kLoginVerifyFailed =
        QStringLiteral("خطا در تأیید ورود با احراز هویت دو مرحله\u200Cای");
    static inline const QString kRegenerateFailed =
        QStringLiteral("خطا در ایجاد کدهای پشتیبان جدید");
    static inline const QString kDisableFailed =
        QStringLiteral("خطا در غیرفعال\u200Cسازی احراز هویت دو مرحله\u200Cای");

    explicit TwoFactorProvider(QObject *parent = nullptr);

    // The second sign-in step of an administrator, checked through the holder, which stores
    // the session; leaves for "/admin-dashboard" 300 ms later.
    static TwoFactorVerificationState::Sources signInSources(TwoFactorProvider *holder);

    const std::optional<TwoFactorSetup> &setupData() const override { return m_setupData; }
    bool isLoading() const { return m_isLoading; }
    bool isSettingUp() const override { return m_isLoading; }
    const std::optional<QString> &setupError() const override { return m_setupError; }
    bool isVerifying() const override { return m_isVerifying; }
    const std::optional<QString> &verificationError() const override
    {
        return m_verificationError;
    }
    const std::optional<QStringList> &backupCodes() const override { return m_backupCodes; }
    const std::optional<TwoFactorStatus> &twoFactorStatus() const { return m_status; }
    bool isStatusLoading() const { return m_isStatusLoading; }
    const std::optional<QString> &statusError() const { return m_statusError; }
    bool isDisabling() const { return m_isDisabling; }
    bool isRegeneratingCodes() const { return m_isRegeneratingCodes; }
    const std::optional<QString> &managementError() const { return m_managementError; }

    // Runs load2FAStatus once control is back in the event loop.
    void initialize2FAStatus();
    QCoro::Task<bool> load2FAStatus();
    QCoro::Task<bool> setupTwoFactor(QString userId, QString email) override;
    QCoro::Task<TwoFactorVerificationResult> verifyTwoFactorSetup(QString userId,
                                                                  QString code) override;
    // True when the sign-in was completed: the token and the administrator record are stored.
    QCoro::Task<bool> verifyTwoFactorLogin(QString userId, QString code, QString twoFaToken);
    QCoro::Task<std::optional<QStringList>> regenerateBackupCodes(QString userId);
    QCoro::Task<bool> disableTwoFactor(QString userId);
    void clearSetupError() override;

    // Forgets set-up data, backup codes, the status and every error text.
    void clearForSignOut();

private:
    template <typename T> void assign(T &field, const T &value);

    std::optional<TwoFactorSetup> m_setupData;
    bool m_isLoading = false;
    std::optional<QString> m_setupError;
    bool m_isVerifying = false;
    std::optional<QString> m_verificationError;
    std::optional<QStringList> m_backupCodes;
    std::optional<TwoFactorStatus> m_status;
    bool m_isStatusLoading = false;
    std::optional<QString> m_statusError;
    bool m_isDisabling = false;
    bool m_isRegeneratingCodes = false;
    std::optional<QString> m_managementError;
    // Raised at every sign-out; an answer begun before it stores nothing.
    quint64 m_generation = 0;
};

} // namespace admin
