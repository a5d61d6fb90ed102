/*
 * Serves the transaction rows to the list view: a new list replaces the old one matched by id, and
 * a row answers with the whole record for the card painter or with one line of text for display
 * and screen readers.
 */
#include "screens/transaction_list_model.h"

#include "l10n/accounting_localizations.h"
#include "l10n/app_localizations.h"
#include "utils/persian_number_utils.h"

#include <QString>
#include <QWidget>

void TransactionListModel::setTransactions(QList<Transaction> transactions)
{
    replaceRows(std::move(transactions), [](const Transaction &t) { return t.id; });
}

QVariant TransactionListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Transaction &t = at(index.row());
    if (role == TransactionRole)
        return QVariant::fromValue(t);
    // The row as its card reads: the amount's number in Persian digits, the currency named in
    // the language of the list.
    if (role == Qt::AccessibleTextRole || role == Qt::DisplayRole)
        return t.senderName + QLatin1Char(' ') + PersianNumberUtils::formatNumber(t.senderAmount) +
               QLatin1Char(' ') + localizedName(t.senderCurrency, language());
    return {};
}

AppLocalizations TransactionListModel::language() const
{
    // The parent is looked up at each call, so the wording follows a locale change; without a
    // widget parent the default QLocale decides.
    const auto *list = qobject_cast<const QWidget *>(QObject::parent());
    return AppLocalizations::forLocale(list ? list->locale() : QLocale());
}
