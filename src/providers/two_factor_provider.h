// The accountant's two-factor state: set-up (the key and its QR image), the confirmation of
// the set-up with a first code (which yields the backup codes), new backup codes and
// switching two-factor sign-in off. One instance lives as long as the root; the set-up screen,
// the profile screen's two-factor settings and the sign-in verification screen read it.
//
// No operation throws: every failure ends with its busy flag cleared, an error text stored
// (the service's "message" or a fixed Persian text) and changed() emitted. Each flag and
// error changes through its own setter, which notifies only when the value differs; every
// operation notifies once more when it ends.
//
// The set-up data and the backup codes stay until the next operation replaces them, except
// that clearSessionSecrets() (called at sign-out and when another account signs in) forgets
// them, and an answer that arrives after that is dropped.
#pragma once

#include "models/two_factor_models.h"
#include "providers/two_factor_setup_state.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

class TwoFactorProvider : public TwoFactorSetupState
{
    Q_OBJECT
public:
    static inline const QString kSetupFailed =
        QStringLiteral("خطا در راه\u200Cاندازی احراز هویت دو مرحله\u200Cای");
    static inline const QString kVerifyFailed =
        QStringLiteral("خطا در تأیید احراز هویت دو مرحله\u200Cای");
    static inline const QString kRegenerateFailed =
        QStringLiteral("خطا در ایجاد کدهای پشتیبان جدید");
    static inline const QString kDisableFailed =
        QStringLiteral("خطا در غیرفعال\u200Cسازی احراز هویت دو مرحله\u200Cای");

    explicit TwoFactorProvider(QObject *parent = nullptr);

    const std::optional<TwoFactorSetup> &setupData() const override { return m_setupData; }
    bool isSettingUp() const override { return m_isSettingUp; }
    const std::optional<QString> &setupError() const override { return m_setupError; }
    bool isVerifying() const override { return m_isVerifying; }
    const std::optional<QString> &verificationError() const override
    {
        return m_verificationError;
    }
    std::optional<QString> verificationErrorCode() const override { return m_verificationErrorCode; }
    const std::optional<QStringList> &backupCodes() const override { return m_backupCodes; }
    bool isDisabling() const { return m_isDisabling; }
    bool isStatusLoading() const { return m_isStatusLoading; }
    const std::optional<QString> &statusError() const { return m_statusError; }

    // True when the set-up data arrived. email: the contact sent as "email".
    QCoro::Task<bool> setupTwoFactor(QString userId, QString email) override;
    QCoro::Task<TwoFactorVerificationResult> verifyTwoFactorSetup(QString userId,
                                                                  QString code) override;
    // The new codes, or nothing on failure.
    QCoro::Task<std::optional<QStringList>> regenerateBackupCodes(QString userId);
    QCoro::Task<bool> disableTwoFactor(QString userId);
    void clearSetupError() override;

    // Forgets the key, its QR image and the backup codes held in memory.
    void clearSessionSecrets();

private:
    void setSetupLoading(bool value);
    void setSetupError(const std::optional<QString> &value);
    void setVerifying(bool value);
    void setVerificationError(const std::optional<QString> &value);
    void setDisabling(bool value);
    void setStatusLoading(bool value);
    void setStatusError(const std::optional<QString> &value);
    template <typename T> void assign(T &field, const T &value);

    std::optional<TwoFactorSetup> m_setupData;
    bool m_isSettingUp = false;
    std::optional<QString> m_setupError;
    bool m_isVerifying = false;
    std::optional<QString> m_verificationError;
    std::optional<QString> m_verificationErrorCode;
    std::optional<QStringList> m_backupCodes;
    bool m_isDisabling = false;
    bool m_isStatusLoading = false;
    std::optional<QString> m_statusError;
    // Raised by clearSessionSecrets: answers of an older generation store no secrets.
    int m_generation = 0;
};
