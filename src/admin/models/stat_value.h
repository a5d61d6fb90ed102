// The figure of a statistic card: amounts shortened to thousands ("K") and millions ("M")
// with one decimal, smaller ones rounded to whole units; Western digits, no separators.
#pragma once

#include <QString>

namespace admin {

QString formatStatCurrency(double value);
// The card's shown value: the text itself, or, for an amount, the text read as a number
// (0 when it is none) and shortened.
QString statCardValue(const QString &value, bool currency);

} // namespace admin
