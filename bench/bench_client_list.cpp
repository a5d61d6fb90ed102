// The first paint of the signed-in client's transaction list: the screen made with its display
// rows, laid out and painted once at 400 x 800, with 5,000 rows against 20 rows. Every row is
// sized (from its line count alone) but only the rows in view are painted, so the long list
// should cost little more than the short one. A paint that shows no card does not
// count: the run stops with an error. The ratio is printed after the runs.
#include "providers/client_home_summary.h"
#include "screens/client_transactions_list_screen.h"
#include "utils/app_fonts.h"
#include "utils/toolkit_threads.h"
#include "widgets/settled_layouts.h"

#include <QApplication>
#include <QListView>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

QList<StatementRow> displayRows(int count)
{
    const QStringList currencies = {"Afghani", "Dollar", "Rial", "Euro", "Kaldar"};
    QVariantList records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        records.append(QVariantMap{
            {"id", QStringLiteral("t%1").arg(i)},
            {"status", i % 7 == 0 ? "Pending" : "Confirmed"},
            {"type", i % 3 == 0 ? "Withdrawal" : "Deposit"},
            {"sender_id", "me"},
            {"sender_name", QStringLiteral("مشتری %1").arg(i)},
            {"receiver_name", QStringLiteral("گیرنده %1").arg(i)},
            {"sender_amount", 1000.0 + i},
            {"sender_currency", currencies[i % currencies.size()]},
            {"receiver_amount", 0.0},
            {"note", i % 4 == 0 ? QStringLiteral("یادداشت") : QString()},
            {"date_time", QDateTime(QDate(2024, 3, 20), QTime(10, 0), Qt::UTC)
                              .addSecs(-i * 3600)
                              .toString(Qt::ISODate)}});
    }
    return ClientHomeSummary::formatRows(ClientPortalTransaction::readList(records),
                                         PortalId{QStringLiteral("me")}, QStringLiteral("fa"));
}

void firstPaint(benchmark::State &state, int count)
{
    const QList<StatementRow> rows = displayRows(count);
    for (auto _ : state) {
        ClientTransactionsListScreen screen({QStringLiteral("تمام معاملات"), rows,
                                             QStringLiteral("مشتری"), QString(),
                                             QStringLiteral("0700111222")},
                                            nullptr);
        screen.setLayoutDirection(Qt::RightToLeft);
        screen.resize(400, 800);
        const QPixmap painted = screen.grab();
        benchmark::DoNotOptimize(painted.cacheKey());
        // The first card lies under the top of the list, where the paint drew it.
        const auto *view = screen.findChild<QListView *>(QStringLiteral("clientListRows"));
        if (!view || view->indexAt(QPoint(view->viewport()->width() / 2, 20)) !=
                         view->model()->index(0, 0)) {
            state.SkipWithError("the list painted no card");
            break;
        }
    }
}

void BM_FirstPaint20(benchmark::State &state) { firstPaint(state, 20); }
void BM_FirstPaint5000(benchmark::State &state) { firstPaint(state, 5000); }

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> seconds;
    bool failed = false;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            failed = failed || run.error_occurred;
            seconds[run.benchmark_name().substr(0, run.benchmark_name().find('/'))] =
                run.real_accumulated_time / static_cast<double>(run.iterations);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppFonts::registerBundled();
    ToolkitThreads::keepFillsOnOneHelper();
    SettledLayouts::beforeEachPaint();
    QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Afghanistan));
    benchmark::Initialize(&argc, argv);
    // --quick: one short pass that only proves the program runs through and prints its ratio.
    bool quick = false;
    for (int i = 1; i < argc; ++i)
        quick = quick || QByteArray(argv[i]) == "--quick";

    for (auto [name, fn] : {std::pair{"BM_FirstPaint20", &BM_FirstPaint20},
                            std::pair{"BM_FirstPaint5000", &BM_FirstPaint5000}})
        benchmark::RegisterBenchmark(name, fn)->MinTime(quick ? 0.01 : 1.0)->UseRealTime()->Unit(
            benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.failed)
        return 1;
    const double shortList = reporter.seconds["BM_FirstPaint20"];
    const double longList = reporter.seconds["BM_FirstPaint5000"];
    std::printf("\nClient list first paint, 5,000 rows / 20 rows: %.2fx (aim: under 3x)\n",
                shortList > 0 ? longList / shortList : 0.0);
    return 0;
}
