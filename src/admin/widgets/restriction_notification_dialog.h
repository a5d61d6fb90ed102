// The notice an administrator sends an accountant before the account's status or access
// level changes. The notice goes to the service first; once the service has accepted it the
// dialog closes, shows its confirmation and runs onConfirmed, which makes the change. A notice
// the service accepted while the dialog was being closed still runs onConfirmed (without a
// bar), so the accountant is never told of a change that does not happen.
#pragma once

#include "admin/models/admin_models.h"

#include <QDialog>
#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class BusyRing;

namespace admin {

class RestrictionNotificationDialog : public QDialog
{
    Q_OBJECT
public:
    RestrictionNotificationDialog(Accountant accountant, QString restrictionType,
                                  QString previousValue, QString newValue,
                                  std::function<void()> onConfirmed, QWidget *parent);

    bool isSending() const { return m_sending; }
    QString summaryText() const;
    QPlainTextEdit *messageField() const { return m_message; }
    QPlainTextEdit *reasonField() const { return m_reason; }
    // The send button's action.
    QCoro::Task<void> sendNotification();

private:
    void setSending(bool value);

    Accountant m_accountant;
    QString m_type;
    QString m_previous;
    QString m_new;
    std::function<void()> m_onConfirmed;
    bool m_sending = false;
    QLabel *m_summary = nullptr;
    QPlainTextEdit *m_message = nullptr;
    QPlainTextEdit *m_reason = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_send = nullptr;
    BusyRing *m_ring = nullptr;
};

} // namespace admin
