// The form that registers a new client of the workspace: identity, the first sign-in password
// (generated here or typed), optional opening balances, and, after the local creation, the
// dialog with the sign-in name and password. Closes with the created client for its opener.
//
// Only an active accountant with full access sees the form (ScreenGuard "add_client_screen").
#pragma once

#include "models/client.h"
#include "providers/client_form_rules.h"
#include "providers/client_form_state.h"
#include "providers/client_password_preparation.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class BusyIndicator;
class ClientFormField;
class PermissionProvider;
class QCheckBox;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ScreenGuard;

class AddClientScreen : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/add-client");
    static constexpr int kWideRowWidth = 560;

    // hasher: the verifier computation (tests count it); by default the client password hasher.
    explicit AddClientScreen(PermissionProvider *permissions, QWidget *parent = nullptr,
                             ClientPasswordPreparation::Hasher hasher = {});
    ~AddClientScreen() override;

    ScreenGuard *guard() const { return m_guard; }
    // The password the creation sends: the generated one or the typed one.
    QString password() const { return m_password; }
    bool autoGeneratePassword() const { return m_autoGeneratePassword; }
    bool isSubmitting() const { return m_isSubmitting; }
    ClientPasswordPreparation *preparation() const { return m_preparation; }
    ClientFormState *state() const { return m_state; }
    const QList<OpeningBalanceDraft> &openingBalanceDrafts() const { return m_drafts; }
    bool openingBalancesExpanded() const { return m_openingExpanded; }

    void togglePasswordGeneration(bool on);
    void addOpeningBalance();
    void removeOpeningBalance(int row);
    void setOpeningBalancesExpanded(bool expanded);
    // The submit button's action.
    QCoro::Task<void> submitForm();
    // The back arrow and the back key: ignored while a creation runs, so that its password is
    // never lost unseen.
    void leave();

Q_SIGNALS:
    // A creation succeeded and its client could be read; sent before the screen closes.
    void clientCreated(const Client &client);
    // Leaving without a client (the page closes itself; not the navigator's back signal).
    void left();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildForm();
    QFrame *buildOpeningSection();
    void rebuildOpeningRows();
    void setPassword(const QString &password);
    void setSubmitting(bool submitting);
    bool validate();
    QCoro::Task<void> showSuccessDialog(ClientSaveOutcome outcome);
    void close(const std::optional<Client> &client);

    QPointer<PermissionProvider> m_permissions;
    ScreenGuard *m_guard = nullptr;
    ClientPasswordPreparation *m_preparation = nullptr;
    ClientFormState *m_state = nullptr;
    QString m_password;
    bool m_autoGeneratePassword = true;
    bool m_isSubmitting = false;
    bool m_openingExpanded = false;
    bool m_wideRows = false;
    bool m_closing = false;
    QList<OpeningBalanceDraft> m_drafts;

    QToolButton *m_back = nullptr;
    QScrollArea *m_scroll = nullptr;
    ClientFormField *m_fullName = nullptr;
    ClientFormField *m_fatherName = nullptr;
    ClientFormField *m_nationalId = nullptr;
    ClientFormField *m_phone = nullptr;
    ClientFormField *m_address = nullptr;
    ClientFormField *m_customPassword = nullptr;
    QCheckBox *m_generate = nullptr;
    QFrame *m_openingCard = nullptr;
    QLabel *m_openingArrow = nullptr;
    QWidget *m_openingBody = nullptr;
    QVBoxLayout *m_openingRows = nullptr;
    QPushButton *m_openingAdd = nullptr;
    QList<ClientFormField *> m_amountFields;
    QPushButton *m_submit = nullptr;
    BusyIndicator *m_submitBusy = nullptr;
};
