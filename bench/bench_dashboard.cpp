// The accountant's dashboard against a bare Qt window, each started in a process of its own
// on the offscreen platform, for a signed-in accountant holding 1,000 clients and 100,000
// confirmed transactions, in the language and theme the device starts with:
//   (a) time to the first frame, from building the window to its first paint having ended
//       (aim: at most 1.5x the bare window, and within one 60 Hz frame of it; the database
//       opens after the first frame);
//   (b) time from the first frame until the overview's figures are shown (both first loads
//       and the loading view ended, the figures applied, laid out and painted with every row
//       they brought), against its floor: the store reads those figures need (the balance
//       list, today's activity, the safe and the newest rows), run alone in a process of the
//       same kind from the same point (the database not yet open) (aim: at most 1.3x);
//   (c) resident memory once the figures are shown, against the bare window's (aim: at most
//       2x plus the data; the growth from the first frame to the figures is printed as the
//       data's share).
//   (d) the figures' time against the balances summed from the rows by one raw grouped query,
//       from the same point (in the first run only): the store keeps totals per client and currency so that the
//       figures need not wait for that (aim: the figures at most 200 ms at 10,000 clients and
//       1,000,000 transactions).
// (b) is printed by the wall clock and by the process's CPU time (every thread) over the same
// stretch: on a busy machine the wall clock measures the other processes too.
// Each side runs several times (nine by default); the medians are compared. On a virtual
// machine one read of the store takes one of two quite different times from run to run, so a
// median of fewer runs follows the luck of the draw.
//
//   vandrimel_bench_dashboard [--runs=N] [--cache=FILE] [--large]
// --cache keeps the seeded database in FILE and reuses it on later runs; --large holds
// 10,000 clients and 1,000,000 transactions.
#include "app/accountant_shell.h"
#include "bench_wait.h"
#include "ledger/local_ledger.h"
#include "ledger/offline_store.h"
#include "local/device_identity_service.h"
#include "local/local_database.h"
#include "local/repos/outbox_repo.h"
#include "platform/preference_store.h"
#include "providers/accountant_provider.h"
#include "providers/dashboard_state.h"
#include "providers/locale_provider.h"
#include "providers/permission_provider.h"
#include "providers/theme_provider.h"
#include "raw_balances.h"
#include "seeding.h"
#include "support/test_database.h"
#include "utils/app_fonts.h"
#include "utils/toolkit_threads.h"
#include "utils/iso_date_time.h"
#include "utils/json_codec.h"
#include "utils/uuid.h"
#include "widgets/accountant_dashboard_overview.h"
#include "widgets/app_theme_applier.h"
#include "widgets/settled_layouts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>

namespace {

const QString kWs = QStringLiteral("bench-dashboard");
const QString kKey = QStringLiteral("bench-only-synthetic-data");
int kClients = 1000;
int kTransactions = 100000;

// CPU time of the whole process (all its threads).
double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

void signIn(PreferenceStore &prefs)
{
    const QVariantMap record{{"id", kWs},
                             {"full_name", "Bench Accountant"},
                             {"phone_number", "0700000034"},
                             {"status", "active"},
                             {"access_level", "full"}};
    prefs.setValue("accountant", QString::fromUtf8(JsonCodec::encode(record)));
    prefs.setValue("userType", "accountant");
    // Saved before any clock starts: left to the event loop, the settings file was written inside
    // the first frame's measure.
    prefs.sync();
}

// A child process's signed-in accountant on its own copy of the seeded file, set up before any
// clock starts.
struct ChildLedger
{
    TestDatabase database;
    PreferenceStore prefs{database.dirs().root() + "/prefs.ini"};
    bool ready = false;

    explicit ChildLedger(const QString &seedFile)
    {
        PreferenceStore::setInstance(&prefs);
        DeviceIdentityService::resetForTesting();
        database.secureStore().entries.insert(LocalDatabase::masterKeyName(), kKey);
        if (!QFile::copy(seedFile, database.path())) {
            std::fprintf(stderr, "cannot copy the seeded file\n");
            return;
        }
        signIn(prefs);
        // A device in use holds its installation's identifier already: made here, before any
        // clock, the home's first write neither makes nor saves one inside the measure.
        BenchWait::run(DeviceIdentityService::getDeviceId());
        DeviceIdentityService::resetForTesting();
        prefs.sync();
        ready = true;
    }
    ~ChildLedger() { PreferenceStore::setInstance(nullptr); }
    ChildLedger(const ChildLedger &) = delete;
    ChildLedger &operator=(const ChildLedger &) = delete;
};

// 1,000 clients with their active periods and 100,000 confirmed rows linked to them, without
// statistics (the application gathers none).
void seed(LocalDatabase &database)
{
    auto job = [](Db &db) {
        db.transaction([](Db &t) {
            BenchSeeding::stopKeepingTotals(t);
            const QString stamp = IsoDateTime::nowStamp();
            t.execute("INSERT OR IGNORE INTO workspace (ws_id, display_name, phone, created_at, "
                      "updated_at) VALUES (?, 'Bench Accountant', '0700000034', ?, ?)",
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
                "(?, ?, ?, ?, ?, 'Other', ?, ?, 0, 'Confirmed', 1, 1, ?, ?, 'Safe')");
            SqlStatement link = t.prepare(
                "INSERT INTO transaction_client_period (association_id, ws_id, tx_id, client_id, "
                "period_id, role, created_at) VALUES (?, ?, ?, ?, ?, 'Primary', ?)");
            const QStringList currencies = {"Afghani", "Dollar", "Euro", "Kaldar"};
            for (int n = 0; n < kTransactions; ++n) {
                const QString sender = ids[n % kClients];
                const QString id = Uuid::v7();
                const QString date = IsoDateTime::toUtcStamp(
                    QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).addSecs(n * 60));
                tx.execute({id, kWs, date, n % 3 ? "Deposit" : "Withdrawal", sender,
                            10.0 + n % 500, currencies[n % currencies.size()], date, date});
                link.execute({"assoc:" + id + ":" + sender + ":Primary", kWs, id, sender,
                              "period:" + sender + ":initial", date});
            }
        });
    };
    TestDatabase::wait(database.withDb(std::move(job)), 600000);
}

// Ends the first paint of a window: notes the time once the first paint pass that reaches the
// window has ended. The pass may paint only the window's children: one that paints every pixel
// of its area spares the window its own paint event.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *window, std::function<void()> done)
        : m_window(window), m_done(std::move(done))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_done && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == m_window) {
            auto done = std::move(m_done);
            m_done = nullptr;
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, this, done);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    std::function<void()> m_done;
};

// Whether a layout, or one nested in it, holds the widget.
bool holds(QLayout *layout, const QWidget *widget)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget || (item->layout() && holds(item->layout(), widget)))
            return true;
    }
    return false;
}

// Widgets that a layout of a shown page has taken in but not shown yet: the toolkit shows them a
// turn later, so a paint pass before that paints the page without them (the rows of a list that
// came with the figures).
int awaitingShow(const QWidget *view)
{
    int count = 0;
    for (const QWidget *widget : view->findChildren<QWidget *>()) {
        const QWidget *parent = widget->parentWidget();
        if (widget->isHidden() && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
            parent && parent->isVisible() && parent->layout() && holds(parent->layout(), widget))
            ++count;
    }
    return count;
}

// Ends at the first paint pass of a window, once armed, that paints the widget named view while
// no widget of the window waits to be shown: the layouts asked for (and those they ask for in
// turn) run before the pass, as in the application, and the time is noted when the pass has
// ended.
class PaintPass : public QObject
{
public:
    PaintPass(QWidget *window, QString view) : m_window(window), m_view(std::move(view)) {}
    void arm(std::function<void()> done)
    {
        m_done = std::move(done);
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done)
            return false;
        if (event->type() == QEvent::Paint && watched->objectName() == m_view)
            m_painted = true;
        if (event->type() != QEvent::UpdateRequest || watched != m_window || m_inPass)
            return false;
        SettledLayouts::settle();
        m_painted = false;
        m_inPass = true;
        static_cast<QObject *>(m_window)->event(event);
        m_inPass = false;
        if (m_painted && !awaitingShow(m_window)) {
            auto done = std::move(m_done);
            m_done = nullptr;
            done();
        }
        return true;
    }

private:
    QWidget *m_window;
    QString m_view;
    std::function<void()> m_done;
    bool m_painted = false;
    bool m_inPass = false;
};

int runBare(int argc, char **argv)
{
    QApplication app(argc, argv);
    QElapsedTimer clock;
    clock.start();
    QWidget window;
    window.resize(1280, 900);
    double firstFrame = 0;
    FirstPaint paint(&window, [&] {
        firstFrame = clock.nsecsElapsed() / 1e6;
        QTimer::singleShot(300, &app, [&] {
            std::printf("first_frame_ms=%.3f overview_ms=0 overview_cpu_ms=0 rss_first_kb=%ld "
                        "rss_kb=%ld\n",
                        firstFrame, residentKb(), residentKb());
            app.quit();
        });
    });
    window.show();
    return app.exec();
}

int runDashboard(int argc, char **argv, const QString &seedFile)
{
    QApplication app(argc, argv);
    const ChildLedger child(seedFile);
    if (!child.ready)
        return 1;
    PermissionProvider permissions;
    permissions.updatePermissions({{"status", "active"}, {"access_level", "full"}});
    AccountantProvider accountant;
    // The bundled faces are registered and the toolkit's fills kept on one helper thread before
    // the window is built, as the application does: without the faces every text is set in
    // whatever the system's font list gives for a family it does not hold.
    AppFonts::registerBundled();
    ToolkitThreads::keepFillsOnOneHelper();
    SettledLayouts::beforeEachPaint();
    // The language and look a device starts with (the stored preference, else the system's).
    const LocaleProvider language;
    const ThemeProvider theme;

    // From here on as the application does it: the window takes the theme (its font, palette,
    // style sheet and the cards' shadows) and the language with its reading direction, and the
    // database opens on the first load.
    QElapsedTimer clock;
    clock.start();
    AppThemeApplier::apply(theme.activeTheme());
    const QLocale locale = language.locale();
    QLocale::setDefault(locale);
    QApplication::setLayoutDirection(locale.textDirection());
    QWidget window;
    window.setLocale(locale);
    window.setLayoutDirection(locale.textDirection());
    window.resize(1280, 900);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    AccountantShell::Environment env;
    env.permissions = &permissions;
    env.accountant = &accountant;
    env.syncNow = []() -> QCoro::Task<int> { co_return 0; };
    env.hasUnsyncedChanges = []() -> QCoro::Task<bool> { co_return false; };
    env.unreadCount = [] { return 0; };
    auto *screen = new AccountantShell(env);
    layout->addWidget(screen);
    double firstFrame = -1;
    double firstFrameCpu = 0;
    long rssFirst = 0;
    bool reported = false;
    bool measured = false;
    PaintPass figuresPaint(&window, QStringLiteral("dashboard-desktop"));
    const auto report = [&] {
        const DashboardState *state = screen->state();
        if (reported || firstFrame < 0 || state->isLoadingOverview() || state->isLoadingRecent() ||
            state->isLoading())
            return;
        reported = true;
        // The home hears this notice after us: the figures reach the screen once it has applied
        // them, laid them out and painted them. They are shown when the window's next paint
        // pass has painted the figures' view; a zero timer, the other way to wait for them,
        // turns only after every event posted meanwhile (the client count, the loading view's
        // deletion, a second pass) and would count that work too. Should no pass come first,
        // the timer lays them out and paints them itself.
        const auto shown = [&] {
            if (measured)
                return;
            measured = true;
            const double overview = clock.nsecsElapsed() / 1e6;
            const double overviewCpu = cpuMs() - firstFrameCpu;
            const auto *home = screen->findChild<AccountantDashboardOverview *>();
            if (!home || home->currentView() != QLatin1String("dashboard-desktop")) {
                std::fprintf(stderr, "the figures were not on show: %s\n",
                             home ? qPrintable(home->currentView()) : "no home");
                app.exit(1);
                return;
            }
            QTimer::singleShot(300, &app, [&, overview, overviewCpu] {
                std::printf("first_frame_ms=%.3f overview_ms=%.3f overview_cpu_ms=%.3f "
                            "rss_first_kb=%ld rss_kb=%ld\n",
                            firstFrame, overview, overviewCpu, rssFirst, residentKb());
                app.quit();
            });
        };
        figuresPaint.arm(shown);
        QTimer::singleShot(0, &app, [&, shown] {
            if (measured || awaitingShow(screen))
                return;
            SettledLayouts::settle();
            screen->repaint();
            shown();
        });
    };
    FirstPaint paint(&window, [&] {
        firstFrame = clock.nsecsElapsed() / 1e6;
        firstFrameCpu = cpuMs();
        rssFirst = residentKb();
        report();
    });
    QObject::connect(screen->state(), &DashboardState::changed, &app, [&] { report(); });
    window.show();
    return app.exec();
}

// The floor: the reads behind the figures, started together as the dashboard starts them,
// from a closed database, with no window.
int runFloor(int argc, char **argv, const QString &seedFile)
{
    QApplication app(argc, argv);
    const ChildLedger child(seedFile);
    if (!child.ready)
        return 1;
    QElapsedTimer clock;
    clock.start();
    const double startCpu = cpuMs();
    auto reads = []() -> QCoro::Task<qsizetype> {
        QCoro::Task<QList<ClientBalanceRow>> balances = OfflineStore::clientBalances();
        QCoro::Task<QVariantMap> activity = OfflineStore::dashboardActivitySummary();
        QCoro::Task<QVariantMap> safe = OfflineStore::safeDashboard();
        QCoro::Task<QList<Transaction>> recent =
            LocalLedger::getRecentTransactions(DashboardState::kRecentShown);
        const qsizetype rows = (co_await balances).size();
        co_await activity;
        co_await safe;
        co_await recent;
        co_return rows;
    };
    const qsizetype rows = BenchWait::run(reads());
    const double floor = clock.nsecsElapsed() / 1e6;
    const double floorCpu = cpuMs() - startCpu;
    if (rows != kClients) {
        std::fprintf(stderr, "the balance list held %lld clients\n", static_cast<long long>(rows));
        return 1;
    }
    std::printf("first_frame_ms=0 overview_ms=%.3f overview_cpu_ms=%.3f rss_first_kb=0 rss_kb=%ld\n",
                floor, floorCpu, residentKb());
    return 0;
}

// The figures' balances summed from the rows each time, from the same point (the database not
// yet open), with no window.
int runRaw(int argc, char **argv, const QString &seedFile)
{
    QApplication app(argc, argv);
    const ChildLedger child(seedFile);
    if (!child.ready)
        return 1;
    QElapsedTimer clock;
    clock.start();
    const double startCpu = cpuMs();
    auto reads = []() -> QCoro::Task<qsizetype> {
        QCoro::Task<std::shared_ptr<LocalDatabase>> opening = LocalDatabase::open();
        const std::shared_ptr<LocalDatabase> db = co_await opening;
        auto grouped = [](Db &d) {
            return d.query(QString::fromLatin1(RawBalances::kGroupedSql), {kWs}).size();
        };
        QCoro::Task<qsizetype> reading = db->read(std::move(grouped));
        co_return co_await reading;
    };
    const qsizetype rows = BenchWait::run(reads());
    const double raw = clock.nsecsElapsed() / 1e6;
    const double rawCpu = cpuMs() - startCpu;
    if (rows < kClients) {
        std::fprintf(stderr, "the grouped query gave %lld rows\n", static_cast<long long>(rows));
        return 1;
    }
    std::printf("first_frame_ms=0 overview_ms=%.3f overview_cpu_ms=%.3f rss_first_kb=0 rss_kb=%ld\n",
                raw, rawCpu, residentKb());
    return 0;
}

struct Sample
{
    double firstFrame = 0;
    double overview = 0;
    double overviewCpu = 0;
    double rssFirst = 0;
    double rss = 0;
};

std::optional<Sample> runChild(const QString &program, const QStringList &arguments)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    child.start(program, arguments);
    if (!child.waitForFinished(600000) || child.exitCode() != 0) {
        std::fprintf(stderr, "%s\n", child.readAllStandardError().constData());
        return std::nullopt;
    }
    Sample s;
    for (const QByteArray &pair : child.readAllStandardOutput().trimmed().split(' ')) {
        const QList<QByteArray> kv = pair.split('=');
        if (kv.size() != 2)
            continue;
        const double value = kv[1].toDouble();
        if (kv[0] == "first_frame_ms")
            s.firstFrame = value;
        else if (kv[0] == "overview_ms")
            s.overview = value;
        else if (kv[0] == "overview_cpu_ms")
            s.overviewCpu = value;
        else if (kv[0] == "rss_first_kb")
            s.rssFirst = value;
        else if (kv[0] == "rss_kb")
            s.rss = value;
    }
    return s;
}

// Whether the cached file's device has pulled from the service (see where it is seeded).
bool hasPulled(const QString &file)
{
    try {
        return OutboxRepo(*BenchSeeding::openKeyed(file, kKey)).lastServerRevision(kWs) > 0;
    } catch (const std::exception &) {
        return false;
    }
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

int runParent(int argc, char **argv, int runs, const QString &cache)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir keep;
    const QString seedFile = cache.isEmpty() ? keep.filePath("dashboard-seed.db") : cache;
    const bool seeded = QFile::exists(seedFile);
    if (!seeded || !BenchSeeding::openedSinceSeeding(seedFile, kKey) || !hasPulled(seedFile)) {
        TestDatabase database;
        PreferenceStore prefs(database.dirs().root() + "/prefs.ini");
        PreferenceStore::setInstance(&prefs);
        DeviceIdentityService::resetForTesting();
        database.secureStore().entries.insert(LocalDatabase::masterKeyName(), kKey);
        signIn(prefs);
        if (seeded) {
            std::fprintf(stderr, "Opening the cached file once with this build...\n");
            QFile::copy(seedFile, database.path());
        } else {
            std::fprintf(stderr, "Seeding %d clients and %d transactions...\n", kClients,
                         kTransactions);
            seed(*database.open());
            database.forget();
        }
        // Opened again, the file gets its totals summed and its links checked, as on a device
        // that opened its ledger before, before any run copies it.
        TestDatabase::wait(LocalDatabase::open(), 600000);
        // The workspace row holds the signed-in accountant, as on a device signed in before.
        TestDatabase::wait(OfflineStore::workspaceId(), 600000);
        // A ledger of this size came from the service: the device has pulled before, so the
        // home does not wait for a first sync (a new device's wait is the sync bench's).
        auto pulled = [](Db &t) { OutboxRepo(t).saveServerRevision(kWs, kTransactions); };
        TestDatabase::wait(database.open()->transaction(std::move(pulled)), 600000);
        database.forget();
        QFile::remove(seedFile);
        QFile::copy(database.path(), seedFile);
        PreferenceStore::setInstance(nullptr);
    }
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList scaleArgs = kTransactions > 100000 ? QStringList{"--large"}
                                  : kTransactions < 100000 ? QStringList{"--quick"}
                                                           : QStringList();
    QList<double> bareFrame, bareRss, dashFrame, dashOverview, dashRssFirst, dashRss, floors,
        ratios, dashCpu, floorCpus, cpuRatios, raws;
    for (int i = 0; i < runs; ++i) {
        const auto bare = runChild(program, QStringList{"--child-bare"} + scaleArgs);
        const auto dash = runChild(program, QStringList{"--child-dashboard=" + seedFile} + scaleArgs);
        const auto floor = runChild(program, QStringList{"--child-floor=" + seedFile} + scaleArgs);
        // The raw grouped query takes seconds and varies little: once is enough for (d).
        const auto raw = i == 0 ? runChild(program, QStringList{"--child-raw=" + seedFile} +
                                                        scaleArgs)
                                : std::optional<Sample>(Sample{});
        if (!bare || !dash || !floor || !raw) {
            std::fprintf(stderr, "A run failed.\n");
            return 1;
        }
        bareFrame << bare->firstFrame;
        bareRss << bare->rss;
        dashFrame << dash->firstFrame;
        dashOverview << dash->overview;
        dashRssFirst << dash->rssFirst;
        dashRss << dash->rss;
        floors << floor->overview;
        if (i == 0)
            raws << raw->overview;
        ratios << (dash->overview - dash->firstFrame) / std::max(0.001, floor->overview);
        dashCpu << dash->overviewCpu;
        floorCpus << floor->overviewCpu;
        cpuRatios << dash->overviewCpu / std::max(0.001, floor->overviewCpu);
    }
    const double frameRatio = median(dashFrame) / std::max(0.001, median(bareFrame));
    const double rssRatio = median(dashRssFirst) / std::max(1.0, median(bareRss));
    const double data = median(dashRss) - median(dashRssFirst);
    std::printf("\nDashboard over %d clients and %d transactions, medians of %d runs each:\n",
                kClients, kTransactions, runs);
    std::printf("(a) first frame: dashboard %.1f ms / bare window %.1f ms = %.2fx, %+.1f ms (aim: at "
                "most 1.5x, and within one 60 Hz frame, 16.7 ms, of the bare window)\n",
                median(dashFrame), median(bareFrame), frameRatio,
                median(dashFrame) - median(bareFrame));
    // The window's first touch of its buffer, the bulk of either frame, costs from 15 to 100 ms
    // on a loaded virtual machine from one run to the next: the fastest runs show the work.
    std::printf("    fastest runs: dashboard %.1f ms / bare window %.1f ms, %+.1f ms\n",
                *std::min_element(dashFrame.cbegin(), dashFrame.cend()),
                *std::min_element(bareFrame.cbegin(), bareFrame.cend()),
                *std::min_element(dashFrame.cbegin(), dashFrame.cend()) -
                    *std::min_element(bareFrame.cbegin(), bareFrame.cend()));
    std::printf("(b) overview figures shown %.0f ms after the first frame (%.0f ms after the start) / "
                "the store's reads alone %.0f ms = %.2fx (median of the runs' ratios; aim: at most 1.3x)\n",
                median(dashOverview) - median(dashFrame), median(dashOverview), median(floors),
                median(ratios));
    std::printf("    by CPU time (all threads): dashboard %.0f ms from the first frame to the figures / "
                "the store's reads alone %.0f ms = %.2fx (median of the runs' ratios)\n",
                median(dashCpu), median(floorCpus), median(cpuRatios));
    std::printf("(c) resident memory: dashboard %.1f MB (%.1f MB at the first frame, +%.1f MB with the data) / "
                "bare window %.1f MB = %.2fx without the data (aim: at most 2x plus the data)\n",
                median(dashRss) / 1024, median(dashRssFirst) / 1024, data / 1024,
                median(bareRss) / 1024, rssRatio);
    const double figures = median(dashOverview) - median(dashFrame);
    std::printf("(d) overview figures %.0f ms after the first frame / the balances summed from the "
                "rows by the raw grouped query %.0f ms = %.2fx (aim: the figures at most 200 ms at "
                "10,000 clients and 1,000,000 transactions)\n",
                figures, median(raws), figures / std::max(0.001, median(raws)));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 9;
    QString cache;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--large") {
            kClients = 10000;
            kTransactions = 1000000;
        }
        if (QByteArray(argv[i]) == "--quick") { // proves the program runs through
            kClients = 20;
            kTransactions = 400;
            runs = 1;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--child-bare"))
            return runBare(argc, argv);
        if (arg.startsWith(QLatin1String("--child-dashboard=")))
            return runDashboard(argc, argv, arg.mid(18));
        if (arg.startsWith(QLatin1String("--child-floor=")))
            return runFloor(argc, argv, arg.mid(14));
        if (arg.startsWith(QLatin1String("--child-raw=")))
            return runRaw(argc, argv, arg.mid(12));
        if (arg.startsWith(QLatin1String("--runs=")))
            runs = std::max(1, arg.mid(7).toInt());
        if (arg.startsWith(QLatin1String("--cache=")))
            cache = arg.mid(8);
    }
    return runParent(argc, argv, runs, cache);
}
