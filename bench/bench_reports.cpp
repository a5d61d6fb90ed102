// The period report's own cost over the store's: on one encrypted file with 100,000
// transactions of 1,000 clients (every currency, deposits and withdrawals, one in ten pending),
//   BM_ReportModel  loads the report as the screen does: the store's report, the report model
//                   with every transaction read, and the totals derived from its rows;
//   BM_ReportData   runs OfflineStore.reportData alone on the same file.
// The ratio is printed after the runs.
#include "local/local_database.h"
#include "platform/preference_store.h"
#include "services/device_identity_service.h"
#include "services/offline_store.h"
#include "services/reports_state.h"
#include "support/test_database.h"
#include "utils/iso_date_time.h"
#include "utils/json_codec.h"
#include "utils/uuid.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kClients = 1000;
constexpr int kTransactions = 100000;
constexpr int kIterations = 5;
const QString kWs = QStringLiteral("bench-reports");

struct Environment
{
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<PreferenceStore> prefs;
    std::shared_ptr<LocalDatabase> db;
};

Environment *env = nullptr;

template <typename T> auto wait(QCoro::Task<T> task)
{
    return TestDatabase::wait(std::move(task), 600000);
}

void seed()
{
    auto job = [](Db &db) {
        db.transaction([](Db &t) {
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
                const QString id = QStringLiteral("c%1").arg(i, 5, 10, QLatin1Char('0'));
                const QString periodId = "period:" + id + ":initial";
                client.execute({id, kWs, QStringLiteral("Client %1").arg(i),
                                QStringLiteral("07%1").arg(i, 8, 10, QLatin1Char('0')), stamp,
                                stamp, periodId, QStringLiteral("VM00%1").arg(8000000000LL + i)});
                period.execute({periodId, kWs, id, stamp, stamp, stamp});
                ids << id;
            }
            SqlStatement tx = t.prepare(
                "INSERT INTO \"transaction\" (tx_id, ws_id, date_time, type, sender_id, "
                "receiver_type, sender_amount, sender_currency, commission_amount, status, "
                "is_confirmed, rev, created_at, updated_at, money_route) VALUES "
                "(?, ?, ?, ?, ?, 'Other', ?, ?, ?, ?, ?, 1, ?, ?, 'Safe')");
            SqlStatement link = t.prepare(
                "INSERT INTO transaction_client_period (association_id, ws_id, tx_id, client_id, "
                "period_id, role, created_at) VALUES (?, ?, ?, ?, ?, 'Primary', ?)");
            const QStringList currencies = {"Rial",   "ChequeToman", "Afghani", "Dollar",
                                            "Kaldar", "Euro",        "Lira"};
            for (int n = 0; n < kTransactions; ++n) {
                const QString client = ids[n % kClients];
                const bool pending = n % 10 == 9;
                const QString id = Uuid::v7();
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

QCoro::Task<QVariantMap> storeReport(std::optional<QString> start, std::optional<QString> end,
                                     AccountingPeriodScope scope)
{
    auto reading = OfflineStore::reportData(start, end, scope);
    QVariantMap data = co_await std::move(reading);
    co_return QVariantMap{{QStringLiteral("success"), true}, {QStringLiteral("data"), data}};
}

void BM_ReportData(benchmark::State &state)
{
    for (auto _ : state) {
        const QVariantMap report =
            wait(OfflineStore::reportData(std::nullopt, std::nullopt, AccountingPeriodScope::current));
        benchmark::DoNotOptimize(report);
    }
}

void BM_ReportModel(benchmark::State &state)
{
    ReportsState::Ports ports;
    ports.reportsData = storeReport;
    ports.fetchAllTransactions = []() -> QCoro::Task<QVariantList> { co_return QVariantList(); };
    ports.deleteTransaction = [](QString) -> QCoro::Task<QVariantMap> { co_return QVariantMap(); };
    for (auto _ : state) {
        ReportsState report(ports, false);
        wait(report.loadReportsData());
        if (!report.reportData() || report.reportData()->transactions.size() != kTransactions)
            state.SkipWithError("the report did not load every transaction");
        benchmark::DoNotOptimize(report.totalCommission());
    }
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            seconds[run.benchmark_name().substr(0, run.benchmark_name().find('/'))] =
                run.real_accumulated_time / static_cast<double>(run.iterations);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Environment environment;
    env = &environment;
    environment.database = std::make_unique<TestDatabase>();
    environment.prefs =
        std::make_unique<PreferenceStore>(environment.database->dirs().root() + "/prefs.ini");
    PreferenceStore::setInstance(environment.prefs.get());
    DeviceIdentityService::resetForTesting();
    environment.db = environment.database->open();
    const QVariantMap record{{"id", kWs}, {"full_name", "Bench"}, {"phone_number", "0700000034"}};
    environment.prefs->setValue("accountant", QString::fromUtf8(JsonCodec::encode(record)));

    std::fprintf(stderr, "Seeding %d clients and %d transactions...\n", kClients, kTransactions);
    seed();

    for (auto [name, fn] : {std::pair{"BM_ReportData", &BM_ReportData},
                            std::pair{"BM_ReportModel", &BM_ReportModel}})
        benchmark::RegisterBenchmark(name, fn)->Iterations(kIterations)->UseRealTime()->Unit(
            benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double floor = reporter.seconds["BM_ReportData"];
    const double mine = reporter.seconds["BM_ReportModel"];
    std::printf("\nReport model with derived totals / OfflineStore.reportData alone, %d rows: "
                "%.2fx (aim: at most 1.5x)\n",
                kTransactions, floor > 0 ? mine / floor : 0.0);

    PreferenceStore::setInstance(nullptr);
    env = nullptr;
    return 0;
}
