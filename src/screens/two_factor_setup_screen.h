// Switches two-step sign-in on for the signed-in user, accountant or administrator, in three
// steps: the QR image and key for the authenticator application, a first code that proves it,
// and the one-time display of the backup codes. It talks to the service only through that
// user's two-factor holder and follows its state; "Finish setup" closes it with the result
// true (the opener reloads), the back arrow without one. The flow is one for both kinds; the
// administrator's console shows its texts in Persian in every language and its messages in
// its own bar.
#pragma once

#include "utils/app_theme.h"
#include "widgets/page.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class BusyRing;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QStackedLayout;
class QVBoxLayout;
class QrCodeDisplay;
class TwoFactorProvider;

class TwoFactorSetupScreen : public Page
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/accountant-two-factor-setup");
    static constexpr int kCodeLength = 6;
    static constexpr int kCompactWidth = 360;
    static inline const QString kCodeLengthMessage = QStringLiteral("لطفاً کد ۶ رقمی را وارد کنید");

    enum class View { loading, error, introduction, qrCode, verification, backupCodes };

    // How the page's outcome messages are shown: text and whether it reports a success.
    using MessageShower = std::function<void(QWidget *page, const QString &text, bool ok)>;

    // userType: "accountant" or "admin". email: the contact sent as "email" with the set-up
    // request (the accountant's profile passes the phone number, the console the user name).
    TwoFactorSetupScreen(QString userId, QString userType, QString email,
                         TwoFactorProvider *twoFactor, QWidget *parent = nullptr);
    ~TwoFactorSetupScreen() override;

    QString userId() const { return m_userId; }
    QString userType() const { return m_userType; }
    QString email() const { return m_email; }
    View view() const { return m_view; }
    bool isCompact() const;

    // Starts the set-up without waiting for it (after the first frame, "Start setup" and
    // "Try again").
    void startSetup();
    // The verify button's action; completes when the answer is handled.
    QCoro::Task<void> verifyCode();
    void copyBackupCode(const QString &code);
    // Replaces the application's message bar (the console passes its own).
    void setMessageShower(MessageShower shower) { m_showMessage = std::move(shower); }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    View chooseView() const;
    // The six views of the stack, each into its own column.
    void buildLoadingView(QVBoxLayout *c);
    void buildErrorView(QVBoxLayout *c);
    void buildIntroductionView(QVBoxLayout *c);
    void buildQrView(QVBoxLayout *c);
    void buildVerificationView(QVBoxLayout *c);
    void buildBackupCodesView(QVBoxLayout *c);
    void refresh();
    void retranslate();
    void restyle();
    void rebuildQr();
    void rebuildBackupCodes();
    void showMessage(const QString &text, bool ok = true);
    QString pick(const QString &en, const QString &fa, const QString &ps) const;

    QString m_userId;
    QString m_userType;
    QString m_email;
    QPointer<TwoFactorProvider> m_twoFactor;
    MessageShower m_showMessage;
    bool m_verificationShown = false;
    bool m_backupCodesShown = false;
    View m_view = View::introduction;
    std::optional<Brightness> m_styledBrightness;
    std::optional<bool> m_styledCompact;
    QString m_shownSecret;
    QString m_shownQr;
    QStringList m_shownCodes;

    QLabel *m_title = nullptr;
    QToolButton *m_back = nullptr;
    QStackedLayout *m_stack = nullptr;
    QVBoxLayout *m_columns[6] = {};
    // loading
    BusyRing *m_loadingRing = nullptr;
    QLabel *m_loadingText = nullptr;
    // error
    QLabel *m_errorIcon = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_retry = nullptr;
    // introduction
    QLabel *m_introIcon = nullptr;
    QLabel *m_introTitle = nullptr;
    QLabel *m_introText = nullptr;
    QPushButton *m_start = nullptr;
    // step 1
    QLabel *m_qrHeading = nullptr;
    QLabel *m_qrText = nullptr;
    QFrame *m_qrCard = nullptr;
    QrCodeDisplay *m_qrDisplay = nullptr;
    QPushButton *m_continue = nullptr;
    // step 2
    QLabel *m_verifyHeading = nullptr;
    QLabel *m_verifyText = nullptr;
    QLineEdit *m_codeField = nullptr;
    QFrame *m_verifyErrorBox = nullptr;
    QLabel *m_verifyErrorIcon = nullptr;
    QLabel *m_verifyErrorText = nullptr;
    QPushButton *m_verifyButton = nullptr;
    BusyRing *m_verifyRing = nullptr;
    // step 3
    QLabel *m_doneIcon = nullptr;
    QLabel *m_doneHeading = nullptr;
    QLabel *m_doneText = nullptr;
    QLabel *m_codesHeading = nullptr;
    QVBoxLayout *m_codeRows = nullptr;
    QLabel *m_codesWarning = nullptr;
    QPushButton *m_finish = nullptr;
};
