// What the client form corrects in a stored client: the names and the national id as cleaned,
// the address (none clears it) and the phone, only where it may still change.
#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

struct ClientCorrection
{
    QString fullName;
    QString fatherName;
    QString nationalId;
    std::optional<QString> address;
    std::optional<QString> phoneNumber;

    // The store's update map: "address" null when none, "phone_number" only when given, so a
    // phone that may not change is never written.
    QVariantMap toMap() const;

    bool operator==(const ClientCorrection &) const = default;
};
