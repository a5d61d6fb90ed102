// The home's client-balance hero: the net of every client's balance in the chosen currency
// over what clients are owed and what they owe, on the blue panel in both themes.
#pragma once

#include "providers/dashboard_figures.h"
#include "widgets/dashboard_overview_kit.h"

#include <functional>

class QComboBox;
class QLabel;

class DashboardHero : public DashboardKit::GradientPanel
{
public:
    // chooseCurrency hears the currency picked.
    DashboardHero(QWidget *parent, std::function<void(const QString &)> chooseCurrency);
    void apply(const DashboardKit::Context &c, const DashboardRanking &ranking,
               const QString &currency);

private:
    struct Half
    {
        QLabel *caption = nullptr;
        DashboardKit::AmountLine *amount = nullptr;
        QLabel *subtitle = nullptr;
    };
    struct Parts
    {
        QLabel *title = nullptr;
        QComboBox *picker = nullptr;
        DashboardKit::AmountLine *net = nullptr;
        Half receivable;
        Half payable;
    };
    Parts m_parts;
};
