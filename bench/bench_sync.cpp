// How far the workspace sync stays from the wire's own floor. Device A holds 10,000 pending
// operations (100 clients, 9,900 transactions); A syncs (push, pull of its echoes, ack), then
// device B syncs (pull of all 10,000, applied to its database, ack), both against the test
// service over HTTPS on loopback. The floor posts the very request bodies of those passes
// again, in the same order and over the same transport, to a service whose log starts as
// empty as before, so the service does the same work and only the sync engine's own work
// (reading and marking the outbox, encoding, applying pulled rows) is missing.
// The second floor adds the store's least work to that replay: every row the sync left in B's
// ledger written again into an empty database with raw prepared statements, one database
// transaction per pull request, and A's pushed operations marked acknowledged with one
// statement per push request (in lots of 900, SQLite's limit of bound values).
// --large runs 100,000 operations (1,000 clients, 99,000 transactions); --operations=N runs N
// (one client in a hundred); --no-floor skips the two floors (for a size whose copies of the
// requests and rows would not fit beside the sync). A pushes in lots under the service's
// request bound; B takes everything in one pull answer (about 0.95 kB per operation) and
// applies it as it reads it. Each device's time and peak memory (max RSS, reset before its
// pass; the in-process test service's share, which holds the log and the answer's pieces on
// their way, included) are printed beside the ratios.
// The pulling device's memory is then taken without the service's share: a new device pulls the
// same answer in a process of its own, whose peak resident memory above its memory at rest (the
// ledger open, nothing pulled) is set against the answer's size (aim: at most 2x).
// Then the same sync through a slow line (a proxy that paces the bytes, 250 kB/s each way; 1 MB/s
// with --large): A's operations go up again to an empty log, and a new device D pulls them all.
// Its time is set against the bytes on the line divided by the rate, plus the store's least work
// of the second floor; D's time from the press to a usable ledger is what a new device of an
// office waits on such a line. The pulling devices report their progress as the application's
// sync does, and the first answer byte of each pull is taken from it: the service sends the
// answer as it joins it, so that byte is the service's time to start, not to build it all.
// With --large, last, the development service (`make run`'s, which keeps its state in a file
// written after each request): a device pushes the same number of operations to it, and a new
// device's pull is timed to its first answer byte (also with --quick). --dev-service runs that
// pass alone.
#include "resident_memory.h"
#include "bench_wait.h"
#include "config/app_config.h"
#include "ledger/offline_store.h"
#include "local/db.h"
#include "local/device_identity_service.h"
#include "local/repos/outbox_repo.h"
#include "net/http_transport.h"
#include "platform/preference_store.h"
#include "support/dev_service.h"
#include "support/fake_service.h"
#include "support/fake_sync_log.h"
#include "support/sync_test_device.h"
#include "support/test_database.h"
#include "sync/workspace_sync_exception.h"
#include "sync/workspace_sync_progress_notifier.h"
#include "sync/workspace_sync_service.h"
#include "throttled_line.h"
#include "utils/json_codec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlcipher/sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace {

int kClients = 100;
int kTransactions = 9900;
qint64 kLineBytesPerSecond = 250000;

template <typename T> auto wait(QCoro::Task<T> task)
{
    return BenchWait::run(std::move(task));
}

QVariantMap depositForm(const QString &sender, int i)
{
    return QVariantMap{{"date_time", QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)
                                         .addSecs(60LL * i)
                                         .toString(Qt::ISODate)},
                       {"type", i % 3 == 0 ? "Withdrawal" : "Deposit"},
                       {"sender_id", sender},
                       {"sender_name", "Sender"},
                       {"receiver_type", "Other"},
                       {"custom_receiver_name", "Shop"},
                       {"sender_amount", 100.0 + i},
                       {"sender_currency", i % 2 ? "Afghani" : "Dollar"},
                       {"commission_amount", 0.0},
                       {"status", "Confirmed"},
                       {"note", "bench"},
                       {"locale_name", "fa"},
                       {"money_route", "Safe"}};
}

void seed(SyncTestDevice &device)
{
    QStringList clients;
    for (int i = 0; i < kClients; ++i)
        clients << device.addClient(QStringLiteral("Client %1").arg(i),
                                    QStringLiteral("07%1").arg(10000000 + i));
    const QString deviceId = device.deviceId();
    const QString wsId = device.wsId();
    auto job = [clients, deviceId, wsId](Db &t) {
        for (int i = 0; i < kTransactions; ++i)
            OfflineStore::createTransactionInDatabase(t, deviceId,
                                                      depositForm(clients[i % kClients], i), wsId);
    };
    wait(device.database()->transaction(std::move(job)));
}

QCoro::Task<void> replay(QList<RecordedRequest> requests, QString baseUrl, int timeoutMs)
{
    for (const RecordedRequest &request : requests) {
        QUrl url(baseUrl + request.path);
        if (!request.query.isEmpty())
            url.setQuery(request.query);
        QMap<QString, QString> headers;
        for (const auto &[name, value] : request.headers) {
            const QString key = QString::fromLatin1(name).toLower();
            if (key == "authorization" || key == "content-type" ||
                key == "x-accountant-device-id")
                headers.insert(QString::fromLatin1(name), QString::fromUtf8(value));
        }
        // The same answer bound as the sync's own exchange of that path, and its longest wait: the
        // pull of a large workspace is allowed an answer above the transport's default bound.
        const qint64 bound = request.path == QLatin1String("/api/sync/pull")
                                 ? WorkspaceSyncService::MaxPullAnswerBytes
                                 : HttpTransport::MaxAnswerBytes;
        const HttpResponse answer = co_await HttpTransport::send(
            request.method, url, headers, request.body,
            timeoutMs, bound);
        if (answer.status != 200)
            throw std::runtime_error("the replayed request was refused");
    }
}

// CPU time of the whole process (every thread, the in-process service too) in ms: on a busy
// machine the wall clock measures the other processes as much as this one.
qint64 cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

struct DevicePass
{
    qint64 ms = 0;
    double restMb = 0;
    double peakMb = 0;
};

// Reports a device's progress as the application's sync does, and notes when the first byte
// of its pull answer came, counted from the press (a device with nothing to push pulls at once).
class FirstByte
{
public:
    explicit FirstByte(SyncTestDevice &device)
    {
        device.environment().progress = [this](const WorkspaceSyncProgress &progress) {
            if (progress.step == WorkspaceSyncProgress::Step::receiving && progress.received > 0 &&
                m_ms < 0)
                m_ms = m_clock.elapsed();
            WorkspaceSyncProgressNotifier::publish(progress);
        };
    }
    // At the press.
    void start()
    {
        m_ms = -1;
        m_clock.start();
    }
    qint64 ms() const { return m_ms; }

private:
    QElapsedTimer m_clock;
    qint64 m_ms = -1;
};

// The ledger rows a sync writes on the receiving device, table by table.
const char *const kLedgerTables[] = {"client", "client_account_period", "transaction",
                                     "transaction_client_period", "safe_account", "safe_entry"};

struct TableRows
{
    QString table;
    QStringList columns;
    QList<QVariantList> rows;
};

QList<TableRows> ledgerRows(SyncTestDevice &device)
{
    QList<TableRows> tables;
    for (const char *name : kLedgerTables) {
        TableRows table;
        table.table = QString::fromLatin1(name);
        for (const QVariantMap &row : device.query(
                 QStringLiteral("SELECT * FROM %1 WHERE ws_id = ?;").arg(Db::quoteIdentifier(table.table)),
                 {device.wsId()})) {
            if (table.columns.isEmpty())
                table.columns = row.keys();
            QVariantList values;
            for (const QString &column : table.columns)
                values << row.value(column);
            table.rows << values;
        }
        tables << table;
    }
    return tables;
}

void bindValue(sqlite3_stmt *statement, int index, const QVariant &value, QList<QByteArray> &keep)
{
    if (value.isNull()) {
        sqlite3_bind_null(statement, index);
    } else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
        sqlite3_bind_int64(statement, index, value.toLongLong());
    } else if (value.typeId() == QMetaType::Double) {
        sqlite3_bind_double(statement, index, value.toDouble());
    } else {
        keep << value.toString().toUtf8();
        sqlite3_bind_text(statement, index, keep.last().constData(), int(keep.last().size()),
                          SQLITE_STATIC);
    }
}

// Writes the rows again in `lots` database transactions through prepared statements.
void writeRaw(Db &db, const QList<TableRows> &tables, int lots)
{
    qsizetype total = 0;
    for (const TableRows &table : tables)
        total += table.rows.size();
    const qsizetype perLot = std::max<qsizetype>(1, (total + lots - 1) / lots);
    sqlite3 *handle = db.nativeHandle();
    qsizetype written = 0;
    sqlite3_exec(handle, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
    for (const TableRows &table : tables) {
        if (table.rows.isEmpty())
            continue;
        QStringList columns, marks;
        for (const QString &column : table.columns) {
            columns << Db::quoteIdentifier(column);
            marks << QStringLiteral("?");
        }
        const QByteArray sql = QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3);")
                                   .arg(Db::quoteIdentifier(table.table), columns.join(", "),
                                        marks.join(", "))
                                   .toUtf8();
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(handle, sql.constData(), -1, &statement, nullptr);
        for (const QVariantList &row : table.rows) {
            QList<QByteArray> keep;
            for (int i = 0; i < row.size(); ++i)
                bindValue(statement, i + 1, row[i], keep);
            if (sqlite3_step(statement) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(handle));
            sqlite3_reset(statement);
            if (++written % perLot == 0) {
                sqlite3_exec(handle, "COMMIT; BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_exec(handle, "COMMIT;", nullptr, nullptr, nullptr);
}

// Marks the operations of each push request acknowledged, one statement per lot of 900 ids.
void markRaw(Db &db, const QString &wsId, const QList<QStringList> &requests)
{
    sqlite3 *handle = db.nativeHandle();
    for (const QStringList &ids : requests) {
        sqlite3_exec(handle, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
        for (qsizetype from = 0; from < ids.size(); from += 900) {
            const QStringList lot = ids.mid(from, 900);
            QStringList marks;
            for (qsizetype i = 0; i < lot.size(); ++i)
                marks << QStringLiteral("?");
            const QByteArray sql =
                QStringLiteral("UPDATE change_log SET sync_state = 'acked', acked_server_rev = ? "
                               "WHERE ws_id = ? AND op_id IN (%1);")
                    .arg(marks.join(", "))
                    .toUtf8();
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(handle, sql.constData(), -1, &statement, nullptr);
            QList<QByteArray> keep;
            sqlite3_bind_int64(statement, 1, 1);
            bindValue(statement, 2, wsId, keep);
            for (qsizetype i = 0; i < lot.size(); ++i)
                bindValue(statement, int(i) + 3, lot[i], keep);
            if (sqlite3_step(statement) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(handle));
            sqlite3_finalize(statement);
        }
        sqlite3_exec(handle, "COMMIT;", nullptr, nullptr, nullptr);
    }
}

// A new device that pulls everything in a process of its own (--child-pull): its resident memory
// at rest with its ledger open, its peak during the sync, and the answer's size, printed as
// key=value for the parent.
int runPullChild(const QString &baseUrl, const QString &caPath, const QString &ws,
                 const QString &token)
{
    TestDatabase database;
    PreferenceStore prefs(database.dirs().root() + "/prefs.ini");
    PreferenceStore::setInstance(&prefs);
    DeviceIdentityService::resetForTesting();
    AppConfig::setApiHostForTesting(baseUrl);
    HttpTransport::setExtraTrustedCaFile(caPath);
    SyncTestDevice device(QStringLiteral("p"), ws, token);
    qint64 answer = 0;
    device.environment().progress = [&answer](const WorkspaceSyncProgress &progress) {
        if (progress.step == WorkspaceSyncProgress::Step::receiving)
            answer = std::max(answer, progress.received);
    };
    const double restMb = residentMb("VmRSS");
    resetPeak();
    try {
        wait(device.startSync());
    } catch (const WorkspaceSyncException &e) {
        std::fprintf(stderr, "the pull did not complete: %s\n", qPrintable(e.diagnosticCode()));
        return 1;
    }
    const double peakMb = residentMb("VmHWM");
    const qlonglong rows =
        device.query(QStringLiteral("SELECT COUNT(*) AS n FROM \"transaction\" WHERE ws_id = ?;"),
                     {ws})
            .value(0)
            .value(QStringLiteral("n"))
            .toLongLong();
    std::printf("rest_mb=%.3f peak_mb=%.3f answer_bytes=%lld transactions=%lld\n", restMb, peakMb,
                static_cast<long long>(answer), rows);
    PreferenceStore::setInstance(nullptr);
    return 0;
}

// Runs runPullChild in a new process while this one's service answers it; answers the line to
// print, or nothing when the pull failed.
std::optional<QByteArray> measurePullInOwnProcess(FakeService &service, const QString &ws)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&child, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child-pull=") + service.baseUrl(),
                 QStringLiteral("--ca=") + service.caCertificatePath(), QStringLiteral("--ws=") + ws,
                 QStringLiteral("--token=") + service.issueToken(ws)});
    loop.exec();
    if (child.state() != QProcess::NotRunning || child.exitCode() != 0) {
        child.kill();
        std::fprintf(stderr, "The pulling device's process failed: %s\n",
                     child.readAllStandardError().constData());
        return std::nullopt;
    }
    QMap<QByteArray, double> values;
    for (const QByteArray &pair : child.readAllStandardOutput().trimmed().split(' ')) {
        const QList<QByteArray> kv = pair.split('=');
        if (kv.size() == 2)
            values.insert(kv[0], kv[1].toDouble());
    }
    if (values.value("transactions") != kTransactions || values.value("answer_bytes") <= 0) {
        std::fprintf(stderr, "The pulling device's process pulled %.0f transactions.\n",
                     values.value("transactions"));
        return std::nullopt;
    }
    const double above = values.value("peak_mb") - values.value("rest_mb");
    const double answerMb = values.value("answer_bytes") / 1048576.0;
    return QStringLiteral("B' (pull, apply, ack; a new device in a process of its own): peak RSS "
                          "%1 MB (%2 MB above its %3 MB at rest) / the answer's %4 MB = %5x (aim: "
                          "at most 2x)\n")
        .arg(values.value("peak_mb"), 0, 'f', 0)
        .arg(above, 0, 'f', 1)
        .arg(values.value("rest_mb"), 0, 'f', 0)
        .arg(answerMb, 0, 'f', 1)
        .arg(above / std::max(0.001, answerMb), 0, 'f', 2)
        .toUtf8();
}

// The development service's answer to a new device, after another device pushed every
// operation to it; the service's own state is saved in the background meanwhile, as in `make run`.
int devServiceFirstByte(FakeService &benchService)
{
    QTemporaryDir stateDir;
    DevService dev(stateDir.filePath(QStringLiteral("state.json")));
    QString error;
    if (!dev.load(&error)) {
        std::fprintf(stderr, "The development service did not start: %s\n", qPrintable(error));
        return 1;
    }
    dev.service().useAsApiHost();
    const QString ws = dev.service().addAccountant("0700000077", "secret1");
    int failed = 0;
    {
        SyncTestDevice e(QStringLiteral("e"), ws, dev.service().issueToken(ws));
        SyncTestDevice f(QStringLiteral("f"), ws, dev.service().issueToken(ws));
        FirstByte fFirstByte(f);
        seed(e);
        try {
            QElapsedTimer timer;
            timer.start();
            wait(e.startSync());
            const qint64 pushMs = timer.elapsed();
            timer.restart();
            fFirstByte.start();
            wait(f.startSync());
            std::printf("\n(g) development service: a new device's pull of %d operations begins "
                        "%.1f s after the press (its first answer byte; aim: within a few "
                        "seconds), its whole sync %.1f s; the other device pushed them in %.1f s\n",
                        kClients + kTransactions, fFirstByte.ms() / 1000.0,
                        timer.elapsed() / 1000.0, pushMs / 1000.0);
            if (f.ledgerPicture() != e.ledgerPicture()) {
                std::fprintf(stderr, "The device that pulled from the development service did "
                                     "not converge.\n");
                failed = 1;
            }
        } catch (const WorkspaceSyncException &failure) {
            std::printf("\nsync with the development service did not complete: %s\n",
                        qPrintable(failure.diagnosticCode()));
            failed = 1;
        }
    }
    benchService.useAsApiHost();
    return failed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const auto option = [&arguments](const QString &name) {
        for (const QString &arg : arguments) {
            if (arg.startsWith(name + QLatin1Char('=')))
                return arg.mid(name.size() + 1);
        }
        return QString();
    };
    bool floors = true;
    bool devService = false;
    bool devServiceOnly = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--no-floor")
            floors = false;
        if (arg == "--dev-service") // the development service's pass alone, at any size
            devServiceOnly = true;
        int operations = 0;
        if (arg == "--large") {
            operations = 100000;
            kLineBytesPerSecond = 1000000;
            devService = true;
        }
        else if (arg == "--quick") { // proves the program runs through; its ratios mean little
            operations = 200;
            devService = true;
        }
        else if (arg.startsWith("--operations="))
            operations = arg.mid(13).toInt();
        if (operations >= 2) {
            kClients = std::max(1, operations / 100);
            kTransactions = operations - kClients;
        }
    }
    if (const QString baseUrl = option(QStringLiteral("--child-pull")); !baseUrl.isEmpty())
        return runPullChild(baseUrl, option(QStringLiteral("--ca")), option(QStringLiteral("--ws")),
                            option(QStringLiteral("--token")));
    TestDatabase database;
    PreferenceStore prefs(database.dirs().root() + "/prefs.ini");
    PreferenceStore::setInstance(&prefs);
    DeviceIdentityService::resetForTesting();

    FakeService service;
    service.useAsApiHost();
    if (devServiceOnly) {
        const int failed = devServiceFirstByte(service);
        PreferenceStore::setInstance(nullptr);
        return failed;
    }
    const QString ws = service.addAccountant("0700000034", "secret1");
    SyncTestDevice a(QStringLiteral("a"), ws, service.issueToken(ws));
    SyncTestDevice b(QStringLiteral("b"), ws, service.issueToken(ws));
    SyncTestDevice c(QStringLiteral("c"), ws, service.issueToken(ws)); // the floor's empty B
    FirstByte bFirstByte(b);

    std::fprintf(stderr, "Seeding %d operations on device A...\n", kClients + kTransactions);
    seed(a);
    if (a.outboxStates().size() != kClients + kTransactions) {
        std::fprintf(stderr, "Seeding gave %d operations.\n",
                     static_cast<int>(a.outboxStates().size()));
        return 1;
    }

    // Warm the connection so neither side pays for the TLS handshake.
    wait(HttpTransport::send("GET", QUrl(service.baseUrl() + "/api/health"), {}));

    qint64 syncMs = 0;
    qint64 syncCpu = 0;
    qint64 floorCpu = 0;
    qint64 storeFloorCpu = 0;
    DevicePass passA;
    DevicePass passB;
    qint64 answerBytes = 0;
    QList<RecordedRequest> sent;
    std::optional<QByteArray> ownProcessPull;
    {
        FakeSyncLog log(service);
        service.clearRequests();
        QElapsedTimer timer;
        const qint64 cpuStart = cpuMs();
        const char *stage = "A's pass (push, echoes, ack)";
        try {
            passA.restMb = residentMb("VmRSS");
            resetPeak();
            timer.start();
            wait(a.startSync());
            passA.ms = timer.elapsed();
            passA.peakMb = residentMb("VmHWM");
            for (const FakeSyncLog::Entry &entry : log.entries(ws))
                answerBytes += entry.wire.size() + 1;
            stage = "B's pass (pull, apply, ack)";
            passB.restMb = residentMb("VmRSS");
            resetPeak();
            QElapsedTimer bTimer;
            bTimer.start();
            bFirstByte.start();
            wait(b.startSync());
            passB.ms = bTimer.elapsed();
            passB.peakMb = residentMb("VmHWM");
        } catch (const WorkspaceSyncException &e) {
            std::printf("\nsync of %d operations did not complete: %s in %s after %lld ms "
                        "(resident %.0f MB, peak %.0f MB)\n",
                        kClients + kTransactions, qPrintable(e.diagnosticCode()), stage,
                        static_cast<long long>(timer.elapsed()), residentMb("VmRSS"),
                        residentMb("VmHWM"));
            PreferenceStore::setInstance(nullptr);
            // Pushes go in lots under the request bound, so a sync that stops is a failure to report.
            return 1;
        }
        syncMs = passA.ms + passB.ms;
        syncCpu = cpuMs() - cpuStart;
        std::fprintf(stderr, "A (push, echoes, ack): %lld ms; B (pull, apply, ack): %lld ms\n",
                     static_cast<long long>(passA.ms), static_cast<long long>(passB.ms));
        for (const RecordedRequest &r : service.requests()) {
            if (r.path.startsWith("/api/sync/"))
                sent.append(r);
        }
        if (log.entries(ws).size() != kClients + kTransactions ||
            a.ledgerPicture() != b.ledgerPicture()) {
            std::fprintf(stderr, "The devices did not converge.\n");
            return 1;
        }
        ownProcessPull = measurePullInOwnProcess(service, ws);
        if (!ownProcessPull)
            return 1;
    }

    const int operations = kClients + kTransactions;
    std::printf("\nsync of %d operations: A pushes them in %d lots, B pulls them in one answer of "
                "%.1f MB\n",
                operations,
                static_cast<int>(std::count_if(sent.cbegin(), sent.cend(),
                                               [](const RecordedRequest &r) {
                                                   return r.path == QLatin1String("/api/sync/push");
                                               })),
                answerBytes / 1e6);
    std::printf("A (push, echoes, ack): %lld ms, peak RSS %.0f MB (%.0f MB above its %.0f MB at "
                "rest)\n",
                static_cast<long long>(passA.ms), passA.peakMb, passA.peakMb - passA.restMb,
                passA.restMb);
    std::printf("B (pull, apply, ack): %lld ms, the answer's first byte after %lld ms, peak RSS "
                "%.0f MB (%.0f MB above its %.0f MB at rest, %.2fx the answer; the in-process "
                "service's share included)\n",
                static_cast<long long>(passB.ms), static_cast<long long>(bFirstByte.ms()),
                passB.peakMb, passB.peakMb - passB.restMb,
                passB.restMb,
                (passB.peakMb - passB.restMb) * 1048576.0 / std::max<qint64>(1, answerBytes));
    std::printf("%s", ownProcessPull->constData());
    const auto throughSlowLine = [&](qint64 storeWorkMs) -> int {
        // A's operations wait to go up again, to a log as empty as at the start.
        a.execute("UPDATE change_log SET sync_state = 'pending', acked_server_rev = NULL WHERE "
                  "ws_id = ?;",
                  {ws});
        SyncTestDevice d(QStringLiteral("d"), ws, service.issueToken(ws));
        FirstByte dFirstByte(d);
        FakeSyncLog log(service);
        ThrottledLine line(static_cast<quint16>(QUrl(service.baseUrl()).port()),
                           kLineBytesPerSecond);
        AppConfig::setApiHostForTesting(line.baseUrl());
        QElapsedTimer timer;
        timer.start();
        qint64 pushMs = 0;
        try {
            wait(a.startSync());
            pushMs = timer.elapsed();
            dFirstByte.start();
            wait(d.startSync());
        } catch (const WorkspaceSyncException &e) {
            std::printf("\nsync of %d operations through %lld kB/s did not complete: %s after "
                        "%lld ms\n",
                        operations, static_cast<long long>(kLineBytesPerSecond / 1000),
                        qPrintable(e.diagnosticCode()), static_cast<long long>(timer.elapsed()));
            AppConfig::setApiHostForTesting(service.baseUrl());
            return 1;
        }
        const qint64 lineMs = timer.elapsed();
        AppConfig::setApiHostForTesting(service.baseUrl());
        if (d.ledgerPicture() != a.ledgerPicture()) {
            std::fprintf(stderr, "The device that pulled through the slow line did not converge.\n");
            return 1;
        }
        const double wireMs = line.carried() * 1000.0 / double(kLineBytesPerSecond);
        std::printf("\nthrough a %lld kB/s line: A pushes %d operations in %lld ms, new device D "
                    "pulls them in %lld ms; %.1f MB on the line (%.0f ms at the rate)\n",
                    static_cast<long long>(kLineBytesPerSecond / 1000), operations,
                    static_cast<long long>(pushMs), static_cast<long long>(lineMs - pushMs),
                    line.carried() / 1e6, wireMs);
        std::printf("(e) slow line / (bytes over the rate + store floor %lld ms): %.2fx (aim: at "
                    "most 1.3x)\n",
                    static_cast<long long>(storeWorkMs),
                    double(lineMs) / std::max(1.0, wireMs + double(storeWorkMs)));
        std::printf("(f) a new device on a %lld kB/s line: %d operations from the press to a usable "
                    "ledger in %.1f s, the answer's first byte after %.1f s\n",
                    static_cast<long long>(kLineBytesPerSecond / 1000), operations,
                    (lineMs - pushMs) / 1000.0, dFirstByte.ms() / 1000.0);
        return 0;
    };

    if (!floors) {
        const int failed = throughSlowLine(0);
        PreferenceStore::setInstance(nullptr);
        return failed;
    }

    qint64 floorMs = 0;
    {
        FakeSyncLog log(service); // empty again, as before the sync
        QElapsedTimer timer;
        timer.start();
        const qint64 cpuStart = cpuMs();
        wait(replay(sent, service.baseUrl(), WorkspaceSyncService::LongestWaitMs));
        floorMs = timer.elapsed();
        floorCpu = cpuMs() - cpuStart;
    }

    // The second floor: the same replay, and the store's least work on both devices.
    QList<QStringList> pushes;
    int pulls = 0;
    for (const RecordedRequest &r : sent) {
        const QVariantMap body = r.json().toMap();
        if (r.path == QLatin1String("/api/sync/push")) {
            QStringList ids;
            for (const QVariant &op : body.value("ops").toList())
                ids << op.toMap().value("op_id").toString();
            pushes << ids;
        } else if (r.path == QLatin1String("/api/sync/pull") &&
                   body.value("device_id").toString() == b.deviceId()) {
            ++pulls;
        }
    }
    const QList<TableRows> bRows = ledgerRows(b);
    a.execute("UPDATE change_log SET sync_state = 'pending', acked_server_rev = NULL WHERE ws_id = ?;",
              {ws});
    qint64 storeFloorMs = 0;
    {
        QElapsedTimer timer;
        timer.start();
        const qint64 cpuStart = cpuMs();
        auto writeB = [bRows, pulls](Db &db) { writeRaw(db, bRows, std::max(1, pulls)); };
        wait(c.database()->withDb(std::move(writeB)));
        const qint64 writtenMs = timer.elapsed();
        auto markA = [pushes, ws](Db &db) { markRaw(db, ws, pushes); };
        wait(a.database()->withDb(std::move(markA)));
        std::fprintf(stderr, "raw writes on B: %lld ms; raw marks on A: %lld ms\n",
                     static_cast<long long>(writtenMs),
                     static_cast<long long>(timer.elapsed() - writtenMs));
        storeFloorMs = floorMs + timer.elapsed();
        storeFloorCpu = floorCpu + cpuMs() - cpuStart;
    }
    if (c.ledgerPicture() != b.ledgerPicture()) {
        std::fprintf(stderr, "The raw rows do not make B's ledger.\n");
        return 1;
    }

    qint64 bytes = 0;
    qint64 largest = 0;
    for (const RecordedRequest &r : sent) {
        bytes += r.body.size();
        largest = std::max<qint64>(largest, r.body.size());
    }
    std::printf("\nsync of %d operations, A pushes and B pulls: %lld ms over %d requests "
                "(%.1f MB sent, the largest %.1f MB)\n",
                kClients + kTransactions, static_cast<long long>(syncMs),
                static_cast<int>(sent.size()), bytes / 1e6, largest / 1e6);
    std::printf("raw replay of the same request bodies: %lld ms\n",
                static_cast<long long>(floorMs));
    std::printf("replay with B's rows and A's marks written raw: %lld ms\n",
                static_cast<long long>(storeFloorMs));
    std::printf("(c) sync / raw replay floor: %.2fx\n",
                floorMs > 0 ? static_cast<double>(syncMs) / static_cast<double>(floorMs) : 0.0);
    std::printf("(d) sync / replay with raw store writes: %.2fx (aim: at most 2x)\n",
                storeFloorMs > 0 ? static_cast<double>(syncMs) / static_cast<double>(storeFloorMs)
                                 : 0.0);
    std::printf("CPU time of the process: sync %lld ms, raw replay %lld ms, replay with raw store "
                "writes %lld ms: (c) %.2fx, (d) %.2fx\n",
                static_cast<long long>(syncCpu), static_cast<long long>(floorCpu),
                static_cast<long long>(storeFloorCpu),
                floorCpu > 0 ? double(syncCpu) / double(floorCpu) : 0.0,
                storeFloorCpu > 0 ? double(syncCpu) / double(storeFloorCpu) : 0.0);

    int failed = throughSlowLine(storeFloorMs - floorMs);
    if (!failed && devService)
        failed = devServiceFirstByte(service);
    PreferenceStore::setInstance(nullptr);
    return failed;
}
