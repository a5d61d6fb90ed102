// The admin console's sign-in sessions in two tabs, those active now and the recent history;
// one active session or all of them end after a confirmation.
#pragma once

#include "admin/widgets/console_list_page.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QStackedLayout;
class QTabBar;

namespace admin {

class SecurityProvider;
struct AdminSession;
namespace cardlist {
class CardListView;
template <class Record> class RecordCardModel;
} // namespace cardlist

class SessionManagementScreen : public ConsoleListPage
{
    Q_OBJECT
public:
    explicit SessionManagementScreen(SecurityProvider *provider, QWidget *parent = nullptr);

    QTabBar *tabs() const { return m_tabs; }
    cardlist::CardListView *activeList() const { return m_activeList; }
    cardlist::CardListView *historyList() const { return m_historyList; }

    QCoro::Task<void> refreshData() override;
    // Takes the id by value because it is needed again after the confirmation has been waited for.
    QCoro::Task<void> terminateSession(QString id);
    QCoro::Task<void> terminateAllSessions();

protected:
    QCoro::Task<void> firstLoad() override;
    void rebuild() override;
    void restyle() override;

private:
    QCoro::Task<bool> confirm(QString title, QString text, QString yes);

    // Not owned. It turns null when the provider is destroyed, which is why rebuild() and the
    // loads test it first.
    QPointer<SecurityProvider> m_provider;
    QTabBar *m_tabs = nullptr;
    // One page per tab, in tab order, switched directly by the tab bar's index.
    QStackedLayout *m_pages = nullptr;
    // In this stack and the next, 0 is the list, 1 the empty view and 2 the load error.
    QStackedLayout *m_activeBody = nullptr;
    QStackedLayout *m_historyBody = nullptr;
    QWidget *m_endAllStrip = nullptr;
    cardlist::CardListView *m_activeList = nullptr;
    cardlist::CardListView *m_historyList = nullptr;
    // Its cards carry an end button; those of m_historyModel do not.
    cardlist::RecordCardModel<AdminSession> *m_activeModel = nullptr;
    cardlist::RecordCardModel<AdminSession> *m_historyModel = nullptr;
};

} // namespace admin
