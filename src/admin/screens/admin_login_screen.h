// The entry of the admin console: user name and password; a plain sign-in opens the admin
// dashboard, one that needs a second factor hands over to the two-factor verification page,
// a refused one stays here with the reason in a red bar. Persian texts in every language;
// the direction follows the application's language.
#pragma once

#include "widgets/page.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class BusyRing;
class QLabel;
class QLineEdit;
class QPushButton;

namespace admin {

class AdminProvider;

class AdminLoginScreen : public Page
{
    Q_OBJECT
public:
    explicit AdminLoginScreen(AdminProvider *provider, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isPasswordHidden() const { return m_passwordHidden; }

    // The sign-in button's action; completes when the answer is handled.
    QCoro::Task<void> login();
    // Why the administrator is here again (a session that ended), above the fields; empty
    // hides it.
    void setNotice(const QString &text);
    QString notice() const;

Q_SIGNALS:
    // This page is to be replaced by the two-factor verification page.
    void twoFactorRequested(const QString &userId, const QString &twoFaToken);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    void setLoading(bool loading);
    void togglePassword();
    void updateEye();
    bool validate();
    void showErrorBar(const QString &text);

    QPointer<AdminProvider> m_provider;
    bool m_loading = false;
    bool m_passwordHidden = true;
    int m_styledDark = -1;
    QLabel *m_badge = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_notice = nullptr;
    QLineEdit *m_username = nullptr;
    QLabel *m_usernameError = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_passwordError = nullptr;
    QPushButton *m_eye = nullptr;
    QPushButton *m_submit = nullptr;
    BusyRing *m_ring = nullptr;
    QPushButton *m_back = nullptr;
};

} // namespace admin
