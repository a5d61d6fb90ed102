#pragma once

#include <QDialog>
#include <QString>

class QKeyEvent;
class QLineEdit;

// "Confirm with your authenticator": six digits at most, shown as dots; Enter closes only with
// exactly six digits, the verify button with whatever was typed.
class AuthenticatorCodeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AuthenticatorCodeDialog(QWidget *parent);
    QString code() const;
    QLineEdit *field() const { return m_field; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *m_field = nullptr;
};
