// The second step of an administrator's sign-in: the authenticator's six-digit code (sent by
// itself once six characters are typed) or a backup code (sent by the button). Success stores
// the session through the two-factor holder and, 300 ms later, asks for the admin dashboard
// as the only page. No back control: the page is left only by signing in.
#pragma once

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class BusyRing;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace admin {

class TwoFactorProvider;

class TwoFactorVerificationScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCodeLength = 6;
    static constexpr int kCompactWidth = 360;

    TwoFactorVerificationScreen(QString userId, QString userType, QString twoFaToken,
                                TwoFactorProvider *twoFactor, QWidget *parent = nullptr);

    QString userId() const { return m_userId; }
    QString twoFaToken() const { return m_twoFaToken; }
    QString codeText() const { return m_codeText; }
    bool isBusy() const { return m_busy; }
    bool isBackupCodeShown() const { return m_showBackupCode; }

    // The button's action; completes when the answer is handled.
    QCoro::Task<void> verifyCode();

Q_SIGNALS:
    // Every page closes; the named route becomes the only one.
    void replaceAllRequested(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    void refresh();
    void setCodeText(const QString &text);

    QString m_userId;
    QString m_twoFaToken;
    QPointer<TwoFactorProvider> m_twoFactor;
    QString m_codeText;
    bool m_showBackupCode = false;
    bool m_busy = false;
    int m_styledCompact = -1;
    int m_styledDark = -1;

    QLabel *m_emblem = nullptr;
    QLineEdit *m_codeField = nullptr;
    QFrame *m_errorBox = nullptr;
    QLabel *m_errorIcon = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_verifyButton = nullptr;
    BusyRing *m_busyRing = nullptr;
    QPushButton *m_backupToggle = nullptr;
    QFrame *m_backupBox = nullptr;
    QLineEdit *m_backupField = nullptr;
};

} // namespace admin
