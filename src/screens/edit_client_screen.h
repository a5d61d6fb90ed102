// Corrects one client's identity: names, national id, address, and the phone number once the
// workspace gave the client its sign-in name. The sign-in name shows read-only. Saving goes
// through its state's local-first client writes; the screen closes after a success.
//
// Only an active accountant with full access sees the form (ScreenGuard "edit_client_screen").
#pragma once

#include "models/client.h"
#include "providers/client_form_state.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class BusyIndicator;
class ClientFormField;
class PermissionProvider;
class QPushButton;
class QToolButton;
class ScreenGuard;

class EditClientScreen : public QWidget
{
    Q_OBJECT
public:
    EditClientScreen(PermissionProvider *permissions, Client client, QWidget *parent = nullptr);

    ScreenGuard *guard() const { return m_guard; }
    const Client &client() const { return m_client; }
    bool canEditPhone() const;
    bool isSubmitting() const { return m_isSubmitting; }
    ClientFormState *state() const { return m_state; }
    QCoro::Task<void> submitForm();
    void leave();

Q_SIGNALS:
    // The client was saved; sent before the screen closes.
    void clientUpdated(const Client &client);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildForm();
    bool validate();
    void setSubmitting(bool submitting);

    QPointer<PermissionProvider> m_permissions;
    Client m_client;
    ScreenGuard *m_guard = nullptr;
    ClientFormState *m_state = nullptr;
    bool m_isSubmitting = false;
    bool m_closing = false;
    QToolButton *m_back = nullptr;
    ClientFormField *m_fullName = nullptr;
    ClientFormField *m_fatherName = nullptr;
    ClientFormField *m_nationalId = nullptr;
    ClientFormField *m_username = nullptr;
    ClientFormField *m_phone = nullptr;
    ClientFormField *m_address = nullptr;
    QPushButton *m_submit = nullptr;
    BusyIndicator *m_submitBusy = nullptr;
};
