// The three documents an accountant exports most, timed as the press of the export button runs
// them: what the page has not already loaded is read from an encrypted store, the document is
// built and shaped in Dari, and the file is written. One office's size: 200 clients and 5,000
// transactions in the current periods, 1,000 of them one client's.
//   period report   every row of the period read from the store, prepared and written (A4 landscape)
//   statement       the client's 1,000 rows (already on the page) written as their statement
//   at a glance     the 200 clients' balances (already on the page) written as one table
// The page's dialogs (the page format, the confirmation) are left out: they wait for the user.
// Run it in the build to measure (Debug `build/`, the run build `build-run/`):
//   cmake --build build-run --target vandrimel_bench_documents
//   build-run/bench/vandrimel_bench_documents [--runs=N]
#include "bench_wait.h"
#include "documents/at_glance_pdf_document.h"
#include "documents/client_report_pdf.h"
#include "documents/client_statement.h"
#include "documents/pdf/pdf_file_save_service.h"
#include "documents/pdf/pdf_page_format.h"
#include "documents/statement_pdf_document.h"
#include "ledger/offline_store.h"
#include "local/device_identity_service.h"
#include "local/local_database.h"
#include "models/client_balance_entry.h"
#include "platform/preference_store.h"
#include "providers/reports_state.h"
#include "support/test_database.h"
#include "utils/iso_date_time.h"
#include "utils/json_codec.h"
#include "utils/uuid.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The seed, the pre-press data and the row check all scale with these sizes. At least two clients
// are needed, because seed() takes a remainder by kClients - 1, and kStatementRows may not exceed
// kTransactions, or the check before the timing fails. The labels printed in main spell the sizes
// out as text, so a change here has to be repeated there.
constexpr int kClients = 200;
constexpr int kTransactions = 5000;
constexpr int kStatementRows = 1000;
// One id ties the data together: it is the ws_id of every seeded row and also the id in the
// accountant record that main puts in the preferences.
const QString kWs = QStringLiteral("bench-documents");
const QString kLanguage = QStringLiteral("fa");

// Blocks until the coroutine task has finished and hands back its result, so that main can stay a
// plain function. The task is moved because a QCoro task cannot be copied.
template <typename T> auto wait(QCoro::Task<T> task)
{
    return BenchWait::run(std::move(task));
}

// Zero-padded to five digits, so client 7 is "c00007". Seeding, the statement filter and the
// balances all build the id here and therefore agree.
QString clientId(int i)
{
    return QStringLiteral("c%1").arg(i, 5, 10, QLatin1Char('0'));
}

// Persian names and notes, so that every row is shaped as a user's would be.
void seed(LocalDatabase &database)
{
    // All 10,401 rows (1 workspace, 200 clients and their periods, 5,000 transactions and their
    // links) go in under one transaction with statements prepared once, which spares a commit and
    // a parse for each row.
    auto job = [](Db &db) {
        db.transaction([](Db &t) {
            const QString stamp = IsoDateTime::nowStamp();
            t.execute("INSERT OR IGNORE INTO workspace (ws_id, display_name, phone, created_at, "
                      "updated_at) VALUES (?, 'Bench', '0700000034', ?, ?)",
                      {kWs, stamp, stamp});
            SqlStatement client = t.prepare(
                "INSERT INTO client (client_id, ws_id, full_name, father_name, phone_number, rev, "
                "created_at, updated_at, current_period_id, username, username_generated) VALUES "
                "(?, ?, ?, ?, ?, 1, ?, ?, ?, ?, 1)");
            SqlStatement period =
                t.prepare("INSERT INTO client_account_period (period_id, ws_id, client_id, status, "
                          "opened_at, created_at, updated_at) VALUES (?, ?, ?, 'Active', ?, ?, ?)");
            for (int i = 0; i < kClients; ++i) {
                // The client row names this period as its current one before the period row
                // exists, and the transaction links below rebuild the same text from the owner's
                // id. For client 3 it is "period:c00003:initial"; the three places must keep the
                // same form.
                const QString periodId = "period:" + clientId(i) + ":initial";
                client.execute({clientId(i), kWs, QStringLiteral("احمد کریمی %1").arg(i),
                                QStringLiteral("عبدالله"),
                                QStringLiteral("07%1").arg(i, 8, 10, QLatin1Char('0')), stamp,
                                stamp, periodId, QStringLiteral("VM00%1").arg(8000000000LL + i)});
                period.execute({periodId, kWs, clientId(i), stamp, stamp, stamp});
            }
            SqlStatement tx = t.prepare(
                "INSERT INTO \"transaction\" (tx_id, ws_id, date_time, type, sender_id, "
                "receiver_type, custom_receiver_name, sender_amount, sender_currency, "
                "commission_amount, note, status, is_confirmed, rev, created_at, updated_at, "
                "money_route) VALUES (?, ?, ?, ?, ?, 'Other', ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, 'Safe')");
            SqlStatement link = t.prepare(
                "INSERT INTO transaction_client_period (association_id, ws_id, tx_id, client_id, "
                "period_id, role, created_at) VALUES (?, ?, ?, ?, ?, 'Primary', ?)");
            const QStringList currencies = {"Rial",   "ChequeToman", "Afghani", "Dollar",
                                            "Kaldar", "Euro",        "Lira"};
            // Adding 1 to the remainder keeps the other rows off client 0, whose count must stay
            // exactly kStatementRows. Row 1000 gives 1 + 1000 % 199 = 6, so it belongs to c00006,
            // and each of the other clients ends up with about twenty rows.
            for (int n = 0; n < kTransactions; ++n) {
                // The first client holds the statement's rows; the others share the rest.
                const QString owner = n < kStatementRows
                                          ? clientId(0)
                                          : clientId(1 + n % (kClients - 1));
                // Every tenth row is pending. This one flag sets both status and is_confirmed
                // below, so the two columns cannot disagree.
                const bool pending = n % 10 == 9;
                const QString id = Uuid::v7();
                // Rows are five minutes apart, starting at midnight thirty days back. The last
                // one, 4999 * 300 s, falls a little over 17 days after the start, so no row is
                // dated in the future.
                const QString date = IsoDateTime::toUtcStamp(
                    QDateTime(QDate::currentDate().addDays(-30), QTime(0, 0), Qt::UTC)
                        .addSecs(n * 300));
                // The index into currencies relies on that list having seven entries. Amounts run
                // from 10 to 509, commissions from 0 to 4, and there are two deposits to each
                // withdrawal.
                tx.execute({id, kWs, date, n % 3 == 2 ? "Withdrawal" : "Deposit", owner,
                            QStringLiteral("محمد نادر"), 10.0 + n % 500, currencies[n % 7],
                            double(n % 5), QStringLiteral("انتقال پول به کابل، حواله %1").arg(n),
                            pending ? "Pending" : "Confirmed", pending ? 0 : 1, stamp, stamp});
                link.execute(
                    {"assoc:" + id, kWs, id, owner, "period:" + owner + ":initial", stamp});
            }
        });
    };
    wait(database.withDb(std::move(job)));
}

// Callers use the path returned here, not the name they asked for, to measure and remove the file.
QString writeFile(const QByteArray &bytes, const QString &directory, const QString &name)
{
    return PdfFileSaveService::writeUnique(bytes, directory, name);
}

// Holds one entry in ms per run, in the order the runs were made; bytes is overwritten each time
// and so keeps the size of the last file.
struct Timing
{
    const char *name;
    std::vector<double> ms;
    qint64 bytes = 0;
};

// Takes a copy, so sorting leaves the caller's run order intact for printing. With an even count
// it returns the upper of the two middle values: 10, 20, 30, 40 gives 30.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this must come
    // first; it lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int runs = 3;
    // Text that is not a number converts to 0 and is raised to 1, so there is always at least one
    // run. Other arguments are ignored.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith("--runs="))
            runs = std::max(1, arg.mid(7).toInt());
    }
    TestDatabase database;
    // The preferences file sits in the test database's directory, so the database object has to be
    // created first. The registered instance is this local object, which lives until main returns.
    PreferenceStore prefs(database.dirs().root() + "/prefs.ini");
    PreferenceStore::setInstance(&prefs);
    DeviceIdentityService::resetForTesting();
    const QVariantMap record{{"id", kWs}, {"full_name", "Bench"}, {"phone_number", "0700000034"}};
    prefs.setValue("accountant", QString::fromUtf8(JsonCodec::encode(record)));
    std::shared_ptr<LocalDatabase> db = database.open();
    std::fprintf(stderr, "Seeding %d clients and %d transactions...\n", kClients, kTransactions);
    seed(*db);
    QTemporaryDir out;

    // What the pages hold before the press: the report's first page, the client's rows, the
    // clients' balances.
    ReportsState report(ReportsState::Sources::standard(), false);
    wait(report.loadReportsData());
    const QVariantMap all = wait(
        OfflineStore::reportData(std::nullopt, std::nullopt, AccountingPeriodScope::current));
    // Picks client 0's rows out of the full result by sender, which is the column seed() fills
    // with the owner.
    QList<ClientTransactionRow> kept;
    for (const QVariant &row : all.value("transactions").toList()) {
        if (row.toMap().value("sender_id").toString() == clientId(0))
            kept.append(ClientTransactionRow::fromStoreRow(row.toMap()));
    }
    // The statement page holds its rows formatted before the press.
    const QList<StatementRow> statementRows =
        ClientStatement::formatRows(kept, clientId(0), kLanguage, QString());
    // These figures are made up from the index, not summed from the seeded transactions; only the
    // ids and names match the store. Client 3, for example, starts with 3000, -150 and 12348.5.
    QList<ClientBalanceEntry> balances;
    for (int i = 0; i < kClients; ++i)
        balances.append(ClientBalanceEntry(clientId(i), QStringLiteral("احمد کریمی %1").arg(i),
                                           QStringLiteral("عبدالله"), QStringLiteral("0700000000"),
                                           1000.0 * i, -50.0 * i, 12345.5 + i, 0, -i, 7.0 * i, 0));
    // Stops before anything is timed, since figures for fewer or more rows would not match the
    // printed labels.
    if (statementRows.size() != kStatementRows
        || all.value("transactions").toList().size() != kTransactions) {
        std::fprintf(stderr, "The seeded store does not hold the expected rows.\n");
        return 1;
    }

    Timing reportTiming{"period report, 5,000 rows", {}};
    Timing statementTiming{"client statement, 1,000 rows", {}};
    Timing glanceTiming{"at a glance, 200 clients", {}};
    // The clock covers only the press itself. Reading the size and deleting the file come after it
    // is read, and the deletion means each run writes into a directory without the earlier output.
    const auto time = [&](Timing &timing, const std::function<QString()> &press) {
        QElapsedTimer clock;
        clock.start();
        const QString path = press();
        timing.ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        timing.bytes = QFileInfo(path).size();
        QFile::remove(path);
    };
    for (int run = 0; run < runs; ++run) {
        time(reportTiming, [&] {
            // The store read belongs to the measured time here, unlike in the other two documents.
            // An absent result becomes an empty list, and the document is then built without rows.
            const std::optional<QList<Transaction>> gathered = wait(report.fetchCompleteTransactions());
            StatementPdfInput input;
            input.transactions = gathered.value_or(QList<Transaction>());
            input.accountantName = QStringLiteral("احمد کریمی");
            input.shopName = QStringLiteral("صرافی کریمی");
            StatementPdfDocument document(StatementPdfKind::Accountant, kLanguage,
                                          std::move(input), PdfPageFormat::a4().landscape());
            return writeFile(document.toPdf(), out.path(), document.fileName());
        });
        time(statementTiming, [&] {
            // Built afresh for each run because it is moved into the conversion; statementRows
            // itself is only copied from, so the next run finds it unchanged.
            ClientReportPdfRequest request;
            request.rows = statementRows;
            request.accountantName = QStringLiteral("احمد کریمی");
            request.shopName = QStringLiteral("صرافی کریمی");
            request.clientName = QStringLiteral("احمد کریمی 0");
            StatementPdfDocument document(StatementPdfKind::Client, kLanguage,
                                          ClientReportPdf::toStatementPdfInput(std::move(request)),
                                          PdfPageFormat::a4().landscape());
            return writeFile(document.toPdf(), out.path(), document.fileName());
        });
        time(glanceTiming, [&] {
            AtGlancePdfDocument document(kLanguage,
                                         AtGlancePdfInput{balances, QStringLiteral("احمد کریمی"),
                                                          QStringLiteral("صرافی کریمی"), QString(),
                                                          QString()},
                                         PdfPageFormat::a4());
            return writeFile(document.toPdf(), out.path(), document.fileName());
        });
    }
    // Results go to standard output while the seeding message and the error go to standard error,
    // so the figures can be redirected alone.
    std::printf("From the press to the file, median of %d runs (every run listed):\n", runs);
    for (const Timing *t : {&reportTiming, &statementTiming, &glanceTiming}) {
        QStringList each;
        for (double ms : t->ms)
            each << QString::number(ms, 'f', 0);
        // The size is divided as an integer and so rounded down to whole KB.
        std::printf("  %-30s %7.0f ms   (%s ms; %lld KB)\n", t->name, median(t->ms),
                    qPrintable(each.join(", ")), t->bytes / 1024);
    }
    return 0;
}
