// How far the offline store stays from the database's own floor, on a real encrypted file in
// a temporary directory:
//   (a) createTransaction one by one, against the same row inserts (transaction, period link,
//       safe cash entry, outbox operation) as raw prepared statements, one transaction each;
//   (b) the balance list of 1,000 clients over 100,000 confirmed transactions, against one raw
//       grouped query that sums the same amounts per client and currency. The list reads the
//       totals the store keeps per client and currency, so its time follows the clients, not
//       the rows: its time is printed too (aim: at most 200 ms at 10,000 clients and 1,000,000
//       rows).
//   (c) what keeping those totals costs a write: the raw inserts of (a) against the same once the
//       totals' triggers are gone.
// The ratios are printed after the runs. With --large both run again over 10,000 clients and
// 1,000,000 transactions, to show how the cost grows; --cache=FILE keeps that seeded file
// between runs (it takes minutes to write).
#include "ledger/offline_store.h"
#include "local/device_identity_service.h"
#include "local/local_database.h"
#include "models/currency.h"
#include "platform/preference_store.h"
#include "raw_balances.h"
#include "security/client_password_hasher.h"
#include "seeding.h"
#include "support/test_database.h"
#include "utils/iso_date_time.h"
#include "utils/json_codec.h"
#include "utils/uuid.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace {

struct Scale
{
    int clients = 1000;
    int transactions = 100000;
    int balanceIterations = 10;
    int writeIterations = 300;
    // The raw grouped query takes seconds over a million rows: fewer runs of it suffice.
    int rawIterations = 10;
};
Scale scale;
const QString kWriteWs = QStringLiteral("bench-writes");
const QString kBalanceWs = QStringLiteral("bench-balances");

struct Environment
{
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<PreferenceStore> prefs;
    std::shared_ptr<LocalDatabase> db;
    QString sender;
};

Environment *env = nullptr;

template <typename T> auto wait(QCoro::Task<T> task)
{
    return TestDatabase::wait(std::move(task), 600000);
}

void signIn(const QString &wsId)
{
    const QVariantMap record{{"id", wsId}, {"full_name", "Bench"}, {"phone_number", "0700000034"}};
    env->prefs->setValue("accountant", QString::fromUtf8(JsonCodec::encode(record)));
}

QVariantMap depositForm(const QString &sender)
{
    return QVariantMap{{"type", "Deposit"},        {"sender_id", sender},
                       {"sender_name", "Sender"},  {"receiver_type", "Other"},
                       {"sender_amount", 125.0},   {"sender_currency", "Afghani"},
                       {"commission_amount", 0.0}, {"status", "Confirmed"},
                       {"locale_name", "fa"},      {"money_route", "Safe"}};
}

// 1,000 clients, each with its active period, and 100,000 confirmed rows linked as the store
// links them: deposits, withdrawals paid to another client, and internal transfers (two legs).
void seedBalances()
{
    auto job = [](Db &db) {
        db.transaction([](Db &t) {
            BenchSeeding::stopKeepingTotals(t);
            const QString stamp = IsoDateTime::nowStamp();
            t.execute("INSERT OR IGNORE INTO workspace (ws_id, display_name, phone, created_at, "
                      "updated_at) VALUES (?, 'Bench', '0700000034', ?, ?)",
                      {kBalanceWs, stamp, stamp});
            SqlStatement client = t.prepare(
                "INSERT INTO client (client_id, ws_id, full_name, phone_number, rev, created_at, "
                "updated_at, current_period_id, username, username_generated) VALUES "
                "(?, ?, ?, ?, 1, ?, ?, ?, ?, 1)");
            SqlStatement period =
                t.prepare("INSERT INTO client_account_period (period_id, ws_id, client_id, status, "
                          "opened_at, created_at, updated_at) VALUES (?, ?, ?, 'Active', ?, ?, ?)");
            QStringList ids;
            for (int i = 0; i < scale.clients; ++i) {
                const QString id = QStringLiteral("c%1").arg(i, 5, 10, QLatin1Char('0'));
                const QString periodId = "period:" + id + ":initial";
                client.execute({id, kBalanceWs, QStringLiteral("Client %1").arg(i),
                                QStringLiteral("07%1").arg(i, 8, 10, QLatin1Char('0')), stamp,
                                stamp, periodId, QStringLiteral("VM00%1").arg(8000000000LL + i)});
                period.execute({periodId, kBalanceWs, id, stamp, stamp, stamp});
                ids << id;
            }
            SqlStatement tx = t.prepare(
                "INSERT INTO \"transaction\" (tx_id, ws_id, date_time, type, sender_id, "
                "receiver_id, receiver_type, sender_amount, sender_currency, receiver_amount, "
                "receiver_currency, commission_amount, status, is_confirmed, rev, created_at, "
                "updated_at, money_route, transfer_group_id, transfer_leg) VALUES "
                "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 'Confirmed', 1, 1, ?, ?, ?, ?, ?)");
            SqlStatement link = t.prepare(
                "INSERT INTO transaction_client_period (association_id, ws_id, tx_id, client_id, "
                "period_id, role, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
            const QStringList currencies = {"Rial",   "ChequeToman", "Afghani", "Dollar",
                                            "Kaldar", "Euro",        "Lira"};
            auto linkRow = [&](const QString &txId, const QString &clientId, const QString &role) {
                link.execute({"assoc:" + txId + ":" + clientId + ":" + role, kBalanceWs, txId,
                              clientId, "period:" + clientId + ":initial", role, stamp});
            };
            int written = 0;
            for (int n = 0; written < scale.transactions; ++n) {
                const QString a = ids[n % scale.clients];
                const QString b = ids[(n * 7 + 3) % scale.clients];
                const QString currency = currencies[n % 7];
                const QString other = currencies[(n + 2) % 7];
                const double amount = 10 + n % 500;
                const QString date = IsoDateTime::toUtcStamp(
                    QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).addSecs(n * 60));
                const QString id = Uuid::v7();
                switch (n % 4) {
                case 0:
                case 1: // a deposit to the accountant
                    tx.execute({id, kBalanceWs, date, "Deposit", a, QVariant(), "Other", amount,
                                currency, QVariant(), QVariant(), stamp, stamp, "Safe", QVariant(),
                                QVariant()});
                    linkRow(id, a, "Primary");
                    ++written;
                    break;
                case 2: // a withdrawal paid to another client in another currency
                    tx.execute({id, kBalanceWs, date, "Withdrawal", a, b, "Client", amount,
                                currency, amount * 3, other, stamp, stamp, "External", QVariant(),
                                QVariant()});
                    linkRow(id, a, "Primary");
                    if (a != b)
                        linkRow(id, b, "Counterparty");
                    ++written;
                    break;
                default: { // an internal transfer: two legs
                    if (a == b)
                        continue;
                    const QString group = Uuid::v7();
                    const QString receiverLeg = Uuid::v7();
                    tx.execute({id, kBalanceWs, date, "Withdrawal", a, b, "Client", amount,
                                currency, amount * 2, other, stamp, stamp, "InternalTransfer",
                                group, "Sender"});
                    tx.execute({receiverLeg, kBalanceWs, date, "Deposit", b, a, "Client",
                                amount * 2, other, QVariant(), QVariant(), stamp, stamp,
                                "InternalTransfer", group, "Receiver"});
                    linkRow(id, a, "Primary");
                    linkRow(receiverLeg, b, "Primary");
                    written += 2;
                }
                }
            }
        });
    };
    wait(env->db->withDb(std::move(job)));
}

// The application never gathers statistics, so neither do the runs below: a file seeded by
// an earlier version of this benchmark loses the ones it was given.
void dropStatistics()
{
    auto job = [](Db &db) { db.executeScript("DROP TABLE IF EXISTS sqlite_stat1;"); };
    wait(env->db->withDb(std::move(job)));
}

QList<QVariantMap> rawBalances()
{
    auto job = [](Db &db) {
        return db.query(QString::fromLatin1(RawBalances::kGroupedSql), {kBalanceWs});
    };
    return wait(env->db->read(std::move(job)));
}

// Both ways must give the same numbers, or the comparison means nothing.
bool balancesAgree()
{
    signIn(kBalanceWs);
    const QList<ClientBalanceRow> listed = wait(OfflineStore::clientBalances());
    QHash<QString, double> expected;
    for (const QVariantMap &row : rawBalances()) {
        const QString currency = row.value("currency").toString();
        const QString key = currencyBalanceKey(currencyByName(currency));
        expected[row.value("party").toString() + "/" + key] += row.value("net").toDouble();
    }
    if (listed.size() != scale.clients)
        return false;
    for (const ClientBalanceRow &row : listed) {
        for (int c = 0; c < int(row.nets.size()); ++c) {
            const QString key = currencyBalanceKey(Currency(c));
            const double want = expected.value(row.clientId + "/" + key);
            if (std::abs(row.net(Currency(c)) - want) > 1e-6)
                return false;
        }
    }
    return true;
}

// The texts the store runs for the balance list, caught as SQLite starts them.
int keepStatementText(unsigned, void *context, void *statement, void *)
{
    auto *texts = static_cast<QStringList *>(context);
    texts->append(QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement))));
    return 0;
}

void printPlan(const QString &title, const QString &sql, const QVariantList &params)
{
    auto job = [sql, params](Db &db) {
        return db.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params);
    };
    std::fprintf(stderr, "%s\n", qPrintable(title));
    for (const QVariantMap &row : wait(env->db->read(std::move(job))))
        std::fprintf(stderr, "  %s\n", qPrintable(row.value("detail").toString()));
}

// The query plans of the balance list and of its floor, so a scan or a temporary B-tree shows.
void printBalancePlans(const char *when)
{
    std::fprintf(stderr, "Query plans %s:\n", when);
    signIn(kBalanceWs);
    auto texts = std::make_shared<QStringList>();
    auto hook = [texts](Db &db) {
        sqlite3_trace_v2(db.nativeHandle(), SQLITE_TRACE_STMT, keepStatementText, texts.get());
    };
    wait(env->db->read(std::move(hook)));
    wait(OfflineStore::clientBalances());
    auto unhook = [](Db &db) { sqlite3_trace_v2(db.nativeHandle(), 0, nullptr, nullptr); };
    wait(env->db->read(std::move(unhook)));
    // The list's own statements: its clients, their active periods and their kept totals.
    for (const QString &sql : std::as_const(*texts)) {
        if (sql.contains("FROM client"))
            printPlan("Balance list plan:", sql, {kBalanceWs});
    }
    printPlan("Raw grouped query plan:", QString::fromLatin1(RawBalances::kGroupedSql), {kBalanceWs});
}

void BM_CreateTransaction(benchmark::State &state)
{
    signIn(kWriteWs);
    const QVariantMap form = depositForm(env->sender);
    for (auto _ : state) {
        const QVariantMap row = wait(OfflineStore::createTransaction(form));
        benchmark::DoNotOptimize(row);
    }
}

// The rows a confirmed safe deposit writes, as prepared statements, one transaction each.
void BM_CreateTransactionFloor(benchmark::State &state)
{
    struct Statements
    {
        SqlStatement tx, link, entry, op;
    };
    auto prepare = [](Db &db) {
        return std::make_shared<Statements>(Statements{
            db.prepare("INSERT INTO \"transaction\" (tx_id, ws_id, date_time, type, sender_id, "
                       "receiver_id, receiver_type, custom_receiver_name, sender_amount, "
                       "sender_currency, receiver_amount, receiver_currency, commission_amount, "
                       "receiver_phone_number, note, status, is_confirmed, corrects_tx_id, "
                       "voided_at, rev, created_at, updated_at, deleted_at, money_route, "
                       "transfer_group_id, transfer_leg) VALUES (?, ?, ?, 'Deposit', ?, NULL, "
                       "'Other', NULL, 125.0, 'Afghani', NULL, NULL, 0.0, NULL, NULL, "
                       "'Confirmed', 1, NULL, NULL, 1, ?, ?, NULL, 'Safe', NULL, NULL)"),
            db.prepare("INSERT INTO transaction_client_period (association_id, ws_id, tx_id, "
                       "client_id, period_id, role, created_at) VALUES (?, ?, ?, ?, ?, "
                       "'Primary', ?)"),
            db.prepare("INSERT INTO safe_entry (entry_id, ws_id, safe_id, currency, direction, "
                       "amount, kind, status, source_tx_id, note, rev, created_at, updated_at) "
                       "VALUES (?, ?, ?, 'Afghani', 'In', 125.0, 'Transaction', 'Confirmed', ?, "
                       "NULL, 1, ?, ?)"),
            db.prepare("INSERT INTO change_log (op_id, ws_id, device_id, entity, entity_id, "
                       "change_type, payload, base_rev, client_rev, created_at, sync_state) "
                       "VALUES (?, ?, 'device-bench', 'transaction', ?, 'create', ?, 0, 1, ?, "
                       "'pending')")});
    };
    std::shared_ptr<Statements> statements = wait(env->db->withDb(prepare));
    const QString sender = env->sender;
    const QString payload = QString::fromUtf8(JsonCodec::encode(depositForm(sender)));
    for (auto _ : state) {
        auto job = [statements, sender, payload](Db &db) {
            db.transaction([&](Db &) {
                const QString id = Uuid::v7();
                const QString stamp = IsoDateTime::nowStamp();
                statements->tx.execute({id, kWriteWs, stamp, sender, stamp, stamp});
                statements->link.execute({"assoc:" + id + ":" + sender + ":Primary", kWriteWs, id,
                                          sender, "period:" + sender + ":initial", stamp});
                statements->entry.execute(
                    {"tx:" + id + ":cash", kWriteWs, "safe:" + kWriteWs, id, stamp, stamp});
                statements->op.execute({Uuid::v7(), kWriteWs, id, payload, stamp});
            });
        };
        wait(env->db->withDb(std::move(job)));
    }
    // Statements are finalised on the database thread that made them.
    auto release = [statements = std::move(statements)](Db &) mutable { statements.reset(); };
    wait(env->db->withDb(std::move(release)));
}

// The same raw inserts once the triggers that keep the balance totals are gone (run last: the
// file is a copy, and nothing after it reads the totals): what keeping them costs a write.
void BM_CreateTransactionFloorWithoutTotals(benchmark::State &state)
{
    auto drop = [](Db &db) { db.transaction([](Db &t) { BenchSeeding::stopKeepingTotals(t); }); };
    wait(env->db->withDb(std::move(drop)));
    BM_CreateTransactionFloor(state);
}

void BM_ClientBalances(benchmark::State &state)
{
    signIn(kBalanceWs);
    for (auto _ : state) {
        const QList<ClientBalanceRow> rows = wait(OfflineStore::clientBalances());
        benchmark::DoNotOptimize(rows);
    }
}

void BM_ClientBalancesRawQuery(benchmark::State &state)
{
    for (auto _ : state) {
        const QList<QVariantMap> rows = rawBalances();
        benchmark::DoNotOptimize(rows);
    }
}

void registerBenchmarks()
{
    for (auto [name, fn] : {std::pair{"BM_CreateTransaction", &BM_CreateTransaction},
                            std::pair{"BM_CreateTransactionFloor", &BM_CreateTransactionFloor}})
        benchmark::RegisterBenchmark(name, fn)
            ->Iterations(scale.writeIterations)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    for (auto [name, fn, iterations] :
         {std::tuple{"BM_ClientBalances", &BM_ClientBalances, scale.balanceIterations},
          std::tuple{"BM_ClientBalancesRawQuery", &BM_ClientBalancesRawQuery,
                     scale.rawIterations}})
        benchmark::RegisterBenchmark(name, fn)
            ->Iterations(iterations)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CreateTransactionFloorWithoutTotals",
                                 &BM_CreateTransactionFloorWithoutTotals)
        ->Iterations(scale.writeIterations)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

// Prints the console report and keeps each run's real time per iteration for the ratios.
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
            const std::string name = run.run_name.function_name;
            seconds[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
            cpuSeconds[name] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
        }
    }
};

double ratioOf(const std::map<std::string, double> &times, const std::string &mine,
               const std::string &floor)
{
    const auto a = times.find(mine);
    const auto b = times.find(floor);
    if (a == times.end() || b == times.end() || b->second <= 0)
        return 0;
    return a->second / b->second;
}

double ratio(const RatioReporter &reporter, const std::string &mine, const std::string &floor)
{
    return ratioOf(reporter.seconds, mine, floor);
}

double cpuRatio(const RatioReporter &reporter, const std::string &mine, const std::string &floor)
{
    return ratioOf(reporter.cpuSeconds, mine, floor);
}

// Where the sending client of the writing workspace is, in a seeded file brought back.
QString storedSender()
{
    auto job = [](Db &db) {
        return db.scalar("SELECT client_id FROM client WHERE ws_id = ? LIMIT 1", {kWriteWs})
            .toString();
    };
    return wait(env->db->read(std::move(job)));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QString cacheFile;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "--large")
            scale = Scale{10000, 1000000, 3, 300, 1};
        else if (arg == "--quick") // proves the program runs through; its ratios mean little
            scale = Scale{20, 400, 1, 5, 1};
        else if (arg.startsWith("--cache="))
            cacheFile = arg.mid(8);
    }

    Environment environment;
    env = &environment;
    environment.database = std::make_unique<TestDatabase>();
    environment.prefs =
        std::make_unique<PreferenceStore>(environment.database->dirs().root() + "/prefs.ini");
    PreferenceStore::setInstance(environment.prefs.get());
    DeviceIdentityService::resetForTesting();
    // A fixed key for the synthetic bench data, so that a cached file opens again.
    environment.database->secureStore().entries.insert(LocalDatabase::masterKeyName(),
                                                       QStringLiteral("bench-only-synthetic-data"));
    const bool reused = BenchSeeding::openFromCache(*environment.database, environment.db, cacheFile,
                                                    QStringLiteral("bench-only-synthetic-data"));

    if (reused) {
        std::fprintf(stderr, "Using the seeded file %s\n", qPrintable(cacheFile));
        environment.sender = storedSender();
    } else {
        // The writing workspace: one client to send the deposits, its safe account in place.
        signIn(kWriteWs);
        const QVariantMap client =
            wait(OfflineStore::createClient(QVariantMap{{"full_name", "Sender"},
                                                        {"password", "secret1"},
                                                        {"phone_number", "0700000001"},
                                                        {"username", "VM001234567890"}},
                                            ClientPasswordHasher::hash("secret1")));
        environment.sender = client.value("id").toString();
        wait(OfflineStore::createTransaction(depositForm(environment.sender)));

        std::fprintf(stderr, "Seeding %d clients and %d transactions...\n", scale.clients,
                     scale.transactions);
        seedBalances();
        // Opened again, the file gets its totals summed from the rows.
        environment.db.reset();
        environment.database->forget();
        environment.db = wait(LocalDatabase::open());
        if (!cacheFile.isEmpty()) {
            environment.db.reset();
            environment.database->forget();
            QFile::remove(cacheFile);
            QFile::copy(environment.database->path(), cacheFile);
            environment.db = environment.database->open();
        }
    }
    if (!balancesAgree()) {
        std::fprintf(stderr, "The balance list and the raw query disagree.\n");
        return 1;
    }
    if (reused) {
        dropStatistics();
        environment.db.reset();
        environment.database->forget();
        environment.db = environment.database->open();
    }
    printBalancePlans("without statistics, as in the application");

    registerBenchmarks();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double balanceSeconds = reporter.seconds["BM_ClientBalances"];
    std::printf("\n(a) createTransaction / raw inserts floor: %.2fx, by process CPU time %.2fx "
                "(aim: at most 1.5x)\n",
                ratio(reporter, "BM_CreateTransaction", "BM_CreateTransactionFloor"),
                cpuRatio(reporter, "BM_CreateTransaction", "BM_CreateTransactionFloor"));
    std::printf("(b) clientBalances / raw grouped query: %.2fx, by process CPU time %.2fx (aim: at "
                "most 1.3x); balance list of %d clients over %d rows from the kept totals: %.0f ms, "
                "the raw grouped query %.0f ms (aim: the list at most 200 ms at 10,000 clients and "
                "1,000,000 rows)\n",
                ratio(reporter, "BM_ClientBalances", "BM_ClientBalancesRawQuery"),
                cpuRatio(reporter, "BM_ClientBalances", "BM_ClientBalancesRawQuery"), scale.clients,
                scale.transactions, balanceSeconds * 1000,
                reporter.seconds["BM_ClientBalancesRawQuery"] * 1000);

    std::printf("(c) raw inserts keeping the balance totals / the same without their triggers: "
                "%.2fx, by process CPU time %.2fx (%.2f ms / %.2f ms a write)\n",
                ratio(reporter, "BM_CreateTransactionFloor",
                      "BM_CreateTransactionFloorWithoutTotals"),
                cpuRatio(reporter, "BM_CreateTransactionFloor",
                         "BM_CreateTransactionFloorWithoutTotals"),
                reporter.seconds["BM_CreateTransactionFloor"] * 1000,
                reporter.seconds["BM_CreateTransactionFloorWithoutTotals"] * 1000);

    PreferenceStore::setInstance(nullptr);
    env = nullptr;
    return 0;
}
