// Registers a new accountant: personal, business and security fields checked when "ثبت صراف"
// is pressed, then AdminProvider::registerAccountant; on success the dialog closes, says so
// and runs the opener's completion action. Created empty each time it opens.
#pragma once

#include "admin/models/accountant_rules.h"

#include <QDialog>
#include <QMap>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPixmap;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class BusyRing;

namespace admin {

class AdminProvider;

class AddAccountantDialog : public QDialog
{
    Q_OBJECT
public:
    AddAccountantDialog(AdminProvider *admin, std::function<void()> onSuccess, QWidget *parent);

    // Field keys as in AccountantRules::registrationErrors.
    QLineEdit *field(const QString &key) const { return m_fields.value(key); }
    QPlainTextEdit *addressField() const { return m_address; }
    QComboBox *provinceBox() const { return m_province; }
    // The message shown under a field (empty when none).
    QString errorText(const QString &key) const;
    bool isBusy() const { return m_busy; }
    // The submit button's action.
    QCoro::Task<void> submit();

private:
    // The title row, the form's three sections and the buttons.
    QHBoxLayout *buildHead();
    void addPersonalFields(QVBoxLayout *column);
    void addBusinessFields(QVBoxLayout *column);
    void addSecurityFields(QVBoxLayout *column);
    QHBoxLayout *buildButtons();
    // A section's caption; a field's caption, line and error line; an error line alone.
    void addSection(QVBoxLayout *column, const QString &text);
    void addLine(QVBoxLayout *column, const QString &key, const QString &caption, QLineEdit *edit,
                 const QPixmap &icon);
    void addError(QVBoxLayout *column, const QString &key);
    AccountantRules::Registration form() const;
    void setBusy(bool value);

    QPointer<AdminProvider> m_admin;
    std::function<void()> m_onSuccess;
    QMap<QString, QLineEdit *> m_fields;
    QMap<QString, QLabel *> m_errors;
    QPlainTextEdit *m_address = nullptr;
    QComboBox *m_province = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_submit = nullptr;
    BusyRing *m_ring = nullptr;
    bool m_busy = false;
};

} // namespace admin
