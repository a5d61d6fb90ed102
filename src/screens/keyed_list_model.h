// A list model over typed rows that takes a new set of rows in place: rows that went are
// removed, changed rows repainted, new rows inserted, so the view keeps its scroll position,
// current row and selection across a refresh. Rows are matched by a key (the record's id); a
// set whose kept rows changed their order, or that shares no row with the shown one, resets.
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QModelIndex>

#include <functional>
#include <type_traits>
#include <utility>

template <typename Row>
class KeyedListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    const QList<Row> &rows() const { return m_rows; }
    const Row &at(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

protected:
    // Where rows that were not shown yet may enter without a reset.
    enum class NewRows {
        Anywhere,  // between, before or after the kept rows
        AfterKept, // only after the last kept row
    };

    // keyOf(row) names a row across sets; rows compare with ==.
    template <typename KeyOf>
    void replaceRows(QList<Row> fresh, KeyOf keyOf, NewRows newRows = NewRows::Anywhere)
    {
        using Key = std::decay_t<std::invoke_result_t<KeyOf &, const Row &>>;
        QHash<Key, qsizetype> freshAt;
        freshAt.reserve(fresh.size());
        for (qsizetype i = 0; i < fresh.size(); ++i)
            freshAt.insert(keyOf(fresh.at(i)), i);

        // A set with a key twice cannot be matched row for row; the first load is a load.
        bool inPlace = freshAt.size() == fresh.size() && !m_rows.isEmpty();
        qsizetype staying = 0;
        qsizetype lastAt = -1;
        for (const Row &row : std::as_const(m_rows)) {
            if (!inPlace)
                break;
            const auto found = freshAt.constFind(keyOf(row));
            if (found == freshAt.cend())
                continue;
            inPlace = newRows == NewRows::AfterKept ? found.value() == staying
                                                    : found.value() > lastAt;
            lastAt = found.value();
            ++staying;
        }
        if (!inPlace || staying == 0) {
            beginResetModel();
            m_rows = std::move(fresh);
            endResetModel();
            return;
        }

        // Rows that went, a run at a time from the end so earlier positions stay valid.
        for (qsizetype last = m_rows.size() - 1; last >= 0;) {
            if (freshAt.contains(keyOf(m_rows.at(last)))) {
                --last;
                continue;
            }
            qsizetype first = last;
            while (first > 0 && !freshAt.contains(keyOf(m_rows.at(first - 1))))
                --first;
            beginRemoveRows({}, int(first), int(last));
            m_rows.remove(first, last - first + 1);
            endRemoveRows();
            last = first - 1;
        }

        // The kept rows are now fresh's kept rows in fresh's order: walk both, repainting
        // changed runs and inserting the rows between.
        qsizetype changedFrom = -1;
        const auto flushChanged = [&](qsizetype end) {
            if (changedFrom < 0)
                return;
            Q_EMIT dataChanged(index(int(changedFrom)), index(int(end - 1)));
            changedFrom = -1;
        };
        qsizetype i = 0;
        while (i < fresh.size()) {
            if (i < m_rows.size() && keyOf(m_rows.at(i)) == keyOf(fresh.at(i))) {
                if (m_rows.at(i) == fresh.at(i)) {
                    flushChanged(i);
                } else {
                    m_rows[i] = fresh.at(i);
                    if (changedFrom < 0)
                        changedFrom = i;
                }
                ++i;
                continue;
            }
            flushChanged(i);
            qsizetype end = i + 1;
            if (i < m_rows.size()) {
                const Key next = keyOf(m_rows.at(i));
                while (end < fresh.size() && keyOf(fresh.at(end)) != next)
                    ++end;
            } else {
                end = fresh.size();
            }
            beginInsertRows({}, int(i), int(end - 1));
            m_rows.insert(i, end - i, Row{});
            for (qsizetype k = i; k < end; ++k)
                m_rows[k] = fresh.at(k);
            endInsertRows();
            i = end;
        }
        flushChanged(i);
    }

private:
    QList<Row> m_rows;
};
