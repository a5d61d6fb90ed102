#include "providers/client_statement_pages.h"

#include "ledger/local_ledger.h"
#include "utils/value_readers.h"

#include <QSet>

#include <optional>

namespace ClientStatementPages {

using ValueReaders::isNull;

PageSource storePageSource()
{
    return [](QString clientId, int page, AccountingPeriodScope scope) {
        return LocalLedger::getClientTransactionsForAccountant(std::move(clientId), page, scope);
    };
}

QCoro::Task<QList<QVariantMap>> loadAllPages(PageSource source, QString clientId,
                                             AccountingPeriodScope scope)
{
    constexpr int kPageSize = 100;
    QList<QVariantMap> gathered;
    // The ids of the page read last belong to this read alone: two loads running at once
    // never compare against each other's pages.
    QList<std::optional<QString>> lastPageIds;
    for (int page = 1;; ++page) {
        Reply<QList<QVariantMap>> answer;
        try {
            QCoro::Task<Reply<QList<QVariantMap>>> call = source(clientId, page, scope);
            answer = co_await std::move(call);
        } catch (const std::exception &e) {
            throw PageReadError(e.what());
        }
        if (!answer.value)
            throw PageReadError(answer.message.value_or(QString()).toStdString());
        const QList<QVariantMap> &list = *answer.value;
        if (list.isEmpty())
            break;
        QList<std::optional<QString>> ids;
        ids.reserve(list.size());
        for (const QVariantMap &row : list) {
            const QVariant id = row.value(QStringLiteral("id"));
            ids.append(!isNull(id) ? std::optional<QString>(id.toString()) : std::nullopt);
        }
        if (page > 1 && !lastPageIds.isEmpty() && lastPageIds.first() == ids.first())
            break;
        lastPageIds = ids;
        gathered.append(list);
        if (list.size() < kPageSize)
            break;
    }
    QList<QVariantMap> unique;
    unique.reserve(gathered.size());
    QSet<QString> seen;
    for (const QVariantMap &row : gathered) {
        const QVariant id = row.value(QStringLiteral("id"));
        if (!isNull(id)) {
            const QString key = id.toString();
            if (seen.contains(key))
                continue;
            seen.insert(key);
        }
        unique.append(row);
    }
    co_return unique;
}

} // namespace ClientStatementPages
