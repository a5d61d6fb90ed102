/*
 * Qt Test suite for the Safe functions of OfflineStore: dashboard figures, creating entries,
 * opening balances, corrections and the void and restore steps. Tests built on safeLedger() seed
 * rows by raw SQL and call the functions ending in InDatabase directly, while tests built on
 * signedIn() go through the asynchronous functions and block on TestDatabase::wait. The
 * asynchronous calls depend on process-wide instances of the clock, preference store and device
 * identity, so init() and signedIn() install these first and cleanup() detaches them. Refusals are
 * compared by exception type and exact message, often together with a check that nothing was
 * stored.
 */
#include "ledger/offline_store.h"
#include "ledger/safe_ledger_service.h"
#include "ledger/workspace_data_refresh_notifier.h"
#include "local/device_identity_service.h"
#include "local/repos/outbox_repo.h"
#include "platform/preference_store.h"
#include "support/db_dump.h"
#include "support/fake_clock.h"
#include "support/test_database.h"
#include "utils/json_codec.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// The same id is written out again in the SQL of safeLedger() and in the preference JSON of
// signedIn(), so the three must change together.
const QString kWs = QStringLiteral("ws-1");

// Writes a row straight into the table, past the checks of OfflineStore, so tests can seed states
// createSafeEntry would refuse, such as kind Transaction. The safe id is built as "safe:" plus the
// workspace id and has to match an account row from safeLedger().
void addEntry(Db &db, const QString &id, const QString &currency, const QString &direction,
              double amount, const QString &kind, const QString &status, const QString &createdAt,
              bool voided = false, const QString &ws = kWs)
{
    // There is no column list, so the fifteen values depend on the column order of the table.
    // createdAt fills two timestamps, and for a voided entry the last two columns as well;
    // otherwise those two stay null.
    db.execute("INSERT INTO safe_entry VALUES (?, ?, ?, ?, ?, ?, ?, ?, NULL, NULL, 1, ?, ?, ?, ?);",
               {id, ws, "safe:" + ws, currency, direction, amount, kind, status, createdAt,
                createdAt, voided ? QVariant(createdAt) : QVariant(),
                voided ? QVariant(createdAt) : QVariant()});
}

// The second workspace is there so that tests can prove its rows stay out of the results for ws-1.
std::unique_ptr<Db> safeLedger()
{
    auto db = TestDatabase::memoryDb();
    db->executeScript("INSERT INTO workspace VALUES ('ws-1', 'A', NULL, 'x', 'x');"
                      "INSERT INTO workspace VALUES ('ws-2', 'B', NULL, 'x', 'x');"
                      "INSERT INTO safe_account (safe_id, ws_id, created_at, updated_at) VALUES "
                      "('safe:ws-1', 'ws-1', 'x', 'x'), ('safe:ws-2', 'ws-2', 'x', 'x');");
    return db;
}

// Expected figures start from this map because the dashboard reports a currency without movements
// as 0 instead of leaving it out. The comparison is key by key, so a missing or an extra currency
// fails as well as a wrong amount.
QVariantMap sevenZeros()
{
    QVariantMap map;
    for (const char *c : {"Rial", "ChequeToman", "Afghani", "Dollar", "Kaldar", "Euro", "Lira"})
        map.insert(c, 0.0);
    return map;
}

// Renders each queued operation of one entry as a line such as "create 0->1 safe_entry <device>".
// Ordering by rowid keeps them in the order they were queued, so a test can compare the whole
// history as one list.
QStringList outboxOf(Db &db, const QString &entryId)
{
    QStringList ops;
    for (const QVariantMap &op :
         db.query("SELECT change_type, base_rev, client_rev, entity, device_id FROM change_log "
                  "WHERE entity_id = ? ORDER BY rowid;",
                  {entryId}))
        ops << QStringLiteral("%1 %2->%3 %4 %5")
                   .arg(op.value("change_type").toString(), op.value("base_rev").toString(),
                        op.value("client_rev").toString(), op.value("entity").toString(),
                        op.value("device_id").toString());
    return ops;
}

// Runs the task to its end and turns the exception into text whose prefix tells the type; a task
// that succeeds gives "none" and its result is dropped. invalid_argument derives from logic_error,
// so it has to be caught first, or argument errors would be reported as "state".
template <typename T> QString errorOf(QCoro::Task<T> task)
{
    try {
        TestDatabase::wait(std::move(task));
    } catch (const std::invalid_argument &e) {
        return "argument: " + QString::fromUtf8(e.what());
    } catch (const std::logic_error &e) {
        return "state: " + QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        return "other: " + QString::fromUtf8(e.what());
    }
    return "none";
}

} // namespace

// Qt Test runs the private slots as tests, apart from init, cleanup and the functions ending in
// _data, which it calls around them. signedIn() is an ordinary private method and is therefore not
// run as a test.
class tst_OfflineStoreSafe : public QObject
{
    Q_OBJECT
    std::unique_ptr<FakeClock> m_clock;
    // Has to outlive m_prefs, whose file lies in the directory of this fixture. It stays null in
    // tests that only use safeLedger().
    std::unique_ptr<TestDatabase> m_fixture;
    // Owns the store, while PreferenceStore::setInstance is only given the raw pointer, so the
    // instance must be cleared before this is reset.
    std::unique_ptr<PreferenceStore> m_prefs;

    // Prepares the state the asynchronous OfflineStore calls read, and must run before the first
    // of them. The fixture comes first because the preference file is placed in its directory, and
    // the preference instance is set before the database is opened.
    std::shared_ptr<LocalDatabase> signedIn()
    {
        m_fixture = std::make_unique<TestDatabase>();
        m_prefs = std::make_unique<PreferenceStore>(m_fixture->dirs().root() + "/prefs.ini");
        PreferenceStore::setInstance(m_prefs.get());
        DeviceIdentityService::resetForTesting();
        // The id in this JSON is what decides the workspace: entries created afterwards carry the
        // safe id "safe:ws-1".
        m_prefs->setValue("accountant", R"({"id": "ws-1", "full_name": "Ahmad"})");
        return m_fixture->open();
    }

private Q_SLOTS:
    // Runs again before each test and each data row, so an advanced clock does not leak into the
    // next one. Noon UTC is 16:30 in Kabul, which puts "today" on 10 March in both zones.
    void init()
    {
        m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC));
        Clock::setInstance(m_clock.get());
    }
    // Qt Test calls this after a failed test too. The global pointers are cleared before the
    // objects behind them are destroyed, since the other order would leave them dangling, and the
    // preferences go before the fixture that holds their file.
    void cleanup()
    {
        DeviceIdentityService::resetForTesting();
        PreferenceStore::setInstance(nullptr);
        Clock::setInstance(nullptr);
        m_prefs.reset();
        m_fixture.reset();
        m_clock.reset();
    }

    void dashboardOfAnEmptyWorkspace()
    {
        auto db = safeLedger();
        const QVariantMap board = OfflineStore::safeDashboardInDatabase(*db, kWs);
        QCOMPARE(board.value("safe_id").toString(), QString("safe:ws-1"));
        QCOMPARE(board.value("balances").toMap(), sevenZeros());
        QCOMPARE(board.value("today_cash_in").toMap(), sevenZeros());
        QCOMPARE(board.value("today_cash_out").toMap(), sevenZeros());
        QCOMPARE(board.value("pending_count").toLongLong(), 0);
        QCOMPARE(board.value("opening_currencies").toList(), QVariantList());
        QCOMPARE(board.value("opening_conflicts").toLongLong(), 0);
        QCOMPARE(board.value("entries").toList(), QVariantList());
    }

    // Each seeded row isolates one rule: the day limits to the millisecond, pending, voided, or
    // another workspace. A change in one total therefore points to the rule that moved.
    void dashboardFigures()
    {
        auto db = safeLedger();
        // Kabul day of 10 March: from 9 March 19:30 UTC to 10 March 19:30 UTC.
        addEntry(*db, "open-usd", "Dollar", "In", 500, "Opening", "Confirmed",
                 "2026-03-01T08:00:00.000Z");
        // An opening of 0 changes no balance, yet Afghani must still appear among the opening
        // currencies.
        addEntry(*db, "open-afn", "Afghani", "In", 0, "Opening", "Confirmed",
                 "2026-03-01T08:00:00.000Z");
        // The first instant of the Kabul day, which counts as today; the next entry sits on its
        // last millisecond and counts too.
        addEntry(*db, "in-today", "Dollar", "In", 40, "ManualAdd", "Confirmed",
                 "2026-03-09T19:30:00.000Z");
        addEntry(*db, "out-today", "Dollar", "Out", 15.5, "ManualRemove", "Confirmed",
                 "2026-03-10T19:29:59.999Z");
        // One millisecond before the day begins: it lowers the balance by 5 but stays out of
        // today's cash out.
        addEntry(*db, "out-yesterday", "Dollar", "Out", 5, "ManualRemove", "Confirmed",
                 "2026-03-09T19:29:59.999Z");
        // Pending money is left out of both the balance and today's cash in, and only raises the
        // pending count.
        addEntry(*db, "pending-today", "Euro", "In", 70, "ManualAdd", "Pending",
                 "2026-03-10T10:00:00.000Z");
        // Dated days earlier and still expected in the pending count, so that count has no day
        // limit.
        addEntry(*db, "pending-afn", "Afghani", "Out", 30, "ManualRemove", "Pending",
                 "2026-03-02T10:00:00.000Z");
        // A voided entry adds nothing to the balance or to today's cash in, although its date
        // falls within today.
        addEntry(*db, "voided", "Dollar", "In", 1000, "ManualAdd", "Confirmed",
                 "2026-03-10T10:00:00.000Z", true);
        // Voiding an opening frees its currency again, so Euro must be absent from the opening
        // currencies.
        addEntry(*db, "voided-opening", "Euro", "In", 9, "Opening", "Confirmed",
                 "2026-03-01T08:00:00.000Z", true);
        addEntry(*db, "elsewhere", "Dollar", "In", 777, "ManualAdd", "Confirmed",
                 "2026-03-10T10:00:00.000Z", false, "ws-2");
        // Two opening conflicts waiting for the user, one of another workspace, one resolved.
        db->executeScript(
            "INSERT INTO change_log (op_id, ws_id, device_id, entity, entity_id, change_type, "
            "payload, base_rev, client_rev, created_at, sync_state) VALUES "
            "('op-1', 'ws-1', 'd', 'safe_entry', 'x1', 'create', '{}', 0, 1, 'x', 'conflict'),"
            "('op-2', 'ws-1', 'd', 'safe_entry', 'x2', 'create', '{}', 0, 1, 'x', 'conflict'),"
            "('op-3', 'ws-2', 'd', 'safe_entry', 'x3', 'create', '{}', 0, 1, 'x', 'conflict'),"
            "('op-4', 'ws-1', 'd', 'safe_entry', 'x4', 'create', '{}', 0, 1, 'x', 'conflict');"
            "INSERT INTO conflict VALUES ('op-1', 'safe_entry', 'x1', '{}', '{}', 'pending_user', "
            "'x'), ('op-2', 'safe_entry', 'x2', '{}', '{}', 'pending_user', 'x'), ('op-3', "
            "'safe_entry', 'x3', '{}', '{}', 'pending_user', 'x'), ('op-4', 'safe_entry', 'x4', "
            "'{}', '{}', 'resolved', 'x');");

        const QVariantMap board = OfflineStore::safeDashboardInDatabase(*db, kWs);
        QVariantMap balances = sevenZeros();
        // Comes to 519.5: the confirmed Dollar entries of ws-1, whatever their day. The voided
        // 1000 and the 777 of ws-2 are missing from it.
        balances.insert("Dollar", 500 + 40 - 15.5 - 5);
        QCOMPARE(board.value("balances").toMap(), balances);
        QVariantMap in = sevenZeros();
        in.insert("Dollar", 40.0);
        QCOMPARE(board.value("today_cash_in").toMap(), in);
        QVariantMap out = sevenZeros();
        out.insert("Dollar", 15.5);
        QCOMPARE(board.value("today_cash_out").toMap(), out);
        // The type is checked separately because toLongLong() on the next line would also convert
        // an int or a numeric string.
        QCOMPARE(board.value("pending_count").typeId(), QMetaType::LongLong);
        QCOMPARE(board.value("pending_count").toLongLong(), 2);
        QCOMPARE(board.value("opening_currencies").toList(), QVariantList({"Afghani", "Dollar"}));
        // op-1 and op-2 count, op-3 belongs to ws-2 and op-4 is resolved. The conflict rows
        // inserted here carry no workspace id; it is found only in the change_log row with the
        // same op_id.
        QCOMPARE(board.value("opening_conflicts").toLongLong(), 2);
        const QVariantList entries = board.value("entries").toList();
        // All nine ws-1 rows are listed, including the two pending and the two voided ones, so the
        // list is wider than the set behind the balances.
        QCOMPARE(entries.size(), 9);
        // Newest first: 19:29:59.999 on 10 March is the latest creation time among the ws-1 rows.
        QCOMPARE(entries.first().toMap().value("entry_id").toString(), QString("out-today"));
        QVERIFY(!entries.first().toMap().contains("id"));
    }

    void dashboardListsTheNewest100Entries()
    {
        auto db = safeLedger();
        // Entries are one minute apart, from e000 at 00:00 to e100 at 01:40, so the order is
        // unambiguous. With a limit of 100 only the oldest, e000, drops out, and the last one
        // listed is e001.
        for (int i = 0; i < 101; ++i)
            addEntry(*db, QString("e%1").arg(i, 3, 10, QChar('0')), "Lira", "In", 1, "ManualAdd",
                     "Confirmed",
                     QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC)
                         .addSecs(i * 60)
                         .toString(Qt::ISODateWithMs));
        const QVariantList entries =
            OfflineStore::safeDashboardInDatabase(*db, kWs).value("entries").toList();
        QCOMPARE(entries.size(), 100);
        QCOMPARE(entries.first().toMap().value("entry_id").toString(), QString("e100"));
        QCOMPARE(entries.last().toMap().value("entry_id").toString(), QString("e001"));
    }

    // Each row spoils one thing in an otherwise acceptable entry, so a failing row names the check
    // that was lost. Column names and types must match the QFETCH lines of the test below.
    void invalidEntriesAreRefusedBeforeAnyWrite_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("status");
        QTest::newRow("manual add of 0") << 0.0 << "Afghani"
                                         << "In"
                                         << "ManualAdd"
                                         << "Confirmed";
        QTest::newRow("negative") << -1.0 << "Afghani"
                                  << "Out"
                                  << "ManualRemove"
                                  << "Confirmed";
        // Openings may be 0, as createWritesTheEntryAndItsOperation shows, so their lower limit
        // differs from manual entries; below 0 they are refused as well.
        QTest::newRow("negative opening") << -1.0 << "Afghani"
                                          << "In"
                                          << "Opening"
                                          << "Confirmed";
        // Comparisons with NaN are false, so a plain "amount <= 0" check would let it through.
        QTest::newRow("not a number") << std::nan("") << "Afghani"
                                      << "In"
                                      << "ManualAdd"
                                      << "Pending";
        // Infinity is greater than 0, so it takes a check for finite values to refuse it.
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "Afghani"
                                  << "In"
                                  << "ManualAdd"
                                  << "Pending";
        QTest::newRow("unknown currency") << 5.0 << "USD"
                                          << "In"
                                          << "ManualAdd"
                                          << "Pending";
        QTest::newRow("direction in lower case") << 5.0 << "Dollar"
                                                 << "in"
                                                 << "ManualAdd"
                                                 << "Pending";
        // Entries of kind Transaction can exist in the table, but createSafeEntry does not accept
        // that kind from its caller.
        QTest::newRow("automatic kind") << 5.0 << "Dollar"
                                        << "In"
                                        << "Transaction"
                                        << "Pending";
        QTest::newRow("unknown status") << 5.0 << "Dollar"
                                        << "In"
                                        << "ManualAdd"
                                        << "Void";
    }
    // The nine rows share one message, whichever argument is wrong, and the "argument" prefix
    // confirms that the exception was invalid_argument.
    void invalidEntriesAreRefusedBeforeAnyWrite()
    {
        QFETCH(double, amount);
        QFETCH(QString, currency);
        QFETCH(QString, direction);
        QFETCH(QString, kind);
        QFETCH(QString, status);
        // Nobody signed in: the check comes before the workspace is resolved.
        m_fixture = std::make_unique<TestDatabase>();
        QCOMPARE(
            errorOf(OfflineStore::createSafeEntry(amount, currency, direction, kind, "n", status)),
            QString("argument: Invalid Safe entry."));
    }

    // Uses an opening of 0, the smallest amount accepted, and follows it through the returned map,
    // the stored row and the queued operation.
    void createWritesTheEntryAndItsOperation()
    {
        std::shared_ptr<LocalDatabase> database = signedIn();
        const QVariantMap entry = TestDatabase::wait(OfflineStore::createSafeEntry(
            0, "Afghani", "In", "Opening", std::nullopt, "Confirmed"));
        // Fifteen fields, the same number as the columns addEntry() fills and as the payload
        // checked below; a new column changes all three.
        QCOMPARE(entry.size(), 15);
        QVERIFY(!entry.contains("id"));
        QCOMPARE(entry.value("safe_id").toString(), QString("safe:ws-1"));
        QCOMPARE(entry.value("rev").toLongLong(), 1);
        QCOMPARE(entry.value("created_at").toString(), QString("2026-03-10T12:00:00.000Z"));
        QVERIFY(entry.value("note").isNull());
        const QString id = entry.value("entry_id").toString();
        // 36 characters is the length of a hyphenated UUID without braces.
        QCOMPARE(id.size(), 36);
        const QString deviceId = TestDatabase::wait(DeviceIdentityService::getDeviceId());
        // QCOMPARE leaves its function with a bare return, so this lambda has to return void. A
        // failure ends only the lambda, not the test around it, but is still recorded.
        auto check = [id, deviceId](Db &db) {
            QCOMPARE(
                db.scalar("SELECT COUNT(*) FROM safe_account WHERE ws_id = 'ws-1';").toLongLong(),
                1);
            QCOMPARE(db.queryOne("SELECT amount, kind FROM safe_entry WHERE entry_id = ?;", {id})
                         ->value("kind")
                         .toString(),
                     QString("Opening"));
            // A new entry starts from base revision 0 and becomes revision 1, stamped with the id
            // of this device.
            QCOMPARE(outboxOf(db, id), QStringList{"create 0->1 safe_entry " + deviceId});
            const QVariantMap payload = JsonCodec::decodeObject(
                db.scalar("SELECT payload FROM change_log WHERE entity_id = ?;", {id})
                    .toByteArray());
            QCOMPARE(payload.value("entry_id").toString(), id);
            QCOMPARE(payload.size(), 15);
        };
        TestDatabase::wait(database->withDb(check));
    }

    // Follows one currency through its opening, a refused second one, a rejection by the server
    // and a fresh opening. An opening blocks its currency only as long as it is not voided.
    void oneActiveOpeningPerCurrency()
    {
        std::shared_ptr<LocalDatabase> database = signedIn();
        const QVariantMap first = TestDatabase::wait(OfflineStore::createSafeEntry(
            100, "Dollar", "In", "Opening", QString("start"), "Confirmed"));
        const QString before =
            TestDatabase::wait(database->read([](Db &db) { return DbDump::dump(db); }));
        // The second attempt is Pending and has a different amount, so neither status nor amount
        // gets around the rule. The dumps before and after must be equal, which shows that the
        // refusal left no entry and no queued operation.
        QCOMPARE(errorOf(OfflineStore::createSafeEntry(50, "Dollar", "In", "Opening", std::nullopt,
                                                       "Pending")),
                 QString("state: Opening balance already exists locally."));
        QCOMPARE(TestDatabase::wait(database->read([](Db &db) { return DbDump::dump(db); })),
                 before);
        // Another currency is free.
        TestDatabase::wait(
            OfflineStore::createSafeEntry(5, "Euro", "In", "Opening", std::nullopt, "Confirmed"));

        // The server refuses the first opening: the sync voids it and records a conflict.
        const QString entryId = first.value("entry_id").toString();
        // The entry has been created and not changed since, so it has a single operation and the
        // lookup by entity id finds the right one.
        auto refuse = [entryId](Db &db) {
            const QString opId =
                db.scalar("SELECT op_id FROM change_log WHERE entity_id = ?;", {entryId})
                    .toString();
            OutboxRepo(db).markSafeOpeningAlreadySet(opId);
        };
        TestDatabase::wait(database->withDb(refuse));
        QVariantMap board = TestDatabase::wait(OfflineStore::safeDashboard());
        QCOMPARE(board.value("opening_conflicts").toLongLong(), 1);
        QCOMPARE(board.value("opening_currencies").toList(), QVariantList({"Euro"}));

        TestDatabase::wait(OfflineStore::createSafeEntry(80, "Dollar", "In", "Opening",
                                                         std::nullopt, "Confirmed"));
        board = TestDatabase::wait(OfflineStore::safeDashboard());
        // 80 and not 180: the voided opening of 100 no longer counts.
        QCOMPARE(board.value("balances").toMap().value("Dollar").toDouble(), 80.0);
        // The currencies come in alphabetical order; Euro was opened before this Dollar entry.
        QCOMPARE(board.value("opening_currencies").toList(), QVariantList({"Dollar", "Euro"}));
    }

    // The caller gives the balance that was counted, and the function works out the entry that
    // closes the gap. Its amount is positive, and the direction tells whether money is added or
    // removed.
    void correctionBringsTheBalanceToTarget()
    {
        std::shared_ptr<LocalDatabase> database = signedIn();
        TestDatabase::wait(OfflineStore::createSafeEntry(500, "Dollar", "In", "Opening",
                                                         std::nullopt, "Confirmed"));
        // The difference of 0.0000001 is treated as no difference, so rounding noise does not
        // create a correction entry.
        QCOMPARE(errorOf(OfflineStore::correctSafeBalance("Dollar", std::nullopt, 500.0000001)),
                 QString("state: Safe balance is already correct."));
        // From 500 to a target of 450 the gap is -50, stored as Out with amount 50.
        const QVariantMap down =
            TestDatabase::wait(OfflineStore::correctSafeBalance("Dollar", QString("count"), 450));
        QCOMPARE(down.value("kind").toString(), QString("Correction"));
        QCOMPARE(down.value("direction").toString(), QString("Out"));
        QCOMPARE(down.value("amount").toDouble(), 50.0);
        QCOMPARE(down.value("status").toString(), QString("Confirmed"));
        QCOMPARE(down.value("note").toString(), QString("count"));
        // Kaldar has no entries yet, so the correction starts from 0 and the whole 12.5 goes In.
        const QVariantMap up =
            TestDatabase::wait(OfflineStore::correctSafeBalance("Kaldar", std::nullopt, 12.5));
        QCOMPARE(up.value("direction").toString(), QString("In"));
        QCOMPARE(up.value("amount").toDouble(), 12.5);
        const QVariantMap balances =
            TestDatabase::wait(OfflineStore::safeDashboard()).value("balances").toMap();
        QCOMPARE(balances.value("Dollar").toDouble(), 450.0);
        QCOMPARE(balances.value("Kaldar").toDouble(), 12.5);
        QCOMPARE(errorOf(OfflineStore::correctSafeBalance("Dollar", std::nullopt, 450)),
                 QString("state: Safe balance is already correct."));
        QCOMPARE(errorOf(OfflineStore::correctSafeBalance("USD", std::nullopt, 10)),
                 QString("argument: Invalid Safe entry."));
    }

    // Takes one manual entry through create, confirm, void and restore. Each accepted step raises
    // rev by one and queues one operation; the refused steps in between do neither, which the
    // final list of four operations confirms.
    void manualEntryLifecycle()
    {
        std::shared_ptr<LocalDatabase> database = signedIn();
        const QVariantMap created = TestDatabase::wait(OfflineStore::createSafeEntry(
            25, "Afghani", "Out", "ManualRemove", QString("rent"), "Pending"));
        const QString id = created.value("entry_id").toString();
        // The clock counts in milliseconds, so later changes are stamped 12:00:01 and can be told
        // apart from the creation time.
        m_clock->advance(1000);

        // Called without a status, this sets Confirmed.
        const QVariantMap confirmed =
            TestDatabase::wait(OfflineStore::setManualSafeEntryStatus(id));
        QCOMPARE(confirmed.value("status").toString(), QString("Confirmed"));
        QCOMPARE(confirmed.value("rev").toLongLong(), 2);
        QCOMPARE(confirmed.value("updated_at").toString(), QString("2026-03-10T12:00:01.000Z"));
        QCOMPARE(confirmed.value("note").toString(), QString("rent"));

        const QVariantMap voided = TestDatabase::wait(OfflineStore::voidManualSafeEntry(id));
        QCOMPARE(voided.value("voided_at").toString(), QString("2026-03-10T12:00:01.000Z"));
        QCOMPARE(voided.value("deleted_at"), voided.value("voided_at"));
        // A voided entry accepts neither a second void nor a status change; it has to be restored
        // first.
        QCOMPARE(errorOf(OfflineStore::voidManualSafeEntry(id)),
                 QString("state: Safe entry state does not allow this action."));
        QCOMPARE(errorOf(OfflineStore::setManualSafeEntryStatus(id)),
                 QString("state: Safe entry state does not allow this action."));
        QCOMPARE(TestDatabase::wait(OfflineStore::safeDashboard())
                     .value("balances")
                     .toMap()
                     .value("Afghani")
                     .toDouble(),
                 0.0);

        // Restoring clears both timestamps and keeps the Confirmed status from before the void, so
        // the entry counts in the balance again at once.
        const QVariantMap restored = TestDatabase::wait(OfflineStore::restoreManualSafeEntry(id));
        QVERIFY(restored.value("voided_at").isNull());
        QVERIFY(restored.value("deleted_at").isNull());
        QCOMPARE(restored.value("status").toString(), QString("Confirmed"));
        QCOMPARE(restored.value("rev").toLongLong(), 4);
        QCOMPARE(errorOf(OfflineStore::restoreManualSafeEntry(id)),
                 QString("state: Safe entry state does not allow this action."));
        // The Safe holds no Afghani otherwise, so removing 25 gives -25: the balance is not held
        // at 0.
        QCOMPARE(TestDatabase::wait(OfflineStore::safeDashboard())
                     .value("balances")
                     .toMap()
                     .value("Afghani")
                     .toDouble(),
                 -25.0);

        const QString deviceId = TestDatabase::wait(DeviceIdentityService::getDeviceId());
        auto check = [id, deviceId](Db &db) {
            // The base revision of each operation equals the new revision of the one before, so
            // the steps form an unbroken chain from 0 to 4.
            QCOMPARE(outboxOf(db, id), QStringList({"create 0->1 safe_entry " + deviceId,
                                                    "update 1->2 safe_entry " + deviceId,
                                                    "void 2->3 safe_entry " + deviceId,
                                                    "restore 3->4 safe_entry " + deviceId}));
            const QVariantMap stored =
                *db.queryOne("SELECT * FROM safe_entry WHERE entry_id = ?;", {id});
            QCOMPARE(stored.value("rev").toLongLong(), 4);
            QCOMPARE(stored.value("status").toString(), QString("Confirmed"));
        };
        TestDatabase::wait(database->withDb(check));
    }

    // A null QString in the status column stands for "no status given". The entry ids refer to the
    // rows seeded in the test below.
    void mutationsAreChecked_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("entryId");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown action")
            << "delete"
            << "manual" << QString() << "argument: Unsupported Safe entry mutation.";
        QTest::newRow("update without status")
            << "update"
            << "manual" << QString() << "argument: Invalid Safe entry status.";
        QTest::newRow("update to an unknown status") << "update"
                                                     << "manual"
                                                     << "Void"
                                                     << "argument: Invalid Safe entry status.";
        QTest::newRow("missing entry") << "void"
                                       << "nothing" << QString() << "state: Safe entry not found.";
        // Gives the same message as an id that does not exist, so the caller learns nothing about
        // entries of other workspaces.
        QTest::newRow("entry of another workspace")
            << "void"
            << "elsewhere" << QString() << "state: Safe entry not found.";
        QTest::newRow("opening entry")
            << "void"
            << "opening" << QString() << "state: This Safe entry is not manually editable.";
        // Passes a valid status, so the refusal comes from the entry itself and not from the
        // status check.
        QTest::newRow("automatic entry") << "update"
                                         << "tx:t-1:cash"
                                         << "Confirmed"
                                         << "state: This Safe entry is not manually editable.";
        // The kind alone is not enough to make an entry editable: this one is ManualAdd but has a
        // source transaction.
        QTest::newRow("manual kind naming a transaction")
            << "void"
            << "sourced" << QString() << "state: This Safe entry is not manually editable.";
        QTest::newRow("restore of an active entry")
            << "restore"
            << "manual" << QString() << "state: Safe entry state does not allow this action.";
    }
    void mutationsAreChecked()
    {
        QFETCH(QString, action);
        QFETCH(QString, entryId);
        QFETCH(QString, status);
        QFETCH(QString, error);
        auto db = safeLedger();
        addEntry(*db, "manual", "Dollar", "In", 5, "ManualAdd", "Pending", "x");
        addEntry(*db, "opening", "Dollar", "In", 5, "Opening", "Pending", "x");
        addEntry(*db, "tx:t-1:cash", "Dollar", "In", 5, "Transaction", "Pending", "x");
        addEntry(*db, "sourced", "Dollar", "In", 5, "ManualAdd", "Pending", "x");
        addEntry(*db, "elsewhere", "Dollar", "In", 5, "ManualAdd", "Pending", "x", false, "ws-2");
        // addEntry() has no parameter for the source transaction, so it is set afterwards.
        db->executeScript("UPDATE safe_entry SET source_tx_id = 't-1' WHERE entry_id IN "
                          "('tx:t-1:cash', 'sourced');");
        const QString before = DbDump::dump(*db);
        QString seen = "none";
        // The function is called directly and returns no task, so errorOf() cannot be used; the
        // order of the catch clauses matters here for the same reason. If nothing is thrown, seen
        // stays "none", which no row expects.
        try {
            OfflineStore::mutateManualSafeEntryInDatabase(
                action, *db, "dev", entryId, kWs,
                status.isNull() ? std::nullopt : std::optional<QString>(status));
        } catch (const std::invalid_argument &e) {
            seen = "argument: " + QString::fromUtf8(e.what());
        } catch (const std::logic_error &e) {
            seen = "state: " + QString::fromUtf8(e.what());
        }
        QCOMPARE(seen, error);
        QCOMPARE(DbDump::dump(*db), before);
    }

    // Safe writes tell open screens, like ledger writes do, so safe figures never stay stale.
    void writesRaiseTheDataChangedNotice()
    {
        signedIn();
        // The spy counts from its construction, so it has to exist before the first write.
        QSignalSpy notices(&WorkspaceDataRefreshNotifier::instance(),
                           &WorkspaceDataRefreshNotifier::changed);
        const QVariantMap entry = TestDatabase::wait(OfflineStore::createSafeEntry(
            100, "Afghani", "In", "ManualAdd", std::nullopt, "Pending"));
        QCOMPARE(notices.size(), 1);
        TestDatabase::wait(OfflineStore::setManualSafeEntryStatus(entry.value("entry_id").toString()));
        TestDatabase::wait(OfflineStore::voidManualSafeEntry(entry.value("entry_id").toString()));
        TestDatabase::wait(OfflineStore::correctSafeBalance("Dollar", std::nullopt, 40));
        // One notice each for create, confirm, void and correction, four in total.
        QCOMPARE(notices.size(), 4);
        // A refused write raises nothing.
        QCOMPARE(errorOf(OfflineStore::createSafeEntry(0, "Afghani", "In", "ManualAdd", std::nullopt,
                                                       "Confirmed")),
                 QString("argument: Invalid Safe entry."));
        QCOMPARE(notices.size(), 4);
    }

    // The opening set-up stores every currency or none.
    void openingsAreAllOrNothing()
    {
        auto db = signedIn();
        // Leaves Euro as the only opening, which the two refused calls below must not change.
        TestDatabase::wait(OfflineStore::createSafeOpenings({{"Euro", 10}}));
        // The second currency already has an opening: the first is not kept either.
        QCOMPARE(errorOf(OfflineStore::createSafeOpenings({{"Afghani", 500}, {"Euro", 20}})),
                 QString("state: Opening balance already exists locally."));
        // A bad amount anywhere stops the run before anything is written.
        QCOMPARE(errorOf(OfflineStore::createSafeOpenings({{"Dollar", 5}, {"Lira", -1}})),
                 QString("argument: Invalid Safe entry."));
        // Still only Euro: neither the Afghani 500 nor the Dollar 5, each valid and first in its
        // call, was kept.
        QVariantMap board = TestDatabase::wait(OfflineStore::safeDashboard());
        QCOMPARE(board.value("opening_currencies").toList(), QVariantList({"Euro"}));
        const auto written = TestDatabase::wait(
            OfflineStore::createSafeOpenings({{"Afghani", 500}, {"Dollar", 0}}));
        QCOMPARE(written.size(), 2);
        board = TestDatabase::wait(OfflineStore::safeDashboard());
        QCOMPARE(board.value("balances").toMap().value("Afghani").toDouble(), 500.0);
        // Euro from the start plus Afghani and Dollar; the Dollar opening of 0 counts as well.
        QCOMPARE(board.value("opening_currencies").toList().size(), 3);
        // The caller passes no note, so createSafeOpenings supplies this Persian text itself, and
        // the expected value must match it character for character.
        QCOMPARE(written.first().value("note").toString(), QString::fromUtf8("موجودی آغازین صندوق"));
    }
};

// Provides main() with a QCoreApplication and no GUI, so the suite runs without a display. The
// .moc include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_OfflineStoreSafe)
#include "tst_offline_store_safe.moc"
