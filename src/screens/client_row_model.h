// The rows of the client's own transaction list, painted as cards by ClientRowDelegate.
#pragma once

#include "models/statement_row.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

class ClientRowModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int RowRole = Qt::UserRole + 1;
    // The card's line count, all its height depends on: the view sizes every row up front.
    static constexpr int LinesRole = Qt::UserRole + 2;
    using QAbstractListModel::QAbstractListModel;

    // The card's text lines: the parties and the date, then the received amount and the note
    // when it has them.
    static int lineCount(const StatementRow &row);

    // The list is replaced whole: a new date range is a new load.
    void setRows(QList<StatementRow> rows);
    // The language the rows are read aloud in: their amounts as the cards draw them.
    void setLocaleName(const QString &localeName) { m_localeName = localeName; }
    const StatementRow &rowAt(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<StatementRow> m_rows;
    QString m_localeName;
};

Q_DECLARE_METATYPE(StatementRow)
