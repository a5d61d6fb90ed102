// The home's safe overview: the balance of the chosen currency on its blue panel, what came in
// and went out today, and the way to the safe.
#pragma once

#include "widgets/dashboard_overview_kit.h"

#include <QHash>

#include <functional>

class QComboBox;
class QLabel;
class QToolButton;

class DashboardSafeOverview : public QFrame
{
public:
    DashboardSafeOverview(QWidget *parent, std::function<void(const QString &)> chooseCurrency,
                          std::function<void()> openSafe);
    void apply(const DashboardKit::Context &c, const QString &currency,
               const QHash<QString, double> &balances, const QHash<QString, double> &todayIn,
               const QHash<QString, double> &todayOut);

private:
    struct Movement
    {
        QFrame *tile = nullptr;
        QLabel *icon = nullptr;
        QLabel *caption = nullptr;
        DashboardKit::AmountLine *amount = nullptr;
    };
    struct Parts
    {
        QLabel *title = nullptr;
        QComboBox *picker = nullptr;
        QLabel *caption = nullptr;
        DashboardKit::AmountLine *balance = nullptr;
        Movement in;
        Movement out;
        QToolButton *viewAll = nullptr;
    };
    Parts m_parts;
};
