/*
 * Fetches pages of clients and the client counters for listeners of changed(). Each request runs
 * as a coroutine that remembers the generation it started in, and clearForSignOut advances that
 * number so a late reply is dropped. List loads exclude one another through the loading flag; a
 * counters load ignores the flag but shares the error text with them.
 */
#include "admin/providers/admin_client_provider.h"

#include "admin/models/admin_readers.h"
#include "admin/providers/paged_load.h"
#include "admin/services/admin_api_service.h"

#include <QPointer>

#include <stdexcept>

namespace admin {

namespace {

const QString kListFailed = QStringLiteral("خطا در دریافت لیست مشتریان");
const QString kStatsFailed = QStringLiteral("خطا در دریافت آمار مشتریان");

using Reply::messageOr;
using Reply::object;
using Reply::succeeded;

} // namespace

void AdminClientProvider::setLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    Q_EMIT changed();
}

void AdminClientProvider::setError(const std::optional<QString> &value)
{
    if (m_error == value)
        return;
    m_error = value;
    Q_EMIT changed();
}

QCoro::Task<bool> AdminClientProvider::loadClients(int page, QString search, QString accountantId,
                                                   bool loadMore, QString sortBy)
{
    if (!loadMore)
        m_paging.restart();
    if (m_isLoading)
        co_return false;
    QPointer<AdminClientProvider> self(this);
    const quint64 generation = m_generation;
    setLoading(true);
    setError(std::nullopt);
    auto call = AdminApiService::getAllClients(accountantId, page, search, sortBy);
    const QVariantMap reply = co_await call;
    // The null test comes first, since reading m_generation needs a living object. On a changed
    // generation the loading flag stays untouched: the sign-out has lowered it, and a newer load
    // may have raised it again.
    if (!self || generation != m_generation)
        co_return false;
    bool ok = false;
    try {
        if (succeeded(reply)) {
            const QVariantMap data = object(reply.value(QStringLiteral("data")));
            // The page is read in full before takePage runs, so an unreadable reply leaves the
            // held clients as they were.
            takePage(m_clients, m_paging, readPage<Client>(data, QStringLiteral("clients")), page,
                     loadMore);
            ok = true;
        } else {
            setError(messageOr(reply, kListFailed));
        }
    } catch (const std::exception &) {
        setError(kListFailed);
    }
    if (!loadMore)
        m_listFailed = !ok;
    setLoading(false);
    if (ok)
        Q_EMIT changed();
    co_return ok;
}

QCoro::Task<bool> AdminClientProvider::loadMoreClients(QString accountantId, QString search,
                                                       QString sortBy)
{
    const std::optional<int> next = m_paging.nextPage(m_isLoading);
    if (!next)
        co_return false;
    // The two methods order their texts differently: loadClients takes the search before the
    // accountant.
    auto load = loadClients(*next, search, accountantId, true, sortBy);
    co_return co_await load;
}

QCoro::Task<bool> AdminClientProvider::loadClientStats()
{
    QPointer<AdminClientProvider> self(this);
    const quint64 generation = m_generation;
    setError(std::nullopt);
    auto call = AdminApiService::getClientStats();
    const QVariantMap reply = co_await call;
    if (!self || generation != m_generation)
        co_return false;
    try {
        if (succeeded(reply)) {
            m_stats = ClientStats::fromJson(
                object(object(reply.value(QStringLiteral("data"))).value(QStringLiteral("stats"))));
            m_statsFailed = false;
            Q_EMIT changed();
            co_return true;
        }
        setError(messageOr(reply, kStatsFailed));
    } catch (const std::exception &) {
        setError(kStatsFailed);
    }
    m_statsFailed = true;
    // Needed after setError, whose own signal went out while the failed flag still had its old
    // value.
    Q_EMIT changed();
    co_return false;
}

void AdminClientProvider::clearForSignOut()
{
    // Fields are cleared directly, not through the setters, so listeners get one signal with
    // everything already empty.
    ++m_generation;
    m_clients.clear();
    m_stats.reset();
    m_isLoading = false;
    m_error.reset();
    m_paging.restart();
    m_listFailed = false;
    m_statsFailed = false;
    Q_EMIT changed();
}

} // namespace admin
