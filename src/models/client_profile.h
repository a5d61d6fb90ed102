// The signed-in client's own record as the service sent it at sign-in: who the client's pages
// greet, and the identity that tells the client's side of each transaction.
//
// Read leniently, as the pages have always shown it: a text field absent or null is empty,
// any other value its text form.
#pragma once

#include "models/portal_id.h"

#include <QString>
#include <QVariantMap>

struct ClientProfile
{
    // The record's "id", text or number as sent.
    PortalId id;
    // The record has an "id" entry at all, even a null one: the notification poll starts then.
    bool namesId = false;
    QString fullName;
    QString fatherName;
    QString phoneNumber;

    static ClientProfile fromJson(const QVariantMap &json);

    bool operator==(const ClientProfile &) const = default;
};
