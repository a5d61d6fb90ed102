// One live active client in the balance list: who it is, and its net balance in each of the
// seven currencies over its active period (deposits less withdrawals, from the client's side).
#pragma once

#include "models/currency.h"

#include <QString>
#include <QVariantMap>

#include <array>
#include <cstddef>
#include <optional>

struct ClientBalanceRow
{
    QString clientId;
    QString fullName;
    std::optional<QString> fatherName;
    std::optional<QString> phoneNumber;
    // Indexed by Currency.
    std::array<double, 7> nets{};

    double net(Currency currency) const { return nets[std::size_t(currency)]; }
    bool operator==(const ClientBalanceRow &) const = default;

    // The nets of the store's balance summary of one client ("net_rial", "net_afghani", ...),
    // read as every receipt prints them: a number as it is; a text with Persian digits and
    // "," or "٬" groups read as a real; a net that is missing or no number counts 0.
    static ClientBalanceRow fromSummary(const QString &clientId, const QVariantMap &summary);
    // One amount as the receipts read it: a number as it is; anything else as text with Persian
    // digits made ASCII and every "," and "٬" dropped, parsed as a finite real; else 0.
    static double receiptAmount(const QVariant &value);
};
