// The rules behind the accountant's home figures, as pure functions so that they are tested
// without a window: the per-currency ranking and summaries of the client balances, the safe
// maps, the top-balances list, the number formats and the window classes of the shell.
#pragma once

#include "models/client_balance_row.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <utility>

// One client in a per-currency ranking; amount is always above 0 (a debt is negated).
struct DashboardRankedClient
{
    QString clientId;
    QString fullName;
    double amount = 0;
    QString currency;
    bool operator==(const DashboardRankedClient &) const = default;
};

// The totals of one currency over all active clients.
struct DashboardClientCurrencySummary
{
    double net = 0;
    double creditorTotal = 0;
    double debtorTotal = 0;
    int creditorCount = 0;
    int debtorCount = 0;
    bool operator==(const DashboardClientCurrencySummary &) const = default;
};

// Everything one overview load derives from the balance rows.
struct DashboardRanking
{
    QHash<QString, DashboardClientCurrencySummary> currencySummaries;
    QHash<QString, QList<DashboardRankedClient>> creditorsByCurrency;
    QHash<QString, QList<DashboardRankedClient>> debtorsByCurrency;
};

// Window classes of the shell, from the window's logical width.
enum class DashboardWindowClass { narrow, medium, wide };

namespace DashboardFigures {

// The fixed currency table in ranking order: wire name and balance key.
const QList<std::pair<QString, QString>> &currencyTable();
// The seven wire names in that order (also the order of the overview's currency pickers).
QStringList currencyOrder();

// Ranks every client row per currency (zero balances count in neither list) and sums.
DashboardRanking rank(const QList<ClientBalanceRow> &rows);

// All ranked lists of one side joined in currency order, sorted by amount (largest first,
// stable, amounts compared without conversion), cut to limit.
QList<DashboardRankedClient>
topBalances(const QHash<QString, QList<DashboardRankedClient>> &byCurrency, int limit);

// ASCII digits to Persian ones when the locale name starts with "fa" or "ps".
QString digits(const QString &text, const QString &localeName);
// Whole units with "," between groups, a leading U+2212 when below zero, then digits().
QString formatAmount(double amount, const QString &localeName);
// The unread-count badge: empty for 0 or less, "99+" above 99, else the count.
QString unreadBadge(int count);

DashboardWindowClass windowClass(int width);
// The home body's side margin: 24 from 600 pixels, else 16.
int homeSideMargin(int width);
// The overview's own layout: desktop from 900 pixels of window width.
bool overviewIsDesktop(int windowWidth);

} // namespace DashboardFigures
