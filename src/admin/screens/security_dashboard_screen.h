// The administrator's security overview: the four counters of the service, the first five
// security events of the holder's list with their resolve buttons, and quick links to the
// event list, the allow-list, the sessions and the audit log.
#pragma once

#include "widgets/page.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QGridLayout;
class QStackedLayout;
class QVBoxLayout;

namespace admin {

class SecurityProvider;
struct SecurityEvent;
namespace cardlist {
class CardListView;
template <class Record> class RecordCardModel;
} // namespace cardlist
namespace securityui {
class PageBar;
class RebuildLater;
} // namespace securityui

class SecurityDashboardScreen : public Page
{
    Q_OBJECT
public:
    // From this inner width on the four counters stand in one row.
    static constexpr int kFourCounterWidth = 720;
    // The tallest a counter or a quick action grows when its width would make it taller.
    static constexpr int kCounterMaxHeight = 132;
    static constexpr int kActionMaxHeight = 64;

    explicit SecurityDashboardScreen(SecurityProvider *provider, QWidget *parent = nullptr);

    // The first loads have finished (whatever their outcome).
    bool isLoaded() const { return m_loaded; }

    // The title bar's refresh.
    QCoro::Task<void> refreshData();
    QCoro::Task<void> resolveEvent(QString id);
    cardlist::CardListView *recentList() const { return m_recentList; }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> initializeData();
    void rebuild();
    void restyle();
    void sizeCells();
    QWidget *quickAction(const QString &name, const QString &label, QRgb colour, int glyph,
                         const QString &route);

    QPointer<SecurityProvider> m_provider;
    bool m_loaded = false;
    bool m_compact = false;
    int m_styledDark = -1;
    securityui::PageBar *m_bar = nullptr;
    securityui::RebuildLater *m_later = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_statsGrid = nullptr;
    // In place of the recent events while the service does not answer.
    QWidget *m_outage = nullptr;
    QWidget *m_eventsPanel = nullptr;
    QGridLayout *m_statsLayout = nullptr;
    // The five newest events, and the note shown instead when there are none.
    cardlist::CardListView *m_recentList = nullptr;
    cardlist::RecordCardModel<SecurityEvent> *m_recentModel = nullptr;
    QVBoxLayout *m_eventsList = nullptr;
    QWidget *m_actionsGrid = nullptr;
    QList<QWidget *> m_actionCells;
    QList<QWidget *> m_statCells;
    int m_statColumns = 0;
};

} // namespace admin
