/*
 * Gathers the whole transaction list by asking a PageReader for one page after another, with the
 * local store as the ready-made reader.
 */
#include "providers/report_transaction_pages.h"

#include "ledger/local_ledger.h"

namespace ReportTransactionPages {

PageReader storeReader()
{
    return [](int offset) { return LocalLedger::getTransactions(offset); };
}

QCoro::Task<Reply<QList<Transaction>>> fetchAll(PageReader reader)
{
    QList<Transaction> rows;
    int offset = 0;
    for (;;) {
        auto page = reader(offset);
        Reply<QList<Transaction>> result = co_await page;
        if (!result.value) {
            const QString message = result.message.value_or(QString());
            co_return Reply<QList<Transaction>>::refused(
                message.isEmpty() ? QStringLiteral("دریافت معاملات ناموفق بود") : message);
        }
        // Taken before the rows are moved out of the page.
        const qsizetype size = result.value->size();
        rows.append(std::move(*result.value));
        // A short page is the last one. With exactly 1000 rows, a third, empty page at offset 1000
        // ends the loop.
        if (size < kPageSize)
            co_return Reply<QList<Transaction>>::agreed(std::move(rows));
        offset += kPageSize;
    }
}

} // namespace ReportTransactionPages
