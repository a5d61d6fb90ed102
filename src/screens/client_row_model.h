// The rows of the client's own transaction list: each display row read into a typed record the
// first time the view asks for it (a long history's rows are read only as they are laid out),
// painted as a card by ClientRowDelegate.
#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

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
    // The card's text lines: the parties and the date, then the received amount and the note
    // when it has them.
    int lineCount() const;
    // The same, read from a display row without reading the whole row.
    static int lineCount(const QVariantMap &row);
};

class ClientRowModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int RowRole = Qt::UserRole + 1;
    // The card's line count, all its height depends on: the view sizes every row up front,
    // and reading that much of a row is far cheaper than reading the row.
    static constexpr int LinesRole = Qt::UserRole + 2;
    using QAbstractListModel::QAbstractListModel;

    // The list is replaced whole: a new date range is a new load. The display rows are kept
    // as they are (shared, not copied) and read into cards on demand.
    void setRows(QList<QVariantMap> displayRows);
    // The language the rows are read aloud in: their amounts as the cards draw them.
    void setLocaleName(const QString &localeName) { m_localeName = localeName; }
    const ClientListRow &rowAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<QVariantMap> m_displayRows;
    mutable std::vector<std::unique_ptr<const ClientListRow>> m_cards; // read so far, by row
    QString m_localeName;
};

Q_DECLARE_METATYPE(ClientListRow)
