// Reading every transaction of the workspace for the accountant report's PDF, page by page.
// The report's page state reads through this and hands the rows to the document.
#pragma once

#include "models/reply.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <stdexcept>

namespace ReportTransactionPages {

class FetchError : public std::runtime_error
{
public:
    explicit FetchError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

inline constexpr int kPageSize = 500;
// The stored rows of one page of the transaction list at an offset.
using PageReader = std::function<QCoro::Task<Reply<QList<QVariantMap>>>(int offset)>;
// The local store's transaction list.
PageReader storeReader();

// Every transaction, page by page; throws FetchError on a failed page (no partial list).
QCoro::Task<QVariantList> fetchAll(PageReader reader);
// The canonical transaction map of a fetched row, with "id" and "created_at"; a row the
// model refuses is returned unchanged.
QVariantMap normalizeFetchedRow(const QVariantMap &row);

} // namespace ReportTransactionPages
