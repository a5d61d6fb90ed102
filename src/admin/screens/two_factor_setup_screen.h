// The administrator's switch-on of two-step sign-in, in three steps: the QR image and key for
// the authenticator application, a first code that proves it, and the one-time display of the
// backup codes. It talks to the service only through the administrator's two-factor holder
// and follows its state; "اتمام راه‌اندازی" closes it with the result true, the back arrow
// without one. Texts are Persian in every language; the layout follows the language.
#pragma once

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class BusyRing;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class QrCodeDisplay;

namespace admin {

class TwoFactorProvider;

class TwoFactorSetupScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCodeLength = 6;
    static constexpr int kCompactWidth = 360;
    static inline const QString kCodeLengthMessage = QStringLiteral("لطفاً کد ۶ رقمی را وارد کنید");

    enum class View { loading, error, introduction, qrCode, verification, backupCodes };

    // userEmail: sent as "email" with the set-up request (the profile passes the user name).
    TwoFactorSetupScreen(QString userId, QString userType, QString userEmail,
                         TwoFactorProvider *twoFactor, QWidget *parent = nullptr);
    ~TwoFactorSetupScreen() override;

    View view() const { return m_view; }
    bool isCompact() const;

    // Asks for set-up data without waiting (after the first frame, start and retry buttons).
    void startSetup();
    // The verify button's action; completes when the answer is handled.
    QCoro::Task<void> verifyCode();
    void copyBackupCode(const QString &code);

Q_SIGNALS:
    // Close this page with the result true.
    void finished(const QVariant &result);
    // Close this page without a result.
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    View chooseView() const;
    void refresh();
    void restyle();
    void rebuildQr();
    void rebuildBackupCodes();

    QString m_userId;
    QString m_userEmail;
    QPointer<TwoFactorProvider> m_twoFactor;
    bool m_verificationShown = false;
    bool m_codeConfirmed = false;
    View m_view = View::introduction;
    int m_styledDark = -1;
    std::optional<bool> m_styledCompact;
    QString m_shownSecret;
    QString m_shownQr;
    QStringList m_shownCodes;

    QLabel *m_title = nullptr;
    QPushButton *m_back = nullptr;
    QStackedLayout *m_stack = nullptr;
    QVBoxLayout *m_columns[6] = {};
    QLabel *m_errorIcon = nullptr;
    QLabel *m_errorText = nullptr;
    QLabel *m_introIcon = nullptr;
    QFrame *m_qrCard = nullptr;
    QrCodeDisplay *m_qrDisplay = nullptr;
    QLineEdit *m_codeField = nullptr;
    QFrame *m_verifyErrorBox = nullptr;
    QLabel *m_verifyErrorIcon = nullptr;
    QLabel *m_verifyErrorText = nullptr;
    QPushButton *m_verifyButton = nullptr;
    BusyRing *m_verifyRing = nullptr;
    QLabel *m_doneIcon = nullptr;
    QVBoxLayout *m_codeRows = nullptr;
};

} // namespace admin
