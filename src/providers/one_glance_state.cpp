/*
 * Loads the balances of all clients for one overview and works out which of them to show, in which
 * order. load() first shows the cached list if it has one, then fetches the fast list, stores it
 * and replaces what is shown; loadLegacy() sums client by client when the fast list fails and
 * there was nothing cached. Each load takes a generation number and stops after a wait once a
 * newer one has begun. Search, sort and filters only change settings, and visibleEntries() applies
 * them to the loaded entries when asked.
 */
#include "providers/one_glance_state.h"

#include "ledger/balance_cache_service.h"
#include "ledger/client_balance_service.h"
#include "utils/search_folding.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace OneGlanceRules {

namespace {

// Both the directions and the currency lines walk this list when no currency is chosen, so its
// order is the order of the lines, and a currency left out of it would count in neither.
const QList<Currency> &cardOrder()
{
    static const QList<Currency> order = {Currency::Rial,   Currency::ChequeToman, Currency::Afghani,
                                          Currency::Kaldar, Currency::Dollar,      Currency::Euro,
                                          Currency::Lira};
    return order;
}

} // namespace

// A client can have two directions at once: with -200 Afghani and 50 Dollar and no currency chosen
// the result is debtor and creditor. With Dollar chosen it is creditor alone, and with Euro, where
// the balance is 0, settled. An unavailable entry has no direction, so it is hidden as soon as a
// direction filter is set.
QList<OneGlanceDirectionFilter> directionsFor(const ClientBalanceEntry &entry,
                                              std::optional<Currency> currency)
{
    if (entry.isUnavailable())
        return {};
    QList<OneGlanceDirectionFilter> directions;
    const QList<Currency> considered = currency ? QList<Currency>{*currency} : cardOrder();
    for (Currency c : considered) {
        const double balance = entry.balance(c);
        if (balance > 0 && !directions.contains(OneGlanceDirectionFilter::creditor))
            directions << OneGlanceDirectionFilter::creditor;
        if (balance < 0 && !directions.contains(OneGlanceDirectionFilter::debtor))
            directions << OneGlanceDirectionFilter::debtor;
    }
    if (directions.isEmpty())
        directions << OneGlanceDirectionFilter::settled;
    return directions;
}

// An empty list stands for all directions, so choosing "all" clears it. Any other direction is
// switched on or off by being chosen again, and removing the last one leads back to all.
void chooseDirection(QList<OneGlanceDirectionFilter> &chosen, OneGlanceDirectionFilter direction)
{
    if (direction == OneGlanceDirectionFilter::all) {
        chosen.clear();
        return;
    }
    if (chosen.contains(direction))
        chosen.removeAll(direction);
    else
        chosen.append(direction);
}

QList<ClientBalanceEntry> visibleEntries(const QList<ClientBalanceEntry> &entries,
                                         const QString &search,
                                         const QList<OneGlanceDirectionFilter> &directions,
                                         std::optional<Currency> currency, OneGlanceSortMode sort)
{
    // Query and fields go through the same folding, or they would not compare. A query of spaces
    // alone is empty after trimming and filters nothing.
    const QString query = SearchFolding::fold(search.trimmed());
    QList<ClientBalanceEntry> shown;
    for (const ClientBalanceEntry &entry : entries) {
        if (!directions.isEmpty()) {
            const QList<OneGlanceDirectionFilter> own = directionsFor(entry, currency);
            // One shared direction is enough: with creditor and debtor both chosen, a client who
            // is either one passes.
            const bool passes = std::any_of(directions.begin(), directions.end(),
                                            [&](OneGlanceDirectionFilter d) { return own.contains(d); });
            if (!passes)
                continue;
        }
        // A missing father's name or phone number becomes an empty string, which cannot contain a
        // non-empty query, so it never matches by accident.
        if (!query.isEmpty() && !SearchFolding::fold(entry.fullName()).contains(query) &&
            !SearchFolding::fold(entry.fatherName().value_or(QString())).contains(query) &&
            !SearchFolding::fold(entry.phoneNumber().value_or(QString())).contains(query))
            continue;
        shown.append(entry);
    }
    // With a currency chosen, size counts and sign does not: a balance of -500 ranks above one of
    // 300. Without one, the entry's own measure is used.
    const auto key = [currency](const ClientBalanceEntry &entry) {
        return currency ? std::fabs(entry.balance(*currency)) : entry.sortMagnitude();
    };
    // std::sort is not stable, so entries with equal keys, such as several at 0, have no
    // guaranteed order among themselves.
    switch (sort) {
    case OneGlanceSortMode::byName:
        std::sort(shown.begin(), shown.end(), [](const ClientBalanceEntry &a, const ClientBalanceEntry &b) {
            return a.fullName() < b.fullName(); // code unit by code unit
        });
        break;
    case OneGlanceSortMode::highest:
        std::sort(shown.begin(), shown.end(), [&](const ClientBalanceEntry &a, const ClientBalanceEntry &b) {
            return key(a) > key(b);
        });
        break;
    case OneGlanceSortMode::lowest:
        std::sort(shown.begin(), shown.end(), [&](const ClientBalanceEntry &a, const ClientBalanceEntry &b) {
            return key(a) < key(b);
        });
        break;
    }
    return shown;
}

// An unavailable entry and a settled one both give an empty list, so a caller that must tell them
// apart has to ask isUnavailable() itself.
QList<Currency> nonZeroCurrencies(const ClientBalanceEntry &entry, std::optional<Currency> currency)
{
    if (entry.isUnavailable())
        return {};
    const QList<Currency> considered = currency ? QList<Currency>{*currency} : cardOrder();
    QList<Currency> lines;
    for (Currency c : considered) {
        if (entry.balance(c) != 0)
            lines << c;
    }
    return lines;
}

} // namespace OneGlanceRules

OneGlanceState::Sources
OneGlanceState::Sources::standard(std::function<bool()> canViewReports,
                                std::function<QCoro::Task<QList<Client>>()> clients)
{
    Sources sources;
    sources.canViewReports = std::move(canViewReports);
    sources.cachedList = [] { return BalanceCacheService::load(); };
    sources.cacheIsDirty = [] { return BalanceCacheService::isDirty(); };
    sources.cacheAge = [] { return BalanceCacheService::ageMillis(); };
    sources.cacheGeneration = [] { return BalanceCacheService::generation(); };
    sources.saveCache = [](QList<ClientBalanceEntry> entries, int generation, qint64 at) {
        return BalanceCacheService::save(std::move(entries), generation, at);
    };
    // Adapts the service's result to the pair load() expects: the entries and the time they were
    // generated, which load() hands on to saveCache.
    sources.fastList = []() -> QCoro::Task<std::pair<QList<ClientBalanceEntry>, qint64>> {
        QCoro::Task<ClientBalanceService::FastResult> loading = ClientBalanceService::loadAllFast();
        const ClientBalanceService::FastResult result = co_await loading;
        co_return std::make_pair(result.entries, result.generatedAt);
    };
    sources.clients = std::move(clients);
    sources.perClientList = [](QList<Client> clients, std::function<void(int, int)> progress) {
        return ClientBalanceService::loadAll(std::move(clients), std::move(progress));
    };
    return sources;
}

OneGlanceState::OneGlanceState(Sources sources, OneGlanceDirectionFilter initialFilter, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
    // "All" must not be stored: directionsFor() never returns it, so as a filter it would hide
    // every entry.
    if (initialFilter != OneGlanceDirectionFilter::all)
        m_directions << initialFilter;
}

void OneGlanceState::setSearchText(const QString &text)
{
    m_searchText = text;
    Q_EMIT changed();
}

void OneGlanceState::setSortMode(OneGlanceSortMode mode)
{
    m_sortMode = mode;
    Q_EMIT changed();
}

void OneGlanceState::setCurrencyFilter(std::optional<Currency> currency)
{
    m_currencyFilter = currency;
    Q_EMIT changed();
}

void OneGlanceState::chooseDirection(OneGlanceDirectionFilter direction)
{
    OneGlanceRules::chooseDirection(m_directions, direction);
    Q_EMIT changed();
}

QList<ClientBalanceEntry> OneGlanceState::visibleEntries() const
{
    // Worked out anew on each call from the full m_entries, so loosening a filter brings rows back
    // without another load.
    return OneGlanceRules::visibleEntries(m_entries, m_searchText, m_directions, m_currencyFilter,
                                          m_sortMode);
}

QCoro::Task<void> OneGlanceState::load(bool forceRefresh)
{
    QPointer<OneGlanceState> self(this);
    // Taken before the access check, so even a refused load makes an earlier one that is still
    // waiting give up at its next check.
    const int generation = ++m_loadGeneration;
    // Read before the first wait, so saveCache receives the cache generation this load started
    // from and not the one current when the answer arrives.
    const int cacheGeneration = m_sources.cacheGeneration ? m_sources.cacheGeneration() : 0;
    if (m_sources.canViewReports && !m_sources.canViewReports()) {
        Q_EMIT accessDenied();
        co_return;
    }
    std::optional<QList<ClientBalanceEntry>> cached;
    bool dirty = false;
    try {
        QCoro::Task<std::optional<QList<ClientBalanceEntry>>> reading = m_sources.cachedList();
        cached = co_await reading;
        if (!self)
            co_return;
        QCoro::Task<bool> flag = self->m_sources.cacheIsDirty();
        dirty = co_await flag;
    } catch (...) {
        // A cache that cannot be read counts as no cache. If only the dirty flag fails, the list
        // already read is dropped too, since nothing tells whether it still holds.
        cached.reset();
    }
    if (!self || !self->isCurrent(generation))
        co_return;
    // An empty cached list is treated like none: loading is shown until the service has answered.
    const bool shownCached = cached && !cached->isEmpty();
    if (!shownCached) {
        self->m_loadState = OneGlanceLoadState::loading;
    } else {
        self->m_entries = *cached;
        self->m_progressTotal = int(cached->size());
        self->m_loadState = OneGlanceLoadState::loaded;
        const std::optional<qint64> age = self->m_sources.cacheAge ? self->m_sources.cacheAge() : std::nullopt;
        // The fetch is skipped only for a clean cache of known age below the limit and without a
        // forced refresh. An unknown age, or one exactly at the limit, fetches again while the
        // cached list stays visible.
        if (!dirty && age && *age < kFreshForMs && !forceRefresh) {
            Q_EMIT self->changed();
            co_return;
        }
    }
    if (shownCached || forceRefresh)
        self->m_refreshing = true;
    Q_EMIT self->changed();

    // C++ does not allow co_await inside a catch block, so the failure is only noted there and the
    // fallback runs after it.
    bool failed = false;
    try {
        QCoro::Task<std::pair<QList<ClientBalanceEntry>, qint64>> fetching = self->m_sources.fastList();
        const auto fresh = co_await fetching;
        if (!self || !self->isCurrent(generation))
            co_return;
        QCoro::Task<void> saving = self->m_sources.saveCache(fresh.first, cacheGeneration, fresh.second);
        co_await saving;
        // Saving is a wait of its own, during which the state may be destroyed or a newer load
        // begin, so both are checked again before anything is shown.
        if (!self || !self->isCurrent(generation))
            co_return;
        self->m_entries = fresh.first;
        self->m_progressTotal = int(fresh.first.size());
        self->m_loadState = fresh.first.isEmpty() ? OneGlanceLoadState::empty : OneGlanceLoadState::loaded;
        self->m_refreshing = false;
        Q_EMIT self->changed();
    } catch (...) {
        failed = true;
    }
    if (!failed || !self || !self->isCurrent(generation))
        co_return;
    // The cached list stays on view after a failure, and only a refresh that was asked for by
    // force reports it. The slower path is not tried here.
    if (shownCached) {
        self->m_refreshing = false;
        if (forceRefresh)
            Q_EMIT self->refreshFailed();
        Q_EMIT self->changed();
        co_return;
    }
    QCoro::Task<void> fallback = self->loadLegacy(generation);
    co_await fallback;
}

// Sums the balances client by client, reporting progress, and ends in loaded, empty or error. The
// result is not written to the cache.
QCoro::Task<void> OneGlanceState::loadLegacy(int generation)
{
    QPointer<OneGlanceState> self(this);
    try {
        QCoro::Task<QList<Client>> reading = m_sources.clients();
        const QList<Client> clients = co_await reading;
        if (!self || !self->isCurrent(generation))
            co_return;
        if (clients.isEmpty()) {
            self->m_loadState = OneGlanceLoadState::empty;
            self->m_refreshing = false;
            Q_EMIT self->changed();
            co_return;
        }
        // The total is announced before the first balance is ready: with 40 clients a view can
        // show 40 as the goal while the sums are still running.
        self->m_progressTotal = int(clients.size());
        Q_EMIT self->changed();
        // The callback holds its own guarded pointer and generation because it can be called after
        // the state is gone or a newer load has begun; such a report is ignored.
        auto progress = [self, generation](int done, int total) {
            if (!self || !self->isCurrent(generation))
                return;
            self->m_progressDone = done;
            self->m_progressTotal = total;
            Q_EMIT self->changed();
        };
        QCoro::Task<QList<ClientBalanceEntry>> summing = self->m_sources.perClientList(clients, progress);
        const QList<ClientBalanceEntry> entries = co_await summing;
        if (!self || !self->isCurrent(generation))
            co_return;
        self->m_entries = entries;
        self->m_loadState = OneGlanceLoadState::loaded;
        self->m_refreshing = false;
        Q_EMIT self->changed();
    } catch (...) {
        // Only the current load may show an error; a late failure of an older one must not cover
        // what a newer load has put up.
        if (self && self->isCurrent(generation)) {
            self->m_loadState = OneGlanceLoadState::error;
            self->m_refreshing = false;
            Q_EMIT self->changed();
        }
    }
}
