#include "providers/dashboard_figures.h"

#include "utils/afghan_calendar.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <vector>

namespace DashboardFigures {

const QList<std::pair<QString, QString>> &currencyTable()
{
    static const QList<std::pair<QString, QString>> table = {
        {QStringLiteral("Afghani"), QStringLiteral("net_afghani")},
        {QStringLiteral("Rial"), QStringLiteral("net_rial")},
        {QStringLiteral("ChequeToman"), QStringLiteral("net_cheque_toman")},
        {QStringLiteral("Dollar"), QStringLiteral("net_dollar")},
        {QStringLiteral("Kaldar"), QStringLiteral("net_kaldar")},
        {QStringLiteral("Euro"), QStringLiteral("net_euro")},
        {QStringLiteral("Lira"), QStringLiteral("net_lira")},
    };
    return table;
}

QStringList currencyOrder()
{
    QStringList names;
    for (const auto &entry : currencyTable())
        names << entry.first;
    return names;
}

DashboardRanking rank(const QList<ClientBalanceRow> &rows)
{
    DashboardRanking ranking;
    // Each side is sorted as row positions, then its list is made once in that order: sorting
    // the entries themselves grew and copied lists of up to every client, and at ten thousand
    // clients each fresh page of those copies cost more than the ranking.
    std::vector<qsizetype> owed;
    std::vector<qsizetype> owing;
    const auto listed = [&rows](std::vector<qsizetype> &positions, Currency which,
                                const QString &currency, double sign) {
        // Largest first; equal amounts keep the rows' order.
        std::stable_sort(positions.begin(), positions.end(), [&](qsizetype a, qsizetype b) {
            return sign * rows.at(a).net(which) > sign * rows.at(b).net(which);
        });
        QList<DashboardRankedClient> list;
        list.reserve(qsizetype(positions.size()));
        for (const qsizetype at : positions) {
            const ClientBalanceRow &row = rows.at(at);
            list.append({row.clientId, row.fullName, sign * row.net(which), currency});
        }
        return list;
    };
    for (const auto &entry : currencyTable()) {
        const QString &currency = entry.first;
        const Currency which = currencyByName(currency);
        owed.clear();
        owing.clear();
        DashboardClientCurrencySummary summary;
        for (qsizetype at = 0; at < rows.size(); ++at) {
            const double balance = rows.at(at).net(which);
            if (balance > 0) {
                owed.push_back(at);
                summary.creditorTotal += balance;
                ++summary.creditorCount;
            } else if (balance < 0) {
                owing.push_back(at);
                summary.debtorTotal += -balance;
                ++summary.debtorCount;
            }
            summary.net += balance;
        }
        ranking.creditorsByCurrency.insert(currency, listed(owed, which, currency, 1));
        ranking.debtorsByCurrency.insert(currency, listed(owing, which, currency, -1));
        ranking.currencySummaries.insert(currency, summary);
    }
    return ranking;
}

QList<DashboardRankedClient>
topBalances(const QHash<QString, QList<DashboardRankedClient>> &byCurrency, int limit)
{
    // Only the first few of up to every client per side are shown: pick them with a partial
    // sort over pointers instead of copying and fully sorting the joined lists. The position
    // in the joined order breaks ties, so the result is that of a stable sort.
    struct Candidate
    {
        const DashboardRankedClient *client;
        qsizetype position;
    };
    std::vector<Candidate> candidates;
    QList<QList<DashboardRankedClient>> lists;
    for (const auto &entry : currencyTable()) {
        const auto found = byCurrency.constFind(entry.first);
        if (found != byCurrency.cend())
            lists.append(found.value());
    }
    qsizetype total = 0;
    for (const auto &list : std::as_const(lists))
        total += list.size();
    candidates.reserve(size_t(total));
    for (const auto &list : std::as_const(lists))
        for (const DashboardRankedClient &client : list)
            candidates.push_back({&client, qsizetype(candidates.size())});
    const auto before = [](const Candidate &a, const Candidate &b) {
        if (a.client->amount != b.client->amount)
            return a.client->amount > b.client->amount;
        return a.position < b.position;
    };
    const size_t keep = limit >= 0 ? std::min(size_t(limit), candidates.size()) : candidates.size();
    std::partial_sort(candidates.begin(), candidates.begin() + qsizetype(keep), candidates.end(),
                      before);
    QList<DashboardRankedClient> top;
    top.reserve(qsizetype(keep));
    for (size_t i = 0; i < keep; ++i)
        top.append(*candidates[i].client);
    return top;
}

QString digits(const QString &text, const QString &localeName)
{
    const QString lower = localeName.toLower();
    if (lower.startsWith(QLatin1String("fa")) || lower.startsWith(QLatin1String("ps")))
        return AfghanCalendar::convertToPersianNumbers(text);
    return text;
}

QString formatAmount(double amount, const QString &localeName)
{
    const double size = std::fabs(amount);
    const qlonglong whole = qlonglong(std::llround(size));
    QString text = QLocale(QLocale::English, QLocale::UnitedStates).toString(whole);
    // What rounds to zero is a bare zero, never "−0".
    if (amount < 0 && whole != 0)
        text.prepend(QChar(0x2212));
    return digits(text, localeName);
}

QString unreadBadge(int count)
{
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

DashboardWindowClass windowClass(int width)
{
    if (width >= 1100)
        return DashboardWindowClass::wide;
    if (width >= 700)
        return DashboardWindowClass::medium;
    return DashboardWindowClass::narrow;
}

int homeSideMargin(int width)
{
    return width >= 600 ? 24 : 16;
}

bool overviewIsDesktop(int windowWidth)
{
    return windowWidth >= 900;
}

} // namespace DashboardFigures
