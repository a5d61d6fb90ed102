// The transaction form's page state without a window: the client load, the add-client visit,
// the submission in both modes (checks, the Safe warning, the write, the answer's message,
// the receipt balance summary) and what happens when the page closes while an answer is on
// its way. Every store call answers only when the test says so.
#include "l10n/app_localizations.h"
#include "l10n/transaction_localizations.h"
#include "local/sql_error.h"
#include "providers/transaction_form_state.h"
#include "support/task_watch.h"
#include "utils/async_completion.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// Both id keys carry the same value, so tests on this row cannot tell which key the client record
// reads; clientFromPage covers the precedence between them.
QVariantMap clientRow(const QString &id, const QString &name, const QString &phone = {})
{
    QVariantMap row{{"id", id},
                    {"client_id", id},
                    {"full_name", name},
                    {"created_at", "2024-03-01T08:00:00.000Z"},
                    {"updated_at", "2024-03-01T08:00:00.000Z"}};
    // An empty phone leaves the key out of the row altogether instead of storing an empty string,
    // so the record is read as one that has no phone.
    if (!phone.isEmpty())
        row.insert("phone_number", phone);
    return row;
}

using ClientList = Reply<QList<Client>>;

// Passes each row through Client::fromJson, so the form receives records built by the real parser
// and not hand-filled structs. An empty list gives an agreed answer with no clients, which is
// different from a refusal.
ClientList clientsAnswer(const QVariantList &rows)
{
    QList<Client> clients;
    for (const QVariant &row : rows)
        clients << Client::fromJson(row.toMap());
    return ClientList::agreed(clients);
}

// The starting point for the edit tests. Its parties "a" and "b" match the clients that editState
// loads. It is a confirmed Safe payment, so submitting an edit of it reads the Safe first; tests
// that want to reach the update at once set the status to Pending.
Transaction storedWithdrawal()
{
    return Transaction::fromJson({{"id", "tx-1"},
                                  {"date_time", "2024-03-20T21:00:00.000Z"},
                                  {"created_at", "2024-03-20T21:00:00.000Z"},
                                  {"type", "Withdrawal"},
                                  {"sender_id", "a"},
                                  {"sender_name", "Ahmad"},
                                  {"receiver_id", "b"},
                                  {"receiver_name", "Bahram"},
                                  {"receiver_type", "Client"},
                                  {"sender_amount", 1000.0},
                                  {"sender_currency", "Dollar"},
                                  {"receiver_amount", 1000.0},
                                  {"receiver_currency", "Dollar"},
                                  {"commission_amount", 0.0},
                                  {"status", "Confirmed"},
                                  {"money_route", "Safe"}});
}

// A stored creation, with the sender's balance summary when the store gave one.
// Nets of one currency, the others 0.
ClientBalanceRow nets(Currency currency, double net)
{
    ClientBalanceRow row;
    // The enum value is the array index, here and in safeHolding, so both helpers depend on the
    // currencies being numbered in the order of the stored arrays.
    row.nets[std::size_t(currency)] = net;
    return row;
}

// Without a summary the submission goes on to read the sender's balances, so a test that answers
// with created() must also answer gates.summaries[0] before the submission can finish. With a
// summary that read is skipped.
Reply<StoredTransaction> created(std::optional<ClientBalanceRow> summary = std::nullopt)
{
    return Reply<StoredTransaction>::agreed({"tx-new", std::move(summary)});
}

// Edits finish without reading receipt balances, so no summaries gate has to be answered after
// this reply.
Reply<StoredTransaction> edited()
{
    return Reply<StoredTransaction>::agreed({"tx-1", std::nullopt});
}

// The safe's summary holding these confirmed balances.
Reply<SafeSummary> safeHolding(std::initializer_list<std::pair<Currency, double>> balances)
{
    // A currency that is not listed keeps the summary's default value; one listed twice keeps the
    // later balance.
    SafeSummary safe;
    for (const auto &[currency, balance] : balances)
        safe.balances.values[std::size_t(currency)] = balance;
    return Reply<SafeSummary>::agreed(safe);
}

// Lets resumed coroutines run on to their next wait. It is used where the submission is still
// unfinished and settle() on its task would be too early. Several passes are made because one
// resumed step may queue events for the next.
void settleEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Store calls that answer only when the test says so, one gate per call, in call order.
struct Gates
{
    // Each list grows by one entry when the form makes that call, so its size is the number of
    // calls so far and index 0 is the first call. Indexing a gate before the form has made the
    // call is out of range.
    QList<AsyncCompletion<ClientList>> clients;
    QList<AsyncCompletion<Reply<SafeSummary>>> safe;
    QList<AsyncCompletion<Reply<StoredTransaction>>> creates;
    QList<AsyncCompletion<Reply<StoredTransaction>>> updates;
    QList<AsyncCompletion<ClientBalanceRow>> summaries;
    // Creates and updates share this list, so its size counts every write sent, answered or not.
    // An empty list proves that nothing reached the store.
    QList<TransactionDraft> sent; // create and update drafts, in order
    QStringList updatedIds;
    int dirtyMarks = 0;
    bool dirtyMarkFails = false;

    // The lambdas hold a pointer to this object, so a Gates must outlive the form and every call
    // still waiting. Tests declare it before the form for that reason. The captures are read only
    // before each wait, so a call that resumes after the form is destroyed does not go back to
    // them.
    TransactionFormState::Sources sources()
    {
        // The functions are matched to the members of Sources by position: client list, Safe
        // summary, create, update, client balances, cache mark, profile. Reordering either side
        // breaks the match.
        return {[this]() -> QCoro::Task<ClientList> {
                    clients.emplaceBack();
                    // Waits on a local copy, not on a reference into the list, because a second
                    // call may append to the list and move its elements meanwhile. The copy shares
                    // its completion with the list entry, so the test's setValue on the entry
                    // wakes it.
                    const auto gate = clients.last();
                    co_return co_await gate;
                },
                [this]() -> QCoro::Task<Reply<SafeSummary>> {
                    safe.emplaceBack();
                    const auto gate = safe.last();
                    co_return co_await gate;
                },
                [this](TransactionDraft draft) -> QCoro::Task<Reply<StoredTransaction>> {
                    // The draft is recorded before the wait, so a test can inspect what was sent
                    // while the answer is still outstanding.
                    sent << draft;
                    creates.emplaceBack();
                    const auto gate = creates.last();
                    co_return co_await gate;
                },
                [this](QString id,
                       TransactionDraft draft) -> QCoro::Task<Reply<StoredTransaction>> {
                    updatedIds << id;
                    sent << draft;
                    updates.emplaceBack();
                    const auto gate = updates.last();
                    co_return co_await gate;
                },
                [this](QString) -> QCoro::Task<ClientBalanceRow> {
                    summaries.emplaceBack();
                    const auto gate = summaries.last();
                    co_return co_await gate;
                },
                [this]() -> QCoro::Task<void> {
                    // Counted before the possible throw, so a failed mark still shows up as one
                    // attempt; editSavedThoughTheCacheMarkFails relies on this.
                    ++dirtyMarks;
                    if (dirtyMarkFails)
                        throw std::runtime_error("preferences unwritable");
                    // This co_return is what makes the lambda a coroutine, so that the exception
                    // above is stored in the task and thrown where it is awaited, not at the call.
                    // Unlike the other store calls it has no gate and finishes at once.
                    co_return;
                },
                [] {
                    AccountantProfile profile;
                    profile.tomanReceiptScale = 1000;
                    return profile;
                }};
    }
};

// Gives an add form with English texts and clients "a" and "b" loaded. The fixed date keeps the
// result independent of the clock. The load uses up gates.clients[0], so a later load on the same
// Gates would wait at index 1.
std::unique_ptr<TransactionFormState> addState(Gates &gates)
{
    auto state = std::make_unique<TransactionFormState>(
        TransactionForm(QDateTime(QDate(2024, 3, 20), QTime(10, 0))), gates.sources());
    state->setTexts(AppLocalizations::forLocaleName("en"));
    // The task runs up to its first wait as soon as it is called, so the gate used on the next
    // line already exists. The tests depend on the same eager start whenever they index a gate
    // straight after submit().
    auto load = watchTask(state->loadClients());
    gates.clients.last().setValue(clientsAnswer(
        {clientRow("a", "Ahmad", "0700000001"), clientRow("b", "Bahram", "0700000002")}));
    settle(load);
    return state;
}

// An edit form whose clients have loaded (the stored parties chosen).
std::unique_ptr<TransactionFormState> editState(Gates &gates, const Transaction &stored)
{
    // Built from a stored transaction, which puts the form in edit mode: its submissions go to the
    // update source with the stored id and never to create. The clients here have no phone, unlike
    // those of addState.
    auto state = std::make_unique<TransactionFormState>(TransactionForm(stored), gates.sources());
    state->setTexts(AppLocalizations::forLocaleName("en"));
    auto load = watchTask(state->loadClients());
    gates.clients.last().setValue(
        clientsAnswer({clientRow("a", "Ahmad"), clientRow("b", "Bahram")}));
    settle(load);
    return state;
}

// A deposit from Ahmad that passes every check.
void fillDeposit(TransactionFormState &state, const QString &amount = "1,000")
{
    // Route and status stay as a new form has them. A deposit pays nothing out of the Safe, so
    // submit() goes straight to create, and tests can use gates.creates[0] without answering a
    // Safe read.
    state.chooseSender("a");
    state.chooseDeposit();
    state.setText(TransactionFormState::Text::Amount, amount);
}

// A confirmed Safe payment from Ahmad to Bahram of received Dollars.
void fillSafePayment(TransactionFormState &state, const QString &received)
{
    // The sender's amount is 100 while the received amount is usually 500, so the two cannot be
    // confused: with 499 in the Safe a comparison against 100 would raise no warning, one against
    // 500 must. The route is not set, because a new form already starts on the Safe.
    state.chooseSender("a");
    state.chooseReceiver("b");
    state.setText(TransactionFormState::Text::Amount, "100");
    state.setText(TransactionFormState::Text::ReceiverAmount, received);
    state.chooseReceiverCurrency(Currency::Dollar);
    state.chooseStatus(Status::Confirmed);
}

// Stands in for the warning dialog. It answers at once and counts how often it was shown. The
// counter belongs to the test and must outlive the submission.
TransactionFormState::Confirm answering(bool yes, int *asked)
{
    return [yes, asked]() -> QCoro::Task<bool> {
        ++*asked;
        co_return yes;
    };
}

} // namespace

// Most tests follow one pattern: start a form call under watchTask, check the state while it
// waits, open the gate with a value or an error, settle the task, then check the result code, the
// form and what reached the store. Each test builds its own Gates, so gate indexes start from 0
// every time.
class tst_TransactionFormState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A row the client record cannot read never reaches the form: the ledger refuses the list.
    void clientLoad_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("clients");
        QTest::newRow("two rows") << false << false << 2;
        QTest::newRow("refused") << false << true << 0;
        QTest::newRow("store fails") << true << false << 0;
    }
    // However the load ends, the loading flag must drop and the page must be told once. A failure
    // leaves an empty list and no exception in the task.
    void clientLoad()
    {
        QFETCH(bool, fails);
        QFETCH(bool, refused);
        QFETCH(int, clients);
        const ClientList answer =
            refused ? ClientList::refused(QString("x"))
                    : clientsAnswer({clientRow("a", "Ahmad"), clientRow("b", "Bahram")});
        Gates gates;
        TransactionFormState state(TransactionForm(QDateTime::currentDateTime()), gates.sources());
        QSignalSpy changed(&state, &TransactionFormState::changed);
        // A new form counts as loading before loadClients() is even called, so the page cannot
        // mistake a list not yet fetched for an empty one.
        QVERIFY(state.form().isLoadingClients);
        auto load = watchTask(state.loadClients());
        if (fails)
            gates.clients[0].setError(std::make_exception_ptr(std::runtime_error("locked")));
        else
            gates.clients[0].setValue(answer);
        settle(load);
        // A throwing store is handled inside loadClients(); nothing may escape to the caller.
        QVERIFY(!load->error);
        QVERIFY(!state.form().isLoadingClients);
        QCOMPARE(state.form().clients.size(), clients);
        QCOMPARE(changed.count(), 1);
        if (clients) {
            QCOMPARE(state.senderIds(), (QVariantList{"a", "b"}));
            QCOMPARE(state.clientLabel("b"), QStringLiteral("Bahram"));
        }
        // An id with no matching client is shown as the id itself. This must hold after a failed
        // load too, when every id is unknown.
        QCOMPARE(state.clientLabel("zz"), QStringLiteral("zz"));
    }

    // Both orders matter. An older answer that arrives last must not overwrite the newer list, and
    // one that arrives first must not be shown or end the loading state.
    void supersededClientLoadIsDropped_data()
    {
        QTest::addColumn<bool>("olderAnswersLast");
        QTest::newRow("older answers after the newer") << true;
        QTest::newRow("older answers before the newer") << false;
    }
    void supersededClientLoadIsDropped()
    {
        QFETCH(bool, olderAnswersLast);
        Gates gates;
        TransactionFormState state(TransactionForm(QDateTime::currentDateTime()), gates.sources());
        // The calls are made in this order, so gates.clients[0] belongs to the older load and
        // gates.clients[1] to the newer one.
        auto first = watchTask(state.loadClients());
        auto second = watchTask(state.loadClients());
        const ClientList older = clientsAnswer({clientRow("old", "Old")});
        const ClientList newer = clientsAnswer({clientRow("n1", "New"), clientRow("n2", "Newer")});
        if (olderAnswersLast) {
            gates.clients[1].setValue(newer);
            settleEvents();
            gates.clients[0].setValue(older);
        } else {
            gates.clients[0].setValue(older);
            settleEvents();
            // The older answer has been delivered by now, yet the form must still be waiting for
            // the newer load, with nothing filled in.
            QVERIFY(state.form().isLoadingClients);
            QVERIFY(state.form().clients.isEmpty());
            gates.clients[1].setValue(newer);
        }
        settle(first);
        settle(second);
        QCOMPARE(state.senderIds(), (QVariantList{"n1", "n2"}));
        // The value is 2 in either order, after two loads of which only one was applied.
        QCOMPARE(state.clientsGeneration(), 2);
    }

    // A second press of an add-client row while its page is open opens no second page; the
    // client it hands back is added once and chosen on its side.
    void routeAskedForOnce_data()
    {
        QTest::addColumn<bool>("forReceiver");
        QTest::newRow("sender") << false;
        QTest::newRow("receiver") << true;
    }
    void routeAskedForOnce()
    {
        QFETCH(bool, forReceiver);
        Gates gates;
        auto state = addState(gates);
        // Sets the receiver name to "Self" beforehand. A new client on the receiver side must
        // replace it, while one on the sender side must leave it alone; the checks below depend on
        // this.
        state->chooseSelf();
        int opened = 0;
        AsyncCompletion<QVariant> page;
        // Plays the add-client page: it counts its openings and stays open until the test sets a
        // value on the completion.
        const auto open = [&]() -> QCoro::Task<QVariant> {
            ++opened;
            co_return co_await page;
        };
        auto first = watchTask(state->addNewClient(forReceiver, open));
        auto second = watchTask(state->addNewClient(forReceiver, open));
        // The second press finishes while the first is still waiting for the page, so the refusal
        // cannot depend on the first one's result.
        settle(second);
        QCOMPARE(opened, 1);
        QCOMPARE(second->get().code, QStringLiteral("busy"));
        // The row has only client_id, no id and no dates, and a null father's name. That must be
        // enough to add the client.
        page.setValue(QVariantMap{{"client_id", "c"},
                                  {"full_name", "Karim"},
                                  {"phone_number", "0700000003"},
                                  {"father_name", QVariant()}});
        settle(first);
        QVERIFY(first->get().ok);
        // The new client appears once, after the two already loaded.
        QCOMPARE(state->senderIds(), (QVariantList{"a", "b", "c"}));
        const TransactionForm &form = state->form();
        if (forReceiver) {
            QCOMPARE(form.selectedReceiver->id, QStringLiteral("c"));
            QCOMPARE(form.selectedReceiverType, ReceiverType::Client);
            // The "Self" typed earlier is cleared, because the chosen client now identifies the
            // receiver; the client's phone is filled in.
            QCOMPARE(form.receiverName, QString());
            QCOMPARE(form.receiverPhone, QStringLiteral("0700000003"));
        } else {
            QCOMPARE(form.selectedSender->id, QStringLiteral("c"));
            QCOMPARE(form.receiverName, QStringLiteral("Self"));
        }
        // Once the page is closed the row opens it again; going back changes nothing.
        AsyncCompletion<QVariant> again;
        auto third = watchTask(state->addNewClient(forReceiver, [&]() -> QCoro::Task<QVariant> {
            ++opened;
            co_return co_await again;
        }));
        // An invalid QVariant is what the page returns when the user goes back.
        again.setValue(QVariant());
        settle(third);
        // The second opening proves that the guard against double presses is released once the
        // page closes. Going back then gives "no_client" and the list keeps its three entries.
        QCOMPARE(opened, 2);
        QCOMPARE(third->get().code, QStringLiteral("no_client"));
        QCOMPARE(state->senderIds().size(), 3);
    }

    // The page may hand back a Client, a row or something else entirely. client_id wins over id
    // ("x" over "y"), null fields count as absent, and a row without an id or a value that is no
    // row gives no client.
    void clientFromPage_data()
    {
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<QString>("id"); // empty: no client
        QTest::addColumn<QString>("label");
        Client typed;
        typed.id = "t";
        typed.fullName = "Typed";
        typed.phoneNumber = "0799";
        QTest::newRow("a Client") << QVariant::fromValue(typed) << "t"
                                  << "Typed - 0799";
        QTest::newRow("row with client_id")
            << QVariant(QVariantMap{
                   {"client_id", "x"}, {"id", "y"}, {"full_name", "Ali"}, {"father_name", "Reza"}})
            << "x"
            << "Ali - Reza";
        // With both extra fields null the label must be the bare name, without a trailing " - ".
        QTest::newRow("row with id only, nulls")
            << QVariant(QVariantMap{{"id", "y"},
                                    {"full_name", "Ali"},
                                    {"father_name", QVariant()},
                                    {"phone_number", QVariant()}})
            << "y"
            << "Ali";
        QTest::newRow("row without id") << QVariant(QVariantMap{{"full_name", "Ali"}}) << ""
                                        << "";
        QTest::newRow("went back") << QVariant() << ""
                                   << "";
        // A valid QVariant that holds no client must be turned down as well, not only an invalid
        // one.
        QTest::newRow("true") << QVariant(true) << ""
                              << "";
    }
    void clientFromPage()
    {
        QFETCH(QVariant, result);
        QFETCH(QString, id);
        QFETCH(QString, label);
        const std::optional<Client> client = TransactionFormState::clientFromPage(result);
        // An empty id in the data row stands for no client at all, so a client with an empty id
        // would fail here.
        QCOMPARE(client.has_value(), !id.isEmpty());
        if (client) {
            QCOMPARE(client->id, id);
            QCOMPARE(TransactionForm::clientLabel(*client), label);
        }
    }

    // Checks stop a submission before the Safe is read or anything is written; the messages
    // under the fields stay until the next submission.
    void checksStopBeforeAnyWrite_data()
    {
        // The shape says which part of the form is left out. A bad amount is reported under its
        // field with "invalid_fields" and no general message; the other faults give "incomplete"
        // with a message and leave the amount error empty.
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("amountError");
        QTest::newRow("no amount") << "no amount"
                                   << "invalid_fields"
                                   << ""
                                   << "Enter an amount.";
        QTest::newRow("no sender") << "no sender"
                                   << "incomplete"
                                   << "Select a sender."
                                   << "";
        QTest::newRow("no receiver") << "no receiver"
                                     << "incomplete"
                                     << "Select a receiver."
                                     << "";
        QTest::newRow("Safe payment without received amount")
            << "no received"
            << "incomplete"
            << "Enter the received amount for a Safe payment."
            << "";
        QTest::newRow("Safe payment of zero") << "zero received"
                                              << "incomplete"
                                              << "Enter the received amount for a Safe payment."
                                              << "";
    }
    // The rows also fix the order of the checks. "no amount" lacks a received amount as well, yet
    // only the amount is reported.
    void checksStopBeforeAnyWrite()
    {
        QFETCH(QString, shape);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, amountError);
        Gates gates;
        auto state = addState(gates);
        state->setText(TransactionFormState::Text::Amount, shape == "no amount" ? "" : "100");
        if (shape != "no sender")
            state->chooseSender("a");
        // "no sender" leaves the receiver out too, and the expected message names the sender, so
        // the sender is checked first.
        if (shape != "no receiver" && shape != "no sender")
            state->chooseReceiver("b");
        // A zero in Persian digits must be refused with the same message as a field left empty.
        if (shape == "zero received")
            state->setText(TransactionFormState::Text::ReceiverAmount, "۰");
        int asked = 0;
        auto submit = watchTask(state->submit(answering(true, &asked)));
        settle(submit);
        QCOMPARE(submit->get().ok, false);
        QCOMPARE(submit->get().code, code);
        // No message has to mean an empty optional, not an optional holding an empty string; the
        // next comparison alone would accept both.
        QCOMPARE(submit->get().message.has_value(), !message.isEmpty());
        QCOMPARE(submit->get().message.value_or(QString()), message);
        QCOMPARE(state->fieldErrors().amount, amountError);
        QVERIFY(!state->isSubmitting());
        QVERIFY(gates.safe.isEmpty() && gates.sent.isEmpty());
        QCOMPARE(asked, 0);
    }

    // A confirmed Safe payment is compared with the Safe's balance of the received currency;
    // only a yes goes on to the write.
    void safeWarning_data()
    {
        // The payout is 500. A balance of exactly 500 raises no question and the payment is
        // written; 499 asks first. The "yes" of the first row is false to show that the answer
        // plays no part when nothing is asked.
        QTest::addColumn<double>("balance");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("written");
        QTest::newRow("balance equal to the payout") << 500.0 << false << false << true;
        QTest::newRow("one unit short, go back") << 499.0 << false << true << false;
        QTest::newRow("one unit short, continue") << 499.0 << true << true << true;
    }
    void safeWarning()
    {
        QFETCH(double, balance);
        QFETCH(bool, yes);
        QFETCH(bool, asked);
        QFETCH(bool, written);
        Gates gates;
        auto state = addState(gates);
        fillSafePayment(*state, "500");
        int confirmations = 0;
        auto submit = watchTask(state->submit(answering(yes, &confirmations)));
        // The form is already marked as submitting while the Safe read is outstanding, which
        // blocks a second press from the start.
        QVERIFY(state->isSubmitting());
        // The huge Afghani balance would hide the Dollar shortage if the form added up currencies
        // or read the wrong one.
        gates.safe[0].setValue(safeHolding({{Currency::Dollar, balance}, {Currency::Afghani, 1e9}}));
        settleEvents();
        QCOMPARE(confirmations, asked ? 1 : 0);
        QCOMPARE(gates.creates.size(), written ? 1 : 0);
        // The written case has two more waits: the create, then the balance read that follows an
        // answer without a summary. The second gate exists only after the create's answer has been
        // processed, hence the settleEvents() between them.
        if (written) {
            QCOMPARE(gates.sent.first().receiverAmount, std::optional<double>(500.0));
            gates.creates[0].setValue(created());
            settleEvents();
            gates.summaries[0].setValue(nets(Currency::Dollar, -500.0));
        }
        settle(submit);
        QCOMPARE(submit->get().ok, written);
        // Declining is a result of its own: the form is neither saved nor submitting, so the user
        // can change the amount and send again.
        if (!written)
            QCOMPARE(submit->get().code, QStringLiteral("declined"));
        QVERIFY(!state->isSubmitting());
        QCOMPARE(state->isSaved(), written);
    }

    // A double press writes once; after the write the form never writes again, and its
    // receipt summary comes from the answer.
    void doublePressWritesOnce()
    {
        // Follows one deposit through a press during the write and another after it. Both extra
        // presses return "busy", and only one draft is ever sent.
        Gates gates;
        auto state = addState(gates);
        fillDeposit(*state);
        int asked = 0;
        auto first = watchTask(state->submit(answering(true, &asked)));
        auto second = watchTask(state->submit(answering(true, &asked)));
        settle(second);
        QCOMPARE(second->get().code, QStringLiteral("busy"));
        QCOMPARE(gates.sent.size(), 1);
        // No receiver was entered; for a deposit the form fills in this name itself, in the active
        // language.
        QCOMPARE(gates.sent.first().receiverName,
                 std::optional<QString>(QStringLiteral("To accountant account")));
        gates.creates[0].setValue(created(nets(Currency::Rial, 1000.0)));
        settle(first);
        QVERIFY(first->get().ok);
        QVERIFY(state->isSaved());
        QCOMPARE(gates.dirtyMarks, 1);
        // The answer carried a summary, so the sender's balances must not be read from the store.
        QVERIFY(gates.summaries.isEmpty());
        QCOMPARE(state->receiptBalanceSummary().net(Currency::Rial), 1000.0);
        QVERIFY(state->receiptText().contains("*Account:* Ahmad"));
        // The image shows the typed 1,000 in Persian digits even though the form's texts are
        // English.
        QCOMPARE(state->receiptImage().amount, QStringLiteral("۱,۰۰۰"));
        // By now the form is no longer submitting, as safeWarning checks after a write. What
        // blocks this press is that the form is saved.
        auto third = watchTask(state->submit(answering(true, &asked)));
        settle(third);
        QCOMPARE(third->get().code, QStringLiteral("busy"));
        QCOMPARE(gates.sent.size(), 1);
    }

    // Without a summary in the answer the sender's stored balances are read; when that read
    // fails the receipt shows this transaction alone.
    void receiptSummaryFallbacks_data()
    {
        // When the store answers, the receipt shows its 4000 Rial. When it fails, the transaction
        // stands alone, and being pending it adds nothing to the confirmed net, so 0 is expected.
        QTest::addColumn<bool>("storeFails");
        QTest::addColumn<double>("netRial");
        QTest::newRow("stored balances") << false << 4000.0;
        QTest::newRow("store fails: this transaction alone, pending") << true << 0.0;
    }
    void receiptSummaryFallbacks()
    {
        QFETCH(bool, storeFails);
        QFETCH(double, netRial);
        Gates gates;
        auto state = addState(gates);
        fillDeposit(*state);
        int asked = 0;
        auto submit = watchTask(state->submit(answering(true, &asked)));
        gates.creates[0].setValue(created());
        settleEvents();
        // The balances are read after the create has been answered, and once.
        QCOMPARE(gates.summaries.size(), 1);
        if (storeFails)
            gates.summaries[0].setError(std::make_exception_ptr(std::runtime_error("locked")));
        else
            gates.summaries[0].setValue(nets(Currency::Rial, 4000.0));
        settle(submit);
        // The transaction is already stored, so a failed balance read must not turn the submission
        // into a failure.
        QVERIFY(submit->get().ok);
        // Compares the whole row, so every other currency must be 0 as well.
        QCOMPARE(state->receiptBalanceSummary(), nets(Currency::Rial, netRial));
    }

    // A refusal shows the service's message or the form's own; a failure before the answer
    // shows the connection text. The form stays editable either way.
    void failureKeepsTheForm_data()
    {
        // Code and message fall back separately. Without a code the result is "refused"; a given
        // code such as "synced" is kept while the form supplies the missing message. The form's
        // own texts differ between create and update.
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<QVariant>("refusedCode");    // nothing: none given
        QTest::addColumn<QVariant>("refusedMessage"); // nothing: none given
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("create refused with a message")
            << false << false << QVariant("PERMISSION_DENIED") << QVariant("Not allowed")
            << "PERMISSION_DENIED"
            << "Not allowed";
        QTest::newRow("create refused without one")
            << false << false << QVariant() << QVariant() << "refused"
            << "Could not create the transaction.";
        QTest::newRow("create fails")
            << false << true << QVariant() << QVariant() << "connection"
            << "The internet connection is unavailable or weak. Check it and try again.";
        QTest::newRow("update refused without a message")
            << true << false << QVariant() << QVariant() << "refused"
            << "Could not update the transaction.";
        QTest::newRow("update refused with a code alone")
            << true << false << QVariant("synced") << QVariant() << "synced"
            << "Could not update the transaction.";
        QTest::newRow("update fails") << true << true << QVariant() << QVariant() << "connection"
                                      << "Could not connect to the server.";
    }
    void failureKeepsTheForm()
    {
        QFETCH(bool, edit);
        QFETCH(bool, throws);
        QFETCH(QVariant, refusedCode);
        QFETCH(QVariant, refusedMessage);
        QFETCH(QString, code);
        QFETCH(QString, message);
        Gates gates;
        std::unique_ptr<TransactionFormState> state;
        if (edit) {
            Transaction pending = storedWithdrawal();
            // A pending edit needs no Safe read, so the update gate exists as soon as submit()
            // returns.
            pending.status = Status::Pending;
            state = editState(gates, pending);
        } else {
            state = addState(gates);
            fillDeposit(*state);
        }
        int asked = 0;
        auto submit = watchTask(state->submit(answering(true, &asked)));
        QCOMPARE((edit ? gates.updates.size() : gates.creates.size()), 1);
        // Turns an invalid QVariant into no value at all, because an empty string would count as a
        // code or message that was given.
        const std::optional<QString> givenCode =
            refusedCode.isValid() ? std::optional<QString>(refusedCode.toString()) : std::nullopt;
        const std::optional<QString> givenMessage =
            refusedMessage.isValid() ? std::optional<QString>(refusedMessage.toString())
                                     : std::nullopt;
        const auto error = std::make_exception_ptr(std::runtime_error("disk full"));
        if (edit && throws)
            gates.updates[0].setError(error);
        else if (edit)
            gates.updates[0].setValue(Reply<StoredTransaction>::refused(givenMessage, givenCode));
        else if (throws)
            gates.creates[0].setError(error);
        else
            gates.creates[0].setValue(Reply<StoredTransaction>::refused(givenMessage, givenCode));
        settle(submit);
        QCOMPARE(submit->get().ok, false);
        QCOMPARE(submit->get().code, code);
        QCOMPARE(submit->get().message.has_value(), !message.isEmpty());
        QCOMPARE(submit->get().message.value_or(QString()), message);
        QVERIFY(!state->isSubmitting());
        QVERIFY(!state->isSaved());
        // Nothing was stored, so the balance cache still holds true and must not be marked.
        QCOMPARE(gates.dirtyMarks, 0);
    }

    // A write that this computer's storage refused says so in the form's language, never
    // that the internet is at fault.
    void storageFailureNamesItsCause_data()
    {
        // Code 13 must give the full-disk text and code 11 the damaged-file text, in both modes.
        // The expected texts are written out here, so a change of wording in the translations has
        // to be repeated in this test.
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("sqlCode");
        QTest::addColumn<QString>("message");
        const QString full = QString::fromUtf8(
            "فضای خالی دیسک این کمپیوتر کافی نیست و چیزی ذخیره نشد. مقداری فضا آزاد کرده و "
            "دوباره تلاش کنید.");
        const QString damaged = QString::fromUtf8(
            "فایل دفتر حساب در این کمپیوتر آسیب‌دیده است. با نسخه پشتیبان می‌توانید آن "
            "را بازیابی کنید: «پشتیبان‌گیری و بازیابی» را باز کرده و آخرین نسخه پشتیبان را "
            "بازیابی کنید.");
        QTest::newRow("create on a full disk") << false << 13 << full;
        QTest::newRow("update on a full disk") << true << 13 << full;
        QTest::newRow("create on a damaged page") << false << 11 << damaged;
        QTest::newRow("update on a damaged page") << true << 11 << damaged;
    }
    void storageFailureNamesItsCause()
    {
        QFETCH(bool, edit);
        QFETCH(int, sqlCode);
        QFETCH(QString, message);
        Gates gates;
        std::unique_ptr<TransactionFormState> state;
        if (edit) {
            Transaction pending = storedWithdrawal();
            pending.status = Status::Pending;
            state = editState(gates, pending);
        } else {
            state = addState(gates);
            fillDeposit(*state);
        }
        // The form was built with English texts. Switching before the submission shows that the
        // message is taken from the texts in force when the failure is reported.
        state->setTexts(AppLocalizations::forLocaleName("fa"));
        int asked = 0;
        auto submit = watchTask(state->submit(answering(true, &asked)));
        QCOMPARE((edit ? gates.updates.size() : gates.creates.size()), 1);
        // The exception's own text, "refused", must not reach the user; the message is chosen from
        // the code. A plain runtime_error at the same point gives "connection" instead, as
        // failureKeepsTheForm shows.
        const auto error = std::make_exception_ptr(SqlError(sqlCode, "refused"));
        if (edit)
            gates.updates[0].setError(error);
        else
            gates.creates[0].setError(error);
        settle(submit);
        QCOMPARE(submit->get().ok, false);
        QCOMPARE(submit->get().code, QStringLiteral("storage"));
        QCOMPARE(submit->get().message.value_or(QString()), message);
        QVERIFY(!state->isSubmitting());
        QVERIFY(!state->isSaved());
    }

    // A Safe read that fails writes nothing: a storage fault says its cause, anything else is
    // the connection text, and the form can be sent again.
    void safeReadFails_data()
    {
        // There is no message column, since the expected text depends on both the mode and the
        // kind of failure and is worked out at the end of the test.
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("code");
        for (bool edit : {false, true}) {
            const char *mode = edit ? "edit" : "add";
            QTest::addRow("%s: storage fault", mode) << edit << "storage" << "storage";
            QTest::addRow("%s: summary refused", mode) << edit << "refused" << "connection";
            QTest::addRow("%s: read throws", mode) << edit << "throws" << "connection";
        }
    }
    void safeReadFails()
    {
        QFETCH(bool, edit);
        QFETCH(QString, how);
        QFETCH(QString, code);
        Gates gates;
        std::unique_ptr<TransactionFormState> state;
        if (edit) {
            state = editState(gates, storedWithdrawal());
            // Raises the confirmed payout from the stored 1000 to 1300, so the Safe has to be read
            // before the update is sent.
            state->setText(TransactionFormState::Text::ReceiverAmount, "1,300");
        } else {
            state = addState(gates);
            fillSafePayment(*state, "500");
        }
        int asked = 0;
        auto submit = watchTask(state->submit(answering(true, &asked)));
        QCOMPARE(gates.safe.size(), 1);
        const QString full = QStringLiteral("The disk is full.");
        // The refusal carries a storage code, so its own message is shown unchanged and the result
        // code becomes "storage". The refusal below has no code; its technical text is replaced by
        // the connection message.
        if (how == "storage")
            gates.safe[0].setValue(Reply<SafeSummary>::refused(full, QStringLiteral("STORAGE_FULL")));
        else if (how == "refused")
            gates.safe[0].setValue(Reply<SafeSummary>::refused(QStringLiteral("Field \"balances\" must be a map")));
        else
            gates.safe[0].setError(std::make_exception_ptr(std::runtime_error("no workspace")));
        settle(submit);
        const TransactionLocalizations tx = AppLocalizations::forLocaleName("en").transaction();
        QCOMPARE(submit->get().ok, false);
        QCOMPARE(submit->get().code, code);
        QCOMPARE(submit->get().message.value_or(QString()),
                 how == "storage" ? full
                 : edit           ? tx.txServerConnectionError()
                                  : tx.txConnectionError());
        // An unreadable Safe is not treated as a short one: the user is not asked to continue, the
        // submission simply stops.
        QCOMPARE(asked, 0);
        QVERIFY(gates.sent.isEmpty());
        QVERIFY(!state->isSubmitting());
        QVERIFY(!state->isSaved());
    }

    // A stored edit closes the page even when the balance cache cannot be marked.
    void editSavedThoughTheCacheMarkFails()
    {
        Gates gates;
        gates.dirtyMarkFails = true;
        Transaction pending = storedWithdrawal();
        pending.status = Status::Pending;
        auto state = editState(gates, pending);
        int asked = 0;
        auto submit = watchTask(state->submit(answering(true, &asked)));
        QCOMPARE(gates.updatedIds, QStringList{"tx-1"});
        gates.updates[0].setValue(edited());
        settle(submit);
        QVERIFY(submit->get().ok);
        QVERIFY(state->isSaved());
        // The mark was attempted once and threw, yet the edit above still counts as saved.
        QCOMPARE(gates.dirtyMarks, 1);
    }

    // The page is closed while an answer is on its way: nothing of it is touched again, and
    // only an edit whose Safe read was under way still sends its update.
    void pageClosedDuringTheSave_data()
    {
        // Each step name is the mode followed by the answer being waited for when the page closes.
        // The number is how many writes go out after that moment.
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("sentAfterClose");
        QTest::newRow("add: Safe read") << "add safe" << 0;
        QTest::newRow("add: Safe warning") << "add confirm" << 0;
        QTest::newRow("add: create") << "add create" << 0;
        QTest::newRow("add: receipt balances") << "add summary" << 0;
        QTest::newRow("edit: Safe read") << "edit safe" << 1;
        QTest::newRow("edit: update") << "edit update" << 0;
    }
    void pageClosedDuringTheSave()
    {
        QFETCH(QString, step);
        QFETCH(int, sentAfterClose);
        Gates gates;
        std::unique_ptr<TransactionFormState> state;
        if (step.startsWith("edit")) {
            state = editState(gates, storedWithdrawal());
            // Stored: 1000 Dollar paid out of the Safe; edited to 1300.
            state->setText(TransactionFormState::Text::ReceiverAmount, "1,300");
        } else {
            state = addState(gates);
            // A deposit skips the Safe and reaches the create at once; the other add steps need
            // the Safe payment to stop at the read, the warning or the create.
            if (step == "add summary")
                fillDeposit(*state);
            else
                fillSafePayment(*state, "500");
        }
        int changes = 0;
        // Connected after the form is filled in, so only changes made during the submission are
        // counted. The count lives in the test and can still be read once the form is gone.
        connect(state.get(), &TransactionFormState::changed, this, [&changes] { ++changes; });
        // Keeps the warning open until the test answers it, so the page can be closed underneath
        // it.
        AsyncCompletion<bool> confirmation;
        int asked = 0;
        auto submit = watchTask(state->submit([&]() -> QCoro::Task<bool> {
            ++asked;
            co_return co_await confirmation;
        }));
        // Against a payout of 500, a balance of 100 raises the warning and 1e6 does not. This
        // choice steers the submission to the dialog or past it.
        const Reply<SafeSummary> shortSafe = safeHolding({{Currency::Dollar, 100.0}});
        const Reply<SafeSummary> plentySafe = safeHolding({{Currency::Dollar, 1e6}});
        // Moves the submission on to the wait named by the step. The two Safe read steps need
        // nothing here, because submit() is already waiting there.
        if (step == "add confirm" || step == "add create") {
            gates.safe[0].setValue(step == "add confirm" ? shortSafe : plentySafe);
            settleEvents();
        } else if (step == "add summary") {
            gates.creates[0].setValue(created());
            settleEvents();
        } else if (step == "edit update") {
            gates.safe[0].setValue(plentySafe);
            settleEvents();
        }
        // Taken just before closing, because in "add create" and "edit update" the write has
        // already been sent and must not count as sent afterwards.
        const qsizetype sentBefore = gates.sent.size();
        const int changesBefore = changes;
        // Destroys the form while its submission is suspended. When the answer arrives, the
        // coroutine must notice this before it touches any member or emits a signal.
        state.reset();
        // Covers both modes. The short balance would raise the warning for the add payment if the
        // page were still open.
        if (step.endsWith("safe")) {
            gates.safe[0].setValue(shortSafe);
            settleEvents();
            // The edit's update goes out all the same; its answer finds nobody.
            if (!gates.updates.isEmpty())
                gates.updates[0].setValue(edited());
        } else if (step == "add confirm")
            confirmation.setValue(true);
        else if (step == "add create")
            gates.creates[0].setValue(created());
        else if (step == "add summary")
            gates.summaries[0].setValue(nets(Currency::Rial, 1.0));
        else
            gates.updates[0].setValue(edited());
        settle(submit);
        QCOMPARE(submit->get().ok, false);
        // The code says only that the page is gone, not that nothing was stored: in "add create"
        // the store accepted the transaction and the result is still not ok.
        QCOMPARE(submit->get().code, QStringLiteral("page_closed"));
        QCOMPARE(changes, changesBefore);
        QCOMPARE(gates.sent.size() - sentBefore, sentAfterClose);
        // No dialog over a closed page, and no balance cache mark for it.
        QCOMPARE(asked, step == "add confirm" ? 1 : 0);
        // In "add summary" the create was answered before the page closed and there is still no
        // mark, so the mark comes after the receipt balance read.
        QCOMPARE(gates.dirtyMarks, 0);
        // The update carries the edited 1300 and not the stored 1000, although the form that held
        // the edit no longer exists.
        if (sentAfterClose) {
            QCOMPARE(gates.updatedIds, QStringList{"tx-1"});
            QCOMPARE(gates.sent.last().receiverAmount, std::optional<double>(1300.0));
        }
    }

    // Texts follow the active language: the automatic note, the refusals and the choosers'
    // checks.
    void textsFollowTheLanguage()
    {
        Gates gates;
        auto state = addState(gates);
        // Created after addState, so the signals of the setup are not counted.
        QSignalSpy changed(state.get(), &TransactionFormState::changed);
        QVERIFY(state->form().note.contains("pending"));
        QCOMPARE(state->senderChooserError(), QStringLiteral("Select a sender."));
        QCOMPARE(state->receiverChooserError(), QStringLiteral("Select a receiver."));
        state->chooseRoute(MoneyRoute::InternalTransfer);
        // The chooser returns the reason for a refusal and leaves the form as it was; the type and
        // receiver type checked below are still Withdrawal and Client.
        QCOMPARE(state->chooseDeposit(),
                 QStringLiteral("The transaction type is assigned automatically to both sides "
                                "of an internal transfer."));
        QCOMPARE(state->chooseReceiverTypeOther(),
                 QStringLiteral("The receiver of an internal transfer must be a client."));
        QCOMPARE(state->form().selectedType, TransactionType::Withdrawal);
        QCOMPARE(state->form().selectedReceiverType, ReceiverType::Client);
        state->setTexts(AppLocalizations::forLocaleName("fa"));
        // The automatic note is written again in the new language, not left as it was when the
        // form was built.
        QVERIFY(!state->form().note.contains("pending"));
        QCOMPARE(state->form().localeName, QStringLiteral("fa"));
        QCOMPARE(state->senderChooserError(),
                 AppLocalizations::forLocaleName("fa").transaction().txSelectSender());
        // If the Persian text fell back to English, the comparison above would still pass; this
        // line catches that.
        QVERIFY(state->senderChooserError() != QStringLiteral("Select a sender."));
        // Two signals for four calls, which fits the route change and the new texts. The two
        // refused choices change nothing on the page.
        QCOMPARE(changed.count(), 2);
    }

    // What the two pages show from the same rules.
    void whatThePageShows()
    {
        Gates gates;
        // No load is started yet, so the form is still in its first loading state and
        // gates.clients stays empty until the load further down.
        TransactionFormState adding(TransactionForm(QDateTime::currentDateTime()), gates.sources());
        adding.setTexts(AppLocalizations::forLocaleName("en"));
        QVERIFY(!adding.showsAddClientRows()); // still loading
        QVERIFY(adding.showsSelfButton());
        QVERIFY(adding.showsReceivedAmount());
        QVERIFY(!adding.showsLegNotice());
        QCOMPARE(adding.routeChoices().size(), 3);
        adding.chooseRoute(MoneyRoute::InternalTransfer);
        QVERIFY(!adding.showsSelfButton());
        adding.chooseRoute(MoneyRoute::External);
        adding.chooseDeposit();
        QVERIFY(!adding.showsReceivedAmount());
        auto load = watchTask(adding.loadClients());
        // An empty answer still ends the loading, so the add-client rows appear even when there is
        // no client to choose.
        gates.clients[0].setValue(clientsAnswer({}));
        settle(load);
        QVERIFY(adding.showsAddClientRows());

        Transaction leg = storedWithdrawal();
        // The group id marks this transaction as one side of a transfer, which brings up the
        // notice and hides the Self button.
        leg.transferGroupId = QStringLiteral("g-1");
        leg.receiverType = ReceiverType::Unspecified;
        TransactionFormState editing(TransactionForm(leg), gates.sources());
        editing.setTexts(AppLocalizations::forLocaleName("en"));
        QVERIFY(editing.showsLegNotice());
        QVERIFY(!editing.showsSelfButton());
        QVERIFY(!editing.showsReceivedAmount()); // a stored receiver of no type
        const auto routes = editing.routeChoices();
        // An edit offers five routes where a new transaction offers three. The last one is the
        // legacy route, under a label of its own.
        QCOMPARE(routes.size(), 5);
        QCOMPARE(routes.last().first, MoneyRoute::Legacy);
        QCOMPARE(routes.last().second, QStringLiteral("Previous transaction (no Safe effect)"));
    }
};

// Starts the tests with a core application only, without a GUI. That is enough for the event
// processing in settleEvents(). The moc file is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_TransactionFormState)
#include "tst_transaction_form_state.moc"
