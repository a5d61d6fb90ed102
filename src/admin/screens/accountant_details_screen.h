// One accountant for the administrator: profile header, client figure, personal and business
// data, the status and access-level section (each change behind a restriction notice), a
// password reset and a sheet of quick actions. Pushed with the accountant's id; works on its
// own copy of the record, loaded when it opens and on request.
#pragma once

#include "admin/models/admin_models.h"
#include "widgets/page.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QStackedWidget;
class QVBoxLayout;
class QPushButton;

namespace admin {

class AdminProvider;

class AccountantDetailsScreen : public Page
{
    Q_OBJECT
public:
    AccountantDetailsScreen(QString accountantId, AdminProvider *admin, QWidget *parent = nullptr);

    const std::optional<Accountant> &accountant() const { return m_accountant; }
    bool isLoading() const { return m_loading; }

    QCoro::Task<void> loadAccountantDetails();
    QCoro::Task<void> refreshData();
    // The status and access-level menus' choices: the notice first, then the change.
    QCoro::Task<void> updateAccountantStatus(QString newStatus);
    QCoro::Task<void> updateAccountantAccessLevel(QString newLevel);
    QCoro::Task<void> showStatusMenu();
    QCoro::Task<void> showAccessLevelMenu();
    QCoro::Task<void> showQuickActions();
    // The reset-password dialog for accountant over host (this page or the list); its outcome
    // bar shows on host even when the dialog was closed before the answer came.
    static QCoro::Task<void> resetPassword(QWidget *host, AdminProvider *admin,
                                           Accountant accountant);

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void restyle();
    QCoro::Task<void> change(QString type, QString newValue);
    QCoro::Task<void> showMenu(bool status);

    QString m_id;
    QPointer<AdminProvider> m_admin;
    std::optional<Accountant> m_accountant;
    bool m_loading = true;
    bool m_refreshing = false;
    QPushButton *m_refresh = nullptr;
    QStackedWidget *m_stack = nullptr;
    QVBoxLayout *m_content = nullptr;
    int m_styledDark = -1;
};

} // namespace admin
