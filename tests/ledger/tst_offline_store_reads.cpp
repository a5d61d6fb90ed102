/*
 * Qt Test cases that pin what the offline store gives back when balances, statements, client lists
 * and the client dashboard are read. init() opens a fresh signed-in store with two clients, whose
 * ids the helpers put in place of "A" and "B" in small transaction forms. The forms go in through
 * the store's own create calls and come back through its asynchronous reads, with
 * SignedInStore::wait turning the results into plain values. States such as a closed client or an
 * archived period are set with direct SQL. Where several cases share one check, a data table feeds
 * it.
 */
#include "ledger/offline_store.h"
#include "local/sql_error.h"
#include "support/signed_in_store.h"
#include "utils/iso_date_time.h"

#include <QTest>

#include <stdexcept>

// Lets a column of the balance rule's table hold a whole list of forms, so that one case can
// record several transactions.
Q_DECLARE_METATYPE(QList<QVariantMap>)

namespace {

// The checks loop over these seven keys instead of over the expected map, so a currency that a
// case does not mention is still compared, with zero.
const QStringList kNetKeys = {"net_rial",   "net_cheque_toman", "net_afghani", "net_kaldar",
                              "net_dollar", "net_euro",         "net_lira"};

// Builds the smallest form the tests need: confirmed, with money route "Safe" and no client as
// receiver. toClient() and route() then change a copy of it, so calls can be nested, as in
// route(toClient(tx(...))).
QVariantMap tx(const QString &type, const QString &sender, double amount, const QString &currency,
               const QString &status = "Confirmed")
{
    // The sender's placeholder fills both the id and the name. withClients() later swaps only the
    // id, so the form's sender_name stays "A"; a read that returns "Ahmad" must have taken the
    // name from the client's row.
    return QVariantMap{{"type", type},
                       {"sender_id", sender},
                       {"sender_name", sender},
                       {"receiver_type", "Other"},
                       {"sender_amount", amount},
                       {"sender_currency", currency},
                       {"status", status},
                       {"money_route", "Safe"}};
}

// Turns the form into one received by a client, with an amount and currency of its own. Sent and
// received sides may differ: 100 Dollar out and 9000 Afghani in is one transaction.
QVariantMap toClient(QVariantMap form, const QString &receiver, double amount,
                     const QString &currency)
{
    form.insert("receiver_id", receiver);
    form.insert("receiver_name", receiver);
    form.insert("receiver_type", "Client");
    form.insert("receiver_amount", amount);
    form.insert("receiver_currency", currency);
    return form;
}

// Replaces the "Safe" route set by tx(). With "InternalTransfer" a withdrawal to a client becomes
// a transfer with a leg for each side.
QVariantMap route(QVariantMap form, const QString &moneyRoute)
{
    form.insert("money_route", moneyRoute);
    return form;
}

} // namespace

class tst_OfflineStoreReads : public QObject
{
    Q_OBJECT
    std::unique_ptr<SignedInStore> m_store;
    // Ids given by the store in init(). They are new for each test and data row, so the static
    // tables can't contain them and use "A" and "B" instead.
    QString m_a;
    QString m_b;

    // Replaces the placeholders "A" and "B" by the clients' ids.
    QVariantMap withClients(QVariantMap form)
    {
        // A form without a receiver_id gives an invalid value here, which equals neither
        // placeholder, so the key is not added by accident.
        for (const char *key : {"sender_id", "receiver_id"}) {
            if (form.value(key) == "A")
                form.insert(key, m_a);
            else if (form.value(key) == "B")
                form.insert(key, m_b);
        }
        return form;
    }
    QString create(const QVariantMap &form)
    {
        // Waits until the store has recorded the form and returns the new transaction's id, which
        // the tests use for voiding and for comparing lists.
        return SignedInStore::wait(OfflineStore::createTransaction(withClients(form)))
            .value("id")
            .toString();
    }
    // The client's net balances from the balance list by their summary keys ("net_dollar").
    QVariantMap balanceRow(const QString &clientId)
    {
        for (const ClientBalanceRow &row : SignedInStore::wait(OfflineStore::clientBalances())) {
            if (row.clientId != clientId)
                continue;
            QVariantMap nets;
            // Uses the position in nets as the Currency value, so this relies on the enumerators
            // being numbered from 0 in the order of the array. The key then comes from
            // currencyBalanceKey(), which lets the list be compared with the summary's map.
            for (int c = 0; c < int(row.nets.size()); ++c)
                nets.insert(currencyBalanceKey(Currency(c)), row.net(Currency(c)));
            return nets;
        }
        return {};
    }
    void archiveOnlyPeriod(const QString &clientId)
    {
        // Touches all periods of the client whatever their status, so no active one is left
        // afterwards. The transactions themselves are not changed.
        m_store->execute("UPDATE client_account_period SET status = 'Archived' WHERE client_id = ?",
                         {clientId});
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and before each row of its data table, so the
    // cases never see one another's transactions.
    void init()
    {
        m_store = std::make_unique<SignedInStore>();
        m_a = m_store->addClient("Ahmad", "0700000001");
        m_b = m_store->addClient("Bashir", "0700000002");
    }
    // Runs after a failed check too, so the store is destroyed before the next init() builds
    // another.
    void cleanup() { m_store.reset(); }

    // Each case lists the forms to record, whether the first of them is voided, and the net
    // balances expected for A and B. A currency left out of an expected map must be exactly zero.
    void balanceRule_data()
    {
        QTest::addColumn<QList<QVariantMap>>("forms");
        QTest::addColumn<bool>("voidFirst");
        QTest::addColumn<QVariantMap>("netA");
        QTest::addColumn<QVariantMap>("netB");
        QTest::newRow("confirmed deposit")
            << QList<QVariantMap>{tx("Deposit", "A", 1000, "Afghani")} << false
            << QVariantMap{{"net_afghani", 1000.0}} << QVariantMap{};
        // Same form as the case above apart from its status, so the missing 1000 can come only
        // from "Pending".
        QTest::newRow("pending deposit counts nothing")
            << QList<QVariantMap>{tx("Deposit", "A", 1000, "Afghani", "Pending")} << false
            << QVariantMap{} << QVariantMap{};
        QTest::newRow("voided deposit counts nothing")
            << QList<QVariantMap>{tx("Deposit", "A", 1000, "Afghani")} << true << QVariantMap{}
            << QVariantMap{};
        QTest::newRow("withdrawal from A paid to B")
            << QList<QVariantMap>{toClient(tx("Withdrawal", "A", 200, "Dollar"), "B", 200,
                                           "Dollar")}
            << false << QVariantMap{{"net_dollar", -200.0}} << QVariantMap{{"net_dollar", 200.0}};
        // Each side is booked in its own currency: A loses 100 dollars, B gains 9000 afghani, and
        // neither gets an entry in the other's currency.
        QTest::newRow("transfer paid out in another currency")
            << QList<QVariantMap>{route(
                   toClient(tx("Withdrawal", "A", 100, "Dollar"), "B", 9000, "Afghani"),
                   "InternalTransfer")}
            << false << QVariantMap{{"net_dollar", -100.0}} << QVariantMap{{"net_afghani", 9000.0}};
        QTest::newRow("type in capitals still a deposit")
            << QList<QVariantMap>{tx("DEPOSIT", "A", 70, "Euro")} << false
            << QVariantMap{{"net_euro", 70.0}} << QVariantMap{};
        QTest::newRow("currency outside the seven counts nowhere")
            << QList<QVariantMap>{route(tx("Deposit", "A", 70, "Pound"), "External")} << false
            << QVariantMap{} << QVariantMap{};
        QTest::newRow("deposit by A received by B in rial")
            << QList<QVariantMap>{toClient(tx("Deposit", "A", 50, "Lira"), "B", 400, "Rial")}
            << false << QVariantMap{{"net_lira", 50.0}} << QVariantMap{{"net_rial", 400.0}};
        // When sender and receiver are the same client and the currency matches, the two sides are
        // not added up to 190. The received 90 stands and the sent 100 is dropped.
        QTest::newRow("own deposit received in the same currency counts once")
            << QList<QVariantMap>{toClient(tx("Deposit", "A", 100, "Dollar"), "A", 90, "Dollar")}
            << false << QVariantMap{{"net_dollar", 90.0}} << QVariantMap{};
        // With different currencies the two sides of an own deposit don't collide, so the 100
        // dollars and the 9000 afghani both remain.
        QTest::newRow("own deposit received in another currency counts both")
            << QList<QVariantMap>{toClient(tx("Deposit", "A", 100, "Dollar"), "A", 9000, "Afghani")}
            << false << QVariantMap{{"net_dollar", 100.0}, {"net_afghani", 9000.0}}
            << QVariantMap{};
        // 10 in and 4 out leave A with 6 kaldar. B's own deposit is in the same store and must not
        // leak into A's figures.
        QTest::newRow("several rows add up")
            << QList<QVariantMap>{tx("Deposit", "A", 10, "Kaldar"),
                                  tx("Withdrawal", "A", 4, "Kaldar"),
                                  tx("Deposit", "B", 3, "ChequeToman")}
            << false << QVariantMap{{"net_kaldar", 6.0}} << QVariantMap{{"net_cheque_toman", 3.0}};
    }
    // Records the forms in order, voids the first if asked, then compares two separate reads, the
    // balance list and the single client's summary, with the same expected figures. A change to
    // one of them alone makes this fail.
    void balanceRule()
    {
        QFETCH(QList<QVariantMap>, forms);
        QFETCH(bool, voidFirst);
        QFETCH(QVariantMap, netA);
        QFETCH(QVariantMap, netB);
        QStringList ids;
        for (const QVariantMap &form : forms)
            ids << create(form);
        if (voidFirst)
            SignedInStore::wait(OfflineStore::voidTransaction(ids.first()));

        // The structured binding names the client and the map expected for it, so A and B pass
        // through the same checks, including the client for whom nothing is expected.
        for (const auto &[client, expected] : {std::pair{m_a, netA}, std::pair{m_b, netB}}) {
            const QVariantMap listed = balanceRow(client);
            const QVariantMap summary =
                SignedInStore::wait(OfflineStore::clientBalanceSummary(client));
            for (const QString &key : kNetKeys) {
                const double want = expected.value(key, 0.0).toDouble();
                QCOMPARE(listed.value(key).toDouble(), want);
                QCOMPARE(summary.value(key).toDouble(), want);
            }
        }
    }

    // The figures for one currency are three: deposits, withdrawals and net. Seven currencies make
    // the 21 entries, and here 300 in and 120 out give a net of 180 rial.
    void summaryHasTwentyOneReals()
    {
        create(tx("Deposit", "A", 300, "Rial"));
        create(tx("Withdrawal", "A", 120, "Rial"));
        const QVariantMap summary = SignedInStore::wait(OfflineStore::clientBalanceSummary(m_a));
        QCOMPARE(summary.size(), 21);
        QCOMPARE(summary.value("total_deposits_rial").toDouble(), 300.0);
        QCOMPARE(summary.value("total_withdrawals_rial").toDouble(), 120.0);
        QCOMPARE(summary.value("net_rial").toDouble(), 180.0);
        // Currencies without movements must hold a real 0.0 too, not an integer or a null, because
        // the type is checked on every value.
        for (const QVariant &value : summary)
            QCOMPARE(value.typeId(), QMetaType::Double);
        // Any id answers, with zeros.
        const QVariantMap nobody = SignedInStore::wait(OfflineStore::clientBalanceSummary("none"));
        QCOMPARE(nobody.size(), 21);
        QCOMPARE(nobody.value("net_rial").toDouble(), 0.0);
    }

    // The names are chosen for the order: "Aaron" would come before "Ahmad" and "Zaher" after
    // "Bashir", so a leaked row would change the count and perhaps the first position as well.
    void balanceListCoversActiveClientsOnly()
    {
        const QString closed = m_store->addClient("Zaher", "0700000009");
        const QString deleted = m_store->addClient("Aaron", "0700000008");
        m_store->execute("UPDATE client SET lifecycle_state = 'Closed' WHERE client_id = ?",
                         {closed});
        m_store->execute("UPDATE client SET deleted_at = '2026-01-01T00:00:00.000Z' "
                         "WHERE client_id = ?",
                         {deleted});
        create(tx("Deposit", "A", 5, "Afghani"));
        const QList<ClientBalanceRow> rows = SignedInStore::wait(OfflineStore::clientBalances());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].fullName, "Ahmad");
        QCOMPARE(rows[1].fullName, "Bashir");
        QCOMPARE(rows[0].clientId, m_a);
        QCOMPARE(rows[0].phoneNumber, std::optional<QString>("0700000001"));
        QVERIFY(!rows[0].fatherName);
        // B has no transaction and still gets a row, with zero, so the list starts from the
        // clients and not from the totals.
        QCOMPARE(rows[0].net(Currency::Afghani), 5.0);
        QCOMPARE(rows[1].net(Currency::Afghani), 0.0);
    }

    // Each of the balance list's reads comes from one index holding every column it asks for,
    // in the list's order, or from the totals' own table: a sort or a row lookup would read and
    // decrypt pages of a long ledger that the list does not need.
    void balanceListReadsNeitherSortsNorLooksUpRows_data()
    {
        // The number is a position in balanceListStatements(), so reordering those statements
        // means changing this table too.
        QTest::addColumn<int>("statement");
        QTest::addColumn<QString>("source");
        QTest::newRow("active periods") << 0 << "COVERING INDEX client_account_period_status_idx";
        QTest::newRow("kept totals") << 1 << "SCAN TABLE client_balance_total";
        QTest::newRow("clients by name") << 2 << "COVERING INDEX client_balance_list_idx";
    }
    void balanceListReadsNeitherSortsNorLooksUpRows()
    {
        // Asks SQLite for the plan of one statement and checks its wording. The statement is not
        // run for its rows; it takes the workspace id as its one bound value.
        QFETCH(int, statement);
        QFETCH(QString, source);
        const QStringList statements = OfflineStore::balanceListStatements();
        QCOMPARE(statements.size(), 3);
        QStringList plan;
        for (const QVariantMap &step :
             m_store->query("EXPLAIN QUERY PLAN " + statements.at(statement), {"ws-1"}))
            plan << step.value("detail").toString();
        // One step means one table or index is read, with no join and no separate sort step.
        QCOMPARE(plan.size(), 1);
        // Later engines leave out the word TABLE.
        QVERIFY2(plan.first().contains(source) ||
                     plan.first().contains(QString(source).remove("TABLE ")),
                 qPrintable(plan.first()));
        // SQLite words a sort that no index can serve as the use of a temporary b-tree.
        QVERIFY2(!plan.first().contains("TEMP B-TREE"), qPrintable(plan.first()));
    }

    void archivedPeriodLeavesTheBalancesButNotTheStatement()
    {
        const QString id = create(tx("Deposit", "A", 1000, "Afghani"));
        // A is the receiver here, so the archived period has to cover rows where the client stands
        // on either side.
        const QString received =
            create(toClient(tx("Deposit", "B", 1, "Afghani"), "A", 1, "Afghani"));
        archiveOnlyPeriod(m_a);
        QCOMPARE(balanceRow(m_a).value("net_afghani").toDouble(), 0.0);
        QCOMPARE(SignedInStore::wait(OfflineStore::clientBalanceSummary(m_a))
                     .value("net_afghani")
                     .toDouble(),
                 0.0);
        // Without a scope argument the statement covers the active period, which A no longer has,
        // so it is empty. The same two rows must come back under the archived scope and again
        // under all, once each.
        QVERIFY(SignedInStore::wait(OfflineStore::clientTransactions(m_a, 0)).isEmpty());
        const auto archived = SignedInStore::wait(
            OfflineStore::clientTransactions(m_a, 0, AccountingPeriodScope::archived));
        QCOMPARE(archived.size(), 2);
        const auto all = SignedInStore::wait(
            OfflineStore::clientTransactions(m_a, 0, AccountingPeriodScope::all));
        QCOMPARE(all.size(), 2);
        // Both lists are sorted before they are compared, so this test says nothing about the
        // order of the rows; the paging tests below do.
        QStringList ids{all[0].value("id").toString(), all[1].value("id").toString()};
        ids.sort();
        QStringList expected{id, received};
        expected.sort();
        QCOMPARE(ids, expected);
        // B's row still counts in B's active period.
        QCOMPARE(SignedInStore::wait(OfflineStore::clientTransactions(m_b, 0)).size(), 1);
    }

    // One transfer from A to B gives B a single row, the receiver's leg. On that leg the names are
    // turned round: the client whose statement it is stands as sender and the other side as
    // receiver.
    void scopeAllSkipsTheSenderLegOfTransfersToTheClient()
    {
        create(route(toClient(tx("Withdrawal", "A", 100, "Dollar"), "B", 100, "Dollar"),
                     "InternalTransfer"));
        const auto rows = SignedInStore::wait(
            OfflineStore::clientTransactions(m_b, 0, AccountingPeriodScope::all));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value("transfer_leg").toString(), "Receiver");
        QCOMPARE(rows[0].value("sender_name").toString(), "Bashir");
        QCOMPARE(rows[0].value("receiver_name").toString(), "Ahmad");
    }

    void pagesFollowTheDate()
    {
        // 205 rows dated one minute apart: offset 100 gives the 101st to the 200th newest.
        const QDateTime first(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        auto db = m_store->database().open();
        // Filled oldest first, then reversed after the loop, so that an index in the list equals
        // the offset of the row in the store's newest-first order.
        QStringList dates;
        for (int i = 0; i < 205; ++i) {
            // The ids are filled in here, outside the job, so the job carries a finished copy of
            // the form and does not need this object.
            QVariantMap form = withClients(tx("Deposit", "A", i + 1, "Afghani"));
            form.insert("date_time", first.addSecs(60 * i).toString(Qt::ISODate));
            dates << IsoDateTime::toUtcStamp(first.addSecs(60 * i));
            auto job = [form](Db &d) {
                return OfflineStore::createTransactionInDatabase(d, "device-1", form, "ws-1");
            };
            SignedInStore::wait(db->withDb(std::move(job)));
        }
        std::reverse(dates.begin(), dates.end());
        const auto page = SignedInStore::wait(OfflineStore::clientTransactions(m_a, 100));
        QCOMPARE(page.size(), 100);
        QCOMPARE(page.first().value("date_time").toString(), dates[100]);
        QCOMPARE(page.last().value("date_time").toString(), dates[199]);
        // Rows 0 to 199 fill two pages of 100, which leaves 5 for the last. The full transaction
        // list is not cut to such a page.
        QCOMPARE(SignedInStore::wait(OfflineStore::clientTransactions(m_a, 200)).size(), 5);
        QCOMPARE(SignedInStore::wait(OfflineStore::transactions()).size(), 205);
    }

    // Rows of one date (opening balances, a transfer's legs) must still page as one fixed
    // list: the latest recorded first, so small pages walked to the end give every row once.
    void pagesOfTiedDatesNeitherRepeatNorSkip_data()
    {
        QTest::addColumn<int>("scope");
        QTest::newRow("current period") << int(AccountingPeriodScope::current);
        QTest::newRow("all periods") << int(AccountingPeriodScope::all);
    }
    void pagesOfTiedDatesNeitherRepeatNorSkip()
    {
        QFETCH(int, scope);
        auto db = m_store->database().open();
        QStringList created;
        // 23 rows in pages of 3 give seven full pages and a last one of 2, so the walk also
        // crosses the end of the list.
        for (int i = 0; i < 23; ++i) {
            QVariantMap form =
                withClients(tx(i % 2 ? "Deposit" : "Withdrawal", "A", i + 1, "Afghani"));
            form.insert("date_time", "2026-01-01T00:00:00.000Z");
            // Prepending keeps the latest recorded first, the order the walk must return. The
            // clock moves on after each row, so the recording times differ although the
            // transaction dates are equal.
            created.prepend(create(form));
            m_store->clock().advance(1000);
        }
        const QString client = m_a;
        auto walk = [=](Db &d) {
            QStringList seen;
            // The loop has no bound of its own and stops at the first page shorter than 3. If the
            // row count were a multiple of 3, that would be an empty page.
            for (int offset = 0;; offset += 3) {
                const QList<QVariantMap> page = OfflineStore::clientTransactionsInDatabase(
                    client, d, 3, offset, AccountingPeriodScope(scope), "ws-1");
                for (const QVariantMap &row : page)
                    seen << row.value("tx_id").toString();
                if (page.size() < 3)
                    return seen;
            }
        };
        QCOMPARE(SignedInStore::wait(db->read(std::move(walk))), created);
    }

    // Pins both ends of the allowed range: 1 and 500 pass, 0 and 501 do not. An offset of 7 on a
    // client without transactions is past the end and still valid.
    void pageLimitsAreChecked_data()
    {
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("valid");
        QTest::newRow("page of 0") << 0 << 0 << false;
        QTest::newRow("page of 501") << 501 << 0 << false;
        QTest::newRow("negative offset") << 10 << -1 << false;
        QTest::newRow("page of 500") << 500 << 0 << true;
        QTest::newRow("page of 1") << 1 << 7 << true;
    }
    void pageLimitsAreChecked()
    {
        QFETCH(int, pageSize);
        QFETCH(int, offset);
        QFETCH(bool, valid);
        auto db = m_store->database().open();
        const QString client = m_a;
        // The exception is caught inside the job and returned as text, so the accepted and the
        // refused case have the same result type. An empty string means the call was accepted.
        auto job = [=](Db &d) {
            try {
                OfflineStore::clientTransactionsInDatabase(client, d, pageSize, offset,
                                                           AccountingPeriodScope::current, "ws-1");
                return QString();
            } catch (const std::invalid_argument &e) {
                return QString::fromUtf8(e.what());
            }
        };
        const QString error = SignedInStore::wait(db->read(std::move(job)));
        QCOMPARE(error, valid ? QString() : QString("Invalid local transaction page."));
    }

    // No room left on the disk: the refresh of the workspace row's stamp that every call makes
    // fails, but the file is readable and the balances must still show. A workspace without
    // its row cannot work at all, so that failure stays.
    void fullDiskLeavesReadsWorking()
    {
        create(tx("Deposit", "A", 250, "Dollar"));
        // A copy of the row before the clock moves. Comparing it again after the reads shows that
        // the refresh really failed, and that the reads succeeded in spite of it.
        const QVariantMap before = m_store->query("SELECT * FROM workspace;").first();
        // The refresh is made to need room, then any growth of the file fails as a full disk
        // does (the trigger first: its own schema row may need a page).
        m_store->execute("CREATE TRIGGER fill_disk BEFORE UPDATE ON workspace BEGIN INSERT INTO "
                         "poc (note, created_at) VALUES (hex(randomblob(200000)), 'x'); END;");
        const qint64 pages = m_store->query("PRAGMA page_count;").first().first().toLongLong();
        m_store->execute(QString("PRAGMA max_page_count = %1;").arg(pages));
        m_store->clock().advance(60000);

        QCOMPARE(balanceRow(m_a).value("net_dollar").toDouble(), 250.0);
        QCOMPARE(SignedInStore::wait(OfflineStore::clients()).size(), 2);
        QCOMPARE(m_store->query("SELECT * FROM workspace;").first(), before);

        m_store->signIn("ws-2", "0700000099");
        bool refused = false;
        try {
            SignedInStore::wait(OfflineStore::clients());
        } catch (const SqlError &error) {
            // 13 is SQLITE_FULL, so another kind of SQL error would not satisfy this check.
            refused = error.primaryCode() == 13;
        }
        QVERIFY(refused);
    }

    void transactionListJoinsNamesAndSkipsRemovedRows()
    {
        const QString kept =
            create(toClient(tx("Withdrawal", "A", 200, "Dollar"), "B", 200, "Dollar"));
        const QString voided = create(tx("Deposit", "B", 1, "Afghani"));
        SignedInStore::wait(OfflineStore::voidTransaction(voided));
        // The father's name is set after the transaction was recorded, so finding "Karim" in the
        // list shows that names are looked up at reading time.
        m_store->execute("UPDATE client SET father_name = 'Karim', deleted_at = "
                         "'2026-01-01T00:00:00.000Z' WHERE client_id = ?",
                         {m_a});
        const auto rows = SignedInStore::wait(OfflineStore::transactions());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value("id").toString(), kept);
        // A deleted client still lends its names.
        QCOMPARE(rows[0].value("sender_name").toString(), "Ahmad");
        QCOMPARE(rows[0].value("sender_father_name").toString(), "Karim");
        QCOMPARE(rows[0].value("receiver_name").toString(), "Bashir");
        QVERIFY(rows[0].value("receiver_father_name").isNull());
    }

    // A closed client leaves the list but can still be fetched by id; a deleted one can't be
    // fetched either.
    void clientsAndClient()
    {
        const QString closed = m_store->addClient("Closed one", "0700000007");
        m_store->execute("UPDATE client SET lifecycle_state = 'Closed' WHERE client_id = ?",
                         {closed});
        const auto listed = SignedInStore::wait(OfflineStore::clients());
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed[0].value("id").toString(), m_a);
        const auto found = SignedInStore::wait(OfflineStore::client(closed));
        QVERIFY(found.has_value());
        QCOMPARE(found->value("id").toString(), closed);
        m_store->execute("UPDATE client SET deleted_at = '2026-01-01T00:00:00.000Z' "
                         "WHERE client_id = ?",
                         {closed});
        QVERIFY(!SignedInStore::wait(OfflineStore::client(closed)).has_value());
        // Another workspace's client is not found.
        m_store->signIn("ws-2", "0799999999");
        QVERIFY(!SignedInStore::wait(OfflineStore::client(m_a)).has_value());
        QVERIFY(SignedInStore::wait(OfflineStore::clients()).isEmpty());
    }

    // A client without transactions still has a dashboard, filled with zeros and an empty list. A
    // closed or deleted client has none at all, which is a missing value and not an empty map.
    void dashboard()
    {
        const auto empty = SignedInStore::wait(OfflineStore::clientDashboard(m_a));
        QVERIFY(empty.has_value());
        const QVariantMap zero = empty->value("summary").toMap();
        QCOMPARE(zero.size(), 6);
        for (const QVariant &value : zero)
            QCOMPARE(value.toDouble(), 0.0);
        QVERIFY(empty->value("recent_transactions").toList().isEmpty());

        for (int i = 0; i < 6; ++i)
            create(tx("Deposit", "A", 10, "Afghani"));
        // Of the seven rows now recorded, the recent list shows 5, while the totals take in all:
        // six deposits of 10 make 60, and the rial net is 0 - 3 = -3.
        create(tx("Withdrawal", "A", 3, "Rial"));
        const auto filled = SignedInStore::wait(OfflineStore::clientDashboard(m_a));
        const QVariantMap summary = filled->value("summary").toMap();
        QCOMPARE(summary.value("total_received_afghani").toDouble(), 60.0);
        QCOMPARE(summary.value("total_sent_rial").toDouble(), 3.0);
        QCOMPARE(summary.value("net_rial").toDouble(), -3.0);
        QCOMPARE(summary.value("net_afghani").toDouble(), 60.0);
        QCOMPARE(filled->value("recent_transactions").toList().size(), 5);

        m_store->execute("UPDATE client SET lifecycle_state = 'Closed' WHERE client_id = ?", {m_b});
        QVERIFY(!SignedInStore::wait(OfflineStore::clientDashboard(m_b)).has_value());
        m_store->execute("UPDATE client SET deleted_at = '2026-01-01T00:00:00.000Z' "
                         "WHERE client_id = ?",
                         {m_a});
        QVERIFY(!SignedInStore::wait(OfflineStore::clientDashboard(m_a)).has_value());
    }
};

// Runs the tests with an event loop but without a GUI. The moc include below is needed because a
// class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(tst_OfflineStoreReads)
#include "tst_offline_store_reads.moc"
