// The second step of an accountant's sign-in when the account has two-step sign-in on: the
// six-digit code of the authenticator application (sent by itself once six characters are
// typed) or a single-use backup code, handed with the sign-in challenge to the sign-in state.
// Success refreshes the rights and leaves every earlier page behind for the dashboard.
#pragma once

#include "utils/app_theme.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class AuthProvider;
class BusyRing;
class PermissionProvider;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TwoFactorProvider;

class TwoFactorVerificationScreen : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/accountant-two-factor-verification");
    static constexpr int kCodeLength = 6;
    // Narrower windows use the compact sizes.
    static constexpr int kCompactWidth = 360;

    TwoFactorVerificationScreen(QString userId, QString twoFaToken, AuthProvider *auth,
                                PermissionProvider *permissions, TwoFactorProvider *twoFactor,
                                QWidget *parent = nullptr);
    ~TwoFactorVerificationScreen() override;

    QString userId() const { return m_userId; }
    QString twoFaToken() const { return m_twoFaToken; }
    QString codeText() const { return m_codeText; }
    bool isSubmitting() const { return m_isSubmitting; }
    bool isBackupCodeShown() const { return m_showBackupCode; }
    bool isCompact() const;

    // The verify button's action; completes when the answer is handled.
    QCoro::Task<void> verifyCode();

Q_SIGNALS:
    // Every page closes; the named route becomes the only one.
    void replaceAllRequested(const QString &path);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void retranslate();
    void restyle();
    void refresh();
    void setCodeText(const QString &text);
    void showBackupCode();
    void showSnackBar(const QString &text);
    QString pick(const QString &en, const QString &fa, const QString &ps) const;

    QString m_userId;
    QString m_twoFaToken;
    QPointer<AuthProvider> m_auth;
    QPointer<PermissionProvider> m_permissions;
    QPointer<TwoFactorProvider> m_twoFactor;
    QString m_codeText;
    bool m_showBackupCode = false;
    bool m_isSubmitting = false;
    std::optional<Brightness> m_styledBrightness;
    std::optional<bool> m_styledCompact;

    QLabel *m_emblem = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_instruction = nullptr;
    QFrame *m_card = nullptr;
    QLineEdit *m_codeField = nullptr;
    QFrame *m_errorBox = nullptr;
    QLabel *m_errorIcon = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_verifyButton = nullptr;
    BusyRing *m_busyRing = nullptr;
    QPushButton *m_backupToggle = nullptr;
    QFrame *m_backupCard = nullptr;
    QLabel *m_backupHeading = nullptr;
    QLabel *m_backupHint = nullptr;
    QLineEdit *m_backupField = nullptr;
    QLabel *m_footer = nullptr;
};
