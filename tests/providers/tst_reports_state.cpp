// The period report's state: derived totals, the debounced and automatic reloads on a fake
// clock, the newest load winning, the once-only pending dialog and the export's row gathering.
#include "providers/reports_state.h"
#include "support/fake_clock.h"
#include "support/task_watch.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Builds one row in the shape that Transaction::fromJson() and ReportData::fromApiResponse() read.
// The one time given serves as both the transaction's and the creation time.
QVariantMap tx(const QString &id, const QString &type, double amount, const QString &currency,
               const QString &status, double commission,
               const QString &dateTime = QStringLiteral("2024-03-21T08:00:00Z"))
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("date_time"), dateTime},
            {QStringLiteral("created_at"), dateTime},
            {QStringLiteral("type"), type},
            {QStringLiteral("sender_id"), QStringLiteral("c1")},
            {QStringLiteral("sender_name"), QStringLiteral("Karim")},
            {QStringLiteral("sender_amount"), amount},
            {QStringLiteral("sender_currency"), currency},
            {QStringLiteral("commission_amount"), commission},
            {QStringLiteral("status"), status}};
}

// Plays the store behind ReportsState. It looks at its fields when a read arrives, so a test can
// change the answer or switch on a failure between two loads. The functions from sources() hold a
// pointer to it, so it must outlive the state; the tests declare it first for that reason.
struct FakeLedger
{
    // Start and end date of each report read in order, with nullopt for a date that was not given.
    // The entry at the same index in limits belongs to the same read.
    QList<std::pair<std::optional<QString>, std::optional<QString>>> calls;
    QList<std::optional<int>> limits;
    QVariantMap answer;
    bool fail = false;
    QList<Transaction> all;
    enum class Failure { none, refused, thrown };
    Failure failPending = Failure::none;
    int pendingReads = 0;

    ReportsState::Sources sources()
    {
        ReportsState::Sources p;
        p.reportsData = [this](std::optional<QString> start, std::optional<QString> end,
                               AccountingPeriodScope,
                               std::optional<int> rowLimit) -> QCoro::Task<Reply<ReportData>> {
            // Noted before the failure check, so refused reads are counted too.
            calls.append({start, end});
            limits.append(rowLimit);
            if (fail)
                co_return Reply<ReportData>::refused(std::nullopt);
            co_return Reply<ReportData>::agreed(ReportData::fromApiResponse(answer));
        };
        p.fetchAllTransactions = [this]() -> QCoro::Task<Reply<QList<Transaction>>> {
            ++pendingReads;
            // Thrown inside a coroutine, so the exception is kept in the task and surfaces where
            // the state awaits it, not at the call.
            if (failPending == Failure::thrown)
                throw std::runtime_error("page failed");
            if (failPending == Failure::refused)
                co_return Reply<QList<Transaction>>::refused(QStringLiteral("page failed"));
            co_return Reply<QList<Transaction>>::agreed(all);
        };
        p.deleteTransaction = [](QString) -> QCoro::Task<Reply<Done>> {
            co_return Reply<Done>::refused(std::nullopt);
        };
        return p;
    }
};

// The Afghani deposits can serve as a mark that tells one reply from another, such as 70 or a
// load's number. The two counts stay 3 and 1 whatever rows are passed, so they cannot be mistaken
// for counts of the rows.
QVariantMap reportMap(const QVariantList &rows, double afghaniDeposits = 0)
{
    return {{QStringLiteral("total_deposit_afghani"), afghaniDeposits},
            {QStringLiteral("total_withdrawal_afghani"), 0},
            {QStringLiteral("total_deposit_rial"), 0},
            {QStringLiteral("total_withdrawal_rial"), 0},
            {QStringLiteral("total_deposit_cheque_toman"), 0},
            {QStringLiteral("total_withdrawal_cheque_toman"), 0},
            {QStringLiteral("total_transactions"), 3},
            {QStringLiteral("pending_transactions"), 1},
            {QStringLiteral("transactions"), rows}};
}

} // namespace

class TestReportsState : public QObject
{
    Q_OBJECT

    FakeClock m_clock;

private slots:
    // The fake clock has to be in place before a test builds its state, so that no delay runs on
    // real time. One clock serves all tests, so they reckon in the steps given to advance() and
    // not in absolute times.
    void init() { Clock::setInstance(&m_clock); }
    void cleanup() { Clock::setInstance(nullptr); }

    void figuresAreTheStoresTotalsOverEveryRow()
    {
        // The load reads only the newest rows; every figure is the store's total, not a sum
        // of the rows it holds.
        FakeLedger ledger;
        ledger.answer = reportMap({tx(QStringLiteral("1"), QStringLiteral("Deposit"), 100,
                                      QStringLiteral("Dollar"), QStringLiteral("Confirmed"), 10)},
                                  500);
        ledger.answer.insert(QStringLiteral("total_deposit_dollar"), 900.0);
        ledger.answer.insert(QStringLiteral("total_withdrawal_dollar"), 40.0);
        ledger.answer.insert(QStringLiteral("total_deposit_kaldar"), 1.0);
        ledger.answer.insert(QStringLiteral("total_withdrawal_lira"), 3.0);
        // Replaces the 0 that reportMap() put under this key.
        ledger.answer.insert(QStringLiteral("total_deposit_rial"), 7.0);
        ledger.answer.insert(QStringLiteral("total_commission_afghani"), 15.0);
        // The store says here that the rows are only part of the period, and the state must pass
        // that on.
        ledger.answer.insert(QStringLiteral("transactions_complete"), false);
        ReportsState state(ledger.sources(), false);
        awaitTask(state.loadReportsData());
        QVERIFY(!state.isLoading());
        QCOMPARE(ledger.limits, QList<std::optional<int>>{ReportsState::kFirstRows});
        QCOMPARE(state.reportData()->transactions.size(), 1);
        QVERIFY(!state.reportData()->transactionsComplete);
        // Figures are asked for by the currency's Persian name. The only dollar row is 100, so 900
        // can come only from the store's total, and net is 900 - 40 = 860.
        const ReportsState::Figures dollar = state.figures(QStringLiteral("دالر"));
        QCOMPARE(dollar.deposits, 900.0);
        QCOMPARE(dollar.withdrawals, 40.0);
        QCOMPARE(dollar.net, 860.0);
        // The row itself carries a commission of 10, so 15 shows that the store's figure is used.
        QCOMPARE(state.totalCommission(), 15.0);
        QCOMPARE(state.figures(QStringLiteral("افغانی")).deposits, 500.0);
        QCOMPARE(state.figures(QStringLiteral("کلدار")).net, 1.0);
        // With withdrawals only, net goes below zero: 0 - 3 = -3.
        QCOMPARE(state.figures(QStringLiteral("لیر")).net, -3.0);
        // The total sent under the rial key is the one shown under this name.
        QCOMPARE(state.figures(QStringLiteral("تومان بانکی")).deposits, 7.0);
        // The answer holds no total for this currency, which must read as zero and not as an
        // error.
        QCOMPARE(state.figures(QStringLiteral("یورو")).deposits, 0.0);
        QCOMPARE(state.reportData()->totalTransactions, 3);
        QCOMPARE(state.reportData()->pendingTransactions, 1);
    }

    void failedLoadKeepsTheOldReport()
    {
        FakeLedger ledger;
        ledger.answer = reportMap({}, 70);
        ReportsState state(ledger.sources(), false);
        // Attached before the first load, so the single notice counted below also shows that a
        // successful load gives none.
        QSignalSpy notices(&state, &ReportsState::notice);
        awaitTask(state.loadReportsData());
        ledger.fail = true;
        awaitTask(state.loadReportsData());
        QVERIFY(!state.isLoading());
        QCOMPARE(state.figures(QStringLiteral("افغانی")).deposits, 70.0);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).value<ReportsState::Notice>(), ReportsState::Notice::loadFailed);
    }

    void rangesWithinTheDebounceLoadOnceWithTheLast()
    {
        FakeLedger ledger;
        ledger.answer = reportMap({});
        ReportsState state(ledger.sources(), false);
        const QDateTime day(QDate(2024, 3, 21), QTime(10, 0));
        state.applyDateRange(day.addDays(-3), day.addDays(-2));
        m_clock.advance(300);
        // The second range restarts the wait. Without that, the first would have loaded 500 ms
        // after it was set, which is 200 ms into the next step; instead nothing runs until 500 ms
        // after this call.
        state.applyDateRange(day.addDays(-1), day);
        m_clock.advance(499);
        QCOMPARE(ledger.calls.size(), 0);
        m_clock.advance(1);
        QCOMPARE(ledger.calls.size(), 1);
        // Only the date is sent: 10:00 on 20 March becomes 2024-03-20.
        QCOMPARE(ledger.calls.at(0).first, std::optional<QString>(QStringLiteral("2024-03-20")));
        QCOMPARE(ledger.calls.at(0).second, std::optional<QString>(QStringLiteral("2024-03-21")));

        // Clearing loads at once; the reload already queued still runs, also without dates.
        ledger.calls.clear();
        state.applyDateRange(day.addDays(-1), day);
        state.clearDateRange();
        QCOMPARE(ledger.calls.size(), 1);
        m_clock.advance(500);
        QCOMPARE(ledger.calls.size(), 2);
        for (const auto &call : ledger.calls)
            QVERIFY(!call.first && !call.second);
    }

    void autoRefreshAndClosing()
    {
        FakeLedger ledger;
        ledger.answer = reportMap({});
        ReportsState state(ledger.sources(), false);
        state.setAutoRefresh(true);
        // One minute short of the five-minute interval. Switching off must cancel the waiting
        // refresh, so the ten minutes that follow bring no read.
        m_clock.advance(4 * 60 * 1000);
        state.setAutoRefresh(false);
        m_clock.advance(10 * 60 * 1000);
        QCOMPARE(ledger.calls.size(), 0);
        state.setAutoRefresh(true);
        // Switching on again starts a full interval, and nothing is read before it ends. Each
        // refresh then reads both the report and the pending transactions.
        m_clock.advance(5 * 60 * 1000);
        QCOMPARE(ledger.calls.size(), 1);
        QCOMPARE(ledger.pendingReads, 1);
        m_clock.advance(5 * 60 * 1000);
        QCOMPARE(ledger.calls.size(), 2);
        // Leaves a debounced reload waiting next to the automatic refresh. close() has to stop
        // both, so an hour later the counts are still 2.
        state.applyDateRange(QDateTime::currentDateTime(), QDateTime::currentDateTime());
        state.close();
        m_clock.advance(60 * 60 * 1000);
        QCOMPARE(ledger.calls.size(), 2);
        QCOMPARE(ledger.pendingReads, 2);
    }

    void newestLoadWins()
    {
        // The first load answers after the second: its older range must not replace it.
        ReportsState::Sources sources;
        int started = 0;
        sources.reportsData = [&started](std::optional<QString>, std::optional<QString>,
                                       AccountingPeriodScope,
                                       std::optional<int>) -> QCoro::Task<Reply<ReportData>> {
            // Kept in this coroutine's own frame, so the first load still knows it is number 1
            // after the second has raised the shared counter.
            const int mine = ++started;
            // The second load answers at 10 ms with deposits of 2 and the first at 100 ms with 1.
            // If the last answer to arrive won, the figure would be 1.
            co_await Clock::instance().sleep(mine == 1 ? 100 : 10);
            co_return Reply<ReportData>::agreed(ReportData::fromApiResponse(reportMap({}, mine)));
        };
        ReportsState state(sources, false);
        // Both loads are started before the clock moves, so they are under way together; awaiting
        // them in turn would not make them overlap.
        auto first = watchTask(state.loadReportsData());
        auto second = watchTask(state.loadReportsData());
        m_clock.advance(200);
        settle(first);
        settle(second);
        QCOMPARE(state.figures(QStringLiteral("افغانی")).deposits, 2.0);
        // The overtaken load finishes last and must not leave the loading flag set.
        QVERIFY(!state.isLoading());
    }

    void pendingDialogOnceAfterTheFirstSuccess_data()
    {
        // Carried as an int, so the enum needs no meta-type declaration; it is cast back when the
        // failure is set.
        QTest::addColumn<int>("failure");
        QTest::newRow("a page throws") << int(FakeLedger::Failure::thrown);
        QTest::newRow("a read refused") << int(FakeLedger::Failure::refused);
    }
    void pendingDialogOnceAfterTheFirstSuccess()
    {
        QFETCH(int, failure);
        FakeLedger ledger;
        // One pending and one confirmed row: the read returns both, and only the first may reach
        // the pending list.
        ledger.all = {Transaction::fromJson(tx(QStringLiteral("1"), QStringLiteral("Deposit"), 5, QStringLiteral("Dollar"), QStringLiteral("Pending"), 0)),
                      Transaction::fromJson(tx(QStringLiteral("2"), QStringLiteral("Deposit"), 5, QStringLiteral("Dollar"), QStringLiteral("Confirmed"), 0))};
        ledger.failPending = FakeLedger::Failure(failure);
        ReportsState state(ledger.sources(), true);
        QSignalSpy asked(&state, &ReportsState::pendingDialogRequested);
        awaitTask(state.loadPendingTransactions());
        // Lets a queued request be delivered, so that a count of 0 means none was made and not
        // that it was still waiting.
        QCoreApplication::processEvents();
        QCOMPARE(asked.size(), 0);
        QVERIFY(state.pendingList().isEmpty());
        // The failed read must not use up the one request, so the next success still opens the
        // dialog.
        ledger.failPending = FakeLedger::Failure::none;
        awaitTask(state.loadPendingTransactions());
        QCoreApplication::processEvents();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(state.pendingList().size(), 1);
        QCOMPARE(state.pendingList().first().id, QStringLiteral("1"));
        // This load succeeds as well, yet the count stays at 1.
        awaitTask(state.loadPendingTransactions());
        QCoreApplication::processEvents();
        QCOMPARE(asked.size(), 1);
    }

    void exportRowsFollowTheKabulDay()
    {
        FakeLedger ledger;
        // 21:00 UTC on 20 March is 01:30 on 21 March in Kabul.
        ledger.answer = reportMap({tx(QStringLiteral("late"), QStringLiteral("Deposit"), 5, QStringLiteral("Dollar"),
                                      QStringLiteral("Confirmed"), 0, QStringLiteral("2024-03-20T21:00:00Z")),
                                   tx(QStringLiteral("early"), QStringLiteral("Deposit"), 5, QStringLiteral("Dollar"),
                                      QStringLiteral("Confirmed"), 0, QStringLiteral("2024-03-20T10:00:00Z"))});
        ReportsState state(ledger.sources(), false);
        awaitTask(state.loadReportsData());
        // Setting the range also queues a reload, but the clock is not advanced here, so the reads
        // seen are the first load and the exports.
        state.applyDateRange(QDateTime(QDate(2024, 3, 21), QTime(0, 0)), QDateTime(QDate(2024, 3, 21), QTime(23, 0)));
        // The fake ignores the dates and returns both rows for any range, so the state itself must
        // drop the row of the other day. The early row, 10:00 UTC, is 14:30 in Kabul and stays on
        // 20 March.
        std::optional<QList<Transaction>> rows = awaitTask(state.fetchCompleteTransactions());
        QVERIFY(rows);
        QCOMPARE(rows->size(), 1);
        QCOMPARE(rows->first().id, QStringLiteral("late"));
        state.applyDateRange(QDateTime(QDate(2024, 3, 20), QTime(0, 0)), QDateTime(QDate(2024, 3, 20), QTime(23, 0)));
        rows = awaitTask(state.fetchCompleteTransactions());
        QCOMPARE(rows->size(), 1);
        QCOMPARE(rows->first().id, QStringLiteral("early"));
        // The export reads every row, the screen's load only the first ones.
        QCOMPARE(ledger.limits.first(), std::optional<int>(ReportsState::kFirstRows));
        // No limit at all, which is how the export asks for every row.
        QCOMPARE(ledger.limits.last(), std::nullopt);
        // A failing query exports nothing, not the report of another range.
        ledger.fail = true;
        // An empty optional says that the export failed, which differs from an empty list for a
        // range without rows.
        QVERIFY(!awaitTask(state.fetchCompleteTransactions()));
    }
};

// Runs on a QCoreApplication, which is enough for processEvents() and needs no display.
QTEST_GUILESS_MAIN(TestReportsState)
#include "tst_reports_state.moc"
