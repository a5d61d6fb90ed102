/*
 * Turns balance data into at-a-glance entries by two routes. loadAllFast maps net figures that are
 * already computed, row by row; loadAll fetches each client's pages, nets them in summarize and
 * builds the entry from that. Both read through Sources, so something other than the ledger can
 * answer. An unreadable answer fails the fast route as a whole with LoadError, while the
 * per-client route turns a failure into an unavailable entry and carries on.
 */
#include "ledger/client_balance_service.h"
#include "ledger/local_ledger.h"
#include "platform/clock.h"

#include <QDateTime>

#include <array>

namespace {

ClientBalanceEntry buildEntry(const QString &id, const QString &fullName,
                              const std::optional<QString> &fatherName,
                              const std::optional<QString> &phoneNumber,
                              const QHash<Currency, double> &net)
{
    // The seven figures are passed by position and all are doubles, so a swapped pair would
    // compile and show one currency's balance as another's. A currency absent from the hash gives
    // 0.
    return ClientBalanceEntry(id, fullName, fatherName, phoneNumber, net.value(Currency::Rial),
                              net.value(Currency::ChequeToman), net.value(Currency::Afghani),
                              net.value(Currency::Kaldar), net.value(Currency::Dollar),
                              net.value(Currency::Euro), net.value(Currency::Lira));
}

std::optional<Currency> exactCurrency(const QString &text)
{
    // The position in the name table is taken as the enum value, so both have to keep the same
    // order. The comparison is case-sensitive, and a text not in the table gives no currency.
    for (int i = 0; i < int(EnumNames<Currency>::names.size()); ++i) {
        if (text == QLatin1String(EnumNames<Currency>::names[i]))
            return Currency(i);
    }
    return std::nullopt;
}

} // namespace

ClientBalanceService::Sources ClientBalanceService::Sources::standard()
{
    return {[] { return LocalLedger::getAllClientsBalances(); },
            [](QString clientId, int page) {
                return LocalLedger::getClientTransactionsForAccountant(std::move(clientId), page);
            }};
}

QHash<Currency, double> ClientBalanceService::summarize(const QList<ClientTransactionRow> &rows,
                                                        const QString &clientId)
{
    // Slots are indexed by the Currency value, so this size and the loops below depend on the
    // seven currencies running from 0 to 6.
    std::array<double, 7> deposits{};
    std::array<double, 7> withdrawals{};
    for (const ClientTransactionRow &row : rows) {
        if (row.status != QLatin1String("Confirmed") || row.deletedAt || row.voidedAt)
            continue;
        const bool isSender = row.senderId == clientId;
        const bool isReceiver = row.receiverId == clientId;
        const QString type = row.type.value_or(QString()).toLower();
        // A missing or unknown currency yields nothing, which matches no currency in the loop
        // below, so the amount is left out instead of being booked under a wrong one.
        const std::optional<Currency> sent = exactCurrency(row.senderCurrency.value_or(QString()));
        const std::optional<Currency> received =
            exactCurrency(row.receiverCurrency.value_or(QString()));
        const double sentAmount = row.senderAmount.value_or(0);
        const double receivedAmount = row.receiverAmount.value_or(0);
        const bool internal = row.moneyRoute == QLatin1String("InternalTransfer");

        // The store's rule, currency by currency: what the client received in it outside an
        // internal transfer, else what it deposited in it; less what it withdrew in it. A
        // self-deposit in two currencies thus credits both, as the balance list does.
        for (int i = 0; i < 7; ++i) {
            // Example, outside an internal transfer: a client who deposits 100 Dollar to itself
            // and receives 7000 Afghani gets +100 and +7000. With Dollar on both sides the first
            // branch wins, so the deposit counts once, not twice.
            const Currency currency = Currency(i);
            if (isReceiver && !internal && received == currency)
                deposits[i] += receivedAmount;
            else if (isSender && type == QLatin1String("deposit") && sent == currency)
                deposits[i] += sentAmount;
            if (isSender && type == QLatin1String("withdrawal") && sent == currency)
                withdrawals[i] += sentAmount;
        }
    }
    QHash<Currency, double> net;
    for (int i = 0; i < 7; ++i)
        net.insert(Currency(i), deposits[i] - withdrawals[i]);
    return net;
}

ClientBalanceEntry ClientBalanceService::entryFromRow(const ClientBalanceRow &row)
{
    return ClientBalanceEntry(row.clientId, row.fullName, row.fatherName, row.phoneNumber,
                              row.net(Currency::Rial), row.net(Currency::ChequeToman),
                              row.net(Currency::Afghani), row.net(Currency::Kaldar),
                              row.net(Currency::Dollar), row.net(Currency::Euro),
                              row.net(Currency::Lira));
}

QCoro::Task<ClientBalanceService::FastResult> ClientBalanceService::loadAllFast(Sources sources)
{
    QCoro::Task<Reply<QList<ClientBalanceRow>>> asking = sources.allClientsBalances();
    const Reply<QList<ClientBalanceRow>> reply = co_await asking;
    // An empty list is a valid answer and gives no entries; only a missing value counts as a
    // failure.
    if (!reply.value)
        throw LoadError(reply.message.value_or(QStringLiteral("خطا در دریافت مانده مشتریان")));
    FastResult result;
    result.entries.reserve(reply.value->size());
    for (const ClientBalanceRow &row : *reply.value)
        result.entries.append(entryFromRow(row));
    result.generatedAt = Clock::instance().nowUtc().toMSecsSinceEpoch();
    co_return result;
}

QCoro::Task<QList<ClientTransactionRow>>
ClientBalanceService::fetchAllClientTransactions(QString clientId, Sources sources)
{
    QList<ClientTransactionRow> all;
    for (int page = 1;; ++page) {
        QCoro::Task<Reply<QList<ClientTransactionRow>>> asking =
            sources.clientTransactions(clientId, page);
        const Reply<QList<ClientTransactionRow>> reply = co_await asking;
        // A page that cannot be read leaves the client's figures unknown: summing what came
        // before it would show a wrong balance as if it were right.
        if (!reply.value)
            throw LoadError(reply.message.value_or(QString()));
        const QList<ClientTransactionRow> &kept = *reply.value;
        if (kept.isEmpty())
            break;
        all.append(kept);
        // A page under 100 rows is taken as the last, which saves a call: 250 rows end on page 3
        // with its 50. Exactly 200 rows need a third call that comes back empty.
        if (kept.size() < 100)
            break;
    }
    co_return all;
}

QCoro::Task<QList<ClientBalanceEntry>>
ClientBalanceService::loadAll(QList<Client> clients, std::function<void(int, int)> onProgress,
                              Sources sources)
{
    QList<ClientBalanceEntry> entries;
    const int total = int(clients.size());
    for (int i = 0; i < total; ++i) {
        // The reference stays valid across the co_await because clients was taken by value and
        // lives in the coroutine's frame.
        const Client &client = clients.at(i);
        std::optional<ClientBalanceEntry> entry;
        // Covers the fetching and summing of one client, so a failure costs only that client's
        // figures and its place in the list is kept.
        try {
            QCoro::Task<QList<ClientTransactionRow>> fetching =
                fetchAllClientTransactions(client.id, sources);
            const QList<ClientTransactionRow> rows = co_await fetching;
            entry.emplace(buildEntry(client.id, client.fullName, client.fatherName,
                                     client.phoneNumber, summarize(rows, client.id)));
        } catch (...) {
            entry.emplace(ClientBalanceEntry::unavailable(client.id, client.fullName,
                                                          client.fatherName, client.phoneNumber));
        }
        entries.append(*entry);
        // Reached for unavailable clients too, so done always climbs to total. The function must
        // hold a callable unless the client list is empty.
        onProgress(i + 1, total);
    }
    co_return entries;
}
