/*
 * Turns raw audit entries into display text. formatChangesForDisplay reads both sides of a change,
 * passes each value through plainText and, for date-like keys, through formatDateValue, then
 * decides which rows each side shows. Text that cannot be read as a date passes through unchanged,
 * so a wrong guess about a key does no damage. The functions keep no state between calls.
 */
#include "providers/audit_log_format.h"
#include "utils/display_dates.h"

#include "utils/accounting_time_service.h"
#include "utils/afghan_calendar.h"
#include "utils/iso_date_time.h"
#include "utils/json_codec.h"
#include "utils/value_readers.h"

#include <QRegularExpression>

namespace AuditLogFormat {

namespace {

const QString kNothing = QStringLiteral("---");

// The text is needed beside the parsed value because it tells whether a zone was written.
// Rebuilding the moment from date and time alone drops the zone, so the wall time is shown as it
// stands.
QString writeDateTime(const QDateTime &parsed, const QString &text)
{
    // A zoned stamp reads as Kabul wall time; a text without a zone is already wall time.
    const QDateTime wall =
        IsoDateTime::hasZone(text) ? AccountingTimeService::inKabul(parsed) : parsed;
    // The activity log keeps Persian digits in every language.
    return DisplayDates::moment(QDateTime(wall.date(), wall.time()), TextLanguage::Dari);
}

} // namespace

QString formatDateTime(const QString &text)
{
    const auto parsed = IsoDateTime::parse(text.trimmed());
    // Parsing uses the trimmed text, but a text that fails to parse goes back with its blanks.
    return parsed ? writeDateTime(*parsed, text.trimmed()) : text;
}

bool isEmptyValue(const QString &text)
{
    return text == kNothing || text.isEmpty() || text == QStringLiteral("null") ||
           text == QStringLiteral("\"\"") || text.trimmed().isEmpty();
}

bool isDateField(const QString &key)
{
    const QString lower = key.toLower();
    // The words match anywhere in the key, so "last_update" counts through "date". Such a key may
    // hold something other than a date, which formatDateValue then leaves alone.
    for (const char16_t *word : {u"تاریخ", u"date", u"time", u"created", u"updated", u"timestamp"}) {
        if (lower.contains(QString::fromUtf16(word)))
            return true;
    }
    return false;
}

bool isPersianDate(const QString &text)
{
    static const QRegularExpression persianDigit(QStringLiteral("[\u06F0-\u06F9]"));
    return text.contains(persianDigit) && text.contains(QLatin1Char('/')) &&
           text.contains(QLatin1Char('-'));
}

QString formatDateValue(const QString &text)
{
    if (text == kNothing || text.isEmpty())
        return kNothing;
    // This must come before parsing: a text already in display form would otherwise be taken for
    // raw input.
    if (isPersianDate(text))
        return text;
    QString candidate = text;
    // A date and time parted by a blank gets the ISO "T": "2024-05-01 10:30" becomes
    // "2024-05-01T10:30". Only the first blank is replaced, and if parsing still fails the caller
    // gets the original text, not this candidate.
    if (!text.contains(QLatin1Char('T')) && text.contains(QLatin1Char('-')) &&
        text.contains(QLatin1Char(':'))) {
        const qsizetype space = candidate.indexOf(QLatin1Char(' '));
        if (space >= 0)
            candidate[space] = QLatin1Char('T');
    }
    const auto parsed = IsoDateTime::parse(candidate);
    return parsed ? writeDateTime(*parsed, candidate) : text;
}

QString plainText(const QVariant &value)
{
    if (ValueReaders::isNull(value))
        return kNothing;
    const int type = value.typeId();
    if (JsonCodec::isObject(value) || type == QMetaType::QVariantList ||
        type == QMetaType::QStringList)
        return QString::fromUtf8(JsonCodec::encode(value));
    return ValueReaders::textForm(value);
}

ChangeDisplay formatChangesForDisplay(const QVariant &oldValues, const QVariant &newValues)
{
    ChangeDisplay out;
    // The service's order: the old values' keys, then keys only the new values have.
    const auto beforeEntries = JsonCodec::objectEntries(oldValues);
    const auto afterEntries = JsonCodec::objectEntries(newValues);
    QVariantMap before, after;
    // QVariantMap sorts by key, so the order of arrival is kept in this separate list while the
    // maps serve for lookup.
    QStringList keys;
    for (const auto &[key, value] : beforeEntries) {
        before.insert(key, value);
        keys.append(key);
    }
    for (const auto &[key, value] : afterEntries) {
        after.insert(key, value);
        if (!before.contains(key))
            keys.append(key);
    }
    static const QStringList alwaysBefore = {QStringLiteral("نام فرستنده"),
                                             QStringLiteral("نام گیرنده"),
                                             QStringLiteral("تاریخ ایجاد")};
    static const QString alwaysAfter = QStringLiteral("تاریخ بروزرسانی");
    for (const QString &key : keys) {
        // A key that one side lacks yields an invalid value here, which plainText turns into
        // "---".
        QString oldText = plainText(before.value(key));
        QString newText = plainText(after.value(key));
        if (isDateField(key)) {
            oldText = formatDateValue(oldText);
            newText = formatDateValue(newText);
        }
        if (alwaysBefore.contains(key) || !isEmptyValue(oldText))
            out.previous.append({key, oldText});
        // The comparison runs on the formatted texts, so two spellings of the same moment are no
        // change. With old "5" and new "5" only the previous side gets a row; with old "5" and the
        // key gone, the new side shows "---".
        if (oldText != newText || key == alwaysAfter)
            out.next.append({key, newText});
    }
    return out;
}

EventStyle eventStyle(const QString &code)
{
    // Material shade 500 of each colour.
    static const QColor blue(0xFF2196F3), orange(0xFFFF9800), green(0xFF4CAF50), red(0xFFF44336),
        purple(0xFF9C27B0), grey(0xFF9E9E9E), amber(0xFFFFC107);
    if (code == QLatin1String("profile_update"))
        return {EventSymbol::person, blue};
    if (code == QLatin1String("password_change"))
        return {EventSymbol::lock, orange};
    if (code == QLatin1String("2fa_setup"))
        return {EventSymbol::shieldFilled, green};
    if (code == QLatin1String("2fa_disable"))
        return {EventSymbol::shieldOutlined, red};
    if (code == QLatin1String("login"))
        return {EventSymbol::signIn, purple};
    if (code == QLatin1String("logout"))
        return {EventSymbol::signOut, grey};
    if (code == QLatin1String("failed_login"))
        return {EventSymbol::warning, red};
    if (code == QLatin1String("backup_code_used"))
        return {EventSymbol::key, amber};
    return {EventSymbol::history, grey};
}

} // namespace AuditLogFormat
