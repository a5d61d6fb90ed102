// A new accountant's application form: personal, business and security details, the province
// menu and the agreement links. Register checks the form (on press only), sends it through the
// sign-in state, which signs the new accountant in, and leads to pending approval or the
// dashboard by the new profile's status.
#pragma once

#include "providers/registration_form.h"
#include "utils/app_theme.h"
#include "widgets/page.h"

#include <QHash>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class AuthProvider;
class BusyRing;
class PermissionProvider;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class RegisterScreen : public Page
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/register");
    static constexpr int kPendingMessageMs = 5000;

    RegisterScreen(AuthProvider *auth, PermissionProvider *permissions, QWidget *parent = nullptr);
    ~RegisterScreen() override;

    bool isBusy() const { return m_busy; }
    // The form as the fields hold it now.
    RegistrationForm form() const;
    // The register button's action; completes when the answer is handled.
    QCoro::Task<void> submit();
    // The address both agreement links open.
    static QUrl privacyPolicyUrl();

protected:
    void changeEvent(QEvent *event) override;

private:
    struct FieldRow
    {
        QLabel *label = nullptr;
        QWidget *input = nullptr;
        QLabel *error = nullptr;
    };

    // The page's parts: the introduction, the form's three sections and the submit button.
    QFrame *buildIntro();
    void addPersonalSection(QVBoxLayout *form);
    void addBusinessSection(QVBoxLayout *form);
    void addSecuritySection(QVBoxLayout *form);
    void buildSubmit();
    void retranslate();
    void restyle();
    void fillProvinces();
    void showFieldErrors(const RegistrationForm &form);
    void setBusy(bool busy);
    void openPrivacyPolicy();
    void leave(const QString &path);
    QWidget *addField(class QVBoxLayout *layout, RegistrationForm::Field field, QWidget *input,
                      const QString &objectName);

    QPointer<AuthProvider> m_auth;
    QPointer<PermissionProvider> m_permissions;
    bool m_busy = false;
    std::optional<Brightness> m_styledBrightness;

    QLabel *m_title = nullptr;
    QToolButton *m_back = nullptr;
    QLabel *m_introIcon = nullptr;
    QLabel *m_introTitle = nullptr;
    QLabel *m_introText = nullptr;
    QLabel *m_personalHeading = nullptr;
    QLabel *m_businessHeading = nullptr;
    QLabel *m_securityHeading = nullptr;
    QHash<int, FieldRow> m_rows;
    QLineEdit *m_fullName = nullptr;
    QLineEdit *m_fatherName = nullptr;
    QLineEdit *m_nationalId = nullptr;
    QLineEdit *m_shopName = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_repeatPassword = nullptr;
    QLabel *m_provinceLabel = nullptr;
    QComboBox *m_province = nullptr;
    QLabel *m_provinceError = nullptr;
    QPushButton *m_submit = nullptr;
    BusyRing *m_busyRing = nullptr;
    QLabel *m_agreement = nullptr;
    QPushButton *m_signInLink = nullptr;
};
