// The home's recent transactions (desktop layout): the latest three with their client, date,
// type and amount, under a header of those columns, and the way to every transaction.
#pragma once

#include "models/transaction.h"
#include "widgets/dashboard_overview_kit.h"

#include <QList>

#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;

class DashboardRecentTransactions : public QFrame
{
public:
    DashboardRecentTransactions(QWidget *parent, std::function<void()> openAll);
    void apply(const DashboardKit::Context &c, const QList<Transaction> &transactions);
    // Makes the rows ahead, out of sight and without keys, while the transactions are still
    // being read: made, styled and measured then, they are only filled and shown when the
    // transactions come. goOn is asked before each row, and false stops.
    void prepareRows(const DashboardKit::Context &c, const std::function<bool()> &goOn);

private:
    static constexpr int kShown = 3;
    struct RecentRow
    {
        QFrame *row = nullptr;
        QLabel *position = nullptr;
        QLabel *who = nullptr;
        QLabel *date = nullptr;
        QLabel *badge = nullptr;
        DashboardKit::AmountLine *amount = nullptr;
    };
    struct Parts
    {
        QFrame *frame = nullptr;
        QVBoxLayout *column = nullptr;
        QLabel *title = nullptr;
        QLabel *empty = nullptr;
        QWidget *header = nullptr;
        QList<QLabel *> heads;
        QList<RecentRow> rows;
        QList<RecentRow> spare; // made ahead, not yet in the list
        QToolButton *viewAll = nullptr;
    };
    RecentRow makeRow();
    static void fillRow(const RecentRow &row, const DashboardKit::Context &c, int position,
                        const Transaction &tx);
    Parts m_parts;
};
