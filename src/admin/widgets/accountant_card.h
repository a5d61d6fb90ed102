// One accountant of the management list: name and shop, status and access-level badges,
// phone, province and client count, the age of the account and a menu of quick actions. It
// keeps no state and calls no service: every action goes to its owner.
#pragma once

#include "admin/models/admin_models.h"

#include <QFrame>

class QPushButton;

namespace admin {

class AccountantCard : public QFrame
{
    Q_OBJECT
public:
    explicit AccountantCard(Accountant accountant, QWidget *parent = nullptr);

    const Accountant &accountant() const { return m_accountant; }
    // Status badge text and colour (unknown statuses show their own text in grey).
    static QString statusLabel(const QString &status);
    static QRgb statusColour(const QString &status);
    // The menu's entries, as a choice would run them ("activate", "suspend",
    // "reset_password", "view_clients").
    void choose(const QString &value);

Q_SIGNALS:
    void opened(const QString &accountantId);
    void statusChangeRequested(const QString &newStatus);
    void resetPasswordRequested();
    void viewClientsRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    Accountant m_accountant;
    QPushButton *m_menu = nullptr;
    int m_styledDark = -1;
};

} // namespace admin
