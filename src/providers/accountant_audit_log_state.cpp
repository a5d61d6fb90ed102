/*
 * Loads the accountant's audit log through ApiService and keeps what was read for the screen. Each
 * reply goes through ServiceAnswer::read with one of the readers defined first, and only then are
 * members updated. loadInitialData and filterByEventType raise m_generation and share
 * loadFirstPage, which replaces the entries; loadMoreLogs appends under the generation it found.
 * After a wait the code checks a QPointer, since the object may be gone, and page results must
 * also match the current generation. changed() announces new state, notice() a first page that was
 * refused or unreadable.
 */
#include "providers/accountant_audit_log_state.h"

#include "models/service_answer.h"
#include "net/api_service.h"
#include "utils/json_codec.h"
#include "utils/value_readers.h"

#include <QPointer>

#include <cmath>
#include <stdexcept>

namespace {

const QString kData = QStringLiteral("data");

// A whole number, 1 when absent; nothing when it is of another kind.
std::optional<int> pageNumber(const QVariant &value)
{
    if (ValueReaders::isNull(value))
        return 1;
    if (ValueReaders::isInteger(value))
        return static_cast<int>(value.toLongLong());
    // A whole value held as floating point also passes: 3.0 gives 3, while 2.5 falls through to
    // nothing.
    if (ValueReaders::isNumber(value)) {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::trunc(d))
            return static_cast<int>(d);
    }
    return std::nullopt;
}

struct Page
{
    // Rows that are no object are left out.
    QList<AuditLogEntry> logs;
    // The defaults describe a single page, so an answer without pagination leaves canLoadMore()
    // false.
    int current = 1;
    int total = 1;
};

// A page of the log from an agreed answer; nothing when its shape cannot be read (told apart
// from a refusal, which carries the service's own words).
std::optional<Page> readPage(const QVariantMap &answer)
{
    const QVariant data = answer.value(kData);
    if (data.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = data.toMap();
    Page page;
    const QVariant logs = map.value(QStringLiteral("logs"));
    // A null logs value reads as an empty page, but one of another kind makes the whole page
    // unreadable.
    if (!ValueReaders::isNull(logs)) {
        if (logs.typeId() != QMetaType::QVariantList)
            return std::nullopt;
        for (const QVariant &row : logs.toList()) {
            if (const std::optional<AuditLogEntry> entry = AuditLogEntry::fromJson(row))
                page.logs.append(*entry);
        }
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

// The two levels of optional differ: an empty outer value is a refusal, an empty inner one an
// agreed answer that readPage could not read.
Reply<std::optional<Page>> pageReply(const QVariantMap &answer)
{
    return ServiceAnswer::read<std::optional<Page>>(answer, readPage);
}

qlonglong count(const QVariant &value)
{
    return ValueReaders::isInteger(value) ? value.toLongLong() : 0;
}

// The counters of an agreed answer; an answer without a "stats" object is refused.
AccountantAuditLogState::Stats readStats(const QVariantMap &answer)
{
    // When data is no map, toMap() gives an empty one, so that case ends in the same throw.
    const QVariant raw = answer.value(kData).toMap().value(QStringLiteral("stats"));
    if (raw.typeId() != QMetaType::QVariantMap)
        throw std::invalid_argument("audit log counters: no stats object");
    const QVariantMap map = raw.toMap();
    AccountantAuditLogState::Stats stats;
    // Kept apart from the count, since a missing total_events also reads as 0.
    stats.hasTotalEvents = map.contains(QStringLiteral("total_events"));
    stats.totalEvents = count(map.value(QStringLiteral("total_events")));
    stats.uniqueEventTypes = count(map.value(QStringLiteral("unique_event_types")));
    return stats;
}

// Code and name in the service's order (the answer keeps it for "event_types"); no list, or
// one of another kind, is refused.
QList<QPair<QString, QString>> readEventTypes(const QVariantMap &answer)
{
    const QVariant data = answer.value(kData);
    const QVariant types = data.toMap().value(QStringLiteral("event_types"));
    if (data.typeId() != QMetaType::QVariantMap ||
        (!ValueReaders::isNull(types) && !JsonCodec::isObject(types)))
        throw std::invalid_argument("audit event types: not an object");
    QList<QPair<QString, QString>> out;
    for (const auto &[code, name] : JsonCodec::objectEntries(types))
        out.append({code, ValueReaders::textForm(name)});
    return out;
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
    // From here on, page requests still under way belong to an older generation and their answers
    // are dropped.
    const int generation = ++m_generation;
    m_loading = true;
    // A further page overtaken by this load returns without clearing the flag; left set, it would
    // keep canLoadMore() false.
    m_loadingMore = false;
    Q_EMIT changed();
    const bool readable = co_await loadFirstPage(generation, Notice::loadRefused);
    if (!self)
        co_return;
    if (!readable) {
        Q_EMIT notice(Notice::loadBroken, QString());
    } else {
        // Also reached after a refused or superseded first page, since loadFirstPage returns true
        // for both.
        co_await loadStats();
        if (!self)
            co_return;
        co_await loadEventTypes();
        if (!self)
            co_return;
    }
    // Only the newest load ends the loading state; an older one finishing late must not hide that
    // a newer one is still running.
    if (generation == m_generation) {
        m_loading = false;
        Q_EMIT changed();
    }
}

QCoro::Task<void> AccountantAuditLogState::filterByEventType(QString code)
{
    QPointer<AccountantAuditLogState> self(this);
    const int generation = ++m_generation;
    // Set before the request, because loadFirstPage takes the code from here.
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
    QCoro::Task<QVariantMap> asking = ApiService::getAccountantAuditLogs(1, type);
    const QVariantMap replied = co_await std::move(asking);
    const Reply<std::optional<Page>> answer = pageReply(replied);
    // True here means there is nothing to report: a newer load has taken over, or the object is
    // gone.
    if (!self || generation != m_generation)
        co_return true;
    if (!answer.value) {
        Q_EMIT notice(refused, answer.message.value_or(QString()));
        co_return true;
    }
    const std::optional<Page> &page = *answer.value;
    if (!page)
        co_return false;
    // The old entries stay until this point, so a refused or unreadable answer leaves the former
    // list and page numbers in place.
    m_entries = page->logs;
    m_currentPage = page->current;
    m_totalPages = page->total;
    co_return true;
}

QCoro::Task<void> AccountantAuditLogState::loadStats()
{
    QPointer<AccountantAuditLogState> self(this);
    QCoro::Task<QVariantMap> asking = ApiService::getAccountantAuditLogStats();
    const QVariantMap replied = co_await std::move(asking);
    const Reply<Stats> answer = ServiceAnswer::read<Stats>(replied, readStats);
    if (!self)
        co_return;
    Stats zero;
    // Zero counts rather than no card.
    zero.hasTotalEvents = true;
    // Without a usable answer, earlier counters are replaced by zeros, not kept.
    m_stats = answer.value.value_or(zero);
}

QCoro::Task<void> AccountantAuditLogState::loadEventTypes()
{
    QPointer<AccountantAuditLogState> self(this);
    using EventTypes = QList<QPair<QString, QString>>;
    QCoro::Task<QVariantMap> asking = ApiService::getAccountantAuditEventTypes();
    const QVariantMap replied = co_await std::move(asking);
    const Reply<EventTypes> answer = ServiceAnswer::read<EventTypes>(replied, readEventTypes);
    // Unlike the counters, names loaded earlier survive a failed request.
    if (!self || !answer.value)
        co_return;
    m_eventTypes = *answer.value;
}

QCoro::Task<void> AccountantAuditLogState::loadMoreLogs()
{
    if (!canLoadMore())
        co_return;
    QPointer<AccountantAuditLogState> self(this);
    const int generation = m_generation;
    // With page 2 of 5 loaded this asks for page 3. m_currentPage moves on only after a readable
    // answer, so a failed page can be asked for again.
    const int page = m_currentPage + 1;
    m_loadingMore = true;
    Q_EMIT changed();
    const QString type = m_selected;
    QCoro::Task<QVariantMap> asking = ApiService::getAccountantAuditLogs(page, type);
    const QVariantMap replied = co_await std::move(asking);
    const Reply<std::optional<Page>> answer = pageReply(replied);
    // A refresh or filter change started meanwhile owns the list and the flag now.
    if (!self || generation != m_generation)
        co_return;
    // A refused or unreadable further page leaves the list as it is and sends no notice.
    if (answer.value && *answer.value) {
        const Page &read = **answer.value;
        m_entries.append(read.logs);
        // Records the page that was asked for, not the one the answer names.
        m_currentPage = page;
        m_totalPages = read.total;
    }
    m_loadingMore = false;
    Q_EMIT changed();
}
