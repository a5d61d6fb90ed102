// Shaped Persian table text to PDF against the floor of plain QPainter::drawText of the same
// strings to a QPdfWriter, both paginated the same way, for 1,000 rows and for 10,000. Prints
// the ratios.

#include "pdf_text_shaper/font/shaped_font.h"
#include "services/pdf/page_flow.h"
#include "services/pdf/pdf_document_writer.h"
#include "services/pdf_vector_text_renderer.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr double kFontSize = 9;
const QSizeF kA4(595.276, 841.89);

QStringList tableRows(int count)
{
    const QStringList names = {QStringLiteral("احمد ولی"), QStringLiteral("محمد کریم"),
                               QStringLiteral("فریده نوری"), QStringLiteral("عبدالله رحیمی"),
                               QStringLiteral("زرغونه احمدزی"), QStringLiteral("گل‌آغا صافی")};
    const QStringList kinds = {QStringLiteral("رسید پول نقد"), QStringLiteral("برداشت از حساب"),
                               QStringLiteral("انتقال داخلی"), QStringLiteral("حواله به هرات")};
    const QStringList cities = {QStringLiteral("کابل"), QStringLiteral("هرات"),
                                QStringLiteral("مزار شریف"), QStringLiteral("قندهار")};
    QStringList rows;
    for (int i = 0; i < count; ++i)
        rows.append(names.at(i % names.size()) + QStringLiteral(" — ") + kinds.at(i % kinds.size())
                    + QStringLiteral(" در ") + cities.at(i % cities.size()));
    return rows;
}

QStringList rows(int count)
{
    static const QStringList value = tableRows(10000);
    return value.mid(0, count);
}

void BM_ShapedTableToPdf(benchmark::State &state)
{
    auto renderer = PdfVectorTextRenderer::load(QStringLiteral("fa"));
    const QStringList texts = rows(int(state.range(0)));
    for (auto _ : state) {
        PdfDocumentWriter writer(kA4);
        PageFlow flow;
        for (const QString &row : texts)
            flow.add(renderer->build(row, renderer->regularPrimary(), PdfTextDirection::RightToLeft,
                                     kFontSize));
        flow.render(writer);
        const QByteArray pdf = writer.toPdf();
        benchmark::DoNotOptimize(pdf.data());
    }
}

void BM_DrawTextFloor(benchmark::State &state)
{
    static const int fontId =
        QFontDatabase::addApplicationFontFromData(PdfVectorTextRenderer::readFontAsset(
            QStringLiteral("assets/fonts/Vazirmatn-Regular.ttf")));
    QFont font(QFontDatabase::applicationFontFamilies(fontId).value(0));
    font.setPointSizeF(kFontSize);
    const QStringList texts = rows(int(state.range(0)));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(36, 36, 36, 36), QPageLayout::Point);
        QPainter painter(&writer);
        painter.setFont(font);
        const double scale = writer.resolution() / 72.0;
        painter.scale(scale, scale);
        const double lineHeight = QFontMetricsF(font, &writer).height() / scale;
        const double pageHeight = kA4.height() - 72;
        double y = 0;
        for (const QString &row : texts) {
            if (y + lineHeight > pageHeight) {
                writer.newPage();
                y = 0;
            }
            painter.drawText(QRectF(0, y, kA4.width() - 72, lineHeight),
                             Qt::AlignRight | Qt::TextSingleLine, row);
            y += lineHeight;
        }
        painter.end();
        benchmark::DoNotOptimize(buffer.data().data());
    }
}

BENCHMARK(BM_ShapedTableToPdf)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(10)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawTextFloor)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(10)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Keyed by the function's name and its row count ("BM_DrawTextFloor/1000").
    std::map<std::string, double> seconds;
    std::map<std::string, double> cpuSeconds;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const std::string name = run.run_name.function_name + "/" + run.run_name.args;
            seconds[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
            cpuSeconds[name] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const char *rows : {"1000", "10000"}) {
        const std::string shaped = std::string("BM_ShapedTableToPdf/") + rows;
        const std::string plain = std::string("BM_DrawTextFloor/") + rows;
        const double mine = reporter.seconds[shaped];
        const double floor = reporter.seconds[plain];
        const double mineCpu = reporter.cpuSeconds[shaped];
        const double floorCpu = reporter.cpuSeconds[plain];
        std::printf("%s shaped Persian rows to PDF: %.0f ms / QPainter::drawText floor %.0f ms: %.2fx; "
                    "by CPU time %.0f ms / %.0f ms: %.2fx (aim: at most 1.2x)\n",
                    rows, mine * 1000, floor * 1000, floor > 0 ? mine / floor : 0.0,
                    mineCpu * 1000, floorCpu * 1000, floorCpu > 0 ? mineCpu / floorCpu : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
