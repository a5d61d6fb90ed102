/*
 * Runs SafeState against scripted sources whose writes and summary reads stay suspended until the
 * test answers them, so the state between two steps can be checked. A test starts an act through
 * watchTask, answers the pending write, lets the event loop turn, answers the pending read and
 * then settles the watch for the outcome. The shared log shows the order: the write first, then
 * the sync request, then the reload. Gates are answered by index, so the call that creates a gate
 * must have run before the test reaches for it.
 */
#include "providers/safe_state.h"
#include "support/task_watch.h"
#include "utils/async_completion.h"

#include <QTest>

#include <stdexcept>

namespace {

// Store writes and summary reads that answer only when the test says so; "log" keeps the
// order of writes, sync requests and reads.
struct Gates
{
    // One gate per read, in call order. reads[0] exists only after SafeState has asked for a
    // summary, so indexing it earlier goes out of range.
    QList<AsyncCompletion<Reply<SafeSummary>>> reads;
    QList<AsyncCompletion<Reply<Done>>> writes;
    QStringList log;

    std::function<QCoro::Task<Reply<SafeSummary>>()> source()
    {
        return [this]() -> QCoro::Task<Reply<SafeSummary>> {
            log << "read";
            reads.emplaceBack();
            // The gate is copied into the coroutine's frame. A reference into the list could
            // dangle when a later emplaceBack moves the elements.
            const auto gate = reads.last();
            co_return co_await gate;
        };
    }

    // Logs and opens a gate before suspending, so the entry is visible as soon as the act is
    // called. The callers pass temporaries, so "what" may be gone after the co_await and must not
    // be used there.
    QCoro::Task<Reply<Done>> next(const QString &what)
    {
        log << what;
        writes.emplaceBack();
        const auto gate = writes.last();
        co_return co_await gate;
    }

    // The scripted summary and writes.
    SafeState::Sources sources()
    {
        SafeState::Sources w;
        w.summary = source();
        w.confirmEntry = [this](QString id) { return next("confirm " + id); };
        w.voidEntry = [this](QString id) { return next("void " + id); };
        w.restoreEntry = [this](QString id) { return next("restore " + id); };
        w.createEntry = [this](double amount, QString currency, QString direction, QString kind,
                               QString note, QString status) {
            // The amount is filled in first, then the five texts in a single pass, so a note that
            // holds a percent sign and a digit is not expanded again. An empty note leaves two
            // spaces in a row.
            return next(QStringLiteral("entry %1 %2 %3 %4 %5 %6")
                            .arg(amount)
                            .arg(currency, direction, kind, note, status));
        };
        w.correctBalance = [this](QString currency, QString note, double target) {
            return next(QStringLiteral("correct %1 %2 %3").arg(currency, note).arg(target));
        };
        w.createOpenings = [this](QList<std::pair<QString, double>> openings) {
            QStringList parts;
            // A zero amount is written out like any other: Dollar 10 and Euro 0 give "openings
            // Dollar=10,Euro=0".
            for (const auto &[currency, amount] : openings)
                parts << QStringLiteral("%1=%2").arg(currency).arg(amount);
            return next("openings " + parts.join(','));
        };
        w.requestSync = [this] { log << "sync"; };
        return w;
    }

    // Gives resumed coroutines several turns of the loop to reach their next suspension. The tests
    // use it between the write and the read, where settling the watch is not yet possible because
    // the act still waits for the read's gate.
    static void settleEvents()
    {
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
    }
};

const Reply<Done> kStored = Reply<Done>::agreed(Done{});

// An entry the store is asked to act on; an empty id makes the act end as "ignored". The action is
// not matched against the status here: "restore" on this pending entry still reaches the store.
SafeEntry manualPending(const QString &id = QStringLiteral("e1"))
{
    SafeEntry e;
    e.entryId = id;
    e.currency = QStringLiteral("Dollar");
    e.in = true;
    e.amount = 10;
    e.kind = QStringLiteral("ManualAdd");
    e.status = QStringLiteral("Pending");
    return e;
}

} // namespace

class tst_SafeState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every write asks for a sync and reloads the summary; the reload's outcome is the act's.
    void writes_data()
    {
        QTest::addColumn<QString>("act");
        QTest::addColumn<QString>("logged");
        QTest::newRow("confirm") << "confirm" << "confirm e1";
        QTest::newRow("void") << "void" << "void e1";
        // The typed amount mixes Persian digits with a grouping comma, "۱,۲۵۰.۵", and must arrive
        // as 1250.5. The direction "In" is not passed by the test; it comes from the kind
        // ManualAdd.
        QTest::newRow("add money") << "add" << "entry 1250.5 Dollar In ManualAdd cash Pending";
        QTest::newRow("remove money") << "remove" << "entry 80 Euro Out ManualRemove  Confirmed";
        QTest::newRow("correction") << "correct" << "correct Afghani fix 300";
        QTest::newRow("openings") << "openings" << "openings Dollar=10,Euro=0";
    }
    void writes()
    {
        QFETCH(QString, act);
        QFETCH(QString, logged);
        Gates gates;
        // Gates is declared before the state because the sources capture its address; locals are
        // destroyed in reverse order, so it outlives them.
        SafeState state(gates.sources());
        std::shared_ptr<TaskWatch<PageOutcome>> watch;
        if (act == "confirm" || act == "void")
            watch = watchTask(state.applyEntryAction(manualPending(), act));
        else if (act == "add")
            watch = watchTask(state.createEntry("ManualAdd", "Dollar", "۱,۲۵۰.۵", "Pending", "cash"));
        else if (act == "remove")
            watch = watchTask(state.createEntry("ManualRemove", "Euro", "80", "Confirmed", ""));
        else if (act == "correct")
            watch = watchTask(state.createEntry("Correction", "Afghani", "300", "Confirmed", "fix"));
        else
            watch = watchTask(state.createOpenings({"Dollar", "Euro"}, {"10", "0"}));
        // With the write unanswered, neither the sync nor the read may have been asked for.
        QCOMPARE(gates.log, QStringList{logged});
        gates.writes[0].setValue(kStored);
        Gates::settleEvents();
        QCOMPARE(gates.log, (QStringList{logged, "sync", "read"}));
        SafeSummary reloaded;
        // Any value that differs from a default summary will do; it proves that the state holds
        // the reloaded summary.
        reloaded.pendingCount = 3;
        gates.reads[0].setValue(Reply<SafeSummary>::agreed(reloaded));
        settle(watch);
        QVERIFY(watch->get().ok);
        QCOMPARE(state.summary(), std::optional<SafeSummary>(reloaded));
    }

    void refusedWrites_data()
    {
        QTest::addColumn<QString>("act");
        QTest::addColumn<QString>("code");
        // Whether the store is reached at all. Rows with false must end before any source is
        // called.
        QTest::addColumn<bool>("written");
        QTest::newRow("amount that does not read") << "add abc" << "invalid_amount" << false;
        QTest::newRow("negative amount") << "add -5" << "invalid_amount" << false;
        // Dollar reads as 10 but Euro is "x". No write may be made, so every amount has to be read
        // before the openings are handed over.
        QTest::newRow("one bad opening stores none") << "openings" << "invalid_amount" << false;
        QTest::newRow("entry without an id") << "no id" << "ignored" << false;
        QTest::newRow("unknown action") << "unknown" << "ignored" << false;
        QTest::newRow("the store refuses") << "store refuses" << "failed" << true;
        QTest::newRow("the store throws") << "store throws" << "failed" << true;
        QTest::newRow("the reload is refused") << "reload refused" << "failed" << true;
        QTest::newRow("the reload fails") << "reload fails" << "failed" << true;
    }
    void refusedWrites()
    {
        QFETCH(QString, act);
        QFETCH(QString, code);
        QFETCH(bool, written);
        Gates gates;
        SafeState state(gates.sources());
        std::shared_ptr<TaskWatch<PageOutcome>> watch;
        // The text after "add " is the amount, so "add -5" passes "-5".
        if (act.startsWith("add "))
            watch = watchTask(state.createEntry("ManualAdd", "Dollar", act.mid(4), "Confirmed", ""));
        else if (act == "openings")
            watch = watchTask(state.createOpenings({"Dollar", "Euro"}, {"10", "x"}));
        else if (act == "no id")
            watch = watchTask(state.applyEntryAction(manualPending(QString()), "confirm"));
        else
            watch = watchTask(state.applyEntryAction(manualPending(), act == "unknown" ? "update" : "restore"));
        // Checked before writes[0] is used below; for rows that end early the list is empty.
        QCOMPARE(gates.writes.size(), written ? 1 : 0);
        if (act == "store refuses") {
            gates.writes[0].setValue(Reply<Done>::refused(QStringLiteral("not voided")));
        } else if (act == "store throws") {
            gates.writes[0].setError(std::make_exception_ptr(std::runtime_error("not voided")));
        } else if (act.startsWith("reload")) {
            // The reload starts only after a stored write, so the write is answered and the loop
            // turned before reads[0] exists.
            gates.writes[0].setValue(kStored);
            Gates::settleEvents();
            if (act == "reload refused")
                gates.reads[0].setValue(Reply<SafeSummary>::refused(QStringLiteral("Field \"entries\"")));
            else
                gates.reads[0].setError(std::make_exception_ptr(std::runtime_error("locked")));
        }
        settle(watch);
        QCOMPARE(watch->get().ok, false);
        QCOMPARE(watch->get().code, code);
        // A refused or thrown write asks for no sync. When just the reload goes wrong the entry is
        // stored, so the sync has been asked for although the act reports "failed".
        QCOMPARE(gates.log.contains("sync"), act.startsWith("reload"));
    }

    // The page is closed during a write: the sync is still asked for (the write is made), and
    // nothing reads or reports afterwards.
    void pageClosedDuringTheSave()
    {
        Gates gates;
        // On the heap so that it can be destroyed while its coroutine waits for the write. Gates
        // stays alive, as the resumed coroutine still logs into it.
        auto *state = new SafeState(gates.sources());
        auto watch = watchTask(state->applyEntryAction(manualPending(), "void"));
        delete state;
        gates.writes[0].setValue(kStored);
        settle(watch);
        QCOMPARE(watch->get().code, QStringLiteral("page_closed"));
        // No "read" follows: after the deletion the coroutine may still ask for the sync but must
        // not go on to the reload.
        QCOMPARE(gates.log, (QStringList{"void e1", "sync"}));
    }
};

QTEST_GUILESS_MAIN(tst_SafeState)
#include "tst_safe_state.moc"
