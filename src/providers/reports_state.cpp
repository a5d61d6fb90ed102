/*
 * Keeps the data behind the period report and reloads it when the scope, dates or currencies
 * change, after a deletion or on a timer. Controls store their value, emit changed() and start a
 * load through startLoad(), at once or after a delay; the load fetches through m_sources, stores
 * the report, derives the figures and emits changed() again. Since loads are coroutines, they hold
 * a copy of m_alive and test it after waiting, before touching any member. m_loadSerial decides
 * which of several overlapping report loads may write.
 */
#include "providers/reports_state.h"

#include "ledger/local_ledger.h"
#include "providers/report_transaction_pages.h"
#include "utils/owned_task.h"

#include <QTimeZone>

namespace {

const QString kRial = QStringLiteral("تومان بانکی");
const QString kChequeToman = QStringLiteral("تومان چک");
const QString kAfghani = QStringLiteral("افغانی");
const QString kKaldar = QStringLiteral("کلدار");
const QString kDollar = QStringLiteral("دالر");
const QString kEuro = QStringLiteral("یورو");
const QString kLira = QStringLiteral("لیر");

// The Kabul calendar day of a stored stamp; a stamp without a zone is the store's UTC.
QDate kabulDateOf(const QDateTime &stamp)
{
    // A stamp marked as local time keeps its digits and is relabelled as UTC; converting it
    // instead would shift it by the machine's own offset.
    const QDateTime utc = stamp.timeSpec() == Qt::LocalTime
                              ? QDateTime(stamp.date(), stamp.time(), QTimeZone::utc())
                              : stamp;
    // The offset is 16200 seconds, or 4 h 30 min: 20:00 UTC on 1 March is 00:30 on 2 March in
    // Kabul.
    return utc.toTimeZone(QTimeZone(16200)).date();
}

} // namespace

ReportsState::Sources ReportsState::Sources::standard()
{
    Sources sources;
    sources.reportsData = [](std::optional<QString> start, std::optional<QString> end,
                             AccountingPeriodScope scope, std::optional<int> rowLimit) {
        return LocalLedger::getReportsData(start, end, scope, rowLimit);
    };
    sources.fetchAllTransactions = [] {
        return ReportTransactionPages::fetchAll(ReportTransactionPages::storeReader());
    };
    sources.deleteTransaction = [](QString id) -> QCoro::Task<Reply<Done>> {
        // The lambda captures nothing and id lives in the coroutine's own frame, so the wait does
        // not depend on the Sources object.
        auto deleting = LocalLedger::deleteTransaction(id);
        co_return co_await std::move(deleting);
    };
    return sources;
}

const QStringList &ReportsState::currencyKeys()
{
    static const QStringList keys{kRial, kChequeToman, kAfghani, kKaldar, kDollar, kEuro, kLira};
    return keys;
}

ReportsState::ReportsState(Sources sources, bool openPendingOnLoad, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_openPendingOnLoad(openPendingOnLoad)
    , m_selectedCurrencies(currencyKeys())
{
}

ReportsState::~ReportsState()
{
    close();
}

void ReportsState::close()
{
    // Two flags are needed: m_closed stops work while the object still exists, and the shared
    // *m_alive can still be read by a coroutine that resumes after the object is destroyed.
    m_closed = true;
    *m_alive = false;
    m_reloadDebounce.reset();
    m_autoRefreshTimer.reset();
}

QString ReportsState::formatDateForApi(const QDateTime &date)
{
    // Takes the calendar day as the value itself carries it, without converting between zones.
    return date.date().toString(QStringLiteral("yyyy-MM-dd"));
}

ReportsState::Figures ReportsState::figures(const QString &key) const
{
    // A key that is unknown, or not yet loaded, gives zeros.
    return m_derived.value(key);
}

QStringList ReportsState::shownCurrencies() const
{
    if (m_selectedCurrencies.isEmpty())
        return currencyKeys();
    QStringList shown;
    // Walking the fixed list rather than the selection gives the order and drops unknown keys:
    // dollar then afghani chosen comes out as afghani, dollar.
    for (const QString &key : currencyKeys()) {
        if (m_selectedCurrencies.contains(key))
            shown.append(key);
    }
    return shown;
}

// Every figure is the store's total over the whole period, whatever rows the report holds.
void ReportsState::calculateAdditionalCurrenciesAndCommission()
{
    if (!m_reportData)
        return;
    const ReportData &data = *m_reportData;
    m_derived.clear();
    const auto put = [this](const QString &key, double deposits, double withdrawals) {
        m_derived.insert(key, Figures{deposits, withdrawals, deposits - withdrawals});
    };
    put(kRial, data.totalDepositRial, data.totalWithdrawalRial);
    put(kChequeToman, data.totalDepositChequeToman, data.totalWithdrawalChequeToman);
    put(kAfghani, data.totalDepositAfghani, data.totalWithdrawalAfghani);
    // These four are read as the transaction model reads a row: a type other than exactly
    // "Deposit" is a withdrawal.
    put(kKaldar, data.totalDepositKaldar, data.totalWithdrawalKaldar + data.totalOtherTypeKaldar);
    // With 100 deposited, 30 withdrawn and 20 of other types, withdrawals are 50 and the net is
    // 50.
    put(kDollar, data.totalDepositDollar, data.totalWithdrawalDollar + data.totalOtherTypeDollar);
    put(kEuro, data.totalDepositEuro, data.totalWithdrawalEuro + data.totalOtherTypeEuro);
    put(kLira, data.totalDepositLira, data.totalWithdrawalLira + data.totalOtherTypeLira);
    m_totalCommission = data.totalCommissionAfghani;
}

QCoro::Task<void> ReportsState::loadReportsData()
{
    if (m_closed)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    // The newest load holds the highest serial; an older one sees the difference when it resumes
    // and gives up.
    const quint64 serial = ++m_loadSerial;
    m_isLoading = true;
    Q_EMIT changed();
    try {
        const std::optional<QString> start =
            m_startDate ? std::optional<QString>(formatDateForApi(*m_startDate)) : std::nullopt;
        const std::optional<QString> end =
            m_endDate ? std::optional<QString>(formatDateForApi(*m_endDate)) : std::nullopt;
        auto reading = m_sources.reportsData(start, end, m_periodScope, kFirstRows);
        const Reply<ReportData> result = co_await std::move(reading);
        // *alive must be tested first, because m_closed cannot be read once the object is gone.
        if (!*alive || m_closed)
            co_return;
        // m_isLoading stays true here; the newer load clears it when it ends.
        if (serial != m_loadSerial)
            co_return; // a newer load owns the screen now
        if (result.value) {
            m_reportData = *result.value;
            // Derived before changed() is emitted, so listeners see figures that belong to the new
            // report.
            calculateAdditionalCurrenciesAndCommission();
            m_isLoading = false;
            Q_EMIT changed();
            co_return;
        }
        // A refused read leaves the previous report and its figures in place. An exception takes
        // the other path and is announced as connectionFailed.
        failLoad(serial, Notice::loadFailed);
    } catch (...) {
        if (!*alive || m_closed || serial != m_loadSerial)
            co_return;
        failLoad(serial, Notice::connectionFailed);
    }
}

void ReportsState::failLoad(quint64 serial, Notice notice)
{
    if (m_closed || serial != m_loadSerial)
        return;
    // Cleared before the signals, so a listener that reads isLoading() already sees the load as
    // ended.
    m_isLoading = false;
    Q_EMIT changed();
    // The parameter hides the signal of the same name, hence this->.
    Q_EMIT this->notice(notice);
}

QCoro::Task<void> ReportsState::loadPendingTransactions()
{
    if (m_closed)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        auto reading = m_sources.fetchAllTransactions();
        const Reply<QList<Transaction>> rows = co_await std::move(reading);
        if (!*alive || m_closed)
            co_return;
        // A refused read keeps the previous list; the dialog waits for a success.
        if (!rows.value)
            co_return;
        QList<Transaction> pending;
        for (const Transaction &transaction : *rows.value) {
            if (transaction.status == Status::Pending)
                pending.append(transaction);
        }
        m_pendingList = std::move(pending);
        Q_EMIT changed();
        if (m_openPendingOnLoad && !m_pendingDialogShown) {
            // Set when the request is queued, not when it is delivered, so a second load finishing
            // in between cannot queue another.
            m_pendingDialogShown = true;
            // After the current frame: the screen draws the new list first.
            QMetaObject::invokeMethod(
                this, [this] {
                    // The screen may have closed between queueing and delivery.
                    if (!m_closed)
                        Q_EMIT pendingDialogRequested();
                },
                Qt::QueuedConnection);
        }
    } catch (...) {
        // A failed pending load keeps the previous list; the dialog waits for a success.
    }
}

void ReportsState::startLoad()
{
    // Nobody waits for the result here; the outcome reaches the screen through changed() and
    // notice().
    OwnedTask::start(this, loadReportsData(), "loadReportsData");
}

void ReportsState::setPeriodScope(AccountingPeriodScope scope)
{
    if (scope == m_periodScope || m_closed)
        return;
    m_periodScope = scope;
    Q_EMIT changed();
    startLoad();
}

void ReportsState::scheduleReload()
{
    QPointer<ReportsState> self(this);
    // The new handle replaces the old one and so drops the reload still waiting: choices at 0 and
    // 300 ms give one load at 800 ms.
    m_reloadDebounce = Clock::instance().schedule(kDebounceMs, [self] {
        if (self && !self->m_closed)
            self->startLoad();
    });
}

void ReportsState::applyDateRange(const QDateTime &start, const QDateTime &end)
{
    if (m_closed)
        return;
    // The dates count at once; only the load is delayed. A load started by another control in the
    // meantime already uses the new range.
    m_startDate = start;
    m_endDate = end;
    Q_EMIT changed();
    scheduleReload();
}

void ReportsState::clearDateRange()
{
    if (m_closed)
        return;
    m_startDate.reset();
    m_endDate.reset();
    Q_EMIT changed();
    startLoad(); // a reload already queued still runs, with the cleared dates
}

void ReportsState::applyCurrencies(const QStringList &keys)
{
    if (m_closed)
        return;
    // The selection is not part of the query; shownCurrencies() applies it when the keys are read.
    // An empty list is accepted.
    m_selectedCurrencies = keys;
    Q_EMIT changed();
    startLoad();
}

void ReportsState::startRefreshTimer()
{
    QPointer<ReportsState> self(this);
    m_autoRefreshTimer = Clock::instance().schedule(kRefreshMinutes * 60 * 1000, [self] {
        // Returning before the timer is armed again ends the chain.
        if (!self || self->m_closed || !self->m_autoRefreshEnabled)
            return;
        self->startRefreshTimer(); // periodic: the next tick is due 5 minutes after this one
        self->startLoad();
        OwnedTask::start(self, self->loadPendingTransactions(), "loadPendingTransactions");
    });
}

void ReportsState::setAutoRefresh(bool on)
{
    if (m_closed)
        return;
    m_autoRefreshEnabled = on;
    Q_EMIT changed();
    // Dropped in both cases, so switching on while already on starts the five minutes afresh.
    // Switching on does not load by itself; the first load comes with the first tick.
    m_autoRefreshTimer.reset();
    if (on)
        startRefreshTimer();
    Q_EMIT notice(on ? Notice::autoRefreshOn : Notice::autoRefreshOff);
}

void ReportsState::setWarning(const QString &message)
{
    m_warningMessage = message;
    Q_EMIT changed();
}

void ReportsState::dismissWarning()
{
    m_warningMessage.reset();
    Q_EMIT changed();
}

QCoro::Task<bool> ReportsState::deleteTransaction(Transaction transaction)
{
    const std::shared_ptr<bool> alive = m_alive;
    bool ok = false;
    try {
        auto deleting = m_sources.deleteTransaction(transaction.id);
        const Reply<Done> result = co_await std::move(deleting);
        // A refusal carries no value and counts as a failure, just like an exception.
        ok = result.value.has_value();
    } catch (...) {
        ok = false;
    }
    // The deletion may have gone through although the screen is gone, so its true outcome is
    // returned, without notices or reloads.
    if (!*alive || m_closed)
        co_return ok;
    if (!ok) {
        Q_EMIT notice(Notice::deleteFailed);
        co_return false;
    }
    Q_EMIT notice(Notice::deleted);
    startLoad();
    OwnedTask::start(this, loadPendingTransactions(), "loadPendingTransactions");
    co_return true;
}

QCoro::Task<std::optional<QList<Transaction>>> ReportsState::fetchCompleteTransactions()
{
    // The range is copied before the wait, so a new choice made meanwhile cannot change the filter
    // below. No member is touched after the wait, which is why no m_alive test is needed.
    const std::optional<QDate> from =
        m_startDate ? std::optional<QDate>(m_startDate->date()) : std::nullopt;
    const std::optional<QDate> to = m_endDate ? std::optional<QDate>(m_endDate->date()) : std::nullopt;
    try {
        // No row limit is passed, unlike the screen's load, which stops at kFirstRows.
        auto reading = m_sources.reportsData(from ? std::optional<QString>(formatDateForApi(*m_startDate))
                                                : std::nullopt,
                                           to ? std::optional<QString>(formatDateForApi(*m_endDate))
                                              : std::nullopt,
                                           m_periodScope, std::nullopt);
        const Reply<ReportData> result = co_await std::move(reading);
        if (!result.value)
            co_return std::nullopt;
        QList<Transaction> kept;
        for (const Transaction &row : result.value->transactions) {
            if (from || to) {
                // The same day as the store's query gives it: the Kabul date of the stamp.
                const QDate day = kabulDateOf(row.dateTime);
                // Both ends are included: from 1 to 3 March keeps rows of the 1st, 2nd and 3rd. A
                // missing end leaves that side open.
                if ((from && day < *from) || (to && day > *to))
                    continue;
            }
            kept.append(row);
        }
        // An empty list means the query worked but no row matched; nullopt is kept for failure.
        co_return std::optional<QList<Transaction>>(std::move(kept));
    } catch (...) {
        co_return std::nullopt;
    }
}
