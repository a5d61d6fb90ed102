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
    // Told the record as the service holds it when it no longer is what the dialog changes
    // from (another administrator changed it first): the page shows it.
    void setOnStale(std::function<void(const Accountant &current)> onStale)
    {
        m_onStale = std::move(onStale);
    }
    // Why the last send was refused, shown inside the dialog ("restrictionRefusal").
    QString refusalText() const;
    // Escape, the close and cancel buttons and a tap outside: a typed reason or an edited
    // message is dropped only once the administrator says so.
    void reject() override;

private:
    void setSending(bool value);
    void refuse(const QString &text);
    bool hasTypedInput() const;
    QCoro::Task<void> askBeforeDropping();

    Accountant m_accountant;
    QString m_type;
    QString m_previous;
    QString m_new;
    std::function<void()> m_onConfirmed;
    std::function<void(const Accountant &)> m_onStale;
    QLabel *m_refusal = nullptr;
    bool m_sending = false;
    bool m_asking = false;
    QLabel *m_summary = nullptr;
    QPlainTextEdit *m_message = nullptr;
    QPlainTextEdit *m_reason = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_send = nullptr;
    BusyRing *m_ring = nullptr;
};

} // namespace admin
