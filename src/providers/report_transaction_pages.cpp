#include "providers/report_transaction_pages.h"

#include "ledger/local_ledger.h"
#include "models/transaction.h"

namespace ReportTransactionPages {

PageReader storeReader()
{
    return [](int offset) { return LocalLedger::getTransactions(offset); };
}

QCoro::Task<QVariantList> fetchAll(PageReader reader)
{
    QVariantList rows;
    int offset = 0;
    for (;;) {
        auto page = reader(offset);
        const Reply<QList<QVariantMap>> result = co_await page;
        if (!result.value) {
            const QString message = result.message.value_or(QString());
            throw FetchError(message.isEmpty() ? QStringLiteral("دریافت معاملات ناموفق بود")
                                               : message);
        }
        const QList<QVariantMap> &entries = *result.value;
        if (entries.isEmpty())
            co_return rows;
        for (const QVariantMap &entry : entries)
            rows.append(normalizeFetchedRow(entry));
        if (entries.size() < kPageSize)
            co_return rows;
        offset += kPageSize;
    }
}

QVariantMap normalizeFetchedRow(const QVariantMap &row)
{
    try {
        const Transaction t = Transaction::fromJson(row);
        QVariantMap out = t.toJson();
        out.insert(QStringLiteral("id"), t.id);
        out.insert(QStringLiteral("created_at"), t.createdAt.toString(Qt::ISODateWithMs));
        return out;
    } catch (const std::exception &) {
        return row;
    }
}

} // namespace ReportTransactionPages
