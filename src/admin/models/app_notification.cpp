/*
 * Builds the console's announcement and its notification figures from JSON, and tells whether an
 * announcement is still waiting for its time. Fields are read one after another and the first bad
 * one throws, so a half-filled record never reaches the caller. Whether it is scheduled is worked
 * out anew on each call, not stored.
 */
#include "admin/models/app_notification.h"

#include "models/notification_models.h"
#include "platform/clock.h"
#include "utils/accounting_time_service.h"

#include <stdexcept>

namespace {

std::invalid_argument bad(const QString &key)
{
    return std::invalid_argument(
        QStringLiteral("FormatException: bad value for \"%1\"").arg(key).toStdString());
}

QString requiredText(const QVariantMap &json, const QString &key)
{
    const QVariant v = json.value(key);
    // The exact type is required, so an id sent as a number is refused; an empty text passes.
    if (v.typeId() != QMetaType::QString)
        throw bad(key);
    return v.toString();
}

} // namespace

AppNotification AppNotification::fromJson(const QVariantMap &json)
{
    AppNotification n;
    n.id = requiredText(json, QStringLiteral("id"));
    n.title = requiredText(json, QStringLiteral("title"));
    n.message = requiredText(json, QStringLiteral("message"));
    n.type = requiredText(json, QStringLiteral("type"));
    n.targetAudience = requiredText(json, QStringLiteral("target_audience"));
    const QVariant active = json.value(QStringLiteral("is_active"));
    if (active.typeId() != QMetaType::Bool)
        throw bad(QStringLiteral("is_active"));
    n.isActive = active.toBool();
    n.createdAt = NotificationDate::parseRequired(json.value(QStringLiteral("created_at")),
                                                  "created_at");
    const QVariant scheduled = json.value(QStringLiteral("scheduled_for"));
    // Absent or null means no schedule, but a value that is present must parse: dropping a bad one
    // would make the announcement look unscheduled.
    if (scheduled.isValid() && !scheduled.isNull())
        n.scheduledFor = NotificationDate::parseRequired(scheduled, "scheduled_for");
    n.sentCount = NotificationDate::parseStrictInt(json, QStringLiteral("sent_count"));
    n.readCount = NotificationDate::parseStrictInt(json, QStringLiteral("read_count"));
    // The name is checked but not kept, yet a value of another kind still fails the whole record.
    const QVariant by = json.value(QStringLiteral("created_by_name"));
    if (by.isValid() && !by.isNull() && by.typeId() != QMetaType::QString)
        throw bad(QStringLiteral("created_by_name"));
    return n;
}

bool AppNotification::isScheduled() const
{
    if (!scheduledFor)
        return false;
    // A schedule without a zone is the office's (Kabul) wall time, whatever this machine's.
    QDateTime at = *scheduledFor;
    // Keeps the clock reading and changes only the zone it belongs to: 10:00 becomes 10:00 in
    // Kabul, which is 05:30 UTC. Converting the time instead would shift it.
    if (at.timeSpec() == Qt::LocalTime)
        at = QDateTime(at.date(), at.time(), AccountingTimeService::kabulZone());
    // QDateTime compares moments, so the two sides may be in different zones.
    return at > Clock::instance().nowUtc();
}

QString AppNotification::formattedDate() const
{
    return NotificationDate::format(createdAt);
}

NotificationStats NotificationStats::fromJson(const QVariantMap &json)
{
    NotificationStats s;
    s.totalNotifications = NotificationDate::parseStrictInt(json, QStringLiteral("total_notifications"));
    s.activeNotifications =
        NotificationDate::parseStrictInt(json, QStringLiteral("active_notifications"));
    s.scheduledNotifications =
        NotificationDate::parseStrictInt(json, QStringLiteral("scheduled_notifications"));
    const QVariant rate = json.value(QStringLiteral("average_read_rate"));
    // Starts false so that a missing, null or boolean rate skips the conversion and meets the same
    // throw as a text that is not a number. Both 41.7 and "41.7" are accepted.
    bool ok = false;
    if (rate.isValid() && !rate.isNull() && rate.typeId() != QMetaType::Bool)
        s.averageReadRate = rate.toString().toDouble(&ok);
    if (!ok)
        throw bad(QStringLiteral("average_read_rate"));
    return s;
}
