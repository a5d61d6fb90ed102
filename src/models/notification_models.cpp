/*
 * Reads notifications from JSON maps in two ways and writes them back. UserNotification is strict:
 * a field of the wrong kind throws with the key's name, and only missing or null fields take
 * defaults. PolledNotification is lenient: it gives up only when the creation time is unusable and
 * keeps the whole row as text. Both read times through the same ISO parser.
 */
#include "models/notification_models.h"

#include "utils/display_dates.h"
#include "utils/iso_date_time.h"
#include "utils/json_codec.h"

#include <stdexcept>

namespace {

// Returns the exception without throwing it, so each caller writes its own throw.
std::invalid_argument wrongKind(const QString &key)
{
    return std::invalid_argument(
        QStringLiteral("FormatException: bad value for \"%1\"").arg(key).toStdString());
}

// Treats a missing key and an explicit null alike, which is why null falls back to the default in
// the readers below.
bool present(const QVariantMap &json, const QString &key)
{
    const QVariant v = json.value(key);
    return v.isValid() && !v.isNull();
}

// A value of another kind throws instead of being converted: a title of 5 is an error, not "5".
QString textOr(const QVariantMap &json, const QString &key, const QString &fallback)
{
    if (!present(json, key))
        return fallback;
    const QVariant v = json.value(key);
    if (v.typeId() != QMetaType::QString)
        throw wrongKind(key);
    return v.toString();
}

bool flagOr(const QVariantMap &json, const QString &key, bool fallback)
{
    if (!present(json, key))
        return fallback;
    const QVariant v = json.value(key);
    if (v.typeId() != QMetaType::Bool)
        throw wrongKind(key);
    return v.toBool();
}

// The text form of any JSON scalar (a number id 42 becomes "42").
QString textForm(const QVariant &v)
{
    switch (v.typeId()) {
    // Seventeen significant digits are enough to tell any two doubles apart, and the g format
    // drops trailing zeros. The cost shows in fractions: 0.1 becomes "0.10000000000000001".
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return v.toString();
    }
}

// With emptyIsNone an empty text means no time; without it the empty text goes to the parser like
// any other.
std::optional<QDateTime> optionalTime(const QVariantMap &json, const QString &key,
                                      bool emptyIsNone = false)
{
    if (!present(json, key))
        return std::nullopt;
    const QVariant v = json.value(key);
    if (emptyIsNone && v.typeId() == QMetaType::QString && v.toString().isEmpty())
        return std::nullopt;
    return NotificationDate::parseRequired(v, key.toUtf8().constData());
}

QVariant timeJson(const std::optional<QDateTime> &t)
{
    // Writes an explicit null, which optionalTime reads back as no time.
    if (!t)
        return QVariant::fromValue(nullptr);
    // Only a UTC time gets the UTC stamp. Any other is written as its own clock time with
    // milliseconds and no offset.
    return t->timeSpec() == Qt::UTC ? IsoDateTime::toUtcStamp(*t)
                                    : t->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace

QDateTime NotificationDate::parseRequired(const QVariant &value, const char *key)
{
    if (value.typeId() != QMetaType::QString)
        throw wrongKind(QString::fromUtf8(key));
    const auto parsed = IsoDateTime::parse(value.toString());
    if (!parsed)
        throw wrongKind(QString::fromUtf8(key));
    return *parsed;
}

QString NotificationDate::format(const QDateTime &value)
{
    // Persian digits whatever the reader's language: written as the Dari page writes a moment.
    return DisplayDates::moment(value, TextLanguage::Dari, DisplayDates::Calendar::Gregorian);
}

// Accepts whole numbers and their text form, so both 42 and "42" give 42. Missing, null, boolean,
// real and overflowing values all throw.
qint64 NotificationDate::parseStrictInt(const QVariantMap &json, const QString &key)
{
    const QVariant v = json.value(key);
    if (!v.isValid() || v.isNull() || v.typeId() == QMetaType::Bool)
        throw wrongKind(key);
    // A JSON real (3.0) stays a real through the codec and its text form is not an integer.
    if (v.typeId() == QMetaType::Double)
        throw wrongKind(key);
    const QString text = v.toString();
    bool ok = false;
    const qint64 n = text.toLongLong(&ok, 10);
    // toLongLong ignores blanks around the digits, so " 42" would pass without the comparison with
    // its trimmed form.
    if (!ok || text.trimmed() != text)
        throw wrongKind(key);
    return n;
}

// Fields are read in order and the first bad one throws, so no partly filled notification is
// returned. Only created_at is required.
UserNotification UserNotification::fromJson(const QVariantMap &json)
{
    UserNotification n;
    if (present(json, QStringLiteral("id")))
        n.id = textForm(json.value(QStringLiteral("id")));
    n.title = textOr(json, QStringLiteral("title"), {});
    n.message = textOr(json, QStringLiteral("message"), {});
    // Lowered so that later comparisons need not care about case; an absent type keeps the
    // member's default.
    if (present(json, QStringLiteral("type")))
        n.type = textForm(json.value(QStringLiteral("type"))).toLower();
    n.isActive = flagOr(json, QStringLiteral("is_active"), true);
    n.isPinned = flagOr(json, QStringLiteral("is_pinned"), false);
    if (!present(json, QStringLiteral("created_at")))
        throw wrongKind(QStringLiteral("created_at"));
    n.createdAt = NotificationDate::parseRequired(json.value(QStringLiteral("created_at")),
                                                  "created_at");
    n.scheduledFor = optionalTime(json, QStringLiteral("scheduled_for"));
    n.expiresAt = optionalTime(json, QStringLiteral("expires_at"));
    // The only time for which an empty text counts as absent. It is parsed before is_read is
    // looked at, so a malformed read_at throws even when is_read is given.
    n.readAt = optionalTime(json, QStringLiteral("read_at"), true);
    n.deliveredAt = optionalTime(json, QStringLiteral("delivered_at"));
    // The flag wins whenever its key exists, even if null. Only a true boolean marks the
    // notification read: is_read 1 gives unread, whatever read_at says.
    if (json.contains(QStringLiteral("is_read"))) {
        const QVariant v = json.value(QStringLiteral("is_read"));
        n.isRead = v.typeId() == QMetaType::Bool && v.toBool();
    } else {
        // Without the flag, any non-empty read_at means read.
        const QVariant v = json.value(QStringLiteral("read_at"));
        n.isRead = v.isValid() && !v.isNull() && !textForm(v).isEmpty();
    }
    return n;
}

// Returns nothing, instead of throwing, when created_at is missing, not a text or not a time, so a
// caller can pass over one bad row and go on with the rest.
std::optional<PolledNotification> PolledNotification::fromJson(const QVariantMap &json)
{
    const QVariant created = json.value(QStringLiteral("created_at"));
    const auto createdAt = created.typeId() == QMetaType::QString
                               ? IsoDateTime::parse(created.toString())
                               : std::nullopt;
    if (!createdAt)
        return std::nullopt;
    // Keeps an absent title or message apart from an empty one: the first gives nothing, the
    // second an empty text.
    const auto given = [&json](const QString &key) -> std::optional<QString> {
        const QVariant v = json.value(key);
        if (!v.isValid() || v.isNull())
            return std::nullopt;
        return v.toString();
    };
    PolledNotification n;
    n.createdAt = *createdAt;
    n.id = given(QStringLiteral("id")).value_or(QString());
    // The id is held as text either way, so this flag alone remembers whether it arrived as a text
    // or, say, as a number.
    n.idIsText = json.value(QStringLiteral("id")).typeId() == QMetaType::QString;
    n.title = given(QStringLiteral("title"));
    n.message = given(QStringLiteral("message"));
    // Encodes the whole row, including keys not read above.
    n.payload = QString::fromUtf8(JsonCodec::encode(json));
    return n;
}

// Absent times are written as null, so all twelve keys are present. Since is_read is among them,
// reading the result back takes the flag and does not derive it from read_at.
JsonCodec::OrderedObject UserNotification::toJson() const
{
    const QVariantMap m{{QStringLiteral("id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("message"), message},
            {QStringLiteral("type"), type},
            {QStringLiteral("is_active"), isActive},
            {QStringLiteral("is_pinned"), isPinned},
            {QStringLiteral("created_at"), timeJson(createdAt)},
            {QStringLiteral("scheduled_for"), timeJson(scheduledFor)},
            {QStringLiteral("expires_at"), timeJson(expiresAt)},
            {QStringLiteral("is_read"), isRead},
            {QStringLiteral("read_at"), timeJson(readAt)},
            {QStringLiteral("delivered_at"), timeJson(deliveredAt)}};
    // Fixes the key order, as the map alone would sort the keys by name. A key added to the map
    // must be listed here too.
    return JsonCodec::ordered(
        m, {QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("message"),
            QStringLiteral("type"), QStringLiteral("is_active"), QStringLiteral("is_pinned"),
            QStringLiteral("created_at"), QStringLiteral("scheduled_for"),
            QStringLiteral("expires_at"), QStringLiteral("is_read"), QStringLiteral("read_at"),
            QStringLiteral("delivered_at")});
}

QByteArray UserNotification::toJsonText() const
{
    return JsonCodec::encode(toJson().toVariant());
}

QString UserNotification::formattedDate() const
{
    return NotificationDate::format(createdAt);
}
