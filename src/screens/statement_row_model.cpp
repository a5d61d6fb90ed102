#include "screens/statement_row_model.h"

#include "documents/client_statement.h"

namespace {

QString textOf(const QVariantMap &row, const char *key)
{
    const QVariant v = row.value(QLatin1String(key));
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

} // namespace

StatementRow StatementRow::fromMap(const QVariantMap &row)
{
    StatementRow r;
    r.id = textOf(row, "id");
    r.type = textOf(row, "type");
    r.status = textOf(row, "status");
    r.statusColour = row.value(QStringLiteral("status_color")).value<QColor>();
    r.amount = row.value(QStringLiteral("amount"));
    r.currency = textOf(row, "currency");
    r.senderName = textOf(row, "sender_name");
    r.receiverName = textOf(row, "receiver_name");
    r.receiverAmount = row.value(QStringLiteral("receiver_amount"));
    r.receiverCurrency = textOf(row, "receiver_currency");
    r.date = textOf(row, "date");
    r.note = textOf(row, "note");
    return r;
}

bool StatementRow::isIncoming() const
{
    return type == QStringLiteral("رسید") || type == QStringLiteral("واریز");
}

void StatementRowModel::setRows(const QList<QVariantMap> &rows)
{
    QList<StatementRow> fresh;
    fresh.reserve(rows.size());
    for (const QVariantMap &row : rows)
        fresh.append(StatementRow::fromMap(row));
    // New rows only after the kept ones: a longer list, never a row put before.
    replaceRows(
        std::move(fresh), [](const StatementRow &row) { return row.id; }, NewRows::AfterKept);
}

QVariant StatementRowModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const StatementRow &row = at(index.row());
    if (role == RowIdRole)
        return row.id;
    if (role == Qt::AccessibleTextRole || role == Qt::DisplayRole)
        return row.senderName + QLatin1Char(' ') + ClientStatement::listFormatCurrency(row.amount) +
               QLatin1Char(' ') + row.currency;
    return {};
}
