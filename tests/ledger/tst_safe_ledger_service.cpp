/*
 * Checks how a transaction row turns into entries of a workspace's safe, and how those entries add
 * up to balances. Each test seeds workspace w, passes hand-built rows to reconcileTransaction()
 * and reads safe_entry and safe_account back with SQL. A row can own a cash entry and a commission
 * entry, with ids derived from its tx_id, so reconciling the same row again changes those entries
 * instead of adding more. Several tests therefore edit one row, raise its updated_at and reconcile
 * again, and the order of these calls matters.
 */
#include "ledger/safe_ledger_service.h"
#include "local/db.h"
#include "support/test_database.h"

#include <QTest>

namespace {

const QString kWs = QStringLiteral("w");

QVariantMap txRow(const QString &route, const QString &type, const QString &status,
                  double senderAmount, const QString &senderCurrency,
                  const QVariant &receiverAmount, const QVariant &receiverCurrency,
                  double commission, const QString &leg, bool removed)
{
    QVariantMap row{{"tx_id", "t1"},
                    {"ws_id", kWs},
                    {"type", type},
                    {"status", status},
                    {"sender_amount", senderAmount},
                    {"sender_currency", senderCurrency},
                    {"receiver_amount", receiverAmount},
                    {"receiver_currency", receiverCurrency},
                    {"commission_amount", commission},
                    {"created_at", "2026-03-01T10:00:00.000Z"},
                    {"updated_at", "2026-03-01T10:00:00.000Z"}};
    // An empty route leaves the key out altogether, which is how the legacy test gets a row with
    // no money_route; the leg is treated the same way.
    if (!route.isEmpty())
        row.insert("money_route", route);
    if (!leg.isEmpty())
        row.insert("transfer_leg", leg);
    if (removed)
        row.insert("voided_at", "2026-03-01T11:00:00.000Z");
    return row;
}

// "In 500 Dollar Confirmed" for a live entry, "-" for none or a voided one.
QString describe(Db &db, const QString &entryId)
{
    const auto row = db.queryOne("SELECT direction, amount, currency, status, voided_at FROM "
                                 "safe_entry WHERE entry_id = ?;",
                                 QVariantList{entryId});
    // SQL NULL comes back as an invalid QVariant, so isValid() is true just for an entry that has
    // a void time. Missing and voided entries look alike here; tests that must tell them apart
    // query safe_entry themselves.
    if (!row || row->value("voided_at").isValid())
        return "-";
    return QStringLiteral("%1 %2 %3 %4")
        .arg(row->value("direction").toString())
        .arg(row->value("amount").toDouble())
        .arg(row->value("currency").toString(), row->value("status").toString());
}

void seedWorkspace(Db &db)
{
    db.execute("INSERT INTO workspace VALUES ('w', NULL, NULL, 'x', 'x');");
}

} // namespace

class tst_SafeLedgerService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reconcileDerivesTheAutomaticEntries_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("commission");
        const QVariant none;
        // The commission is booked in Afghani although the deposit is in Dollar: 500 Dollar and
        // 100 Afghani come in as two entries.
        QTest::newRow("confirmed safe deposit with commission")
            << txRow("Safe", "Deposit", "Confirmed", 500, "Dollar", none, none, 100, {}, false)
            << "In 500 Dollar Confirmed"
            << "In 100 Afghani Confirmed";
        // A withdrawal takes out what the receiver is paid: the sender side says 1000 Afghani, the
        // receiver side 10 Dollar, and 10 Dollar leaves the safe.
        QTest::newRow("safe withdrawal paid in the receiving currency")
            << txRow("Safe", "Withdrawal", "Confirmed", 1000, "Afghani", 10, "Dollar", 0, {}, false)
            << "Out 10 Dollar Confirmed"
            << "-";
        // A receiver amount of 0 counts as not given, and then the currency goes back to the
        // sender's as well: 1000 Afghani, not 1000 Dollar.
        QTest::newRow("safe withdrawal with receiver amount 0")
            << txRow("Safe", "Withdrawal", "Confirmed", 1000, "Afghani", 0, "Dollar", 0, {}, false)
            << "Out 1000 Afghani Confirmed"
            << "-";
        QTest::newRow("safe withdrawal without receiver amount")
            << txRow("Safe", "Withdrawal", "Pending", 70, "Euro", none, "Dollar", 0, {}, false)
            << "Out 70 Euro Pending"
            << "-";
        // Amount and currency fall back separately here: the text 25 is read as a number and used,
        // while the blank currency gives way to the sender's Kaldar.
        QTest::newRow("receiver amount as text, blank receiver currency")
            << txRow("Safe", "Withdrawal", "Confirmed", 1000, "Kaldar", "25", " ", 0, {}, false)
            << "Out 25 Kaldar Confirmed"
            << "-";
        QTest::newRow("external keeps only its commission")
            << txRow("External", "Deposit", "Confirmed", 300, "Dollar", none, none, 50, {}, false)
            << "-"
            << "In 50 Afghani Confirmed";
        QTest::newRow("internal transfer sender leg books the commission")
            << txRow("InternalTransfer", "Withdrawal", "Confirmed", 300, "Dollar", none, none, 20,
                     "Sender", false)
            << "-"
            << "In 20 Afghani Confirmed";
        // Both legs carry the commission of 20, and the sender leg above has booked it; booking it
        // here too would count 40 for one transfer.
        QTest::newRow("internal transfer receiver leg books none")
            << txRow("InternalTransfer", "Deposit", "Confirmed", 300, "Dollar", none, none, 20,
                     "Receiver", false)
            << "-"
            << "-";
        QTest::newRow("pending deposit gives pending entries")
            << txRow("Safe", "Deposit", "Pending", 5, "Lira", none, none, 1, {}, false)
            << "In 5 Lira Pending"
            << "In 1 Afghani Pending";
        QTest::newRow("voided transaction keeps no live entry")
            << txRow("Safe", "Deposit", "Confirmed", 500, "Dollar", none, none, 100, {}, true)
            << "-"
            << "-";
        QVariantMap textCommission =
            txRow("Safe", "Deposit", "Confirmed", 1, "ChequeToman", none, none, 0, {}, false);
        textCommission.insert("commission_amount", "12.5");
        QTest::newRow("commission as text") << textCommission << "In 1 ChequeToman Confirmed"
                                            << "In 12.5 Afghani Confirmed";
    }
    void reconcileDerivesTheAutomaticEntries()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, cash);
        QFETCH(QString, commission);
        auto db = TestDatabase::memoryDb();
        seedWorkspace(*db);
        db->transaction([&](Db &t) { SafeLedgerService::reconcileTransaction(t, row, kWs); });
        QCOMPARE(describe(*db, "tx:t1:cash"), cash);
        QCOMPARE(describe(*db, "tx:t1:commission"), commission);
        // Checked for every data row, also those that expect two dashes: the receiver-leg and
        // voided rows must create the account too. Its id is safe: followed by the workspace id.
        QCOMPARE(db->scalar("SELECT display_name FROM safe_account WHERE safe_id = 'safe:w';")
                     .toString(),
                 QString::fromUtf8("صندوق"));
    }

    // Follows one cash entry through four reconciles: created on Safe, voided on External, left
    // alone on a second External pass, revived on Safe. The entry id stays tx:t1:cash throughout,
    // so the row is reused rather than replaced.
    void editingOutOfTheSafeAndBackRevivesTheEntry()
    {
        auto db = TestDatabase::memoryDb();
        seedWorkspace(*db);
        QVariantMap row =
            txRow("Safe", "Deposit", "Confirmed", 500, "Dollar", {}, {}, 0, {}, false);
        SafeLedgerService::reconcileTransaction(*db, row, kWs);
        row["money_route"] = "External";
        row["updated_at"] = "2026-03-02T00:00:00.000Z";
        SafeLedgerService::reconcileTransaction(*db, row, kWs);
        auto entry = db->queryOne("SELECT * FROM safe_entry WHERE entry_id = 'tx:t1:cash';");
        QCOMPARE(entry->value("voided_at").toString(), QString("2026-03-02T00:00:00.000Z"));
        QCOMPARE(entry->value("deleted_at").toString(), QString("2026-03-02T00:00:00.000Z"));

        // Voiding again leaves the voided entry untouched.
        row["updated_at"] = "2026-03-03T00:00:00.000Z";
        SafeLedgerService::reconcileTransaction(*db, row, kWs);
        QCOMPARE(db->scalar("SELECT voided_at FROM safe_entry WHERE entry_id = 'tx:t1:cash';")
                     .toString(),
                 QString("2026-03-02T00:00:00.000Z"));

        row["money_route"] = "Safe";
        row["updated_at"] = "2026-03-04T00:00:00.000Z";
        SafeLedgerService::reconcileTransaction(*db, row, kWs);
        entry = db->queryOne("SELECT * FROM safe_entry WHERE entry_id = 'tx:t1:cash';");
        QVERIFY(!entry->value("voided_at").isValid());
        QVERIFY(!entry->value("deleted_at").isValid());
        // Creating, voiding, a repeated void and reviving leave rev at 2; a step that raised it
        // once more would fail here.
        QCOMPARE(entry->value("rev"), QVariant(2LL));
        QCOMPARE(entry->value("created_at").toString(), QString("2026-03-01T10:00:00.000Z"));
        QCOMPARE(entry->value("updated_at").toString(), QString("2026-03-04T00:00:00.000Z"));
        QCOMPARE(entry->value("source_tx_id").toString(), QString("t1"));
        QCOMPARE(entry->value("kind").toString(), QString("Transaction"));
    }

    // A row without money_route is treated as legacy: it gets no entries, not even for its
    // commission of 10, and it does not bring the safe account into being. Entries from an earlier
    // reconcile on the Safe route are voided.
    void legacyRouteVoidsAndCreatesNoAccount()
    {
        auto db = TestDatabase::memoryDb();
        seedWorkspace(*db);
        QVariantMap row = txRow({}, "Deposit", "Confirmed", 500, "Dollar", {}, {}, 10, {}, false);
        SafeLedgerService::reconcileTransaction(*db, row, kWs);
        QCOMPARE(db->scalar("SELECT count(*) FROM safe_account;").toLongLong(), 0);
        QCOMPARE(db->scalar("SELECT count(*) FROM safe_entry;").toLongLong(), 0);

        // A transaction that falls back to the legacy route loses both live entries.
        QVariantMap safe = row;
        safe["tx_id"] = "t2";
        safe["money_route"] = "Safe";
        SafeLedgerService::reconcileTransaction(*db, safe, kWs);
        QCOMPARE(describe(*db, "tx:t2:cash"), QString("In 500 Dollar Confirmed"));
        QCOMPARE(describe(*db, "tx:t2:commission"), QString("In 10 Afghani Confirmed"));
        safe.remove("money_route");
        safe["updated_at"] = "2026-03-02T00:00:00.000Z";
        SafeLedgerService::reconcileTransaction(*db, safe, kWs);
        QCOMPARE(describe(*db, "tx:t2:cash"), QString("-"));
        QCOMPARE(describe(*db, "tx:t2:commission"), QString("-"));
        // Both entries carry the updated_at of the row that dropped the route. They stay in the
        // table and are counted here, where describe() could not tell them from missing ones.
        QCOMPARE(db->scalar("SELECT count(*) FROM safe_entry WHERE voided_at = ?;",
                            {"2026-03-02T00:00:00.000Z"})
                     .toLongLong(),
                 2);

        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 SafeLedgerService::reconcileTransaction(*db, QVariantMap(), kWs));
        // A plain try block is used to compare the text, which the macro above does not look at.
        // An empty tx_id is refused just like a missing one.
        try {
            SafeLedgerService::reconcileTransaction(*db, QVariantMap{{"tx_id", ""}}, kWs);
            QFAIL("an empty tx_id was accepted");
        } catch (const std::invalid_argument &e) {
            QCOMPARE(QString(e.what()), QString("Transaction must contain tx_id."));
        }
    }

    void balancesCountConfirmedLiveEntriesOnly()
    {
        auto db = TestDatabase::memoryDb();
        seedWorkspace(*db);
        QVariantMap empty = SafeLedgerService::balancesInDatabase(*db, kWs);
        // Before any entry exists the map already holds seven currencies at 0.0, so a currency
        // without entries reads as zero and not as an invalid value.
        QCOMPARE(empty.size(), 7);
        for (const QVariant &v : empty)
            QCOMPARE(v, QVariant(0.0));

        auto deposit = txRow("Safe", "Deposit", "Confirmed", 500, "Dollar", {}, {}, 100, {}, false);
        SafeLedgerService::reconcileTransaction(*db, deposit, kWs);
        auto withdrawal = deposit;
        withdrawal["tx_id"] = "t2";
        withdrawal["type"] = "Withdrawal";
        withdrawal["sender_amount"] = 120.5;
        withdrawal["commission_amount"] = 0;
        SafeLedgerService::reconcileTransaction(*db, withdrawal, kWs);
        auto pending = deposit;
        pending["tx_id"] = "t3";
        pending["status"] = "Pending";
        SafeLedgerService::reconcileTransaction(*db, pending, kWs);

        QVariantMap balances = SafeLedgerService::balancesInDatabase(*db, kWs);
        // 500 in from t1 less 120.5 out from t2 gives 379.5; the pending 500 of t3 is left out.
        QCOMPARE(balances.value("Dollar"), QVariant(379.5));
        QCOMPARE(balances.value("Afghani"), QVariant(100.0));
        QCOMPARE(balances.value("Euro"), QVariant(0.0));
        QCOMPARE(SafeLedgerService::balancesInDatabase(*db, "other").value("Dollar"),
                 QVariant(0.0));

        pending["status"] = "Confirmed";
        pending["updated_at"] = "2026-03-05T00:00:00.000Z";
        SafeLedgerService::reconcileTransaction(*db, pending, kWs);
        // Confirming t3 adds its 500 to the earlier 379.5, which gives 879.5.
        QCOMPARE(SafeLedgerService::balancesInDatabase(*db, kWs).value("Dollar"), QVariant(879.5));
    }
};

QTEST_GUILESS_MAIN(tst_SafeLedgerService)
#include "tst_safe_ledger_service.moc"
