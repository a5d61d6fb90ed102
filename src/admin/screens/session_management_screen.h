// The admin console's sign-in sessions in two tabs, those active now and the recent history;
// one active session or all of them end after a confirmation.
#pragma once

#include "widgets/page.h"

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
namespace securityui {
class PageBar;
class RebuildLater;
} // namespace securityui

class SessionManagementScreen : public Page
{
    Q_OBJECT
public:
    explicit SessionManagementScreen(SecurityProvider *provider, QWidget *parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    QTabBar *tabs() const { return m_tabs; }
    cardlist::CardListView *activeList() const { return m_activeList; }
    cardlist::CardListView *historyList() const { return m_historyList; }

    QCoro::Task<void> refreshData();
    QCoro::Task<void> terminateSession(QString id);
    QCoro::Task<void> terminateAllSessions();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> initializeData();
    QCoro::Task<bool> confirm(QString title, QString text, QString yes);
    void rebuild();
    void restyle();

    QPointer<SecurityProvider> m_provider;
    bool m_loaded = false;
    bool m_compact = false;
    int m_styledDark = -1;
    securityui::PageBar *m_bar = nullptr;
    securityui::RebuildLater *m_later = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedLayout *m_stack = nullptr;
    QStackedLayout *m_pages = nullptr;
    QStackedLayout *m_activeBody = nullptr;
    QStackedLayout *m_historyBody = nullptr;
    QWidget *m_endAllStrip = nullptr;
    cardlist::CardListView *m_activeList = nullptr;
    cardlist::CardListView *m_historyList = nullptr;
    cardlist::RecordCardModel<AdminSession> *m_activeModel = nullptr;
    cardlist::RecordCardModel<AdminSession> *m_historyModel = nullptr;
};

} // namespace admin
