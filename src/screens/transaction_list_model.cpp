#include "screens/transaction_list_model.h"

#include <QString>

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
    if (role == Qt::AccessibleTextRole || role == Qt::DisplayRole)
        return t.senderName + QStringLiteral(" ") + t.formattedSenderAmount();
    return {};
}
