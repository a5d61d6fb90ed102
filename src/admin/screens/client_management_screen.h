// The clients of every accountant, for the administrator: a paged list searched and narrowed
// by the service (search text, one accountant, a sort), four counters, and a details sheet per
// client. Lists and counters live in AdminClientProvider; the choices here start fresh on
// every visit.
#pragma once

#include "admin/models/admin_models.h"
#include "admin/widgets/console_list_page.h"
#include "platform/clock.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>

class QStackedLayout;

namespace admin {

class AdminClientProvider;
class AdminProvider;
class ClientSearchFilterBar;
namespace cardlist {
class CardListView;
template <class Record> class RecordCardModel;
} // namespace cardlist
namespace managementui {
class PullToRefresh;
} // namespace managementui

class ClientManagementScreen : public ConsoleListPage
{
    Q_OBJECT
public:
    static constexpr int kSearchDebounceMs = 500;

    ClientManagementScreen(AdminClientProvider *clients, AdminProvider *admin,
                           QWidget *parent = nullptr);
    ~ClientManagementScreen() override;

    // True once the three first loads have ended, whatever their outcome.
    bool isStarted() const { return isLoaded(); }
    const QList<Accountant> &accountants() const { return m_accountants; }
    const QString &selectedAccountant() const { return m_selectedAccountant; }
    const QString &selectedSort() const { return m_selectedSort; }
    ClientSearchFilterBar *filterBar() const { return m_filterBar; }
    cardlist::CardListView *list() const { return m_list; }
    managementui::PullToRefresh *pull() const { return m_pull; }

    // The app bar's overflow entries: "export" and "bulk_actions".
    void handleAppBarMenuSelection(const QString &value);
    // The details sheet of a client; answers once it closed.
    QCoro::Task<void> showClientDetails(Client client);
    // The list again, with the search and the chips as they are.
    QCoro::Task<void> refreshData() override;

protected:
    QCoro::Task<void> firstLoad() override;
    void rebuild() override;
    void restyle() override;
    void loadMore() override;

private:
    QCoro::Task<void> loadAccountants();
    void onSearchChanged();
    void refreshClients();
    QCoro::Task<void> pullToRefresh();
    void onAccountantFilterChanged(const QString &value);
    void onSortChanged(const QString &value);
    void showBulkActionsDialog();
    void resetClientPassword(const Client &client, QWidget *sheet);
    void showClientQuickActions(const Client &client);
    QString accountantFilter() const;
    QString searchText() const;

    QPointer<AdminClientProvider> m_clients;
    QPointer<AdminProvider> m_admin;
    // A reload asked for while a list load ran: run once it ends, with the latest choices.
    bool m_reloadPending = false;
    QString m_selectedAccountant = QStringLiteral("all");
    QString m_selectedSort = QStringLiteral("created_at");
    QList<Accountant> m_accountants;
    std::unique_ptr<Clock::Handle> m_searchTimer;

    ClientSearchFilterBar *m_filterBar = nullptr;
    QWidget *m_tiles = nullptr;
    QStackedLayout *m_body = nullptr;
    cardlist::CardListView *m_list = nullptr;
    cardlist::RecordCardModel<Client> *m_model = nullptr;
    managementui::PullToRefresh *m_pull = nullptr;
};

} // namespace admin
