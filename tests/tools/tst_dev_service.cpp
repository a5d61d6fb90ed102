#include "config/app_config.h"
#include "platform/preference_store.h"
#include "security/secure_store.h"
#include "services/api_service.h"
#include "services/device_identity_service.h"
#include "support/dev_service.h"
#include "support/sync_test_device.h"
#include "support/test_database.h"
#include "support/totp.h"
#include "support/fake_secure_storage_backend.h"
#include "support/task_watch.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The development service: demo accounts on a first run, state carried to the next run.
class tst_DevService : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;

    QString stateFile() const { return m_dir.filePath("dev/state.json"); }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        m_prefs = std::make_unique<PreferenceStore>(m_dir.filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        FakeSecureStorageBackend::install();
    }

    void cleanupTestCase()
    {
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        PreferenceStore::setInstance(nullptr);
    }

    void cleanup()
    {
        AppConfig::setApiHostForTesting(QString());
        ApiService::resetForTesting();
        DeviceIdentityService::resetForTesting();
    }

    void demoAccountsSignInAndSurviveARestart()
    {
        QString token;
        {
            DevService first(stateFile());
            QString error;
            QVERIFY2(first.load(&error), qPrintable(error));
            first.service().useAsApiHost();
            const QVariantMap accountant = awaitTask(ApiService::accountantLogin(
                DevService::kAccountantPhone, DevService::kAccountantPassword));
            QCOMPARE(accountant.value("success").toBool(), true);
            token = accountant.value("data").toMap().value("token").toString();
            QVERIFY(!token.isEmpty());
            // Typed as a person would: the application writes user names in capitals.
            const QVariantMap client = awaitTask(ApiService::clientLogin(
                DevService::kClientUserName.toLower(), DevService::kClientPassword));
            QCOMPARE(client.value("success").toBool(), true);
            // Saved after the answers, without being asked.
            const auto saved = [this] {
                QFile file(stateFile());
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            };
            QTRY_VERIFY(saved().contains(token.toUtf8()));
        }
        QCOMPARE(QFile::permissions(stateFile()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());

        DevService second(stateFile());
        QString error;
        QVERIFY2(second.load(&error), qPrintable(error));
        // The session of the first run goes on; the accounts are the same, not seeded again.
        const auto signedIn = second.service().accountForToken(token);
        QVERIFY(signedIn);
        QCOMPARE(signedIn->login, DevService::kAccountantPhone);
        const QString added = second.service().addClient("another", "pw", signedIn->id);
        QVERIFY(!second.service().account(added)->id.isEmpty());
        int accountants = 0;
        for (const QString &id : {QString("1"), QString("2"), added})
            accountants += second.service().account(id) ? 1 : 0;
        QCOMPARE(accountants, 3); // the new id did not take an old one's place
    }

    // The two-step demo accountant signs in with a code of the documented key.
    void twoStepDemoAccountant()
    {
        DevService dev(stateFile());
        QString error;
        QVERIFY2(dev.load(&error), qPrintable(error));
        dev.service().useAsApiHost();
        const QVariantMap challenge = awaitTask(
            ApiService::accountantLogin(DevService::kTwoStepPhone, DevService::kTwoStepPassword));
        QCOMPARE(challenge.value("requires_2fa").toBool(), true);
        const QVariant answer = awaitTask(ApiService::verifyAccountant2FA(
            Totp::codeNow(DevService::kTwoStepSecret), challenge.value("two_fa_token").toString(),
            challenge.value("user_id").toString()));
        QCOMPARE(answer.toMap().value("success").toBool(), true);
    }

    // The demo accountant's ledger reaches a new device with the first sync: clients that can
    // and cannot be archived, an archived period and a closed account; it survives a restart.
    void demoLedgerReachesADevice()
    {
        const QString path = m_dir.filePath("ledger/state.json");
        TestDatabase database;
        DevService dev(path);
        QString error;
        QVERIFY2(dev.load(&error), qPrintable(error));
        dev.service().useAsApiHost();
        const QString ws = dev.service().accountantByPhone(DevService::kAccountantPhone)->id;
        const QString token = dev.service().issueToken(ws);
        SyncTestDevice device("office", ws, token);
        device.sync();
        QStringList clients;
        for (const QVariantMap &row : device.query("SELECT full_name, lifecycle_state FROM client "
                                                   "ORDER BY full_name"))
            clients << row.value("full_name").toString() + ":" + row.value("lifecycle_state").toString();
        QCOMPARE(clients, QStringList({"Demo Client:Active", "Farid Noori:Closed",
                                       "Karim Rahimi:Active", "Nadia Sultani:Active"}));
        const auto periods = device.query(
            "SELECT p.status, p.transaction_count, p.archive_reason FROM client_account_period p "
            "JOIN client c ON c.client_id = p.client_id WHERE c.full_name = 'Karim Rahimi' "
            "ORDER BY p.status");
        QCOMPARE(periods.size(), 2);
        QCOMPARE(periods[1].value("status").toString(), QStringLiteral("Archived"));
        QCOMPARE(periods[1].value("transaction_count").toInt(), 2);

        awaitTask(ApiService::setToken(token));
        const QVariantMap archive = awaitTask(ApiService::getClientArchive()).value("data").toMap();
        QCOMPARE(archive.value("archived_periods").toList().size(), 1);
        QCOMPARE(archive.value("closed_clients").toList().size(), 1);
        // The demo client is settled and can be archived; Nadia owes a balance.
        const auto idOf = [&](const QString &name) {
            return device.query("SELECT client_id FROM client WHERE full_name = ?", {name})
                .first().value("client_id").toString();
        };
        const QVariantMap demo = awaitTask(ApiService::getClientArchivePreflight(idOf("Demo Client")));
        QCOMPARE(demo.value("data").toMap().value("can_archive").toBool(), true);
        const QVariantMap nadia = awaitTask(ApiService::getClientArchivePreflight(idOf("Nadia Sultani")));
        QCOMPARE(nadia.value("data").toMap().value("can_archive").toBool(), false);
        QCOMPARE(nadia.value("data").toMap().value("balances").toMap().value("Dollar").toDouble(), 1200.0);

        const qlonglong revision = dev.syncLog().serverRevision(ws);
        QVERIFY(dev.save(&error));
        DevService second(path);
        QVERIFY2(second.load(&error), qPrintable(error));
        QCOMPARE(second.syncLog().serverRevision(ws), revision);
        QCOMPARE(second.syncLog().row(ws, "client", idOf("Farid Noori"))->value("lifecycle_state").toString(),
                 QStringLiteral("Closed"));
    }

    void unreadableStateIsLeftAlone()
    {
        const QString path = m_dir.filePath("broken.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
        file.close();
        DevService dev(path);
        QString error;
        QVERIFY(!dev.load(&error));
        QVERIFY(error.contains(path));
        QFile again(path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), QByteArray("{ not json"));
    }
};

QTEST_MAIN(tst_DevService)
#include "tst_dev_service.moc"
