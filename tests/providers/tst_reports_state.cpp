// The period report's state: derived totals, the debounced and automatic reloads on a fake
// clock, the newest load winning, the once-only pending dialog and the export's row gathering.
#include "providers/reports_state.h"
#include "support/fake_clock.h"
#include "support/task_watch.h"

#include <QSignalSpy>
#include <QTest>

namespace {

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

struct FakeLedger
{
    QList<std::pair<std::optional<QString>, std::optional<QString>>> calls;
    QList<std::optional<int>> limits;
    QVariantMap answer;
    bool fail = false;
    QVariantList all;
    enum class Failure { none, refused, thrown };
    Failure failPending = Failure::none;
    int pendingReads = 0;

    ReportsState::Sources sources()
    {
        ReportsState::Sources p;
        p.reportsData = [this](std::optional<QString> start, std::optional<QString> end,
                               AccountingPeriodScope,
                               std::optional<int> rowLimit) -> QCoro::Task<Reply<ReportData>> {
            calls.append({start, end});
            limits.append(rowLimit);
            if (fail)
                co_return Reply<ReportData>::refused(std::nullopt);
            co_return Reply<ReportData>::agreed(ReportData::fromApiResponse(answer));
        };
        p.fetchAllTransactions = [this]() -> QCoro::Task<Reply<QList<Transaction>>> {
            ++pendingReads;
            if (failPending == Failure::thrown)
                throw std::runtime_error("page failed");
            if (failPending == Failure::refused)
                co_return Reply<QList<Transaction>>::refused(QStringLiteral("page failed"));
            co_return ReportsState::readTransactions(all);
        };
        p.deleteTransaction = [](QString) -> QCoro::Task<Reply<Done>> {
            co_return Reply<Done>::refused(std::nullopt);
        };
        return p;
    }
};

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
    void init() { Clock::setInstance(&m_clock); }
    void cleanup() { Clock::setInstance(nullptr); }

    // The store's report is read once where it arrives; a total or count of another kind, or a
    // row that does not read, refuses the whole report instead of reaching the figures.
    void reportAnswersRead_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("agreed");
        QTest::addColumn<double>("afghaniDeposits");
        QTest::addColumn<int>("rows");
        const QVariantMap good = reportMap(
            {tx(QStringLiteral("1"), QStringLiteral("Deposit"), 5, QStringLiteral("Dollar"),
                QStringLiteral("Confirmed"), 0)},
            1500);
        const auto with = [&good](const char *key, const QVariant &value) {
            QVariantMap m = good;
            m.insert(QLatin1String(key), value);
            return QVariant::fromValue(Reply<QVariantMap>::agreed(m));
        };
        QVariantMap noStamp = tx(QStringLiteral("2"), QStringLiteral("Deposit"), 5,
                                 QStringLiteral("Dollar"), QStringLiteral("Confirmed"), 0);
        noStamp.remove(QStringLiteral("date_time"));
        QTest::newRow("readable") << QVariant::fromValue(Reply<QVariantMap>::agreed(good)) << true
                                  << 1500.0 << 1;
        QTest::newRow("null total reads as none")
            << with("total_deposit_afghani", QVariant()) << true << 0.0 << 1;
        QTest::newRow("total with a thousands comma")
            << with("total_deposit_afghani", "1,500") << false << 0.0 << 0;
        QTest::newRow("total as text") << with("total_withdrawal_dollar", "40") << false << 0.0 << 0;
        QTest::newRow("count not whole") << with("total_transactions", 2.5) << false << 0.0 << 0;
        QTest::newRow("rows not a list") << with("transactions", good) << false << 0.0 << 0;
        QTest::newRow("row not an object")
            << with("transactions", QVariantList{QStringLiteral("1")}) << false << 0.0 << 0;
        QTest::newRow("row without a date")
            << with("transactions", QVariantList{noStamp}) << false << 0.0 << 0;
        QTest::newRow("refused") << QVariant::fromValue(Reply<QVariantMap>::refused(
                                        QStringLiteral("denied"), QStringLiteral("offline")))
                                 << false << 0.0 << 0;
    }
    void reportAnswersRead()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, agreed);
        QFETCH(double, afghaniDeposits);
        QFETCH(int, rows);
        const Reply<QVariantMap> given = stored.value<Reply<QVariantMap>>();
        const Reply<ReportData> read = ReportsState::readReport(given);
        QCOMPARE(read.value.has_value(), agreed);
        if (!agreed) {
            if (!given.value) {
                QCOMPARE(read.message, given.message);
                QCOMPARE(read.code, given.code);
            } else {
                QVERIFY(read.message && !read.message->isEmpty());
            }
            return;
        }
        QCOMPARE(read.value->totalDepositAfghani, afghaniDeposits);
        QCOMPARE(read.value->transactions.size(), rows);
        QCOMPARE(read.value->transactions.first().id, QStringLiteral("1"));
        QCOMPARE(read.value->totalTransactions, 3);
    }

    // Every row of the pending read is read whole; one that does not read refuses the read.
    void transactionRowsRead()
    {
        const QVariantMap pending = tx(QStringLiteral("p"), QStringLiteral("Deposit"), 5,
                                       QStringLiteral("Dollar"), QStringLiteral("Pending"), 0);
        // An amount the store wrote with a thousands comma reads as the transaction model reads
        // it; a row without its currency does not read at all.
        QVariantMap commaAmount = pending;
        commaAmount.insert(QStringLiteral("sender_amount"), QStringLiteral("1,500"));
        QVariantMap noCurrency = pending;
        noCurrency.remove(QStringLiteral("sender_currency"));
        const Reply<QList<Transaction>> read = ReportsState::readTransactions({pending, commaAmount});
        QVERIFY(read.value);
        QCOMPARE(read.value->size(), 2);
        QCOMPARE(read.value->first().status, Status::Pending);
        QCOMPARE(read.value->at(1).senderAmount, 1500.0);
        QVERIFY(!ReportsState::readTransactions({pending, noCurrency}).value);
        QVERIFY(!ReportsState::readTransactions({pending, QStringLiteral("p")}).value);
        QVERIFY(ReportsState::readTransactions({}).value->isEmpty());
    }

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
        ledger.answer.insert(QStringLiteral("total_deposit_rial"), 7.0);
        ledger.answer.insert(QStringLiteral("total_commission_afghani"), 15.0);
        ledger.answer.insert(QStringLiteral("transactions_complete"), false);
        ReportsState state(ledger.sources(), false);
        awaitTask(state.loadReportsData());
        QVERIFY(!state.isLoading());
        QCOMPARE(ledger.limits, QList<std::optional<int>>{ReportsState::kFirstRows});
        QCOMPARE(state.reportData()->transactions.size(), 1);
        QVERIFY(!state.reportData()->transactionsComplete);
        const ReportsState::Figures dollar = state.figures(QStringLiteral("دالر"));
        QCOMPARE(dollar.deposits, 900.0);
        QCOMPARE(dollar.withdrawals, 40.0);
        QCOMPARE(dollar.net, 860.0);
        QCOMPARE(state.totalCommission(), 15.0);
        QCOMPARE(state.figures(QStringLiteral("افغانی")).deposits, 500.0);
        QCOMPARE(state.figures(QStringLiteral("کلدار")).net, 1.0);
        QCOMPARE(state.figures(QStringLiteral("لیر")).net, -3.0);
        QCOMPARE(state.figures(QStringLiteral("تومان بانکی")).deposits, 7.0);
        QCOMPARE(state.figures(QStringLiteral("یورو")).deposits, 0.0);
        QCOMPARE(state.reportData()->totalTransactions, 3);
        QCOMPARE(state.reportData()->pendingTransactions, 1);
    }

    void failedLoadKeepsTheOldReport()
    {
        FakeLedger ledger;
        ledger.answer = reportMap({}, 70);
        ReportsState state(ledger.sources(), false);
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
        state.applyDateRange(day.addDays(-1), day);
        m_clock.advance(499);
        QCOMPARE(ledger.calls.size(), 0);
        m_clock.advance(1);
        QCOMPARE(ledger.calls.size(), 1);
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
        m_clock.advance(4 * 60 * 1000);
        state.setAutoRefresh(false);
        m_clock.advance(10 * 60 * 1000);
        QCOMPARE(ledger.calls.size(), 0);
        state.setAutoRefresh(true);
        m_clock.advance(5 * 60 * 1000);
        QCOMPARE(ledger.calls.size(), 1);
        QCOMPARE(ledger.pendingReads, 1);
        m_clock.advance(5 * 60 * 1000);
        QCOMPARE(ledger.calls.size(), 2);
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
            const int mine = ++started;
            co_await Clock::instance().sleep(mine == 1 ? 100 : 10);
            co_return Reply<ReportData>::agreed(ReportData::fromApiResponse(reportMap({}, mine)));
        };
        ReportsState state(sources, false);
        auto first = watchTask(state.loadReportsData());
        auto second = watchTask(state.loadReportsData());
        m_clock.advance(200);
        settle(first);
        settle(second);
        QCOMPARE(state.figures(QStringLiteral("افغانی")).deposits, 2.0);
        QVERIFY(!state.isLoading());
    }

    void pendingDialogOnceAfterTheFirstSuccess_data()
    {
        QTest::addColumn<int>("failure");
        QTest::newRow("a page throws") << int(FakeLedger::Failure::thrown);
        QTest::newRow("a read refused") << int(FakeLedger::Failure::refused);
    }
    void pendingDialogOnceAfterTheFirstSuccess()
    {
        QFETCH(int, failure);
        FakeLedger ledger;
        ledger.all = {tx(QStringLiteral("1"), QStringLiteral("Deposit"), 5, QStringLiteral("Dollar"), QStringLiteral("Pending"), 0),
                      tx(QStringLiteral("2"), QStringLiteral("Deposit"), 5, QStringLiteral("Dollar"), QStringLiteral("Confirmed"), 0)};
        ledger.failPending = FakeLedger::Failure(failure);
        ReportsState state(ledger.sources(), true);
        QSignalSpy asked(&state, &ReportsState::pendingDialogRequested);
        awaitTask(state.loadPendingTransactions());
        QCoreApplication::processEvents();
        QCOMPARE(asked.size(), 0);
        QVERIFY(state.pendingList().isEmpty());
        ledger.failPending = FakeLedger::Failure::none;
        awaitTask(state.loadPendingTransactions());
        QCoreApplication::processEvents();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(state.pendingList().size(), 1);
        QCOMPARE(state.pendingList().first().id, QStringLiteral("1"));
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
        state.applyDateRange(QDateTime(QDate(2024, 3, 21), QTime(0, 0)), QDateTime(QDate(2024, 3, 21), QTime(23, 0)));
        std::optional<QVariantList> rows = awaitTask(state.fetchCompleteTransactions());
        QVERIFY(rows);
        QCOMPARE(rows->size(), 1);
        QVERIFY(rows->first().toMap().value(QStringLiteral("date_time")).toString().startsWith(QStringLiteral("2024-03-20T21:00")));
        state.applyDateRange(QDateTime(QDate(2024, 3, 20), QTime(0, 0)), QDateTime(QDate(2024, 3, 20), QTime(23, 0)));
        rows = awaitTask(state.fetchCompleteTransactions());
        QCOMPARE(rows->size(), 1);
        QVERIFY(rows->first().toMap().value(QStringLiteral("date_time")).toString().startsWith(QStringLiteral("2024-03-20T10:00")));
        // The export reads every row, the screen's load only the first ones.
        QCOMPARE(ledger.limits.first(), std::optional<int>(ReportsState::kFirstRows));
        QCOMPARE(ledger.limits.last(), std::nullopt);
        // A failing query exports nothing, not the report of another range.
        ledger.fail = true;
        QVERIFY(!awaitTask(state.fetchCompleteTransactions()));
    }
};

QTEST_GUILESS_MAIN(TestReportsState)
#include "tst_reports_state.moc"
