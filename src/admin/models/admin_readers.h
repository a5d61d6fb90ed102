// How the admin console reads the service's JSON. Two styles:
// - Strict: a wrong, missing or null value throws std::invalid_argument naming the key, so a
//   record is made whole or not at all. Numbers are read from the value's own text form, so
//   12 and "12" both give 12 while 12.0 is not an integer.
// - Tolerant: never fails; a value that does not read gives the neutral default.
// One date text for every admin screen: zoned stamps are shown in Kabul time (the office's
// clock), stamps without a zone as written; Gregorian, Persian digits.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace admin {

// The service's answer around its data: {"success": true, "message": "...", "data": ...}.
namespace Reply {
// "success" is exactly the boolean true.
bool succeeded(const QVariantMap &reply);
// "message" when it is a text, else fallback.
QString messageOr(const QVariantMap &reply, const QString &fallback);
// The value as an object or a list; any other kind throws std::invalid_argument.
QVariantMap object(const QVariant &value);
QVariantList list(const QVariant &value);
} // namespace Reply

namespace Strict {
QString text(const QVariantMap &json, const QString &key);
// Missing or null gives nothing; any other kind than a text throws.
std::optional<QString> optionalText(const QVariantMap &json, const QString &key);
// Missing or null gives fallback; any other kind than a text throws.
QString textOr(const QVariantMap &json, const QString &key, const QString &fallback);
bool flag(const QVariantMap &json, const QString &key);
std::optional<bool> optionalFlag(const QVariantMap &json, const QString &key);
qint64 integer(const QVariantMap &json, const QString &key);
double number(const QVariantMap &json, const QString &key);
QDateTime dateTime(const QVariantMap &json, const QString &key);
} // namespace Strict

namespace Tolerant {
// The value's text form; empty when missing or null.
QString text(const QVariantMap &json, const QString &key);
// Nothing when missing or null.
std::optional<QString> optionalText(const QVariantMap &json, const QString &key);
// Integers as they are, reals truncated toward zero, texts parsed as integers; else 0.
qint64 integer(const QVariant &value);
// Reals and integers as numbers, texts parsed as reals; else 0.0.
double number(const QVariant &value);
// The parsed stamp, or now (local time) when it is missing or does not parse.
QDateTime dateTime(const QVariant &value);
} // namespace Tolerant

enum class DatePattern {
    DateTime,        // "yyyy/MM/dd - HH:mm"
    Date,            // "yyyy/MM/dd"
    DateTimeSeconds, // "yyyy/MM/dd - HH:mm:ss"
    MonthDayTime,    // "MM/dd HH:mm"
};

// The console's dates: the application's date formatter, Gregorian, in the Persian digits the
// console writes in every look; a zoned stamp on Kabul's clock.
QString formatDate(const QDateTime &value, DatePattern pattern = DatePattern::DateTime);

// An amount as the locale "fa" writes it: Persian digits, "٬" between groups of three, "٫"
// before at most three fraction digits (trailing zeros dropped).
QString formatFaDecimal(double value);

} // namespace admin
