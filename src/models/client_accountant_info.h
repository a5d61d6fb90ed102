// The accountant a signed-in client belongs to, as the client's pages show the business: the
// greeting card, and the header of the client's statement.
//
// Read leniently: a field absent or null is empty, any other value its text form.
#pragma once

#include <QString>
#include <QVariantMap>

struct ClientAccountantInfo
{
    QString fullName;
    QString shopName;
    QString phoneNumber;
    QString address;

    static ClientAccountantInfo fromJson(const QVariantMap &json);

    bool operator==(const ClientAccountantInfo &) const = default;
};
