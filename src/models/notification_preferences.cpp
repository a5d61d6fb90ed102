/*
 * Ties each of the seven switches to its JSON key by position alone. keys() gives the order, and
 * toJson(), the parameters of copyWith(), the cases of withKey() and the array in flag() follow
 * it, so a switch that is added or moved in one place must move in the others too. A change yields
 * a new value and leaves the object as it was.
 */
#include "models/notification_preferences.h"

QStringList NotificationPreferences::keys()
{
    return {QStringLiteral("receive_announcements"), QStringLiteral("receive_promotional"),
            QStringLiteral("receive_system"),        QStringLiteral("receive_transaction_alerts"),
            QStringLiteral("push_enabled"),          QStringLiteral("email_enabled"),
            QStringLiteral("sms_enabled")};
}

JsonCodec::OrderedObject NotificationPreferences::toJson() const
{
    const QStringList k = keys();
    return JsonCodec::ordered({{k[0], receiveAnnouncements}, {k[1], receivePromotional},
                               {k[2], receiveSystem},        {k[3], receiveTransactionAlerts},
                               {k[4], pushEnabled},          {k[5], emailEnabled},
                               {k[6], smsEnabled}},
                              k);
}

NotificationPreferences NotificationPreferences::copyWith(
    std::optional<bool> a, std::optional<bool> p, std::optional<bool> s, std::optional<bool> t,
    std::optional<bool> push, std::optional<bool> email, std::optional<bool> sms) const
{
    // Starts from the whole object. An argument of false still overrides the flag, since value_or
    // falls back only when the optional is empty.
    NotificationPreferences n = *this;
    n.receiveAnnouncements = a.value_or(receiveAnnouncements);
    n.receivePromotional = p.value_or(receivePromotional);
    n.receiveSystem = s.value_or(receiveSystem);
    n.receiveTransactionAlerts = t.value_or(receiveTransactionAlerts);
    n.pushEnabled = push.value_or(pushEnabled);
    n.emailEnabled = email.value_or(emailEnabled);
    n.smsEnabled = sms.value_or(smsEnabled);
    return n;
}

NotificationPreferences NotificationPreferences::withKey(const QString &key, bool v) const
{
    // An unknown key gives -1, which lands in default and returns an unchanged copy.
    // "push_enabled" gives 4, so the value goes in as the fifth argument of copyWith(), and each
    // {} before it leaves its own switch alone.
    const int i = keys().indexOf(key);
    switch (i) {
    case 0: return copyWith(v);
    case 1: return copyWith({}, v);
    case 2: return copyWith({}, {}, v);
    case 3: return copyWith({}, {}, {}, v);
    case 4: return copyWith({}, {}, {}, {}, v);
    case 5: return copyWith({}, {}, {}, {}, {}, v);
    case 6: return copyWith({}, {}, {}, {}, {}, {}, v);
    default: return *this;
    }
}

bool NotificationPreferences::flag(const QString &key) const
{
    const bool flags[] = {receiveAnnouncements, receivePromotional, receiveSystem,
                          receiveTransactionAlerts, pushEnabled, emailEnabled, smsEnabled};
    const qsizetype i = keys().indexOf(key);
    // The test on i comes first so that the -1 of an unknown key never indexes the array.
    return i >= 0 && flags[i];
}
