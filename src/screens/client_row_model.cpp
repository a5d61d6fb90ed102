/*
 * Holds the rows as a flat list and answers the view by role: the line count for sizing, the whole
 * row for painting, a short text for display and accessibility.
 */
#include "screens/client_row_model.h"

#include "providers/client_home_summary.h"

#include <algorithm>

int ClientRowModel::lineCount(const StatementRow &row)
{
    // Matches the delegate's trimmed() check, so a note of spaces adds no height. With a received
    // amount and a real note the count is 3 + 1 + 1 = 5.
    const bool note = std::any_of(row.note.cbegin(), row.note.cend(),
                                  [](QChar c) { return !c.isSpace(); });
    return 3 + (row.receiverAmount ? 1 : 0) + (note ? 1 : 0);
}

void ClientRowModel::setRows(QList<StatementRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ClientRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ClientRowModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const StatementRow &row = m_rows.at(index.row());
    if (role == LinesRole)
        return lineCount(row);
    if (role == RowRole)
        return QVariant::fromValue(row);
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    return row.senderName + QLatin1Char(' ') +
               ClientHomeSummary::formatCurrency(row.amount, m_localeName) + QLatin1Char(' ') +
               row.currency;
}
