// The statement's rows as its transaction list shows them: typed records read once when the
// rows arrive, and the list model over them.
#pragma once

#include "screens/keyed_list_model.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// One statement row as the list shows it, read once when the row arrives.
struct StatementRow
{
    QString id;
    QString type;
    QString status;
    QColor statusColour;
    // As the statement gives them: a number or a text, formatted for the list when painted.
    QVariant amount;
    QString currency;
    QString senderName;
    QString receiverName;
    QVariant receiverAmount;
    QString receiverCurrency;
    QString date;
    QString note;

    static StatementRow fromMap(const QVariantMap &row);
    // A receipt or a deposit: money that came in.
    bool isIncoming() const;
    bool operator==(const StatementRow &) const = default;
};

// The visible statement rows. A new set that keeps the shown rows' ids only changes, appends or
// removes rows, so the scroll position and the current row stay; other sets reset the list.
class StatementRowModel : public KeyedListModel<StatementRow>
{
    Q_OBJECT
public:
    enum Role { RowIdRole = Qt::UserRole + 1 };
    using KeyedListModel::KeyedListModel;
    void setRows(const QList<QVariantMap> &rows);
    QVariant data(const QModelIndex &index, int role) const override;
};
