// The two-factor state of the user signed in: whether two-step sign-in is on, a set-up in
// progress (the key and its QR image), the check of a first code (which yields the backup
// codes), the second step of a sign-in, new backup codes and switching two-step sign-in off.
// One holder for every kind of user: the accountant's and the administrator's differ only in
// their Sources (their endpoints and how their replies read); the flow, the flags and the error
// texts are one. The set-up page, the sign-in's second step and the profiles read it.
//
// No operation throws: every failure ends with its busy flag cleared, its error text stored
// (the service's "message", else a fixed Persian text) and changed() emitted. Flags and errors
// change through assign(), which notifies only when the value differs; every operation
// notifies once more when it ends.
//
// Everything held belongs to the user signed in: clearForSignOut() (at every sign-out, and
// when another account signs in) empties it, and an answer to a request made before that is
// dropped, so nothing of one user reaches the next.
#pragma once

#include "models/reply.h"
#include "models/two_factor_models.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <variant>

class TwoFactorProvider : public QObject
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

    using Done = std::monostate;

    // One kind of user's requests. A kind without a request (the accountant's status, whose
    // sign-in step belongs to the sign-in state) leaves it empty; asking it then fails with the
    // operation's fixed text, as does a reply the source cannot read (it throws).
    struct Sources
    {
        std::function<QCoro::Task<Reply<TwoFactorStatus>>()> status;
        std::function<QCoro::Task<Reply<TwoFactorSetup>>(QString userId, QString email)> setup;
        std::function<QCoro::Task<Reply<TwoFactorVerificationResult>>(QString userId,
                                                                     QString code)>
            confirmSetup;
        // Completes a sign-in: on agreement the session is already stored.
        std::function<QCoro::Task<Reply<Done>>(QString userId, QString code, QString twoFaToken)>
            signIn;
        std::function<QCoro::Task<Reply<QStringList>>(QString userId)> regenerateCodes;
        std::function<QCoro::Task<Reply<Done>>(QString userId)> disable;

        // The accountant's: "/api/auth/two-factor/..." with "user_type" "accountant".
        static Sources standard();
    };

    // The accountant's holder.
    explicit TwoFactorProvider(QObject *parent = nullptr);
    TwoFactorProvider(Sources sources, QObject *parent = nullptr);

    const std::optional<TwoFactorSetup> &setupData() const { return m_setupData; }
    bool isSettingUp() const { return m_isSettingUp; }
    const std::optional<QString> &setupError() const { return m_setupError; }
    bool isVerifying() const { return m_isVerifying; }
    const std::optional<QString> &verificationError() const { return m_verificationError; }
    // The service's code of the last refused check, when it sent one as text.
    const std::optional<QString> &verificationErrorCode() const { return m_verificationErrorCode; }
    const std::optional<QStringList> &backupCodes() const { return m_backupCodes; }
    const std::optional<TwoFactorStatus> &twoFactorStatus() const { return m_status; }
    bool isStatusLoading() const { return m_isStatusLoading; }
    const std::optional<QString> &statusError() const { return m_statusError; }
    bool isDisabling() const { return m_isDisabling; }
    bool isRegeneratingCodes() const { return m_isRegeneratingCodes; }
    // The last failure of a regeneration or of switching two-step sign-in off.
    const std::optional<QString> &managementError() const { return m_managementError; }

    // Runs load2FAStatus once control is back in the event loop.
    void initialize2FAStatus();
    // True when the status was loaded; a failure keeps the previous status.
    QCoro::Task<bool> load2FAStatus();
    // True when the set-up data arrived. email: the contact sent as "email".
    QCoro::Task<bool> setupTwoFactor(QString userId, QString email);
    // A confirmed set-up holds its backup codes and shows two-step sign-in as on.
    QCoro::Task<TwoFactorVerificationResult> verifyTwoFactorSetup(QString userId, QString code);
    // True when the sign-in was completed and its session stored.
    QCoro::Task<bool> verifyTwoFactorLogin(QString userId, QString code, QString twoFaToken);
    // The new codes (an empty list when the service sent none), or nothing on failure.
    QCoro::Task<std::optional<QStringList>> regenerateBackupCodes(QString userId);
    // True when switched off; the status then shows it off, codes and set-up data stay.
    QCoro::Task<bool> disableTwoFactor(QString userId);
    void clearSetupError();

    // Forgets the key, its QR image, the backup codes, the status, every error and every busy
    // flag; answers to requests made before are dropped.
    void clearForSignOut();

Q_SIGNALS:
    void changed();

private:
    // The fields one operation works on and its texts.
    struct Step
    {
        bool TwoFactorProvider::*busy;
        std::optional<QString> TwoFactorProvider::*error;
        QString refusedText; // a refusal without its own text
        QString failedText;  // a reply that could not be had or read
        bool keepsErrorCode = false;
        // A sign-in completes on its own terms: its answer is never dropped.
        bool droppedAfterSignOut = true;
    };

    // The one shape of every request: busy on and the error cleared, the reply asked, kept by
    // `keep` when the service agreed or its refusal text stored, busy off and one notice. The
    // value brought, or nothing (refused, failed, dropped).
    template <typename T>
    QCoro::Task<std::optional<T>> run(Step step, std::function<QCoro::Task<Reply<T>>()> ask,
                                      std::function<void(const T &)> keep);
    template <typename T> void assign(T &field, const T &value);

    Sources m_sources;
    std::optional<TwoFactorSetup> m_setupData;
    bool m_isSettingUp = false;
    std::optional<QString> m_setupError;
    bool m_isVerifying = false;
    std::optional<QString> m_verificationError;
    std::optional<QString> m_verificationErrorCode;
    std::optional<QStringList> m_backupCodes;
    std::optional<TwoFactorStatus> m_status;
    bool m_isStatusLoading = false;
    std::optional<QString> m_statusError;
    bool m_isDisabling = false;
    bool m_isRegeneratingCodes = false;
    std::optional<QString> m_managementError;
    // Raised at every sign-out; an answer to an older request stores nothing.
    quint64 m_generation = 0;
};
