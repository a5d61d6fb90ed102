/*
 * Runs a client form's saves against store writes that stay open until the test answers them, and
 * checks the outcome, the order of calls and the busy state. Each test hands the sources of a
 * Gates to a ClientFormState, starts a save under watchTask, answers the waiting completion,
 * settles the task and reads the outcome with get(). A completion appears in its list when the
 * form state makes that call, so a create needs its verifier answered and the events run before
 * creates[0] may be touched. An update asks for no verifier and can be answered at once.
 */
#include "providers/client_form_state.h"
#include "support/task_watch.h"
#include "utils/async_completion.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

namespace {

// Name and phone differ from those of typedClient, so an outcome shows whether it was filled from
// the reply or from the form.
QVariantMap clientRecord()
{
    return {{"client_id", "c7"},
            {"full_name", "Ahmad Karimi"},
            {"phone_number", "0700000001"},
            {"username", "VM0034010112"},
            {"created_at", "2026-12-01T08:00:00Z"},
            {"updated_at", "2026-12-01T08:00:00Z"}};
}

NewClient typedClient(const QString &name)
{
    NewClient client;
    client.fullName = name;
    client.phoneNumber = "0700000009";
    client.password = "typed-pw";
    return client;
}

// Store writes that answer only when the test says so; "log" keeps the order of calls.
struct Gates
{
    // Grows by one entry per call, so index 0 is the first call of the test; reading it before
    // that call is out of range.
    QList<AsyncCompletion<std::optional<QString>>> verifiers;
    // One of the two per save, in call order.
    QList<AsyncCompletion<Reply<CreatedClient>>> creates;
    QList<AsyncCompletion<Reply<Client>>> updates;
    QStringList log;

    // The lambdas keep a pointer to this Gates, so it must neither move nor go away while a form
    // state can still call them. The tests declare it before the state for that reason.
    ClientFormState::Sources sources()
    {
        ClientFormState::Sources s;
        // Arguments are taken by value so that they live in the coroutine across the wait.
        // Captures live in the lambda object instead, and are used only before the wait: the form
        // state may be deleted by the time the answer comes.
        s.passwordVerifier = [this](QString password) -> QCoro::Task<std::optional<QString>> {
            log << "verifier " + password;
            verifiers.emplaceBack();
            // The wait is on a copy, since a later call may grow the list and move its entries.
            // Copies share one result: setValue on the list's entry wakes this one.
            const auto gate = verifiers.last();
            co_return co_await gate;
        };
        s.create = [this](NewClient client,
                          std::optional<QString> verifier) -> QCoro::Task<Reply<CreatedClient>> {
            // A missing verifier is logged as "-", which keeps it apart from a verifier that was
            // passed on.
            log << "create " + client.fullName + " " + verifier.value_or("-");
            creates.emplaceBack();
            const auto gate = creates.last();
            co_return co_await gate;
        };
        s.update = [this](QString id, ClientCorrection values) -> QCoro::Task<Reply<Client>> {
            log << "update " + id + " " + values.fullName;
            updates.emplaceBack();
            const auto gate = updates.last();
            co_return co_await gate;
        };
        // Has no gate and finishes at once; the log entry alone shows whether and when it was
        // called.
        s.markBalancesDirty = [this]() -> QCoro::Task<void> {
            log << "dirty";
            co_return;
        };
        return s;
    }

    // Runs the event queue in several rounds, because a resumed coroutine may queue further work.
    // Unlike settle(), it is used where the save is not finished but has to reach its next gate.
    static void settleEvents()
    {
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

class tst_ClientFormState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The verifier prepared for the password goes with the form; the created client, its
    // opening balances and the password the ledger shows come back typed; the balances are
    // marked stale after the write. Without a readable client the dialog shows what was sent.
    void creating_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QVariant>("shownPassword"); // nothing: none given
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("username");
        QTest::newRow("the stored client and password") << true << QVariant("Zx81pq") << "Zx81pq"
                                                        << "Ahmad Karimi"
                                                        << "0700000001"
                                                        << "VM0034010112";
        // With no client and no password in the reply, the typed name, phone and password come
        // back. The username is empty because the form never set one.
        QTest::newRow("no readable client: the form stands in") << false << QVariant() << "typed-pw"
                                                                << "Ahmad"
                                                                << "0700000009"
                                                                << "";
    }
    void creating()
    {
        QFETCH(bool, stored);
        QFETCH(QVariant, shownPassword);
        QFETCH(QString, password);
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, username);
        Gates gates;
        ClientFormState state(gates.sources());
        QSignalSpy changed(&state, &ClientFormState::changed);
        auto create = watchTask(state.create(typedClient("Ahmad")));
        QVERIFY(state.isSubmitting());
        // The second create is turned away while the first waits at its verifier. It must not
        // reach a source: the log below holds a single verifier entry.
        QCOMPARE(awaitTask(state.create(typedClient("Ahmad"))).code, QStringLiteral("busy"));
        gates.verifiers[0].setValue(QString("verifier-1"));
        Gates::settleEvents();
        CreatedClient created;
        if (stored)
            created.client = Client::fromJson(clientRecord());
        created.openings = {{TransactionType::Withdrawal, 1500, Currency::Dollar}};
        if (shownPassword.isValid())
            created.password = shownPassword.toString();
        gates.creates[0].setValue(Reply<CreatedClient>::agreed(created));
        settle(create);
        // Comparing the whole list fixes the order too: verifier first, its answer handed to the
        // write, balances marked last.
        QCOMPARE(gates.log, (QStringList{"verifier typed-pw", "create Ahmad verifier-1", "dirty"}));
        QVERIFY(!state.isSubmitting());
        // The spy was attached before the save began, so this counts its signals from start to
        // end; the call answered "busy" adds none.
        QCOMPARE(changed.count(), 2);
        const ClientSaveOutcome outcome = create->get();
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.client.has_value(), stored);
        QCOMPARE(outcome.password, password);
        QCOMPARE(outcome.openings, created.openings);
        QCOMPARE(outcome.name, name);
        QCOMPARE(outcome.phone, phone);
        QCOMPARE(outcome.username, username);
    }

    void refusedAndFailedSaves_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("throws");
        QTest::newRow("create refused") << false << false;
        QTest::newRow("create fails") << false << true;
        QTest::newRow("update refused") << true << false;
        QTest::newRow("update fails") << true << true;
    }
    void refusedAndFailedSaves()
    {
        QFETCH(bool, update);
        QFETCH(bool, throws);
        Gates gates;
        ClientFormState state(gates.sources());
        std::shared_ptr<TaskWatch<ClientSaveOutcome>> save;
        if (update) {
            save = watchTask(state.update("c7", ClientCorrection{"New"}));
        } else {
            save = watchTask(state.create(typedClient("New")));
            // A verifier of nullopt does not stop the save: the create still goes out, and
            // creates[0] exists after the events have run.
            gates.verifiers[0].setValue(std::nullopt);
            Gates::settleEvents();
        }
        const QString code = QStringLiteral("client_phone_already_in_workspace");
        const auto error = std::make_exception_ptr(std::runtime_error("disk"));
        if (update && throws)
            gates.updates[0].setError(error);
        else if (update)
            gates.updates[0].setValue(Reply<Client>::refused(std::nullopt, code));
        else if (throws)
            gates.creates[0].setError(error);
        else
            gates.creates[0].setValue(Reply<CreatedClient>::refused(std::nullopt, code));
        settle(save);
        const ClientSaveOutcome outcome = save->get();
        QVERIFY(!outcome.ok);
        // The outcome's own code tells only the kind of failure. The service's code travels in
        // refusal.code, and stays empty when the write threw.
        QCOMPARE(outcome.code, throws ? QStringLiteral("failed") : QStringLiteral("refused"));
        QCOMPARE(outcome.refusal.code, throws ? std::nullopt : std::optional<QString>(code));
        QVERIFY(!outcome.refusal.message);
        QVERIFY(!gates.log.contains("dirty"));
        // The flag has to fall on the throwing path as well, or the next save would be answered
        // "busy".
        QVERIFY(!state.isSubmitting());
    }

    void updating()
    {
        Gates gates;
        ClientFormState state(gates.sources());
        auto save = watchTask(state.update("c7", ClientCorrection{"Ahmad K."}));
        gates.updates[0].setValue(Reply<Client>::agreed(Client::fromJson(clientRecord())));
        settle(save);
        QVERIFY(save->get().ok);
        QCOMPARE(save->get().client->id, QStringLiteral("c7"));
        QCOMPARE(gates.log, (QStringList{"update c7 Ahmad K.", "dirty"}));
    }

    // The page is closed while the write is on its way: nothing is marked, nothing announced.
    void pageClosedDuringTheSave_data()
    {
        QTest::addColumn<bool>("update");
        QTest::newRow("create") << false;
        QTest::newRow("update") << true;
    }
    void pageClosedDuringTheSave()
    {
        QFETCH(bool, update);
        Gates gates;
        // On the heap, so that it can be deleted in the middle of the save while the Gates stays
        // alive to answer.
        auto *state = new ClientFormState(gates.sources());
        std::shared_ptr<TaskWatch<ClientSaveOutcome>> save;
        if (update) {
            save = watchTask(state->update("c7", ClientCorrection{}));
        } else {
            save = watchTask(state->create(NewClient{}));
            gates.verifiers[0].setValue(std::nullopt);
            Gates::settleEvents();
        }
        int changes = 0;
        // Connected after the save has started, so its opening signal is not counted and the
        // expected number is 0.
        connect(state, &ClientFormState::changed, this, [&changes] { ++changes; });
        // The save is suspended at its write here. The write is then agreed to, yet the outcome
        // must be "page_closed", reached without using the deleted state.
        delete state;
        if (update)
            gates.updates[0].setValue(Reply<Client>::agreed(Client::fromJson(clientRecord())));
        else
            gates.creates[0].setValue(
                Reply<CreatedClient>::agreed({Client::fromJson(clientRecord()), {}, std::nullopt}));
        settle(save);
        QCOMPARE(save->get().code, QStringLiteral("page_closed"));
        QVERIFY(!save->get().ok);
        QCOMPARE(changes, 0);
        QVERIFY(!gates.log.contains("dirty"));
    }
};

QTEST_GUILESS_MAIN(tst_ClientFormState)
#include "tst_client_form_state.moc"
