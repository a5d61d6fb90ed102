// The client lifecycle service: the settled check on a real encrypted store, the order of a
// change (sync, check, request, replay), what a replay failing after an accepted change does,
// and how answers become data or a ClientArchiveException.
#include "ledger/offline_store.h"
#include "support/signed_in_store.h"
#include "sync/client_archive_service.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Both ids are filled and the route is internal, so a single created transaction concerns two
// clients. settledCheck needs that to ask about the sender and the receiver separately.
QVariantMap transfer(const QString &from, const QString &to)
{
    return {{"type", "Withdrawal"},        {"sender_id", from},       {"receiver_id", to},
            {"sender_name", "A"},          {"receiver_name", "B"},    {"receiver_type", "Client"},
            {"sender_amount", 5.0},        {"sender_currency", "Euro"},
            {"status", "Confirmed"},       {"money_route", "InternalTransfer"}};
}

// There is no receiver here, so the transaction belongs to one client. Tests that want exactly one
// client blocked use this form.
QVariantMap deposit(const QString &client)
{
    return {{"type", "Deposit"},        {"sender_id", client},  {"sender_amount", 10.0},
            {"sender_currency", "Euro"}, {"status", "Confirmed"}, {"money_route", "External"}};
}

} // namespace

// Two kinds of test share this class. Some run the real check against m_store, others hand the
// service a Collaborators value whose coroutines record or fake each step.
class tst_ClientArchiveService : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInStore> m_store;

    // A QCoro task can only be moved, hence the by-value parameter and the move. A failure inside
    // the task comes out of this call as an exception, which the try blocks below depend on.
    template <typename T> static auto wait(QCoro::Task<T> task)
    {
        return SignedInStore::wait(std::move(task));
    }
    // Folds the outcome into one string so that a test can compare it directly: "settled" when the
    // check returns, otherwise the code of the exception. Exceptions of other types pass through
    // and fail the test.
    QString settledCode(const QString &clientId)
    {
        try {
            wait(ClientArchiveService::assertLocalLedgerSettled(clientId));
            return QStringLiteral("settled");
        } catch (const ClientArchiveException &e) {
            // An unknown client is refused without a code, so the message takes its place. That is
            // what the "nobody" comparison in settledCheck reads.
            return e.code().value_or(e.message());
        }
    }
    // Stands in for the server's answer. It has no WHERE clause, so rows in conflict become acked
    // as well as waiting ones.
    void ackAll() { m_store->execute("UPDATE change_log SET sync_state = 'acked'"); }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so rows and log entries of
    // one test never reach the next.
    void init() { m_store = std::make_unique<SignedInStore>(); }
    void cleanup() { m_store.reset(); }

    // The steps build on one another: each ackAll returns the log to a settled state, so the next
    // refusal can only come from the change made after it.
    void settledCheck()
    {
        const QString a = m_store->addClient("Ahmad", "0700000001");
        const QString b = m_store->addClient("Bashir", "0700000002");
        QCOMPARE(settledCode(a), QString("settled"));
        QCOMPARE(settledCode("nobody"), ClientArchiveException::clientMissingMessage());

        // A transfer whose group operation still waits blocks both sides.
        wait(OfflineStore::createTransaction(transfer(a, b)));
        QCOMPARE(settledCode(a), QString("LOCAL_SYNC_NOT_SETTLED"));
        // Everything but the group rows is acked, so a refusal for the receiver can only come from
        // the group operation. Acking it too, two lines on, settles the sender.
        m_store->execute("UPDATE change_log SET sync_state = 'acked' WHERE entity <> "
                         "'transaction_group'");
        QCOMPARE(settledCode(b), QString("LOCAL_SYNC_NOT_SETTLED"));
        ackAll();
        QCOMPARE(settledCode(a), QString("settled"));

        // A conflict blocks; a pending edit of the client's own row does not.
        const QString tx = wait(OfflineStore::createTransaction(deposit(a))).value("id").toString();
        // The log rows are picked by the id that createTransaction answered, so only the operation
        // for this deposit is put in conflict.
        m_store->execute("UPDATE change_log SET sync_state = 'conflict' WHERE entity_id = ?", {tx});
        QCOMPARE(settledCode(a), QString("LOCAL_SYNC_NOT_SETTLED"));
        ackAll();
        // The conflict was acked just before, which leaves this edit as the only waiting change.
        // Without that order the result would not show that an edit is let through.
        wait(OfflineStore::updateClient(a, {{"address", "Herat"}}));
        QCOMPARE(settledCode(a), QString("settled"));

        // Without a current period nothing is counted.
        wait(OfflineStore::createTransaction(deposit(a)));
        // The deposit above is still unacked and would block the client. Clearing the period is
        // the only thing that changes the answer to settled.
        m_store->execute("UPDATE client SET current_period_id = NULL WHERE client_id = ?", {a});
        QCOMPARE(settledCode(a), QString("settled"));
    }

    // Far more current-period transactions than SQLite takes bound values.
    void manyAcknowledgedTransactionsPass()
    {
        // A check that bound one value per transaction id would break at this size, so the test
        // holds it to a query whose parameters do not grow with the ledger.
        const QString a = m_store->addClient("Ahmad", "0700000001");
        auto db = m_store->database().open();
        // All 1200 rows are written in one database transaction, which avoids a commit for each.
        // The job uses the variant that takes the open handle, because it already runs inside that
        // transaction.
        auto job = [a](Db &t) {
            for (int i = 0; i < 1200; ++i) {
                QVariantMap form = deposit(a);
                form.insert("date_time", "2026-01-01T10:00:00Z");
                OfflineStore::createTransactionInDatabase(t, "device-bulk", form, "ws-1");
            }
        };
        wait(db->transaction(std::move(job)));
        // Asked before the ack to show that the bulk rows are really counted. Otherwise the
        // settled answer afterwards would prove nothing.
        QCOMPARE(settledCode(a), QString("LOCAL_SYNC_NOT_SETTLED"));
        ackAll();
        QCOMPARE(settledCode(a), QString("settled"));
    }

    void successData_data()
    {
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<QString>("failure"); // empty: data
        QTest::newRow("data") << QVariantMap{{"success", true}, {"data", QVariantMap{{"x", 1}}}}
                              << "";
        // This answer has no message of its own, so the fallback text is expected, and no code.
        QTest::newRow("success without data")
            << QVariantMap{{"success", true}} << "عملیات انجام نشد.";
        QTest::newRow("refusal with message and code")
            << QVariantMap{{"success", false}, {"message", "رد شد"}, {"code", "STALE"}}
            << "رد شد|STALE";
        // QVariant turns the text "yes" into true, so a check through toBool would accept this
        // row. Data is present too, which leaves the type of success as the only reason to refuse.
        QTest::newRow("truthy is not true")
            << QVariantMap{{"success", "yes"}, {"data", QVariantMap{}}} << "عملیات انجام نشد.";
    }
    void successData()
    {
        QFETCH(QVariantMap, answer);
        QFETCH(QString, failure);
        try {
            const QVariantMap data = ClientArchiveService::successData(answer);
            // Reaching this line means nothing was thrown, so a row that names a failure must stop
            // here.
            QVERIFY(failure.isEmpty());
            QCOMPARE(data.value("x").toInt(), 1);
        } catch (const ClientArchiveException &e) {
            // Message and code are joined with a bar only when there is a code, for example "رد
            // شد|STALE". For the data row the expected text is empty, so an unexpected exception
            // fails here as well.
            QCOMPARE(e.message() + (e.code() ? "|" + *e.code() : QString()), failure);
            QCOMPARE(QString::fromUtf8(e.what()), e.message());
        }
    }

    // A period restore goes at the revision the preflight answers; 1 when it answers none that
    // reads as a whole number.
    void preflightRevision_data()
    {
        QTest::addColumn<QVariant>("revision");
        QTest::addColumn<qlonglong>("read");
        QTest::newRow("number") << QVariant(7) << qlonglong(7);
        // Blanks around the number are ignored, so " 12 " reads as 12. The fraction row shows that
        // "2.5" is not cut to 2 but falls back to 1.
        QTest::newRow("text") << QVariant(" 12 ") << qlonglong(12);
        QTest::newRow("missing") << QVariant() << qlonglong(1);
        QTest::newRow("fraction") << QVariant("2.5") << qlonglong(1);
        QTest::newRow("words") << QVariant("seven") << qlonglong(1);
    }
    void preflightRevision()
    {
        QFETCH(QVariant, revision);
        QFETCH(qlonglong, read);
        // The collaborators finish at once, so only the reading of the preflight answer is under
        // test.
        ClientArchiveService::Collaborators c;
        c.syncNow = [](bool) -> QCoro::Task<void> { co_return; };
        c.assertSettled = [](QString) -> QCoro::Task<void> { co_return; };
        c.preflight = [revision](QString) -> QCoro::Task<QVariantMap> {
            QVariantMap data{{"can_archive", true}};
            // An invalid variant leaves the key out altogether, which is how the "missing" row
            // differs from an unreadable value.
            if (revision.isValid())
                data.insert("lifecycle_revision", revision);
            co_return QVariantMap{{"success", true}, {"data", data}};
        };
        const ClientArchiveService service(c);
        QCOMPARE(wait(service.preflightRevision("c-1")), read);
    }

    void aChangeSyncsChecksSendsAndReplays()
    {
        QStringList steps;
        QString command;
        ClientArchiveService::Collaborators c;
        // The lambdas write to locals by reference. That holds because wait returns only after the
        // service call has ended.
        c.syncNow = [&](bool replay) -> QCoro::Task<void> {
            steps << (replay ? "replay" : "sync");
            co_return;
        };
        c.assertSettled = [&](QString id) -> QCoro::Task<void> {
            steps << "check " + id;
            co_return;
        };
        c.mutate = [&](QString id, QString action, QString commandId, qlonglong revision,
                       QString period, QString reason) -> QCoro::Task<QVariantMap> {
            // One line holds every argument except the command id, which is random and kept apart.
            // Closing has no period, so "c-1 close 3  [ moved ]" shows two blanks, and the reason
            // keeps its own.
            steps << QString("%1 %2 %3 %4 [%5]").arg(id, action).arg(revision).arg(period, reason);
            command = commandId;
            co_return QVariantMap{{"success", true}, {"data", QVariantMap{{"ok", true}}}};
        };
        ClientArchiveService service(c);
        const QVariantMap data = wait(service.closeAccount("c-1", 3, " moved "));
        QVERIFY(data.value("ok").toBool());
        QCOMPARE(steps, (QStringList{"sync", "check c-1", "c-1 close 3  [ moved ]", "replay"}));
        // The command id has to be a lower-case random UUID without braces: version digit 4, and
        // 8, 9, a or b at the start of the fourth group.
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(command)
                    .hasMatch());
        steps.clear();
        wait(service.restorePeriod("c-1", "p-9", 4));
        // Index 2 is the request, since the sync and the check come before it.
        QCOMPARE(steps.at(2), QString("c-1 restore-period 4 p-9 []"));
    }

    // The server accepted the change: a failing replay is logged and leaves a sync pass asked.
    void aFailingReplayStillReportsTheChange()
    {
        int passes = 0;
        bool refused = false;
        ClientArchiveService::Collaborators c;
        c.syncNow = [](bool replay) -> QCoro::Task<void> {
            // Only the replay call fails. The sync before the check has to succeed, or the change
            // would never be sent.
            if (replay)
                throw std::runtime_error("offline");
            co_return;
        };
        c.assertSettled = [](QString) -> QCoro::Task<void> { co_return; };
        c.mutate = [&](QString, QString, QString, qlonglong, QString,
                       QString) -> QCoro::Task<QVariantMap> {
            // Captured by reference, so the same service accepts the first change and refuses the
            // second.
            if (refused)
                co_return QVariantMap{{"success", false}, {"message", "no"}};
            co_return QVariantMap{{"success", true}, {"data", QVariantMap{{"ok", true}}}};
        };
        c.requestSyncPass = [&] { ++passes; };
        ClientArchiveService service(c);
        QVERIFY(wait(service.archiveCurrentPeriod("c-1", 1, {})).value("ok").toBool());
        QCOMPARE(passes, 1);
        // A refusal never reaches the replay.
        refused = true;
        QVERIFY_THROWS_EXCEPTION(ClientArchiveException,
                                 wait(service.restoreAccount("c-1", 1)));
        // The replay fails whenever it is called, so reaching it after the refusal would have
        // raised the count to 2.
        QCOMPARE(passes, 1);
    }

    void aBlockedCheckSendsNothing()
    {
        int sent = 0;
        // assertSettled is left unset, so the service uses its real check, which finds the unacked
        // deposit in m_store.
        ClientArchiveService::Collaborators c;
        c.syncNow = [](bool) -> QCoro::Task<void> { co_return; };
        c.preflight = [&](QString) -> QCoro::Task<QVariantMap> {
            ++sent;
            co_return QVariantMap{};
        };
        ClientArchiveService service(c);
        const QString a = m_store->addClient("Ahmad", "0700000001");
        wait(OfflineStore::createTransaction(deposit(a)));
        try {
            wait(service.preflight(a));
            QFAIL("no refusal");
        } catch (const ClientArchiveException &e) {
            QCOMPARE(e.code().value_or(QString()), QString("LOCAL_SYNC_NOT_SETTLED"));
        }
        // The count stays at 0 because the refusal comes before the preflight request.
        QCOMPARE(sent, 0);
    }
};

QTEST_GUILESS_MAIN(tst_ClientArchiveService)
#include "tst_client_archive_service.moc"
