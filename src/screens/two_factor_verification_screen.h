// The second step of a sign-in with two-step verification, for an accountant or an
// administrator: the six-digit code of the authenticator application (sent by itself once six
// characters are typed) or a single-use backup code (sent by the button). The page draws a
// TwoFactorVerificationState; success leaves every earlier page behind for the kind's
// dashboard. The accountant's page speaks the interface language and reports in the
// application's bar; the administrator's is Persian in every language, reports in the
// console's bar and has element keys of its own ("adminTwoFactor…"). No back control: the page
// is left only by signing in.
#pragma once

#include "providers/two_factor_verification_state.h"
#include "utils/app_theme.h"
#include "widgets/page.h"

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

class TwoFactorVerificationScreen : public Page
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/accountant-two-factor-verification");
    static constexpr int kCodeLength = TwoFactorVerificationState::kCodeLength;
    // Narrower windows use the compact sizes.
    static constexpr int kCompactWidth = 360;

    // An accountant's sign-in, checked through the sign-in state.
    TwoFactorVerificationScreen(QString userId, QString twoFaToken, AuthProvider *auth,
                                PermissionProvider *permissions, TwoFactorProvider *twoFactor,
                                QWidget *parent = nullptr);
    // Draws the given state and takes it over (an administrator's sign-in comes this way, with
    // the console's sources).
    explicit TwoFactorVerificationScreen(TwoFactorVerificationState *state,
                                         QWidget *parent = nullptr);
    ~TwoFactorVerificationScreen() override;

    TwoFactorVerificationState::UserKind kind() const { return m_state->kind(); }
    QString userId() const { return m_state->userId(); }
    QString twoFaToken() const { return m_state->twoFaToken(); }
    QString codeText() const { return m_state->codeText(); }
    bool isSubmitting() const { return m_state->isSubmitting(); }
    bool isBackupCodeShown() const { return m_state->isBackupCodeShown(); }
    bool isCompact() const;

    // The verify button's action; completes when the answer is handled.
    QCoro::Task<void> verifyCode();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool isAdministrator() const;
    QString key(const char *accountant, const char *administrator) const;
    void build();
    void retranslate();
    void restyle();
    void refresh();
    void showMessage(const QString &text);
    QString pick(const QString &en, const QString &fa, const QString &ps) const;

    TwoFactorVerificationState *m_state = nullptr;
    std::optional<Brightness> m_styledBrightness;
    std::optional<bool> m_styledCompact;

    QWidget *m_content = nullptr;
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
    // The shared code text was last typed in the backup-code field.
    bool m_typedInBackup = false;
};
