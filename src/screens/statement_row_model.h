// The statement's rows as its transaction list shows them.
#pragma once

#include "models/statement_row.h"
#include "screens/keyed_list_model.h"

#include <QList>
#include <QVariant>

// The visible statement rows. A new set that keeps the shown rows' ids only changes, appends or
// removes rows, so the scroll position and the current row stay; other sets reset the list.
class StatementRowModel : public KeyedListModel<StatementRow>
{
    Q_OBJECT
public:
    enum Role { RowIdRole = Qt::UserRole + 1 };
    using KeyedListModel::KeyedListModel;
    void setRows(const QList<StatementRow> &rows);
    QVariant data(const QModelIndex &index, int role) const override;
};
