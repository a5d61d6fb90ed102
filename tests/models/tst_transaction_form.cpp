// The transaction form's rules without a window: the coupling of route, type and receiver,
// the automatic note in each language (also after a language switch), the checks, the Safe
// warning, and the map it sends, written through the real store under Kabul time.
#include "l10n/app_localizations.h"
#include "l10n/transaction_localizations.h"
#include "ledger/offline_store.h"
#include "models/transaction_form.h"
#include "providers/transaction_form_checks.h"
#include "support/signed_in_store.h"

#include <QTest>

#include <cstdlib>
#include <ctime>

namespace {

// An empty phone or father leaves the optional field unset, which is what the form sees for a
// client who has none.
Client client(const QString &id, const QString &name, const QString &phone = {},
              const QString &father = {})
{
    Client c;
    c.id = id;
    c.fullName = name;
    if (!phone.isEmpty())
        c.phoneNumber = phone;
    if (!father.isEmpty())
        c.fatherName = father;
    return c;
}

// localeName decides the language of the transaction texts, although the first argument stays
// English: texts("fa").txSelf() gives the Dari word in receiverChoicesAndSelf.
TransactionLocalizations texts(const QString &localeName = "en")
{
    return AppLocalizations(TextLanguage::English, localeName).transaction();
}

const QString kPendingEn =
    "This transaction is pending and is not included in the client or Safe balance.";

// An add form with its language set first, so that the notes are English from then on. Tests use
// the clients by position: 0 is Ahmad and 1 Bahram, both with a phone, 2 is Karim without one.
TransactionForm englishForm()
{
    TransactionForm form(QDateTime(QDate(2024, 3, 20), QTime(10, 0)));
    form.setLocaleName("en");
    form.clientsLoaded({client("a", "Ahmad", "0700000001"), client("b", "Bahram", "0700000002"),
                        client("c", "Karim")});
    return form;
}

// A confirmed Safe payment of 1000 Dollar from client a to client b, with changes laid over it. A
// QVariant() in changes puts a null in the field and does not remove the key.
Transaction storedWithdrawal(const QVariantMap &changes)
{
    QVariantMap row{{"id", "tx-1"},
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
                    {"commission_amount", 5.0},
                    {"receiver_phone_number", "0700000002"},
                    {"status", "Confirmed"},
                    {"note", "Paid in cash"},
                    {"money_route", "Safe"}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        row.insert(it.key(), it.value());
    return Transaction::fromJson(row);
}

} // namespace

// Works on TransactionForm alone, with no store behind it. The constructor that takes a date gives
// an add form and the one that takes a Transaction an edit form; several rules differ between the
// two, such as the routes offered and what happens to the phone.
class tst_TransactionForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newFormStartsAsAPendingSafePayment()
    {
        TransactionForm form(QDateTime(QDate(2024, 3, 20), QTime(10, 15)));
        QCOMPARE(form.selectedType, TransactionType::Withdrawal);
        QCOMPARE(form.selectedMoneyRoute, MoneyRoute::Safe);
        QCOMPARE(form.selectedReceiverType, ReceiverType::Client);
        QCOMPARE(form.senderCurrency, Currency::Rial);
        QCOMPARE(form.receiverCurrency, Currency::Rial);
        QCOMPARE(form.selectedStatus, Status::Pending);
        QVERIFY(form.isLoadingClients);
        // Before a locale is set the note is already there in Pashto or Dari, so the check takes
        // either wording.
        QVERIFY(form.note.startsWith("دا") || form.note.contains("انتظار"));
        // True says that the switch changed something; the notice is then replaced, not added to.
        QVERIFY(form.setLocaleName("en"));
        QCOMPARE(form.note, kPendingEn);
        // A new transaction is offered these three routes; an edit form offers five, as
        // editStartsFromTheStoredTransaction checks.
        QCOMPARE(form.offeredRoutes(),
                 (QList<MoneyRoute>{MoneyRoute::Safe, MoneyRoute::InternalTransfer,
                                    MoneyRoute::External}));
    }

    // The coupling table: each control's effect on type, route, receiver and texts.
    void couplingRules()
    {
        TransactionForm form = englishForm();
        form.receiverName = "Someone";
        form.chooseDeposit();
        QCOMPARE(form.selectedType, TransactionType::Deposit);
        QCOMPARE(form.selectedMoneyRoute, MoneyRoute::External);
        QVERIFY(form.receiverName.isEmpty());

        // Route InternalTransfer forces a payment to a client and clears the typed name.
        form.receiverName = "Typed";
        form.chooseRoute(MoneyRoute::InternalTransfer);
        QCOMPARE(form.selectedType, TransactionType::Withdrawal);
        QCOMPARE(form.selectedReceiverType, ReceiverType::Client);
        QVERIFY(form.receiverName.isEmpty());

        // While internal, "Received" and "Other" are refused and change nothing.
        QCOMPARE(form.chooseDeposit(), TransactionForm::Refusal::InternalTypeAutomatic);
        // Each refusal has its own reason, so the caller can say why the control did nothing.
        QCOMPARE(form.chooseReceiverTypeOther(), TransactionForm::Refusal::InternalReceiverClient);
        QCOMPARE(form.selectedType, TransactionType::Withdrawal);
        QCOMPARE(form.selectedReceiverType, ReceiverType::Client);

        // "Paid" turns External into Safe and keeps any other route.
        form.chooseWithdrawal();
        QCOMPARE(form.selectedMoneyRoute, MoneyRoute::InternalTransfer);
        // Changing the route keeps the type, so this is a payment on External, the one case that
        // "Paid" moves to Safe.
        form.chooseRoute(MoneyRoute::External);
        form.chooseWithdrawal();
        QCOMPARE(form.selectedMoneyRoute, MoneyRoute::Safe);

        // A deposit then Safe stays a deposit on Safe.
        form.chooseDeposit();
        form.chooseRoute(MoneyRoute::Safe);
        QCOMPARE(form.selectedType, TransactionType::Deposit);
        QCOMPARE(form.selectedMoneyRoute, MoneyRoute::Safe);
    }

    void receiverChoicesAndSelf()
    {
        TransactionForm form = englishForm();
        form.chooseReceiver(form.clients[0]);
        QCOMPARE(form.receiverPhone, "0700000001");
        // The same client as sender keeps both choices; the list drops it.
        form.chooseSender(form.clients[0]);
        QCOMPARE(form.selectedReceiver->id, "a");
        QCOMPARE(form.receiverChoices().size(), 2);
        QVERIFY(form.receiverChoices()[0].id != "a");
        // A receiver without a phone empties the field; none keeps it when adding.
        form.receiverPhone = "0799";
        // Client c has no phone, so the 0799 typed above must go; otherwise the payment would be
        // saved with a number that is not the receiver's.
        form.chooseReceiver(form.clients[2]);
        QVERIFY(form.receiverPhone.isEmpty());
        form.receiverPhone = "0799";
        // No receiver in an add form leaves the typed phone; editRules checks that the edit form
        // clears it.
        form.chooseReceiver(std::nullopt);
        QCOMPARE(form.receiverPhone, "0799");

        // Self is stored as a receiver of type Other whose name is the given text, and the chosen
        // client is dropped.
        form.chooseSelf(texts("fa").txSelf());
        QCOMPARE(form.selectedReceiverType, ReceiverType::Other);
        QVERIFY(!form.selectedReceiver);
        QCOMPARE(form.receiverName, "خودشان");
        // Going back to Client empties the name, which belonged to Other, but leaves the phone.
        form.chooseReceiverTypeClient();
        QVERIFY(form.receiverName.isEmpty());
        QCOMPARE(form.receiverPhone, "0799");
    }

    void newClientIsAppendedAndChosen()
    {
        TransactionForm form = englishForm();
        const Client z = client("z", "Zia", "0700000009");
        // Puts the form in the Other state first, so addNewClient has to switch the type back and
        // clear the name.
        form.chooseSelf("Self");
        // The flag picks the side: true makes the new client the receiver, false the sender.
        form.addNewClient(z, true);
        QCOMPARE(form.clients.last().id, "z");
        QCOMPARE(form.selectedReceiverType, ReceiverType::Client);
        QCOMPARE(form.selectedReceiver->id, "z");
        QVERIFY(form.receiverName.isEmpty());
        QCOMPARE(form.receiverPhone, "0700000009");
        form.addNewClient(z, false);
        // Three loaded clients and one new one; adding the same id again must not make a fifth.
        QCOMPARE(form.clients.size(), 4);
        QCOMPARE(form.selectedSender->id, "z");
    }

    void clientLabels_data()
    {
        QTest::addColumn<QString>("father");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("label");
        QTest::newRow("all three") << "Karim"
                                   << "0700000001"
                                   << "Ahmad - Karim - 0700000001";
        QTest::newRow("no father") << ""
                                   << "0700000001"
                                   << "Ahmad - 0700000001";
        QTest::newRow("name only") << ""
                                   << ""
                                   << "Ahmad";
    }
    void clientLabels()
    {
        QFETCH(QString, father);
        QFETCH(QString, phone);
        QFETCH(QString, label);
        QCOMPARE(TransactionForm::clientLabel(client("a", "Ahmad", phone, father)), label);
    }

    // The automatic note: pending notice, transfer line, and which controls recompose it.
    void noteFollowsStatusRouteAndParties()
    {
        TransactionForm form = englishForm();
        // The user's line and the notice stand on lines of their own; confirming takes out just
        // the notice and going back to pending puts it at the end again.
        form.note = QString("Cash at the door\n") + kPendingEn;
        form.chooseStatus(Status::Confirmed);
        QCOMPARE(form.note, "Cash at the door");
        form.chooseStatus(Status::Pending);
        QCOMPARE(form.note, "Cash at the door\n" + kPendingEn);

        form.chooseRoute(MoneyRoute::InternalTransfer);
        form.chooseSender(form.clients[0]);
        form.chooseReceiver(form.clients[1]);
        QCOMPARE(form.note.split('\n').first(), "From Ahmad to Bahram account");
        // Typing does not recompose; the effective note does, with the current parties.
        form.note = "Own words";
        // The note is composed in a fixed order: transfer line, the user's words, pending notice.
        QCOMPARE(*form.effectiveTransactionNote(),
                 "From Ahmad to Bahram account\nOwn words\n" + kPendingEn);
        form.chooseRoute(MoneyRoute::Safe);
        QCOMPARE(form.note, "Own words\n" + kPendingEn);

        // A language switch re-renders the automatic parts and drops the old ones.
        form.chooseRoute(MoneyRoute::InternalTransfer);
        // The note held the English line and notice here; both have to be recognised as automatic,
        // or they would stay as if the user had typed them.
        QVERIFY(form.setLocaleName("fa_AF"));
        QCOMPARE(form.note.split('\n').first(), "از طرف Ahmad به حساب Bahram");
        QVERIFY(!form.note.contains("From "));
        QVERIFY(!form.note.contains(kPendingEn));
        QVERIFY(form.setLocaleName("ps_AF"));
        QCOMPARE(form.note.split('\n').first(), "له Ahmad څخه د Bahram حساب ته");
        QVERIFY(!form.note.contains("از طرف"));
        QVERIFY(!form.setLocaleName("ps_AF"));

        // Confirmed without text: no note at all.
        form.note.clear();
        form.chooseRoute(MoneyRoute::Safe);
        // Safe gives no transfer line and Confirmed no notice, so with the text cleared nothing is
        // left to store.
        form.chooseStatus(Status::Confirmed);
        QVERIFY(!form.effectiveTransactionNote());
    }

    void amountsReadBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("value");
        QTest::newRow("Persian grouped") << "۱۲,۳۴۵" << true << 12345.0;
        QTest::newRow("Arabic separator") << "۱٬۵۰۰" << true << 1500.0;
        QTest::newRow("Persian decimal") << "۱,۲۳۴٫۵" << true << 1234.5;
        QTest::newRow("blank around") << " 25 " << true << 25.0;
        // Not read as 12: a letter makes the whole text unreadable, unlike the lenient amounts of
        // Transaction::fromJson.
        QTest::newRow("letters") << "12a" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
    }
    void amountsReadBack()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(double, value);
        // readAmount tells unreadable text from a zero; parseAmount gives 0 for both, so it cannot
        // serve as a check.
        QCOMPARE(TransactionForm::readAmount(text).has_value(), isNumber);
        QCOMPARE(TransactionForm::parseAmount(text), value);
    }

    void fieldAndSubmissionChecks()
    {
        const TransactionLocalizations en = texts();
        TransactionForm form = englishForm();
        QCOMPARE(TransactionFormChecks::senderAmountError(form, en), "Enter an amount.");
        form.amount = "x";
        QCOMPARE(TransactionFormChecks::senderAmountError(form, en), "Enter a valid number.");
        // A Persian zero is a number and passes for the sender's amount, while the same zero fails
        // below as a received amount from the Safe.
        form.amount = "۰";
        QVERIFY(TransactionFormChecks::senderAmountError(form, en).isEmpty());
        form.commission = "1x";
        QCOMPARE(TransactionFormChecks::commissionError(form, en), "Enter a valid number.");
        // An empty commission is allowed, unlike an empty sender amount.
        form.commission.clear();
        // False although no sender is chosen yet: missing parties are reported by
        // submissionWarning and the chooser's own check.
        QVERIFY(!TransactionFormChecks::hasFieldErrors(form, en));

        QCOMPARE(TransactionFormChecks::senderChooserError(form, en), "Select a sender.");
        // Gives one message at a time, in the order sender, receiver, received amount, so each
        // choice below uncovers the next.
        QCOMPARE(TransactionFormChecks::submissionWarning(form, en), "Select a sender.");
        form.chooseSender(form.clients[0]);
        QCOMPARE(TransactionFormChecks::submissionWarning(form, en), "Select a receiver.");
        form.chooseReceiverTypeOther();
        QCOMPARE(TransactionFormChecks::receiverNameError(form, en), "Enter the receiver name.");
        QCOMPARE(TransactionFormChecks::submissionWarning(form, en), "Enter the receiver name.");
        form.receiverName = " \n\t"; // blanks and a pasted break are no name: stored, it is empty
        QCOMPARE(TransactionFormChecks::receiverNameError(form, en), "Enter the receiver name.");
        QCOMPARE(TransactionFormChecks::submissionWarning(form, en), "Enter the receiver name.");
        form.receiverName = "Shop";
        QCOMPARE(TransactionFormChecks::submissionWarning(form, en),
                 "Enter the received amount for a Safe payment.");
        form.receiverAmount = "۰";
        QCOMPARE(TransactionFormChecks::submissionWarning(form, en),
                 "Enter the received amount for a Safe payment.");
        form.chooseStatus(Status::Confirmed);
        QCOMPARE(TransactionFormChecks::submissionWarning(form, en),
                 "Enter the received amount for a Safe payment.");
        form.receiverAmount = "۱۰";
        QVERIFY(TransactionFormChecks::submissionWarning(form, en).isEmpty());
        // External passes with the received amount empty, so the same form that needed it on Safe
        // can be sent.
        form.chooseRoute(MoneyRoute::External);
        form.receiverAmount.clear();
        QVERIFY(TransactionFormChecks::submissionWarning(form, en).isEmpty());
    }

    // The Safe warning compares the received amount in its currency, equal passes.
    void safeWarning_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("received");
        // What needsSafeCheck must give; when false the balance is not to be asked for at all.
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("warns");
        QTest::newRow("equal to the balance passes") << "Safe"
                                                     << "Confirmed"
                                                     << "200" << true << false;
        // The balance in the test is 200 Dollar: 200 leaves 0 and passes, 201 leaves -1 and warns.
        QTest::newRow("one more warns") << "Safe"
                                        << "Confirmed"
                                        << "201" << true << true;
        QTest::newRow("pending never reads the Safe") << "Safe"
                                                      << "Pending"
                                                      << "900" << false << false;
        QTest::newRow("external never reads the Safe") << "External"
                                                       << "Confirmed"
                                                       << "900" << false << false;
        QTest::newRow("internal never reads the Safe") << "InternalTransfer"
                                                       << "Confirmed"
                                                       << "900" << false << false;
    }
    void safeWarning()
    {
        QFETCH(QString, route);
        QFETCH(QString, status);
        QFETCH(QString, received);
        QFETCH(bool, checked);
        QFETCH(bool, warns);
        TransactionForm form = englishForm();
        // fromWireName gives an optional, so the names in the table must be real wire names before
        // it is dereferenced.
        form.chooseRoute(*fromWireName<MoneyRoute>(route));
        form.chooseStatus(*fromWireName<Status>(status));
        // 5 Afghani against the 1 Afghani set below would warn if the sender's side were compared,
        // so the row that passes shows that the received Dollars are used.
        form.amount = "5";
        form.senderCurrency = Currency::Afghani;
        form.receiverAmount = received;
        form.receiverCurrency = Currency::Dollar;
        QCOMPARE(form.needsSafeCheck(), checked);
        SafeSummary safe;
        safe.balances.values[std::size_t(Currency::Dollar)] = 200.0;
        safe.balances.values[std::size_t(Currency::Afghani)] = 1.0;
        // The route and status are tested by needsSafeCheck; safeWouldGoNegative is asked only
        // after it has said yes.
        QCOMPARE(checked && form.safeWouldGoNegative(safe), warns);
    }

    // --- The edit form ---

    void editStartsFromTheStoredTransaction()
    {
        const Transaction stored = storedWithdrawal({{"sender_amount", 1234.5},
                                                     {"status", "Pending"},
                                                     {"receiver_amount", QVariant()},
                                                     {"receiver_currency", QVariant()},
                                                     {"commission_amount", 0}});
        // Opens the stored payment in edit mode: amounts become field text in Persian digits, and
        // nulls become empty fields or a default currency.
        TransactionForm form(stored);
        QCOMPARE(form.mode(), TransactionForm::Mode::Edit);
        // Decimals stay: the edit must not change an amount it did not touch.
        QCOMPARE(form.amount, "۱,۲۳۴٫۵");
        // A stored 0 shows as a zero, while the missing received amount shows as an empty field.
        QCOMPARE(form.commission, "۰");
        QVERIFY(form.receiverAmount.isEmpty());
        QCOMPARE(form.receiverCurrency, Currency::Rial);
        QCOMPARE(form.selectedDate, stored.dateTime);
        // Equality above compares instants only, so the change from stored UTC to local time needs
        // this check.
        QCOMPARE(form.selectedDate.timeSpec(), Qt::LocalTime);
        QCOMPARE(form.offeredRoutes().size(), 5);
        QCOMPARE(TransactionForm::formatAmountForField(-1500), "-۱,۵۰۰");
        QVERIFY(form.setLocaleName("en"));
        QVERIFY(form.note.endsWith(kPendingEn));
    }

    void editRules()
    {
        TransactionForm form(
            storedWithdrawal({{"money_route", "OpeningBalance"}, {"status", "Pending"}}));
        form.setLocaleName("en");
        form.clientsLoaded({client("a", "Ahmad"), client("b", "Bahram", "0700000002")});
        QCOMPARE(form.selectedSender->id, "a");
        QCOMPARE(form.selectedReceiver->id, "b");
        // b. Deposit moves any route to External and recomposes the note.
        form.note = "x";
        bool noteChanged = false;
        // Optional out argument: it is set to true when the choice recomposed the note.
        QCOMPARE(form.chooseDeposit(&noteChanged), TransactionForm::Refusal::None);
        QVERIFY(noteChanged);
        QCOMPARE(form.selectedMoneyRoute, MoneyRoute::External);
        QVERIFY(form.receiverPhone.isEmpty());
        // f. A sender choice leaves the note alone when editing.
        form.note = "typed";
        // The return value says whether the note changed, false here because an edit keeps what
        // was typed.
        QVERIFY(!form.chooseSender(form.clients[1]));
        QCOMPARE(form.note, "typed");
        // g. No receiver clears the phone when editing.
        form.chooseWithdrawal();
        form.chooseReceiver(form.clients[1]);
        QCOMPARE(form.receiverPhone, "0700000002");
        form.chooseReceiver(std::nullopt);
        QVERIFY(form.receiverPhone.isEmpty());
    }

    // A stored party that is no longer an active client stays the party.
    void inactivePartiesStay()
    {
        TransactionForm form(storedWithdrawal({}));
        // Neither a nor b is in the loaded list, so both parties must be rebuilt from the ids and
        // names in the stored row. Losing them would save the edit without its parties.
        form.clientsLoaded({client("z", "Zia")});
        QCOMPARE(form.selectedSender->id, "a");
        QCOMPARE(form.selectedSender->fullName, "Ahmad");
        QCOMPARE(form.selectedReceiver->id, "b");
        QCOMPARE(form.updateDraft().senderId, "a");
    }

    void editSafeCredit_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("received");
        QTest::addColumn<bool>("warns");
        // The Safe holds 200 Dollar and the stored payment of 1000 is given back first, so 1200
        // can be spent: 1100 passes and 1300 warns.
        QTest::newRow("confirmed Safe, 1100") << "Confirmed"
                                              << "Safe"
                                              << "1100" << false;
        QTest::newRow("confirmed Safe, 1300") << "Confirmed"
                                              << "Safe"
                                              << "1300" << true;
        // A pending payment has not reduced the balance, so nothing is given back and 1100 is set
        // against 200 alone.
        QTest::newRow("pending gets no credit") << "Pending"
                                                << "Safe"
                                                << "1100" << true;
        QTest::newRow("External never left the Safe") << "Confirmed"
                                                      << "External"
                                                      << "1100" << true;
        QTest::newRow("Legacy never left the Safe") << "Confirmed"
                                                    << "Legacy"
                                                    << "1100" << true;
    }
    void editSafeCredit()
    {
        QFETCH(QString, status);
        QFETCH(QString, route);
        QFETCH(QString, received);
        QFETCH(bool, warns);
        TransactionForm form(storedWithdrawal({{"status", status}, {"money_route", route}}));
        // Every row ends up as a confirmed Safe payment in the form, so apart from the received
        // amount the result depends on the status and route it was stored with.
        form.chooseRoute(MoneyRoute::Safe);
        form.chooseStatus(Status::Confirmed);
        form.receiverAmount = received;
        QVERIFY(form.needsSafeCheck());
        SafeSummary safe;
        safe.balances.values[std::size_t(Currency::Dollar)] = 200.0;
        QCOMPARE(form.safeWouldGoNegative(safe, form.editSafeCredit()), warns);
        // Another currency in the form: no credit.
        form.receiverCurrency = Currency::Afghani;
        // The stored payment was in Dollar; giving it back to an Afghani balance would mix
        // currencies.
        QCOMPARE(form.editSafeCredit(), 0.0);
    }

    void updateDraftRules()
    {
        TransactionForm form(storedWithdrawal({{"sender_amount", 1234.5}}));
        form.clientsLoaded({client("a", "Ahmad"), client("b", "Bahram")});
        TransactionDraft draft = form.updateDraft();
        QCOMPARE(draft.toStoreForm().size(), 18);
        // 1234.5 goes into the field as text and comes back the same, so an untouched amount is
        // not rounded by saving.
        QCOMPARE(draft.senderAmount, 1234.5);
        // The picker was not touched, so the stored UTC text comes back to the millisecond.
        QCOMPARE(draft.toStoreForm().value("date_time").toString(), "2024-03-20T21:00:00.000Z");
        QCOMPARE(draft.receiverAmount, std::optional<double>(1000.0));
        QCOMPARE(draft.moneyRoute, MoneyRoute::Safe);
        // Deposit: the hidden received amount is not sent.
        form.chooseDeposit();
        draft = form.updateDraft();
        QVERIFY(!draft.receiverAmount);
        QVERIFY(!draft.receiverCurrency);
        // The type stays Client while the id goes, so a deposit is sent without a receiver.
        QCOMPARE(draft.receiverType, ReceiverType::Client);
        QVERIFY(!draft.receiverId);
        const QVariantMap stored = draft.toStoreForm();
        QVERIFY(stored.value("receiver_amount").isNull());
        QVERIFY(stored.value("receiver_currency").isNull());
        QVERIFY(stored.value("receiver_id").isNull());
        form.amount = "۲,۰۰۰";
        form.note.clear();
        form.receiverPhone.clear();
        draft = form.updateDraft();
        QCOMPARE(draft.senderAmount, 2000.0);
        // Empty text fields become empty optionals, not empty strings; the transaction is
        // confirmed, so no notice is added to the cleared note.
        QVERIFY(!draft.note);
        QVERIFY(!draft.receiverPhoneNumber);
        // A picked day is sent as that local moment.
        QVERIFY(form.chooseDate(QDateTime(QDate(2024, 3, 22), QTime(0, 0))));
        // The draft holds the local midnight; the change to UTC comes later, in toStoreForm.
        QCOMPARE(form.updateDraft().dateTime, QDateTime(QDate(2024, 3, 22), QTime(0, 0)));
    }

    void createdDialogLine()
    {
        TransactionForm form = englishForm();
        form.amount = "۲۵۰";
        // The factor applies to Rial: 250 times 1000 is written out as two hundred and fifty
        // thousand, with the typed figure kept in brackets. For Dollar below the same factor is
        // ignored and 1250 stays 1250.
        QCOMPARE(form.createdAmountLine("تومان بانکی", 1000),
                 "دویست و پنجاه هزار تومان بانکی (۲۵۰)");
        form.senderCurrency = Currency::Dollar;
        form.amount = "۱,۲۵۰";
        QCOMPARE(form.createdAmountLine("Dollar", 1000), "یک هزار و دویست و پنجاه Dollar (۱,۲۵۰)");
    }
};

// The map through the real store: what a user's choices become as stored rows.
class tst_TransactionFormStore : public QObject
{
    Q_OBJECT
    std::unique_ptr<SignedInStore> m_store;
    // Ids the store gave the two clients in init, set anew for each test.
    QString m_a, m_b;

    QList<QVariantMap> rows()
    {
        // Insertion order, so for a transfer row 0 is the paying leg.
        return m_store->query("SELECT * FROM \"transaction\" ORDER BY rowid");
    }
    // The form's draft as the ledger hands it to the store.
    QVariantMap create(const TransactionDraft &draft)
    {
        // Waits for the store to finish, so the rows can be queried as soon as this returns.
        return SignedInStore::wait(OfflineStore::createTransaction(draft.toStoreForm()));
    }
    TransactionForm form()
    {
        TransactionForm f(QDateTime(QDate(2024, 3, 20), QTime(9, 30)));
        f.setLocaleName("en");
        // Built without phones, though the store's own clients have them, so receiver_phone_number
        // stays null unless a test types one.
        Client a = client(m_a, "Ahmad");
        Client b = client(m_b, "Bahram");
        f.clientsLoaded({a, b});
        f.chooseSender(a);
        f.amount = "۱۰۰";
        return f;
    }

private Q_SLOTS:
    // QTest calls this before each test function, so every test begins with a store of its own and
    // these two clients added to it.
    void init()
    {
        m_store = std::make_unique<SignedInStore>();
        m_a = m_store->addClient("Ahmad", "0700000001");
        m_b = m_store->addClient("Bahram", "0700000002");
    }
    // Without this the next init would build a second store while the old one is still alive,
    // because the assignment frees the old one only afterwards.
    void cleanup() { m_store.reset(); }

    void depositGoesToTheAccountantsAccount()
    {
        TransactionForm f = form();
        f.chooseReceiverTypeOther();
        f.receiverAmount = "۵۰"; // typed, then the type switched
        // A deposit has no received side, so the typed amount must not reach the row: amount and
        // currency are null there.
        f.chooseDeposit();
        // The argument is the receiver name written for a deposit; it ends up as a custom name
        // under type Other.
        const TransactionDraft draft = f.createDraft(texts().txAccountReceiver());
        QCOMPARE(draft.toStoreForm().size(), 18);
        QCOMPARE(draft.receiverName, std::optional<QString>("To accountant account"));
        QVERIFY(!draft.receiverId);
        create(draft);
        const QVariantMap row = rows().value(0);
        QCOMPARE(row.value("receiver_type").toString(), "Other");
        QCOMPARE(row.value("custom_receiver_name").toString(), "To accountant account");
        QVERIFY(row.value("receiver_amount").isNull());
        QVERIFY(row.value("receiver_currency").isNull());
        QCOMPARE(row.value("commission_amount").toDouble(), 0.0);
        QVERIFY(row.value("receiver_phone_number").isNull());
    }

    void pickedDayIsStoredInUtc()
    {
        TransactionForm f = form();
        f.chooseRoute(MoneyRoute::External);
        f.chooseSelf("Self");
        // Midnight on 20 March in Kabul is 19:30 UTC on the 19th, so the stored day is one earlier
        // than the picked one.
        QVERIFY(f.chooseDate(QDateTime(QDate(2024, 3, 20), QTime(0, 0))));
        // This is a payment, so the argument is not used and the name stays Self.
        const TransactionDraft draft = f.createDraft("x");
        QCOMPARE(draft.dateTime, QDateTime(QDate(2024, 3, 20), QTime(0, 0)));
        QCOMPARE(draft.customReceiverName, std::optional<QString>("Self"));
        create(draft);
        QCOMPARE(rows().value(0).value("date_time").toString().left(19), "2024-03-19T19:30:00");
    }

    void transferWritesTwoLegsAndOneGroupOperation()
    {
        TransactionForm f = form();
        f.senderCurrency = Currency::Dollar;
        f.chooseRoute(MoneyRoute::InternalTransfer);
        f.chooseReceiver(client(m_b, "Bahram"));
        // The two sides differ in amount and currency, 100 Dollar against 7000 Afghani, so a
        // mix-up of the fields would show.
        f.receiverAmount = "۷,۰۰۰";
        f.receiverCurrency = Currency::Afghani;
        f.chooseStatus(Status::Confirmed);
        const QVariantMap answer = create(f.createDraft("x"));
        QVERIFY(!answer.isEmpty());
        const auto legs = rows();
        QCOMPARE(legs.size(), 2);
        QCOMPARE(legs[0].value("sender_amount").toDouble(), 100.0);
        QCOMPARE(legs[0].value("receiver_amount").toDouble(), 7000.0);
        QCOMPARE(legs[0].value("receiver_currency").toString(), "Afghani");
        QCOMPARE(legs[0].value("transfer_group_id"), legs[1].value("transfer_group_id"));
        // The filter leaves out operations on clients, since init adds two. Both legs must be
        // logged as a single operation on the group, not as two transactions.
        const auto ops =
            m_store->query("SELECT entity FROM change_log WHERE entity <> 'client' ORDER BY rowid");
        QCOMPARE(ops.size(), 1);
        QCOMPARE(ops[0].value("entity").toString(), "transaction_group");
        QVERIFY(legs[0].value("note").toString().startsWith("From Ahmad to Bahram account"));
    }

    void sameClientOnBothSidesWritesNothing()
    {
        TransactionForm f = form();
        f.chooseRoute(MoneyRoute::InternalTransfer);
        f.chooseReceiver(client(m_a, "Ahmad"));
        // Compared after the refusal to show that nothing was half written.
        const QString before = m_store->dump();
        bool refused = false;
        try {
            create(f.createDraft("x"));
        } catch (const std::exception &) {
            refused = true;
        }
        QVERIFY(refused);
        QCOMPARE(m_store->dump(), before);
    }

    // The receiving leg holds the transfer the other way round; editing it (twice, with
    // two-word names) keeps the note saying who paid whom, and no name grows a word.
    void editingTheReceivingLegKeepsTheTransferDirection_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("line");
        QTest::newRow("English") << "en" << "From Ahmad Karimi to Nadia Sultani account";
        QTest::newRow("Dari") << "fa" << "از طرف Ahmad Karimi به حساب Nadia Sultani";
    }
    void editingTheReceivingLegKeepsTheTransferDirection()
    {
        QFETCH(QString, locale);
        QFETCH(QString, line);
        const QString ahmad = m_store->addClient("Ahmad Karimi", "0700000011");
        const QString nadia = m_store->addClient("Nadia Sultani", "0700000012");
        TransactionForm f(QDateTime(QDate(2024, 3, 20), QTime(9, 30)));
        f.setLocaleName(locale);
        f.clientsLoaded({client(ahmad, "Ahmad Karimi"), client(nadia, "Nadia Sultani")});
        f.chooseSender(client(ahmad, "Ahmad Karimi"));
        f.chooseRoute(MoneyRoute::InternalTransfer);
        f.chooseReceiver(client(nadia, "Nadia Sultani"));
        f.amount = "۵۰۰";
        f.chooseStatus(Status::Confirmed);
        create(f.createDraft("x"));
        // Each leg as the lists hand it to the edit form: with both parties' names.
        const QMap<QString, QString> names{{ahmad, "Ahmad Karimi"}, {nadia, "Nadia Sultani"}};
        // fromJson reads id, sender_name and receiver_name, so tx_id is copied to id and the names
        // are looked up by the party ids; a row without an id would read as null and could not be
        // updated by it.
        auto legOf = [this, names](const QString &which) {
            for (QVariantMap row : rows()) {
                if (row.value("transfer_leg").toString() != which)
                    continue;
                row.insert("id", row.value("tx_id"));
                row.insert("sender_name", names.value(row.value("sender_id").toString()));
                row.insert("receiver_name", names.value(row.value("receiver_id").toString()));
                return Transaction::fromJson(row);
            }
            return Transaction();
        };
        Transaction received = legOf("Receiver");
        QCOMPARE(received.note.value_or(QString()), line);
        // The second round opens what the first one saved, so a note that flips or a name that
        // grows at each save would show.
        for (int round = 0; round < 2; ++round) {
            TransactionForm edit(received);
            edit.setLocaleName(locale);
            edit.clientsLoaded({client(ahmad, "Ahmad Karimi"), client(nadia, "Nadia Sultani")});
            // On this leg the sender is Nadia, so a line built straight from sender to receiver
            // would say that she paid Ahmad.
            QCOMPARE(edit.note, line);
            edit.commission = "۵";
            QVERIFY(!SignedInStore::wait(OfflineStore::updateTransaction(
                                             received.id, edit.updateDraft().toStoreForm()))
                         .isEmpty());
            received = legOf("Receiver");
            QCOMPARE(received.note.value_or(QString()), line);
            QCOMPARE(received.senderId, nadia);
            QCOMPARE(received.senderName, QString("Nadia Sultani"));
            QCOMPARE(received.receiverName.value_or(QString()), QString("Ahmad Karimi"));
        }
        // The paying leg is untouched.
        QCOMPARE(legOf("Sender").note.value_or(QString()), line);
    }

    // Saving one leg of a transfer: only that row changes, one "update" operation.
    void editOneLegThroughTheStore()
    {
        TransactionForm f = form();
        f.chooseRoute(MoneyRoute::InternalTransfer);
        f.chooseReceiver(client(m_b, "Bahram"));
        f.amount = "۱,۲۳۴٫۵";
        create(f.createDraft("x"));
        const auto before = rows();
        QCOMPARE(before.size(), 2);
        QVariantMap legRow = before[0];
        legRow.insert("id", legRow.value("tx_id"));
        const Transaction leg = Transaction::fromJson(legRow);
        // The sender has left the active clients since.
        TransactionForm edit(leg);
        edit.setLocaleName("en");
        // Ahmad is left out of the list, so his id has to come from the stored leg; it is checked
        // in the saved row below.
        edit.clientsLoaded({client(m_b, "Bahram")});
        edit.commission = "۷";
        // Clears the operations of the transfer's creation, so that what is logged from here on is
        // the edit alone.
        m_store->execute("DELETE FROM change_log");
        QVERIFY(!SignedInStore::wait(
                     OfflineStore::updateTransaction(leg.id, edit.updateDraft().toStoreForm()))
                     .isEmpty());
        const auto after = rows();
        QCOMPARE(after[0].value("rev").toLongLong(), before[0].value("rev").toLongLong() + 1);
        // The whole row is compared, rev included, so a change to the other leg would show.
        QCOMPARE(after[1], before[1]);
        QCOMPARE(after[0].value("sender_id").toString(), m_a);
        QCOMPARE(after[0].value("sender_amount").toDouble(), 1234.5);
        QCOMPARE(after[0].value("commission_amount").toDouble(), 7.0);
        // The untouched picker keeps the same instant.
        QCOMPARE(QDateTime::fromString(after[0].value("date_time").toString(), Qt::ISODateWithMs),
                 QDateTime::fromString(before[0].value("date_time").toString(), Qt::ISODateWithMs));
        QCOMPARE(after[0].value("transfer_group_id"), before[0].value("transfer_group_id"));
        const auto ops = m_store->query("SELECT entity, change_type FROM change_log");
        QCOMPARE(ops.size(), 1);
        QCOMPARE(ops[0].value("change_type").toString(), "update");
    }
};

int main(int argc, char **argv)
{
    // The stored UTC day of a picked Kabul midnight is what these tests check.
    qputenv("TZ", "Asia/Kabul");
    // TZ has to be set and reread before the first local time is worked out; a zone already cached
    // by the C library would shift the expected UTC values.
    tzset();
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        tst_TransactionForm t;
        // qExec returns 0 when its class passes; or-ing the results keeps a failure of the first
        // class when the second one passes.
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        tst_TransactionFormStore t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_transaction_form.moc"
