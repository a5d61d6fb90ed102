// The administrator's list of the service's accountants: search with status and access-level
// chips, four counters, the cards (built as they scroll into view) with a load-more row,
// registration of a new accountant, and a status change behind a restriction notice. The
// list, counters and failure texts belong to AdminProvider; the screen keeps the choices.
#pragma once

#include "admin/models/admin_models.h"
#include "widgets/page.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>

class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class BusyRing;
class LoadErrorView;

namespace admin {

class AdminProvider;
class SearchFilterBar;
namespace cardlist {
class CardListView;
template <class Record> class RecordCardModel;
} // namespace cardlist

class AccountantManagementScreen : public Page
{
    Q_OBJECT
public:
    static constexpr int kSearchPauseMs = 500;

    explicit AccountantManagementScreen(AdminProvider *admin, QWidget *parent = nullptr);
    ~AccountantManagementScreen() override;

    int page() const { return m_page; }
    bool isLoading() const { return m_loading; }
    // The last first-page load did not answer: the error view shows, the counters are stale.
    bool loadFailed() const { return m_loadFailed; }
    QString statusFilter() const { return m_status; }
    QString accessFilter() const { return m_access; }
    SearchFilterBar *searchBar() const { return m_bar; }
    cardlist::CardListView *list() const { return m_list; }

    // Asks for page 1 (refresh, chips, registration); a load under way runs it once it ends.
    void reload();
    // The load-more row's action.
    QCoro::Task<void> loadMore();
    void chooseStatus(const QString &value);
    void chooseAccessLevel(const QString &value);
    // A card's status change: the notice dialog first, then the change.
    QCoro::Task<void> changeStatus(Accountant accountant, QString newStatus);
    QCoro::Task<void> addAccountant();
    // An entry of a card's quick-action menu ("activate", "suspend", "reset_password",
    // "view_clients"), as choosing it runs it.
    void chooseCardAction(int row, const QString &value);

Q_SIGNALS:
    // The details page of an accountant.
    void detailsRequested(const QString &accountantId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFrame *titleBar();
    QMenu *overflowMenu(QPushButton *more);
    void addCounters(QVBoxLayout *body);
    void addListStack(QVBoxLayout *body);
    QWidget *emptyView();
    void addCardList();
    QCoro::Task<void> loadPage(bool more);
    void rebuildList();
    void showCardMenu(int row);
    void refreshCounters();
    void updateMoreRow();
    void searchChanged();
    void restyle();

    QPointer<AdminProvider> m_admin;
    QString m_status = QStringLiteral("all");
    QString m_access = QStringLiteral("all");
    int m_page = 1;
    bool m_loading = false;
    bool m_reloadPending = false;
    bool m_loadFailed = false;
    LoadErrorView *m_loadError = nullptr;
    struct Timer;
    std::unique_ptr<Timer> m_searchTimer;

    SearchFilterBar *m_bar = nullptr;
    QList<QLabel *> m_counters;
    QStackedWidget *m_listStack = nullptr;
    cardlist::CardListView *m_list = nullptr;
    cardlist::RecordCardModel<Accountant> *m_model = nullptr;
    QWidget *m_moreRow = nullptr;
    QPushButton *m_moreButton = nullptr;
    BusyRing *m_moreRing = nullptr;
    QPushButton *m_fab = nullptr;
    int m_styledDark = -1;
};

} // namespace admin
