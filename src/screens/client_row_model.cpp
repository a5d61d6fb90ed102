#include "screens/client_row_model.h"

#include "providers/client_home_summary.h"

#include <algorithm>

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

int ClientListRow::lineCount() const
{
    return 3 + (receiverAmount ? 1 : 0) + (note.trimmed().isEmpty() ? 0 : 1);
}

int ClientListRow::lineCount(const QVariantMap &row)
{
    // Asked for every row of a long list before its first paint: no copies, no allocations.
    static const QString receiverAmountKey = QStringLiteral("receiver_amount");
    static const QString noteKey = QStringLiteral("note");
    const auto present = [&row](const QString &key) {
        const auto it = row.constFind(key);
        return it != row.cend() && it->isValid() && !it->isNull() ? it : row.cend();
    };
    const bool received = present(receiverAmountKey) != row.cend();
    bool note = false;
    if (const auto it = present(noteKey); it != row.cend()) {
        const QString text = it->toString();
        note = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); });
    }
    return 3 + (received ? 1 : 0) + (note ? 1 : 0);
}

void ClientRowModel::setRows(QList<QVariantMap> displayRows)
{
    beginResetModel();
    m_displayRows = std::move(displayRows);
    m_cards.clear();
    m_cards.resize(size_t(m_displayRows.size()));
    endResetModel();
}

const ClientListRow &ClientRowModel::rowAt(int row) const
{
    std::unique_ptr<const ClientListRow> &card = m_cards.at(size_t(row));
    if (!card)
        card = std::make_unique<const ClientListRow>(
            ClientListRow::fromDisplayRow(m_displayRows.at(row)));
    return *card;
}

int ClientRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_displayRows.size());
}

QVariant ClientRowModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == LinesRole) {
        const std::unique_ptr<const ClientListRow> &card = m_cards.at(size_t(index.row()));
        return card ? card->lineCount() : ClientListRow::lineCount(m_displayRows.at(index.row()));
    }
    if (role != RowRole && role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const ClientListRow &row = rowAt(index.row());
    if (role == RowRole)
        return QVariant::fromValue(row);
    return row.senderName + QLatin1Char(' ') +
               ClientHomeSummary::formatCurrency(row.amount, m_localeName) + QLatin1Char(' ') +
               row.currency;
}
