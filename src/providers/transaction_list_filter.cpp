/*
 * Decides row by row which transactions a list shows. filterTransactions asks matches for each
 * row, and matches tries the date range and the set filters before the text search, so folding and
 * calendar conversion are spent on rows that passed the cheaper tests. A filter that is not set
 * lets the row through, and nothing is kept between calls.
 */
#include "providers/transaction_list_filter.h"

#include "utils/accounting_time_service.h"
#include "utils/afghan_calendar.h"
#include "utils/persian_number_utils.h"
#include "utils/search_folding.h"

namespace {

// The query must be folded already, since the field alone is folded here; an absent field never
// matches.
bool contains(const std::optional<QString> &field, const QString &query)
{
    return field && SearchFolding::fold(*field).contains(query);
}

} // namespace

bool TransactionListFilter::matchesDate(const Transaction &t) const
{
    const QDate d = AccountingTimeService::calendarDate(t.dateTime);
    if (startDate && d < *startDate)
        return false;
    if (endDate && d > *endDate)
        return false;
    return true;
}

bool TransactionListFilter::matchesSearch(const Transaction &t) const
{
    if (searchQuery.isEmpty())
        return true;
    const QString q = SearchFolding::fold(searchQuery);
    if (SearchFolding::fold(t.senderName).contains(q) || contains(t.senderFatherName, q) ||
        contains(t.receiverName, q) || contains(t.receiverFatherName, q) ||
        contains(t.phoneNumber, q) || contains(t.customReceiverName, q) || contains(t.note, q))
        return true;
    // The amount as a plain decimal with at least one decimal: 1500 is "1500.0".
    QString amount = QString::number(t.senderAmount, 'f', 6);
    // Zeros go one at a time: 12.5 is first "12.500000" and ends as "12.5". The ".0" test stops a
    // whole amount from losing its last decimal.
    while (amount.endsWith(QLatin1Char('0')) && !amount.endsWith(QLatin1String(".0")))
        amount.chop(1);
    if (amount.contains(q))
        return true;
    const QString solar =
        PersianNumberUtils::convertToEnglishDigits(AfghanCalendar::toAfghanDate(t.dateTime));
    return solar.contains(q);
}

bool TransactionListFilter::matches(const Transaction &t) const
{
    if (!matchesDate(t))
        return false;
    if (type && *type != t.type)
        return false;
    if (status && *status != t.status)
        return false;
    if (currency && *currency != t.senderCurrency)
        return false;
    return matchesSearch(t);
}

QList<Transaction> filterTransactions(const QList<Transaction> &transactions,
                                      const TransactionListFilter &filter)
{
    QList<Transaction> passed;
    for (const Transaction &t : transactions) {
        if (filter.matches(t))
            passed.append(t);
    }
    return passed;
}
