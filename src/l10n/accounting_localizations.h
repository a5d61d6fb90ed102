// The names of the ledger's values in the active language, read from the catalogue: a
// deposit shows as "Received", a withdrawal as "Paid" and the currency Rial as "Bank Toman".
#pragma once

#include "models/currency.h"
#include "models/money_route.h"
#include "models/status.h"
#include "models/transaction_type.h"

#include <QString>

class AppLocalizations;

QString localizedName(TransactionType value, const AppLocalizations &catalogue);
QString localizedName(Currency value, const AppLocalizations &catalogue);
QString localizedName(MoneyRoute value, const AppLocalizations &catalogue);
QString localizedName(Status value, const AppLocalizations &catalogue);
