/*
 * Parses the service's answers about sign-in sessions, their statistics and logging out, and words
 * a session for display. The small readers at the top are strict: absent or null gives a default,
 * except for times, and a value of the wrong type throws std::invalid_argument. Counts are the
 * exception, since an unusable one becomes 0. The response parsers call the session and statistics
 * parsers, so one bad field deep inside rejects the whole answer.
 */
#include "models/accountant_session.h"

#include "platform/clock.h"
#include "utils/iso_date_time.h"
#include "utils/value_readers.h"

#include <cmath>
#include <stdexcept>

namespace {

// Absent and null are treated alike, which is why the readers below ask this before they look at
// the type.
bool present(const QVariantMap &json, const QString &key)
{
    return !ValueReaders::isNull(json.value(key));
}

[[noreturn]] void fail(const QString &what)
{
    throw std::invalid_argument(("FormatException: " + what).toStdString());
}

// Nothing is converted: a number where a text belongs throws. An empty text is a value of its own
// and does not give way to the fallback.
QString text(const QVariantMap &json, const QString &key, const QString &fallback)
{
    if (!present(json, key))
        return fallback;
    const QVariant v = json.value(key);
    if (v.typeId() != QMetaType::QString)
        fail(key + QStringLiteral(" is not a text"));
    return v.toString();
}

bool flag(const QVariantMap &json, const QString &key)
{
    if (!present(json, key))
        return false;
    const QVariant v = json.value(key);
    if (v.typeId() != QMetaType::Bool)
        fail(key + QStringLiteral(" is not a boolean"));
    return v.toBool();
}

// The one reader without a default. Absent, null and non-text values are all reported as missing;
// a text that does not parse is reported as not a date.
QDateTime time(const QVariantMap &json, const QString &key)
{
    if (!present(json, key) || json.value(key).typeId() != QMetaType::QString)
        fail(key + QStringLiteral(" is missing"));
    const auto parsed = IsoDateTime::parse(json.value(key).toString());
    if (!parsed)
        fail(key + QStringLiteral(" is not a date"));
    return *parsed;
}

// Absent gives an empty map, so a caller goes on reading and ends up with the defaults of the
// inner fields.
QVariantMap object(const QVariantMap &json, const QString &key)
{
    if (!present(json, key))
        return {};
    const QVariant v = json.value(key);
    if (v.typeId() != QMetaType::QVariantMap)
        fail(key + QStringLiteral(" is not an object"));
    return v.toMap();
}

// Surrounding blanks are allowed: " 12 " gives 12. An empty text, "12.5" or a number out of range
// gives 0.
qlonglong parseInteger(const QString &text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

// An integer, or a text that parses as one; anything else counts as 0.
qlonglong count(const QVariant &v)
{
    if (ValueReaders::isInteger(v))
        return v.toLongLong();
    if (v.typeId() == QMetaType::QString)
        return parseInteger(v.toString());
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------

QString AccountantSession::unknownText()
{
    return QStringLiteral("نامشخص");
}

AccountantSession AccountantSession::fromJson(const QVariantMap &json)
{
    const QString unknown = unknownText();
    AccountantSession s;
    s.id = text(json, QStringLiteral("id"), QString());
    // Read for every session although it is kept only for the current one, so a token that is not
    // a text rejects any session.
    const QString token = text(json, QStringLiteral("session_token"), QString());
    s.ipAddress = text(json, QStringLiteral("ip_address"), unknown);
    s.userAgent = text(json, QStringLiteral("user_agent"), unknown);
    s.device = text(json, QStringLiteral("device"), unknown);
    s.browser = text(json, QStringLiteral("browser"), unknown);
    s.os = text(json, QStringLiteral("os"), unknown);
    s.country = text(json, QStringLiteral("country"), unknown);
    s.city = text(json, QStringLiteral("city"), unknown);
    s.ip = text(json, QStringLiteral("ip"), unknown);
    s.lastActivity = time(json, QStringLiteral("last_activity"));
    s.createdAt = time(json, QStringLiteral("created_at"));
    s.expiresAt = time(json, QStringLiteral("expires_at"));
    s.isCurrent = flag(json, QStringLiteral("is_current"));
    // Another device's token would let anyone who reads it act as that device.
    if (s.isCurrent)
        s.sessionToken = token;
    return s;
}

// Leaves sessionToken out, for the current session as well, so the written form cannot restore it.
JsonCodec::OrderedObject AccountantSession::toJson() const
{
    const QVariantMap m{{QStringLiteral("id"), id},
                       {QStringLiteral("ip_address"), ipAddress},
                       {QStringLiteral("user_agent"), userAgent},
                       {QStringLiteral("device"), device},
                       {QStringLiteral("browser"), browser},
                       {QStringLiteral("os"), os},
                       {QStringLiteral("country"), country},
                       {QStringLiteral("city"), city},
                       {QStringLiteral("ip"), ip},
                       {QStringLiteral("last_activity"), IsoDateTime::toUtcStamp(lastActivity)},
                       {QStringLiteral("created_at"), IsoDateTime::toUtcStamp(createdAt)},
                       {QStringLiteral("expires_at"), IsoDateTime::toUtcStamp(expiresAt)},
                       {QStringLiteral("is_current"), isCurrent}};
    // QVariantMap sorts its entries by key, so the order of the fields is given here as a list of
    // its own.
    return JsonCodec::ordered(
        m, {QStringLiteral("id"), QStringLiteral("ip_address"), QStringLiteral("user_agent"),
            QStringLiteral("device"), QStringLiteral("browser"), QStringLiteral("os"),
            QStringLiteral("country"), QStringLiteral("city"), QStringLiteral("ip"),
            QStringLiteral("last_activity"), QStringLiteral("created_at"),
            QStringLiteral("expires_at"), QStringLiteral("is_current")});
}

QString AccountantSession::deviceInfo() const
{
    return device + QStringLiteral(" - ") + browser + QStringLiteral(" (") + os + QLatin1Char(')');
}

// The comparison is strict: at the very instant of expiresAt the session still counts as live.
bool AccountantSession::isExpired() const
{
    return Clock::instance().nowUtc() > expiresAt;
}

QString AccountantSession::formattedLastActivity() const
{
    // Negative when lastActivity lies ahead of this device's clock; the first branch below then
    // reports it as just now.
    const qint64 elapsedMs = lastActivity.msecsTo(Clock::instance().nowUtc());
    const qint64 minutes = elapsedMs / 60000;
    if (elapsedMs < 60000)
        return QStringLiteral("هم اکنون");
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" دقیقه قبل");
    // Each division drops the remainder: 47 hours are 2820 minutes, then 47 hours again, which is
    // above 23 and shows as 1 day.
    const qint64 hours = minutes / 60;
    if (hours > 23)
        return QString::number(hours / 24) + QStringLiteral(" روز قبل");
    return QString::number(hours) + QStringLiteral(" ساعت قبل");
}

QString AccountantSession::locationInfo() const
{
    // The placeholder is recognised by its text, so it must be the same one fromJson fills in. A
    // known city with an unknown country is not shown, while a known country is shown without its
    // city.
    const QString unknown = unknownText();
    if (country != unknown && city != unknown)
        return city + QStringLiteral(", ") + country;
    if (country == unknown)
        return QStringLiteral("موقعیت نامشخص");
    return country;
}

// ---------------------------------------------------------------------------------------

SessionResponse SessionResponse::fromJson(const QVariantMap &json)
{
    SessionResponse r;
    r.success = flag(json, QStringLiteral("success"));
    r.message = text(json, QStringLiteral("message"), QString());
    // object() would accept absent data as an empty map, so its presence is demanded here. Absent
    // "sessions" inside it is accepted and leaves the list empty.
    if (!present(json, QStringLiteral("data")))
        fail(QStringLiteral("data is missing"));
    const QVariantMap data = object(json, QStringLiteral("data"));
    if (present(data, QStringLiteral("sessions"))) {
        const QVariant list = data.value(QStringLiteral("sessions"));
        if (list.typeId() != QMetaType::QVariantList)
            fail(QStringLiteral("sessions is not a list"));
        for (const QVariant &item : list.toList()) {
            if (item.typeId() != QMetaType::QVariantMap)
                fail(QStringLiteral("session is not an object"));
            r.sessions.append(AccountantSession::fromJson(item.toMap()));
        }
    }
    return r;
}

// Keeps every key and stores 0 for a value it cannot use. Unlike count(), it also takes finite
// reals and cuts them towards zero: {"a": 3.9, "b": " 7 ", "c": "x"} gives 3, 7 and 0.
QMap<QString, qlonglong> SessionStats::convertStatsToInt(const QVariantMap &values)
{
    // JSON object keys are always texts, so no entry is skipped for its key here.
    QMap<QString, qlonglong> out;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QVariant &v = it.value();
        qlonglong n = 0;
        if (ValueReaders::isInteger(v))
            n = v.toLongLong();
        else if (v.typeId() == QMetaType::QString)
            n = parseInteger(v.toString());
        else if (ValueReaders::isNumber(v) && std::isfinite(v.toDouble()))
            n = static_cast<qlonglong>(std::trunc(v.toDouble()));
        out.insert(it.key(), n);
    }
    return out;
}

SessionStats SessionStats::fromJson(const QVariantMap &json)
{
    const QVariantMap stats = object(json, QStringLiteral("stats"));
    SessionStats s;
    // An absent total becomes 0, as does a real such as 3.5, since count() takes only integers and
    // texts.
    s.totalSessions = count(stats.value(QStringLiteral("total_sessions")));
    s.activeSessions = count(stats.value(QStringLiteral("active_sessions")));
    s.devices = convertStatsToInt(object(stats, QStringLiteral("devices")));
    s.browsers = convertStatsToInt(object(stats, QStringLiteral("browsers")));
    // Read for their validity only; the screens do not show them.
    if (present(stats, QStringLiteral("first_session_date")))
        time(stats, QStringLiteral("first_session_date"));
    if (present(stats, QStringLiteral("last_activity_date")))
        time(stats, QStringLiteral("last_activity_date"));
    // Only object() can reject here, when "locations" is not a map; odd entries inside it count as
    // 0 and pass.
    convertStatsToInt(object(stats, QStringLiteral("locations")));
    return s;
}

SessionStatsResponse SessionStatsResponse::fromJson(const QVariantMap &json)
{
    SessionStatsResponse r;
    r.success = flag(json, QStringLiteral("success"));
    // The message is not kept; the call only makes a message of another type throw.
    text(json, QStringLiteral("message"), QString());
    // Unlike the session list, absent "data" is no error here: it gives zero totals and empty
    // maps.
    r.data = SessionStats::fromJson(object(json, QStringLiteral("data")));
    return r;
}

LogoutResponse LogoutResponse::fromJson(const QVariantMap &json)
{
    LogoutResponse r;
    r.success = flag(json, QStringLiteral("success"));
    r.message = text(json, QStringLiteral("message"), QString());
    // The count is checked but not handed on. A text such as "3" is rejected, although the
    // statistics would accept it.
    const QVariantMap data = object(json, QStringLiteral("data"));
    if (present(data, QStringLiteral("logged_out_count")) &&
        !ValueReaders::isInteger(data.value(QStringLiteral("logged_out_count"))))
        fail(QStringLiteral("logged_out_count is not an integer"));
    return r;
}
