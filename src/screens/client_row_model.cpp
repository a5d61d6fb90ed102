#include "screens/client_row_model.h"

#include "providers/client_home_summary.h"

namespace {

QString textOf(const QVariantMap &map, const char *key)
{
    const QVariant v = map.value(QLatin1String(key));
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

} // namespace

ClientListRow ClientListRow::fromDisplayRow(const QVariantMap &row)
{
    ClientListRow r;
    r.type = textOf(row, "type");
    r.amount = row.value(QStringLiteral("amount")).toDouble();
    r.currency = textOf(row, "currency");
    r.status = textOf(row, "status");
    r.statusColour = row.value(QStringLiteral("status_color")).value<QColor>();
    r.senderName = textOf(row, "sender_name");
    r.receiverName = textOf(row, "receiver_name");
    const QVariant receiverAmount = row.value(QStringLiteral("receiver_amount"));
    if (receiverAmount.isValid() && !receiverAmount.isNull())
        r.receiverAmount = receiverAmount.toDouble();
    r.receiverCurrency = textOf(row, "receiver_currency");
    r.date = textOf(row, "date");
    r.note = textOf(row, "note");
    return r;
}

void ClientRowModel::setRows(QList<ClientListRow> rows)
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
    const ClientListRow &row = m_rows.at(index.row());
    if (role == RowRole)
        return QVariant::fromValue(row);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row.senderName + QLatin1Char(' ') +
               ClientHomeSummary::formatCurrency(row.amount, m_localeName) + QLatin1Char(' ') +
               row.currency;
    return {};
}
