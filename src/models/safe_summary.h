// The workspace safe (cash box) as the store sums it: the confirmed balance and today's cash in
// and out per currency, the pending and conflict counts, the currencies with a live opening and
// the newest entries. Read from the store's summary map once; a malformed map fails instead of
// showing made-up figures.
#pragma once

#include "models/currency.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <cstddef>
#include <optional>

// One figure per ledger currency; a currency the store did not name holds 0.
struct SafeFigures
{
    std::array<double, 7> values{};

    double of(Currency currency) const { return values[std::size_t(currency)]; }
    // 0 for a name that is no ledger currency.
    double of(const QString &currency) const;
    bool operator==(const SafeFigures &) const = default;
};

// One safe entry: an opening, a manual or correction entry, or one a transaction made.
struct SafeEntry
{
    QString entryId;
    QString currency;
    // "In" brings cash into the safe; anything else is "Out".
    bool in = false;
    double amount = 0;
    // "Opening", "Transaction", "Commission", "ManualAdd", "ManualRemove", "Correction".
    QString kind;
    // "Pending" or "Confirmed".
    QString status;
    // The transaction that made the entry; nothing for one entered by hand.
    std::optional<QString> sourceTxId;
    std::optional<QString> note;
    // Voided or deleted.
    bool voided = false;

    // Throws std::invalid_argument naming the field when "entry_id", "currency", "kind" or
    // "status" is not a text, "direction" not "In" or "Out", or "amount" neither a number nor
    // an amount's text (thousands separators and Persian digits read).
    static SafeEntry fromRow(const QVariantMap &row);
    bool operator==(const SafeEntry &) const = default;
};

struct SafeSummary
{
    SafeFigures balances;
    SafeFigures todayCashIn;
    SafeFigures todayCashOut;
    qint64 pendingCount = 0;
    // Wire names, in the store's order.
    QStringList openingCurrencies;
    qint64 openingConflicts = 0;
    // Newest first.
    QList<SafeEntry> entries;

    // Throws std::invalid_argument naming the field when one of the store's keys is missing or
    // of another kind: "balances", "today_cash_in" and "today_cash_out" maps of amounts by
    // currency (signed; a text read as an amount, a currency left out is 0), "pending_count"
    // and "opening_conflicts" whole numbers, "opening_currencies" a list of texts, "entries" a
    // list of entry rows (SafeEntry::fromRow).
    static SafeSummary fromMap(const QVariantMap &map);
    bool operator==(const SafeSummary &) const = default;
};
