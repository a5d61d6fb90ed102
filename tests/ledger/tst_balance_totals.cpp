// The maintained balance totals against the sums over the rows themselves, after every kind of
// write: each total of a period, client and currency must equal what a GROUP BY over the
// transactions and their links gives, in whatever way the rows were written.
#include "ledger/deleted_transaction_recovery.h"
#include "models/ledger_balance_rule.h"
#include "ledger/offline_store.h"
#include "local/db.h"
#include "local/local_database.h"
#include "support/signed_in_store.h"
#include "sync/workspace_sync_apply.h"
#include "utils/json_codec.h"

#include <QTest>

#include <cmath>

namespace {

// The store, the pulled operations and the backups all have to use this one workspace id.
const QString kWs = QStringLiteral("ws-1");

// (ws, period, client, currency) -> (deposits, withdrawals)
using Sums = QMap<QString, QPair<double, double>>;

// Builds the key on which both ways of summing must agree, such as "ws-1|period|client|Afghani".
// With an empty currency it names the owner alone.
QString keyOf(const QVariantMap &row, const QString &currency)
{
    return QStringList{row.value("ws_id").toString(), row.value("period_id").toString(),
                       row.value("client_id").toString(), currency}
        .join(QLatin1Char('|'));
}

// A one-sided form: the receiver type is "Other" and there is no receiver id, so only the sender
// is a client. The status is "Confirmed" unless told otherwise.
QVariantMap form(const QString &type, const QString &sender, double amount,
                 const QString &currency, const QString &status = "Confirmed")
{
    return QVariantMap{{"type", type},           {"sender_id", sender},
                       {"sender_name", sender},  {"receiver_type", "Other"},
                       {"sender_amount", amount}, {"sender_currency", currency},
                       {"status", status},       {"money_route", "Safe"},
                       {"commission_amount", 0.0}, {"locale_name", "en"}};
}

// Works on its own copy of the form and overwrites the receiver type and money route, so the
// caller's form stays one-sided.
QVariantMap paidTo(QVariantMap form, const QString &receiver, double amount,
                   const QString &currency, const QString &moneyRoute = "Safe")
{
    form.insert("receiver_id", receiver);
    form.insert("receiver_name", receiver);
    form.insert("receiver_type", "Client");
    form.insert("receiver_amount", amount);
    form.insert("receiver_currency", currency);
    form.insert("money_route", moneyRoute);
    return form;
}

} // namespace

class tst_BalanceTotals : public QObject
{
    Q_OBJECT
    std::unique_ptr<SignedInStore> m_store;
    // Ids of the two clients that init() adds; the test rows move money to, from and between them.
    QString m_a;
    QString m_b;

    QString create(const QVariantMap &values)
    {
        return SignedInStore::wait(OfflineStore::createTransaction(values)).value("id").toString();
    }

    Sums maintained()
    {
        Sums sums;
        // Rows with zero on both sides are left out because fromRows() leaves them out too.
        // Otherwise a total that fell back to zero would make the key sets differ.
        for (const QVariantMap &row : m_store->query(
                 "SELECT * FROM client_balance_total WHERE deposits <> 0 OR withdrawals <> 0"))
            sums.insert(keyOf(row, row.value("currency").toString()),
                        {row.value("deposits").toDouble(), row.value("withdrawals").toDouble()});
        return sums;
    }

    // The rule's grouped sums over the rows, as the balance list summed them before any total
    // was kept.
    Sums fromRows()
    {
        // The join starts from the links, so a transaction linked to two clients is counted once
        // under each. Columns, condition and grouping come from LedgerBalanceRule. The three texts
        // are put in by a single arg() call, so a percent sign inside one is not taken for a
        // placeholder.
        const QString sql =
            QStringLiteral("SELECT l.ws_id, l.period_id, l.client_id, %1 FROM "
                           "transaction_client_period l JOIN \"transaction\" t ON t.tx_id = "
                           "l.tx_id AND t.ws_id = l.ws_id WHERE %2 GROUP BY l.ws_id, "
                           "l.period_id, l.client_id, %3")
                .arg(LedgerBalanceRule::groupColumns("t", "l.client_id"),
                     LedgerBalanceRule::countedCondition("t"), LedgerBalanceRule::groupBy());
        QMap<QString, QPair<QVariantMap, LedgerBalanceRule::Totals>> owners;
        for (const QVariantMap &group : m_store->query(sql)) {
            auto &owner = owners[keyOf(group, {})];
            // An owner can have several groups. addGroup() adds each of them to the same totals,
            // and the row kept here serves only for its workspace, period and client, which are
            // equal in all of them.
            owner.first = group;
            owner.second.addGroup(group);
        }
        Sums sums;
        const auto &currencies = LedgerBalanceRule::currencies();
        // Iterating a QMap this way yields values without keys, which is why the owner's row was
        // stored beside its totals. The const view avoids a detach.
        for (const auto &[row, totals] : std::as_const(owners)) {
            for (int c = 0; c < int(currencies.size()); ++c) {
                // Index c ties a currency to its place in both arrays, so the order of
                // currencies() matters.
                if (totals.deposits[c] != 0 || totals.withdrawals[c] != 0)
                    sums.insert(keyOf(row, wireName(currencies[c])),
                                {totals.deposits[c], totals.withdrawals[c]});
            }
        }
        return sums;
    }

    void verifyTotalsMatchRows()
    {
        const Sums kept = maintained();
        const Sums summed = fromRows();
        // Comparing keys first catches a total that exists on one side only. It also means that
        // value() below finds each key and does not fall back to zeros.
        QCOMPARE(kept.keys(), summed.keys());
        for (auto it = summed.cbegin(); it != summed.cend(); ++it) {
            const auto &[deposits, withdrawals] = kept.value(it.key());
            // The two sides may add the same doubles in a different order, so they are compared
            // within a small tolerance.
            QVERIFY2(std::abs(deposits - it->first) < 1e-6 &&
                         std::abs(withdrawals - it->second) < 1e-6,
                     qPrintable(QStringLiteral("%1: kept %2/%3, rows %4/%5")
                                    .arg(it.key())
                                    .arg(deposits)
                                    .arg(withdrawals)
                                    .arg(it->first)
                                    .arg(it->second)));
        }
    }

    void applyPulled(const QVariantList &ops, qlonglong serverRev)
    {
        const QByteArray answer =
            JsonCodec::encode(QVariantMap{{"server_rev", serverRev}, {"ops", ops}});
        // The job holds its own copy of the answer, so it does not depend on this function's local
        // variable when it runs.
        auto job = [answer](Db &t) {
            WorkspaceSyncApply::applyPulledAnswer(t, answer, kWs, "device-self", {}, 0);
            return true;
        };
        QVERIFY(SignedInStore::wait(m_store->database().open()->transaction(std::move(job))));
    }

    // A withdrawal by the first client paid to the second, with the same amount and currency on
    // both sides, written as if another device had made it.
    QVariantMap pulledTransaction(const QString &id, double amount, const QString &currency,
                                  qlonglong rev, const QString &status = "Confirmed")
    {
        const QVariantMap payload{
            {"tx_id", id},          {"ws_id", kWs},
            {"date_time", "2026-03-01T10:00:00.000Z"},
            {"type", "Withdrawal"}, {"sender_id", m_a},
            {"receiver_id", m_b},   {"receiver_type", "Client"},
            {"sender_amount", amount}, {"sender_currency", currency},
            {"receiver_amount", amount}, {"receiver_currency", currency},
            {"commission_amount", 0.0}, {"status", status},
            {"is_confirmed", status == "Confirmed"}, {"money_route", "External"},
            {"rev", rev},           {"created_at", "2026-03-01T10:00:00.000Z"},
            {"updated_at", "2026-03-01T10:00:00.000Z"}};
        // The revision makes the operation id unique and selects the kind of change: revision 1
        // gives "op-tx-pulled-1" and "create", revision 2 gives "op-tx-pulled-2" and "update".
        return QVariantMap{{"op_id", QStringLiteral("op-%1-%2").arg(id).arg(rev)},
                           {"entity", "transaction"}, {"entity_id", id},
                           {"change_type", rev == 1 ? "create" : "update"},
                           {"device_id", "device-other"}, {"payload", payload},
                           {"client_rev", rev}};
    }

private Q_SLOTS:
    // Runs before each data row as well, so one kind of write never sees the rows left by another.
    void init()
    {
        m_store = std::make_unique<SignedInStore>(kWs);
        m_a = m_store->addClient("Ahmad", "0700000001");
        m_b = m_store->addClient("Bashir", "0700000002");
    }
    void cleanup() { m_store.reset(); }

    void totalsFollowEveryWrite_data()
    {
        QTest::addColumn<QString>("write");
        // Each name selects a branch in totalsFollowEveryWrite(). A name without a branch would
        // still pass, having checked the starting ledger alone.
        for (const char *write : {"create", "edit", "confirm", "void", "restore", "archive",
                                  "sync apply", "backup import"})
            QTest::newRow(write) << QString::fromLatin1(write);
    }

    void totalsFollowEveryWrite()
    {
        QFETCH(QString, write);
        // A ledger with every side of the rule: deposits, a payment to another client in
        // another currency, an internal transfer, a client paid in its own currency, a pending
        // row.
        const QString deposit = create(form("Deposit", m_a, 1000.25, "Afghani"));
        const QString paid =
            create(paidTo(form("Withdrawal", m_a, 200, "Dollar"), m_b, 17000, "Afghani"));
        create(paidTo(form("Withdrawal", m_b, 50, "Euro"), m_a, 4500, "Afghani",
                      "InternalTransfer"));
        create(paidTo(form("Deposit", m_b, 75.5, "Lira"), m_b, 75.5, "Lira"));
        const QString pending = create(form("Deposit", m_b, 300, "Rial", "Pending"));
        verifyTotalsMatchRows();
        // Two empty maps would also match, so this makes sure that there are totals to compare.
        QVERIFY(!maintained().isEmpty());

        if (write == "create") {
            create(form("Withdrawal", m_b, 12.5, "Kaldar"));
        } else if (write == "edit") {
            // The edit changes both sides: 200 Dollar and 17000 Afghani become 260 Euro each. The
            // old currencies have to lose their amounts as well as Euro gaining them.
            SignedInStore::wait(OfflineStore::updateTransaction(
                paid, paidTo(form("Withdrawal", m_a, 260, "Euro"), m_b, 260, "Euro")));
        } else if (write == "confirm") {
            // Same client, amount and currency as before; only the status goes from "Pending" to
            // the default "Confirmed".
            SignedInStore::wait(
                OfflineStore::updateTransaction(pending, form("Deposit", m_b, 300, "Rial")));
        } else if (write == "void") {
            SignedInStore::wait(OfflineStore::voidTransaction(paid));
        } else if (write == "restore") {
            // Marks the recorded changes as acknowledged by the server before the backup is taken,
            // so the backup holds them in that state.
            m_store->execute("UPDATE change_log SET sync_state = 'acked', acked_server_rev = 7");
            const QByteArray backup = SignedInStore::wait(LocalDatabase::exportBackup(kWs));
            // Moves the clock so that the void is a minute later than the backup and the recovery
            // a minute later than the void.
            m_store->clock().advance(60000);
            SignedInStore::wait(OfflineStore::voidTransaction(deposit));
            verifyTotalsMatchRows();
            m_store->clock().advance(60000);
            const auto counts =
                SignedInStore::wait(DeletedTransactionRecovery::recover(backup, kWs));
            // Exactly one row was voided after the backup, so exactly one has to come back.
            QVERIFY(counts && counts->recoveredCount == 1);
        } else if (write == "archive") {
            // The period is archived directly in SQL. The 40 Afghani created next belongs to a new
            // period and must not be added to the total holding the earlier 1000.25.
            m_store->execute("UPDATE client_account_period SET status = 'Archived' WHERE "
                             "client_id = ?",
                             {m_a});
            create(form("Deposit", m_a, 40, "Afghani")); // opens A's next period
        } else if (write == "sync apply") {
            applyPulled({pulledTransaction("tx-pulled", 90, "Dollar", 1)}, 8);
            verifyTotalsMatchRows();
            // The same transaction at a higher revision, moving from 90 Dollar to 120 Euro for
            // both clients.
            applyPulled({pulledTransaction("tx-pulled", 120, "Euro", 2)}, 9);
            // Totals would match the rows even if the update had been ignored, so the row itself
            // is checked too.
            QCOMPARE(m_store->query("SELECT sender_currency FROM \"transaction\" WHERE tx_id = "
                                    "'tx-pulled'")
                         .value(0)
                         .value("sender_currency"),
                     QVariant("Euro"));
        } else if (write == "backup import") {
            const QByteArray backup = SignedInStore::wait(LocalDatabase::exportBackup(kWs));
            // This void and the new deposit come after the backup, so the import meets a ledger
            // that differs from the one it carries.
            SignedInStore::wait(OfflineStore::voidTransaction(deposit));
            create(form("Deposit", m_a, 5, "Dollar"));
            QVERIFY(SignedInStore::wait(LocalDatabase::importBackup(backup, kWs)));
        }
        verifyTotalsMatchRows();
    }

    // Totals lost or built by another rule are summed again from the rows when the file opens;
    // the triggers come back with them.
    void openRebuildsTotalsThatFellBehind()
    {
        create(form("Deposit", m_a, 1000, "Afghani"));
        create(paidTo(form("Withdrawal", m_a, 200, "Dollar"), m_b, 200, "Dollar"));
        const Sums before = maintained();
        // Three totals from two transactions: Afghani and Dollar for the first client, Dollar for
        // the second.
        QCOMPARE(before.size(), 3);
        // With the insert trigger gone and the table emptied, the next deposit leaves no total
        // behind. Only a new sum over the rows can bring it in.
        m_store->execute("DROP TRIGGER client_balance_total_tx_insert");
        m_store->execute("DELETE FROM client_balance_total");
        create(form("Deposit", m_b, 5, "Euro")); // written while the totals are not kept
        // Forgetting the open database makes the next open() go through its opening steps again,
        // where the rebuild happens.
        m_store->database().forget();
        m_store->database().open();
        verifyTotalsMatchRows();
        // The three earlier totals plus the second client's Euro.
        QCOMPARE(maintained().size(), 4);
        // Tests the restored trigger: the 5 Euro already summed must grow to 11 without another
        // reopening.
        create(form("Deposit", m_b, 6, "Euro"));
        verifyTotalsMatchRows();
    }
};

QTEST_GUILESS_MAIN(tst_BalanceTotals)
#include "tst_balance_totals.moc"
