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
    // each read by the ledger's amount rule. Throws std::invalid_argument naming the key when
    // one is missing or no amount, so a figure is never guessed at.
    static ClientBalanceRow fromSummary(const QString &clientId, const QVariantMap &summary);
};
