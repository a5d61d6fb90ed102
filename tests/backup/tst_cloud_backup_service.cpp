// The cloud backup service over a real encrypted workspace and the fake Google: backup and
// restore keep every balance, a failed restore changes nothing, the password rule, backups
// sealed with the installation's key, the offline queue, the bounded wait for a running sync,
// and the failure codes taken from what a failure is rather than from its words.
#include "backup/cloud_backup_service.h"

#include "ledger/offline_store.h"
#include "local/local_database.h"
#include "local/workspace_identity.h"
#include "security/backup_crypto_codec.h"
#include "security/secure_store.h"
#include "support/fake_google.h"
#include "support/signed_in_store.h"

#include <QtTest>
#include <qcoro/qcorotimer.h>

// Declared before any use: a test table that names the type first instantiates it undeclared.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// 21 characters, so it clears the twelve the service asks for. Tests add blanks around it or an
// extra letter behind it to get an equal or a wrong password.
const QString kPassword = QStringLiteral("correct horse battery");

// The client's id also serves as the sender's name, since the tests compare balances only with
// other balances of the same run. The row is Confirmed because a pending one would leave the
// balances as they were.
QVariantMap deposit(const QString &client, double amount, const QString &currency)
{
    return QVariantMap{{"type", "Deposit"},         {"sender_id", client},
                       {"sender_name", client},     {"receiver_type", "Other"},
                       {"sender_amount", amount},   {"sender_currency", currency},
                       {"status", "Confirmed"},     {"money_route", "Safe"}};
}

// Runs the task to its end and hands back its exception as a pointer, so that a test can ask
// CloudBackupFailures for both the code and the text. A task that succeeds makes this helper
// throw, which fails the test even where the caller drops the result.
template <typename T> std::exception_ptr failureOf(QCoro::Task<T> task)
{
    auto watch = watchTask(std::move(task));
    settle(watch, 60000);
    if (!watch->error)
        throw std::runtime_error("the operation did not fail");
    return watch->error;
}

// Takes the place of the service's pause and ignores the length asked for. It still suspends on a
// one millisecond timer, so the event loop turns between two polls of the sync.
QCoro::Task<void> tick(int)
{
    // The timer is a local of the coroutine and therefore lives in its frame across the co_await.
    // Single shot keeps it from firing again once the coroutine has gone on.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await timer;
}

} // namespace

class TestCloudBackupService : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInStore> m_store;
    // The browser keeps a reference to this object and the Drive client gets its configuration
    // from it, so it has to exist before them and go after them.
    std::unique_ptr<FakeGoogle> m_google;
    // The Drive client inside a service gets this as a plain pointer. Services are locals of the
    // tests and are gone before cleanup() destroys the browser.
    std::unique_ptr<FakeBrowser> m_browser;
    // What the service is told when it asks whether a sync is running. A test sets it by hand, and
    // the poll countdown may clear it.
    bool m_syncRunning = false;
    // Polls of a running sync left before it ends; 0: it runs until the test says.
    int m_syncPollsLeft = 0;
    // Counts the syncs the service asked for. A finished restore adds one; a failed restore and a
    // recovery that finds nothing add none.
    int m_syncRequests = 0;

    // Builds an initialized service over the workspace and the fake Google of the current test.
    // The callbacks capture the test object, so the service must not outlive it. Nothing signs in
    // to Drive here: a test that needs Drive calls signIn() itself.
    std::unique_ptr<CloudBackupService> newService(int syncWaitLimitMs = 2000)
    {
        CloudBackupService::Collaborators c;
        // Counts down only while the count is above zero. With 2 left the first poll makes it 1
        // and still reports a running sync; the second makes it 0, clears the flag and reports
        // none. Starting from 0 the flag stays as the test set it.
        c.syncRunning = [this] {
            if (m_syncPollsLeft > 0 && --m_syncPollsLeft == 0)
                m_syncRunning = false;
            return m_syncRunning;
        };
        // Only counts the request and ends at once, so no real sync touches the workspace while a
        // test compares balances.
        c.requestSync = [this]() -> QCoro::Task<void> {
            ++m_syncRequests;
            co_return;
        };
        c.delay = tick;
        c.syncWaitLimitMs = syncWaitLimitMs;
        // The shared instance, which the Drive test reads again later to find the key that the
        // service stored.
        SecureStore *store = SignedInStore::wait(SecureStore::instance());
        auto drive = std::make_unique<GoogleDriveClient>(nullptr, m_google->config(),
                                                         m_browser.get());
        auto service = std::make_unique<CloudBackupService>(m_store->database().open(), store,
                                                            std::move(drive), c);
        // Waits for the initialization to end, so that no test starts on a half prepared service.
        SignedInStore::wait(service->initialize());
        return service;
    }

    // Reads the rows afresh from the store at each call. Comparing two such lists compares every
    // client's row, so a lost, added or altered client shows as well as a wrong figure.
    QList<ClientBalanceRow> balances() { return SignedInStore::wait(OfflineStore::clientBalances()); }

private Q_SLOTS:
    // QtTest runs this before every test and every data row, on one and the same test object. The
    // workspace comes first, then the fake Google, then the browser that refers to it.
    void init()
    {
        m_store = std::make_unique<SignedInStore>();
        m_google = std::make_unique<FakeGoogle>();
        m_google->install();
        m_browser = std::make_unique<FakeBrowser>(*m_google);
        // The test object outlives a single test, so a sync left running or a count left over
        // would otherwise reach the next one.
        m_syncRunning = false;
        m_syncPollsLeft = 0;
        m_syncRequests = 0;
        // Two clients with different currencies and amounts, so that a restore mixing up or
        // dropping either of them changes the list.
        const QString a = m_store->addClient("Ahmad", "0700000001");
        const QString b = m_store->addClient("Bashir", "0700000002");
        SignedInStore::wait(OfflineStore::createTransaction(deposit(a, 100, "Dollar")));
        SignedInStore::wait(OfflineStore::createTransaction(deposit(b, 2500, "Afghani")));
    }
    // Takes things down in the reverse order of init(): the browser holds a reference to the fake
    // Google and has to go first.
    void cleanup()
    {
        m_browser.reset();
        m_google.reset();
        m_store.reset();
    }

    // Takes one container through a wrong and a right password, with a change to the workspace in
    // between. The three lists tell the outcomes apart: before is the state in the backup, changed
    // is the state a failed restore must leave alone.
    void portableBackupRestoresEveryBalanceAndFailedRestoreChangesNothing()
    {
        auto service = newService();
        QList<BackupOperationProgress> steps;
        connect(service.get(), &CloudBackupService::operationProgressChanged,
                [&](const BackupOperationProgress &p) { steps << p; });
        const QList<ClientBalanceRow> before = balances();
        QVERIFY(!before.isEmpty());

        // Blanks around the password are not part of the key.
        const QByteArray container =
            SignedInStore::wait(service->createPortableBackup("  " + kPassword + "\t"));
        QVERIFY(container.startsWith("VBK1"));
        // The size is checked first because QCOMPARE leaves the test on a mismatch, which keeps
        // at(2) within the list.
        QCOMPARE(steps.size(), 4);
        QCOMPARE(steps.at(2).message, QStringLiteral("Encrypting backup"));
        QVERIFY(!steps.last().active);

        // Without a change after the backup, a restore that did nothing would pass the comparison
        // at the end.
        const QString c = m_store->addClient("Later", "0700000003");
        SignedInStore::wait(OfflineStore::createTransaction(deposit(c, 7, "Euro")));
        const QList<ClientBalanceRow> changed = balances();
        QVERIFY(changed != before);

        // A wrong password fails before anything is written.
        const auto wrong = failureOf(service->restoreFromLocalBackup(container, kPassword + "x"));
        // The outer exception is a BackupOperationException, yet the code is that of the
        // decryption failure inside it. The wrapping has to keep the cause recognizable.
        QCOMPARE(CloudBackupFailures::codeOf(wrong), CloudBackupFailureCode::invalidRecoveryPassword);
        QVERIFY(CloudBackupFailures::textOf(wrong).startsWith(
            "BackupOperationException: Local restore failed: BackupDecryptionException: "
            "Decryption failed: "));
        // Compared with the changed list, not the backed up one: the client added later must still
        // be there.
        QCOMPARE(balances(), changed);
        // A failure has to end the progress too, or whoever shows it would go on showing a running
        // operation.
        QVERIFY(!service->operationProgress().active);

        // Typed without the blanks that createPortableBackup was given, so it opens the container
        // only because the blanks were dropped before the key was made.
        SignedInStore::wait(service->restoreFromLocalBackup(container, kPassword));
        QCOMPARE(balances(), before);
        // One for the restore that succeeded; the failed attempt before it asked for none.
        QCOMPARE(m_syncRequests, 1);
    }

    void passwordRule_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        // 15 characters with the blanks but 11 without them, so the length is taken after
        // trimming. In the next row the blank inside "twelve chars" does count and brings it to
        // exactly 12.
        QTest::newRow("eleven plus blanks") << "  elevenchars  " << false;
        QTest::newRow("twelve plus blanks") << "  twelve chars  " << true;
    }
    // The same rule shows in two ways: createPortableBackup throws, while createAndUploadBackup
    // returns a result that carries the message and the code.
    void passwordRule()
    {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        auto service = newService();
        if (accepted) {
            QVERIFY(!SignedInStore::wait(service->createPortableBackup(password)).isEmpty());
        } else {
            const auto error = failureOf(service->createPortableBackup(password));
            QCOMPARE(CloudBackupFailures::textOf(error),
                     QStringLiteral("BackupEncryptionException: Recovery passwords must contain "
                                    "at least 12 characters."));
            // No one has signed in to Drive here, and still the password is what gets reported,
            // not the missing connection.
            const auto result = SignedInStore::wait(service->createAndUploadBackup(password));
            QVERIFY(!result.success);
            QCOMPARE(result.message,
                     QStringLiteral("Recovery password must be at least 12 characters."));
            QCOMPARE(result.failureCode, CloudBackupFailureCode::invalidRecoveryPassword);
        }
    }

    // Makes one backup with a password and one with the installation's key, tells them apart in
    // the list, restores from each and then deletes one.
    void driveBackupListRestoreAndInstallationBoundRecord()
    {
        auto service = newService();
        // Without this the service counts as offline, and createBackup() would queue the backup
        // and fail.
        QVERIFY(SignedInStore::wait(service->signIn()));
        const QList<ClientBalanceRow> before = balances();

        const auto result = SignedInStore::wait(service->createAndUploadBackup(kPassword));
        QVERIFY2(result.success, qPrintable(result.message));
        SignedInStore::wait(service->createBackup()); // sealed with the installation key
        auto listed = SignedInStore::wait(service->listCloudBackups());
        QCOMPARE(listed.size(), 2);
        // Yields an iterator into listed. Both iterators are used until the end of the test, so
        // listed must not be changed or assigned again.
        const auto bound = std::find_if(listed.cbegin(), listed.cend(), [](const auto &m) {
            return CloudBackupService::isInstallationBound(m);
        });
        QVERIFY(bound != listed.cend());
        QCOMPARE(bound->description, QStringLiteral("Manual backup"));
        const auto withPassword = std::find_if(listed.cbegin(), listed.cend(), [](const auto &m) {
            return m.encryptionKeyId == CloudBackupService::recoveryPasswordKeyId();
        });
        QVERIFY(withPassword != listed.cend());
        QCOMPARE(withPassword->dataHash->size(), 64);

        // The default key is made once and reused.
        SecureStore *store = SignedInStore::wait(SecureStore::instance());
        const auto key = SignedInStore::wait(store->read(CloudBackupService::defaultPasswordKey()));
        QVERIFY(key && key->size() == 44);

        // Gives the restores something to undo: the new client and the 7 Euro are in neither
        // backup.
        const QString c = m_store->addClient("Later", "0700000003");
        SignedInStore::wait(OfflineStore::createTransaction(deposit(c, 7, "Euro")));
        // The installation-bound backup restores without any password typed.
        SignedInStore::wait(service->restoreFromCloudBackup(*bound->googleDriveFileId, QString()));
        QCOMPARE(balances(), before);
        // The first restore has brought the old balances back, so another transaction is stored
        // for the second restore to undo.
        SignedInStore::wait(OfflineStore::createTransaction(deposit(c, 7, "Euro")));
        // The leading blank checks that a restore trims the password just as making a backup does.
        SignedInStore::wait(service->restoreFromCloudBackup(*withPassword->googleDriveFileId,
                                                            " " + kPassword));
        QCOMPARE(balances(), before);

        // Unknown identifiers fail before any download.
        const int requests = m_google->driveRequests().size();
        // The same exception type shows twice in the text: the inner one says what went wrong, the
        // outer one names the operation. The request count taken above shows that Drive was never
        // asked.
        const auto unknown = failureOf(service->restoreFromCloudBackup("nope", kPassword));
        QCOMPARE(CloudBackupFailures::textOf(unknown),
                 QStringLiteral("BackupOperationException: Restore failed: "
                                "BackupOperationException: Backup not found"));
        QCOMPARE(m_google->driveRequests().size(), requests);

        // Deleting has to reach both places: the service's own metadata and the files on Drive
        // each go from two entries to one.
        SignedInStore::wait(service->deleteCloudBackup(*bound->googleDriveFileId));
        QCOMPARE(service->backupMetadata().size(), 1);
        QCOMPARE(SignedInStore::wait(service->listCloudBackups()).size(), 1);
    }

    // Leaves the service signed out, so each backup fails, and then looks at what was kept for
    // later.
    void offlineBackupsQueueOnlyWithoutPassword()
    {
        auto service = newService();
        QVERIFY(!service->driveOnline());
        // Being queued is still reported as a failure: the task throws, and the code is
        // noConnection.
        auto queued = failureOf(service->createBackup());
        QCOMPARE(CloudBackupFailures::textOf(queued),
                 QStringLiteral("BackupOfflineException: Backup queued for when online"));
        QCOMPARE(CloudBackupFailures::codeOf(queued), CloudBackupFailureCode::noConnection);
        // Fails too, which failureOf checks by itself, but the queue keeps its single entry: a
        // backup with a typed password is not put off.
        failureOf(service->createBackup(kPassword));
        QCOMPARE(service->offlineQueue().size(), 1);
        QCOMPARE(service->offlineQueue().first().description,
                 std::optional<QString>("Manual backup"));
        // Signing in makes the queued backup.
        QVERIFY(SignedInStore::wait(service->signIn()));
        // The queue is already empty when signIn() has finished. The one file on Drive is the
        // backup made without a password; the other attempt left nothing behind.
        QCOMPARE(service->offlineQueue().size(), 0);
        QCOMPARE(SignedInStore::wait(service->listCloudBackups()).size(), 1);
    }

    // Restores the same container twice, first against a sync that does not end and then against
    // one that does.
    void restoreWaitsForRunningSyncThenFailsClearly()
    {
        // A shorter limit than the default 2000, because the first restore has to use it up.
        auto service = newService(300);
        const QByteArray container = SignedInStore::wait(service->createPortableBackup(kPassword));
        // No transaction is needed: a client alone already changes the balance rows, and the last
        // check counts on the restore removing it.
        const QString c = m_store->addClient("Later", "0700000003");
        const QList<ClientBalanceRow> changed = balances();
        // The poll count is 0 at this point, so no poll clears the flag and the sync outlasts the
        // limit.
        m_syncRunning = true;
        const auto error = failureOf(service->restoreFromLocalBackup(container, kPassword));
        QVERIFY(CloudBackupFailures::textOf(error).contains("A workspace sync is still running"));
        QCOMPARE(balances(), changed);
        QVERIFY(!service->operationProgress().active);

        // A sync that ends within the limit (seen running once, ended at the next poll) lets
        // the restore go on. Counted in polls: the service's pauses are not real time here.
        m_syncPollsLeft = 2;
        // The flag is still true from the step above; only the countdown ends the sync this time.
        SignedInStore::wait(service->restoreFromLocalBackup(container, kPassword));
        QVERIFY(balances() != changed);
    }

    // A sound backup of someone else's workspace says so, rather than "restore failed";
    // a damaged document stays a plain failure.
    void backupOfAnotherWorkspaceIsNamedAsSuch_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        // The code travels as an int, which QtTest can store and print without the enum being
        // declared to it.
        QTest::addColumn<int>("code");
        QTest::newRow("another workspace")
            << QByteArray("\"ws-1\"") << QByteArray("\"ws-2\"")
            << int(CloudBackupFailureCode::differentAccount);
        // The document stays well formed JSON; only the type of one value changes, from a number
        // to a text. The failure therefore comes from checking the content, not from parsing.
        QTest::newRow("damaged document")
            << QByteArray("\"format\":2") << QByteArray("\"format\":\"2\"")
            << int(CloudBackupFailureCode::operationFailed);
    }
    // Exports the workspace unsealed, alters one piece of it and seals it with the right password.
    // Decryption succeeds, so what is reported comes from the document itself.
    void backupOfAnotherWorkspaceIsNamedAsSuch()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(int, code);
        auto service = newService();
        QByteArray document = SignedInStore::wait(LocalDatabase::exportBackup("ws-1"));
        // A replacement that finds nothing would leave a sound backup, and the restore would then
        // succeed.
        QVERIFY(document.contains(from));
        document.replace(from, to);
        BackupCryptoCodec codec;
        const QByteArray container = SignedInStore::wait(codec.encrypt(document, kPassword));
        const QList<ClientBalanceRow> before = balances();

        const auto error = failureOf(service->restoreFromLocalBackup(container, kPassword));
        QCOMPARE(int(CloudBackupFailures::codeOf(error)), code);
        if (code == int(CloudBackupFailureCode::differentAccount))
            QVERIFY(CloudBackupFailures::textOf(error).contains(
                "This backup belongs to a different accountant workspace."));
        else
            QVERIFY(CloudBackupFailures::textOf(error).contains("Database restore failed"));
        QCOMPARE(balances(), before);
    }

    // Nothing was deleted after the backup, so both the preview and the recovery itself count 0. A
    // recovery that brings nothing back has no reason to ask for a sync.
    void recoveryOfNothingNeitherClearsNorSyncs()
    {
        auto service = newService();
        const QByteArray container = SignedInStore::wait(service->createPortableBackup(kPassword));
        const auto preview = SignedInStore::wait(
            service->previewDeletedTransactionsFromLocalBackup(container, kPassword));
        QCOMPARE(preview.recoveredCount, 0);
        const auto done = SignedInStore::wait(
            service->recoverDeletedTransactionsFromLocalBackup(container, kPassword));
        QCOMPARE(done.recoveredCount, 0);
        QCOMPARE(m_syncRequests, 0);
    }

    void failuresAreClassifiedByWhatTheyAre_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<int>("code");
        using C = CloudBackupFailureCode;
        // Adds one case: the exception goes in as a pointer and the expected code as an int.
        auto row = [](const char *name, std::exception_ptr e, C c) {
            QTest::newRow(name) << e << int(c);
        };
        // No signed-in workspace is not "a different account", although its text says
        // "workspace".
        row("no workspace", std::make_exception_ptr(WorkspaceIdentityException("No workspace")),
            C::operationFailed);
        // The wrapper carries its own code, and that code stands whatever the wrapped text
        // mentions.
        row("wrapped no workspace",
            std::make_exception_ptr(BackupOperationException(
                "Restore failed: WorkspaceIdentityException: workspace missing",
                C::operationFailed)),
            C::operationFailed);
        row("other workspace",
            std::make_exception_ptr(BackupOperationException(
                "This backup belongs to a different accountant workspace.", C::differentAccount)),
            C::differentAccount);
        // The 401 given with the exception marks the expired sign-in. The next three cases are of
        // the same type without a status and differ only in their text, so for them the wording
        // decides the code.
        row("expired", std::make_exception_ptr(GoogleDriveException("expired", 401)),
            C::authenticationExpired);
        row("cancelled",
            std::make_exception_ptr(GoogleDriveException("Google sign-in cancelled by user")),
            C::signInCancelled);
        row("configuration",
            std::make_exception_ptr(GoogleDriveException(
                "Windows Google Drive OAuth configuration is missing or invalid.")),
            C::googleDriveConfiguration);
        row("drive network",
            std::make_exception_ptr(GoogleDriveException(
                "Failed to list backups: SocketException: Connection refused")),
            C::noConnection);
        // The word "password" in a Drive failure must not turn it into a wrong recovery password.
        row("password word only",
            std::make_exception_ptr(GoogleDriveException("password reset required")),
            C::operationFailed);
        // The text "x" says nothing, so this code and the next can come only from the exception's
        // type.
        row("corrupt", std::make_exception_ptr(BackupCorruptionException("x")), C::corruptBackup);
        row("offline", std::make_exception_ptr(BackupOfflineException("x")), C::noConnection);
    }
    void failuresAreClassifiedByWhatTheyAre()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(int, code);
        QCOMPARE(int(CloudBackupFailures::codeOf(error)), code);
    }

    void portableFileName()
    {
        // Hour, minute and second below ten show the padding: 9:05:03 becomes 09-05-03. Dashes
        // stand where a time has colons, which Windows does not allow in file names.
        const QDateTime t(QDate(2026, 1, 1), QTime(9, 5, 3), Qt::LocalTime);
        QCOMPARE(CloudBackupService::portableBackupFilename(t),
                 QStringLiteral("vandrimel_backup_2026-01-01_09-05-03.vbk"));
    }
};

// Runs with a QCoreApplication and no GUI. The application is needed because the timers and
// awaited tasks depend on its event loop.
QTEST_GUILESS_MAIN(TestCloudBackupService)
#include "tst_cloud_backup_service.moc"
