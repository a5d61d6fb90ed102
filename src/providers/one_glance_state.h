// The at-a-glance list apart from its widgets: the balance-status, currency and search filters
// with the three orders, and the load (the cached list first, then a fresh one from the store's
// balance list, with the per-client fallback and its progress when that fails and nothing is
// cached). Every load takes a new number and only the newest changes the state.
#pragma once

#include "models/client.h"
#include "models/client_balance_entry.h"
#include "models/currency.h"

#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

enum class OneGlanceDirectionFilter { all, debtor, creditor, settled };
enum class OneGlanceSortMode { byName, highest, lowest };
enum class OneGlanceLoadState { loading, loaded, empty, error };

namespace OneGlanceRules {

// Creditor for a balance above 0, debtor below 0, in the chosen currency or in all seven;
// settled alone when neither. A client whose balances could not be read has none.
QList<OneGlanceDirectionFilter> directionsFor(const ClientBalanceEntry &entry,
                                              std::optional<Currency> currency);
// "all" empties the choice; any other direction is added or removed.
void chooseDirection(QList<OneGlanceDirectionFilter> &chosen, OneGlanceDirectionFilter direction);
// The entries that pass the status filter and the search, in the chosen order.
QList<ClientBalanceEntry> visibleEntries(const QList<ClientBalanceEntry> &entries,
                                         const QString &search,
                                         const QList<OneGlanceDirectionFilter> &directions,
                                         std::optional<Currency> currency, OneGlanceSortMode sort);
// The currencies a card lists: every non-zero balance in the order Rial, ChequeToman, Afghani,
// Kaldar, Dollar, Euro, Lira, or the chosen currency when its balance is not 0.
QList<Currency> nonZeroCurrencies(const ClientBalanceEntry &entry, std::optional<Currency> currency);

} // namespace OneGlanceRules

class OneGlanceState : public QObject
{
    Q_OBJECT
public:
    struct Sources
    {
        std::function<bool()> canViewReports;
        std::function<QCoro::Task<std::optional<QList<ClientBalanceEntry>>>()> cachedList;
        std::function<QCoro::Task<bool>()> cacheIsDirty;
        std::function<std::optional<qint64>()> cacheAge;
        std::function<int()> cacheGeneration;
        std::function<QCoro::Task<void>(QList<ClientBalanceEntry>, int, qint64)> saveCache;
        // The fast list: entries and the time they were computed.
        std::function<QCoro::Task<std::pair<QList<ClientBalanceEntry>, qint64>>()> fastList;
        // The clients the per-client fallback sums, when the fast list fails.
        std::function<QCoro::Task<QList<Client>>()> clients;
        std::function<QCoro::Task<QList<ClientBalanceEntry>>(QList<Client>,
                                                             std::function<void(int, int)>)>
            perClientList;

        // The balance cache, the client balance service and the given client list source.
        static Sources standard(std::function<bool()> canViewReports,
                                std::function<QCoro::Task<QList<Client>>()> clients);
    };

    static constexpr qint64 kFreshForMs = 120000;

    explicit OneGlanceState(Sources sources, OneGlanceDirectionFilter initialFilter,
                            QObject *parent = nullptr);

    const QList<ClientBalanceEntry> &entries() const { return m_entries; }
    OneGlanceLoadState loadState() const { return m_loadState; }
    int progressDone() const { return m_progressDone; }
    int progressTotal() const { return m_progressTotal; }
    bool isRefreshing() const { return m_refreshing; }
    int loadGeneration() const { return m_loadGeneration; }

    QString searchText() const { return m_searchText; }
    OneGlanceSortMode sortMode() const { return m_sortMode; }
    std::optional<Currency> currencyFilter() const { return m_currencyFilter; }
    const QList<OneGlanceDirectionFilter> &directionFilters() const { return m_directions; }
    void setSearchText(const QString &text);
    void setSortMode(OneGlanceSortMode mode);
    void setCurrencyFilter(std::optional<Currency> currency);
    void chooseDirection(OneGlanceDirectionFilter direction);
    QList<ClientBalanceEntry> visibleEntries() const;

    QCoro::Task<void> load(bool forceRefresh = false);

Q_SIGNALS:
    void changed();
    // The accountant may not see reports: the screen warns and closes.
    void accessDenied();
    // A forced refresh failed while the cached list stays shown.
    void refreshFailed();

private:
    QCoro::Task<void> loadLegacy(int generation);
    bool isCurrent(int generation) const { return m_loadGeneration == generation; }

    Sources m_sources;
    QList<ClientBalanceEntry> m_entries;
    int m_progressDone = 0;
    int m_progressTotal = 0;
    OneGlanceLoadState m_loadState = OneGlanceLoadState::loading;
    bool m_refreshing = false;
    QString m_searchText;
    OneGlanceSortMode m_sortMode = OneGlanceSortMode::byName;
    std::optional<Currency> m_currencyFilter;
    QList<OneGlanceDirectionFilter> m_directions;
    int m_loadGeneration = 0;
};
