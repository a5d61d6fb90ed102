/*
 * Feeds the statement list: setRows hands new rows to the keyed base class with the row id as key,
 * and data answers by role.
 */
#include "screens/statement_row_model.h"

#include "documents/client_statement.h"

void StatementRowModel::setRows(const QList<StatementRow> &rows)
{
    // New rows only after the kept ones: a longer list, never a row put before.
    replaceRows(
        QList<StatementRow>(rows), [](const StatementRow &row) { return row.id; },
        NewRows::AfterKept);
}

QVariant StatementRowModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const StatementRow &row = at(index.row());
    if (role == RowIdRole)
        return row.id;
    // The card is painted, so this plain text is what assistive tools can read of a row.
    if (role == Qt::AccessibleTextRole || role == Qt::DisplayRole)
        return row.senderName + QLatin1Char(' ') + ClientStatement::listFormatCurrency(row.amount) +
               QLatin1Char(' ') + row.currency;
    return {};
}
