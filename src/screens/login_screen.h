// The sign-in screen of both roles: accountant (phone and password) or client (the digits
// after "VM00" and the password). It routes the outcome to the dashboard, pending approval,
// two-factor verification or the client home, and holds the hidden entry to the admin
// console (a quick run of taps on the background reveals a chip for 10 s).
#pragma once

#include "platform/clock.h"
#include "utils/app_theme.h"
#include "widgets/page.h"

#include <QDateTime>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>

class AuthProvider;
class PermissionProvider;
class QLabel;
class QLineEdit;
class QPushButton;
class QProgressBar;
class QVBoxLayout;

class LoginScreen : public Page
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/login");
    // Taps beyond this many, each within 2 s of the last, reveal the administrator chip.
    static constexpr int kAdminTapThreshold = 6;
    static constexpr int kAdminTapGapMs = 2000;
    static constexpr int kAdminChipMs = 10000;
    static inline const QString kClientPrefix = QStringLiteral("VM00");

    enum class Mode { accountant, client };

    LoginScreen(AuthProvider *auth, PermissionProvider *permissions, QWidget *parent = nullptr);
    ~LoginScreen() override;

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    bool isBusy() const { return m_busy; }
    bool isAdminChipShown() const;

    // The button's action (validate, then sign in); completes when the answer is handled.
    QCoro::Task<void> signIn();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();
    bool validate();
    void setBusy(bool busy);
    void showError(const QString &message);
    void leave(const QString &path, const QVariantMap &arguments = {});
    void countHiddenTap();
    void hideAdminChip();
    QString pick(const QString &en, const QString &fa, const QString &ps) const;

    QPointer<AuthProvider> m_auth;
    QPointer<PermissionProvider> m_permissions;
    Mode m_mode = Mode::accountant;
    bool m_busy = false;
    int m_tapCount = 0;
    std::optional<QDateTime> m_lastTap;
    std::unique_ptr<Clock::Handle> m_chipTimer;
    std::optional<Brightness> m_styledBrightness;

    QLabel *m_appName = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_accountantSegment = nullptr;
    QPushButton *m_clientSegment = nullptr;
    QLabel *m_idLabel = nullptr;
    QLabel *m_prefix = nullptr;
    QLineEdit *m_idField = nullptr;
    QLabel *m_idError = nullptr;
    QLabel *m_passwordLabel = nullptr;
    QLineEdit *m_passwordField = nullptr;
    QLabel *m_passwordError = nullptr;
    QPushButton *m_signInButton = nullptr;
    QProgressBar *m_busyRing = nullptr;
    QPushButton *m_registerLink = nullptr;
    QPushButton *m_adminChip = nullptr;
};
