// The transaction list's rows: the filtered transactions, newest first, as the list's model.
// The card delegate reads the Transaction itself through TransactionRole.
#pragma once

#include "l10n/app_localizations.h"
#include "models/transaction.h"
#include "screens/keyed_list_model.h"

#include <QList>
#include <QModelIndex>
#include <QVariant>

class TransactionListModel : public KeyedListModel<Transaction>
{
    Q_OBJECT
public:
    static constexpr int TransactionRole = Qt::UserRole + 1;
    using KeyedListModel::KeyedListModel;

    // Rows found again by id: a sync or a filter change keeps the scroll position, the current
    // row and the selection.
    void setTransactions(QList<Transaction> transactions);
    const QList<Transaction> &transactions() const { return rows(); }
    QVariant data(const QModelIndex &index, int role) const override;

private:
    // The catalogue of the list that holds the model (English without one).
    AppLocalizations language() const;
};
