// The rows of the client's own transaction list: each display row read once into a typed
// record, painted as a card by ClientRowDelegate.
#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// One card of the client's list, as the portal's display rows describe it.
struct ClientListRow
{
    QString type; // the Persian type label: "رسید", "برد", ...
    double amount = 0;
    QString currency;
    QString status;
    QColor statusColour; // invalid: the card shows its pending orange
    QString senderName;
    QString receiverName;
    std::optional<double> receiverAmount; // only a transaction with a received amount has one
    QString receiverCurrency;             // the wire name, shown localised
    QString date;
    QString note;

    static ClientListRow fromDisplayRow(const QVariantMap &row);
};

class ClientRowModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int RowRole = Qt::UserRole + 1;
    using QAbstractListModel::QAbstractListModel;

    // The list is replaced whole: a new date range is a new load.
    void setRows(QList<ClientListRow> rows);
    // The language the rows are read aloud in: their amounts as the cards draw them.
    void setLocaleName(const QString &localeName) { m_localeName = localeName; }
    const QList<ClientListRow> &rows() const { return m_rows; }
    const ClientListRow &rowAt(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<ClientListRow> m_rows;
    QString m_localeName;
};

Q_DECLARE_METATYPE(ClientListRow)
