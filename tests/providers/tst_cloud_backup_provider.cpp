// The backup state holder: the not-initialised answers, busy and notifications around each
// operation, failure codes and texts, and the progress copied from its service.
#include "providers/cloud_backup_provider.h"

#include "security/secure_store.h"
#include "support/fake_google.h"
#include "support/signed_in_store.h"

#include <QSignalSpy>
#include <QtTest>

// Every test gets a fresh signed-in store and a fake Google service, and the provider builds its
// real service on top of them.
class TestCloudBackupProvider : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInStore> m_store;
    std::unique_ptr<FakeGoogle> m_google;

    // The lambda reads m_store and m_google when it runs, not when factory() is called, so both
    // must exist by the time initialize() is called.
    CloudBackupProvider::ServiceFactory factory()
    {
        return [this]() -> QCoro::Task<std::unique_ptr<CloudBackupService>> {
            auto storeTask = SecureStore::instance();
            SecureStore *store = co_await std::move(storeTask);
            CloudBackupService::Collaborators c;
            c.requestSync = []() -> QCoro::Task<void> { co_return; };
            c.syncRunning = [] { return false; };
            // Waiting goes through the shared Clock instance, so a replaced clock would also
            // govern the service's delays.
            c.delay = [](int ms) { return Clock::instance().sleep(ms); };
            co_return std::make_unique<CloudBackupService>(
                m_store->database().open(), store,
                std::make_unique<GoogleDriveClient>(nullptr, m_google->config()), c);
        };
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<SignedInStore>();
        m_google = std::make_unique<FakeGoogle>();
        m_google->install();
        m_store->addClient("Ahmad", "0700000001"); // the workspace row comes with it
    }
    void cleanup()
    {
        // Taken down in the reverse order of init().
        m_google.reset();
        m_store.reset();
    }

    void withoutServiceEveryOperationAnswersNotInitialized()
    {
        CloudBackupProvider provider(factory());
        QSignalSpy changed(&provider, &CloudBackupProvider::changed);
        // initialize() was not called, so there is no service. The operation fails at once, leaves
        // the provider idle and notifies a single time.
        QVERIFY(!SignedInStore::wait(provider.restoreCloudBackup("id", "twelve chars!")));
        QVERIFY(!provider.isBusy());
        QCOMPARE(provider.failure()->code, CloudBackupFailureCode::notInitialized);
        QCOMPARE(provider.errorMessage(),
                 std::optional<QString>("Backup service is not initialized."));
        QCOMPARE(changed.size(), 1);
        QVERIFY(!SignedInStore::wait(provider.createPortableBackup("twelve chars!")));
    }

    void operationsClassifyAndMirrorProgress()
    {
        CloudBackupProvider provider(factory());
        QVERIFY(SignedInStore::wait(provider.initialize()));
        QVERIFY(provider.service());

        // Drive not connected: an empty list and a connection failure.
        QVERIFY(SignedInStore::wait(provider.listCloudBackups()).isEmpty());
        // The empty list alone could also mean that no backups exist; the failure code tells the
        // two apart.
        QCOMPARE(provider.failure()->code, CloudBackupFailureCode::noConnection);
        QCOMPARE(*provider.errorMessage(),
                 QStringLiteral("BackupOfflineException: Cannot list backups while offline"));

        // This password has 11 characters, one below the minimum. Drive is still not connected,
        // yet the password is what gets reported, so it is checked first.
        QVERIFY(!SignedInStore::wait(provider.createAndUploadBackup("eleven char")));
        QCOMPARE(provider.failure()->code, CloudBackupFailureCode::invalidRecoveryPassword);
        QCOMPARE(provider.failure()->message,
                 QStringLiteral("Recovery password must be at least 12 characters."));

        // A successful operation clears the last failure; progress steps reach the holder.
        QList<BackupOperationProgress> seen;
        QList<bool> busy;
        // Takes a snapshot at each notification, because the progress steps are already gone when
        // the operation returns.
        connect(&provider, &CloudBackupProvider::changed, [&] {
            seen << provider.operationProgress();
            busy << provider.isBusy();
        });
        // With 13 characters the password is long enough, and a portable backup needs no Drive
        // connection.
        const auto bytes = SignedInStore::wait(provider.createPortableBackup("twelve chars!"));
        QVERIFY2(bytes && bytes->startsWith("VBK1"), qPrintable(provider.errorMessage().value_or("")));
        QVERIFY(!provider.failure());
        // The first notification already shows the provider as busy and the last one shows it idle
        // again.
        QVERIFY(busy.first());
        QVERIFY(!busy.last());
        // Searches all snapshots, so the test does not depend on how many steps are reported or in
        // what order.
        QVERIFY(std::any_of(seen.cbegin(), seen.cend(), [](const auto &p) {
            return p.message == QStringLiteral("Creating backup snapshot");
        }));
        QVERIFY(!provider.operationProgress().active);

        // A wrong password on the file restore.
        QVERIFY(!SignedInStore::wait(provider.restoreBackupFile(*bytes, "another password")));
        QCOMPARE(provider.failure()->code, CloudBackupFailureCode::invalidRecoveryPassword);
        provider.dispose();
    }
};

QTEST_GUILESS_MAIN(TestCloudBackupProvider)
#include "tst_cloud_backup_provider.moc"
