/*
 * Each overload turns one kind of enum value into a text by calling the matching catalogue method,
 * so the language is that of the catalogue passed in and nothing is kept here. The switches have
 * no default, which lets a compiler warn when a new enumerator has no case.
 */
#include "l10n/accounting_localizations.h"

#include "l10n/app_localizations.h"

QString localizedName(TransactionType value, const AppLocalizations &catalogue)
{
    switch (value) {
    case TransactionType::Deposit:
        return catalogue.deposit();
    case TransactionType::Withdrawal:
        return catalogue.withdrawal();
    }
    // Reached just by a value outside the cases above, such as a number cast to the enum; the
    // caller then shows an empty name.
    return {};
}

QString localizedName(Currency value, const AppLocalizations &catalogue)
{
    switch (value) {
    case Currency::Rial:
        return catalogue.bankToman();
    case Currency::ChequeToman:
        return catalogue.chequeToman();
    case Currency::Afghani:
        return catalogue.afghani();
    case Currency::Dollar:
        return catalogue.dollar();
    case Currency::Kaldar:
        return catalogue.kaldar();
    case Currency::Euro:
        return catalogue.euro();
    case Currency::Lira:
        return catalogue.lira();
    }
    return {};
}

QString localizedName(MoneyRoute value, const AppLocalizations &catalogue)
{
    switch (value) {
    case MoneyRoute::Safe:
        return catalogue.safe();
    case MoneyRoute::InternalTransfer:
        return catalogue.internalTransfer();
    case MoneyRoute::External:
        return catalogue.external();
    // The catalogue key differs from the enumerator here, so searching for one does not find the
    // other.
    case MoneyRoute::OpeningBalance:
        return catalogue.accountOpeningBalance();
    case MoneyRoute::Legacy:
        return catalogue.legacy();
    }
    return {};
}

QString localizedName(Status value, const AppLocalizations &catalogue)
{
    switch (value) {
    case Status::Pending:
        return catalogue.pending();
    case Status::Confirmed:
        return catalogue.confirmed();
    }
    return {};
}
