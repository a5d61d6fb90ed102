// The home's top balances: the clients who are owed most, or owe most, in one list of at most
// limit rows, with the choice between the two and the way to the whole list.
#pragma once

#include "providers/dashboard_figures.h"
#include "widgets/dashboard_overview_kit.h"

#include <QList>

#include <functional>

class QComboBox;
class QLabel;
class QToolButton;
class QVBoxLayout;

class DashboardTopBalances : public QFrame
{
public:
    // chooseCreditors hears the ranking picked (true: who is owed most); openAll opens the
    // whole list of the ranking shown.
    DashboardTopBalances(QWidget *parent, int limit, std::function<void(bool)> chooseCreditors,
                         std::function<void()> openAll);
    void apply(const DashboardKit::Context &c, const DashboardRanking &ranking, bool showCreditors);
    // Makes the rows of a full list ahead, out of sight and without keys, while the figures are
    // still being read: made, styled and measured then, they are only filled and shown when the
    // entries come. goOn is asked before each row, and false stops.
    void prepareRows(const DashboardKit::Context &c, const std::function<bool()> &goOn);

private:
    struct RankingRow
    {
        QFrame *row = nullptr;
        QLabel *position = nullptr;
        QLabel *who = nullptr;
        DashboardKit::AmountLine *amount = nullptr;
    };
    struct Parts
    {
        QVBoxLayout *column = nullptr;
        QComboBox *mode = nullptr;
        QLabel *title = nullptr;
        QLabel *empty = nullptr;
        QList<RankingRow> rows;
        QList<RankingRow> spare; // made ahead, not yet in the list
        QToolButton *viewAll = nullptr;
        int limit = 0;
    };
    RankingRow makeRow();
    static void fillRow(const RankingRow &row, const DashboardKit::Context &c, int position,
                        const DashboardRankedClient &entry, const QColor &colour);
    Parts m_parts;
};
