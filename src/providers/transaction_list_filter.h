// Search and filters of the transaction list, as one pure function over the loaded list. Dates
// compare each row's Kabul calendar date (the day the store's report uses), both ends
// inclusive; the search looks in names, phone, note, the amount written as "1500.0" and the
// solar date "1403/01/01", with Persian digits in the query read as ASCII.
#pragma once

#include "models/transaction.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

struct TransactionListFilter
{
    std::optional<QDate> startDate;
    std::optional<QDate> endDate;
    std::optional<TransactionType> type;
    std::optional<Status> status;
    std::optional<Currency> currency; // the sender currency
    QString searchQuery;

    // Any of the five filters set; the search does not count.
    bool isActive() const { return startDate || endDate || type || status || currency; }
    void clearFilters() { *this = TransactionListFilter{{}, {}, {}, {}, {}, searchQuery}; }

    bool matchesDate(const Transaction &t) const;
    bool matchesSearch(const Transaction &t) const;
    bool matches(const Transaction &t) const;
};

// The transactions that pass, in their order.
QList<Transaction> filterTransactions(const QList<Transaction> &transactions,
                                      const TransactionListFilter &filter);
