// The per-currency balance lines printed under a transaction on a receipt, from a client's
// net balances.
#pragma once

#include "models/client_balance_row.h"

#include <QList>
#include <QString>

struct ReceiptBalanceLine
{
    QString text;    // amount, two blanks, currency label
    bool isPositive; // balance > 0
    bool isZero;     // balance == 0
};

class ReceiptBalanceService
{
public:
    // Bank toman and afghani always; the other currencies only when not zero. Negative
    // amounts are wrapped in a left-to-right embedding so the minus stays left of the number
    // inside right-to-left text.
    static QList<ReceiptBalanceLine> linesFor(const ClientBalanceRow &balances);
};
