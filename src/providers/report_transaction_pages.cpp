#include "providers/report_transaction_pages.h"

#include "ledger/local_ledger.h"
#include "models/transaction.h"
#include "utils/service_reply.h"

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
        const QVariantMap result = co_await page;
        if (result.isEmpty() || !ServiceReply::isTrue(result.value(QStringLiteral("success")))) {
            const QString message = result.value(QStringLiteral("message")).toString();
            throw FetchError(message.isEmpty() ? QStringLiteral("دریافت معاملات ناموفق بود")
                                               : message);
        }
        const QVariant data = result.value(QStringLiteral("data"));
        if (data.typeId() != QMetaType::QVariantMap)
            co_return rows;
        const QVariant list = data.toMap().value(QStringLiteral("transactions"));
        if (list.typeId() != QMetaType::QVariantList)
            co_return rows;
        const QVariantList entries = list.toList();
        if (entries.isEmpty())
            co_return rows;
        for (const QVariant &entry : entries)
            rows.append(normalizeFetchedRow(entry.toMap()));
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
