/*
 * Works out which fields an audit entry changed and turns them, and the entry itself, into display
 * text. Changes are built first by comparing old and new values in JSON form; each one can then be
 * written as a card line with a translated field name or as a dialog line with the raw key, and
 * both lines take their values from the same text routine. The page's filter works separately on
 * loaded entries, matching their display names as well as their raw record ids. Nothing is kept
 * between calls except a constant name table.
 */
#include "admin/models/audit_changes.h"
#include "utils/search_folding.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace admin {

namespace {

// Folds a missing, an invalid and a null value into JSON null, so the comparison and the text
// routine have one kind of "nothing" to handle.
QJsonValue jsonOf(const std::optional<QVariant> &value)
{
    if (!value || !value->isValid() || value->isNull())
        return QJsonValue(QJsonValue::Null);
    return QJsonValue::fromVariant(*value);
}

} // namespace

// Walks the new values only, so a key that exists just in the old values yields no change.
QList<AuditChange> auditChanges(const JsonCodec::OrderedObject &oldValues,
                                const JsonCodec::OrderedObject &newValues)
{
    QList<AuditChange> out;
    for (const auto &[key, value] : newValues.entries) {
        std::optional<QVariant> before;
        if (oldValues.contains(key))
            before = oldValues.value(key);
        // The test on before keeps a newly added key in the list even when its value is null: old
        // {} and new {"phone": null} still give one change, whose two sides both read "null".
        if (before && jsonOf(before) == jsonOf(value))
            continue;
        out.append({key, before, value});
    }
    return out;
}

QString auditValueText(const std::optional<QVariant> &value)
{
    const QJsonValue json = jsonOf(value);
    switch (json.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return json.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = json.toDouble();
        if (d == double(qint64(d)) && std::abs(d) < 1e15)
            return QString::number(qint64(d));
        // Seventeen significant digits are enough to tell any two different doubles apart, so two
        // unequal fractions never show the same text.
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::String:
        return json.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    }
    return QString();
}

QString auditCardLine(const AuditChange &change)
{
    return QStringLiteral("• ") + auditFieldDisplayName(change.key) + QStringLiteral(": ") +
           auditValueText(change.oldValue) + QStringLiteral(" → ") + auditValueText(change.newValue);
}

QString auditDialogLine(const AuditChange &change)
{
    return QStringLiteral("• ") + change.key + QStringLiteral(": \"") +
           auditValueText(change.oldValue) + QStringLiteral("\" → \"") +
           auditValueText(change.newValue) + QStringLiteral("\"");
}

QString auditFieldDisplayName(const QString &key)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("setting_value"), QStringLiteral("مقدار تنظیمات")},
        {QStringLiteral("status"), QStringLiteral("وضعیت")},
        {QStringLiteral("filename"), QStringLiteral("نام فایل")},
        {QStringLiteral("file_size"), QStringLiteral("حجم فایل")},
        {QStringLiteral("description"), QStringLiteral("توضیحات")},
        {QStringLiteral("is_active"), QStringLiteral("فعال/غیرفعال")},
        {QStringLiteral("full_name"), QStringLiteral("نام کامل")},
        {QStringLiteral("email"), QStringLiteral("ایمیل")},
        {QStringLiteral("phone"), QStringLiteral("تلفن")},
        {QStringLiteral("address"), QStringLiteral("آدرس")},
        {QStringLiteral("balance"), QStringLiteral("موجودی")},
        {QStringLiteral("amount"), QStringLiteral("مبلغ")},
        {QStringLiteral("type"), QStringLiteral("نوع")},
        {QStringLiteral("category"), QStringLiteral("دسته‌بندی")},
    };
    // A key without a translation is returned unchanged, so a new field still appears on the card.
    return names.value(key, key);
}

QString auditBrowserName(const QString &userAgent)
{
    // The first match wins, so the order matters: Chrome's user agent also contains "Safari", and
    // testing Safari first would label Chrome as Safari.
    for (const char *name : {"Chrome", "Firefox", "Safari", "Edge", "Opera"}) {
        if (userAgent.contains(QLatin1String(name), Qt::CaseSensitive))
            return QLatin1String(name);
    }
    return QStringLiteral("مرورگر ناشناس");
}

QList<AuditLog> filterAuditLogs(const QList<AuditLog> &logs, const QString &actionType,
                                const QString &tableName, const QString &search)
{
    // Folded: Arabic letters, tatweel, hidden marks and any digit script find the same log.
    const QString needle = SearchFolding::fold(search);
    // Folds the entry's text the same way as the needle; comparing a folded needle with raw text
    // would miss matches.
    const auto has = [&needle](const QString &text) {
        return SearchFolding::fold(text).contains(needle);
    };
    QList<AuditLog> out;
    for (const AuditLog &log : logs) {
        // An empty action or table means no restriction.
        if (!actionType.isEmpty() && log.actionType != actionType)
            continue;
        if (!tableName.isEmpty() && log.tableName != tableName)
            continue;
        // One matching field is enough to keep the entry. The record id is optional, so it is
        // tested before it is dereferenced, and a missing one counts as no match.
        if (!needle.isEmpty() && !has(log.adminName) && !has(log.actionDisplay()) &&
            !has(log.tableDisplay()) && !(log.recordId && has(*log.recordId)))
            continue;
        out.append(log);
    }
    return out;
}

QString auditRecordIdText(const QString &recordId)
{
    // left(8) returns a shorter id whole, and the dots follow either way: "ab12" becomes "ID:
    // ab12...".
    return QStringLiteral("ID: ") + recordId.left(8) + QStringLiteral("...");
}

} // namespace admin
