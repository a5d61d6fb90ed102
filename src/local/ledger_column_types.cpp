/*
 * Checks values meant for ledger tables by the name of their column. A value goes through four
 * sets of column names and then the word lists kept per table; the first that knows the column
 * decides, and a column known to none passes. rowProblem applies this to a whole row, while
 * negativeAmount looks at the sign, which the type check leaves open. The lists are built on first
 * use and do not change afterwards.
 */
#include "local/ledger_column_types.h"

#include "models/currency.h"
#include "models/money_route.h"
#include "models/receiver_type.h"
#include "models/status.h"
#include "models/transaction_type.h"
#include "utils/iso_date_time.h"
#include "utils/value_readers.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <cmath>

namespace LedgerColumnTypes {

namespace {

// Takes the words from the enumeration's own name table, so a word added there is accepted here
// without a second edit.
template <typename E> QStringList namesOf()
{
    QStringList words;
    for (const char *name : EnumNames<E>::names)
        words << QString::fromLatin1(name);
    return words;
}

// Matched by column name alone: a name added here is held to whole numbers in every table that has
// such a column.
const QSet<QString> &wholeNumberColumns()
{
    static const QSet<QString> columns = {QStringLiteral("rev"),
                                          QStringLiteral("lifecycle_rev"),
                                          QStringLiteral("base_rev"),
                                          QStringLiteral("client_rev"),
                                          QStringLiteral("acked_server_rev"),
                                          QStringLiteral("transaction_count"),
                                          QStringLiteral("last_server_rev")};
    return columns;
}

const QSet<QString> &flagColumns()
{
    static const QSet<QString> columns = {QStringLiteral("is_confirmed"), QStringLiteral("is_read"),
                                          QStringLiteral("username_generated")};
    return columns;
}

// Shared by problem and negativeAmount, so a column added here gets both the number check and the
// sign check.
const QSet<QString> &amountColumns()
{
    static const QSet<QString> columns = {
        QStringLiteral("sender_amount"), QStringLiteral("receiver_amount"),
        QStringLiteral("commission_amount"), QStringLiteral("amount")};
    return columns;
}

const QSet<QString> &stampColumns()
{
    static const QSet<QString> columns = {
        QStringLiteral("date_time"),   QStringLiteral("created_at"), QStringLiteral("updated_at"),
        QStringLiteral("deleted_at"),  QStringLiteral("voided_at"),  QStringLiteral("closed_at"),
        QStringLiteral("restored_at"), QStringLiteral("purged_at"),  QStringLiteral("opened_at"),
        QStringLiteral("archived_at"), QStringLiteral("read_at")};
    return columns;
}

// Enumerated columns, keyed "table.column": the same name means different things in
// different tables ("status", "type").
const QHash<QString, QStringList> &wordColumns()
{
    // Lists from namesOf follow their enumerations; the others are spelled out here and must be
    // extended by hand. Matching is case-sensitive: "in" is refused for safe_entry.direction, "In"
    // passes.
    static const QHash<QString, QStringList> columns = {
        {QStringLiteral("transaction.type"), namesOf<TransactionType>()},
        {QStringLiteral("transaction.status"), namesOf<Status>()},
        {QStringLiteral("transaction.sender_currency"), namesOf<Currency>()},
        {QStringLiteral("transaction.receiver_currency"), namesOf<Currency>()},
        {QStringLiteral("transaction.receiver_type"), namesOf<ReceiverType>()},
        {QStringLiteral("transaction.money_route"), namesOf<MoneyRoute>()},
        {QStringLiteral("transaction.transfer_leg"),
         {QStringLiteral("Sender"), QStringLiteral("Receiver")}},
        {QStringLiteral("safe_entry.currency"), namesOf<Currency>()},
        {QStringLiteral("safe_entry.direction"), {QStringLiteral("In"), QStringLiteral("Out")}},
        {QStringLiteral("safe_entry.kind"),
         {QStringLiteral("Opening"), QStringLiteral("Transaction"), QStringLiteral("Commission"),
          QStringLiteral("ManualAdd"), QStringLiteral("ManualRemove"),
          QStringLiteral("Correction")}},
        {QStringLiteral("safe_entry.status"), namesOf<Status>()},
        {QStringLiteral("client_account_period.status"),
         {QStringLiteral("Active"), QStringLiteral("Archived")}},
        {QStringLiteral("transaction_client_period.role"),
         {QStringLiteral("Primary"), QStringLiteral("Counterparty")}},
        {QStringLiteral("change_log.change_type"),
         {QStringLiteral("create"), QStringLiteral("update"), QStringLiteral("void"),
          QStringLiteral("restore")}},
    };
    return columns;
}

// Infinities and NaN are numbers by type but cannot take part in a balance, so they are refused.
bool isFiniteNumber(const QVariant &value)
{
    return ValueReaders::isNumber(value) && std::isfinite(value.toDouble());
}

// For floating values 3.0 passes and 3.5 does not. The bound of 9.0e15 lies just below 2^53
// (9007199254740992), up to which a double holds every integer exactly; beyond it a revision could
// already have been rounded.
bool isWholeNumber(const QVariant &value)
{
    if (ValueReaders::isInteger(value))
        return true;
    // JSON writers may send 3 as 3.0.
    return isFiniteNumber(value) && std::trunc(value.toDouble()) == value.toDouble() &&
           std::fabs(value.toDouble()) < 9.0e15;
}

} // namespace

std::optional<QString> problem(const QString &table, const QString &column, const QVariant &value)
{
    if (ValueReaders::isNull(value))
        return std::nullopt;
    if (wholeNumberColumns().contains(column)) {
        if (!isWholeNumber(value))
            return column + QStringLiteral(" must be a whole number");
        return std::nullopt;
    }
    if (flagColumns().contains(column)) {
        // true, 1 and 1.0 pass; 2 fails on its value and 0.5 because it is not whole.
        const bool flag =
            value.typeId() == QMetaType::Bool ||
            (isWholeNumber(value) && (value.toDouble() == 0 || value.toDouble() == 1));
        if (!flag)
            return column + QStringLiteral(" must be 0 or 1");
        return std::nullopt;
    }
    // Only the type is judged: -5 passes here, and negativeAmount is the check that finds it.
    if (amountColumns().contains(column)) {
        if (!isFiniteNumber(value))
            return column + QStringLiteral(" must be a number");
        return std::nullopt;
    }
    if (stampColumns().contains(column)) {
        // The type is tested first because toString would also turn other types into text; even a
        // QDateTime is refused, only its written form is accepted.
        if (value.typeId() != QMetaType::QString || !IsoDateTime::parse(value.toString()))
            return column + QStringLiteral(" must be an ISO-8601 date-time");
        return std::nullopt;
    }
    // Column kind of safe_entry is looked up as "safe_entry.kind". A pair that is not listed
    // counts as free text and falls through to no problem.
    const auto words = wordColumns().constFind(table + QLatin1Char('.') + column);
    if (words != wordColumns().constEnd()) {
        // A wrong direction gives "direction must be one of In, Out".
        if (value.typeId() != QMetaType::QString || !words->contains(value.toString()))
            return column + QStringLiteral(" must be one of ") + words->join(QStringLiteral(", "));
    }
    return std::nullopt;
}

// QVariantMap iterates in key order, so with both amount and created_at wrong the message names
// amount. Columns absent from the row are not reported.
std::optional<QString> rowProblem(const QString &table, const QVariantMap &row)
{
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (std::optional<QString> found = problem(table, it.key(), it.value()))
            return found;
    }
    return std::nullopt;
}

// Zero is not negative, and a column missing from the row reads as an invalid QVariant, which
// never counts as below zero. Values that are not numbers are passed over, so a false result says
// nothing about their type; problem covers that.
bool negativeAmount(const QVariantMap &row)
{
    for (const QString &column : amountColumns()) {
        const QVariant value = row.value(column);
        if (ValueReaders::isNumber(value) && value.toDouble() < 0)
            return true;
    }
    return false;
}

} // namespace LedgerColumnTypes
