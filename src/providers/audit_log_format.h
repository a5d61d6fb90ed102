// The texts of the accountant's activity log: entry dates in the solar calendar, the
// before-and-after values of a change, and the symbol and colour of each event type.
#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace AuditLogFormat {

// "۱۴۰۳/۰۲/۱۲ - ۱۱:۵": solar date, then hour and minute as plain Persian numbers. A stamp
// with a zone is shown in Kabul time; one without keeps its own wall time. A text that does
// not parse comes back unchanged.
QString formatDateTime(const QString &text);

// True for "---", "", "null", two double quotation marks, or blanks only.
bool isEmptyValue(const QString &text);
// The key, lower-cased, names a date or a time.
bool isDateField(const QString &key);
// Already a solar date: a Persian digit, a "/" and a "-".
bool isPersianDate(const QString &text);
// "---" for nothing; a solar date stays; a date, or a date and time, becomes formatDateTime's
// text; anything else stays unchanged.
QString formatDateValue(const QString &text);

// A change value as text: texts as they are, numbers in decimal, true or false, "---" for a
// missing or null value, nested objects and lists as compact JSON.
QString plainText(const QVariant &value);

using Rows = QList<QPair<QString, QString>>;
struct ChangeDisplay
{
    Rows previous;
    Rows next;
};
// The previous and the new values of an entry. A side that is absent or not an object counts
// as empty. The always-shown keys of the service ("نام فرستنده", "نام گیرنده", "تاریخ ایجاد" on
// the previous side, "تاریخ بروزرسانی" on the new side) appear even when unchanged.
ChangeDisplay formatChangesForDisplay(const QVariant &oldValues, const QVariant &newValues);

enum class EventSymbol { person, lock, shieldFilled, shieldOutlined, signIn, signOut, warning, key,
                         history };
struct EventStyle
{
    EventSymbol symbol;
    QColor colour;
};
// Symbol and colour of an event-type code; an unlisted code gets a grey history symbol.
EventStyle eventStyle(const QString &code);

} // namespace AuditLogFormat
