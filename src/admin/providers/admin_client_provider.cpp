#include "admin/providers/admin_client_provider.h"

#include "admin/models/admin_readers.h"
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
    if (!loadMore) {
        m_currentPage = 1;
        m_hasMore = true;
    }
    if (m_isLoading)
        co_return false;
    QPointer<AdminClientProvider> self(this);
    const quint64 generation = m_generation;
    setLoading(true);
    setError(std::nullopt);
    auto call = AdminApiService::getAllClients(accountantId, page, search, sortBy);
    const QVariantMap reply = co_await call;
    if (!self || generation != m_generation)
        co_return false;
    bool ok = false;
    try {
        if (succeeded(reply)) {
            const QVariantMap data = object(reply.value(QStringLiteral("data")));
            const QVariant list = data.value(QStringLiteral("clients"));
            if (list.typeId() != QMetaType::QVariantList)
                throw std::invalid_argument("FormatException: no client list");
            QList<Client> read;
            for (const QVariant &item : list.toList())
                read.append(Client::fromJson(object(item)));
            if (loadMore)
                m_clients.append(read);
            else
                m_clients = read;
            // A page without paging data is the last one: asking again would append it twice.
            const QVariant paging = data.value(QStringLiteral("pagination"));
            const QVariant hasNext = paging.toMap().value(QStringLiteral("has_next"));
            m_hasMore = paging.typeId() == QMetaType::QVariantMap &&
                        hasNext.typeId() == QMetaType::Bool && hasNext.toBool();
            m_currentPage = page;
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
    if (!m_hasMore || m_isLoading)
        co_return false;
    auto load = loadClients(m_currentPage + 1, search, accountantId, true, sortBy);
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
    Q_EMIT changed();
    co_return false;
}

void AdminClientProvider::clearForSignOut()
{
    ++m_generation;
    m_clients.clear();
    m_stats.reset();
    m_isLoading = false;
    m_error.reset();
    m_currentPage = 1;
    m_hasMore = true;
    m_listFailed = false;
    m_statsFailed = false;
    Q_EMIT changed();
}

} // namespace admin
