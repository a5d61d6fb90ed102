/*
 * Builds the security records from decoded JSON objects and gives them their Persian labels,
 * colours and dates. Each fromJson fills a local record field by field through the strict readers
 * and returns it at the end, so an exception part way leaves the caller no half-filled record. The
 * display methods compute their result from the stored fields on each call, and codes without a
 * translation fall back to their raw text and, where there is a colour, to grey. A session's
 * duration also depends on the process clock while the session is active.
 */
#include "admin/models/security_models.h"

#include "admin/models/admin_readers.h"
#include "platform/clock.h"

#include <QHash>

#include <stdexcept>

namespace admin {

namespace {

// An optional time: missing or null gives nothing, anything else must read as a time.
std::optional<QDateTime> optionalTime(const QVariantMap &json, const QString &key)
{
    // Looks at the raw value first because only absence is tolerated here: a value that is present
    // goes to the strict reader, so a malformed time is not mistaken for "no time".
    const QVariant v = json.value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return Strict::dateTime(json, key);
}

// A JSON object copied as it is; missing or null gives nothing, another kind throws.
std::optional<JsonCodec::OrderedObject> optionalObject(const QVariantMap &json, const QString &key)
{
    const QVariant v = json.value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    // The ordered type is taken over directly because a QVariantMap sorts its keys; going through
    // one would lose the order in which the audit views list the fields.
    if (v.metaType() == QMetaType::fromType<JsonCodec::OrderedObject>())
        return v.value<JsonCodec::OrderedObject>(); // the service's order, as decoded
    if (v.typeId() != QMetaType::QVariantMap)
        throw std::invalid_argument(("not an object: " + key).toStdString());
    // A plain map is accepted too, but its entries arrive sorted by key, since the original order
    // is already gone by then.
    return JsonCodec::OrderedObject(v.toMap());
}

} // namespace

// --- AdminSession ----------------------------------------------------------------------------

AdminSession AdminSession::fromJson(const QVariantMap &json)
{
    AdminSession s;
    s.id = Strict::text(json, QStringLiteral("id"));
    s.adminName = Strict::textOr(json, QStringLiteral("admin_name"), QStringLiteral("Unknown"));
    s.ipAddress = Strict::text(json, QStringLiteral("ip_address"));
    s.loginAt = Strict::dateTime(json, QStringLiteral("login_at"));
    s.logoutAt = optionalTime(json, QStringLiteral("logout_at"));
    s.isActive = Strict::flag(json, QStringLiteral("is_active"));
    // Checks the type before reading, because QVariant would convert other kinds: the number 1 or
    // the text "true" counts as false here, and neither throws.
    s.isCurrent = json.value(QStringLiteral("is_current")).typeId() == QMetaType::Bool &&
                  json.value(QStringLiteral("is_current")).toBool();
    return s;
}

QString AdminSession::statusDisplay() const
{
    return isActive ? QStringLiteral("فعال") : QStringLiteral("پایان یافته");
}

QRgb AdminSession::statusColor() const
{
    // Colours are written as 0xAARRGGBB; the leading FF makes them opaque, and dropping it would
    // make them fully transparent.
    return isActive ? 0xFF4CAF50 : 0xFF757575;
}

QString AdminSession::formattedLoginDate() const
{
    return formatDate(loginAt);
}

QString AdminSession::formattedLogoutDate() const
{
    return logoutAt ? formatDate(*logoutAt) : QStringLiteral("-");
}

// The active flag takes precedence over a stored logout time, so an active session is measured up
// to the present and its text grows from call to call.
QString AdminSession::duration() const
{
    QDateTime end;
    if (isActive)
        end = Clock::instance().nowUtc();
    else if (logoutAt)
        end = *logoutAt;
    else
        return QStringLiteral("-");
    const qint64 ms = loginAt.msecsTo(end);
    const qint64 hours = ms / 3600000;
    // Takes the whole hours back out of the total minutes: 5,430,000 ms is 90 minutes, hours is 1,
    // and 90 - 60 leaves 30. Seconds are dropped, and hours are not turned into days, so 26 hours
    // reads as 26.
    const qint64 minutes = ms / 60000 - 60 * hours;
    return QString::number(hours) + QStringLiteral(" ساعت و ") + QString::number(minutes) +
           QStringLiteral(" دقیقه");
}

// --- AuditLog --------------------------------------------------------------------------------

AuditLog AuditLog::fromJson(const QVariantMap &json)
{
    AuditLog a;
    a.id = Strict::text(json, QStringLiteral("id"));
    a.actionType = Strict::text(json, QStringLiteral("action_type"));
    a.tableName = Strict::text(json, QStringLiteral("table_name"));
    a.recordId = Strict::optionalText(json, QStringLiteral("record_id"));
    // Both value sets are optional, so code that compares them must first check that they are
    // there.
    a.oldValues = optionalObject(json, QStringLiteral("old_values"));
    a.newValues = optionalObject(json, QStringLiteral("new_values"));
    a.adminName = Strict::textOr(json, QStringLiteral("admin_name"), QStringLiteral("Unknown"));
    a.ipAddress = Strict::optionalText(json, QStringLiteral("ip_address"));
    a.userAgent = Strict::optionalText(json, QStringLiteral("user_agent"));
    a.createdAt = Strict::dateTime(json, QStringLiteral("created_at"));
    return a;
}

namespace {
// One row per known action, so its label and colour are kept together. The label is UTF-8 and has
// to be decoded with fromUtf8; the type is plain ASCII, which is why a Latin-1 comparison is
// enough for it.
struct ActionStyle
{
    const char *type;
    const char *label;
    QRgb color;
};
const ActionStyle kActions[] = {
    {"CREATE", "ایجاد", 0xFF4CAF50},    {"UPDATE", "بروزرسانی", 0xFF2196F3},
    {"DELETE", "حذف", 0xFFF44336},      {"LOGIN", "ورود", 0xFF9C27B0},
    {"LOGOUT", "خروج", 0xFF607D8B},     {"RESTORE", "بازیابی", 0xFFFF9800},
};
// Finds the row by exact, case-sensitive match: "UPDATE" is found, "update" is not. The pointer
// refers to the static table, so it stays valid and must not be freed; it is null for an unknown
// action, which both callers check.
const ActionStyle *actionStyle(const QString &type)
{
    for (const auto &a : kActions) {
        if (type == QLatin1String(a.type))
            return &a;
    }
    return nullptr;
}
} // namespace

QString AuditLog::actionDisplay() const
{
    const ActionStyle *a = actionStyle(actionType);
    // An unknown action shows its raw code, so a new kind of entry stays readable before it gets a
    // row in the table.
    return a ? QString::fromUtf8(a->label) : actionType;
}

QRgb AuditLog::actionColor() const
{
    const ActionStyle *a = actionStyle(actionType);
    return a ? a->color : 0xFF757575;
}

QString AuditLog::tableDisplay() const
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("admin"), QStringLiteral("مدیران")},
        {QStringLiteral("accountant"), QStringLiteral("حسابداران")},
        {QStringLiteral("client"), QStringLiteral("مشتریان")},
        {QStringLiteral("system_settings"), QStringLiteral("تنظیمات سیستم")},
        {QStringLiteral("backup_history"), QStringLiteral("پشتیبان‌ها")},
        {QStringLiteral("audit_log"), QStringLiteral("لاگ‌های حسابرسی")},
    };
    // The second argument is the default: a table without a translation is shown under its own
    // name. The audit search matches this text, so changing a label also changes what a search
    // finds.
    return names.value(tableName, tableName);
}

QString AuditLog::formattedDate() const
{
    return formatDate(createdAt);
}

// --- SecurityEvent ---------------------------------------------------------------------------

SecurityEvent SecurityEvent::fromJson(const QVariantMap &json)
{
    SecurityEvent e;
    e.id = Strict::text(json, QStringLiteral("id"));
    e.eventType = Strict::text(json, QStringLiteral("event_type"));
    // The fallback is one of the codes severityStyle knows, so an event given it gets the orange
    // style and not the grey one.
    e.severity = Strict::textOr(json, QStringLiteral("severity"), QStringLiteral("medium"));
    e.description =
        Strict::textOr(json, QStringLiteral("description"), QStringLiteral("رویداد امنیتی"));
    e.ipAddress = Strict::optionalText(json, QStringLiteral("ip_address"));
    e.affectedUser = Strict::optionalText(json, QStringLiteral("affected_user"));
    e.createdAt = Strict::dateTime(json, QStringLiteral("created_at"));
    // When the reader yields no flag the event counts as unresolved, so it is not taken for
    // settled.
    e.resolved = Strict::optionalFlag(json, QStringLiteral("resolved")).value_or(false);
    return e;
}

QString SecurityEvent::eventTypeDisplay() const
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("failed_login"), QStringLiteral("ورود ناموفق")},
        {QStringLiteral("suspicious_activity"), QStringLiteral("فعالیت مشکوک")},
        {QStringLiteral("password_change"), QStringLiteral("تغییر رمز عبور")},
        {QStringLiteral("user_lockout"), QStringLiteral("قفل شدن کاربر")},
        {QStringLiteral("ip_blocked"), QStringLiteral("مسدودسازی IP")},
        {QStringLiteral("data_export"), QStringLiteral("خروجی داده")},
    };
    return names.value(eventType, eventType);
}

QString SecurityEvent::formattedDate() const
{
    return formatDate(createdAt);
}

SeverityStyle severityStyle(const QString &severity)
{
    if (severity == QLatin1String("critical"))
        return {0xFFD32F2F, QStringLiteral("بحرانی")};
    if (severity == QLatin1String("high"))
        return {0xFFF44336, QStringLiteral("بالا")};
    if (severity == QLatin1String("medium"))
        return {0xFFFF9800, QStringLiteral("متوسط")};
    if (severity == QLatin1String("low"))
        return {0xFF4CAF50, QStringLiteral("پایین")};
    // Reached by any other spelling too: "High" is shown as "High" in grey, not with the label and
    // colour of "high".
    return {0xFF757575, severity};
}

// --- SecurityStats ---------------------------------------------------------------------------

SecurityStats SecurityStats::fromJson(const QVariantMap &json)
{
    SecurityStats s;
    // No fallback is supplied for these counters, unlike the optional texts of the other records,
    // so a bad figure is not passed off as zero.
    s.todayAuditLogs = Strict::integer(json, QStringLiteral("today_audit_logs"));
    s.totalSecurityEvents = Strict::integer(json, QStringLiteral("total_security_events"));
    s.activeSessions = Strict::integer(json, QStringLiteral("active_sessions"));
    s.failedLoginAttempts = Strict::integer(json, QStringLiteral("failed_login_attempts"));
    return s;
}

// --- IpWhitelist -----------------------------------------------------------------------------

IpWhitelist IpWhitelist::fromJson(const QVariantMap &json)
{
    IpWhitelist w;
    w.id = Strict::text(json, QStringLiteral("id"));
    w.ipAddress = Strict::text(json, QStringLiteral("ip_address"));
    w.description = Strict::textOr(json, QStringLiteral("description"), QString());
    w.isActive = Strict::flag(json, QStringLiteral("is_active"));
    w.createdAt = Strict::dateTime(json, QStringLiteral("created_at"));
    const QVariant byName = json.value(QStringLiteral("created_by_name"));
    // Chooses the key first and then reads it strictly. A missing or null name falls back to
    // created_by; an empty name still counts as present and does not.
    w.createdBy = Strict::text(json, byName.isValid() && !byName.isNull()
                                         ? QStringLiteral("created_by_name")
                                         : QStringLiteral("created_by"));
    return w;
}

// Changes a copy and leaves this record as it was. An argument that is not given keeps the field,
// while an empty QString is a given value and clears it: passing QString() as the description
// removes the text, passing std::nullopt preserves it.
IpWhitelist IpWhitelist::copyWith(std::optional<QString> newId,
                                  std::optional<QString> newIpAddress,
                                  std::optional<QString> newDescription,
                                  std::optional<bool> newIsActive,
                                  std::optional<QDateTime> newCreatedAt,
                                  std::optional<QString> newCreatedBy) const
{
    IpWhitelist w = *this;
    if (newId)
        w.id = *newId;
    if (newIpAddress)
        w.ipAddress = *newIpAddress;
    if (newDescription)
        w.description = *newDescription;
    if (newIsActive)
        w.isActive = *newIsActive;
    if (newCreatedAt)
        w.createdAt = *newCreatedAt;
    if (newCreatedBy)
        w.createdBy = *newCreatedBy;
    return w;
}

QString IpWhitelist::statusDisplay() const
{
    return isActive ? QStringLiteral("فعال") : QStringLiteral("غیرفعال");
}

QRgb IpWhitelist::statusColor() const
{
    return isActive ? 0xFF4CAF50 : 0xFF757575;
}

QString IpWhitelist::formattedDate() const
{
    // Names the date pattern explicitly, whereas the sessions, audit entries and events above use
    // formatDate's default.
    return formatDate(createdAt, DatePattern::Date);
}

} // namespace admin
