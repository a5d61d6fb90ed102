// The accountant's own record as the service keeps it: the details the profile page shows and
// edits, the account's standing, two-step sign-in and the unit receipts count tomans in.
//
// Read leniently, as the page has always shown it: a text field takes the text form of
// whatever was sent (empty for absent or null), a time that does not parse is no time, and
// only the boolean true switches two-step sign-in on.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

struct AccountantProfile
{
    QString id;
    QString fullName;
    QString fatherName;
    QString nationalId;
    QString shopName;
    QString address;
    QString province;
    QString phoneNumber;
    QString email;
    // "active", "pending", "suspended", "inactive" or what the service sent.
    QString status;
    // "full", "view_only", "limited", "restricted" or what the service sent.
    QString accessLevel;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> lastLogin;
    // The service reports sign-ins at all (a "last_login" key, even null).
    bool reportsLastLogin = false;
    // Nothing when the answer did not say (absent or null), so remembering the record never
    // switches off what sign-in stored.
    std::optional<bool> twoFactorEnabled;
    // 1000000 or 1000; nothing when the answer did not say.
    std::optional<qlonglong> tomanReceiptScale;

    bool isTwoFactorOn() const { return twoFactorEnabled.value_or(false); }
    qlonglong receiptScale() const { return tomanReceiptScale.value_or(1000); }

    static AccountantProfile fromJson(const QVariantMap &json);
    // The fields under the service's keys, times as ISO-8601 UTC texts (null when none), the
    // two-step switch and the receipt unit null when unknown.
    QVariantMap toJson() const;

    // 1000000 when the value's text is the whole number 1000000, else 1000.
    static qlonglong receiptScaleOf(const QVariant &value);

    bool operator==(const AccountantProfile &) const = default;
};
