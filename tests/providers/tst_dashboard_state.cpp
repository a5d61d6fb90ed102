/*
 * Checks the dashboard's state and its helper rules: ranking clients per currency, formatting
 * amounts, window layout limits, badges and the advice after a failed manual sync. The state tests
 * hand DashboardState a set of reads from Gates, start loads with watch, answer the gates by index
 * in a chosen order, and call settle so the waiting coroutines run before anything is checked. The
 * load index must therefore match the order in which loads were started. Gates and port are
 * declared before the state, so they outlive it. The figure tests call DashboardFigures directly,
 * with no event loop work.
 */
#include "l10n/app_localizations.h"
#include "ledger/ledger_fault.h"
#include "ledger/workspace_data_refresh_notifier.h"
#include "local/sql_error.h"
#include "local/local_database_open_exception.h"
#include "providers/dashboard_state.h"
#include "l10n/core_localizations.h"
#include "providers/manual_sync_outcome.h"
#include "support/task_watch.h"
#include "sync/workspace_sync_exception.h"
#include "utils/async_completion.h"

#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// A balance row with the given nets by their keys ("net_dollar").
ClientBalanceRow client(const QString &id, const QString &name, const QVariantMap &balances)
{
    ClientBalanceRow row{id, name, std::nullopt, std::nullopt, {}};
    for (int c = 0; c < int(row.nets.size()); ++c)
        row.nets[std::size_t(c)] = balances.value(currencyBalanceKey(Currency(c))).toDouble();
    return row;
}

// One confirmed deposit in the JSON shape that Transaction::fromJson reads. Rows differ only in
// their two ids, so row 3 is "tx-3" in both fields.
QVariantMap transactionRow(int i)
{
    return {{"tx_id", QStringLiteral("tx-%1").arg(i)},
            {"id", QStringLiteral("tx-%1").arg(i)},
            {"date_time", "2026-12-14T08:00:00Z"},
            {"type", "Deposit"},
            {"sender_id", "c1"},
            {"sender_name", "Ahmad"},
            {"receiver_type", "Unspecified"},
            {"sender_amount", 100.0},
            {"sender_currency", "Afghani"},
            {"commission", 0.0},
            {"status", "Confirmed"},
            {"money_route", "Safe"},
            {"created_at", "2026-12-14T08:00:00Z"}};
}

// Store reads that answer only when the test says so, one gate per call, in call order.
struct Gates
{
    // Element i of each list belongs to the i-th call of that read. The lists only grow, so a gate
    // can be answered once its read has been called, and a list's size tells how many times the
    // read ran.
    QList<AsyncCompletion<QList<ClientBalanceRow>>> balances;
    QList<AsyncCompletion<DashboardActivity>> activity;
    QList<AsyncCompletion<Reply<SafeSummary>>> safe;
    QList<AsyncCompletion<Reply<QList<Transaction>>>> recent;

    DashboardState::Sources sources()
    {
        // The reads capture this Gates by pointer, so it must stay alive and in place as long as
        // they can be called. After the wait each coroutine uses only its local gate, not the
        // captured pointer.
        return {[this]() -> QCoro::Task<QList<ClientBalanceRow>> {
                    balances.emplaceBack();
                    // The gate is copied into the coroutine before the wait, because a later call
                    // appends to the list and may move its elements. The tests rely on the copy
                    // and the list element standing for the same completion: setValue on the
                    // element wakes the coroutine waiting on the copy.
                    const auto gate = balances.last();
                    co_return co_await gate;
                },
                [this]() -> QCoro::Task<DashboardActivity> {
                    activity.emplaceBack();
                    const auto gate = activity.last();
                    co_return co_await gate;
                },
                [this]() -> QCoro::Task<Reply<SafeSummary>> {
                    safe.emplaceBack();
                    const auto gate = safe.last();
                    co_return co_await gate;
                },
                [this]() -> QCoro::Task<Reply<QList<Transaction>>> {
                    recent.emplaceBack();
                    const auto gate = recent.last();
                    co_return co_await gate;
                }};
    }

    // Answers the index-th overview load.
    void answerOverview(int index, const QList<ClientBalanceRow> &rows, int confirmedToday,
                        const SafeSummary &safeSummary = {})
    {
        // An overview load makes all three reads, so one index fits the three lists. The load must
        // already have been started, or the index is out of range. The pending count is fixed at
        // 2, which safeFigures checks later.
        balances[index].setValue(rows);
        activity[index].setValue(DashboardActivity{confirmedToday, 2});
        safe[index].setValue(Reply<SafeSummary>::agreed(safeSummary));
    }
};

// Lets the resumed coroutines run to their next wait or their end. A step handled in one round may
// queue a further one, hence several rounds instead of one.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class tst_DashboardState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Clients are split by the sign of each balance: positive makes a creditor, negative a debtor,
    // and zero puts the client on neither side of that currency.
    void rankingPerCurrency()
    {
        // The Afghani creditors are listed as 10, 30, 20, so the expected order 30, 20, 10 can
        // come only from sorting, not from the order of the rows. Ali's explicit zero must not be
        // counted.
        const QList<ClientBalanceRow> rows = {
            client("a", "Ali", {{"net_dollar", 100}, {"net_euro", -50}, {"net_afghani", 0}}),
            client("b", "Bashir", {{"net_afghani", 10}}),
            client("c", "Cyrus", {{"net_afghani", 30.0}}),
            client("d", "Dawood", {{"net_afghani", 20}}),
            client("e", "Elham", {{"net_euro", -5}}),
        };
        const DashboardRanking ranking = DashboardFigures::rank(rows);
        const auto afghani = ranking.creditorsByCurrency.value("Afghani");
        QCOMPARE(afghani.size(), 3);
        QCOMPARE(afghani.at(0).fullName, QStringLiteral("Cyrus"));
        QCOMPARE(afghani.at(1).fullName, QStringLiteral("Dawood"));
        QCOMPARE(afghani.at(2).fullName, QStringLiteral("Bashir"));
        // 10 + 30 + 20 = 60 from three clients; Ali's zero adds neither to the total nor to the
        // count.
        QCOMPARE(ranking.currencySummaries.value("Afghani").creditorTotal, 60.0);
        QCOMPARE(ranking.currencySummaries.value("Afghani").creditorCount, 3);
        QVERIFY(ranking.debtorsByCurrency.value("Afghani").isEmpty());

        // +100 Dollar, -50 Euro: one Dollar creditor and a Euro debtor of size 50, nowhere else.
        QCOMPARE(ranking.creditorsByCurrency.value("Dollar").size(), 1);
        QCOMPARE(ranking.creditorsByCurrency.value("Dollar").first().amount, 100.0);
        // Debtors are stored with positive sizes and the largest comes first: Ali's -50 becomes 50
        // and stands before Elham's 5.
        const auto euro = ranking.debtorsByCurrency.value("Euro");
        QCOMPARE(euro.size(), 2);
        QCOMPARE(euro.first().clientId, QStringLiteral("a"));
        QCOMPARE(euro.first().amount, 50.0);
        const DashboardClientCurrencySummary euroSummary = ranking.currencySummaries.value("Euro");
        // The net keeps its sign, -50 + -5 = -55, while the debtor total beside it is the positive
        // sum of the sizes, 55.
        QCOMPARE(euroSummary.net, -55.0);
        QCOMPARE(euroSummary.debtorTotal, 55.0);
        QCOMPARE(euroSummary.debtorCount, 2);
        QVERIFY(ranking.creditorsByCurrency.value("Euro").isEmpty());
        // Every currency has its entry, even with nobody in it.
        QCOMPARE(ranking.currencySummaries.size(), 7);
        QCOMPARE(ranking.currencySummaries.value("Lira").net, 0.0);
    }

    // Clients owed or owing the same keep the list's order on either side, however many rows
    // are ranked around them (an unstable sort reorders ties once a side outgrows a few rows).
    void rankingKeepsTheListsOrderOnTies()
    {
        QList<ClientBalanceRow> rows;
        for (int i = 0; i < 40; ++i) {
            // Odd rows all get 70. Even rows get 30 + i, which runs from 30 to 68, so they are all
            // different and all below the tie.
            const double amount = i % 2 ? 70 : 30 + i;
            // The negated Dollar balance puts the same sizes on the debtor side, so a single
            // expected order serves both lists in the loop below.
            rows.append(client(QStringLiteral("c%1").arg(i), QStringLiteral("Client %1").arg(i),
                               {{"net_afghani", amount}, {"net_dollar", -amount}}));
        }
        const DashboardRanking ranking = DashboardFigures::rank(rows);
        for (const auto &side : {ranking.creditorsByCurrency.value("Afghani"),
                                 ranking.debtorsByCurrency.value("Dollar")}) {
            QCOMPARE(side.size(), 40);
            // 30 + 38 = 68 and below go after the twenty 70s, which keep their order.
            for (int i = 0; i < 20; ++i) {
                // The tied rows were added as c1, c3, up to c39, so position i must hold client 2
                // * i + 1: position 0 is c1 and position 19 is c39.
                QCOMPARE(side.at(i).amount, 70.0);
                QCOMPARE(side.at(i).clientId, QStringLiteral("c%1").arg(2 * i + 1));
            }
            // After the ties the distinct amounts fall from 68 (c38) down to 30 (c0).
            QCOMPARE(side.at(20).clientId, QStringLiteral("c38"));
            QCOMPARE(side.last().clientId, QStringLiteral("c0"));
        }
    }

    // Each currency reads its own balance of the row, under the row's own id and name.
    void eachCurrencyReadsItsOwnBalance()
    {
        // Each currency gets a different positive amount, its index plus one, so reading the wrong
        // slot would give a wrong number and each currency must list this client as a creditor.
        ClientBalanceRow row{"x", "Xena", std::nullopt, std::nullopt, {}};
        for (int c = 0; c < int(row.nets.size()); ++c)
            row.nets[std::size_t(c)] = c + 1;
        const DashboardRanking ranking = DashboardFigures::rank({row});
        // The expected amount is looked up from the currency's name, so this also ties the names
        // in the table to the positions in the row. With a single client, the currency's net
        // equals that client's amount.
        for (const auto &[currency, key] : DashboardFigures::currencyTable()) {
            const auto creditors = ranking.creditorsByCurrency.value(currency);
            QCOMPARE(creditors.size(), 1);
            QCOMPARE(creditors.first().clientId, QStringLiteral("x"));
            QCOMPARE(creditors.first().fullName, QStringLiteral("Xena"));
            QCOMPARE(creditors.first().amount, row.net(currencyByName(currency)));
            QCOMPARE(ranking.currencySummaries.value(currency).net, row.net(currencyByName(currency)));
        }
    }

    // Amounts are ranked by their bare number: 50000 Afghani comes before 900 Dollar whatever
    // either is worth.
    void topBalancesCompareWithoutConversion()
    {
        QHash<QString, QList<DashboardRankedClient>> byCurrency;
        byCurrency.insert("Dollar", {{"a", "A", 900, "Dollar"}});
        byCurrency.insert("Afghani", {{"b", "B", 50000, "Afghani"}});
        // Ten Lira rows of 1 to 10, given smallest first, bring the candidates to twelve, so both
        // the limit of 7 and the limit of 5 really cut the list.
        QList<DashboardRankedClient> many;
        for (int i = 0; i < 10; ++i)
            many.append({QString::number(i), QStringLiteral("L%1").arg(i), double(i + 1), "Lira"});
        byCurrency.insert("Lira", many);
        const auto top = DashboardFigures::topBalances(byCurrency, 7);
        QCOMPARE(top.size(), 7);
        QCOMPARE(top.at(0).currency, QStringLiteral("Afghani"));
        QCOMPARE(top.at(1).currency, QStringLiteral("Dollar"));
        QCOMPARE(DashboardFigures::topBalances(byCurrency, 5).size(), 5);
        QVERIFY(DashboardFigures::topBalances({}, 5).isEmpty());
    }

    // Equal amounts keep the joined order: currency order first, then each list's own order,
    // also when the cut falls inside the tie.
    void topBalancesKeepJoinedOrderOnTies()
    {
        // A QHash has no dependable iteration order, so the expected ids hold only if the lists
        // are joined in a fixed currency order. Euro is inserted before Afghani here, yet
        // Afghani's ties must come first.
        QHash<QString, QList<DashboardRankedClient>> byCurrency;
        byCurrency.insert("Euro", {{"e1", "E1", 70, "Euro"}, {"e2", "E2", 70, "Euro"}});
        byCurrency.insert("Afghani", {{"a1", "A1", 70, "Afghani"}, {"a2", "A2", 10, "Afghani"},
                                      {"a3", "A3", 70, "Afghani"}});
        byCurrency.insert("Rial", {{"r1", "R1", 90, "Rial"}});
        QStringList ids;
        // 90 leads, then the 70s follow as a1, a3, e1. The limit of 4 falls between e1 and e2,
        // which are equal, so the later one in joined order is the one left out.
        for (const auto &client : DashboardFigures::topBalances(byCurrency, 4))
            ids << client.clientId;
        QCOMPARE(ids, QStringList({"r1", "a1", "a3", "e1"}));
        ids.clear();
        // A negative limit means no cut: all six come back, with the 10 of a2 at the end although
        // it stood between a1 and a3 in its own list.
        for (const auto &client : DashboardFigures::topBalances(byCurrency, -1))
            ids << client.clientId;
        QCOMPARE(ids, QStringList({"r1", "a1", "a3", "e1", "e2", "a2"}));
    }

    void formats_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // The minus is U+2212, not the ASCII hyphen, in each of the three languages. Dari and
        // Pashto change the digits but keep the ASCII comma between thousands.
        QTest::newRow("negative en") << -1234.0 << "en" << QString::fromUtf8("\u22121,234");
        QTest::newRow("negative fa") << -1234.0 << "fa_AF" << QString::fromUtf8("\u2212۱,۲۳۴");
        QTest::newRow("negative ps") << -1234.0 << "ps" << QString::fromUtf8("\u2212۱,۲۳۴");
        QTest::newRow("zero") << 0.0 << "en" << "0";
        // The sign depends on the rounded figure, not on the raw double: neither -0.0 nor -0.4 may
        // show a minus in front of a zero.
        QTest::newRow("negative zero") << -0.0 << "en" << "0";
        QTest::newRow("negative rounding to zero") << -0.4 << "fa_AF" << QString::fromUtf8("۰");
        QTest::newRow("fraction dropped") << 1234.4 << "en" << "1,234";
        QTest::newRow("millions") << 1234567.0 << "en_US" << "1,234,567";
    }
    void formats()
    {
        QFETCH(double, amount);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(DashboardFigures::formatAmount(amount, locale), expected);
    }

    void shellRules_data()
    {
        // The window class travels as an int, so the enum needs no metatype of its own; the check
        // casts the result in the same way.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("windowClass");
        QTest::addColumn<int>("margin");
        QTest::addColumn<bool>("desktopOverview");
        // The rows stand in pairs on either side of each limit. The class changes at 1100 and 700,
        // the desktop overview starts at 900, and the margin grows from 16 to 24 at 600. Each
        // limit belongs to the larger side, and the limits are independent: 899 is still medium
        // but no longer desktop.
        QTest::newRow("1100 wide") << 1100 << int(DashboardWindowClass::wide) << 24 << true;
        QTest::newRow("1099 medium") << 1099 << int(DashboardWindowClass::medium) << 24 << true;
        QTest::newRow("900") << 900 << int(DashboardWindowClass::medium) << 24 << true;
        QTest::newRow("899") << 899 << int(DashboardWindowClass::medium) << 24 << false;
        QTest::newRow("700 medium") << 700 << int(DashboardWindowClass::medium) << 24 << false;
        QTest::newRow("699 narrow") << 699 << int(DashboardWindowClass::narrow) << 24 << false;
        QTest::newRow("600") << 600 << int(DashboardWindowClass::narrow) << 24 << false;
        QTest::newRow("599") << 599 << int(DashboardWindowClass::narrow) << 16 << false;
    }
    void shellRules()
    {
        QFETCH(int, width);
        QFETCH(int, windowClass);
        QFETCH(int, margin);
        QFETCH(bool, desktopOverview);
        QCOMPARE(int(DashboardFigures::windowClass(width)), windowClass);
        QCOMPARE(DashboardFigures::homeSideMargin(width), margin);
        QCOMPARE(DashboardFigures::overviewIsDesktop(width), desktopOverview);
    }

    void unreadBadge_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("badge");
        // Zero gives an empty text instead of "0". 99 is the last count shown exactly, and from
        // 100 on the badge stays at "99+".
        QTest::newRow("none") << 0 << "";
        QTest::newRow("one") << 1 << "1";
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("100") << 100 << "99+";
    }
    void unreadBadge()
    {
        QFETCH(int, count);
        QFETCH(QString, badge);
        QCOMPARE(DashboardFigures::unreadBadge(count), badge);
    }

    // Only the newest overview load changes the state, whether the older one answers after it
    // or before it.
    void supersededOverviewLoadIsDropped_data()
    {
        QTest::addColumn<bool>("olderAnswersLast");
        QTest::newRow("older answers after the newer") << true;
        QTest::newRow("older answers before the newer") << false;
    }
    void supersededOverviewLoadIsDropped()
    {
        QFETCH(bool, olderAnswersLast);
        Gates gates;
        QObject port;
        DashboardState state(gates.sources(), nullptr, &port);
        // Both loads start before either is answered, so gate 0 belongs to the older load and gate
        // 1 to the newer in both rows of the data.
        auto first = watch(state.loadOverview());
        auto second = watch(state.loadOverview());
        const QList<ClientBalanceRow> older = {client("a", "Old", {{"net_afghani", 1}})};
        const QList<ClientBalanceRow> newer = {client("b", "New", {{"net_afghani", 2}})};
        if (olderAnswersLast) {
            gates.answerOverview(1, newer, 5);
            settle();
            // The newer figures are already in place at this point; the late answer must not
            // overwrite them.
            gates.answerOverview(0, older, 9);
        } else {
            gates.answerOverview(0, older, 9);
            settle();
            // The older answer is complete, yet nothing of it is shown and the loading flag stays
            // up, because the newer load is still waiting.
            QVERIFY(state.ranking().creditorsByCurrency.isEmpty());
            QVERIFY(state.isLoadingOverview());
            gates.answerOverview(1, newer, 5);
        }
        settle();
        // A superseded load still runs to its end; only its result is dropped. The state must hold
        // 5 and "New", never the 9 and "Old" of the first load.
        QVERIFY(first->done && second->done);
        QCOMPARE(state.ranking().creditorsByCurrency.value("Afghani").first().fullName,
                 QStringLiteral("New"));
        QCOMPARE(state.confirmedToday(), 5);
        QVERIFY(!state.isLoadingOverview());
    }

    // A fresh profile's book is empty until its first sync has answered: the loading view
    // stays until then, and the figures shown afterwards are those read after the sync. A
    // profile that has pulled before shows its figures as soon as they are read.
    void freshProfileLoadsUntilTheFirstSyncAnswered_data()
    {
        QTest::addColumn<bool>("fresh");
        QTest::newRow("fresh profile") << true;
        QTest::newRow("synced before") << false;
    }

    void freshProfileLoadsUntilTheFirstSyncAnswered()
    {
        QFETCH(bool, fresh);
        Gates gates;
        AsyncCompletion<bool> synced;
        DashboardState::Sources sources = gates.sources();
        // Replaces the first-sync source. It answers false at once for a profile that has pulled
        // before; for a fresh one it waits until the test completes synced. The lambda holds
        // synced by reference, so synced is declared before the state.
        sources.firstSync = [&synced, fresh]() -> QCoro::Task<bool> {
            if (!fresh)
                co_return false;
            co_return co_await synced;
        };
        QObject port;
        DashboardState state(sources, nullptr, &port);
        auto overview = watch(state.loadOverview());
        auto recent = watch(state.loadRecentTransactions());
        auto waiting = watch(state.awaitFirstSync());
        // The first reads end before the sync does, which is the case of interest: the loads are
        // done, but for a fresh profile that alone must not end the loading view.
        gates.answerOverview(0, {}, 0);
        gates.recent[0].setValue(Reply<QList<Transaction>>::agreed({}));
        settle();
        QVERIFY(overview->done && recent->done);
        if (!fresh) {
            QVERIFY(waiting->done);
            QVERIFY(!state.isLoading());
            // The number of balance gates counts the reads, so 1 shows that no reload followed the
            // answer of false.
            QCOMPARE(gates.balances.size(), 1); // no second read
            return;
        }
        // The empty book read before the sync is not shown as the ledger.
        QVERIFY(state.isLoading());
        // An answer of true makes awaitFirstSync read everything again. The loading view has to
        // last through that second read, or the empty book would show for a moment.
        synced.setValue(true);
        settle();
        QVERIFY(state.isLoading()); // the figures are read again first
        QCOMPARE(gates.balances.size(), 2);
        // The second round uses index 1 in every list, including the recent transactions, so the
        // reload covers both loads. The task waiting on the first sync is finished only after
        // these answers.
        gates.answerOverview(1, {client("n", "Nadia", {{"net_dollar", -1200}})}, 1);
        gates.recent[1].setValue(Reply<QList<Transaction>>::agreed({}));
        settle();
        QVERIFY(waiting->done);
        QVERIFY(!state.isLoading());
        QCOMPARE(state.ranking().debtorsByCurrency.value("Dollar").size(), 1);
    }

    // A first load that fails is said to have failed (a damaged file or another account's file
    // named as such), never shown as a ledger of zeros; once figures were read, a failure
    // keeps them.
    void failedFirstLoadClearsLoadingAndKeepsNothing_data()
    {
        // The expected fault also selects the error to raise below. Empty stands for a locked
        // database, which is a failure without a named fault.
        QTest::addColumn<QString>("fault");
        QTest::newRow("database held by another process") << "";
        QTest::newRow("damaged page") << "DATABASE_DAMAGED";
        QTest::newRow("another account's file") << "OTHER_ACCOUNT";
    }
    void failedFirstLoadClearsLoadingAndKeepsNothing()
    {
        QFETCH(QString, fault);
        const bool damaged = fault == "DATABASE_DAMAGED";
        Gates gates;
        QObject port;
        DashboardState state(gates.sources(), nullptr, &port);
        auto load = watch(state.loadOverview());
        // Each row fails the same read with a different error. Only the "malformed" error counts
        // as damage; another account's file has a fault name but is not damage, and the locked
        // database has neither.
        gates.balances[0].setError(
            damaged ? std::make_exception_ptr(SqlError(11, "database disk image is malformed"))
            : fault.isEmpty()
                ? std::make_exception_ptr(SqlError(5, "database is locked"))
                : std::make_exception_ptr(LocalDatabaseOpenException(
                      LocalDatabaseOpenStage::configure, "unable to open database file",
                      LocalDatabaseCondition::otherAccount)));
        // The two other reads succeed. Their values must still not appear, because a load is taken
        // as a whole or not at all: confirmedToday stays 0 below, not 4.
        gates.activity[0].setValue(DashboardActivity{4, 0});
        gates.safe[0].setValue(Reply<SafeSummary>::agreed({}));
        settle();
        QVERIFY(load->done);
        QVERIFY(!state.isLoadingOverview());
        QVERIFY(state.overviewFailed());
        QCOMPARE(state.overviewFailureIsDamage(), damaged);
        QCOMPARE(state.overviewFailureFault(), fault);
        QVERIFY(state.ranking().currencySummaries.isEmpty());
        QCOMPARE(state.confirmedToday(), 0);
        QCOMPARE(state.pendingTransactions(), 0);

        // A later failure keeps the figures of the last success.
        auto ok = watch(state.loadOverview());
        // The second load succeeds, which clears the failure and gives the state figures worth
        // keeping.
        gates.answerOverview(1, {client("a", "Ali", {{"net_rial", 3}})}, 6);
        settle();
        QVERIFY(!state.overviewFailed());
        auto failing = watch(state.loadOverview());
        // This time a different read fails, and with an error type that has nothing to do with the
        // database, so keeping the old figures does not depend on which read broke or how.
        gates.safe[2].setError(std::make_exception_ptr(std::runtime_error("gone")));
        gates.balances[2].setValue({});
        gates.activity[2].setValue(DashboardActivity{});
        settle();
        // 6 is from the last success; the empty activity answered to the failed load would have
        // made it 0. The failure flag stays down as long as there are figures to show.
        QCOMPARE(state.confirmedToday(), 6);
        QCOMPARE(state.ranking().creditorsByCurrency.value("Rial").size(), 1);
        QVERIFY(!state.overviewFailed());
    }

    // The safe's figures reach the home under each currency's wire name.
    void safeFigures()
    {
        Gates gates;
        QObject port;
        DashboardState state(gates.sources(), nullptr, &port);
        auto load = watch(state.loadOverview());
        SafeSummary safe;
        // The sums are arrays indexed by Currency, while the state hands them out by name. The
        // balances, today's cash in and today's cash out get different numbers, so mixing up two
        // of them would show.
        safe.balances.values[std::size_t(Currency::Afghani)] = 1500.5;
        safe.balances.values[std::size_t(Currency::Dollar)] = 20;
        safe.todayCashIn.values[std::size_t(Currency::Afghani)] = 300;
        safe.todayCashOut.values[std::size_t(Currency::Euro)] = 7;
        gates.answerOverview(0, {}, 0, safe);
        settle();
        QCOMPARE(state.safeBalances().value("Afghani"), 1500.5);
        QCOMPARE(state.safeBalances().value("Dollar"), 20.0);
        // A currency that was never set reads as 0, so callers need no check for a missing entry.
        QCOMPARE(state.safeBalances().value("Euro"), 0.0);
        QCOMPARE(state.safeTodayIn().value("Afghani"), 300.0);
        QCOMPARE(state.safeTodayOut().value("Euro"), 7.0);
        QCOMPARE(state.safeTodayOut().value("Afghani"), 0.0);
        // The pending count comes from the activity read, where answerOverview puts a fixed 2.
        QCOMPARE(state.pendingTransactions(), 2);
    }

    // A safe that cannot be read fails the first load as a thrown read does, with the ledger
    // file's fault when the refusal names one; later, the last figures stay.
    void refusedSafe_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("ledger file fault") << QString(LedgerFault::kDatabaseDamaged);
        // A null code makes a refusal without a fault: the load fails, but no fault is named and
        // it is not called damage.
        QTest::newRow("unreadable summary") << QString();
    }
    void refusedSafe()
    {
        QFETCH(QString, code);
        Gates gates;
        QObject port;
        DashboardState state(gates.sources(), nullptr, &port);
        auto load = watch(state.loadOverview());
        gates.balances[0].setValue({client("a", "Ali", {{"net_rial", 3}})});
        gates.activity[0].setValue(DashboardActivity{4, 1});
        // A refusal is an ordinary reply, not an exception, so it reaches the state by another
        // path than the failures in failedFirstLoadClearsLoadingAndKeepsNothing, and must end in
        // the same result.
        gates.safe[0].setValue(Reply<SafeSummary>::refused(
            QStringLiteral("x"), code.isEmpty() ? std::nullopt : std::optional<QString>(code)));
        settle();
        QVERIFY(load->done);
        QVERIFY(state.overviewFailed());
        QCOMPARE(state.overviewFailureFault(), code);
        QCOMPARE(state.overviewFailureIsDamage(), !code.isEmpty());
        // The activity read answered 4, but the refused safe discards the whole load.
        QCOMPARE(state.confirmedToday(), 0);

        auto ok = watch(state.loadOverview());
        gates.answerOverview(1, {client("a", "Ali", {{"net_rial", 3}})}, 6);
        settle();
        auto refused = watch(state.loadOverview());
        // The third load is refused after a good one, so its 9 is not taken over and the 6 and the
        // single Rial creditor of the second load remain.
        gates.balances[2].setValue({});
        gates.activity[2].setValue(DashboardActivity{9, 9});
        gates.safe[2].setValue(Reply<SafeSummary>::refused(QStringLiteral("x")));
        settle();
        QVERIFY(!state.overviewFailed());
        QCOMPARE(state.confirmedToday(), 6);
        QCOMPARE(state.ranking().creditorsByCurrency.value("Rial").size(), 1);
    }

    void recentKeepsThree_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("kept");
        // The read may return more rows than the home shows. The state keeps at most three, 10
        // becoming 3, while shorter lists pass through whole and an empty one still ends the
        // loading.
        QTest::newRow("ten") << 10 << 3;
        QTest::newRow("two") << 2 << 2;
        QTest::newRow("none") << 0 << 0;
    }
    void recentKeepsThree()
    {
        QFETCH(int, stored);
        QFETCH(int, kept);
        Gates gates;
        QObject port;
        DashboardState state(gates.sources(), nullptr, &port);
        auto load = watch(state.loadRecentTransactions());
        QList<Transaction> rows;
        for (int i = 0; i < stored; ++i)
            rows << Transaction::fromJson(transactionRow(i));
        gates.recent[0].setValue(Reply<QList<Transaction>>::agreed(rows));
        settle();
        QVERIFY(load->done);
        QCOMPARE(state.recentTransactions().size(), kept);
        QVERIFY(!state.isLoadingRecent());
    }

    // A refused reply finishes the task but leaves the recent list's loading flag up, so a caller
    // cannot take the end of the task as proof that rows arrived.
    void recentNotSuccessChangesNothing()
    {
        Gates gates;
        QObject port;
        DashboardState state(gates.sources(), nullptr, &port);
        auto load = watch(state.loadRecentTransactions());
        gates.recent[0].setValue(Reply<QList<Transaction>>::refused(QStringLiteral("x")));
        settle();
        QVERIFY(load->done);
        QVERIFY(state.isLoadingRecent());
        // The overview's loading view lasts until the first of the two first loads ends.
        QVERIFY(state.isLoading());
        auto overview = watch(state.loadOverview());
        // The answered overview is enough to end the shared loading view, even though the recent
        // transactions never arrived.
        gates.answerOverview(0, {}, 1);
        settle();
        QVERIFY(!state.isLoading());
    }

    // The two generation counters rise by one with each load started, so they show whether an
    // event caused a reload without any gate being answered.
    void reloadTriggers()
    {
        Gates gates;
        QObject port;
        DashboardState state(gates.sources(), nullptr, &port);
        // Turning active as the first window shows is no return to the foreground.
        state.onApplicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(state.overviewGeneration(), 0);
        // The notice goes through a static call and is not addressed to this state, yet it starts
        // both loads.
        WorkspaceDataRefreshNotifier::notifyWorkspaceChanged(QStringLiteral("ws-1"));
        QCOMPARE(state.overviewGeneration(), 1);
        QCOMPARE(state.recentGeneration(), 1);
        // Leaving the foreground starts nothing by itself. It is remembered, though, and that
        // makes the next active state count as a return.
        state.onApplicationStateChanged(Qt::ApplicationInactive);
        state.onApplicationStateChanged(Qt::ApplicationHidden);
        QCOMPARE(state.overviewGeneration(), 1);
        state.onApplicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(state.overviewGeneration(), 2);
        QCOMPARE(state.recentGeneration(), 2);
        // Active again without having left in between is no return, so the counters stay at 2.
        state.onApplicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(state.overviewGeneration(), 2);
        // A blank workspace raises no notice.
        WorkspaceDataRefreshNotifier::notifyWorkspaceChanged(QStringLiteral("  "));
        QCOMPARE(state.overviewGeneration(), 2);
    }

    void answersAfterCloseAreDropped()
    {
        Gates gates;
        QObject port;
        // Held by pointer so that the state can be destroyed in the middle of the test, while the
        // gates its load is waiting on live on.
        auto state = std::make_unique<DashboardState>(gates.sources(), nullptr, &port);
        auto load = watch(state->loadOverview());
        state.reset();
        // The answer wakes a load whose state is already gone. The coroutine must still reach its
        // end, as done shows, without touching the destroyed object.
        gates.answerOverview(0, {client("a", "Ali", {{"net_rial", 3}})}, 6);
        settle();
        QVERIFY(load->done);
    }

    void manualSyncNextStep_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<int>("status"); // 0: none
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("diagnostic");
        // The code is matched despite the spaces around it and wins over the 401, which alone
        // would mean an expired session. In the diagnostic the code is trimmed and keeps its case,
        // while the phase is put in capitals.
        QTest::newRow("device denied beats 401") << "push_network" << 401 << " device_access_denied "
                                                 << "device" << "PUSH_NETWORK-401-device_access_denied";
        QTest::newRow("401 without code") << "pull_network" << 401 << "" << "session"
                                          << "PULL_NETWORK-401-UNSPECIFIED";
        // This row and the next differ only in the code, so it is the code that decides whether a
        // 400 asks for a server update or a look at the connection.
        QTest::newRow("400 contract code") << "push_network" << 400 << "VALIDATION_ERROR" << "server"
                                           << "PUSH_NETWORK-400-VALIDATION_ERROR";
        QTest::newRow("400 other code") << "push_network" << 400 << "BAD_THING" << "connection"
                                        << "PUSH_NETWORK-400-BAD_THING";
        // The phase alone decides here: the status is 200 and there is no code, yet the advice is
        // still a server update.
        QTest::newRow("push_ops") << "push_ops" << 200 << "" << "server" << "PUSH_OPS-200-UNSPECIFIED";
        // A missing status is written as LOCAL and a missing code as UNSPECIFIED, so the
        // diagnostic always has its three parts.
        QTest::newRow("local open") << "open_db" << 0 << "" << "connection" << "OPEN_DB-LOCAL-UNSPECIFIED";
        // This computer's storage is no connection trouble.
        QTest::newRow("full disk") << "apply" << 0 << "STORAGE_FULL" << "storage"
                                   << "APPLY-LOCAL-STORAGE_FULL";
        QTest::newRow("damaged ledger") << "open_db" << 0 << "DATABASE_DAMAGED" << "damaged"
                                        << "OPEN_DB-LOCAL-DATABASE_DAMAGED";
    }
    void manualSyncNextStep()
    {
        QFETCH(QString, phase);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, step);
        QFETCH(QString, diagnostic);
        const AppLocalizations en = *AppLocalizations::lookup(QStringLiteral("en"));
        // The table's 0 and empty text are turned into absent values here, since the exception
        // takes optionals.
        const WorkspaceSyncException failure(phase, status ? std::optional<int>(status) : std::nullopt,
                                             code.isEmpty() ? std::nullopt : std::optional<QString>(code));
        const QString text = ManualSyncOutcome::nextStep(en, std::make_exception_ptr(failure));
        // The data rows name a step by a short key, and the expected sentence is taken from the
        // same localization object. Rewording a message therefore does not break this test, but
        // choosing the wrong message does.
        const QHash<QString, QString> steps = {{"device", en.syncDeviceApprovalRequired()},
                                               {"session", en.syncSessionExpired()},
                                               {"server", en.syncServerUpdateRequired()},
                                               {"connection", en.checkConnectionAndRetry()},
                                               {"storage", en.core().storageFull()},
                                               {"damaged", en.core().databaseDamaged()}};
        QCOMPARE(text, steps.value(step) + "\nDiagnostic code: " + diagnostic);
    }

    void fullDiskSyncIsNotBlamedOnTheInternetInDari()
    {
        const AppLocalizations fa = *AppLocalizations::lookup(QStringLiteral("fa"));
        const WorkspaceSyncException failure("apply", std::nullopt, QStringLiteral("STORAGE_FULL"));
        const QString text = ManualSyncOutcome::nextStep(fa, std::make_exception_ptr(failure));
        // The text is written out in full here instead of being looked up, so a wrong Dari
        // translation is noticed too. The next check makes sure the word for internet appears
        // nowhere in the advice, and the last that the code remains readable.
        QVERIFY(text.startsWith(QString::fromUtf8("فضای خالی دیسک این کمپیوتر کافی نیست و چیزی "
                                                  "ذخیره نشد.")));
        QVERIFY(!text.contains(QString::fromUtf8("اینترنت")));
        QVERIFY(text.contains("STORAGE_FULL"));
    }

    void otherFailureHasNoDiagnosticLine()
    {
        const AppLocalizations fa = *AppLocalizations::lookup(QStringLiteral("fa"));
        // The whole text is compared, so a diagnostic line added after the advice would fail this.
        // An error that is not a sync exception has no phase, status or code to report, and gets
        // the plain connection advice.
        QCOMPARE(ManualSyncOutcome::nextStep(fa, std::make_exception_ptr(std::runtime_error("x"))),
                 QString::fromUtf8("اتصال اینترنت را بررسی کنید و دوباره تلاش نمایید."));
    }

private:
    // Takes over the task and returns a shared record whose done flag can be read after settle.
    // The test never waits for the task itself, so a load that hangs shows up as a failed check
    // and does not block the run.
    template <typename T> std::shared_ptr<TaskWatch<T>> watch(QCoro::Task<T> task)
    {
        return watchTask(std::move(task));
    }
};

// Creates a QCoreApplication without any GUI, which is enough for the event rounds in settle. The
// moc include below is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(tst_DashboardState)
#include "tst_dashboard_state.moc"
