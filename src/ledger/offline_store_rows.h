// Small helpers shared by the offline store's operation files: reading form values, writing
// rows by fixed column lists, and the "id" that returned rows carry. Column and table names
// come from the code's own lists only.
#pragma once

#include "ledger/offline_store.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>
#include <type_traits>

class Db;

namespace OfflineStoreRows {

// The value's text, or fallback when the key is missing or null.
QString textOr(const QVariantMap &map, const QString &key, const QString &fallback = {});

// Inserts one row with exactly these columns (values from row, missing ones null).
void insert(Db &db, const QString &table, const QStringList &columns, const QVariantMap &row);

// Updates every column of the list from row, where keyColumn = ? AND ws_id = ?.
void updateWhereKeyAndWorkspace(Db &db, const QString &table, const QStringList &columns,
                                const QVariantMap &row, const QString &keyColumn);

// A copy of row with "id" set to id.
QVariantMap withId(QVariantMap row, const QString &id);

// The 26 columns of the transaction table in their stored order.
const QStringList &transactionColumns();
// The 13 columns a new client row is written with.
const QStringList &newClientColumns();

// A stored revision (null counts as 0).
qlonglong revisionOf(const QVariantMap &row);

// read(db, wsId) in the signed-in workspace, as open() and a read would run it, but with the
// workspace row's check and the read in one job of the database thread: the read does not
// wait for the window thread between them. A row that is not current is refreshed first, as
// open() does, and the read runs after. Tasks and jobs are named before they are awaited.
template <typename F>
auto readWorkspace(F read) -> QCoro::Task<std::invoke_result_t<F &, Db &, const QString &>>
{
    using R = std::invoke_result_t<F &, Db &, const QString &>;
    QCoro::Task<OfflineStore::WritableWorkspaceDb> opening = OfflineStore::openForWrite();
    const OfflineStore::WritableWorkspaceDb handle = co_await opening;
    auto job = [isCurrent = handle.workspaceIsCurrent, wsId = handle.wsId,
                read](Db &db) -> std::optional<R> {
        if (!isCurrent(db))
            return std::nullopt;
        return read(db, wsId);
    };
    QCoro::Task<std::optional<R>> reading = handle.database->read(std::move(job));
    std::optional<R> answer = co_await reading;
    if (answer)
        co_return std::move(*answer);
    QCoro::Task<OfflineStore::WorkspaceDb> refreshing = OfflineStore::open();
    const OfflineStore::WorkspaceDb refreshed = co_await refreshing;
    auto again = [wsId = refreshed.wsId, read](Db &db) { return read(db, wsId); };
    QCoro::Task<R> rereading = refreshed.database->read(std::move(again));
    co_return co_await rereading;
}

} // namespace OfflineStoreRows
