// The accountant's home on its own, without the shell: its banners follow the permission and
// connectivity holders as they change, and each figure and quick action asks for its page.
#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "local/local_database_open_exception.h"
#include "local/sql_error.h"
#include "providers/connectivity_provider.h"
#include "providers/dashboard_state.h"
#include "providers/permission_provider.h"
#include "providers/theme_provider.h"
#include "repositories/local_first_repository.h"
#include "repositories/connectivity_stream.h"
#include "screens/dashboard_screen.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity_source.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "widgets/accountant_dashboard_overview.h"
#include "widgets/app_theme_applier.h"

#include <QAbstractButton>
#include <QFuture>
#include <QLabel>
#include <QMap>
#include <QPromise>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>
#include <qcoro/qcorofuture.h>

namespace {

// Lets queued work run out before a test looks at the widgets. One event often posts another, so
// it makes ten rounds, with up to 5 ms of event handling in each.
void drain()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents() leaves objects handed to deleteLater() alive when no event loop is
        // running. Without this line a replaced view would still be found by the tests that count
        // views with findChildren().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Fixed answers the tests compare against: one client with a net of 12,500 Afghani, 2 confirmed
// and 1 pending transaction today, 1,000 Afghani in the safe and no recent transactions. The
// functions are matched to the members of Sources by position, so their order matters.
DashboardState::Sources scriptedSources()
{
    return {[]() -> QCoro::Task<QList<ClientBalanceRow>> {
                ClientBalanceRow row{"1", "Ahmad Zaki", std::nullopt, std::nullopt, {}};
                row.nets[std::size_t(Currency::Afghani)] = 12500.0;
                co_return QList<ClientBalanceRow>{row};
            },
            []() -> QCoro::Task<DashboardActivity> { co_return DashboardActivity{2, 1}; },
            []() -> QCoro::Task<Reply<SafeSummary>> {
                SafeSummary safe;
                safe.balances.values[std::size_t(Currency::Afghani)] = 1000.0;
                co_return Reply<SafeSummary>::agreed(safe);
            },
            []() -> QCoro::Task<Reply<QList<Transaction>>> {
                co_return Reply<QList<Transaction>>::agreed({});
            }};
}

// The scripted sources, whose balances and recent transactions answer once the gate opens.
DashboardState::Sources gatedSources(QFuture<void> gate)
{
    // Starts from the scripted answers and wraps two of them; the activity and safe reads stay as
    // they were and do not wait for the gate. The captured gate and read live in the lambda
    // object, not in the coroutine's frame, so the lambda has to outlive a read it has started.
    DashboardState::Sources sources = scriptedSources();
    sources.clientBalances = [gate, read = sources.clientBalances]()
        -> QCoro::Task<QList<ClientBalanceRow>> {
        // Copies of a QFuture share one state, so a single finish() on the promise releases both
        // waiting reads. A read that starts after that goes straight on.
        co_await gate;
        QCoro::Task<QList<ClientBalanceRow>> reading = read();
        co_return co_await std::move(reading);
    };
    sources.recentTransactions = [gate, read = sources.recentTransactions]()
        -> QCoro::Task<Reply<QList<Transaction>>> {
        co_await gate;
        QCoro::Task<Reply<QList<Transaction>>> reading = read();
        co_return co_await std::move(reading);
    };
    return sources;
}

// The ledger a load reads, changed by a test between loads.
struct Ledger
{
    // The starting values give the same figures as scriptedSources(): a net of 12,500, 1 pending
    // and no recent rows. A negative value here makes the client's net negative.
    double afghani = 12500.0;
    int pending = 1;
    double cashIn = 0;
    // How many transactions the recent read makes up, not a figure that is shown as it stands.
    int recent = 0;
};

// The test and the four lambdas share one Ledger through the pointer. The values are looked up
// when a read runs, so a change made between two loads is seen by the second without building new
// sources.
DashboardState::Sources sourcesOf(std::shared_ptr<Ledger> ledger)
{
    return {[ledger]() -> QCoro::Task<QList<ClientBalanceRow>> {
                ClientBalanceRow row{"1", "Ahmad Zaki", std::nullopt, std::nullopt, {}};
                row.nets[std::size_t(Currency::Afghani)] = ledger->afghani;
                co_return QList<ClientBalanceRow>{row};
            },
            [ledger]() -> QCoro::Task<DashboardActivity> {
                co_return DashboardActivity{2, ledger->pending};
            },
            [ledger]() -> QCoro::Task<Reply<SafeSummary>> {
                SafeSummary safe;
                safe.balances.values[std::size_t(Currency::Afghani)] = 1000.0;
                safe.todayCashIn.values[std::size_t(Currency::Afghani)] = ledger->cashIn;
                co_return Reply<SafeSummary>::agreed(safe);
            },
            [ledger]() -> QCoro::Task<Reply<QList<Transaction>>> {
                QList<Transaction> rows;
                for (int i = 0; i < ledger->recent; ++i)
                    rows.append(Transaction::fromJson({{"tx_id", QStringLiteral("tx-%1").arg(i)},
                                 {"date_time", "2026-12-14T08:00:00Z"},
                                 {"type", "Deposit"},
                                 {"sender_id", "1"},
                                 {"sender_name", "Ahmad Zaki"},
                                 {"receiver_type", "Unspecified"},
                                 {"sender_amount", 100.0},
                                 {"sender_currency", "Afghani"},
                                 {"status", "Confirmed"},
                                 {"money_route", "Safe"},
                                 {"created_at", "2026-12-14T08:00:00Z"}}));
                co_return Reply<QList<Transaction>>::agreed(rows);
            }};
}

// Calls once when a widget of the given name is first painted.
class PaintWatch : public QObject
{
public:
    // Meant to be installed on the application, since the widget it waits for may not exist yet;
    // that is why it matches by object name and not by pointer.
    PaintWatch(QString name, std::function<void()> call)
        : m_name(std::move(name)), m_call(std::move(call))
    {
    }
    // Left public so that a test can check the paint really came, and did not pass without the
    // call having been made.
    bool fired = false;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!fired && event->type() == QEvent::Paint && watched->objectName() == m_name) {
            // Set before the call, so that a further paint arriving while the call runs does not
            // make it a second time.
            fired = true;
            m_call();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_name;
    std::function<void()> m_call;
};

// Sees every event that reaches an object, before the object has it.
class EventWatch : public QObject
{
public:
    // The callback returns nothing and so can't hold an event back; it only looks, and the event
    // then goes on to its object.
    explicit EventWatch(std::function<void(QObject *, QEvent *)> call) : m_call(std::move(call)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        m_call(watched, event);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QObject *, QEvent *)> m_call;
};

// Tallies the calls by their first argument, here the section's name. A section that was not
// applied has no entry at all, so comparing whole maps also catches a section nobody expected.
QMap<QString, int> counted(const QSignalSpy &spy)
{
    QMap<QString, int> counts;
    for (const QList<QVariant> &call : spy)
        ++counts[call.at(0).toString()];
    return counts;
}

} // namespace

// The cases share a fake clock, a fake connectivity source and one window. init() makes the first
// two anew and cleanup() takes them out of the static holders again, so no case starts from what
// another left. show() fills the window, and visibleChild() searches it, so show() has to come
// first.
class tst_DashboardScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeConnectivitySource> m_source;
    std::unique_ptr<QWidget> m_window;
    // A quiet application-state port: no reload when the test's application changes state.
    QObject m_port;

    // Puts the screen in a window of the given width and lets its first events run out, so that
    // the figures' view is already built out of sight on return when nothing holds it up. Gives
    // nullptr if the window was never exposed, which is why callers wrap it in QVERIFY. The window
    // owns the screen through its layout.
    DashboardScreen *show(DashboardScreen::Environment env, DashboardState *state, int width = 1280)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(width, 900);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *screen = new DashboardScreen(std::move(env), state);
        layout->addWidget(screen);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        drain();
        return screen;
    }

    // Several widgets can carry the same name while a view is prepared out of sight, so it goes
    // through them until one is on show. isVisible() is false for a child of a hidden parent, so
    // parts of the prepared view don't count. Gives nullptr when none is on show.
    QWidget *visibleChild(const QString &name) const
    {
        for (QWidget *widget : m_window->findChildren<QWidget *>(name))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard paths to test locations, away from the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        // The expected texts, such as "12,500" and the error messages, are English, so the locale
        // must not come from the machine.
        QLocale::setDefault(QLocale(QStringLiteral("en")));
        WidgetTestSupport::prepareApplication();
    }
    void init()
    {
        // The clock is in place before a case makes its providers, because the connectivity
        // debounce is run by advancing it and not by waiting.
        m_clock = std::make_unique<FakeClock>();
        Clock::setInstance(m_clock.get());
        m_source = std::make_unique<FakeConnectivitySource>(
            QList<ConnectivityResult>{ConnectivityResult::Wifi});
        // The repository's state is static and would carry over from the case before, so it is
        // reset before the new source is given to it.
        LocalFirstRepository::resetForTesting();
        LocalFirstRepository::setConnectivitySource(m_source.get());
    }
    void cleanup()
    {
        // The dark theme case changes the look of the whole application, so the light one is put
        // back here for the cases that follow.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
        m_window.reset();
        LocalFirstRepository::resetForTesting();
        // The repository and the clock holder keep plain pointers to objects this class owns. They
        // are cleared because the next init() destroys those objects when it replaces them.
        LocalFirstRepository::setConnectivitySource(nullptr);
        Clock::setInstance(nullptr);
    }

    void bannersFollowTheHolders_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("offline");
        QTest::newRow("active, full, online") << "active" << "full" << false;
        QTest::newRow("view only") << "active" << "view_only" << false;
        QTest::newRow("suspended and offline") << "suspended" << "full" << true;
        QTest::newRow("offline only") << "active" << "full" << true;
    }
    void bannersFollowTheHolders()
    {
        QFETCH(QString, status);
        QFETCH(QString, level);
        QFETCH(bool, offline);
        PermissionProvider permissions;
        // Starts unrestricted and online whatever the case says, so that a banner seen later can
        // come only from a change made while the screen was already showing.
        permissions.updatePermissions({{"status", "active"}, {"access_level", "full"}});
        ConnectivityProvider connectivity;
        // The first answer of the source also passes through the debounce, so the clock is moved
        // by its full length before the provider is asked.
        m_clock->advance(ConnectivityStream::kDebounceMs);
        QVERIFY(connectivity.isOnline());
        DashboardState state(scriptedSources(), nullptr, &m_port);
        DashboardScreen::Environment env;
        env.permissions = &permissions;
        env.connectivity = &connectivity;
        QVERIFY(show(env, &state));
        QVERIFY(!visibleChild("dashboard-restriction-banner"));
        QVERIFY(!visibleChild("dashboard-offline-banner"));

        permissions.updatePermissions({{"status", status}, {"access_level", level}});
        if (offline) {
            m_source->goOffline();
            // Going offline counts only after the debounce has passed; without this step the
            // provider would still hold the old state when the banner is looked for.
            m_clock->advance(ConnectivityStream::kDebounceMs);
        }
        drain();
        auto *restriction = qobject_cast<QLabel *>(visibleChild("dashboard-restriction-text"));
        // The provider itself says whether there should be a banner. The test holds the screen to
        // its provider and does not repeat the rule for which status or access level restricts.
        QCOMPARE(restriction != nullptr, permissions.isRestricted());
        if (restriction)
            QCOMPARE(restriction->text(), permissions.restrictionMessage());
        QCOMPARE(visibleChild("dashboard-offline-banner") != nullptr, offline);

        // Back to normal: both go.
        permissions.updatePermissions({{"status", "active"}, {"access_level", "full"}});
        // Also called in the cases that never went offline, where it should change nothing.
        m_source->goOnline();
        m_clock->advance(ConnectivityStream::kDebounceMs);
        drain();
        QVERIFY(!visibleChild("dashboard-restriction-banner"));
        QVERIFY(!visibleChild("dashboard-offline-banner"));
    }

    // The page kind and the menu destination are separate: the client report has the kind
    // client_reports but the destination reports. The accountant report and the pending figure
    // share both and differ only in openPendingOnLoad, so the arguments have to be compared as
    // well.
    void figuresAskForTheirPages_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QString>("destination");
        QTest::newRow("safe") << "dashboard-quick-safe" << "safe" << QVariantMap() << "safe";
        QTest::newRow("at a glance")
            << "dashboard-quick-one-glance" << "one_glance"
            << QVariantMap{{"initialFilter", "all"}} << "one_glance";
        QTest::newRow("client report")
            << "dashboard-quick-client-report" << "client_reports" << QVariantMap() << "reports";
        QTest::newRow("accountant report")
            << "dashboard-quick-accountant-report" << "reports"
            << QVariantMap{{"openPendingOnLoad", false}} << "reports";
        QTest::newRow("pending today")
            << "dashboard-pending-today" << "reports" << QVariantMap{{"openPendingOnLoad", true}}
            << "reports";
        QTest::newRow("top creditors")
            << "dashboard-ranking-view-all" << "one_glance"
            << QVariantMap{{"initialFilter", "creditor"}} << "one_glance";
        QTest::newRow("recent rows") << "dashboard-recent-view-all" << "transactions"
                                     << QVariantMap() << "transactions";
    }
    void figuresAskForTheirPages()
    {
        QFETCH(QString, button);
        QFETCH(QString, kind);
        QFETCH(QVariantMap, arguments);
        QFETCH(QString, destination);
        DashboardState state(scriptedSources(), nullptr, &m_port);
        DashboardScreen *screen = show({}, &state);
        QVERIFY(screen);
        // The buttons belong to the figures' view, which is out of sight until the load has ended,
        // so visibleChild() would not find them earlier.
        awaitTask(state.reloadAll());
        drain();
        // Made after the load, so that what it counts comes from the click.
        QSignalSpy asked(screen, &DashboardScreen::pageRequested);
        auto *tap = qobject_cast<QAbstractButton *>(visibleChild(button));
        QVERIFY2(tap, qPrintable(button));
        QTest::mouseClick(tap, Qt::LeftButton, {}, tap->rect().center());
        drain();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().at(0).value<DashboardPage>(), (DashboardPage{kind, arguments}));
        QCOMPARE(asked.first().at(1).toString(), destination);
    }

    // Every notice of the state (each source's answer, the loading flags) once applied every
    // section again: the whole home was re-laid and restyled several times per load, and at
    // 10,000 clients the top balances were picked anew each time. A section now takes only its
    // own new figures; a new look takes them all, once.
    void appliesOnlyWhatChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("applied");
        // The names of the seven sections as the overview reports them; only a change of theme is
        // expected to apply the whole list.
        const QStringList all = {"greeting", "hero",    "metrics", "quick-access",
                                 "ranking",  "recent", "safe"};
        QTest::newRow("the same figures again") << "none" << QStringList();
        // One client's net feeds both the total in the hero and the ranking, so this change is the
        // one that touches two sections.
        QTest::newRow("a client's balance") << "balance" << QStringList{"hero", "ranking"};
        QTest::newRow("a pending transaction") << "pending" << QStringList{"metrics"};
        QTest::newRow("cash in today") << "cash" << QStringList{"safe"};
        QTest::newRow("a new transaction") << "recent" << QStringList{"recent"};
        QTest::newRow("the dark theme") << "theme" << all;
    }
    void appliesOnlyWhatChanged()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, applied);
        auto ledger = std::make_shared<Ledger>();
        DashboardState state(sourcesOf(ledger), nullptr, &m_port);
        DashboardScreen *screen = show({}, &state);
        QVERIFY(screen);
        // Attached after show(), so the filling done while the view was being built is not
        // counted.
        QSignalSpy sections(screen->overview(), &AccountantDashboardOverview::sectionApplied);
        // The first load: the view was filled while the loading view showed; the recent rows
        // answer first (none) and end the loading view, then the ledger's figures come.
        awaitTask(state.reloadAll());
        drain();
        QVERIFY(visibleChild("dashboard-desktop"));
        // greeting and quick-access are missing because the first load brings them nothing new,
        // and recent because its empty list is what the view already held.
        const QMap<QString, int> first{{"hero", 1}, {"metrics", 1}, {"ranking", 1}, {"safe", 1}};
        QCOMPARE(counted(sections), first);

        sections.clear();
        // "none" and "theme" match no branch here and leave the ledger alone, so "none" reloads
        // the same figures and must apply nothing.
        if (change == QLatin1String("balance"))
            ledger->afghani = -400;
        else if (change == QLatin1String("pending"))
            ledger->pending = 4;
        else if (change == QLatin1String("cash"))
            ledger->cashIn = 250;
        else if (change == QLatin1String("recent"))
            ledger->recent = 1;
        // The theme case does not reload, so the sections it applies come from the new look alone.
        if (change == QLatin1String("theme"))
            AppThemeApplier::apply(ThemeProvider::darkTheme());
        else
            awaitTask(state.reloadAll());
        drain();
        // Expects each named section exactly once. A section applied twice fails as surely as one
        // left out, and an empty list asks for no calls at all.
        QMap<QString, int> once;
        for (const QString &section : applied)
            once.insert(section, 1);
        QCOMPARE(counted(sections), once);
        // What was applied is on show.
        auto *pending = qobject_cast<QLabel *>(visibleChild("dashboard-pending-today-value"));
        QVERIFY(pending);
        QCOMPARE(pending->text(), QString::number(ledger->pending));
        // With recent at 1 the ledger makes a single transaction, and its row must be on show;
        // with 0 there must be no such row.
        QCOMPARE(visibleChild("dashboard-recent-row-1") != nullptr, ledger->recent > 0);
        const QString net = visibleChild("dashboard-hero-net")->accessibleName();
        // A negative net is written with the minus sign U+2212, not a hyphen, so -400 has to end
        // in that sign followed by 400. The unchanged 12500.0 ends in "12,500".
        QVERIFY2(net.endsWith(ledger->afghani < 0 ? QStringLiteral("\u2212400") : QStringLiteral("12,500")),
                 qPrintable(net));
    }

    // The figures' view is built while the ledger is read, out of sight, and is the one shown
    // when the figures come: nothing is built after them, and nothing built is left behind.
    void figuresViewIsReadyBeforeTheFigures_data()
    {
        // The two widths lie on either side of the point where the screen changes its layout, so
        // both views go through the same checks.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("view");
        QTest::newRow("desktop") << 1280 << "dashboard-desktop";
        QTest::newRow("mobile") << 600 << "dashboard-mobile";
    }
    void figuresViewIsReadyBeforeTheFigures()
    {
        QFETCH(int, width);
        QFETCH(QString, view);
        DashboardState state(scriptedSources(), nullptr, &m_port);
        DashboardScreen *screen = show({}, &state, width);
        QVERIFY(screen);
        // The reads are not asked for until reloadAll() below, so the loading view is still the
        // one on show here.
        QVERIFY(visibleChild("dashboard-loading"));
        // findChildren() also returns hidden widgets, which visibleChild() would pass over; the
        // prepared view can be found only this way.
        const QList<QWidget *> ready = screen->findChildren<QWidget *>(view);
        QCOMPARE(ready.size(), 1);
        QVERIFY(!ready.first()->isVisible());
        // A QPointer becomes null when its widget is deleted, so a view that was thrown away and
        // rebuilt can't pass for the prepared one.
        const QPointer<QWidget> prepared = ready.first();
        // The ranking's rows are made with it, without keys, kept hidden until entries take them.
        QWidget *ranking = prepared->findChild<QWidget *>(QStringLiteral("dashboard-top-balances"));
        QVERIFY(ranking);
        const auto rowsOf = [ranking] {
            QList<QFrame *> rows;
            for (QFrame *frame : ranking->findChildren<QFrame *>(Qt::FindDirectChildrenOnly)) {
                // QLabel and other widgets derive from QFrame and would be returned too. Comparing
                // the meta object keeps plain frames only, which is what the rows are.
                if (frame->metaObject() == &QFrame::staticMetaObject)
                    rows.append(frame);
            }
            return rows;
        };
        const QList<QFrame *> madeAhead = rowsOf();
        QVERIFY(!madeAhead.isEmpty());
        for (const QFrame *row : madeAhead)
            QVERIFY(row->objectName().isEmpty() && row->isHidden());

        awaitTask(state.reloadAll());
        drain();
        QCOMPARE(visibleChild(view), prepared.data());
        const QList<QFrame *> rows = rowsOf();
        int shown = 0;
        for (const QFrame *row : rows) {
            // A row that was not there before the load would mean that something was built after
            // the figures came.
            QVERIFY(madeAhead.contains(row));
            // A row gets its object name when an entry takes it. The rows left over must still be
            // nameless and hidden, as they were made.
            if (row->objectName().startsWith(QLatin1String("dashboard-ranking-row-"))) {
                QVERIFY(row->isVisible());
                ++shown;
            } else {
                QVERIFY(row->objectName().isEmpty() && row->isHidden());
            }
        }
        // Without this the loop would also pass if no row had been filled. The scripted sources
        // hold one client, so there is something to show.
        QVERIFY(shown > 0);
        QCOMPARE(screen->findChildren<QWidget *>(view).size(), 1);
        // Searches hidden widgets too, so the loading view has to be deleted and not just put out
        // of sight. The deletion happens in drain().
        QVERIFY(!screen->findChild<QWidget *>("dashboard-loading"));
        auto *confirmed = qobject_cast<QLabel *>(visibleChild("dashboard-confirmed-today-value"));
        QVERIFY(confirmed);
        QCOMPARE(confirmed->text(), QStringLiteral("2"));
    }

    // The reads' answers are taken between the steps of that build, so none waits for the whole
    // view: answers that end the loading while it is half built end the build too, and the view
    // built for them is the only one left, with their figures.
    void answersTakenWhileTheViewIsBuiltEndThatBuild()
    {
        // Every read waits for the loading view's first paint, after which the view is built.
        QPromise<void> gate;
        gate.start();
        DashboardState state(gatedSources(gate.future()), nullptr, &m_port);
        // The load is started before the screen exists and is left running at the gate. Awaiting
        // it here would never end, since the gate opens only when the loading view is painted.
        const auto loads = watchTask(state.reloadAll());
        PaintWatch opensTheGate(QStringLiteral("dashboard-loading"), [&gate] { gate.finish(); });
        // Installed on the application because the loading view is made inside show(); by the time
        // a pointer to it could be had, its first paint would be over.
        qApp->installEventFilter(&opensTheGate);
        DashboardScreen *screen = show({}, &state);
        qApp->removeEventFilter(&opensTheGate);
        QVERIFY(screen);
        settle(loads);
        drain();
        // Shows that the answers really were released by the loading view's paint, the moment this
        // case is about.
        QVERIFY(opensTheGate.fired);
        QVERIFY(visibleChild("dashboard-desktop"));
        // A half-built view that was given up but not deleted would make this count 2.
        QCOMPARE(screen->findChildren<QWidget *>("dashboard-desktop").size(), 1);
        QVERIFY(!screen->findChild<QWidget *>("dashboard-loading"));
        auto *confirmed = qobject_cast<QLabel *>(visibleChild("dashboard-confirmed-today-value"));
        QVERIFY(confirmed);
        QCOMPARE(confirmed->text(), QStringLiteral("2"));
    }

    // Reads that keep the window waiting once the figures' view is ready have it painted out of
    // sight, a section at a time; an answer that comes meanwhile is taken before the next
    // section, ends that paint, and the view shows with its figures.
    void aViewWaitingForTheReadsIsPaintedOutOfSight()
    {
        QPromise<void> gate;
        gate.start();
        DashboardState state(gatedSources(gate.future()), nullptr, &m_port);
        const auto loads = watchTask(state.reloadAll());
        // The reads answer once the hero has been painted out of sight. Paints of the sections
        // before the window's first paint pass after that are counted: none of the sections
        // after the hero may be painted out of sight once the answers have come.
        QMap<QString, int> paintedOutOfSight;
        // The order matters: painting the first opens the gate, and the other two are the ones
        // that must not be painted after it.
        const QStringList sections = {QStringLiteral("dashboard-client-balance"),
                                      QStringLiteral("dashboard-safe-overview"),
                                      QStringLiteral("dashboard-top-balances")};
        bool windowPainting = false;
        EventWatch paints([&](QObject *watched, QEvent *event) {
            // Once the answers are in, an update request to the window starts its normal painting,
            // which is not to be counted. The filter sees the request before the window does, so
            // the flag is set before those paints arrive.
            if (event->type() == QEvent::UpdateRequest && watched == m_window.get() &&
                gate.future().isFinished())
                windowPainting = true;
            // The filter sits on the application and is also handed objects that are not widgets,
            // for which this cast gives null.
            auto *widget = qobject_cast<QWidget *>(watched);
            if (event->type() != QEvent::Paint || !widget || windowPainting ||
                !sections.contains(widget->objectName()))
                return;
            ++paintedOutOfSight[widget->objectName()];
            // A paint that reaches a widget which is not visible is one done out of sight. The
            // last condition keeps the gate from being finished twice.
            if (widget->objectName() == sections.first() && !widget->isVisible() &&
                !gate.future().isFinished())
                gate.finish();
        });
        qApp->installEventFilter(&paints);
        // A failed check returns early from the test. The guard then still removes the filter and
        // opens the gate, so that the load is not left waiting on it.
        const auto openTheGate = qScopeGuard([&] {
            qApp->removeEventFilter(&paints);
            if (!gate.future().isFinished())
                gate.finish();
        });
        DashboardScreen *screen = show({}, &state);
        QVERIFY(screen);
        // The gate opens only from the filter, so this fails after five seconds if the hero is
        // never painted out of sight.
        QTRY_VERIFY_WITH_TIMEOUT(gate.future().isFinished(), 5000);
        settle(loads);
        drain();
        // value() gives 0 for a section that was never painted, so the expected counts are 1, 0
        // and 0: the answers came after the hero and stopped the rest.
        QCOMPARE(paintedOutOfSight.value(sections.at(0)), 1);
        QCOMPARE(paintedOutOfSight.value(sections.at(1)), 0);
        QCOMPARE(paintedOutOfSight.value(sections.at(2)), 0);
        QVERIFY(visibleChild("dashboard-desktop"));
        QCOMPARE(screen->findChildren<QWidget *>("dashboard-desktop").size(), 1);
        auto *confirmed = qobject_cast<QLabel *>(visibleChild("dashboard-confirmed-today-value"));
        QVERIFY(confirmed);
        QCOMPARE(confirmed->text(), QStringLiteral("2"));
    }

    // A ledger that cannot be read shows the catalogue's words for why and a retry in place
    // of the figures, never zeros that look like the ledger; the retry reads it again.
    void aFailedFirstLoadShowsTheErrorView_data()
    {
        QTest::addColumn<bool>("theirs");
        QTest::newRow("damaged page") << false;
        QTest::newRow("another account's file") << true;
    }
    void aFailedFirstLoadShowsTheErrorView()
    {
        QFETCH(bool, theirs);
        DashboardState::Sources sources = scriptedSources();
        // Held by a shared pointer because the lambda is copied into Sources and moved on into the
        // state; a plain captured number would be counted in one copy only.
        auto reads = std::make_shared<int>(0);
        sources.clientBalances = [reads, theirs,
                                  ok = sources.clientBalances]() -> QCoro::Task<QList<ClientBalanceRow>> {
            // The count is compared before it goes up: the first read sees 0 and throws, and the
            // retry sees 1 and goes on to the scripted answer.
            if ((*reads)++ == 0) {
                if (theirs)
                    throw LocalDatabaseOpenException(LocalDatabaseOpenStage::configure,
                                                     "unable to open database file",
                                                     LocalDatabaseCondition::otherAccount);
                throw SqlError(11, "database disk image is malformed");
            }
            co_return co_await ok();
        };
        DashboardState state(std::move(sources), nullptr, &m_port);
        QVERIFY(show({}, &state));
        // The read throws, yet this wait ends normally, because the state takes the failure in and
        // shows it through its error view.
        awaitTask(state.reloadAll());
        drain();
        QVERIFY(visibleChild("dashboard-error"));
        QVERIFY(!visibleChild("dashboard-desktop"));
        auto *message = qobject_cast<QLabel *>(visibleChild("load-error-message"));
        QVERIFY(message);
        // The expected words come from the same catalogue, in the language set in initTestCase(),
        // so rewording a message there does not break this test.
        const AppLocalizations en = AppLocalizations::forLocaleName("en");
        QCOMPARE(message->text(),
                 theirs ? en.core().ledgerOtherAccount() : en.core().databaseDamaged());

        auto *retry = qobject_cast<QAbstractButton *>(visibleChild("load-error-retry"));
        QVERIFY(retry);
        QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
        // The click only starts the second load, so the view is waited for and not checked at
        // once.
        QTRY_VERIFY(visibleChild("dashboard-desktop"));
        QVERIFY(!visibleChild("dashboard-error"));
        // Comes from the activity source, which never failed, and shows that the retry left the
        // state with the scripted figures.
        QCOMPARE(state.confirmedToday(), 2);
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included here for its
// slots and meta object to be built.
QTEST_MAIN(tst_DashboardScreen)
#include "tst_dashboard_screen.moc"
