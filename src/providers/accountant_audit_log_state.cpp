#include "providers/accountant_audit_log_state.h"

#include "net/api_service.h"
#include "utils/json_codec.h"
#include "utils/service_reply.h"
#include "utils/value_readers.h"

#include <QPointer>

#include <cmath>

namespace {

const QString kSuccess = QStringLiteral("success");
const QString kData = QStringLiteral("data");

// A whole number, 1 when absent; nothing when it is of another kind.
std::optional<int> pageNumber(const QVariant &value)
{
    if (ValueReaders::isNull(value))
        return 1;
    if (ValueReaders::isInteger(value))
        return static_cast<int>(value.toLongLong());
    if (ValueReaders::isNumber(value)) {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::trunc(d))
            return static_cast<int>(d);
    }
    return std::nullopt;
}

struct Page
{
    QVariantList logs;
    int current = 1;
    int total = 1;
};

// Nothing when the answer's shape cannot be read.
std::optional<Page> readPage(const QVariantMap &answer)
{
    const QVariant data = answer.value(kData);
    if (data.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = data.toMap();
    Page page;
    const QVariant logs = map.value(QStringLiteral("logs"));
    if (!ValueReaders::isNull(logs)) {
        if (logs.typeId() != QMetaType::QVariantList)
            return std::nullopt;
        page.logs = logs.toList();
    }
    const QVariant pagination = map.value(QStringLiteral("pagination"));
    if (!ValueReaders::isNull(pagination)) {
        if (pagination.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        const QVariantMap p = pagination.toMap();
        const auto current = pageNumber(p.value(QStringLiteral("current_page")));
        const auto total = pageNumber(p.value(QStringLiteral("total_pages")));
        if (!current || !total)
            return std::nullopt;
        page.current = *current;
        page.total = *total;
    }
    return page;
}

qlonglong count(const QVariant &value)
{
    return ValueReaders::isInteger(value) ? value.toLongLong() : 0;
}

} // namespace

AccountantAuditLogState::AccountantAuditLogState(QObject *parent) : QObject(parent) {}

QString AccountantAuditLogState::eventTypeName(const QString &code) const
{
    for (const auto &type : m_eventTypes) {
        if (type.first == code)
            return type.second;
    }
    return code;
}

QCoro::Task<void> AccountantAuditLogState::loadInitialData()
{
    QPointer<AccountantAuditLogState> self(this);
    const int generation = ++m_generation;
    m_loading = true;
    m_loadingMore = false;
    Q_EMIT changed();
    const bool readable = co_await loadFirstPage(generation, Notice::loadRefused);
    if (!self)
        co_return;
    if (!readable) {
        Q_EMIT notice(Notice::loadBroken, QString());
    } else {
        co_await loadStats();
        if (!self)
            co_return;
        co_await loadEventTypes();
        if (!self)
            co_return;
    }
    if (generation == m_generation) {
        m_loading = false;
        Q_EMIT changed();
    }
}

QCoro::Task<void> AccountantAuditLogState::filterByEventType(QString code)
{
    QPointer<AccountantAuditLogState> self(this);
    const int generation = ++m_generation;
    m_selected = code;
    m_loading = true;
    m_loadingMore = false;
    Q_EMIT changed();
    const bool readable = co_await loadFirstPage(generation, Notice::filterRefused);
    if (!self)
        co_return;
    if (!readable)
        Q_EMIT notice(Notice::filterBroken, QString());
    if (generation == m_generation) {
        m_loading = false;
        Q_EMIT changed();
    }
}

QCoro::Task<bool> AccountantAuditLogState::loadFirstPage(int generation, Notice refused)
{
    QPointer<AccountantAuditLogState> self(this);
    const QString type = m_selected;
    const QVariantMap answer = co_await ApiService::getAccountantAuditLogs(1, type);
    if (!self || generation != m_generation)
        co_return true;
    if (!ServiceReply::isTrue(answer.value(kSuccess))) {
        const QVariant message = answer.value(QStringLiteral("message"));
        Q_EMIT notice(refused, ValueReaders::isNull(message) ? QString()
                                                             : ValueReaders::textForm(message));
        co_return true;
    }
    const auto page = readPage(answer);
    if (!page)
        co_return false;
    m_entries = page->logs;
    m_currentPage = page->current;
    m_totalPages = page->total;
    co_return true;
}

QCoro::Task<void> AccountantAuditLogState::loadStats()
{
    QPointer<AccountantAuditLogState> self(this);
    const QVariantMap answer = co_await ApiService::getAccountantAuditLogStats();
    if (!self)
        co_return;
    Stats stats;
    const QVariant data = answer.value(kData);
    const QVariant raw = data.toMap().value(QStringLiteral("stats"));
    if (ServiceReply::isTrue(answer.value(kSuccess)) && data.typeId() == QMetaType::QVariantMap &&
        raw.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = raw.toMap();
        stats.hasTotalEvents = map.contains(QStringLiteral("total_events"));
        stats.totalEvents = count(map.value(QStringLiteral("total_events")));
        stats.uniqueEventTypes = count(map.value(QStringLiteral("unique_event_types")));
    } else {
        // Zero counts rather than no card.
        stats.hasTotalEvents = true;
    }
    m_stats = stats;
}

QCoro::Task<void> AccountantAuditLogState::loadEventTypes()
{
    QPointer<AccountantAuditLogState> self(this);
    const QVariantMap answer = co_await ApiService::getAccountantAuditEventTypes();
    if (!self || !ServiceReply::isTrue(answer.value(kSuccess)))
        co_return;
    const QVariant data = answer.value(kData);
    if (data.typeId() != QMetaType::QVariantMap)
        co_return;
    const QVariant types = data.toMap().value(QStringLiteral("event_types"));
    if (!ValueReaders::isNull(types) && !JsonCodec::isObject(types))
        co_return;
    // In the service's order (the answer keeps it for "event_types").
    QList<QPair<QString, QString>> out;
    for (const auto &[code, name] : JsonCodec::objectEntries(types))
        out.append({code, ValueReaders::textForm(name)});
    m_eventTypes = out;
}

QCoro::Task<void> AccountantAuditLogState::loadMoreLogs()
{
    if (!canLoadMore())
        co_return;
    QPointer<AccountantAuditLogState> self(this);
    const int generation = m_generation;
    const int page = m_currentPage + 1;
    m_loadingMore = true;
    Q_EMIT changed();
    const QString type = m_selected;
    const QVariantMap answer = co_await ApiService::getAccountantAuditLogs(page, type);
    // A refresh or filter change started meanwhile owns the list and the flag now.
    if (!self || generation != m_generation)
        co_return;
    if (ServiceReply::isTrue(answer.value(kSuccess))) {
        if (const auto read = readPage(answer)) {
            m_entries.append(read->logs);
            m_currentPage = page;
            m_totalPages = read->total;
        }
    }
    m_loadingMore = false;
    Q_EMIT changed();
}
