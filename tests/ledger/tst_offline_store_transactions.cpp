/*
 * Tests how OfflineStore creates, updates and voids ledger transactions, both single rows and
 * transfers between two clients, which are stored as two legs. The tests pass a form map to the
 * store, block on the result with SignedInStore::wait, then read the tables back with SQL and
 * compare rows, client links, change log entries and balances. A fresh store with two clients is
 * built before every test and every data row, so no state carries over between them. Expected
 * stamps rely on a clock that stands still unless a test advances it, and expected UTC dates rely
 * on the process time zone being set before the first test runs. Rejected writes are checked by
 * comparing a dump of the store taken before and after.
 */
#include "ledger/offline_store.h"
#include "support/signed_in_store.h"
#include "utils/iso_date_time.h"
#include "utils/json_codec.h"
#include "utils/pending_transaction_note_service.h"

#include <QTest>

#include <stdexcept>

namespace {

// Lets a form be written as a brace list of column and value pairs. A key given twice keeps its
// last value, because QVariantMap::insert replaces the earlier one.
QVariantMap form(std::initializer_list<std::pair<QString, QVariant>> values)
{
    QVariantMap map;
    for (const auto &[key, value] : values)
        map.insert(key, value);
    return map;
}

// Gives the stamp a write made at this moment would carry. It follows the clock, so a test that
// calls advance() must ask again afterwards instead of reusing an earlier value.
QString fixedStamp()
{
    return IsoDateTime::nowStamp(); // the fake clock does not move
}

} // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name ending
// in _data, if there is one. The helpers above the slots are ordinary methods, so they are not run
// as tests.
class tst_OfflineStoreTransactions : public QObject
{
    Q_OBJECT
    std::unique_ptr<SignedInStore> m_store;
    // Ids of the two clients, Ahmad and Bashir, that init() adds. They are assigned anew for each
    // run, so expected values must be built from these fields and not from literals.
    QString m_a;
    QString m_b;

    // Reads one stored row with all its columns. There is no filter on deleted_at, so voided rows
    // are returned too, which the void tests depend on. An unknown id gives an empty map, whose
    // values then read as null, "" or 0.
    QVariantMap row(const QString &txId)
    {
        const auto rows = m_store->query("SELECT * FROM \"transaction\" WHERE tx_id = ?", {txId});
        return rows.isEmpty() ? QVariantMap() : rows.first();
    }
    // Change log in the order it was written, so tests can address entries by index: 0 is the
    // first transaction write, 1 the next. Entries about clients are left out so that the counts
    // cover transaction writes alone.
    QList<QVariantMap> operations()
    {
        return m_store->query("SELECT * FROM change_log WHERE entity <> 'client' ORDER BY rowid");
    }
    // Client links of one transaction as "clientId:role" strings. The order depends on the
    // generated ids, so a test expecting more than one link must sort its own list before
    // comparing.
    QStringList links(const QString &txId)
    {
        QStringList out;
        for (const QVariantMap &l :
             m_store->query("SELECT client_id, role FROM transaction_client_period "
                            "WHERE tx_id = ? ORDER BY client_id, role",
                            {txId}))
            out << l.value("client_id").toString() + ":" + l.value("role").toString();
        return out;
    }
    // The payload column holds JSON text. Decoding it lets tests check what the logged operation
    // carries, separately from what the table row holds.
    QVariantMap payloadOf(const QVariantMap &operation)
    {
        return JsonCodec::decode(operation.value("payload").toString().toUtf8()).toMap();
    }
    // Reads one figure of a client's balance, such as net_dollar. Money owed to the client is
    // positive: a confirmed deposit of 1000 gives 1000.0 and a withdrawal gives a negative figure.
    // A key absent from the summary reads as 0.0.
    double net(const QString &clientId, const QString &key)
    {
        return SignedInStore::wait(OfflineStore::clientBalanceSummary(clientId))
            .value(key)
            .toDouble();
    }
    // A single-row deposit that touches the balance of client A alone, since it names no receiver
    // id. It has no note and no date_time, so tests can see what the store fills in for both.
    QVariantMap deposit(const QString &status = "Confirmed")
    {
        return form({{"type", "Deposit"},
                     {"sender_id", m_a},
                     {"sender_name", "Ahmad"},
                     {"receiver_type", "Other"},
                     {"sender_amount", 1000.0},
                     {"sender_currency", "Afghani"},
                     {"commission_amount", 0.0},
                     {"status", status},
                     {"locale_name", "en"},
                     {"money_route", "Safe"}});
    }
    // A transfer of 100 Dollar from A that reaches B as 9000 Afghani. The two sides differ in
    // amount and currency so that a mix-up of the legs shows. The spaces around the sender's name
    // are deliberate: the stored names and notes are expected without them.
    QVariantMap transfer()
    {
        return form({{"type", "Withdrawal"},
                     {"sender_id", m_a},
                     {"sender_name", " Ahmad "},
                     {"receiver_id", m_b},
                     {"receiver_name", "Bashir"},
                     {"receiver_type", "Client"},
                     {"sender_amount", 100.0},
                     {"sender_currency", "Dollar"},
                     {"receiver_amount", 9000.0},
                     {"receiver_currency", "Afghani"},
                     {"commission_amount", 50.0},
                     {"status", "Confirmed"},
                     {"note", "cash"},
                     {"locale_name", "en"},
                     {"money_route", "InternalTransfer"}});
    }

private Q_SLOTS:
    // Local time away from UTC, so a zone-less date read as UTC cannot pass for a converted one.
    void initTestCase() { qputenv("TZ", "Asia/Kabul"); }
    // Runs before each test and before each data row. The store must exist before the clients can
    // be added, and the ids change with it.
    void init()
    {
        m_store = std::make_unique<SignedInStore>();
        m_a = m_store->addClient("Ahmad", "0700000001");
        m_b = m_store->addClient("Bashir", "0700000002");
    }
    // Destroys the store after each test, also when a check has failed, so the next init() starts
    // from nothing.
    void cleanup() { m_store.reset(); }

    // An empty locale means that the key is left out of the form altogether, not that an empty
    // string is sent.
    void createFillsDefaults_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("Dari by default") << "";
        QTest::newRow("English") << "en";
        QTest::newRow("Pashto") << "ps";
    }
    // Creates a row from a form without status, route, commission or date and checks the value the
    // store puts in each, then the links, the log entry and the cash entry that come with it.
    void createFillsDefaults()
    {
        QFETCH(QString, locale);
        QVariantMap f = form({{"type", "Deposit"},
                              {"sender_id", m_a},
                              {"sender_name", "Ahmad"},
                              {"receiver_id", m_b},
                              {"receiver_name", "Bashir"},
                              {"receiver_type", "Client"},
                              {"sender_amount", 500.0},
                              {"sender_currency", "Dollar"},
                              {"note", "first"}});
        if (!locale.isEmpty())
            f.insert("locale_name", locale);
        const QVariantMap created = SignedInStore::wait(OfflineStore::createTransaction(f));
        const QString id = created.value("id").toString();
        QCOMPARE(created.value("tx_id").toString(), id);

        const QVariantMap stored = row(id);
        QCOMPARE(stored.value("money_route").toString(), "Safe");
        QCOMPARE(stored.value("status").toString(), "Pending");
        QCOMPARE(stored.value("is_confirmed").toLongLong(), 0);
        QCOMPARE(stored.value("commission_amount").toDouble(), 0.0);
        // Without a date in the form, the transaction is dated at the moment of creation, so
        // date_time and created_at carry the same stamp.
        QCOMPARE(stored.value("date_time").toString(), fixedStamp());
        QCOMPARE(stored.value("created_at").toString(), fixedStamp());
        QCOMPARE(stored.value("rev").toLongLong(), 1);
        // A pending row gets the automatic notice on a new line below the user's own note. The
        // notice follows the form's locale and falls back to "fa" when none is given.
        QCOMPARE(stored.value("note").toString(),
                 "first\n" + PendingTransactionNoteService::automaticNoticeFor(
                                 locale.isEmpty() ? "fa" : locale));
        // Both parties are workspace clients here, so the one row is linked twice: to the sender
        // as Primary and to the receiver as Counterparty.
        QStringList expectedLinks{m_a + ":Primary", m_b + ":Counterparty"};
        expectedLinks.sort();
        QCOMPARE(links(id), expectedLinks);

        const auto ops = operations();
        QCOMPARE(ops.size(), 1);
        QCOMPARE(ops[0].value("entity").toString(), "transaction");
        QCOMPARE(ops[0].value("entity_id").toString(), id);
        QCOMPARE(ops[0].value("change_type").toString(), "create");
        // The revision goes from base_rev to client_rev. A new row has nothing before it, hence 0
        // to 1.
        QCOMPARE(ops[0].value("base_rev").toLongLong(), 0);
        QCOMPARE(ops[0].value("client_rev").toLongLong(), 1);
        // The logged payload must hold the final note, with the notice already added, and not the
        // note as it came in the form.
        QCOMPARE(payloadOf(ops[0]).value("note").toString(), stored.value("note").toString());
        // A pending safe row gets a pending cash entry.
        const auto entries = m_store->query(
            "SELECT status, direction, amount FROM safe_entry WHERE source_tx_id = ? AND "
            "deleted_at IS NULL",
            {id});
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].value("status").toString(), "Pending");
    }

    // All stored dates are UTC with milliseconds. Kabul is 4:30 ahead, so midnight on 21 March
    // becomes 19:30 on 20 March, whether the offset is written out or taken from the local zone. A
    // date already in UTC must pass through with its .250 intact.
    void createStoresTheDateAsUtc_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("stored");
        QTest::newRow("local text") << "2026-03-21T00:00:00"
                                    << "2026-03-20T19:30:00.000Z";
        QTest::newRow("Kabul midnight") << "2026-03-21T00:00:00+04:30"
                                        << "2026-03-20T19:30:00.000Z";
        QTest::newRow("already UTC") << "2026-03-21T10:15:30.250Z"
                                     << "2026-03-21T10:15:30.250Z";
    }
    void createStoresTheDateAsUtc()
    {
        QFETCH(QString, sent);
        QFETCH(QString, stored);
        QVariantMap f = deposit();
        f.insert("date_time", sent);
        const QString id =
            SignedInStore::wait(OfflineStore::createTransaction(f)).value("id").toString();
        QCOMPARE(row(id).value("date_time").toString(), stored);
    }

    // Each row lists only what differs from a valid transfer(), together with a text the error
    // must contain.
    void refusedWritesLeaveNothing_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QString>("message");
        // "SENDER" stands for client A's id. Data rows are built before init() runs for them, so
        // the real id is not known yet and the test puts it in later.
        QTest::newRow("transfer to oneself")
            << QVariantMap{{"receiver_id", "SENDER"}}
            << "Internal transfer requires two different workspace clients.";
        QTest::newRow("transfer without receiver")
            << QVariantMap{{"receiver_id", QVariant()}}
            << "Internal transfer requires two different workspace clients.";
        QTest::newRow("transfer with blank sender name")
            << QVariantMap{{"sender_name", "  "}} << "Internal transfer client names are required.";
        QTest::newRow("transfer without receiver name")
            << QVariantMap{{"receiver_name", QVariant()}}
            << "Internal transfer client names are required.";
        QTest::newRow("date that is not a date")
            << QVariantMap{{"date_time", "21/03/2026"}} << "Invalid date format: 21/03/2026";
        // Changing the route to Safe takes the form out of the transfer checks, so this failure
        // comes from the database constraint. It covers an error raised during the write itself,
        // after which nothing may remain.
        QTest::newRow("single row missing its currency")
            << QVariantMap{{"money_route", "Safe"}, {"sender_currency", QVariant()}}
            << "NOT NULL constraint failed: transaction.sender_currency";
    }
    // Expects createTransaction to throw and the whole store to stay as it was, including the
    // change log, so that no operation is recorded for a write that failed.
    void refusedWritesLeaveNothing()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(QString, message);
        QVariantMap f = transfer();
        // Lays the row's changes over the valid form and swaps the "SENDER" marker for the real
        // id. A null value is inserted as null, so the key stays present in the form.
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            f.insert(it.key(), it.value() == QVariant("SENDER") ? QVariant(m_a) : it.value());
        // Taken after the clients were added, so any difference later can come only from the
        // refused write.
        const QString before = m_store->dump();
        try {
            SignedInStore::wait(OfflineStore::createTransaction(f));
            QFAIL("expected a failure");
        } catch (const std::exception &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
        }
        QCOMPARE(m_store->dump(), before);
    }

    // Follows one transfer through everything it writes: two rows sharing a transfer_group_id, one
    // log entry for the pair, and a balance change for each client in that client's own currency.
    void transferWritesTwoLegsAndOneOperation()
    {
        const QVariantMap result = SignedInStore::wait(OfflineStore::createTransaction(transfer()));
        const QVariantList legs = result.value("transactions").toList();
        QCOMPARE(legs.size(), 2);
        const QVariantMap sender = legs[0].toMap();
        const QVariantMap receiver = legs[1].toMap();
        // For a transfer the result's id is that of the sender leg. The legs themselves are
        // identified by tx_id and carry no id key.
        QCOMPARE(result.value("id").toString(), sender.value("tx_id").toString());
        QVERIFY(!sender.contains("id"));
        QVERIFY(!receiver.contains("id"));

        const QVariantMap s = row(sender.value("tx_id").toString());
        const QVariantMap r = row(receiver.value("tx_id").toString());
        QCOMPARE(s.value("type").toString(), "Withdrawal");
        QCOMPARE(s.value("sender_id").toString(), m_a);
        QCOMPARE(s.value("receiver_id").toString(), m_b);
        QCOMPARE(s.value("custom_receiver_name").toString(), "Bashir");
        QCOMPARE(s.value("sender_amount").toDouble(), 100.0);
        QCOMPARE(s.value("sender_currency").toString(), "Dollar");
        QCOMPARE(s.value("commission_amount").toDouble(), 50.0);
        QCOMPARE(s.value("transfer_leg").toString(), "Sender");
        // The receiver leg is the mirror image: a Deposit whose sender is B and whose receiver is
        // A. What B receives, 9000 Afghani, is stored in sender_amount, while receiver_amount
        // stays null and the commission stays on the sender leg.
        QCOMPARE(r.value("type").toString(), "Deposit");
        QCOMPARE(r.value("sender_id").toString(), m_b);
        QCOMPARE(r.value("receiver_id").toString(), m_a);
        QCOMPARE(r.value("custom_receiver_name").toString(), "Ahmad");
        QCOMPARE(r.value("sender_amount").toDouble(), 9000.0);
        QCOMPARE(r.value("sender_currency").toString(), "Afghani");
        QVERIFY(r.value("receiver_amount").isNull());
        QCOMPARE(r.value("commission_amount").toDouble(), 0.0);
        QCOMPARE(r.value("transfer_leg").toString(), "Receiver");
        QCOMPARE(s.value("transfer_group_id"), r.value("transfer_group_id"));
        QCOMPARE(s.value("money_route").toString(), "InternalTransfer");
        // The user's note stays, under the automatic transfer line.
        QCOMPARE(s.value("note").toString(), "From Ahmad to Bashir account\ncash");
        QCOMPARE(r.value("note").toString(), s.value("note").toString());
        // Each leg is linked to its own sender only.
        QCOMPARE(links(s.value("tx_id").toString()), QStringList{m_a + ":Primary"});
        QCOMPARE(links(r.value("tx_id").toString()), QStringList{m_b + ":Primary"});

        // The legs are logged together under the group id, not one by one. The payload lists both
        // with the sender leg first.
        const auto ops = operations();
        QCOMPARE(ops.size(), 1);
        QCOMPARE(ops[0].value("entity").toString(), "transaction_group");
        QCOMPARE(ops[0].value("entity_id"), s.value("transfer_group_id"));
        const QVariantMap payload = payloadOf(ops[0]);
        QCOMPARE(payload.value("transactions").toList().size(), 2);
        QCOMPARE(payload.value("transactions").toList()[0].toMap().value("transfer_leg").toString(),
                 "Sender");
        QCOMPARE(payload.value("rev").toLongLong(), 1);

        // A loses 100 Dollar and B gains 9000 Afghani. The commission of 50 appears in neither net
        // figure: A's dollars stay at -100 and A's Afghani at 0.
        QCOMPARE(net(m_a, "net_dollar"), -100.0);
        QCOMPARE(net(m_b, "net_afghani"), 9000.0);
        QCOMPARE(net(m_a, "net_afghani"), 0.0);
        QCOMPARE(net(m_b, "net_dollar"), 0.0);
    }

    // Fixes the order of the three parts of a pending transfer's note: transfer line, user's text,
    // automatic notice.
    void pendingTransferNoteKeepsTheUsersText()
    {
        QVariantMap f = transfer();
        f.insert("status", "Pending");
        const QVariantMap result = SignedInStore::wait(OfflineStore::createTransaction(f));
        QCOMPARE(result.value("note").toString(),
                 "From Ahmad to Bashir account\ncash\n" +
                     PendingTransactionNoteService::automaticNoticeFor("en"));
    }

    // When the receiver's amount and currency are not given, B is credited with what A sent, here
    // 100 Dollar.
    void transferWithoutReceiverSideUsesTheSenderSide()
    {
        QVariantMap f = transfer();
        // One value is missing from the form and the other is present but null, so both ways of
        // leaving a field out are covered.
        f.remove("receiver_amount");
        f.insert("receiver_currency", QVariant());
        const QVariantMap result = SignedInStore::wait(OfflineStore::createTransaction(f));
        const QVariantMap r = result.value("transactions").toList()[1].toMap();
        QCOMPARE(r.value("sender_amount").toDouble(), 100.0);
        QCOMPARE(r.value("sender_currency").toString(), "Dollar");
    }

    // Confirms a pending deposit with a form holding only a few keys. Columns the form does not
    // mention must keep their values, and the amount must start to count in the balance.
    void updateConfirmsAndKeepsTheRest()
    {
        const QString id = SignedInStore::wait(OfflineStore::createTransaction(deposit("Pending")))
                               .value("id")
                               .toString();
        const QVariantMap before = row(id);
        QVERIFY(before.value("note").toString().contains(
            PendingTransactionNoteService::automaticNoticeFor("en")));
        // A pending deposit does not count yet. The same figure is 1000.0 once the row is
        // confirmed.
        QCOMPARE(net(m_a, "net_afghani"), 0.0);

        const QVariantMap updated = SignedInStore::wait(OfflineStore::updateTransaction(
            id,
            form({{"status", "Confirmed"}, {"locale_name", "en"}, {"sender_name", "ignored"}})));
        QCOMPARE(updated.value("id").toString(), id);
        const QVariantMap after = row(id);
        QCOMPARE(after.value("status").toString(), "Confirmed");
        QCOMPARE(after.value("is_confirmed").toLongLong(), 1);
        // The deposit had no note of its own, so the automatic notice was the entire text.
        // Confirming removes it and leaves null, not an empty string.
        QVERIFY(after.value("note").isNull());
        QCOMPARE(after.value("rev").toLongLong(), 2);
        for (const char *kept : {"date_time", "type", "sender_id", "sender_amount",
                                 "sender_currency", "money_route", "created_at"})
            QCOMPARE(after.value(kept), before.value(kept));
        QCOMPARE(net(m_a, "net_afghani"), 1000.0);

        const auto ops = operations();
        // Entry 0 is the create and entry 1 the update. Its base_rev of 1 is the revision the
        // create left behind.
        QCOMPARE(ops.size(), 2);
        QCOMPARE(ops[1].value("change_type").toString(), "update");
        QCOMPARE(ops[1].value("base_rev").toLongLong(), 1);
        QCOMPARE(ops[1].value("client_rev").toLongLong(), 2);
        QCOMPARE(payloadOf(ops[1]).value("status").toString(), "Confirmed");
    }

    // An update converts dates as a create does: 08:00 in Kabul minus 4:30 is stored as 03:30 UTC.
    // Text that is no date throws and must leave the row, its revision and the log unchanged.
    void updateStoresTheDateAsUtc()
    {
        const QString id =
            SignedInStore::wait(OfflineStore::createTransaction(deposit())).value("id").toString();
        SignedInStore::wait(
            OfflineStore::updateTransaction(id, form({{"date_time", "2026-01-05T08:00:00"}})));
        QCOMPARE(row(id).value("date_time").toString(), "2026-01-05T03:30:00.000Z");

        const QString before = m_store->dump();
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 SignedInStore::wait(OfflineStore::updateTransaction(
                                     id, form({{"date_time", "yesterday"}}))));
        QCOMPARE(m_store->dump(), before);
    }

    // Balances must follow the row when its parties change. The old party's share has to be taken
    // back and the new party's added, while the party that did not change keeps its figure.
    void updateMovesTheAmountWithTheParties()
    {
        const QString c = m_store->addClient("Cyrus", "0700000003");
        QVariantMap f = deposit();
        f.insert("type", "Withdrawal");
        f.insert("receiver_id", m_b);
        f.insert("receiver_type", "Client");
        f.insert("receiver_amount", 1000.0);
        f.insert("receiver_currency", "Afghani");
        const QString id =
            SignedInStore::wait(OfflineStore::createTransaction(f)).value("id").toString();
        // One row moves both balances here, because the receiver is a client too: A is debited
        // 1000 and B credited 1000.
        QCOMPARE(net(m_a, "net_afghani"), -1000.0);
        QCOMPARE(net(m_b, "net_afghani"), 1000.0);

        // The receiver changes from B to C: B's credit moves to C.
        SignedInStore::wait(OfflineStore::updateTransaction(id, form({{"receiver_id", c}})));
        QCOMPARE(net(m_b, "net_afghani"), 0.0);
        QCOMPARE(net(c, "net_afghani"), 1000.0);
        QCOMPARE(net(m_a, "net_afghani"), -1000.0);
        QStringList expected{m_a + ":Primary", c + ":Counterparty"};
        expected.sort();
        QCOMPARE(links(id), expected);

        // The sender changes from A to B: A's debit moves to B.
        SignedInStore::wait(OfflineStore::updateTransaction(id, form({{"sender_id", m_b}})));
        // B, whose credit has already gone to C, now takes over the debit: A returns to 0, B
        // stands at -1000 and C keeps 1000.
        QCOMPARE(net(m_a, "net_afghani"), 0.0);
        QCOMPARE(net(m_b, "net_afghani"), -1000.0);
        QCOMPARE(net(c, "net_afghani"), 1000.0);
    }

    // An edit that does not change the parties must not move a transaction into the client's
    // current accounting period.
    void updateKeepsLinksThatStillApply()
    {
        const QString id =
            SignedInStore::wait(OfflineStore::createTransaction(deposit())).value("id").toString();
        const QString date = row(id).value("date_time").toString();
        // A's account is closed: its period is archived and a new one is current.
        m_store->execute("UPDATE client_account_period SET status = 'Archived' WHERE client_id = ?",
                         {m_a});
        // From here A's current period differs from the one the row is linked to. If the update
        // rebuilt the link from the current period, the check on period_id below would see
        // "period:next".
        m_store->execute("UPDATE client SET current_period_id = 'period:next' WHERE client_id = ?",
                         {m_a});
        // Editing the note of the archived row leaves it in the archived period, and a form
        // without a date keeps the stored one.
        SignedInStore::wait(OfflineStore::updateTransaction(
            id, form({{"note", "corrected"}, {"date_time", QVariant()}})));
        const auto linked =
            m_store->query("SELECT period_id FROM transaction_client_period WHERE tx_id = ?", {id});
        QCOMPARE(linked.size(), 1);
        QCOMPARE(linked[0].value("period_id").toString(), "period:" + m_a + ":initial");
        QCOMPARE(row(id).value("date_time").toString(), date);
        // The row must also still be found through the store's own listing of archived
        // transactions, not just in the link table.
        QCOMPARE(SignedInStore::wait(
                     OfflineStore::clientTransactions(m_a, 0, AccountingPeriodScope::archived))
                     .size(),
                 1);
    }

    // Legs are created together but edited apart. The other leg is compared as a whole row, so
    // even a change to its revision or update stamp would fail the test.
    void updateOfALegChangesThatLegOnly()
    {
        const QVariantMap result = SignedInStore::wait(OfflineStore::createTransaction(transfer()));
        const QVariantList legs = result.value("transactions").toList();
        const QString senderLeg = legs[0].toMap().value("tx_id").toString();
        const QString receiverLeg = legs[1].toMap().value("tx_id").toString();
        const QVariantMap otherBefore = row(receiverLeg);
        SignedInStore::wait(
            OfflineStore::updateTransaction(senderLeg, form({{"sender_amount", 120.0}})));
        QCOMPARE(row(senderLeg).value("sender_amount").toDouble(), 120.0);
        QCOMPARE(row(receiverLeg), otherBefore);
        // The sender leg names B as receiver, yet an update must not add a Counterparty link for
        // B. B is linked through the receiver leg.
        QCOMPARE(links(senderLeg), QStringList{m_a + ":Primary"});
    }

    // Voiding keeps the row but marks it deleted, takes its amount out of the balance and removes
    // its cash entry from the live ones. Afterwards the row counts as not found for further
    // writes.
    void voidRaisesTheRevisionAndHidesTheRow()
    {
        const QString id =
            SignedInStore::wait(OfflineStore::createTransaction(deposit())).value("id").toString();
        SignedInStore::wait(OfflineStore::updateTransaction(id, form({{"note", "x"}})));
        // Moves the clock so that the void has a stamp of its own. Otherwise updated_at would
        // match the expected value even if the void never set it.
        m_store->clock().advance(1500);
        SignedInStore::wait(OfflineStore::voidTransaction(id));
        const QVariantMap voided = row(id);
        // Create gives revision 1, the note edit 2 and the void 3, so the void is logged as going
        // from 2 to 3.
        QCOMPARE(voided.value("rev").toLongLong(), 3);
        QCOMPARE(voided.value("voided_at").toString(), fixedStamp());
        QCOMPARE(voided.value("deleted_at").toString(), fixedStamp());
        QCOMPARE(voided.value("updated_at").toString(), fixedStamp());
        QCOMPARE(net(m_a, "net_afghani"), 0.0);
        const auto ops = operations();
        QCOMPARE(ops.last().value("change_type").toString(), "void");
        QCOMPARE(ops.last().value("base_rev").toLongLong(), 2);
        QCOMPARE(ops.last().value("client_rev").toLongLong(), 3);
        QVERIFY(
            m_store
                ->query("SELECT 1 FROM safe_entry WHERE source_tx_id = ? AND deleted_at IS NULL",
                        {id})
                .isEmpty());

        const QString before = m_store->dump();
        // The first pass voids the row again and the second updates it. Both must fail in the same
        // way and write nothing.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                if (attempt == 0)
                    SignedInStore::wait(OfflineStore::voidTransaction(id));
                else
                    SignedInStore::wait(OfflineStore::updateTransaction(id, deposit()));
                QFAIL("expected Transaction not found");
            } catch (const std::logic_error &e) {
                // The text is compared as well because std::logic_error is also the base of
                // std::invalid_argument, the type thrown for a bad date.
                QCOMPARE(QString::fromUtf8(e.what()), "Transaction not found");
            }
        }
        QCOMPARE(m_store->dump(), before);
    }

    // Runs the test once from each side, since the user may void a transfer from either client's
    // account.
    void voidingOneLegVoidsTheTransfer_data()
    {
        QTest::addColumn<int>("leg");
        QTest::newRow("sender leg") << 0;
        QTest::newRow("receiver leg") << 1;
    }
    void voidingOneLegVoidsTheTransfer()
    {
        QFETCH(int, leg);
        const QVariantMap result = SignedInStore::wait(OfflineStore::createTransaction(transfer()));
        const QVariantList legs = result.value("transactions").toList();
        const QString chosen = legs[leg].toMap().value("tx_id").toString();
        // With two legs, 1 - leg is the index of the other: 0 gives 1 and 1 gives 0.
        const QString other = legs[1 - leg].toMap().value("tx_id").toString();
        SignedInStore::wait(OfflineStore::voidTransaction(chosen));

        for (const QString &id : {chosen, other}) {
            const QVariantMap r = row(id);
            QVERIFY(!r.value("deleted_at").isNull());
            QVERIFY(!r.value("voided_at").isNull());
            QCOMPARE(r.value("rev").toLongLong(), 2);
        }
        const auto ops = operations();
        // One entry for creating the group, then one void for each leg. The leg the caller chose
        // comes first, and the voids are logged as single transactions, unlike the create.
        QCOMPARE(ops.size(), 3);
        QCOMPARE(ops[1].value("entity_id").toString(), chosen);
        QCOMPARE(ops[2].value("entity_id").toString(), other);
        for (int i = 1; i < 3; ++i) {
            QCOMPARE(ops[i].value("entity").toString(), "transaction");
            QCOMPARE(ops[i].value("change_type").toString(), "void");
            QCOMPARE(ops[i].value("base_rev").toLongLong(), 1);
        }
        QCOMPARE(net(m_a, "net_dollar"), 0.0);
        QCOMPARE(net(m_b, "net_afghani"), 0.0);
        QVERIFY(m_store->query("SELECT 1 FROM safe_entry WHERE deleted_at IS NULL").isEmpty());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_OfflineStoreTransactions)
#include "tst_offline_store_transactions.moc"
