/*
 * Checks the filtering, sorting and loading of a client balance list without a real cache or
 * database. The rule tests call OneGlanceRules on fixed entries. The loading tests set fields on a
 * Script, pass its sources() to a OneGlanceState, run load() and then look at the shown entries,
 * the state and what the script recorded. The script is read at call time, so a test can change it
 * between two loads of the same state. An overlapping load is produced by holding the per-client
 * path at a gate.
 */
#include "providers/one_glance_state.h"
#include "support/task_watch.h"
#include "utils/async_completion.h"

#include <QTest>

#include <stdexcept>

// Both types are used as test data columns, so they are registered with the meta-type system. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<OneGlanceDirectionFilter>)
Q_DECLARE_METATYPE(std::optional<Currency>)

namespace {

// Phone comes before father here, but the constructor takes father first. An empty string for
// either becomes an absent value, and the currencies not named are zero.
ClientBalanceEntry entry(const QString &id, const QString &name, double afghani, double dollar,
                         const QString &phone = {}, const QString &father = {})
{
    return ClientBalanceEntry(id, name, father.isEmpty() ? std::nullopt : std::optional<QString>(father),
                              phone.isEmpty() ? std::nullopt : std::optional<QString>(phone), 0, 0, afghani, 0,
                              dollar, 0, 0);
}

Client client(const QString &id)
{
    Client c;
    c.id = id;
    c.fullName = id.toUpper();
    return c;
}

QStringList ids(const QList<ClientBalanceEntry> &entries)
{
    QStringList list;
    for (const auto &e : entries)
        list << e.id();
    return list;
}

// One resumed coroutine may post the next step, so several rounds are run. Ten passes do not wait
// for timers; they handle what is already queued or gets queued on the way.
void drain()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// A scripted cache and balance service.
struct Script
{
    bool allowed = true;
    // Empty means that no list was ever cached, which differs from a cached list with no entries.
    std::optional<QList<ClientBalanceEntry>> cached;
    bool dirty = false;
    std::optional<qint64> age;
    // An arbitrary value; what matters is that the same number comes back with the saved list.
    int generation = 7;
    QList<std::pair<QList<ClientBalanceEntry>, int>> saved;
    bool fastFails = false;
    QList<ClientBalanceEntry> fast;
    int fastCalls = 0;
    QList<Client> clients;
    // While set, a per-client load stops after reporting its first client, until the gate is
    // completed.
    std::optional<AsyncCompletion<void>> perClientGate;
    QList<ClientBalanceEntry> perClient;

    // The lambdas capture this, so a Script must outlive the state that uses its sources and must
    // not move meanwhile. The tests declare the script first, so it is destroyed last.
    OneGlanceState::Sources sources()
    {
        OneGlanceState::Sources p;
        p.canViewReports = [this] { return allowed; };
        p.cachedList = [this]() -> QCoro::Task<std::optional<QList<ClientBalanceEntry>>> { co_return std::optional<QList<ClientBalanceEntry>>(cached); };
        p.cacheIsDirty = [this]() -> QCoro::Task<bool> { co_return dirty; };
        p.cacheAge = [this] { return age; };
        p.cacheGeneration = [this] { return generation; };
        // Saving records the list and its generation but does not touch cached, so a later load
        // sees the cache the test set up.
        p.saveCache = [this](QList<ClientBalanceEntry> e, int g, qint64) -> QCoro::Task<void> {
            saved.append({e, g});
            co_return;
        };
        p.fastList = [this]() -> QCoro::Task<std::pair<QList<ClientBalanceEntry>, qint64>> {
            // Counted before the failure check, so failed attempts are included.
            ++fastCalls;
            if (fastFails)
                throw std::runtime_error("store locked");
            co_return std::make_pair(QList<ClientBalanceEntry>(fast), qint64(1));
        };
        p.clients = [this]() -> QCoro::Task<QList<Client>> { co_return QList<Client>(clients); };
        p.perClientList = [this](QList<Client> rows,
                                 std::function<void(int, int)> progress) -> QCoro::Task<QList<ClientBalanceEntry>> {
            for (int i = 0; i < rows.size(); ++i) {
                // Progress is reported before the gate, so a held load has already announced 1 of
                // 3.
                progress(i + 1, int(rows.size()));
                if (perClientGate && i == 0) {
                    // The test resets perClientGate while this coroutine is suspended. The local
                    // copy keeps the completion alive and shares its state with the copy the test
                    // completes.
                    const AsyncCompletion<void> gate = *perClientGate;
                    co_await gate;
                }
            }
            co_return QList<ClientBalanceEntry>(perClient);
        };
        return p;
    }
};

} // namespace

class tst_OneGlanceState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void filtersAndSorts_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<OneGlanceDirectionFilter>>("directions");
        QTest::addColumn<std::optional<Currency>>("currency");
        QTest::addColumn<int>("sort");
        QTest::addColumn<QStringList>("expected");
        using D = QList<OneGlanceDirectionFilter>;
        using C = std::optional<Currency>;
        const int byName = int(OneGlanceSortMode::byName);
        const int highest = int(OneGlanceSortMode::highest);
        const int lowest = int(OneGlanceSortMode::lowest);
        // Names compare by character code: "Zahir" comes before "ali reza" because 'Z' (0x5A) is
        // below 'a' (0x61). With no direction chosen, the entry without balances is listed too.
        QTest::newRow("all by name, upper case first") << "" << D{} << C() << byName
                                                       << QStringList{"z", "a", "b", "c", "d"};
        // Persian digits are folded to ASCII first, so this search becomes 079 and finds
        // 0790001122.
        QTest::newRow("persian digits find ascii phone") << QString::fromUtf8("۰۷۹") << D{} << C() << byName
                                                         << QStringList{"b"};
        QTest::newRow("trimmed, any case") << "  ALI " << D{} << C() << byName << QStringList{"a"};
        QTest::newRow("father's name") << "karim" << D{} << C() << byName << QStringList{"c"};
        // A negative balance makes a debtor: of the dollar balances, only the -2000 of "b" is
        // below zero.
        QTest::newRow("dollar debtors") << "" << D{OneGlanceDirectionFilter::debtor} << C(Currency::Dollar)
                                        << byName << QStringList{"b"};
        // A currency without a direction filters nothing out. Sorting uses the size without the
        // sign, giving 2000, 100, 20, 0, and the unavailable entry goes last.
        QTest::newRow("dollar alone, highest") << "" << D{} << C(Currency::Dollar) << highest
                                               << QStringList{"b", "c", "a", "d", "z"};
        QTest::newRow("debtor or creditor") << ""
                                            << D{OneGlanceDirectionFilter::debtor, OneGlanceDirectionFilter::creditor}
                                            << C() << byName << QStringList{"a", "b", "c"};
        // An unavailable balance is not a zero balance, so "z" is left out here as well as from
        // debtor or creditor.
        QTest::newRow("settled") << "" << D{OneGlanceDirectionFilter::settled} << C() << byName
                                 << QStringList{"d"};
        // With no currency chosen, the first non-zero balance decides, again without its sign: 30
        // for "c", 500 for "a", 900 for "b". A signed sort would put "b" first.
        QTest::newRow("lowest by first non-zero") << "" << D{OneGlanceDirectionFilter::creditor,
                                                                OneGlanceDirectionFilter::debtor}
                                                  << C() << lowest << QStringList{"c", "a", "b"};
    }
    void filtersAndSorts()
    {
        QFETCH(QString, search);
        QFETCH(QList<OneGlanceDirectionFilter>, directions);
        QFETCH(std::optional<Currency>, currency);
        QFETCH(int, sort);
        QFETCH(QStringList, expected);
        const QList<ClientBalanceEntry> entries = {
            entry("a", "ali reza", 500, 20),
            entry("b", "bashir", -900, -2000, "0790001122"),
            entry("c", "cyrus", 30, 100, {}, "Karim"),
            entry("d", "dawood", 0, 0),
            ClientBalanceEntry::unavailable("z", "Zahir", std::nullopt, std::nullopt),
        };
        QCOMPARE(ids(OneGlanceRules::visibleEntries(entries, search, directions, currency,
                                                    OneGlanceSortMode(sort))),
                 expected);
    }

    void chooseDirection()
    {
        QList<OneGlanceDirectionFilter> chosen;
        OneGlanceRules::chooseDirection(chosen, OneGlanceDirectionFilter::debtor);
        OneGlanceRules::chooseDirection(chosen, OneGlanceDirectionFilter::creditor);
        QCOMPARE(chosen, (QList<OneGlanceDirectionFilter>{OneGlanceDirectionFilter::debtor,
                                                          OneGlanceDirectionFilter::creditor}));
        // Choosing a direction a second time removes it, and the others stay. Choosing "all" is
        // stored as an empty list, not as a value in it.
        OneGlanceRules::chooseDirection(chosen, OneGlanceDirectionFilter::debtor);
        QCOMPARE(chosen, QList<OneGlanceDirectionFilter>{OneGlanceDirectionFilter::creditor});
        OneGlanceRules::chooseDirection(chosen, OneGlanceDirectionFilter::all);
        QVERIFY(chosen.isEmpty());
    }

    void cardLines()
    {
        // The five trailing balances begin with Afghani 5, Kaldar 7 and Dollar -3. A negative
        // balance counts as non-zero, and the Euro balance is zero, so it yields no line and reads
        // as settled.
        const ClientBalanceEntry e("x", "X", std::nullopt, std::nullopt, 0, 0, 5, 7, -3, 0, 0);
        QCOMPARE(OneGlanceRules::nonZeroCurrencies(e, std::nullopt),
                 (QList<Currency>{Currency::Afghani, Currency::Kaldar, Currency::Dollar}));
        QVERIFY(OneGlanceRules::nonZeroCurrencies(e, Currency::Euro).isEmpty());
        QCOMPARE(OneGlanceRules::directionsFor(e, Currency::Euro),
                 QList<OneGlanceDirectionFilter>{OneGlanceDirectionFilter::settled});
    }

    // A fresh cache is shown without fetching; a stale, dirty or forced one is refreshed.
    void cacheAge_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<int>("fetches");
        QTest::newRow("fresh") << qint64(119999) << false << false << 0;
        // The limit itself is already stale: 119999 is shown from the cache, 120000 is fetched
        // again.
        QTest::newRow("at the limit") << qint64(120000) << false << false << 1;
        QTest::newRow("dirty") << qint64(10) << true << false << 1;
        QTest::newRow("forced") << qint64(10) << false << true << 1;
    }
    void cacheAge()
    {
        QFETCH(qint64, age);
        QFETCH(bool, dirty);
        QFETCH(bool, forced);
        QFETCH(int, fetches);
        Script script;
        script.cached = QList<ClientBalanceEntry>{entry("old", "Old", 1, 0)};
        script.age = age;
        script.dirty = dirty;
        script.fast = {entry("new", "New", 2, 0)};
        OneGlanceState state(script.sources(), OneGlanceDirectionFilter::all);
        awaitTask(state.load(forced));
        QCOMPARE(script.fastCalls, fetches);
        // The differing ids tell which source ended up on screen: "old" comes from the cache,
        // "new" from the fetch.
        QCOMPARE(ids(state.entries()), QStringList{fetches ? "new" : "old"});
        QCOMPARE(state.loadState(), OneGlanceLoadState::loaded);
        QVERIFY(!state.isRefreshing());
        if (fetches) {
            QCOMPARE(script.saved.size(), 1);
            QCOMPARE(script.saved.first().second, 7); // the generation read before the first wait
        }
    }

    void forcedRefreshFailureKeepsCache()
    {
        Script script;
        script.cached = QList<ClientBalanceEntry>{entry("old", "Old", 1, 0)};
        script.age = 10;
        script.fastFails = true;
        OneGlanceState state(script.sources(), OneGlanceDirectionFilter::all);
        int warnings = 0;
        connect(&state, &OneGlanceState::refreshFailed, this, [&] { ++warnings; });
        // A forced load skips the fresh cache and fails. The user asked for it, so one warning is
        // raised, while the cached list stays and the refreshing flag is cleared.
        awaitTask(state.load(true));
        QCOMPARE(warnings, 1);
        QCOMPARE(ids(state.entries()), QStringList{"old"});
        QVERIFY(!state.isRefreshing());
        // The dirty mark makes an unforced load refresh as well, so the same failure is met
        // without the user having asked.
        script.dirty = true;
        awaitTask(state.load(false));
        QCOMPARE(warnings, 1); // not forced: no warning
    }

    void fallbackShowsProgressAndDropsStaleLoads()
    {
        Script script;
        script.fastFails = true;
        script.clients = {client("a"), client("b"), client("c")};
        script.perClient = {entry("a", "A", 1, 0)};
        script.perClientGate.emplace();
        // The direction given at construction becomes the starting filter. The entries used here
        // have positive balances, so it does not hide them.
        OneGlanceState state(script.sources(), OneGlanceDirectionFilter::creditor);
        QCOMPARE(state.directionFilters(), QList<OneGlanceDirectionFilter>{OneGlanceDirectionFilter::creditor});
        // The load is started but not awaited, since it cannot finish before the gate opens;
        // awaiting it here would hang the test.
        auto first = watchTask(state.load());
        drain();
        QCOMPARE(state.loadState(), OneGlanceLoadState::loading);
        QCOMPARE(state.progressDone(), 1);
        QCOMPARE(state.progressTotal(), 3);
        // A newer load (a data-changed notice) starts; the older one's progress and result are
        // ignored from now on.
        AsyncCompletion<void> held = *script.perClientGate;
        // The copy in held must be taken before this reset, or nothing could release the first
        // load. With the gate gone, the second load runs straight through.
        script.perClientGate.reset();
        script.perClient = {entry("b", "B", 2, 0)};
        awaitTask(state.load(true));
        QCOMPARE(ids(state.entries()), QStringList{"b"});
        // The newer load reported all three clients, so the count is 3 and not the 1 left by the
        // held load.
        QCOMPARE(state.progressDone(), 3);
        // The older load ends now; its result changes nothing.
        held.setValue();
        drain();
        // An overtaken load must still run to its end; being ignored does not leave its task
        // hanging.
        QVERIFY(first->done);
        QCOMPARE(ids(state.entries()), QStringList{"b"});
        QCOMPARE(state.loadState(), OneGlanceLoadState::loaded);
    }

    void noClientsIsEmpty()
    {
        Script script;
        // The quick list fails and the fallback finds no clients. That ends as empty, and so does
        // a quick list that succeeds with no rows below.
        script.fastFails = true;
        OneGlanceState state(script.sources(), OneGlanceDirectionFilter::all);
        awaitTask(state.load());
        QCOMPARE(state.loadState(), OneGlanceLoadState::empty);
        script.fastFails = false;
        script.fast = {};
        awaitTask(state.load(true));
        QCOMPARE(state.loadState(), OneGlanceLoadState::empty);
    }

    void noRightNoLoad()
    {
        Script script;
        script.allowed = false;
        OneGlanceState state(script.sources(), OneGlanceDirectionFilter::all);
        int denied = 0;
        connect(&state, &OneGlanceState::accessDenied, this, [&] { ++denied; });
        // The right is checked inside load(), which announces the refusal once and returns before
        // any list is fetched.
        awaitTask(state.load());
        QCOMPARE(denied, 1);
        QCOMPARE(script.fastCalls, 0);
    }
};

// The core application also supplies the event processing that drain() depends on.
QTEST_GUILESS_MAIN(tst_OneGlanceState)
#include "tst_one_glance_state.moc"
