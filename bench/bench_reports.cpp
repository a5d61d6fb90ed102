// The period report against its floor, on one encrypted file with 100,000 transactions of
// 1,000 clients (every currency, deposits and withdrawals, one in ten pending); with --large
// 1,000,000 transactions of 10,000 clients (--cache=FILE keeps that seeded file between runs):
//   BM_ReportFloor     the same totals per currency and the same rows, in the same order, read
//                      with raw prepared statements into plain structs;
//   BM_ReportData      OfflineStore.reportData as the report screen asks for it: the totals and
//                      the first rows;
//   BM_ReportScreen    the report screen's state loading through the API client until its
//                      totals and first rows are there to draw;
//   BM_ReportAllRows   OfflineStore.reportData with every row, as the PDF export reads it.
// The ratios to the floor are printed after the runs.
#include "bench_wait.h"
#include "ledger/offline_store.h"
#include "local/device_identity_service.h"
#include "local/local_database.h"
#include "platform/preference_store.h"
#include "providers/reports_state.h"
#include "seeding.h"
#include "support/test_database.h"
#include "utils/iso_date_time.h"
#include "utils/json_codec.h"
#include "utils/uuid.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// These three sizes are not constants because main changes them from the command line. They must
// be settled before seed runs and before the benchmarks are registered, since the row checks and
// the iteration count read them.
int kClients = 1000;
int kTransactions = 100000;
int kIterations = 5;
const QString kWs = QStringLiteral("bench-reports");

// Members are destroyed in reverse order, so the open database handle goes first, then the
// preferences, and last the TestDatabase under whose root the preference file lives. Keep that
// order when adding a member.
struct Environment
{
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<PreferenceStore> prefs;
    std::shared_ptr<LocalDatabase> db;
};

// The benchmark functions receive nothing but a benchmark::State, so they reach the database
// through this pointer. It points to a local of main and is set before seed is called.
Environment *env = nullptr;

// Lets plain functions use the coroutine interfaces: it hands the task over and gives back its
// result, so the time a benchmark spends here is part of its measurement.
template <typename T> auto wait(QCoro::Task<T> task)
{
    return BenchWait::run(std::move(task));
}

// Fills the workspace from the running number n alone, apart from the ids and the stamps, so two
// seedings of one size have the same totals. All rows go in through one transaction, which avoids
// a commit per row.
void seed()
{
    auto job = [](Db &db) {
        db.transaction([](Db &t) {
            // The inserts below leave the stored totals behind, so main has to close and reopen
            // the database after seeding before a report is read.
            BenchSeeding::stopKeepingTotals(t);
            // All rows share this one stamp as created_at, so it cannot decide the order of the
            // report; the date_time values, a minute apart, do.
            const QString stamp = IsoDateTime::nowStamp();
            t.execute("INSERT OR IGNORE INTO workspace (ws_id, display_name, phone, created_at, "
                      "updated_at) VALUES (?, 'Bench', '0700000034', ?, ?)",
                      {kWs, stamp, stamp});
            SqlStatement client = t.prepare(
                "INSERT INTO client (client_id, ws_id, full_name, phone_number, rev, created_at, "
                "updated_at, current_period_id, username, username_generated) VALUES "
                "(?, ?, ?, ?, 1, ?, ?, ?, ?, 1)");
            SqlStatement period =
                t.prepare("INSERT INTO client_account_period (period_id, ws_id, client_id, status, "
                          "opened_at, created_at, updated_at) VALUES (?, ?, ?, 'Active', ?, ?, ?)");
            QStringList ids;
            for (int i = 0; i < kClients; ++i) {
                // The number is padded to five digits, so client 7 becomes c00007. Ids keep the
                // same width up to 100,000 clients.
                const QString id = QStringLiteral("c%1").arg(i, 5, 10, QLatin1Char('0'));
                // The transaction loop builds this same text again for its link rows. If the two
                // spellings differ, the joins on the period find nothing and the transactions drop
                // out of the reports.
                const QString periodId = "period:" + id + ":initial";
                client.execute({id, kWs, QStringLiteral("Client %1").arg(i),
                                QStringLiteral("07%1").arg(i, 8, 10, QLatin1Char('0')), stamp,
                                stamp, periodId, QStringLiteral("VM00%1").arg(8000000000LL + i)});
                period.execute({periodId, kWs, id, stamp, stamp, stamp});
                ids << id;
            }
            // No receiver_id is given, so the receiver's side of the reports joins to no client
            // and its names stay empty.
            SqlStatement tx = t.prepare(
                "INSERT INTO \"transaction\" (tx_id, ws_id, date_time, type, sender_id, "
                "receiver_type, sender_amount, sender_currency, commission_amount, status, "
                "is_confirmed, rev, created_at, updated_at, money_route) VALUES "
                "(?, ?, ?, ?, ?, 'Other', ?, ?, ?, ?, ?, 1, ?, ?, 'Safe')");
            // Both floor queries use an inner join on the 'Primary' link, so a transaction needs
            // exactly one such row: without it the transaction is missing, with two it is counted
            // twice.
            SqlStatement link = t.prepare(
                "INSERT INTO transaction_client_period (association_id, ws_id, tx_id, client_id, "
                "period_id, role, created_at) VALUES (?, ?, ?, ?, ?, 'Primary', ?)");
            const QStringList currencies = {"Rial",   "ChequeToman", "Afghani", "Dollar",
                                            "Kaldar", "Euro",        "Lira"};
            // Example for n = 29: client c00029, 00:29 UTC on 1 January 2025, a withdrawal (29 % 3
            // = 2) of 39 in ChequeToman (29 % 7 = 1), commission 4, pending (29 % 10 = 9).
            for (int n = 0; n < kTransactions; ++n) {
                const QString client = ids[n % kClients];
                // The client counts in use are multiples of ten, so pending transactions fall to
                // the clients whose number ends in 9. Each of them carries a commission of 4 (n %
                // 5), so a commission total that ignored the status would come out too high.
                const bool pending = n % 10 == 9;
                const QString id = Uuid::v7();
                // One minute per transaction gives each a distinct date_time, which makes the
                // newest-first order unambiguous. At 100,000 transactions the last one is at 10:39
                // UTC on 11 March 2025.
                const QString date = IsoDateTime::toUtcStamp(
                    QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).addSecs(n * 60));
                tx.execute({id, kWs, date, n % 3 == 2 ? "Withdrawal" : "Deposit", client,
                            10.0 + n % 500, currencies[n % 7], double(n % 5),
                            pending ? "Pending" : "Confirmed", pending ? 0 : 1, stamp, stamp});
                link.execute({"assoc:" + id, kWs, id, client, "period:" + client + ":initial", stamp});
            }
        });
    };
    wait(env->db->withDb(std::move(job)));
}

// One report row as plain values: every column of the transaction and the four names.
struct FloorRow
{
    // The fields stand in the order of the select list in floorReport, which fills them by
    // position. A NULL text becomes a null QString, and a NULL number becomes 0.
    QString txId, wsId, dateTime, type, senderId, receiverId, receiverType, customReceiverName;
    double senderAmount = 0;
    QString senderCurrency;
    double receiverAmount = 0;
    QString receiverCurrency;
    double commissionAmount = 0;
    QString receiverPhoneNumber, note, status;
    qint64 isConfirmed = 0;
    QString correctsTxId, voidedAt;
    qint64 rev = 0;
    QString createdAt, updatedAt, deletedAt, moneyRoute, transferGroupId;
    qint64 transferLeg = 0;
    QString senderName, senderFatherName, receiverName, receiverFatherName;
};

struct FloorReport
{
    // Slots 0 to 13 hold deposit and withdrawal for seven currencies, at 2 * currency + type:
    // Kaldar is currency 3, so its withdrawals are in slot 7. Slot 14 is the commission, 15 the
    // confirmed count and 16 the pending count.
    double totals[17] = {};
    std::vector<FloorRow> rows;
};

QString textAt(sqlite3_stmt *statement, int column)
{
    // The text is asked for before its byte count, so that the count belongs to the UTF-8 form.
    // SQLite owns the buffer and may reuse it at the next step, hence the copy into a QString.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

// Shared condition of the totals: live, unvoided transactions whose primary link leads to an
// active period. The rows query below repeats it in its own form, and the two must select the same
// transactions.
constexpr const char *kFloorFrom =
    " FROM \"transaction\" t JOIN transaction_client_period l ON l.tx_id = t.tx_id AND l.ws_id = "
    "t.ws_id AND l.role = 'Primary' JOIN client_account_period p ON p.period_id = l.period_id "
    "AND p.ws_id = t.ws_id WHERE t.ws_id = ?1 AND t.deleted_at IS NULL AND t.voided_at IS NULL "
    "AND p.status = 'Active'";

// The floor: the current periods' totals and rows, newest first, through sqlite3 itself, the
// rows in the store's own plan (the recent-rows index walked backwards, no sort).
FloorReport floorReport(Db &db)
{
    FloorReport report;
    // Bound below with SQLITE_STATIC, which tells SQLite not to copy it, so this array has to
    // outlive both statements.
    const QByteArray ws = kWs.toUtf8();
    QByteArray totals = "SELECT ";
    // The order of currencies, and of types within them, sets the slots of the totals.
    // reportsAgree walks its own list in the same order, so a change here needs the same change
    // there.
    for (const char *currency : {"Afghani", "Rial", "ChequeToman", "Kaldar", "Dollar", "Euro", "Lira"}) {
        // Each sum ends in a comma, which is why the commission can follow directly. The type is
        // lowered before the comparison because the seeded values are "Deposit" and "Withdrawal".
        for (const char *type : {"deposit", "withdrawal"})
            totals += QByteArray("SUM(CASE WHEN t.status = 'Confirmed' AND LOWER(t.type) = '") + type
                      + "' AND t.sender_currency = '" + currency
                      + "' THEN t.sender_amount ELSE 0 END), ";
    }
    // A comparison yields 1 or 0 in SQLite, so summing it counts the matching rows. The commission
    // is summed over all currencies together.
    totals += "SUM(CASE WHEN t.status = 'Confirmed' THEN t.commission_amount ELSE 0 END), "
              "SUM(t.status = 'Confirmed'), SUM(t.status = 'Pending')";
    totals += kFloorFrom;
    sqlite3 *handle = db.nativeHandle();
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(handle, totals.constData(), -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, ws.constData(), int(ws.size()), SQLITE_STATIC);
    // An aggregate without GROUP BY gives one row even when nothing matches; its sums are then
    // NULL and read as 0.
    if (sqlite3_step(statement) == SQLITE_ROW) {
        // The two counts are read as doubles too, which hold whole numbers of this size exactly;
        // reportsAgree turns them back into integers.
        for (int i = 0; i < 17; ++i)
            report.totals[i] = sqlite3_column_double(statement, i);
    }
    sqlite3_finalize(statement);

    // CROSS JOIN makes SQLite keep the transaction table as the outer loop, and the unary plus
    // keeps deleted_at from being used to choose an index. Without them the planner could pick
    // another path and have to sort the rows. The LEFT JOINs keep transactions whose sender or
    // receiver has no client row.
    const QByteArray rows =
        QByteArray("SELECT t.tx_id, t.ws_id, t.date_time, t.type, t.sender_id, t.receiver_id, "
                   "t.receiver_type, t.custom_receiver_name, t.sender_amount, t.sender_currency, "
                   "t.receiver_amount, t.receiver_currency, t.commission_amount, "
                   "t.receiver_phone_number, t.note, t.status, t.is_confirmed, t.corrects_tx_id, "
                   "t.voided_at, t.rev, t.created_at, t.updated_at, t.deleted_at, t.money_route, "
                   "t.transfer_group_id, t.transfer_leg, s.full_name, s.father_name, r.full_name, "
                   "r.father_name FROM \"transaction\" t CROSS JOIN transaction_client_period l ON "
                   "l.tx_id = t.tx_id AND l.ws_id = t.ws_id AND l.role = 'Primary' JOIN "
                   "client_account_period p ON p.period_id = l.period_id AND p.ws_id = t.ws_id "
                   "LEFT JOIN client s ON s.client_id = t.sender_id AND s.ws_id = t.ws_id "
                   "LEFT JOIN client r ON r.client_id = t.receiver_id AND r.ws_id = t.ws_id "
                   "WHERE t.ws_id = ?1 AND +t.deleted_at IS NULL AND t.voided_at IS NULL AND "
                   "p.status = 'Active' ORDER BY t.date_time DESC, t.created_at DESC, t.tx_id DESC");
    // The statement variable is used again, which is possible because the totals statement was
    // finalized first.
    sqlite3_prepare_v2(handle, rows.constData(), -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, ws.constData(), int(ws.size()), SQLITE_STATIC);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        FloorRow row;
        // Columns are read by position, 30 in all, so a column added to the select list needs its
        // read at the same place; otherwise all later fields shift by one.
        int c = 0;
        row.txId = textAt(statement, c++);
        row.wsId = textAt(statement, c++);
        row.dateTime = textAt(statement, c++);
        row.type = textAt(statement, c++);
        row.senderId = textAt(statement, c++);
        row.receiverId = textAt(statement, c++);
        row.receiverType = textAt(statement, c++);
        row.customReceiverName = textAt(statement, c++);
        row.senderAmount = sqlite3_column_double(statement, c++);
        row.senderCurrency = textAt(statement, c++);
        row.receiverAmount = sqlite3_column_double(statement, c++);
        row.receiverCurrency = textAt(statement, c++);
        row.commissionAmount = sqlite3_column_double(statement, c++);
        row.receiverPhoneNumber = textAt(statement, c++);
        row.note = textAt(statement, c++);
        row.status = textAt(statement, c++);
        row.isConfirmed = sqlite3_column_int64(statement, c++);
        row.correctsTxId = textAt(statement, c++);
        row.voidedAt = textAt(statement, c++);
        row.rev = sqlite3_column_int64(statement, c++);
        row.createdAt = textAt(statement, c++);
        row.updatedAt = textAt(statement, c++);
        row.deletedAt = textAt(statement, c++);
        row.moneyRoute = textAt(statement, c++);
        row.transferGroupId = textAt(statement, c++);
        row.transferLeg = sqlite3_column_int64(statement, c++);
        row.senderName = textAt(statement, c++);
        row.senderFatherName = textAt(statement, c++);
        row.receiverName = textAt(statement, c++);
        row.receiverFatherName = textAt(statement, c++);
        report.rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return report;
}

// The timing covers the totals, all rows, the hand-over to the database and the release of the row
// structs, as these all happen inside the loop.
void BM_ReportFloor(benchmark::State &state)
{
    for (auto _ : state) {
        auto job = [](Db &db) { return floorReport(db); };
        const FloorReport report = wait(env->db->read(std::move(job)));
        // All seeded transactions are live and in an active period, so a smaller count means the
        // query lost rows and the time would not be a fair floor.
        if (int(report.rows.size()) != kTransactions)
            state.SkipWithError("the floor did not read every transaction");
        benchmark::DoNotOptimize(report.totals);
    }
}

// Asks for no more than kFirstRows rows, so the check needs a seed with at least that many
// transactions.
void BM_ReportData(benchmark::State &state)
{
    for (auto _ : state) {
        const QVariantMap report = wait(OfflineStore::reportData(
            std::nullopt, std::nullopt, AccountingPeriodScope::current, ReportsState::kFirstRows));
        if (report.value("transactions").toList().size() != ReportsState::kFirstRows)
            state.SkipWithError("the report did not read its first rows");
        benchmark::DoNotOptimize(report);
    }
}

// Leaving out the row limit makes the store return all rows, which the check holds against the
// seeded count.
void BM_ReportAllRows(benchmark::State &state)
{
    for (auto _ : state) {
        const QVariantMap report = wait(
            OfflineStore::reportData(std::nullopt, std::nullopt, AccountingPeriodScope::current));
        if (report.value("transactions").toList().size() != kTransactions)
            state.SkipWithError("the report did not read every transaction");
        benchmark::DoNotOptimize(report);
    }
}

void BM_ReportScreen(benchmark::State &state)
{
    for (auto _ : state) {
        // A new state object per iteration keeps one load from finding the result of the one
        // before.
        ReportsState report(ReportsState::Sources::standard(), false);
        wait(report.loadReportsData());
        // The screen holds just its first rows, so completeness is judged by the counts:
        // totalTransactions leaves out the pending ones, and 90,000 + 10,000 must give the 100,000
        // seeded.
        if (!report.reportData() || report.reportData()->transactions.isEmpty()
            || report.reportData()->totalTransactions + report.reportData()->pendingTransactions
                   != kTransactions)
            state.SkipWithError("the report did not load");
        benchmark::DoNotOptimize(report.totalCommission());
    }
}

// The floor and the store agree on every total and on the order of the first rows.
bool reportsAgree()
{
    auto job = [](Db &db) { return floorReport(db); };
    const FloorReport floor = wait(env->db->read(std::move(job)));
    const QVariantMap store = wait(OfflineStore::reportData(
        std::nullopt, std::nullopt, AccountingPeriodScope::current, ReportsState::kFirstRows));
    // Runs through the floor's slots in step with the two loops. For cheque_toman and deposit it
    // stands at 4, and the store's key is total_deposit_cheque_toman.
    int i = 0;
    for (const char *currency : {"afghani", "rial", "cheque_toman", "kaldar", "dollar", "euro", "lira"}) {
        for (const char *type : {"deposit", "withdrawal"}) {
            const double mine =
                store.value(QStringLiteral("total_%1_%2").arg(QLatin1String(type), QLatin1String(currency)))
                    .toDouble();
            if (std::abs(mine - floor.totals[i++]) > 1e-6)
                return false;
        }
    }
    // The key names afghani, but the value is held against slot 14, the commission of confirmed
    // transactions in all currencies.
    if (std::abs(store.value("total_commission_afghani").toDouble() - floor.totals[14]) > 1e-6
        || store.value("total_transactions").toLongLong() != qint64(floor.totals[15])
        || store.value("pending_transactions").toLongLong() != qint64(floor.totals[16]))
        return false;
    const QVariantList rows = store.value("transactions").toList();
    // Comparing ids position by position checks the order as well as the content. The bound is
    // tested first so that a longer store list fails instead of reading past the floor's rows.
    for (int n = 0; n < rows.size(); ++n) {
        if (n >= int(floor.rows.size()) || rows[n].toMap().value("tx_id").toString() != floor.rows[n].txId)
            return false;
    }
    return true;
}

// Shows whether the rows still come out of an index in order: a sort would appear as a temporary
// B-tree for ORDER BY. The statement is a written-out copy, so it has to follow changes to the
// store's query.
void printPlans()
{
    auto job = [](Db &db) {
        QStringList lines;
        // The store's first rows, as it asks for them.
        const QString sql = QStringLiteral(
            "EXPLAIN QUERY PLAN SELECT t.* FROM \"transaction\" t CROSS JOIN "
            "transaction_client_period l ON l.tx_id = t.tx_id AND l.ws_id = t.ws_id AND l.role = "
            "'Primary' JOIN client_account_period p ON p.period_id = l.period_id AND p.ws_id = "
            "t.ws_id LEFT JOIN client s ON s.client_id = t.sender_id AND s.ws_id = t.ws_id WHERE "
            "t.ws_id = ? AND +t.deleted_at IS NULL AND t.voided_at IS NULL AND p.status = 'Active' "
            "ORDER BY t.date_time DESC, t.created_at DESC, t.tx_id DESC LIMIT 51");
        for (const QVariantMap &row : db.query(sql, {kWs}))
            lines << row.value("detail").toString();
        return lines;
    };
    for (const QString &line : wait(env->db->read(std::move(job))))
        std::fprintf(stderr, "  first rows plan: %s\n", qPrintable(line));
}

// Prints the usual console table and also keeps the mean time per iteration under each benchmark's
// name, from which main works out the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> seconds;
    // The process's CPU time per iteration (every thread: the store works on its own thread).
    std::map<std::string, double> cpuSeconds;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // The function name is the registered name without the suffixes for iterations and
            // time type that the console shows, so main can look it up as plain "BM_ReportFloor".
            const std::string name = run.run_name.function_name;
            // The library accumulates seconds over all iterations: 2 s over 5 iterations is stored
            // as 0.4. A second run under the same name replaces the first.
            seconds[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
            cpuSeconds[name] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Takes the library's own flags out of argv, so the loop below sees what is left.
    benchmark::Initialize(&argc, argv);
    QString cacheFile;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // Keeps 100 transactions per client, as in the default size, and runs fewer iterations
        // because each takes longer.
        if (arg == "--large") {
            kClients = 10000;
            kTransactions = 1000000;
            kIterations = 3;
        } else if (arg == "--quick") { // proves the program runs through; its ratios mean little
            kClients = 20;
            kTransactions = 400;
            kIterations = 1;
        } else if (arg.startsWith("--cache=")) {
            // Skips the 8 characters of "--cache=". The file should come from a run of the same
            // size, because the benchmarks compare their row counts with kTransactions.
            cacheFile = arg.mid(8);
        }
    }

    Environment environment;
    env = &environment;
    environment.database = std::make_unique<TestDatabase>();
    environment.prefs =
        std::make_unique<PreferenceStore>(environment.database->dirs().root() + "/prefs.ini");
    // The store is installed as a plain pointer while the environment owns it, so it is taken out
    // again at the end of main, before the environment is destroyed.
    PreferenceStore::setInstance(environment.prefs.get());
    DeviceIdentityService::resetForTesting();
    // A fixed key for the synthetic bench data, so that a cached file opens again.
    environment.database->secureStore().entries.insert(LocalDatabase::masterKeyName(),
                                                       QStringLiteral("bench-only-synthetic-data"));
    // reportData is called without a workspace, so the record of the accountant in the preferences
    // carries the id under which the rows are seeded.
    const QVariantMap record{{"id", kWs}, {"full_name", "Bench"}, {"phone_number", "0700000034"}};
    environment.prefs->setValue("accountant", QString::fromUtf8(JsonCodec::encode(record)));
    // The key must equal the entry put into the secure store above. Either way environment.db is
    // used next, by seed or by printPlans, so it has to be open after this call.
    const bool reused = BenchSeeding::openFromCache(*environment.database, environment.db, cacheFile,
                                                    QStringLiteral("bench-only-synthetic-data"));
    if (reused) {
        std::fprintf(stderr, "Using the seeded file %s\n", qPrintable(cacheFile));
    } else {
        std::fprintf(stderr, "Seeding %d clients and %d transactions...\n", kClients, kTransactions);
        seed();
        // Opened again, the file gets its totals summed from the rows.
        environment.db.reset();
        environment.database->forget();
        environment.db = wait(LocalDatabase::open());
        // The copy is made after the reopening, so the cached file already contains the summed
        // totals. The database is closed around it so that no connection is writing to the file,
        // and opened again for the runs.
        if (!cacheFile.isEmpty()) {
            environment.db.reset();
            environment.database->forget();
            // QFile::copy does not overwrite, so an older cache file has to go first.
            QFile::remove(cacheFile);
            QFile::copy(environment.database->path(), cacheFile);
            environment.db = environment.database->open();
        }
    }
    printPlans();
    // Ratios mean something only when both sides compute the same report, so a mismatch ends the
    // program before anything is timed.
    if (!reportsAgree()) {
        std::fprintf(stderr, "The report and its floor disagree.\n");
        return 1;
    }

    // The iteration count is fixed instead of being chosen by the library. Real time and process
    // CPU time are used because the work happens on the store's thread, and the CPU time of the
    // calling thread alone would miss it.
    for (auto [name, fn] : {std::pair{"BM_ReportFloor", &BM_ReportFloor},
                            std::pair{"BM_ReportData", &BM_ReportData},
                            std::pair{"BM_ReportScreen", &BM_ReportScreen},
                            std::pair{"BM_ReportAllRows", &BM_ReportAllRows}})
        benchmark::RegisterBenchmark(name, fn)
            ->Iterations(kIterations)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Looking up a name that did not run, for example one left out by a benchmark filter, gives 0.
    // The ratio functions then return 0 instead of dividing by it.
    const double floor = reporter.seconds["BM_ReportFloor"];
    const double floorCpu = reporter.cpuSeconds["BM_ReportFloor"];
    const auto ratio = [&](const char *name) {
        return floor > 0 ? reporter.seconds[name] / floor : 0.0;
    };
    const auto cpuRatio = [&](const char *name) {
        return floorCpu > 0 ? reporter.cpuSeconds[name] / floorCpu : 0.0;
    };
    std::printf("\nPeriod report over %d transactions; raw floor (totals and every row into "
                "plain structs): %.0f ms (%.0f ms of process CPU time)\n",
                kTransactions, floor * 1000, floorCpu * 1000);
    // The floor reads all rows while this read stops at the first ones, so a ratio below 1 is
    // possible: 0.3 s against a floor of 0.4 s prints 0.75x.
    std::printf("(a) store report read (totals, first %d rows) / floor: %.2fx, by CPU time %.2fx "
                "(aim: at most 1.5x)\n",
                ReportsState::kFirstRows, ratio("BM_ReportData"), cpuRatio("BM_ReportData"));
    std::printf("(b) report screen with its totals and first rows / floor: %.2fx, by CPU time "
                "%.2fx (aim: at most 1.5x)\n",
                ratio("BM_ReportScreen"), cpuRatio("BM_ReportScreen"));
    std::printf("    store read of every row (the PDF export) / floor: %.2fx, by CPU time %.2fx\n",
                ratio("BM_ReportAllRows"), cpuRatio("BM_ReportAllRows"));

    PreferenceStore::setInstance(nullptr);
    env = nullptr;
    return 0;
}
