// Shaped Persian table text to PDF against the floor of plain QPainter::drawText of the same
// strings to a QPdfWriter, both paginated the same way, for 1,000 rows and for 10,000; and the
// accountant report of 5,000 rows (200 clients, names in three scripts, all seven currencies)
// against the same rows' cells drawn by QPainter into a QPdfWriter. Prints the ratios and the
// sizes of the report and of an empty statement (a Latin client name, a mixed shop name) in each
// language.

#include "documents/pdf/page_flow.h"
#include "documents/pdf/pdf_document_writer.h"
#include "documents/pdf/pdf_vector_text_renderer.h"
#include "documents/shaping/shaped_font.h"
#include "documents/statement_pdf_document.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <numeric>
#include <map>
#include <string>

namespace {

// Point size asked of both sides of the table comparison, so the shaped rows and the drawText
// floor start from the same request. The report floor sets its own 7.5 instead.
constexpr double kFontSize = 9;
// --quick shrinks every size so that one pass only proves the program runs through.
bool quick = false;
// Read when the report rows are first built, when the benchmarks are registered for quick
// iterations, and again for the printed labels, so quick has to be settled before any of that.
int reportRowCount() { return quick ? 100 : 5000; }
// These counts become the benchmark arguments and, in main, part of the keys that look the timings
// up, so both places must take them from here. A count above 10,000 would be cut short by rows().
QList<int> shapedRowCounts() { return quick ? QList<int>{50, 200} : QList<int>{1000, 10000}; }
const QSizeF kA4(595.276, 841.89);

// Row i picks its parts by remainder: six names, four kinds, four cities. Kind and city move in
// step, so the texts repeat every 12 rows: row 12 reads the same as row 0. More rows therefore add
// volume, not new strings.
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
    // Built once at full length and then sliced, so both sides draw the same strings and 1,000
    // rows are the first 1,000 of the 10,000. mid() returns fewer rows when count exceeds the
    // list.
    static const QStringList value = tableRows(10000);
    return value.mid(0, count);
}

void BM_ShapedTableToPdf(benchmark::State &state)
{
    // Loaded before the timed loop, so reading the font is not counted. The same renderer serves
    // each pass, and whatever it keeps from one pass is there for the next.
    auto renderer = PdfVectorTextRenderer::load(QStringLiteral("fa"));
    const QStringList texts = rows(int(state.range(0)));
    for (auto _ : state) {
        // A new writer and flow for each pass; reused ones would carry the previous pass's rows
        // into the next document.
        PdfDocumentWriter writer(kA4);
        PageFlow flow;
        for (const QString &row : texts)
            flow.add(renderer->build(row, renderer->regularPrimary(), PdfTextDirection::RightToLeft,
                                     kFontSize));
        // The loop above only queues the built rows. This call puts the whole queue into the
        // writer, so it must come after the last add and before toPdf.
        flow.render(writer);
        const QByteArray pdf = writer.toPdf();
        benchmark::DoNotOptimize(pdf.data());
    }
}

void BM_DrawTextFloor(benchmark::State &state)
{
    // The benchmark function is entered once for each row count, and the static keeps the font
    // from being registered again on the second entry.
    static const int fontId =
        QFontDatabase::addApplicationFontFromData(PdfVectorTextRenderer::readFontAsset(
            QStringLiteral("assets/fonts/Vazirmatn-Regular.ttf")));
    // If the font could not be registered the family list is empty, value(0) gives an empty name,
    // and Qt falls back to a default font rather than failing.
    QFont font(QFontDatabase::applicationFontFamilies(fontId).value(0));
    font.setPointSizeF(kFontSize);
    const QStringList texts = rows(int(state.range(0)));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // Size and margins are set before the painter opens on the writer, because a layout
        // changed later takes effect only from the next page.
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(36, 36, 36, 36), QPageLayout::Point);
        QPainter painter(&writer);
        painter.setFont(font);
        // The writer counts in dots per inch and a point is 1/72 inch, so after this scaling the
        // coordinates are points. At Qt's default of 1200 dpi the factor is about 16.67.
        const double scale = writer.resolution() / 72.0;
        painter.scale(scale, scale);
        // Metrics taken against the writer come back in its dots; dividing by the scale gives
        // points, the unit of y and pageHeight.
        const double lineHeight = QFontMetricsF(font, &writer).height() / scale;
        // Two margins of 36 points come off the height, leaving 769.89 points. The painter's
        // origin already lies inside the margins, so y starts at 0.
        const double pageHeight = kA4.height() - 72;
        double y = 0;
        for (const QString &row : texts) {
            // The break is decided before drawing, so a row is not split over two pages. Font and
            // scale stay with the painter across newPage; only y has to go back to the top.
            if (y + lineHeight > pageHeight) {
                writer.newPage();
                y = 0;
            }
            painter.drawText(QRectF(0, y, kA4.width() - 72, lineHeight),
                             Qt::AlignRight | Qt::TextSingleLine, row);
            y += lineHeight;
        }
        // Ending the painter finishes the PDF, so the buffer holds a complete document only after
        // this line.
        painter.end();
        benchmark::DoNotOptimize(buffer.data().data());
    }
}

// 5,000 report rows over 200 clients: Latin, Dari and Pashto names, every currency, notes in
// Persian and in English, a few pending.
QList<Transaction> reportRows()
{
    // Built on the first call and kept, so the number of rows is fixed by the value quick has at
    // that moment. Later calls return a list that shares the same data.
    static const QList<Transaction> rows = [] {
        const QStringList wires = {QStringLiteral("Rial"),   QStringLiteral("ChequeToman"),
                                   QStringLiteral("Afghani"), QStringLiteral("Kaldar"),
                                   QStringLiteral("Dollar"), QStringLiteral("Euro"),
                                   QStringLiteral("Lira")};
        const QStringList first = {QStringLiteral("Abdul Karim"), QStringLiteral("محمد احمد"),
                                   QStringLiteral("ګل‌جان"), QStringLiteral("Mohammad Nabi"),
                                   QStringLiteral("فریده"), QStringLiteral("ښکلې")};
        const QStringList last = {QStringLiteral("Waliullah Ahmadzai"), QStringLiteral("کریمی نورزی"),
                                  QStringLiteral("احمدزی"), QStringLiteral("Rahimi")};
        // Notes as people type them: a line or two in the three languages, with amounts, phone
        // numbers and e-mail addresses, rarely twice the same; names of two or three words.
        const QStringList openings = {
            QStringLiteral("حواله به هرات برای خانواده برادرش"),
            QStringLiteral("Payment for the carpets sent to Mazar"),
            QStringLiteral("د کندهار لیږد د ورور لپاره"),
            QStringLiteral("بازپرداخت قرض ماه گذشته، باقی در هفته آینده"),
            QStringLiteral("Deposit for the school fees, receipt kept")};
        const QStringList closings = {QStringLiteral("تماس: +93 799 123 %1"),
                                      QStringLiteral("call 0700 222 %1 before delivery"),
                                      QStringLiteral("ahmad.karimi%1@example.com ته خبر ورکړئ"),
                                      QStringLiteral("مبلغ %1,250 افغانی نقد تحویل شد")};
        QStringList clients;
        // First and last parts together repeat every 12 clients, so the number at the end is what
        // makes the 200 names distinct: clients 0 and 12 differ only by their 1 and 13.
        for (int c = 0; c < 200; ++c)
            clients.append(first.at(c % first.size()) + QLatin1Char(' ') + last.at(c % last.size())
                           + QLatin1Char(' ') + QString::number(c + 1));
        QList<Transaction> transactions;
        for (int i = 0; i < reportRowCount(); ++i) {
            const QString wire = wires.at(i % wires.size());
            QVariantMap t;
            // Days stop at 28, so the date exists in any month. Row 27 gets month 1 + 27 % 12 = 4
            // and day 28, that is 2024-04-28.
            t.insert(QStringLiteral("id"), QString::number(i + 1));
            t.insert(QStringLiteral("date_time"),
                     QStringLiteral("2024-%1-%2T10:00:00Z")
                         .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                         .arg(1 + i % 28, 2, 10, QLatin1Char('0')));
            t.insert(QStringLiteral("created_at"), t.value(QStringLiteral("date_time")));
            // Rows divisible by 3 are withdrawals, and those divisible by 17 are pending: 295 of
            // the 5,000.
            t.insert(QStringLiteral("type"), i % 3 ? QStringLiteral("Deposit") : QStringLiteral("Withdrawal"));
            t.insert(QStringLiteral("status"), i % 17 ? QStringLiteral("Confirmed") : QStringLiteral("Pending"));
            t.insert(QStringLiteral("sender_name"), clients.at(i % clients.size()));
            // Sender and receiver differ in each row: their indexes are 6i + 3 apart, an odd
            // number, which is never a multiple of 200. Row 0 pairs client 0 with client 3.
            t.insert(QStringLiteral("receiver_name"), clients.at((i * 7 + 3) % clients.size()));
            t.insert(QStringLiteral("receiver_type"), QStringLiteral("Client"));
            // The product is taken first, then the remainder, then the sum, so amounts stay
            // between 1,000 and 100,999. Row 4,999 gives 184,963 % 100,000 + 1,000 = 85,963.
            t.insert(QStringLiteral("sender_amount"), 1000.0 + i * 37 % 100000);
            t.insert(QStringLiteral("sender_currency"), wire);
            t.insert(QStringLiteral("receiver_amount"), 900.0 + i * 31 % 90000);
            // Shifted by two in a list of seven, so the receiving currency differs from the
            // sending one in each row.
            t.insert(QStringLiteral("receiver_currency"), wires.at((i + 2) % wires.size()));
            t.insert(QStringLiteral("receiver_phone_number"), QStringLiteral("07%1").arg(i, 8, 10, QLatin1Char('0')));
            t.insert(QStringLiteral("commission_amount"), double(i % 50));
            // The closing moves on once the five openings have gone round, giving 20 pairs, and
            // the inserted number runs from 100 to 999. Row 7 takes opening 2, closing 1 and
            // number 107. A note comes back after 900 rows.
            t.insert(QStringLiteral("note"), openings.at(i % openings.size()) + QLatin1Char(' ')
                                                 + closings.at(i / 5 % closings.size()).arg(100 + i % 900));
            transactions.append(Transaction::fromJson(t));
        }
        return transactions;
    }();
    return rows;
}

// Shared by the timed report, the floor's cells and the size check, so they describe the same
// document. The client's name is left unset; main fills it in for the client statement.
StatementPdfInput reportInput(QList<Transaction> rows)
{
    StatementPdfInput input;
    input.transactions = std::move(rows);
    input.accountantName = QStringLiteral("Zarif Ahmadzai");
    input.accountantAddress = QStringLiteral("Kabul, Shahr-e Naw");
    input.accountantPhone = QStringLiteral("0700111222");
    input.shopName = QStringLiteral("صرافی ښار نو (New City Exchange)");
    input.periodScopeLabel = QStringLiteral("Current period");
    return input;
}

void BM_ReportToPdf(benchmark::State &state)
{
    // Fetched before the loop, so building the transactions is not timed. Constructing the
    // document is, since it happens in each pass.
    const QList<Transaction> rows = reportRows();
    for (auto _ : state) {
        StatementPdfDocument document(StatementPdfKind::Accountant, QStringLiteral("fa"),
                                      reportInput(rows), PdfPageFormat::a4().landscape());
        const QByteArray pdf = document.toPdf();
        benchmark::DoNotOptimize(pdf.data());
        // Overwritten in each pass, so the console shows the size of the last document, not a sum.
        state.counters["bytes"] = double(pdf.size());
    }
}

// The report's cells as texts, as the document writes them.
QList<QStringList> reportCells()
{
    // Constructed for its lines and its formatting helpers only; no PDF is written here.
    StatementPdfDocument document(StatementPdfKind::Accountant, QStringLiteral("fa"),
                                  reportInput(reportRows()), PdfPageFormat::a4().landscape());
    const PdfStatementValues &values = document.kit().values();
    QList<QStringList> cells;
    qint64 number = 0;
    for (const StatementPdfLine &line : document.lines()) {
        const QString sender = values.currencyText(line.senderCurrency) + QLatin1Char(' ')
                               + values.formatAmount(line.senderAmount);
        const bool withdrawal = PdfStatementValues::isWithdrawalTransaction(line.type);
        const QString received = line.receiverAmount ? values.formatAmount(*line.receiverAmount) : QString();
        // Each row has exactly 11 cells, in the order of the floor's column weights. The sending
        // amount goes into one of two neighbouring columns, withdrawal or deposit, and the other
        // stays empty rather than being dropped, which would shift the cells after it.
        cells.append({values.fixText(line.note), values.formatAmount(line.commission),
                      values.fixText(line.confirmed ? StatementRow::confirmedText()
                                                    : StatementRow::pendingText()),
                      line.receiverPhone,
                      values.currencyText(line.receiverCurrency) + QLatin1Char(' ') + received,
                      values.receiverText(line), withdrawal ? sender : QString(),
                      withdrawal ? QString() : sender, values.fixText(line.senderName),
                      values.tableDate(line.dates), values.documentNumber(++number)});
    }
    return cells;
}

void BM_ReportDrawTextFloor(benchmark::State &state)
{
    static const int fontId =
        QFontDatabase::addApplicationFontFromData(PdfVectorTextRenderer::readFontAsset(
            QStringLiteral("assets/fonts/Vazirmatn-Regular.ttf")));
    QFont font(QFontDatabase::applicationFontFamilies(fontId).value(0));
    font.setPointSizeF(7.5);
    // Formatted before the timed loop, so the floor pays for drawing the cells but not for
    // preparing their texts.
    const QList<QStringList> cells = reportCells();
    // One weight for each cell of reportCells, matched by position, so a column added there needs
    // a weight here. They sum to 17.05; the first column gets 789.89 * 1.7 / 17.05, about 78.8
    // points.
    const QList<double> weights = {1.7, 0.75, 1.1, 1.3, 2.15, 1.8, 2.15, 2.15, 1.9, 1.25, 0.8};
    const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    const QSizeF page(841.89, 595.276);
    const double margin = 26;
    const double width = page.width() - 2 * margin;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Point);
        QPainter painter(&writer);
        painter.setFont(font);
        const double scale = writer.resolution() / 72.0;
        painter.scale(scale, scale);
        painter.setPen(QPen(Qt::gray, 1));
        // Each row is two text lines high whatever its cells hold; nothing is measured to fit.
        const double rowHeight = 2 * QFontMetricsF(font, &writer).height() / scale;
        // Beyond the margins, 60 points of each page are held back, which leaves 483.276 for rows.
        const double pageHeight = page.height() - 2 * margin - 60;
        double y = 0;
        for (const QStringList &row : cells) {
            if (y + rowHeight > pageHeight) {
                writer.newPage();
                y = 0;
            }
            double x = 0;
            for (int c = 0; c < row.size(); ++c) {
                const QRectF cell(x, y, width * weights.at(c) / total, rowHeight);
                painter.drawRect(cell);
                painter.drawText(cell, Qt::AlignCenter | Qt::TextWordWrap, row.at(c));
                x += cell.width();
            }
            y += rowHeight;
        }
        painter.end();
        benchmark::DoNotOptimize(buffer.data().data());
    }
}

// Reads quick through the iteration and row counts, so it must run after the arguments are parsed.
// Fixed iteration counts keep the library from choosing its own.
void registerBenchmarks()
{
    for (auto [name, fn] : {std::pair{"BM_ReportToPdf", &BM_ReportToPdf},
                            std::pair{"BM_ReportDrawTextFloor", &BM_ReportDrawTextFloor}})
        benchmark::RegisterBenchmark(name, fn)
            ->Iterations(quick ? 1 : 3)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    for (auto [name, fn] : {std::pair{"BM_ShapedTableToPdf", &BM_ShapedTableToPdf},
                            std::pair{"BM_DrawTextFloor", &BM_DrawTextFloor}}) {
        auto *bench = benchmark::RegisterBenchmark(name, fn);
        for (int count : shapedRowCounts())
            bench->Arg(count);
        bench->Iterations(quick ? 1 : 10)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
}

// Adds to the usual console output a record of each run's time per iteration, which main reads for
// the ratios once all runs are done.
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
            // The report benchmarks take no argument and are stored under the bare function name;
            // the table ones get a suffix that main must spell the same way.
            const std::string name = run.run_name.args.empty()
                                         ? run.run_name.function_name
                                         : run.run_name.function_name + "/" + run.run_name.args;
            // The library reports the total over all iterations: 2 seconds over 10 iterations is
            // stored as 0.2. A later run under the same key replaces the earlier one.
            seconds[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
            cpuSeconds[name] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this has to be
    // set first. The offscreen plugin needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken the library's own flags out of argv, so this loop sees what is
    // left.
    for (int i = 1; i < argc; ++i)
        quick = quick || QByteArray(argv[i]) == "--quick";
    registerBenchmarks();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (int count : shapedRowCounts()) {
        const std::string rows = std::to_string(count);
        const std::string shaped = "BM_ShapedTableToPdf/" + rows;
        const std::string plain = "BM_DrawTextFloor/" + rows;
        // A benchmark filtered out on the command line has no entry; operator[] then yields 0, and
        // the check on the floor prints a ratio of 0 instead of dividing by zero.
        const double mine = reporter.seconds[shaped];
        const double floor = reporter.seconds[plain];
        const double mineCpu = reporter.cpuSeconds[shaped];
        const double floorCpu = reporter.cpuSeconds[plain];
        std::printf("%s shaped Persian rows to PDF: %.0f ms / QPainter::drawText floor %.0f ms: %.2fx; "
                    "by CPU time %.0f ms / %.0f ms: %.2fx (aim: at most 1.2x)\n",
                    rows.c_str(), mine * 1000, floor * 1000, floor > 0 ? mine / floor : 0.0,
                    mineCpu * 1000, floorCpu * 1000, floorCpu > 0 ? mineCpu / floorCpu : 0.0);
    }
    {
        const double mine = reporter.seconds["BM_ReportToPdf"];
        const double floor = reporter.seconds["BM_ReportDrawTextFloor"];
        const double mineCpu = reporter.cpuSeconds["BM_ReportToPdf"];
        const double floorCpu = reporter.cpuSeconds["BM_ReportDrawTextFloor"];
        std::printf("%d-row accountant report to PDF: %.0f ms / the same cells by QPainter into "
                    "QPdfWriter %.0f ms: %.2fx; by CPU time %.0f ms / %.0f ms: %.2fx (aim: at most 1.5x)\n",
                    reportRowCount(), mine * 1000, floor * 1000, floor > 0 ? mine / floor : 0.0,
                    mineCpu * 1000, floorCpu * 1000, floorCpu > 0 ? mineCpu / floorCpu : 0.0);
    }
    // Sizes are taken after the timed runs and outside them, so these extra documents do not touch
    // the ratios.
    for (const char *language : {"fa", "ps", "en"}) {
        StatementPdfDocument report(StatementPdfKind::Accountant, QString::fromLatin1(language),
                                    reportInput(reportRows()), PdfPageFormat::a4().landscape());
        const QByteArray reportPdf = report.toPdf();
        const qsizetype reportBytes = reportPdf.size();
        StatementPdfInput empty = reportInput({});
        empty.clientName = QStringLiteral("Gul Jana Ahmadzai (Kabul)");
        StatementPdfDocument statement(StatementPdfKind::Client, QString::fromLatin1(language), empty,
                                       PdfPageFormat::a4().landscape());
        const QByteArray emptyPdf = statement.toPdf();
        const qsizetype emptyBytes = emptyPdf.size();
        // VANDRIMEL_PDF_SAMPLES names a folder that keeps the documents for a look.
        if (const QString dir = qEnvironmentVariable("VANDRIMEL_PDF_SAMPLES"); !dir.isEmpty()) {
            for (const auto &[name, bytes] : {std::pair{QStringLiteral("report"), reportPdf},
                                              std::pair{QStringLiteral("empty-statement"), emptyPdf}}) {
                // Gives names such as bench-report-fa.pdf. The folder is not created here, and a
                // file that cannot be opened is passed over without a message.
                QFile file(dir + QStringLiteral("/bench-%1-%2.pdf").arg(name, QString::fromLatin1(language)));
                if (file.open(QIODevice::WriteOnly))
                    file.write(bytes);
            }
        }
        // The two units differ: the report is in millions of bytes, the statement in units of
        // 1,024, so 80 KB means 81,920 bytes. The aims are printed, not enforced; the exit code
        // stays 0.
        std::printf("%s: %d-row report %.2f MB (aim: at most 1.5 MB); empty statement %.1f KB "
                    "(aim: at most 80 KB)\n",
                    language, reportRowCount(), reportBytes / 1e6, emptyBytes / 1024.0);
    }
    benchmark::Shutdown();
    return 0;
}
