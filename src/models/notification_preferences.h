// The seven switches of the notification preferences (kept for the running session only).
#pragma once

#include "utils/json_ordered_object.h"
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

struct NotificationPreferences
{
    bool receiveAnnouncements = true;
    bool receivePromotional = true;
    bool receiveSystem = true;
    bool receiveTransactionAlerts = true;
    bool pushEnabled = true;
    bool emailEnabled = false;
    bool smsEnabled = false;

    static NotificationPreferences defaults() { return {}; }
    // The JSON keys in their fixed order.
    static QStringList keys();
    JsonCodec::OrderedObject toJson() const;
    NotificationPreferences copyWith(std::optional<bool> receiveAnnouncements = {},
                                     std::optional<bool> receivePromotional = {},
                                     std::optional<bool> receiveSystem = {},
                                     std::optional<bool> receiveTransactionAlerts = {},
                                     std::optional<bool> pushEnabled = {},
                                     std::optional<bool> emailEnabled = {},
                                     std::optional<bool> smsEnabled = {}) const;
    // A copy in which the flag with this JSON key takes the value; another key changes nothing.
    NotificationPreferences withKey(const QString &key, bool value) const;
    // The flag with this JSON key; false for another key.
    bool flag(const QString &key) const;

    bool operator==(const NotificationPreferences &) const = default;
};
