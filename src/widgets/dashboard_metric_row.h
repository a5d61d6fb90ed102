// The home's two metric cards in a row: transactions confirmed today, and those pending, which
// opens them. A row of the view's own layout: the cards sit in the view as they always did.
#pragma once

#include "widgets/dashboard_overview_kit.h"

#include <QHBoxLayout>

#include <functional>

class QLabel;

class DashboardMetricRow : public QHBoxLayout
{
public:
    // The cards are view's; compact lays each out in a row, else in a column.
    DashboardMetricRow(QWidget *view, bool compact, std::function<void()> openPending);
    void apply(const DashboardKit::Context &c, int confirmedToday, int pendingTransactions);

private:
    struct Metric
    {
        DashboardKit::TapCard *card = nullptr;
        QLabel *value = nullptr;
        QLabel *caption = nullptr;
    };
    Metric m_confirmed;
    Metric m_pending;
};
