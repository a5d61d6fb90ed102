/*
 * Collects all rows of one client from a source that hands them out in pages. loadAllPages() calls
 * the source with rising page numbers, gathers rows until a stop condition holds, then drops
 * repeated ids in a second pass. storePageSource() supplies the source backed by LocalLedger.
 */
#include "providers/client_statement_pages.h"

#include "ledger/local_ledger.h"

#include <QSet>

#include <optional>

namespace ClientStatementPages {

PageSource storePageSource()
{
    return [](QString clientId, int page, AccountingPeriodScope scope) {
        return LocalLedger::getClientTransactionsForAccountant(std::move(clientId), page, scope);
    };
}

QCoro::Task<QList<ClientTransactionRow>> loadAllPages(PageSource source, QString clientId,
                                                      AccountingPeriodScope scope)
{
    constexpr int kPageSize = 100;
    QList<ClientTransactionRow> gathered;
    // The ids of the page read last belong to this read alone: two loads running at once
    // never compare against each other's pages.
    QList<std::optional<QString>> lastPageIds;
    for (int page = 1;; ++page) {
        Reply<QList<ClientTransactionRow>> answer;
        try {
            QCoro::Task<Reply<QList<ClientTransactionRow>>> call = source(clientId, page, scope);
            answer = co_await std::move(call);
        } catch (const std::exception &e) {
            throw PageReadError(e.what());
        }
        if (!answer.value)
            throw PageReadError(answer.message.value_or(QString()).toStdString());
        const QList<ClientTransactionRow> &list = *answer.value;
        if (list.isEmpty())
            break;
        QList<std::optional<QString>> ids;
        ids.reserve(list.size());
        for (const ClientTransactionRow &row : list)
            ids.append(row.id);
        // ids has a first element here, since an empty page has already ended the loop. The test
        // comes before the append, so a page served again is not gathered.
        if (page > 1 && !lastPageIds.isEmpty() && lastPageIds.first() == ids.first())
            break;
        lastPageIds = ids;
        gathered.append(list);
        // With 250 rows the third page holds 50 and ends the loop; with 200 rows it takes an empty
        // third page.
        if (list.size() < kPageSize)
            break;
    }
    QList<ClientTransactionRow> unique;
    unique.reserve(gathered.size());
    QSet<QString> seen;
    for (const ClientTransactionRow &row : gathered) {
        if (row.id) {
            if (seen.contains(*row.id))
                continue;
            seen.insert(*row.id);
        }
        unique.append(row);
    }
    co_return unique;
}

} // namespace ClientStatementPages
