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
    // Older stored records name the account by "accountant_id"; nothing when absent or null.
    std::optional<QString> accountantId;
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
    // The account the record belongs to: "id", or "accountant_id" when it carries no "id";
    // nothing when that text is blank.
    std::optional<QString> accountId() const;
    qlonglong receiptScale() const { return tomanReceiptScale.value_or(1000); }

    static AccountantProfile fromJson(const QVariantMap &json);
    // The fields under the service's keys, times as ISO-8601 UTC texts (null when none), the
    // ids, the two-step switch and the receipt unit null when unknown.
    QVariantMap toJson() const;

    // The receipt unit a stored value names: 1000000 when its text form is the whole number
    // 1000000 (a number, or a text such as " 1000000"), else 1000: absent, a real (its text
    // form "1000000.0" has a point), separators, any other number or text.
    static qlonglong receiptScaleOf(const QVariant &value);

    // "id", "full_name" and "shop_name" were sent as the empty text, which is not the same as
    // not sent at all (absent or null).
    bool emptyIdSent = false;
    bool emptyFullNameSent = false;
    bool emptyShopNameSent = false;
    bool carriesId() const { return !id.isEmpty() || emptyIdSent; }
    bool carriesFullName() const { return !fullName.isEmpty() || emptyFullNameSent; }
    bool carriesShopName() const { return !shopName.isEmpty() || emptyShopNameSent; }

    bool operator==(const AccountantProfile &) const = default;
};
