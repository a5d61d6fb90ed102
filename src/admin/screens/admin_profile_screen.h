// The signed-in administrator's own page: the header with name, user name and e-mail, the
// account security card (two-step sign-in tile, password change, sessions), the account
// settings card and the danger zone with the sign-out. User-name, e-mail and password changes
// go to the service through the admin REST client; the session holder keeps the record.
// Texts are Persian in every language; the change dialogs are right to left always, the page
// follows the application's direction.
#pragma once

#include "admin/models/admin_models.h"
#include "widgets/page.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QStackedWidget;
class QVBoxLayout;
class ToggleSwitch;
class BusyRing;

namespace admin {

class AdminProvider;
class TwoFactorProvider;

// One field of a change dialog: what it shows and how its (trimmed) text is checked.
struct ChangeDialogField
{
    QString label;
    QString hint;
    QString initialValue;
    bool obscured = false;
    Qt::InputMethodHints inputHints = Qt::ImhNone;
    // The error text for a value, or nothing when it passes.
    std::function<std::optional<QString>(const QString &)> check;
};

// The profile's change dialog: one field per entry, checked when "ذخیره تغییرات" is pressed;
// when every check passes the change is sent while the dialog stays open, and the dialog is
// accepted only once the service took it. A refusal shows in the dialog, in red, and what was
// typed stays. Right to left in every language.
class ChangeDialog : public QDialog
{
    Q_OBJECT
public:
    // Sends the values; nothing when the service took them, otherwise the refusal to show.
    using Submit = std::function<QCoro::Task<std::optional<QString>>(QVariantMap)>;

    ChangeDialog(QWidget *parent, const QString &title, QList<ChangeDialogField> fields,
                 Submit submit = {});

    // The trimmed values keyed "field0", "field1", … (read after acceptance).
    QVariantMap values() const;
    QLineEdit *field(int index) const;
    // The error shown under a field (empty when none).
    QString errorText(int index) const;
    // The refusal of the last send shown in the dialog (empty when none).
    QString refusalText() const;
    bool isSubmitting() const { return m_submitting; }
    // The save button's action.
    void save();

private:
    QCoro::Task<void> send();

    QList<ChangeDialogField> m_fields;
    QList<QLineEdit *> m_edits;
    QList<QLabel *> m_errors;
    QLabel *m_refusal = nullptr;
    QPushButton *m_save = nullptr;
    Submit m_submit;
    bool m_submitting = false;
};

class AdminProfileScreen : public Page
{
    Q_OBJECT
public:
    static constexpr int kCompactWidth = 360;
    static inline const QString kLoginRoute = QStringLiteral("/admin-login");

    AdminProfileScreen(AdminProvider *admin, TwoFactorProvider *twoFactor,
                       QWidget *parent = nullptr);
    ~AdminProfileScreen() override;

    bool isInitialized() const { return m_initialized; }
    bool isSigningOut() const { return m_signingOut; }
    bool isCompact() const;

    // Dialog flows; each completes when its outcome has been shown.
    QCoro::Task<void> editProfile();
    QCoro::Task<void> changePassword();
    QCoro::Task<void> changeEmail();
    QCoro::Task<void> changeUsername();
    QCoro::Task<void> logout();
    // The two-step sign-in tile's actions.
    QCoro::Task<void> enable2FA();
    QCoro::Task<void> disable2FA();
    QCoro::Task<void> regenerateBackupCodes();
    QCoro::Task<void> showBackupCodes();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void initializeData();
    void rebuild();
    void restyle();
    QWidget *buildProfileHeader();
    QWidget *buildSecuritySection();
    QWidget *build2FASetting();
    QWidget *buildAccountSettings();
    QWidget *buildDangerZone();
    QWidget *buildSettingItem(const QString &name, int icon, QRgb colour, const QString &title,
                              const QString &subtitle, std::function<void()> action);
    QCoro::Task<void> showChangeDialog(QString title, QList<ChangeDialogField> fields,
                                       ChangeDialog::Submit submit);
    // Each sends one change: nothing when the service took it (the success bar is queued),
    // otherwise the refusal for the dialog to show.
    QCoro::Task<std::optional<QString>> updatePassword(QVariantMap values);
    QCoro::Task<std::optional<QString>> updateEmail(QVariantMap values);
    QCoro::Task<std::optional<QString>> updateUsername(QVariantMap values);
    QCoro::Task<bool> confirm(QString name, QString title, QString text, QString confirmText,
                              bool destructive);
    void copyToClipboard(const QString &text);
    void message(const QString &text);

    QPointer<AdminProvider> m_admin;
    QPointer<TwoFactorProvider> m_twoFactor;
    bool m_initialized = false;
    bool m_signingOut = false;
    bool m_askingSignOut = false;
    std::optional<Admin> m_shownAdmin;
    bool m_stackedButtons = false;
    int m_styledDark = -1;
    std::optional<bool> m_styledCompact;

    QWidget *m_titleBar = nullptr;
    QToolButton *m_back = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentColumn = nullptr;
};

} // namespace admin
