// The period report's state apart from its widgets: the loaded report with the store's totals
// and its newest rows, the scope, the date range with its 500 ms reload, the chosen
// currencies, the five-minute automatic refresh, the pending list with its once-only dialog,
// deleting a pending transaction and gathering the rows of the PDF export.
// Loads are tagged: only the newest load writes the report, so a slow load of an older range
// never replaces a newer one.
#pragma once

#include "models/accounting_period_scope.h"
#include "models/reply.h"
#include "models/report_data.h"
#include "models/transaction.h"
#include "platform/clock.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ReportsState : public QObject
{
    Q_OBJECT
public:
    struct Sources
    {
        // The report of a range and scope: its totals over every row, and at most rowLimit
        // of its newest rows (all rows without a limit). The ledger reads it once; a stored
        // report or row it cannot read is refused, so nothing half-read reaches the figures.
        std::function<QCoro::Task<Reply<ReportData>>(std::optional<QString> start,
                                                     std::optional<QString> end,
                                                     AccountingPeriodScope scope,
                                                     std::optional<int> rowLimit)>
            reportsData;
        // Every transaction of the ledger, read page by page; a failed page refuses the whole.
        std::function<QCoro::Task<Reply<QList<Transaction>>>()> fetchAllTransactions;
        std::function<QCoro::Task<Reply<Done>>(QString id)> deleteTransaction;
        // The API client's local operations.
        static Sources standard();
    };

    enum class Notice { loadFailed, connectionFailed, autoRefreshOn, autoRefreshOff, deleted, deleteFailed };
    Q_ENUM(Notice)

    struct Figures
    {
        double deposits = 0;
        double withdrawals = 0;
        double net = 0;
    };

    // The currency keys in their fixed order.
    static const QStringList &currencyKeys();

    ReportsState(Sources sources, bool openPendingOnLoad, QObject *parent = nullptr);
    ~ReportsState() override;

    // The screen closed: timers stop, running loads change nothing when they end.
    void close();
    bool isOpen() const { return !m_closed; }

    const std::optional<ReportData> &reportData() const { return m_reportData; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &warningMessage() const { return m_warningMessage; }
    const std::optional<QDateTime> &startDate() const { return m_startDate; }
    const std::optional<QDateTime> &endDate() const { return m_endDate; }
    const QList<Transaction> &pendingList() const { return m_pendingList; }
    AccountingPeriodScope periodScope() const { return m_periodScope; }
    const QStringList &selectedCurrencies() const { return m_selectedCurrencies; }
    bool autoRefreshEnabled() const { return m_autoRefreshEnabled; }
    bool pendingDialogShown() const { return m_pendingDialogShown; }

    // Deposits, withdrawals and balance of a currency key; the commission is the afghani's.
    Figures figures(const QString &currencyKey) const;
    double totalCommission() const { return m_totalCommission; }
    // The keys shown: the chosen ones in the fixed order, all seven when none is chosen.
    QStringList shownCurrencies() const;

    static QString formatDateForApi(const QDateTime &date);

    QCoro::Task<void> loadReportsData();
    QCoro::Task<void> loadPendingTransactions();

    // Controls: a different scope loads at once; a date range loads 500 ms after the last
    // choice; clearing loads at once; applied currencies reload; the refresh ticks every 5
    // minutes.
    void setPeriodScope(AccountingPeriodScope scope);
    void applyDateRange(const QDateTime &start, const QDateTime &end);
    void clearDateRange();
    void applyCurrencies(const QStringList &keys);
    void setAutoRefresh(bool on);
    void setWarning(const QString &message);
    void dismissWarning();

    // Voids a pending transaction; on success the report and the pending list reload.
    QCoro::Task<bool> deleteTransaction(Transaction transaction);

    // The rows of the PDF: the report's query again, kept to the chosen Kabul days. When that
    // query fails nothing is exported: nothing comes back.
    QCoro::Task<std::optional<QList<Transaction>>> fetchCompleteTransactions();

    static constexpr int kDebounceMs = 500;
    // The rows a report load reads: the figures come from the store's totals, so the screen
    // never waits for the whole ledger; the export reads every row.
    static constexpr int kFirstRows = 50;
    static constexpr int kRefreshMinutes = 5;

Q_SIGNALS:
    void changed();
    // A floating message for the screen to word.
    void notice(ReportsState::Notice notice);
    // The pending dialog asked for by openPendingOnLoad, once.
    void pendingDialogRequested();

private:
    void failLoad(quint64 serial, Notice notice);
    void calculateAdditionalCurrenciesAndCommission();
    void scheduleReload();
    void startLoad();
    void startRefreshTimer();

    Sources m_sources;
    bool m_openPendingOnLoad;
    bool m_closed = false;
    std::optional<ReportData> m_reportData;
    std::optional<QString> m_warningMessage;
    bool m_isLoading = true;
    std::optional<QDateTime> m_startDate;
    std::optional<QDateTime> m_endDate;
    QList<Transaction> m_pendingList;
    bool m_pendingDialogShown = false;
    AccountingPeriodScope m_periodScope = AccountingPeriodScope::current;
    QStringList m_selectedCurrencies;
    bool m_autoRefreshEnabled = false;
    std::unique_ptr<Clock::Handle> m_reloadDebounce;
    std::unique_ptr<Clock::Handle> m_autoRefreshTimer;
    quint64 m_loadSerial = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QHash<QString, Figures> m_derived;
    double m_totalCommission = 0;
};
