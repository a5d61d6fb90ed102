/*
 * Drives ClientListState through scripted sources and checks what it shows, when it reloads and
 * what its actions answer. The gated source calls wait on an AsyncCompletion that the test later
 * completes with a value or an error, so the test decides in which order overlapping calls finish.
 * A load asks for the phone collision ids first and for the client list only once those have
 * arrived, so the gates must be completed in that order with the event loop run in between. Tasks
 * are started with watchTask and joined with settle before their results are read.
 */
#include "ledger/offline_write_exception.h"
#include "providers/client_list_state.h"
#include "support/task_watch.h"
#include "utils/async_completion.h"
#include "utils/service_reply.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

namespace {

using ClientList = Reply<QList<Client>>;

// Rows share the default phone number where it does not matter; the search test passes its own
// numbers so that only one row matches.
Client clientRow(const QString &id, const QString &name, const QString &phone = "0700000000")
{
    Client client;
    client.id = id;
    client.fullName = name;
    client.phoneNumber = phone;
    return client;
}

ClientList listAnswer(const QList<Client> &rows)
{
    return ClientList::agreed(rows);
}

// Ledger and service calls that answer only when the test says so, one gate per call, in
// call order; "log" keeps the order of calls and tells.
struct Gates
{
    // The size of each list doubles as a call count. Tests use an index to answer an older call
    // and last() to answer the newest.
    QList<AsyncCompletion<QSet<QString>>> collisions;
    QList<AsyncCompletion<ClientList>> lists;
    QList<AsyncCompletion<void>> discards;
    QList<AsyncCompletion<QVariantMap>> preflights;
    QList<AsyncCompletion<QVariantMap>> mutations;
    QList<AsyncCompletion<QVariantMap>> resets;
    QStringList log;

    // The lambdas hold a pointer to this object, so a Gates has to outlive every call made through
    // the sources it hands out.
    ClientListState::Sources sources()
    {
        ClientListState::Sources s;
        s.phoneCollisionIds = [this]() -> QCoro::Task<QSet<QString>> {
            // This call leaves no log entry, so in the expected logs a load shows up only as
            // "list", once its collision ids have been answered.
            collisions.emplaceBack();
            // The gate is copied into the coroutine because the list can grow and move its entries
            // while the call waits. Tests complete the entry in the list, so the copy must share
            // its completion. Nothing after the co_await uses the captured pointer, which lets the
            // call finish even when the state that held the lambda has been deleted.
            const auto gate = collisions.last();
            co_return co_await gate;
        };
        s.clients = [this]() -> QCoro::Task<ClientList> {
            log << "list";
            lists.emplaceBack();
            const auto gate = lists.last();
            co_return co_await gate;
        };
        s.discardPhoneCollision = [this](QString id) -> QCoro::Task<void> {
            // Logged before the wait, so a test can check that the request went out while it is
            // still unanswered.
            log << "discard " + id;
            discards.emplaceBack();
            const auto gate = discards.last();
            co_await gate;
        };
        ClientArchiveService::Collaborators c;
        // These collaborators finish at once, so an archive or close waits only at the preflight
        // and mutate gates.
        c.syncNow = [](bool) -> QCoro::Task<void> { co_return; };
        c.assertSettled = [](QString) -> QCoro::Task<void> { co_return; };
        c.requestSyncPass = [] {};
        c.preflight = [this](QString id) -> QCoro::Task<QVariantMap> {
            log << "preflight " + id;
            preflights.emplaceBack();
            const auto gate = preflights.last();
            co_return co_await gate;
        };
        c.mutate = [this](QString id, QString action, QString, qlonglong revision, QString,
                          QString reason) -> QCoro::Task<QVariantMap> {
            // The two-argument arg fills %1 and %2 in one step, then the revision and the reason
            // take %3 and %4. Closing c1 at revision 3 with the reason "why" logs "close c1 @3
            // why". The unnamed parameters are left out of the log.
            log << QStringLiteral("%1 %2 @%3 %4").arg(action, id).arg(revision).arg(reason);
            mutations.emplaceBack();
            const auto gate = mutations.last();
            co_return co_await gate;
        };
        s.lifecycle = ClientArchiveService(c);
        s.passwordReset = [this](QString id, std::optional<QString> password,
                                 bool random) -> QCoro::Task<Reply<QString>> {
            // A missing password is logged as "-", so a random reset of c1 reads "reset c1 -
            // random".
            log << QStringLiteral("reset %1 %2 %3")
                       .arg(id, password.value_or("-"), random ? "random" : "typed");
            resets.emplaceBack();
            const auto gate = resets.last();
            // The raw map goes through the state's own reader, so the rows of passwordReset
            // exercise that parsing too. An error set on the gate is thrown by the co_await and
            // never reaches the reader.
            co_return ClientListState::readPasswordReset(co_await gate);
        };
        return s;
    }

    // Writes into the same log as the sources, which lets a test see that the outcome was told
    // before the reload began.
    PageTell tell()
    {
        return [this](const PageOutcome &o) { log << (o.ok ? "told ok" : "told failure"); };
    }

    // Answers the newest load: its collision ids, then its list.
    void answerLoad(const ClientList &answer, const QSet<QString> &ids = {})
    {
        collisions.last().setValue(ids);
        // The load has to resume and call the clients source before its list gate exists. Without
        // this pass, lists.last() would name an earlier load's gate or read an empty list.
        settleEvents();
        lists.last().setValue(answer);
        settleEvents();
    }

    // Resuming one coroutine can queue further events, so several passes are made. processEvents
    // returns once nothing is pending, so this does not wait for timers that are not yet due.
    static void settleEvents()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

// Each test creates its Gates before its state, so the gates outlive the state that calls them and
// no call count carries over between data rows.
class tst_ClientListState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadReadsTheClients_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("two clients") << QStringList{"c1", "c2"};
        // An empty list is a successful load: loading ends and no failure is reported.
        QTest::newRow("empty workspace") << QStringList{};
    }
    void loadReadsTheClients()
    {
        QFETCH(QStringList, ids);
        QList<Client> rows;
        for (const QString &id : ids)
            rows << clientRow(id, "Client " + id);
        Gates gates;
        ClientListState state(gates.sources());
        QSignalSpy changed(&state, &ClientListState::changed);
        // The state counts as loading from construction, before load() is called.
        QVERIFY(state.isLoading());
        auto load = watchTask(state.load());
        gates.answerLoad(listAnswer(rows), {"c2"});
        settle(load);
        QVERIFY(!state.isLoading());
        // The ids and the list are announced together, in a single notification.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(int(state.clients().size()), int(ids.size()));
        QCOMPARE(state.displayedClientCount(), int(ids.size()));
        // The ids are kept as the source gave them, even in the empty row, where no client c2 is
        // listed.
        QCOMPARE(state.phoneCollisionClientIds(), QSet<QString>{"c2"});
        QVERIFY(state.failure().isEmpty());
    }

    // An unreadable ledger says so only while the list never held a client; a failed reload
    // keeps the clients shown.
    void failedLoads()
    {
        Gates gates;
        ClientListState state(gates.sources());
        auto first = watchTask(state.load());
        gates.answerLoad(ClientList::refused(QString("Ledger locked")));
        settle(first);
        QCOMPARE(state.failure(), QStringLiteral("Ledger locked"));
        QVERIFY(!state.failureIsDamage());
        QVERIFY(!state.isLoading());

        auto damaged = watchTask(state.load());
        // This fault code is what turns a refusal into damage; the message text plays no part, as
        // the plain refusal above shows.
        gates.answerLoad(ClientList::refused(QString("damaged"), QString("DATABASE_DAMAGED")));
        settle(damaged);
        QVERIFY(state.failureIsDamage());

        auto theirs = watchTask(state.load());
        // Another code is kept for failureFault() but does not count as damage.
        gates.answerLoad(ClientList::refused(QString("theirs"), QString("OTHER_ACCOUNT")));
        settle(theirs);
        QCOMPARE(state.failureFault(), QStringLiteral("OTHER_ACCOUNT"));
        QVERIFY(!state.failureIsDamage());

        auto second = watchTask(state.load());
        // The list gate gets an error here, so answerLoad does not fit. The ids still have to be
        // answered first, or the list is never asked for.
        gates.collisions.last().setValue({});
        Gates::settleEvents();
        gates.lists.last().setError(std::make_exception_ptr(std::runtime_error("db")));
        settle(second);
        // The text of a thrown error, "db", is not shown; the general connection message takes its
        // place.
        QCOMPARE(state.failure(), ServiceReply::connectionErrorMessage());
        QVERIFY(!state.failureIsDamage());

        auto third = watchTask(state.load());
        gates.answerLoad(listAnswer({clientRow("c1", "Ahmad")}));
        settle(third);
        QVERIFY(state.failure().isEmpty());

        auto fourth = watchTask(state.load());
        // A refusal without any message, while one client is held: the failure stays empty and the
        // client stays listed.
        gates.answerLoad(ClientList::refused(std::nullopt));
        settle(fourth);
        QVERIFY(state.failure().isEmpty());
        QCOMPARE(state.clients().size(), 1);
    }

    void supersededLoadIsDropped_data()
    {
        QTest::addColumn<bool>("olderAnswersLast");
        QTest::newRow("older answers after the newer") << true;
        QTest::newRow("older answers before the newer") << false;
    }
    void supersededLoadIsDropped()
    {
        QFETCH(bool, olderAnswersLast);
        Gates gates;
        ClientListState state(gates.sources());
        auto first = watchTask(state.load());
        auto second = watchTask(state.load());
        // Only the older load reports a collision id, so the empty set at the end shows that its
        // ids were dropped along with its rows.
        gates.collisions[0].setValue({"old"});
        gates.collisions[1].setValue({});
        // Both loads go on to ask for their list, including the superseded one. The ids were
        // answered in call order, so lists[0] belongs to the first load and lists[1] to the
        // second.
        Gates::settleEvents();
        const ClientList older = listAnswer({clientRow("old", "Older")});
        const ClientList newer = listAnswer({clientRow("n1", "Newer"), clientRow("n2", "Nadia")});
        if (olderAnswersLast) {
            gates.lists[1].setValue(newer);
            Gates::settleEvents();
            gates.lists[0].setValue(older);
        } else {
            gates.lists[0].setValue(older);
            Gates::settleEvents();
            // The older answer neither ends the loading nor shows its rows, because the newer load
            // is still waiting.
            QVERIFY(state.isLoading());
            QVERIFY(state.clients().isEmpty());
            gates.lists[1].setValue(newer);
        }
        settle(first);
        settle(second);
        QCOMPARE(state.clients().size(), 2);
        QCOMPARE(state.clients().first().id, QStringLiteral("n1"));
        QVERIFY(state.phoneCollisionClientIds().isEmpty());
    }

    void searchFiltersAndCounts()
    {
        Gates gates;
        ClientListState state(gates.sources());
        auto load = watchTask(state.load());
        // The query used below means 0799, which occurs in 0799000111 but not in 0700111222, so
        // only c2 remains.
        gates.answerLoad(listAnswer({clientRow("c1", "Ahmad", "0700111222"),
                                     clientRow("c2", "Bashir", "0799000111")}));
        settle(load);
        QSignalSpy changed(&state, &ClientListState::changed);
        state.setSearchQuery("۰۷۹۹"); // Persian digits match the phone
        QCOMPARE(changed.count(), 1);
        QCOMPARE(state.filteredClients().size(), 1);
        QCOMPARE(state.filteredClients().first().id, QStringLiteral("c2"));
        QCOMPARE(state.displayedClientCount(), 1);
        state.setSearchQuery(QString());
        QCOMPARE(state.displayedClientCount(), 2);
    }

    void discardingARefusedRegistration_data()
    {
        QTest::addColumn<int>("failure"); // 0 none, 1 coded refusal, 2 anything else
        QTest::newRow("discarded, then reloaded") << 0;
        QTest::newRow("refused by the store") << 1;
        QTest::newRow("failed") << 2;
    }
    void discardingARefusedRegistration()
    {
        QFETCH(int, failure);
        Gates gates;
        ClientListState state(gates.sources());
        Client client;
        client.id = "c9";
        auto act = watchTask(state.discardPhoneCollision(client));
        // Only the discard has gone out at this point; the list is not read until the store has
        // answered.
        QCOMPARE(gates.log, QStringList{"discard c9"});
        if (failure == 1)
            gates.discards[0].setError(std::make_exception_ptr(
                OfflineWriteException::clientPhoneCollisionHasTransactions()));
        else if (failure == 2)
            gates.discards[0].setError(std::make_exception_ptr(std::runtime_error("disk")));
        else
            gates.discards[0].setValue();
        // After a success this lets the state start its reload, which creates the collision gate
        // that answerLoad completes. After a failure there is no reload and no such gate.
        Gates::settleEvents();
        if (failure == 0)
            gates.answerLoad(listAnswer({}));
        settle(act);
        const PageOutcome outcome = act->get();
        QCOMPARE(outcome.ok, failure == 0);
        QCOMPARE(gates.lists.size(), failure == 0 ? 1 : 0);
        // Only the coded refusal brings a text for the user. The plain runtime error gives a
        // failed outcome without a message.
        QCOMPARE(outcome.message.has_value(), failure == 1);
        if (failure == 1)
            QCOMPARE(*outcome.message,
                     OfflineWriteException::clientPhoneCollisionHasTransactions().message());
    }

    // The change goes at the preflight's revision (the client's own without one), tells its
    // outcome, and reloads only after a success.
    void archivingOrClosing_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::addColumn<QVariantMap>("preflight");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("log");
        // The revision arrives as the text "8" and replaces the client's own 3, so the log shows
        // @8. "told ok" stands before "list" because the outcome is told before the reload.
        QTest::newRow("archive at the preflight's revision")
            << false << QVariantMap{{"can_archive", true}, {"lifecycle_revision", "8"}} << false
            << QStringList{"preflight c1", "archive-period c1 @8 why", "told ok", "list"};
        QTest::newRow("close at the client's revision")
            << true << QVariantMap{{"can_archive", true}} << false
            << QStringList{"preflight c1", "close c1 @3 why", "told ok", "list"};
        // After a refusal the log ends with the telling, as no list is read.
        QTest::newRow("refused") << true << QVariantMap{{"can_archive", true}} << true
                                 << QStringList{"preflight c1", "close c1 @3 why", "told failure"};
    }
    void archivingOrClosing()
    {
        QFETCH(bool, closing);
        QFETCH(QVariantMap, preflight);
        QFETCH(bool, refused);
        QFETCH(QStringList, log);
        Gates gates;
        ClientListState state(gates.sources());
        Client client;
        client.id = "c1";
        client.lifecycleRev = 3;
        auto checking = watchTask(state.preflight(client));
        Gates::settleEvents();
        // The preflight fields travel under "data" in the service's reply, next to the success
        // flag.
        gates.preflights[0].setValue(QVariantMap{{"success", true}, {"data", preflight}});
        settle(checking);
        QVERIFY(checking->get().ok);
        QCOMPARE(checking->get().preflight.canArchive, true);
        auto change = watchTask(
            state.changeLifecycle(client, closing, checking->get().preflight, "why", gates.tell()));
        Gates::settleEvents();
        QCOMPARE(gates.mutations.size(), 1);
        gates.mutations[0].setValue(refused ? QVariantMap{{"success", false}, {"message", "Stale"}}
                                            : QVariantMap{{"success", true}, {"data", QVariantMap()}});
        Gates::settleEvents();
        // A successful change carries on into a reload that waits for its answers. A refused one
        // starts none, so answerLoad would find no gate to complete.
        if (!refused)
            gates.answerLoad(listAnswer({}));
        settle(change);
        QCOMPARE(gates.log, log);
        QCOMPARE(change->get().ok, !refused);
        QCOMPARE(bool(change->get().failure), refused);
    }

    void preflightFailureIsKept()
    {
        Gates gates;
        ClientListState state(gates.sources());
        Client client;
        client.id = "c1";
        auto checking = watchTask(state.preflight(client));
        Gates::settleEvents();
        gates.preflights[0].setValue(QVariantMap{{"success", false}, {"message", "Not yet"}});
        settle(checking);
        QVERIFY(!checking->get().ok);
        // The outcome stores the failure as an exception pointer, so it has to be thrown again to
        // read its type and message.
        try {
            std::rethrow_exception(checking->get().failure);
        } catch (const ClientArchiveException &e) {
            QCOMPARE(e.message(), QStringLiteral("Not yet"));
        }
        // The text "true" does not permit archiving, while the boolean true in the rows of
        // archivingOrClosing does.
        QVERIFY(!ArchivePreflight::fromJson({{"can_archive", "true"}}).canArchive);
    }

    void passwordReset_data()
    {
        // An invalid QVariant means absence in these columns: no typed password asks for a random
        // one, and no message expects the outcome to carry none.
        QTest::addColumn<QVariant>("typed");
        QTest::addColumn<QVariant>("answer"); // a map, or nothing for a thrown error
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QVariant>("message");
        QTest::newRow("random")
            << QVariant() << QVariant(QVariantMap{{"success", true}, {"data", QVariantMap{{"new_password", "Xy12ab"}}}})
            << true << "Xy12ab" << QVariant();
        // The service does not repeat the password, so the outcome hands back the typed one.
        QTest::newRow("typed, not echoed") << QVariant("secret9") << QVariant(QVariantMap{{"success", true}})
                                           << true << "secret9" << QVariant();
        // Success without a password counts as a failure here, since nobody would know what the
        // new random password is.
        QTest::newRow("random without a password") << QVariant() << QVariant(QVariantMap{{"success", true}})
                                                    << false << "" << QVariant();
        QTest::newRow("refused with a message")
            << QVariant() << QVariant(QVariantMap{{"success", false}, {"message", "No access"}}) << false
            << "" << QVariant("No access");
        // A message that is a number is treated as no message, and so is the empty text in the
        // next row.
        QTest::newRow("refused, message no text")
            << QVariant() << QVariant(QVariantMap{{"success", false}, {"message", 4}}) << false << ""
            << QVariant();
        QTest::newRow("refused, empty message")
            << QVariant() << QVariant(QVariantMap{{"success", false}, {"message", ""}}) << false << ""
            << QVariant();
        QTest::newRow("thrown") << QVariant() << QVariant() << false << "" << QVariant();
    }
    void passwordReset()
    {
        QFETCH(QVariant, typed);
        QFETCH(QVariant, answer);
        QFETCH(bool, ok);
        QFETCH(QString, password);
        QFETCH(QVariant, message);
        Gates gates;
        ClientListState state(gates.sources());
        // The state starts out loading, so a load is finished first. Otherwise the isLoading()
        // check after resetPassword would prove nothing about the reset.
        auto load = watchTask(state.load());
        gates.answerLoad(listAnswer({}));
        settle(load);
        const std::optional<QString> custom =
            typed.isValid() ? std::optional<QString>(typed.toString()) : std::nullopt;
        auto reset = watchTask(state.resetPassword("c1", custom));
        QVERIFY(state.isLoading());
        QCOMPARE(gates.log.last(), custom ? "reset c1 " + *custom + " typed" : "reset c1 - random");
        if (answer.isValid())
            gates.resets[0].setValue(answer.toMap());
        else
            gates.resets[0].setError(std::make_exception_ptr(std::runtime_error("socket")));
        settle(reset);
        QVERIFY(!state.isLoading());
        const PasswordResetOutcome outcome = reset->get();
        QCOMPARE(outcome.ok, ok);
        QCOMPARE(outcome.ok ? outcome.password : QString(), password);
        QCOMPARE(outcome.message.has_value(), message.isValid());
        if (message.isValid())
            QCOMPARE(*outcome.message, message.toString());
    }

    // The page is closed while an answer is on the wire: the state is gone when it comes.
    void pageClosedDuringTheSave_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("load") << "load";
        QTest::newRow("discard") << "discard";
        QTest::newRow("close account") << "close";
        QTest::newRow("password reset") << "reset";
    }
    void pageClosedDuringTheSave()
    {
        QFETCH(QString, action);
        Gates gates;
        // Created on the heap because each branch deletes it while a call is still waiting.
        auto *state = new ClientListState(gates.sources());
        int changes = 0;
        connect(state, &ClientListState::changed, this, [&changes] { ++changes; });
        Client client;
        client.id = "c1";
        if (action == "load") {
            auto load = watchTask(state->load());
            delete state;
            // The load resumes after the state is gone. It has to end there without asking for the
            // list or notifying anyone.
            gates.collisions[0].setValue({"c1"});
            settle(load);
            QVERIFY(gates.lists.isEmpty());
            QCOMPARE(changes, 0);
            return;
        }
        if (action == "discard") {
            auto act = watchTask(state->discardPhoneCollision(client));
            delete state;
            // The store did accept the discard, yet the outcome is page_closed because the state
            // that would reload no longer exists.
            gates.discards[0].setValue();
            settle(act);
            QCOMPARE(act->get().code, QStringLiteral("page_closed"));
        } else if (action == "close") {
            auto act = watchTask(state->changeLifecycle(client, true, {}, {}, gates.tell()));
            Gates::settleEvents();
            delete state;
            // The service reports success after the deletion. The caller gets page_closed, and the
            // checks at the end make sure that "told ok" was not logged.
            gates.mutations[0].setValue(QVariantMap{{"success", true}, {"data", QVariantMap()}});
            settle(act);
            QCOMPARE(act->get().code, QStringLiteral("page_closed"));
        } else {
            auto act = watchTask(state->resetPassword("c1", std::nullopt));
            // Starting a reset may already have notified, so the count is taken here and only
            // later notifications would fail the test.
            const int before = changes;
            delete state;
            gates.resets[0].setValue(QVariantMap{{"success", true}, {"data", QVariantMap{{"new_password", "p"}}}});
            settle(act);
            QCOMPARE(act->get().code, QStringLiteral("page_closed"));
            // The new password "p" in the late answer is not passed on.
            QVERIFY(act->get().password.isEmpty());
            QCOMPARE(changes, before);
            return;
        }
        // Shared by discard and close: neither notified at any point, neither started a reload and
        // neither told a success.
        QCOMPARE(changes, 0);
        QVERIFY(gates.lists.isEmpty());
        QVERIFY(!gates.log.contains("told ok"));
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop without needing a
// display.
QTEST_GUILESS_MAIN(tst_ClientListState)
#include "tst_client_list_state.moc"
