/*
 * Checks how a client gets an account period and how transactions are linked to it, working
 * directly on in-memory databases. Three tests start from ledger(), which holds workspace 'w' with
 * clients a and b, and the last builds a bare schema by hand. Each test calls the service's static
 * functions and then reads the tables back, through SQL, links() or a full dump. In the linking
 * test a transaction row is stored first and associated second, inside one database transaction.
 */
#include "ledger/client_account_period_service.h"
#include "local/db.h"
#include "support/db_dump.h"
#include "support/test_database.h"

#include <QTest>

namespace {

const QString kWs = QStringLiteral("w");

// Clients a and b are inserted without current_period_id, so the service has to choose the period
// itself unless a test sets that column first.
std::unique_ptr<Db> ledger()
{
    auto db = TestDatabase::memoryDb();
    db->executeScript(
        "INSERT INTO workspace VALUES ('w', NULL, NULL, 'x', 'x');"
        "INSERT INTO client (client_id, ws_id, full_name, created_at, updated_at) VALUES"
        " ('a', 'w', 'A', 'x', 'x'), ('b', 'w', 'B', 'x', 'x');");
    return db;
}

// Fields a test leaves out are bound as null, apart from created_at, which falls back to a fixed
// time. The rows differ in their parties, time and transfer group; type, amount and status stay
// the same.
void addTransaction(Db &db, const QVariantMap &row)
{
    db.execute(
        "INSERT INTO \"transaction\" (tx_id, ws_id, date_time, type, sender_id, receiver_id, "
        "receiver_type, sender_amount, sender_currency, commission_amount, status, "
        "created_at, updated_at, transfer_group_id) VALUES (:tx_id, 'w', 'x', 'Deposit', "
        ":sender_id, :receiver_id, 'Client', 1, 'Afghani', 0, 'Pending', :created_at, 'x', "
        ":transfer_group_id);",
        QVariantMap{{"tx_id", row.value("tx_id")},
                    {"sender_id", row.value("sender_id")},
                    {"receiver_id", row.value("receiver_id")},
                    {"created_at", row.value("created_at", "2026-01-01T00:00:00.000Z")},
                    {"transfer_group_id", row.value("transfer_group_id")}});
}

// Joins a link into one "association@period" text and sorts by id, so the whole table compares
// against a plain list whatever the insertion order.
QStringList links(Db &db)
{
    QStringList ids;
    for (const auto &row :
         db.query("SELECT association_id, period_id FROM transaction_client_period "
                  "ORDER BY association_id;"))
        ids << row.value("association_id").toString() + "@" + row.value("period_id").toString();
    return ids;
}

} // namespace

class tst_ClientAccountPeriodService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newClientGetsItsInitialPeriodOnce()
    {
        auto db = ledger();
        // The time passed in becomes opened_at, and the same call points the client row at the new
        // period.
        ClientAccountPeriodService::ensureClientPeriod(*db, "a", "2026-02-02T00:00:00.000Z", kWs);
        const auto period = db->queryOne("SELECT * FROM client_account_period;");
        QVERIFY(period);
        QCOMPARE(period->value("period_id").toString(), QString("period:a:initial"));
        QCOMPARE(period->value("status").toString(), QString("Active"));
        QCOMPARE(period->value("opened_at").toString(), QString("2026-02-02T00:00:00.000Z"));
        QCOMPARE(period->value("closing_balances").toString(), QString("{}"));
        QCOMPARE(period->value("rev"), QVariant(1LL));
        QCOMPARE(
            db->scalar("SELECT current_period_id FROM client WHERE client_id = 'a';").toString(),
            QString("period:a:initial"));

        const QString before = DbDump::dump(*db);
        // Three calls that must change nothing: a already has its period, so the later time does
        // not replace opened_at; "missing" has no client row; and a does not belong to "other-ws".
        ClientAccountPeriodService::ensureClientPeriod(*db, "a", "2026-03-03T00:00:00.000Z", kWs);
        ClientAccountPeriodService::ensureClientPeriod(*db, "missing", "x", kWs);
        ClientAccountPeriodService::ensureClientPeriod(*db, "a", "x", "other-ws");
        QCOMPARE(DbDump::dump(*db), before);
    }

    void currentPeriodIsKeptOrCreated()
    {
        auto db = ledger();
        // Client a points at an existing archived period, while b points at an id with no row
        // behind it.
        db->executeScript(
            "INSERT INTO client_account_period (period_id, ws_id, client_id, status, opened_at, "
            "created_at, updated_at) VALUES ('p-arch', 'w', 'a', 'Archived', 'x', 'x', 'x');"
            "UPDATE client SET current_period_id = 'p-arch' WHERE client_id = 'a';"
            "UPDATE client SET current_period_id = 'p-new' WHERE client_id = 'b';");
        // The archived period is neither reopened nor replaced for a. For b the row is created
        // under the id the client already holds, p-new, instead of period:b:initial.
        ClientAccountPeriodService::ensureClientPeriod(*db, "a", "t", kWs);
        ClientAccountPeriodService::ensureClientPeriod(*db, "b", "t", kWs);
        QCOMPARE(db->scalar("SELECT status FROM client_account_period WHERE period_id = 'p-arch';")
                     .toString(),
                 QString("Archived"));
        QCOMPARE(db->scalar("SELECT status FROM client_account_period WHERE period_id = 'p-new';")
                     .toString(),
                 QString("Active"));
        QCOMPARE(db->scalar("SELECT count(*) FROM client_account_period;").toLongLong(), 2);
    }

    void transactionsLinkToTheirClientsPeriods()
    {
        auto db = ledger();
        db->execute("INSERT INTO client (client_id, ws_id, full_name, created_at, updated_at) "
                    "VALUES ('c', 'w', 'C', 'x', 'x');");
        // c points at a period that cannot be created: it already has another active one.
        db->executeScript(
            "INSERT INTO client_account_period (period_id, ws_id, client_id, status, opened_at, "
            "created_at, updated_at) VALUES ('p-c', 'w', 'c', 'Active', 'x', 'x', 'x');"
            "UPDATE client SET current_period_id = 'p-gone' WHERE client_id = 'c';");
        // t1 gives two links, one for each party. t2 has the same client on both sides and gives
        // just the Primary one; t3 has no receiver; t4 belongs to a transfer group, so its
        // receiver gets no link; t5's sender is not a client; t6's sender c has no usable period.
        // That makes 2 + 1 + 1 + 1 + 1 + 1 = 7.
        const QList<QVariantMap> rows = {
            {{"tx_id", "t1"},
             {"sender_id", "a"},
             {"receiver_id", "b"},
             {"created_at", "2026-01-05T00:00:00.000Z"}},
            {{"tx_id", "t2"}, {"sender_id", "a"}, {"receiver_id", "a"}},
            {{"tx_id", "t3"}, {"sender_id", "a"}, {"receiver_id", QVariant()}},
            {{"tx_id", "t4"}, {"sender_id", "a"}, {"receiver_id", "b"}, {"transfer_group_id", "g"}},
            {{"tx_id", "t5"}, {"sender_id", "stranger"}, {"receiver_id", "b"}},
            {{"tx_id", "t6"}, {"sender_id", "c"}, {"receiver_id", "b"}},
        };
        db->transaction([&](Db &t) {
            for (const QVariantMap &row : rows) {
                addTransaction(t, row);
                ClientAccountPeriodService::associateTransaction(t, row, kWs);
            }
        });
        QCOMPARE(
            links(*db),
            QStringList(
                {"assoc:t1:a:Primary@period:a:initial", "assoc:t1:b:Counterparty@period:b:initial",
                 "assoc:t2:a:Primary@period:a:initial", "assoc:t3:a:Primary@period:a:initial",
                 "assoc:t4:a:Primary@period:a:initial", "assoc:t5:b:Counterparty@period:b:initial",
                 "assoc:t6:b:Counterparty@period:b:initial"}));
        // The link takes its time from the transaction row, not from the moment of linking.
        QCOMPARE(db->scalar("SELECT created_at FROM transaction_client_period WHERE tx_id = 't1' "
                            "AND role = 'Primary';")
                     .toString(),
                 QString("2026-01-05T00:00:00.000Z"));

        // Relinking after the client's period changed inserts nothing.
        db->execute(
            "UPDATE client SET current_period_id = 'period:a:second' WHERE client_id = 'a';");
        // The association id names the transaction, the client and the role but not the period, so
        // linking t1 again meets the ids already stored and the old period stays.
        ClientAccountPeriodService::associateTransaction(*db, rows.first(), kWs);
        QCOMPARE(links(*db).first(), QString("assoc:t1:a:Primary@period:a:initial"));
        QCOMPARE(links(*db).size(), 7);
    }

    void filesWithoutPeriodTablesAreLeftAlone()
    {
        auto db = Db::open(":memory:");
        // This client table has no current_period_id column and no period tables beside it, so a
        // query that took them for granted would throw and fail the test.
        db->executeScript("CREATE TABLE client (client_id TEXT, ws_id TEXT);"
                          "INSERT INTO client VALUES ('a', 'w');");
        ClientAccountPeriodService::ensureClientPeriod(*db, "a", "t", kWs);
        ClientAccountPeriodService::associateTransaction(*db, {{"tx_id", "t"}, {"sender_id", "a"}},
                                                         kWs);
        QVERIFY(!db->tableExists("client_account_period"));
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included below for the
// Q_OBJECT code to be built.
QTEST_GUILESS_MAIN(tst_ClientAccountPeriodService)
#include "tst_client_account_period_service.moc"
