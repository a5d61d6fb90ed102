// A notification as an accountant or a client sees it in the own lists, and the one text
// form of a notification's time that every list and the admin console share.
#pragma once

#include "utils/json_ordered_object.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <QByteArray>
#include <QVariantMap>

#include <optional>

struct UserNotification
{
    QString id;
    QString title;
    QString message;
    QString type = QStringLiteral("unknown");
    bool isActive = true;
    bool isPinned = false;
    QDateTime createdAt;
    std::optional<QDateTime> scheduledFor;
    std::optional<QDateTime> expiresAt;
    bool isRead = false;
    std::optional<QDateTime> readAt;
    std::optional<QDateTime> deliveredAt;

    // Lenient on missing texts and flags; throws std::invalid_argument when "created_at" is
    // missing or unreadable, or a typed value has the wrong kind.
    static UserNotification fromJson(const QVariantMap &json);
    // The twelve keys; "is_read" is always written so a round trip keeps the read flag.
    JsonCodec::OrderedObject toJson() const;
    // The record as JSON text, its twelve keys in the record's order.
    QByteArray toJsonText() const;
    QString formattedDate() const;

    bool operator==(const UserNotification &) const = default;
};

// A notification as the poll of an open home takes it from the newest unread ones, read by the
// poll's own rules: what the desktop notice shows, remembers and marks delivered.
struct PolledNotification
{
    // The id's text form (a number id 7 gives "7"); empty when absent or null.
    QString id;
    // Only an id sent as a text is marked delivered.
    bool idIsText = false;
    // Any value but a missing or null one, in its text form; nothing gives the notice's own
    // words.
    std::optional<QString> title;
    std::optional<QString> message;
    QDateTime createdAt;
    // The row as the service sent it, as JSON text: the desktop notice carries it.
    QString payload;

    // Nothing when "created_at" is not an ISO-8601 text.
    static std::optional<PolledNotification> fromJson(const QVariantMap &json);

    bool operator==(const PolledNotification &) const = default;
};

// One page of an own notification list: its rows, and whether a further page may follow (the
// service answered a full page).
struct NotificationListPage
{
    QList<UserNotification> items;
    bool morePages = false;

    bool operator==(const NotificationListPage &) const = default;
};

namespace NotificationDate {
// "yyyy/MM/dd - HH:mm", Gregorian, Persian digits in every language. A zoned stamp shows
// its Kabul time (the office's clock); a stamp without a zone keeps its own wall time.
QString format(const QDateTime &value);
// Reads an ISO-8601 date-time; throws std::invalid_argument when it is not one.
QDateTime parseRequired(const QVariant &value, const char *key);
// Integer keys of the admin records: the value's text form parsed as a decimal integer, so
// 12 and "12" pass while 12.0, "12.5", a flag or a missing value fail.
qint64 parseStrictInt(const QVariantMap &json, const QString &key);
} // namespace NotificationDate
