// The client lifecycle as an accountant runs it, against the test service and a real store:
// the client list's archive, close and password reset, the archive screen's restores and the
// permanent deletion, each change coming back to the ledger through the replay sync; and the
// service's own rules: stale revisions, another accountant's clients, the purge grant.
#include "ledger/local_ledger.h"
#include "ledger/offline_store.h"
#include "net/api_service.h"
#include "screens/client_archive_screen.h"
#include "screens/client_list_screen.h"
#include "support/client_screen_fixture.h"
#include "support/fake_service.h"
#include "support/fake_sync_log.h"
#include "support/ledger_drafts.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "sync/client_archive_service.h"
#include "sync/workspace_sync_service.h"
#include "utils/persian_number_utils.h"
#include "widgets/app_message.h"
#include "widgets/dialog_presenter.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QUuid>

namespace {

// The accountant's sign-in name, given to both the service and the local store so that the two
// speak of the same account.
const QString kPhone = QStringLiteral("0700000034");
const QString kPull = QStringLiteral("/api/sync/pull");

// The message bar shown in the window of a screen (each screen here is a window of its own).
QString barIn(QWidget *screen)
{
    // Searches the whole window, because the bar need not be a child of the screen itself. Hidden
    // bars are skipped, and with none showing the result is empty, so a comparison with the
    // expected text fails.
    for (auto *b : screen->window()->findChildren<AppMessageBar *>())
        if (b->isVisible())
            return b->text();
    return {};
}

} // namespace

// The local store, the service's accounts and its sync log stand side by side here. A test changes
// something through a screen, then looks at the requests sent, the message shown and the local
// rows the sync brought back. Dialogs are answered by object name: m_onDialog may fill in fields
// first, then m_answers gives the result.
class tst_ClientLifecycleEndToEnd : public QObject
{
    Q_OBJECT
    std::unique_ptr<FakeService> m_service;
    // Built on *m_service, so it must be destroyed before the service. cleanup() keeps to that
    // order.
    std::unique_ptr<FakeSyncLog> m_log;
    std::unique_ptr<ClientScreenFixture> m_f;
    // Holds a pointer to the fixture's permissions, so it has to be reset before m_f.
    std::unique_ptr<ClientListScreen> m_list;
    QString m_ws;
    // Dialog results by object name. A dialog without an entry is rejected, so a test that sets
    // the sheet alone stops at the confirmation. Entries stay until they are overwritten or the
    // next init() clears them.
    QMap<QString, int> m_answers;
    std::function<void(QDialog *)> m_onDialog;

    QList<RecordedRequest> lifecycleRequests(const QString &tail)
    {
        // The path must end with `tail`, so "/purge" doesn't pick up "/purge-grant" requests. An
        // empty tail matches all lifecycle requests.
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : m_service->requests())
            if (r.path.startsWith("/api/client-lifecycle/") && r.path.endsWith(tail))
                out << r;
        return out;
    }
    // Reads the row straight from the local database, past the screens, so it shows what the sync
    // has really stored. An unknown id gives an empty map.
    QVariantMap clientRow(const QString &id)
    {
        const auto rows = m_f->store().query("SELECT * FROM client WHERE client_id = ?", {id});
        return rows.isEmpty() ? QVariantMap() : rows.first();
    }
    QStringList listedIds()
    {
        // Loads the list again before reading it, so the answer reflects the store as it is now.
        SignedInStore::wait(m_list->loadClients());
        QStringList ids;
        for (const Client &c : m_list->clients())
            ids << c.id;
        return ids;
    }
    // Gives the client as freshly loaded, or a default Client if it isn't listed. Call it just
    // before a lifecycle flow: the request carries a revision, and a copy taken before an earlier
    // change would hold an old one.
    Client listed(const QString &id)
    {
        SignedInStore::wait(m_list->loadClients());
        for (const Client &c : m_list->clients())
            if (c.id == id)
                return c;
        return {};
    }
    // Writes through the local ledger, so the transaction waits for a sync to reach the service.
    // QVERIFY2 in a helper returns from the helper alone: the failure is recorded, but the test
    // carries on.
    void record(const QString &client, TransactionType type, double amount)
    {
        TransactionDraft draft = LedgerDrafts::deposit(client, amount);
        draft.type = type;
        const Reply<StoredTransaction> created = SignedInStore::wait(LocalLedger::createTransaction(draft));
        QVERIFY2(created.value, qPrintable(created.message.value_or(QString())));
    }
    // Archives ("archive", sheet answer 10) or closes ("close", 11) through the list's menu flow.
    void runListFlow(const Client &client, int choice, const QString &reason = {})
    {
        // The sheet's answer picks the action and the confirmation is accepted. Both entries stay
        // in m_answers afterwards, while the handler is removed so that it can't write into a
        // later dialog.
        m_answers["archiveOrCloseSheet"] = choice;
        m_answers["archiveOrCloseConfirm"] = QDialog::Accepted;
        m_onDialog = [reason](QDialog *d) {
            if (d->objectName() == QLatin1String("archiveOrCloseConfirm"))
                d->findChild<QPlainTextEdit *>("archiveReason")->setPlainText(reason);
        };
        SignedInStore::wait(m_list->archiveOrCloseClient(client));
        m_onDialog = nullptr;
    }
    // Opens the archive screen and returns it once its first load has ended. The wait sits in a
    // lambda because the QTRY macro leaves its function with a bare return, which a function
    // returning a unique_ptr doesn't allow. After a timeout the screen is still returned.
    std::unique_ptr<ClientArchiveScreen> archiveScreen()
    {
        auto screen = std::make_unique<ClientArchiveScreen>();
        screen->resize(420, 800);
        screen->show();
        // The screen starts its own load on the event loop's next turn. A load() called here
        // would begin before it and so be the superseded one: waiting on it could return before
        // the screen's own answer is in, with nothing listed and no error.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 60000); }();
        return screen;
    }
    // Runs one full sync with a service object of its own, apart from any sync a screen starts.
    static void syncPass()
    {
        WorkspaceSyncService sync;
        SignedInStore::wait(sync.syncNow(false));
    }
    // Serves both archived periods and closed clients, as both carry a clientId. It returns the
    // first match, or a default row, whose empty fields then fail the comparisons made on it.
    template <typename Row> static Row entryFor(const QList<Row> &entries, const QString &clientId)
    {
        for (const Row &e : entries)
            if (e.clientId == clientId)
                return e;
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        WidgetTestSupport::prepareApplication();
        // The handler runs before the result is looked up, so the fields are filled by the time
        // the dialog counts as accepted. Installed once for the whole run; it captures `this`, so
        // cleanupTestCase() removes it.
        setDialogAnswerer([this](QDialog *d) -> std::optional<int> {
            if (m_onDialog)
                m_onDialog(d);
            return m_answers.value(d->objectName(), QDialog::Rejected);
        });
    }
    void cleanupTestCase() { setDialogAnswerer({}); }
    void init()
    {
        m_service = std::make_unique<FakeService>();
        m_service->useAsApiHost();
        // The accountant's id doubles as the workspace id. Signing the local store in with the
        // same value is what makes its records and the service's belong together.
        m_ws = m_service->addAccountant(kPhone, "secret1", {{"full_name", "Sima Accountant"}});
        m_f = std::make_unique<ClientScreenFixture>();
        m_f->store().signIn(m_ws, kPhone);
        m_f->setRights("active", "full");
        m_log = std::make_unique<FakeSyncLog>(*m_service);
        ApiService::resetForTesting();
        WorkspaceSyncService::resetForTesting();
        // Signs the API in as the accountant directly, with no login request.
        // otherAccountantsClientsAreOutOfReach() later swaps this token to become someone else.
        SignedInStore::wait(ApiService::setToken(m_service->issueToken(m_ws)));
        m_list = std::make_unique<ClientListScreen>(&m_f->permissions());
        m_list->resize(400, 720);
        m_list->show();
        m_answers.clear();
        m_onDialog = nullptr;
    }
    void cleanup()
    {
        // The order matters: the list points into the fixture, and the sync log is built on the
        // service.
        m_list.reset();
        m_f.reset();
        m_log.reset();
        m_service.reset();
        ApiService::resetForTesting();
    }

    // Archive keeps the client with a fresh empty period; close takes it off the list; the
    // archive screen shows both and restores them; every change reaches the ledger by replay.
    void archiveCloseAndRestore()
    {
        // Equal amounts in and out leave a balance of zero. An account with an open balance can't
        // be archived, as unsettledClientCannotBeArchived() shows.
        const QString id = m_f->store().addClient("Ahmad", "0700112233");
        record(id, TransactionType::Deposit, 2500);
        record(id, TransactionType::Withdrawal, 2500);
        const Client ahmad = listed(id);
        QCOMPARE(ahmad.id, id);

        m_service->clearRequests();
        // The spaces around the reason are deliberate: the request below must carry it trimmed, as
        // "year end".
        runListFlow(ahmad, 10, "  year end  ");
        QCOMPARE(barIn(m_list.get()), QStringLiteral("The current history was archived."));
        const auto posts = lifecycleRequests("/archive-period");
        QCOMPARE(posts.size(), 1);
        const QVariantMap body = posts[0].jsonObject();
        QCOMPARE(QUuid(body.value("command_id").toString()).version(), QUuid::Random);
        // A new client starts at revision 1, and each lifecycle change adds one: the archive makes
        // it 2 and the close 3. The request names the revision it was based on.
        QCOMPARE(body.value("expected_revision").toLongLong(), 1);
        QCOMPARE(body.value("reason").toString(), QStringLiteral("year end"));
        // The sync pushed the two transactions before the service was asked; the replay
        // after it pulled the whole history again.
        const QList<RecordedRequest> all = m_service->requests();
        // Keeps the first push, the archive request, and a pull after it that asks from revision
        // 0, which means the whole history and not just the latest changes. An index left at -1
        // means the request was never sent.
        int pushIndex = -1, postIndex = -1, replayIndex = -1;
        for (int i = 0; i < all.size(); ++i) {
            if (all[i].path == "/api/sync/push" && pushIndex < 0)
                pushIndex = i;
            if (all[i].path.endsWith("/archive-period"))
                postIndex = i;
            if (all[i].path == kPull && postIndex >= 0 && i > postIndex &&
                all[i].jsonObject().value("last_server_rev").toLongLong() == 0)
                replayIndex = i;
        }
        QVERIFY(pushIndex >= 0 && pushIndex < postIndex && postIndex < replayIndex);

        const QVariantMap row = clientRow(id);
        const QString oldPeriod = QStringLiteral("period:%1:initial").arg(id);
        QVERIFY(row.value("current_period_id").toString() != oldPeriod);
        QCOMPARE(row.value("lifecycle_rev").toLongLong(), 2);
        // Sorting by status puts "Active" before "Archived", so index 0 is the new period and
        // index 1 the old one.
        const auto periods = m_f->store().query(
            "SELECT period_id, status, transaction_count, archive_reason FROM client_account_period "
            "WHERE client_id = ? ORDER BY status", {id});
        QCOMPARE(periods.size(), 2);
        QCOMPARE(periods[0].value("status").toString(), QStringLiteral("Active"));
        QCOMPARE(periods[1].value("period_id").toString(), oldPeriod);
        QCOMPARE(periods[1].value("status").toString(), QStringLiteral("Archived"));
        QCOMPARE(periods[1].value("transaction_count").toInt(), 2);
        // Still listed, its current period empty.
        QVERIFY(listedIds().contains(id));
        // The two transactions still exist but are linked to the archived period, so counting the
        // links to the active one gives 0. After the period is restored, the same query gives 2.
        QCOMPARE(m_f->store().query(
                     "SELECT COUNT(*) AS n FROM transaction_client_period l JOIN client_account_period p "
                     "ON p.period_id = l.period_id WHERE l.client_id = ? AND p.status = 'Active'", {id})
                     .first().value("n").toInt(), 0);

        // A second archive with the revision read before the first is refused by the service.
        bool stale = false;
        const ClientArchiveService direct;
        try {
            // Sends revision 1 although the client is now at 2. The service must refuse rather
            // than archive the fresh period as well, and the refusal arrives as an exception with
            // a code.
            SignedInStore::wait(direct.archiveCurrentPeriod(id, 1, QString()));
        } catch (const ClientArchiveException &e) {
            stale = e.code() == QStringLiteral("LIFECYCLE_REVISION_CONFLICT");
        }
        QVERIFY(stale);

        // Close, with the replay after it failing: the accountant reads success all the same,
        // and the next pass brings the closed state.
        connect(m_service.get(), &FakeService::requestReceived, this, [this](const RecordedRequest &r) {
            // The failing answer is queued when the close request arrives, not before the flow, so
            // the pulls leading up to it work as usual and the replay after it is the one that
            // gets the 500.
            if (r.path.endsWith("/close"))
                m_log->answerNext(kPull, FakeReply::json(QVariantMap{}, 500));
        });
        runListFlow(listed(id), 11, "moved");
        // Disconnected straight after the flow, so that no later request can queue another
        // failure.
        disconnect(m_service.get(), &FakeService::requestReceived, this, nullptr);
        QCOMPARE(barIn(m_list.get()), QStringLiteral("The client account was closed."));
        // The service has closed the account, but the failed replay left the local row as it was.
        // The sync pass below catches it up.
        QCOMPARE(clientRow(id).value("lifecycle_state").toString(), QStringLiteral("Active"));
        syncPass();
        QCOMPARE(clientRow(id).value("lifecycle_state").toString(), QStringLiteral("Closed"));
        QVERIFY(!listedIds().contains(id));

        auto screen = archiveScreen();
        QVERIFY(!screen->error());
        const ArchivedPeriod period = entryFor(screen->archivedPeriods(), id);
        QCOMPARE(period.clientName, std::optional<QString>(QStringLiteral("Ahmad")));
        QCOMPARE(period.transactionCount, 2);
        QCOMPARE(period.archiveReason, QStringLiteral("year end"));
        // The full name init() gave the accountant, so the archive records who did it and not just
        // an id.
        QCOMPARE(period.actorName, QStringLiteral("Sima Accountant"));
        const ClosedClient closed = entryFor(screen->closedClients(), id);
        QCOMPARE(closed.lifecycleState, QStringLiteral("Closed"));
        QCOMPARE(closed.closureReason, QStringLiteral("moved"));
        // One for the new client, one more for the archive and one for the close.
        QCOMPARE(closed.lifecycleRevision, 3);

        // Account restore: back on the list.
        m_answers["clientArchiveConfirm"] = QDialog::Accepted;
        // `closed` carries the revision the screen has loaded, which is still the current one.
        // After the restore that copy is out of date, so the period restored below is looked up
        // again on the screen.
        SignedInStore::wait(screen->restoreClient(closed));
        QCOMPARE(barIn(screen.get()), QStringLiteral("Operation completed successfully."));
        QVERIFY(screen->closedClients().isEmpty());
        QCOMPARE(clientRow(id).value("lifecycle_state").toString(), QStringLiteral("Active"));
        QVERIFY(listedIds().contains(id));

        // Period restore: the archived period is current again, its transactions count again,
        // and the empty period it replaces is not listed.
        SignedInStore::wait(screen->restorePeriod(entryFor(screen->archivedPeriods(), id)));
        QVERIFY(screen->archivedPeriods().isEmpty());
        QCOMPARE(clientRow(id).value("current_period_id").toString(), oldPeriod);
        QCOMPARE(m_f->store().query("SELECT status FROM client_account_period WHERE period_id = ?",
                                    {oldPeriod}).first().value("status").toString(),
                 QStringLiteral("Active"));
        QCOMPARE(m_f->store().query(
                     "SELECT COUNT(*) AS n FROM transaction_client_period l JOIN client_account_period p "
                     "ON p.period_id = l.period_id WHERE l.client_id = ? AND p.status = 'Active'", {id})
                     .first().value("n").toInt(), 2);
    }

    // A balance left open: the preflight says no, and the service refuses a forced request.
    void unsettledClientCannotBeArchived()
    {
        const QString id = m_f->store().addClient("Bashir", "0700112244");
        record(id, TransactionType::Deposit, 700);
        // Starts as true, so if the confirmation never opened, the check below would fail instead
        // of passing by accident.
        bool enabled = true;
        m_answers["archiveOrCloseSheet"] = 10;
        m_onDialog = [&](QDialog *d) {
            if (d->objectName() == QLatin1String("archiveOrCloseConfirm"))
                enabled = d->findChild<QWidget *>("archiveConfirmYes")->isEnabled();
        };
        SignedInStore::wait(m_list->archiveOrCloseClient(listed(id)));
        QVERIFY(!enabled);
        // Goes past the screen and its disabled button, straight to the service. The open balance
        // of 700 must be refused there too, whatever the client side allows.
        const QVariantMap forced = SignedInStore::wait(
            ApiService::mutateClientLifecycle(id, "close", QUuid::createUuid().toString(QUuid::WithoutBraces), 1, {}, {}));
        QCOMPARE(forced.value("code").toString(), QStringLiteral("CLIENT_NOT_SETTLED"));
        QCOMPARE(clientRow(id).value("lifecycle_state").toString(), QStringLiteral("Active"));
    }

    // The confirmation shows what the client holds in the situations the local settled check
    // lets through: an edit of the client made after a sync, no current period on this device,
    // and more current-period transactions than SQLite takes bound values.
    void preflightShowsWhatTheClientHolds_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("client edited after a sync") << "edited";
        QTest::newRow("no current period on this device") << "no period";
        QTest::newRow("over 999 current-period transactions") << "many";
    }
    void preflightShowsWhatTheClientHolds()
    {
        QFETCH(QString, situation);
        const QString id = m_f->store().addClient("Bashir", "0700112244");
        record(id, TransactionType::Deposit, 700);
        if (situation == QLatin1String("many")) {
            auto db = m_f->store().database().open();
            const QString ws = m_ws;
            // The job takes copies of the ids because it is moved into the database's transaction.
            // All 1100 rows are written in that one transaction, and with the 700 deposit they
            // make 1101, past the 999 the case is about.
            auto job = [id, ws](Db &t) {
                for (int i = 0; i < 1100; ++i) {
                    OfflineStore::createTransactionInDatabase(
                        t, "device-bulk",
                        {{"date_time", "2026-03-21T10:00:00Z"}, {"type", "Deposit"},
                         {"sender_id", id}, {"sender_amount", 1.0}, {"sender_currency", "Afghani"},
                         {"status", "Confirmed"}, {"money_route", "External"}},
                        ws);
                }
            };
            SignedInStore::wait(db->transaction(std::move(job)));
        }
        // Comes before the edit and before the period is cleared, so in those two cases the
        // service holds the client in its normal state and the difference exists on this device
        // alone.
        syncPass();
        if (situation == QLatin1String("edited"))
            SignedInStore::wait(OfflineStore::updateClient(id, {{"address", "Herat"}}));
        if (situation == QLatin1String("no period"))
            m_f->store().execute("UPDATE client SET current_period_id = NULL WHERE client_id = ?", {id});
        // In the "many" case, 700 plus 1100 deposits of 1 makes 1,800. A count cut off at 999 rows
        // would show less.
        const QString expected = situation == QLatin1String("many") ? "1,800" : "700";
        QStringList lines;
        m_answers["archiveOrCloseSheet"] = 10;
        m_onDialog = [&](QDialog *d) {
            if (d->objectName() != QLatin1String("archiveOrCloseConfirm"))
                return;
            // The lines share one object name, so findChildren returns them all. Their digits are
            // converted because the dialog may show Persian ones. The confirmation has no entry in
            // m_answers, so it is rejected and nothing is archived.
            for (QLabel *l : d->findChildren<QLabel *>("archiveConfirmLine"))
                lines << PersianNumberUtils::convertToEnglishDigits(l->text());
        };
        SignedInStore::wait(m_list->archiveOrCloseClient(listed(id)));
        m_onDialog = nullptr;
        // Without the confirmation there are no lines, and the failure text is then the message
        // bar, where the screen says why it stopped.
        QVERIFY2(lines.size() == 4, qPrintable(barIn(m_list.get())));
        QVERIFY2(lines.at(2).contains(expected + " Afghani"), qPrintable(lines.join(" | ")));
    }

    void passwordReset()
    {
        const QString id = m_f->store().addClient("Ahmad", "0700112233");
        // The client was added on this device, so it has to be synced before the service can be
        // asked to reset its password.
        syncPass();
        QString shown;
        m_onDialog = [&](QDialog *d) {
            if (auto *box = d->findChild<QLabel *>("newClientPassword"))
                shown = box->text();
        };
        m_answers["passwordResetOptions"] = 20; // random
        SignedInStore::wait(m_list->resetPassword(id, "Ahmad"));
        // A password reset isn't a lifecycle change: it goes to the client's own address, exactly
        // once, and no lifecycle request is sent.
        QCOMPARE(lifecycleRequests("").size(), 0);
        QCOMPARE(m_service->requestsTo(QStringLiteral("/api/clients/%1/reset-password").arg(id)).size(), 1);
        QVERIFY(shown.size() >= 8);
        // The password shown to the accountant has to be the one the service stored, or the client
        // would be handed one that doesn't work.
        QCOMPARE(m_service->account(id)->password, shown);

        m_answers["passwordResetOptions"] = 21; // custom
        m_answers["customPassword"] = QDialog::Accepted;
        m_onDialog = [&](QDialog *d) {
            if (d->objectName() == QLatin1String("customPassword")) {
                // Typed with spaces on both sides. What is sent, shown and stored must be the
                // trimmed "abcdef", so that the accountant doesn't pass on spaces that can't be
                // seen.
                d->findChild<QLineEdit *>("newPassword")->setText("  abcdef  ");
                d->findChild<QLineEdit *>("confirmNewPassword")->setText("  abcdef  ");
            }
            if (auto *box = d->findChild<QLabel *>("newClientPassword"))
                shown = box->text();
        };
        SignedInStore::wait(m_list->resetPassword(id, "Ahmad"));
        // Taken right after the reset, so this also shows that the reset was the last thing sent.
        const RecordedRequest last = m_service->lastRequest();
        QCOMPARE(last.jsonObject().value("new_password").toString(), QStringLiteral("abcdef"));
        QCOMPARE(shown, QStringLiteral("abcdef"));
        QCOMPARE(m_service->account(id)->password, QStringLiteral("abcdef"));
    }

    // Permanent deletion: the identity proof is sent as typed and checked by the service;
    // the grant is good once; the replay leaves an anonymised, purged client.
    void permanentDeletion()
    {
        const QString id = m_f->store().addClient("Ahmad", "0700112233");
        m_service->setTwoFactorCode(m_ws, "0123");
        // Closing first brings the client onto the archive screen, where the deletion starts, and
        // raises its revision from 1 to 2. With no transactions the account is already settled.
        runListFlow(listed(id), 11);
        QCOMPARE(barIn(m_list.get()), QStringLiteral("The client account was closed."));
        QVERIFY(!listedIds().contains(id));
        auto screen = archiveScreen();
        QVERIFY2(!screen->error(), qPrintable(screen->error().value_or(QString())));
        const ClosedClient closed = entryFor(screen->closedClients(), id);
        QCOMPARE(closed.lifecycleRevision, 2);

        // A wrong password: the identity dialog opens again with the refusal and everything
        // typed; only the password is corrected, and the deletion goes on.
        m_answers["clientPurgeIdentity"] = QDialog::Accepted;
        m_answers["clientArchiveConfirm"] = QDialog::Accepted;
        QString refusal;
        QStringList kept;
        m_onDialog = [&](QDialog *d) {
            if (d->objectName() != QLatin1String("clientPurgeIdentity"))
                return;
            auto *error = d->findChild<QLabel *>("purgeError");
            // isHidden() tells whether the label itself was hidden. isVisible() would also be
            // false while the dialog isn't on screen yet, and this handler can't count on it being
            // shown.
            if (error && !error->isHidden()) {
                refusal = error->text();
                kept = {d->findChild<QLineEdit *>("purgePassword")->text(),
                        d->findChild<QLineEdit *>("purgeCode")->text(),
                        d->findChild<QLineEdit *>("purgeName")->text()};
                // Corrects the password alone. Name and code are left as the dialog kept them, so
                // the second grant request proves that they survived the refusal.
                d->findChild<QLineEdit *>("purgePassword")->setText("secret1");
                return;
            }
            d->findChild<QLineEdit *>("purgePassword")->setText("wrong");
            // The space after the code is deliberate: unlike the reason or a new password, the
            // proof must reach the service untrimmed.
            d->findChild<QLineEdit *>("purgeCode")->setText("0123 ");
            d->findChild<QLineEdit *>("purgeName")->setText("Ahmad");
        };
        SignedInStore::wait(screen->purge(closed));
        QCOMPARE(refusal, QStringLiteral("Incorrect account password"));
        QCOMPARE(kept, QStringList({"wrong", "0123 ", "Ahmad"}));
        const auto grants = lifecycleRequests("/purge-grant");
        // One request with the wrong password and one with the right one. The deletion itself is
        // sent once, after the second.
        QCOMPARE(grants.size(), 2);
        const QVariantMap grantBody = grants[1].jsonObject();
        QCOMPARE(grantBody.value("two_factor_token").toString(), QStringLiteral("0123 "));
        QCOMPARE(grantBody.value("client_name_confirmation").toString(), QStringLiteral("Ahmad"));
        QCOMPARE(grantBody.value("expected_revision").toLongLong(), 2);
        const auto purges = lifecycleRequests("/purge");
        QCOMPARE(purges.size(), 1);
        const QVariantMap purgeBody = purges[0].jsonObject();
        QCOMPARE(purgeBody.value("expected_revision").toLongLong(), 2);
        const QString closeCommand = lifecycleRequests("/close")[0].jsonObject().value("command_id").toString();
        // Each command has an id of its own. Sharing one with the close could make the deletion
        // look like a repeat of it.
        QVERIFY(purgeBody.value("command_id").toString() != closeCommand);
        QCOMPARE(QUuid(purgeBody.value("command_id").toString()).version(), QUuid::Random);

        QCOMPARE(barIn(screen.get()), QStringLiteral("Operation completed successfully."));
        const ClosedClient purged = entryFor(screen->closedClients(), id);
        QCOMPARE(purged.lifecycleState, QStringLiteral("Purged"));
        QVERIFY(purged.purged());
        const QVariantMap row = clientRow(id);
        QCOMPARE(row.value("lifecycle_state").toString(), QStringLiteral("Purged"));
        // The record itself stays, marked as purged, but the phone number is gone and the name is
        // no longer "Ahmad".
        QVERIFY(row.value("phone_number").isNull());
        QVERIFY(row.value("full_name").toString() != QStringLiteral("Ahmad"));

        // The grant was spent: sending it again is refused.
        const QVariantMap again = SignedInStore::wait(ApiService::purgeClientAccount(
            id, QUuid::createUuid().toString(QUuid::WithoutBraces), 3,
            purgeBody.value("purge_grant").toString()));
        QCOMPARE(again.value("code").toString(), QStringLiteral("PURGE_GRANT_INVALID"));
    }

    // Another accountant's client: every lifecycle call is answered as not found and changes
    // nothing; an unknown sign-in gets 401.
    void otherAccountantsClientsAreOutOfReach()
    {
        const QString id = m_f->store().addClient("Ahmad", "0700112233");
        // The client has to exist on the service, or "not found" would be the answer for any
        // accountant and prove nothing.
        syncPass();
        const qlonglong before = m_log->serverRevision(m_ws);
        const QString other = m_service->addAccountant("0700000099", "secret2");
        // The other accountant gets a working code, and the grant request below uses the right
        // password for that account, so the refusal isn't about the proof but about whose client
        // it is.
        m_service->setTwoFactorCode(other, "1111");
        SignedInStore::wait(ApiService::setToken(m_service->issueToken(other)));
        const QString command = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // A braced list evaluates its calls from left to right, so these requests go out one after
        // another. Revision 1 is the client's current one, so a stale revision can't be the reason
        // for the refusals.
        const QList<QVariantMap> answers{
            SignedInStore::wait(ApiService::getClientArchivePreflight(id)),
            SignedInStore::wait(ApiService::mutateClientLifecycle(id, "close", command, 1, {}, {})),
            SignedInStore::wait(ApiService::resetClientPassword(id, QString("abcdef"), false)),
            SignedInStore::wait(ApiService::createClientPurgeGrant(id, "Ahmad", 1, "secret2", "1111"))};
        for (const QVariantMap &answer : answers) {
            // The answer must be the same as for a client that doesn't exist, so another
            // accountant can't learn from it that the id is in use.
            QCOMPARE(answer.value("success").toBool(), false);
            QCOMPARE(answer.value("code").toString(), QStringLiteral("CLIENT_NOT_FOUND"));
        }
        const QVariantMap archive = SignedInStore::wait(ApiService::getClientArchive());
        QVERIFY(archive.value("data").toMap().value("closed_clients").toList().isEmpty());
        // The owner's sync log has not moved, so none of the refused calls wrote anything to it.
        QCOMPARE(m_log->serverRevision(m_ws), before);
        // In passwordReset() a reset leaves the service with an account for the client. Here there
        // must be none, so the refused reset created nothing.
        QVERIFY(!m_service->account(id));
    }
};

QTEST_MAIN(tst_ClientLifecycleEndToEnd)
#include "tst_client_lifecycle_end_to_end.moc"
