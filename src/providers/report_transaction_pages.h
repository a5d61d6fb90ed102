// Reading every transaction of the workspace for the accountant report, page by page. The
// report's page state reads through this and hands the records on.
#pragma once

#include "models/reply.h"
#include "models/transaction.h"

#include <QList>
#include <qcoro/qcorotask.h>

#include <functional>

namespace ReportTransactionPages {

inline constexpr int kPageSize = 500;
// One page of the transaction list at an offset.
using PageReader = std::function<QCoro::Task<Reply<QList<Transaction>>>(int offset)>;
// The local store's transaction list.
PageReader storeReader();

// Every transaction, page by page. A refused page refuses the whole (no partial list), with
// the page's message or, without one, a general one.
QCoro::Task<Reply<QList<Transaction>>> fetchAll(PageReader reader);

} // namespace ReportTransactionPages
