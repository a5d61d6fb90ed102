// The server's health in three tabs (live status with its metrics, the host, the database),
// refreshed every 30 seconds while the automatic refresh is on, and on request.
#pragma once

#include "admin/models/system_models.h"
#include "platform/clock.h"
#include "admin/widgets/console_list_page.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>

class QPushButton;
class QScrollArea;
class QStackedLayout;
class QTabBar;
class QGridLayout;

namespace admin {

class SystemProvider;

class SystemHealthScreen : public ConsoleListPage
{
    Q_OBJECT
public:
    static constexpr int kAutoRefreshMs = 30000;

    explicit SystemHealthScreen(SystemProvider *provider, QWidget *parent = nullptr);
    ~SystemHealthScreen() override;

    bool isAutoRefreshOn() const { return m_autoRefresh; }
    bool hasPendingRefresh() const { return bool(m_timer); }
    QTabBar *tabs() const { return m_tabs; }
    int gridColumns() const { return m_columns; }

    // The three loads one after the other.
    QCoro::Task<void> refresh();
    QCoro::Task<void> refreshData() override { return refresh(); }
    void toggleAutoRefresh();
    QCoro::Task<void> showMetricDetails(HealthMetric metric);

protected:
    void resizeEvent(QResizeEvent *event) override;
    QCoro::Task<void> firstLoad() override;
    void rebuild() override;
    void restyle() override;

private:
    void startAutoRefresh();
    int columnsForWidth() const;
    QWidget *buildLive(const SystemHealthMetrics &health);
    QWidget *buildInfo(const SystemInfo &info);
    QWidget *buildDatabase(const DatabaseMetrics &db);

    QPointer<SystemProvider> m_provider;
    bool m_autoRefresh = true;
    int m_columns = 1;
    std::unique_ptr<Clock::Handle> m_timer;
    QPushButton *m_autoButton = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedLayout *m_pages = nullptr;
    QStackedLayout *m_bodies[3] = {};
    QScrollArea *m_scrolls[3] = {};
};

} // namespace admin
