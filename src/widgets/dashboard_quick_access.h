// The home's quick access: four tiles to the client report, the accountant report, the safe
// and the one-glance view.
#pragma once

#include "widgets/dashboard_overview_kit.h"

#include <QList>

#include <functional>

class QLabel;

class DashboardQuickAccess : public QFrame
{
public:
    // What each tile opens.
    struct Opens
    {
        std::function<void()> clientReport;
        std::function<void()> accountantReport;
        std::function<void()> safe;
        std::function<void()> oneGlance;
    };
    DashboardQuickAccess(QWidget *parent, Opens opens);
    void apply(const DashboardKit::Context &c);

private:
    struct Tile
    {
        DashboardKit::TapCard *card = nullptr;
        QLabel *icon = nullptr;
        QLabel *caption = nullptr;
        DashboardIcon drawn = DashboardIcon::eye;
    };
    QLabel *m_title = nullptr;
    QList<Tile> m_tiles;
};
