// Reading every stored row of one client for a statement, page by page. The statement's page
// state reads through this and hands the rows to the document, which only lays them out.
#pragma once

#include "models/accounting_period_scope.h"
#include "models/client_transaction_row.h"
#include "models/reply.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <stdexcept>

namespace ClientStatementPages {

// A page read that failed (the call threw or the answer was not a success).
class PageReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One page (from 1) of 100 stored rows, newest first.
using PageSource = std::function<QCoro::Task<Reply<QList<ClientTransactionRow>>>(
    QString clientId, int page, AccountingPeriodScope)>;
// The local store's pages.
PageSource storePageSource();

// Every stored row of the client for the scope: pages of 100 read one after another until a
// short or empty page, or a page that starts with the previous page's first id (a source
// that ignores the page number). A repeated id is kept once, at its first place; rows without
// an id are all kept. Throws PageReadError when any page read fails: a statement built from
// the pages before it would state a wrong balance.
QCoro::Task<QList<ClientTransactionRow>> loadAllPages(PageSource source, QString clientId,
                                             AccountingPeriodScope scope);

} // namespace ClientStatementPages
