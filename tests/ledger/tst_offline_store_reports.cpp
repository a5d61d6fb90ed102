/*
 * Qt Test cases for the report totals, the report's rows and the dashboard's count of today's
 * activity. ledger() fills an in-memory database with rows picked to sit on edges: a Kabul
 * midnight, a pending or voided row, an archived period, a type in another letter case, a foreign
 * workspace. Most checks call the store's functions that take a database directly and compare the
 * returned map with figures worked out from those rows. One test passes a report on to
 * ReportsState, and the last goes through the public calls, which find the workspace by
 * themselves. A fake clock is installed around each test.
 */
#include "ledger/offline_store.h"
#include "local/device_identity_service.h"
#include "platform/preference_store.h"
#include "providers/reports_state.h"
#include "support/fake_clock.h"
#include "support/task_watch.h"
#include "support/test_database.h"

#include <QTest>

#include <stdexcept>

namespace {

// addTransaction() writes the same id as a literal in its SQL, so the two have to change together.
const QString kWs = QStringLiteral("ws-1");

// Writes a row straight into the table instead of through the store's create call, which gives the
// tests full control of the type's spelling, the date's format and the recording stamp. The
// receiver is always c-2, but only the sender is linked to a period.
void addTransaction(Db &db, const QString &id, const QString &dateTime, const QString &type,
                    const QString &sender, double amount, const QString &currency,
                    const QString &status, double commission, const QString &period,
                    const QString &createdAt = QStringLiteral("2026-03-01T00:00:00.000Z"),
                    bool voided = false)
{
    // A row typed exactly "Withdrawal" gets a receiver side of 90 times the amount in afghani, so
    // 100 dollars become 9000. All other spellings leave that side null. A voided row carries both
    // the voided and the deleted stamp, equal to its recording stamp.
    db.execute("INSERT INTO \"transaction\" (tx_id, ws_id, date_time, type, sender_id, "
               "receiver_id, receiver_type, sender_amount, sender_currency, receiver_amount, "
               "receiver_currency, commission_amount, status, rev, created_at, updated_at, "
               "voided_at, deleted_at, money_route) VALUES (?, 'ws-1', ?, ?, ?, 'c-2', 'Client', "
               "?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, 'Safe');",
               {id, dateTime, type, sender, amount, currency,
                type == "Withdrawal" ? QVariant(amount * 90) : QVariant(),
                type == "Withdrawal" ? QVariant("Afghani") : QVariant(), commission, status,
                createdAt, createdAt, voided ? QVariant(createdAt) : QVariant(),
                voided ? QVariant(createdAt) : QVariant()});
    // With an empty period the transaction stays without a link to any accounting period. The
    // insert names no columns, so its values must follow the table's column order.
    if (!period.isEmpty())
        db.execute("INSERT INTO transaction_client_period VALUES (?, 'ws-1', ?, ?, ?, 'Primary', "
                   "'x');",
                   {"assoc:" + id, id, sender, period});
}

// Two clients: c-1 with an active period, c-2 with an archived one and a new active one.
std::unique_ptr<Db> ledger()
{
    auto db = TestDatabase::memoryDb();
    db->executeScript(
        "INSERT INTO workspace VALUES ('ws-1', 'A', NULL, 'x', 'x');"
        "INSERT INTO workspace VALUES ('ws-2', 'B', NULL, 'x', 'x');"
        "INSERT INTO client (client_id, ws_id, full_name, father_name, created_at, updated_at) "
        "VALUES ('c-1', 'ws-1', 'Karim', 'Rahim', 'x', 'x'), ('c-2', 'ws-1', 'Nadia', NULL, 'x', "
        "'x'), ('c-9', 'ws-2', 'Other', NULL, 'x', 'x');"
        "INSERT INTO client_account_period (period_id, ws_id, client_id, status, opened_at, "
        "created_at, updated_at) VALUES ('p1', 'ws-1', 'c-1', 'Active', 'x', 'x', 'x'), "
        "('p2', 'ws-1', 'c-2', 'Archived', 'x', 'x', 'x'), ('p3', 'ws-1', 'c-2', 'Active', 'x', "
        "'x', 'x');");
    // A withdrawal of 100 dollars paid out in afghani (Kabul 10 March).
    addTransaction(*db, "a", "2026-03-10T06:00:00.000Z", "Withdrawal", "c-1", 100, "Dollar",
                   "Confirmed", 50, "p1");
    // 19:45 UTC on 10 March is 00:15 on 11 March in Kabul.
    addTransaction(*db, "b", "2026-03-10T19:45:00.000Z", "Deposit", "c-1", 1000, "Afghani",
                   "Confirmed", 0, "p1");
    // Pending: it raises the pending count and appears among the rows, but neither its 300 euro
    // nor its commission of 10 enters a total.
    addTransaction(*db, "c", "2026-03-11T05:00:00.000Z", "Deposit", "c-1", 300, "Euro", "Pending",
                   10, "p1");
    // The one row in the archived period p2. It separates the scopes: current leaves it out, while
    // archived and all include it.
    addTransaction(*db, "d", "2026-03-09T10:00:00.000Z", "Deposit", "c-2", 200, "Rial", "Confirmed",
                   0, "p2");
    // 23:00 in Kabul on 10 March stays on 10 March.
    addTransaction(*db, "h", "2026-03-10T18:30:00.000Z", "Deposit", "c-1", 5, "Kaldar", "Confirmed",
                   0, "p1");
    // A type written in another case counts in no deposit total, but as a confirmed row and,
    // for the currencies the report screen reads row by row, among the other types.
    addTransaction(*db, "e", "2026-03-12T10:00:00.000Z", "deposit", "c-1", 70, "Lira", "Confirmed",
                   5, "p1");
    // Voided, though it lies inside the ranges that hold row "a". Its 999 dollars would stand out
    // in total_deposit_dollar, which is expected to be zero throughout.
    addTransaction(*db, "f", "2026-03-10T08:00:00.000Z", "Deposit", "c-1", 999, "Dollar",
                   "Confirmed", 0, "p1", "2026-03-10T08:00:00.000Z", true);
    // A date without zone keeps its own date.
    addTransaction(*db, "g", "2026-03-11T23:30:00", "Withdrawal", "c-1", 40, "ChequeToman",
                   "Confirmed", 0, "p1");
    // Belongs to ws-2 and has the same instant as row "a", so a query that forgot the workspace
    // would show 5 dollars of deposits.
    db->execute("INSERT INTO \"transaction\" (tx_id, ws_id, date_time, type, sender_id, "
                "receiver_type, sender_amount, sender_currency, commission_amount, status, "
                "created_at, updated_at) VALUES ('z', 'ws-2', '2026-03-10T06:00:00.000Z', "
                "'Deposit', 'c-9', 'Unspecified', 5, 'Dollar', 0, 'Confirmed', 'x', 'x');");
    return db;
}

// 19 keys: deposits and withdrawals in seven currencies, the commission, and four totals for rows
// whose type is spelled neither way exactly. Afghani, rial and cheque toman have no such fourth
// figure.
const QStringList kTotals = {
    "total_deposit_afghani",   "total_withdrawal_afghani",   "total_deposit_rial",
    "total_withdrawal_rial",   "total_deposit_cheque_toman", "total_withdrawal_cheque_toman",
    "total_deposit_kaldar",    "total_withdrawal_kaldar",    "total_deposit_dollar",
    "total_withdrawal_dollar", "total_deposit_euro",         "total_withdrawal_euro",
    "total_deposit_lira",      "total_withdrawal_lira",      "total_commission_afghani",
    "total_other_type_kaldar", "total_other_type_dollar",    "total_other_type_euro",
    "total_other_type_lira"};

// Tells a date that was not given from a blank one: a null string becomes no value, while "" and "
// " are passed on as text, so both ways to leave the range open are tested.
std::optional<QString> optionalText(const QString &text)
{
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

class tst_OfflineStoreReports : public QObject
{
    Q_OBJECT
    std::unique_ptr<FakeClock> m_clock;

private Q_SLOTS:
    // The store's idea of today depends on the clock, so each test starts from a new fake one.
    void init()
    {
        m_clock = std::make_unique<FakeClock>();
        Clock::setInstance(m_clock.get());
    }
    void cleanup()
    {
        // The shared pointer is taken back before the clock is destroyed; the other order would
        // leave it pointing at freed memory for a moment.
        Clock::setInstance(nullptr);
        m_clock.reset();
    }

    void reportTotals_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QVariantMap>("totals");
        QTest::addColumn<qlonglong>("confirmed");
        QTest::addColumn<qlonglong>("pending");
        QTest::addColumn<QStringList>("ids");
        const int current = int(AccountingPeriodScope::current);
        // Adds up the confirmed rows of the active periods. The commission is 50 from "a" plus 5
        // from "e"; the pending row's 10 is left out. Row "e", a lower-case deposit, shows up as
        // 70 lira of another type.
        const QVariantMap everyCurrent{{"total_withdrawal_dollar", 100.0},
                                       {"total_deposit_kaldar", 5.0},
                                       {"total_deposit_afghani", 1000.0},
                                       {"total_withdrawal_cheque_toman", 40.0},
                                       {"total_commission_afghani", 55.0},
                                       {"total_other_type_lira", 70.0}};
        // The ids run from newest to oldest. Five of the six rows are confirmed and "c" is the
        // pending one.
        QTest::newRow("open range, current periods")
            << QString() << QString() << current << everyCurrent << 5LL << 1LL
            << QStringList{"e", "g", "c", "b", "h", "a"};
        QTest::newRow("blank dates leave the range open")
            << "  "
            << "" << current << everyCurrent << 5LL << 1LL
            << QStringList{"e", "g", "c", "b", "h", "a"};
        // Scope all differs from current by the single row "d", which adds 200 rial, one confirmed
        // row and the last place in the list.
        QVariantMap everyAll = everyCurrent;
        everyAll.insert("total_deposit_rial", 200.0);
        QTest::newRow("scope all takes the archived period too")
            << QString() << QString() << int(AccountingPeriodScope::all) << everyAll << 6LL << 1LL
            << QStringList{"e", "g", "c", "b", "h", "a", "d"};
        QTest::newRow("archived periods only")
            << QString() << QString() << int(AccountingPeriodScope::archived)
            << QVariantMap{{"total_deposit_rial", 200.0}} << 1LL << 0LL << QStringList{"d"};
        // Start and end are the same date and both count, so the range is one whole Kabul day. Row
        // "b", at 19:45 UTC on that date, is already outside it.
        QTest::newRow("withdrawal paid in afghani counts in dollars, one Kabul day")
            << "2026-03-10"
            << "2026-03-10" << current
            << QVariantMap{{"total_withdrawal_dollar", 100.0},
                           {"total_deposit_kaldar", 5.0},
                           {"total_commission_afghani", 50.0}}
            << 2LL << 0LL << QStringList{"h", "a"};
        // The blanks around the end date are part of the case: they must be trimmed before the
        // date is read. Kabul is 4 hours 30 minutes ahead of UTC, so "b" lands here at 00:15.
        QTest::newRow("19:45 UTC belongs to the next Kabul date")
            << "2026-03-11"
            << " 2026-03-11 " << current
            << QVariantMap{{"total_deposit_afghani", 1000.0},
                           {"total_withdrawal_cheque_toman", 40.0}}
            << 2LL << 1LL << QStringList{"g", "c", "b"};
        // Gives the same result as the one-day case because the only earlier row, "d" of 9 March,
        // is in an archived period.
        QTest::newRow("open start") << QString() << "2026-03-10" << current
                                    << QVariantMap{{"total_withdrawal_dollar", 100.0},
                                                   {"total_deposit_kaldar", 5.0},
                                                   {"total_commission_afghani", 50.0}}
                                    << 2LL << 0LL << QStringList{"h", "a"};
        QTest::newRow("other case of type counts only as a row")
            << "2026-03-12" << QString() << current
            << QVariantMap{{"total_commission_afghani", 5.0}, {"total_other_type_lira", 70.0}}
            << 1LL << 0LL << QStringList{"e"};
        QTest::newRow("empty range")
            << "2026-04-01"
            << "2026-04-30" << current << QVariantMap() << 0LL << 0LL << QStringList();
    }
    // Runs one range and scope against a fresh ledger and checks the whole answer: its size, the
    // type and value of each total, both counts, and the rows in order.
    void reportTotals()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, scope);
        QFETCH(QVariantMap, totals);
        QFETCH(qlonglong, confirmed);
        QFETCH(qlonglong, pending);
        QFETCH(QStringList, ids);
        auto db = ledger();
        // The end date comes before the start date here, with the scope between them. Both dates
        // have the same type, so swapping them would still compile.
        const QVariantMap report = OfflineStore::reportDataInDatabase(
            *db, optionalText(end), AccountingPeriodScope(scope), optionalText(start), kWs);
        // The 19 totals plus the rows, the flag for completeness and the two counts make 23.
        QCOMPARE(report.size(), 23);
        QVERIFY(report.value("transactions_complete").toBool());
        // A total missing from the expected map must be 0.0 and still a double, so a sum over no
        // rows may not come back as null or as an integer.
        for (const QString &key : kTotals) {
            QCOMPARE(report.value(key).typeId(), QMetaType::Double);
            QCOMPARE(report.value(key).toDouble(), totals.value(key, 0.0).toDouble());
        }
        QCOMPARE(report.value("total_transactions").typeId(), QMetaType::LongLong);
        QCOMPARE(report.value("total_transactions").toLongLong(), confirmed);
        QCOMPARE(report.value("pending_transactions").toLongLong(), pending);
        QStringList seen;
        for (const QVariant &row : report.value("transactions").toList())
            seen << row.toMap().value("id").toString();
        QCOMPARE(seen, ids);
    }

    // The report screen reads a kaldar, dollar, euro or lira row whose type is not exactly
    // "Deposit" as a withdrawal, as the transaction model does; the store's totals it shows give
    // the same figures as that reading of every row (withdrawals 90, not the exact 20).
    void reportScreenFiguresAgreeWithItsReadingOfTheRows()
    {
        auto db = ledger();
        const QString day = QStringLiteral("2026-03-14T10:00:00.000Z");
        // Confirmed kaldar rows that are not exactly "Deposit" are k1, k2 and k3: 20 + 30 + 40 =
        // 90. k4 is the only deposit, with 5, and k5 is pending, so its 300 counts nowhere.
        addTransaction(*db, "k1", day, "Withdrawal", "c-1", 20, "Kaldar", "Confirmed", 0, "p1");
        addTransaction(*db, "k2", day, "withdrawal", "c-1", 30, "Kaldar", "Confirmed", 0, "p1");
        addTransaction(*db, "k3", day, "deposit", "c-1", 40, "Kaldar", "Confirmed", 0, "p1");
        addTransaction(*db, "k4", day, "Deposit", "c-1", 5, "Kaldar", "Confirmed", 0, "p1");
        addTransaction(*db, "k5", day, "WITHDRAWAL", "c-1", 300, "Kaldar", "Pending", 0, "p1");
        // A lower-case rial deposit. Rial has no total for other types, so this 7 enters neither
        // the deposits nor the withdrawals.
        addTransaction(*db, "r1", day, "deposit", "c-1", 7, "Rial", "Confirmed", 0, "p1");
        // Starting on 14 March keeps the ledger's own rows out, among them the 5 kaldar of row
        // "h", which would otherwise double the deposits.
        const QVariantMap report = OfflineStore::reportDataInDatabase(
            *db, std::nullopt, AccountingPeriodScope::current, QStringLiteral("2026-03-14"), kWs);
        ReportsState::Sources sources;
        // Answers any request with the report made above, whatever dates, scope or limit are asked
        // for. The captured copy lives in the lambda and not in the coroutine, so the source must
        // outlive the load that awaits it.
        sources.reportsData = [report](std::optional<QString>, std::optional<QString>,
                                     AccountingPeriodScope,
                                     std::optional<int>) -> QCoro::Task<Reply<ReportData>> {
            co_return Reply<ReportData>::agreed(ReportData::fromApiResponse(report));
        };
        ReportsState state(sources, false);
        awaitTask(state.loadReportsData());
        QVERIFY(state.reportData());
        QVERIFY(state.reportData()->transactionsComplete);
        // The second reading, made from the parsed rows and not from the totals: confirmed kaldar
        // rows go to deposits when the model says Deposit, and to withdrawals otherwise.
        double deposits = 0, withdrawals = 0;
        for (const Transaction &t : state.reportData()->transactions) {
            if (t.status != Status::Confirmed || t.senderCurrency != Currency::Kaldar)
                continue;
            (t.type == TransactionType::Deposit ? deposits : withdrawals) += t.senderAmount;
        }
        const ReportsState::Figures kaldar = state.figures(QStringLiteral("کلدار"));
        QCOMPARE(kaldar.withdrawals, withdrawals);
        QCOMPARE(kaldar.deposits, deposits);
        // Fixed numbers besides the comparison with the sum above, so an error shared by both
        // readings is noticed too. The net is 5 - 90 = -85.
        QCOMPARE(kaldar.withdrawals, 90.0);
        QCOMPARE(kaldar.net, -85.0);
        // Bank toman keeps the store's exact totals, as the screen takes them from the store.
        QCOMPARE(state.figures(QStringLiteral("تومان بانکی")).deposits, 0.0);
        QCOMPARE(state.figures(QStringLiteral("تومان بانکی")).withdrawals, 0.0);
    }

    // A limited read gives the newest rows, in the full read's order, and totals over all.
    void reportRowsComeInPages_data()
    {
        // The store has eight matching rows, so the limits sit just below, at and above that
        // number. Reaching the end exactly, with 8, already counts as complete; a limit of 0 gives
        // no rows but still the totals.
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("complete");
        const QStringList all{"e", "g", "c", "b", "h", "a", "t2", "t1"};
        QTest::newRow("first rows") << 2 << all.mid(0, 2) << false;
        QTest::newRow("one short of all, cut between rows of one instant")
            << 7 << all.mid(0, 7) << false;
        QTest::newRow("exactly all") << 8 << all << true;
        QTest::newRow("more than all") << 50 << all << true;
        QTest::newRow("none") << 0 << QStringList() << false;
    }
    void reportRowsComeInPages()
    {
        QFETCH(int, limit);
        QFETCH(QStringList, ids);
        QFETCH(bool, complete);
        // t2 is inserted before t1 and both share date and recording stamp, so an order by latest
        // insertion would put t1 first. Only the descending id gives the expected order, and a
        // limit of 7 cuts between them.
        auto db = ledger();
        // Two rows of one instant: the newer id first, on every read.
        addTransaction(*db, "t2", "2026-03-01T00:00:00.000Z", "Deposit", "c-1", 1, "Euro",
                       "Confirmed", 0, "p1");
        addTransaction(*db, "t1", "2026-03-01T00:00:00.000Z", "Deposit", "c-1", 2, "Euro",
                       "Confirmed", 0, "p1");
        const QVariantMap all = OfflineStore::reportDataInDatabase(
            *db, std::nullopt, AccountingPeriodScope::current, std::nullopt, kWs);
        QStringList allIds;
        for (const QVariant &row : all.value("transactions").toList())
            allIds << row.toMap().value("id").toString();
        // The outer parentheses keep the commas inside the braces from being read as further
        // arguments of the macro.
        QCOMPARE(allIds, (QStringList{"e", "g", "c", "b", "h", "a", "t2", "t1"}));

        const QVariantMap page = OfflineStore::reportDataInDatabase(
            *db, std::nullopt, AccountingPeriodScope::current, std::nullopt, kWs, limit);
        QStringList seen;
        for (const QVariant &row : page.value("transactions").toList())
            seen << row.toMap().value("id").toString();
        QCOMPARE(seen, ids);
        QCOMPARE(page.value("transactions_complete").toBool(), complete);
        // The limit may shorten the rows but never the sums: each total of the page must equal
        // that of the full read, even for a limit of 0.
        for (const QString &key : kTotals)
            QCOMPARE(page.value(key), all.value(key));
        // 1 + 2 from the two added rows. The 300 euro of row "c" are pending and stay out.
        QCOMPARE(page.value("total_deposit_euro").toDouble(), 3.0);
        QCOMPARE(page.value("total_transactions"), all.value("total_transactions"));
        QCOMPARE(page.value("pending_transactions"), all.value("pending_transactions"));
    }

    void reportRowsCarryNames()
    {
        auto db = ledger();
        const QVariantMap report = OfflineStore::reportDataInDatabase(
            *db, QString("2026-03-10"), AccountingPeriodScope::current, QString("2026-03-10"), kWs);
        // The day's rows are "h" and then "a", newest first, so the last one is the withdrawal
        // that has a receiver amount.
        const QVariantMap row = report.value("transactions").toList().last().toMap();
        QCOMPARE(row.value("tx_id").toString(), QString("a"));
        QCOMPARE(row.value("sender_name").toString(), QString("Karim"));
        QCOMPARE(row.value("sender_father_name").toString(), QString("Rahim"));
        QCOMPARE(row.value("receiver_name").toString(), QString("Nadia"));
        // Nadia has no father's name, yet the key must be present, so a reader can tell a null
        // name from a column that was not read.
        QVERIFY(row.contains("receiver_father_name"));
        QCOMPARE(row.value("receiver_amount").toDouble(), 9000.0);
        QCOMPARE(row.size(), 26 + 5);
    }

    // Covers the two separate complaints, wrong format and impossible date, and checks that each
    // names the argument at fault. The 29 February case is given with blanks, and the message must
    // quote it trimmed.
    void reportDatesAreChecked_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("message");
        QTest::newRow("30 February")
            << "2026-02-30" << QString()
            << R"(Invalid argument (startDate): is not a valid date: "2026-02-30")";
        QTest::newRow("29 February of a common year")
            << QString() << " 2026-02-29 "
            << R"(Invalid argument (endDate): is not a valid date: "2026-02-29")";
        QTest::newRow("no leading zeros")
            << "2026-3-5" << QString()
            << R"(Invalid argument (startDate): must use yyyy-MM-dd: "2026-3-5")";
        QTest::newRow("date with time")
            << QString() << "2026-03-05T00:00"
            << R"(Invalid argument (endDate): must use yyyy-MM-dd: "2026-03-05T00:00")";
        QTest::newRow("start after end") << "2026-03-06"
                                         << "2026-03-05"
                                         << "startDate must not be after endDate";
    }
    void reportDatesAreChecked()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, message);
        auto db = ledger();
        try {
            OfflineStore::reportDataInDatabase(
                *db, optionalText(end), AccountingPeriodScope::current, optionalText(start), kWs);
            // Marks the test as failed and leaves it, so a call that accepts the bad dates can't
            // slip through without an exception. Exceptions of another type are not caught here.
            QFAIL("accepted");
        } catch (const std::invalid_argument &e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
    }

    // A movement recorded at 23:00 Kabul time (18:30 UTC) counts today until Kabul midnight.
    void activitySummaryFollowsTheKabulDay_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<qlonglong>("confirmedToday");
        QTest::newRow("23:59:59 in Kabul")
            << QDateTime(QDate(2026, 3, 10), QTime(19, 29, 59), Qt::UTC) << 2LL;
        QTest::newRow("Kabul midnight")
            << QDateTime(QDate(2026, 3, 10), QTime(19, 30), Qt::UTC) << 0LL;
        // Row "x" is stamped 23 hours after this moment and still counts, since the whole calendar
        // day is taken and not just the time up to now.
        QTest::newRow("first instant of the Kabul day")
            << QDateTime(QDate(2026, 3, 9), QTime(19, 30), Qt::UTC) << 2LL;
        QTest::newRow("23:30 in Kabul the day before")
            << QDateTime(QDate(2026, 3, 9), QTime(19, 0), Qt::UTC) << 1LL;
    }
    void activitySummaryFollowsTheKabulDay()
    {
        QFETCH(QDateTime, now);
        QFETCH(qlonglong, confirmedToday);
        // The clock must be set before the summary is asked for, because the Kabul day is worked
        // out from it.
        m_clock->setNow(now);
        auto db = TestDatabase::memoryDb();
        db->executeScript("INSERT INTO workspace VALUES ('ws-1', 'A', NULL, 'x', 'x');");
        // The transaction's own date plays no part; the recording stamp does.
        addTransaction(*db, "x", "2026-01-01T00:00:00.000Z", "Deposit", "c-1", 1, "Dollar",
                       "Confirmed", 0, {}, "2026-03-10T18:30:00.000Z");
        // Recorded at the first instant of 10 March in Kabul, so it belongs to that day together
        // with "x".
        addTransaction(*db, "v", "2026-03-10T00:00:00.000Z", "Deposit", "c-1", 1, "Dollar",
                       "Confirmed", 0, {}, "2026-03-09T19:30:00.000Z");
        // One millisecond earlier than "v", hence still 9 March in Kabul. This is the single row
        // counted when the clock stands at 19:00 UTC on the 9th.
        addTransaction(*db, "w", "2026-03-10T00:00:00.000Z", "Deposit", "c-1", 1, "Dollar",
                       "Confirmed", 0, {}, "2026-03-09T19:29:59.999Z");
        // Pending rows are counted whatever their age: this one was recorded a month before and is
        // the 1 expected in all four cases.
        addTransaction(*db, "p", "2026-02-10T00:00:00.000Z", "Deposit", "c-1", 1, "Dollar",
                       "Pending", 0, {}, "2026-02-10T00:00:00.000Z");
        // Voided, like the confirmed row after it. The first would make the pending count 2 and
        // the second would raise today's count if voided rows were not left out.
        addTransaction(*db, "q", "2026-03-10T00:00:00.000Z", "Deposit", "c-1", 1, "Dollar",
                       "Pending", 0, {}, "2026-03-10T10:00:00.000Z", true);
        addTransaction(*db, "r", "2026-03-10T00:00:00.000Z", "Deposit", "c-1", 1, "Dollar",
                       "Confirmed", 0, {}, "2026-03-10T10:00:00.000Z", true);
        const QVariantMap summary = OfflineStore::dashboardActivitySummaryInDatabase(*db, kWs);
        QCOMPARE(summary.size(), 2);
        QCOMPARE(summary.value("confirmed_today").toLongLong(), confirmedToday);
        QCOMPARE(summary.value("pending_transactions").typeId(), QMetaType::LongLong);
        QCOMPARE(summary.value("pending_transactions").toLongLong(), 1);
    }

    // The public operations resolve the signed-in workspace first.
    void publicOperationsUseTheSignedInWorkspace()
    {
        TestDatabase fixture;
        // The preferences live in the fixture's own directory, declared after it, so they are
        // destroyed before the directory's owner.
        PreferenceStore prefs(fixture.dirs().root() + "/prefs.ini");
        PreferenceStore::setInstance(&prefs);
        DeviceIdentityService::resetForTesting();
        // The stored accountant's id is what ties the public calls to ws-1; no workspace is passed
        // to them below.
        prefs.setValue("accountant", R"({"id": "ws-1", "full_name": "Ahmad"})");
        std::shared_ptr<LocalDatabase> database = fixture.open();
        fixture.wait(database->transaction([](Db &t) {
            t.executeScript("INSERT INTO workspace VALUES ('ws-1', 'A', NULL, 'x', 'x');");
            addTransaction(t, "a", "2026-03-21T05:00:00.000Z", "Deposit", "c-1", 10, "Dollar",
                           "Confirmed", 0, {}, "2026-03-21T05:00:00.000Z");
        }));
        const QVariantMap summary = fixture.wait(OfflineStore::dashboardActivitySummary());
        // Holds because the fake clock's starting time falls on 21 March 2026 in Kabul, the day
        // this row was recorded. Changing that start means changing the row.
        QCOMPARE(summary.value("confirmed_today").toLongLong(), 1);
        // The row has no link to a period, and scope all must count it nevertheless.
        const QVariantMap report = fixture.wait(OfflineStore::reportData(
            QString("2026-03-21"), std::nullopt, AccountingPeriodScope::all));
        QCOMPARE(report.value("total_deposit_dollar").toDouble(), 10.0);
        bool refused = false;
        try {
            // Month 13 must be refused through the public call too, with the exception travelling
            // through the awaited task to the caller.
            fixture.wait(OfflineStore::reportData(QString("2026-13-01"), std::nullopt));
        } catch (const std::invalid_argument &) {
            refused = true;
        }
        QVERIFY(refused);
        // The object is local to this test, so the shared pointer has to be cleared before it goes
        // out of scope.
        PreferenceStore::setInstance(nullptr);
        DeviceIdentityService::resetForTesting();
    }
};

QTEST_GUILESS_MAIN(tst_OfflineStoreReports)
#include "tst_offline_store_reports.moc"
