// What each typed column of the ledger tables may hold, for rows that come from outside (a
// backup document, a pulled operation). SQLite stores any value in any column, and the
// balance rules read a text amount such as "1000abc" one way in SQL and another in code, so
// amounts and revisions must be numbers, dates ISO-8601 stamps and the enumerations their known
// words before such a row is written. Null passes: the tables' own not-null rules decide.
// Free text columns (names, notes, identifiers) are not checked here.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace LedgerColumnTypes {

// Why the value cannot stand in table.column ("sender_amount must be a number"), or nothing.
std::optional<QString> problem(const QString &table, const QString &column, const QVariant &value);

// The first problem of a row's members, or nothing.
std::optional<QString> rowProblem(const QString &table, const QVariantMap &row);

// True when an amount column of the row holds a number below zero.
bool negativeAmount(const QVariantMap &row);

} // namespace LedgerColumnTypes
