// A client the ledger has just created: its stored row, and the password the form gave (none
// when the form gave none), which the created dialog shows once.
#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

struct CreatedClient
{
    QVariantMap client;
    std::optional<QString> password;
};
