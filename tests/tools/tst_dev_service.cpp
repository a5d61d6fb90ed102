#include "admin/providers/admin_client_provider.h"
#include "admin/providers/admin_provider.h"
#include "admin/providers/notification_provider.h"
#include "admin/providers/two_factor_provider.h"
#include "config/app_config.h"
#include "ledger/offline_store.h"
#include "local/device_identity_service.h"
#include "local/workspace_identity.h"
#include "net/api_service.h"
#include "net/notification_api_service.h"
#include "platform/preference_store.h"
#include "security/secure_store.h"
#include "support/dev_service.h"
#include "support/fake_secure_storage_backend.h"
#include "support/sync_test_device.h"
#include "support/task_watch.h"
#include "support/test_database.h"
#include "support/totp.h"
#include "sync/workspace_sync_service.h"
#include "utils/accounting_time_service.h"
#include "utils/afghan_calendar.h"
#include "utils/json_codec.h"

#include <QFile>
#include <QRegularExpression>
#include <QSslSocket>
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
        WorkspaceSyncService::resetForTesting();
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

    // One installation, the two demo accountants one after the other: after its first sync
    // each has exactly its own ledger, nothing of the other's, and the service hears of every
    // operation as delivered only because it is in that ledger.
    void twoAccountantsOnOneInstallation()
    {
        TestDatabase database;
        DevService dev(m_dir.filePath("two/state.json"));
        QString error;
        QVERIFY2(dev.load(&error), qPrintable(error));
        dev.service().useAsApiHost();
        const auto localIds = [&database](const QString &ws) {
            QStringList ids;
            for (const QVariantMap &row : awaitTask(database.open()->query(
                     "SELECT 'client/' || client_id AS id FROM client WHERE ws_id = ? UNION ALL "
                     "SELECT 'transaction/' || tx_id FROM \"transaction\" WHERE ws_id = ?",
                     {ws, ws})))
                ids << row.value("id").toString();
            ids.sort();
            return ids;
        };
        const auto serviceIds = [&dev](const QString &ws) {
            QSet<QString> ids;
            for (const FakeSyncLog::Entry &entry : dev.syncLog().entries(ws)) {
                const QString entity = entry.op.value("entity").toString();
                if (entity == "client" || entity == "transaction")
                    ids.insert(entity + "/" + entry.op.value("entity_id").toString());
            }
            QStringList sorted(ids.cbegin(), ids.cend());
            sorted.sort();
            return sorted;
        };

        QStringList workspaces;
        for (const auto &[phone, password] :
             {std::pair{DevService::kAccountantPhone, DevService::kAccountantPassword},
              std::pair{DevService::kTwoStepPhone, DevService::kTwoStepPassword}}) {
            QVariantMap answer = awaitTask(ApiService::accountantLogin(phone, password));
            if (answer.value("requires_2fa").toBool())
                answer = awaitTask(ApiService::verifyAccountant2FA(
                                       Totp::codeNow(DevService::kTwoStepSecret),
                                       answer.value("two_fa_token").toString(),
                                       answer.value("user_id").toString()))
                             .toMap();
            QCOMPARE(answer.value("success").toBool(), true);
            PreferenceStore::instance().setValue("userType", "accountant");
            const QString ws = WorkspaceIdentity::readFromPreferences().wsId();
            QCOMPARE(ws, dev.service().accountantByPhone(phone)->id);
            workspaces << ws;

            awaitTask(WorkspaceSyncService(WorkspaceSyncService::Environment::standard()).syncNow());
            QVERIFY(serviceIds(ws).size() >= 8);
            QCOMPARE(localIds(ws), serviceIds(ws));
            const QString device = awaitTask(DeviceIdentityService::getDeviceId());
            QCOMPARE(dev.syncLog().acknowledged(ws, device), dev.syncLog().serverRevision(ws));
            QCOMPARE(awaitTask(database.open()->query("SELECT COUNT(*) AS n FROM conflict"))
                         .first().value("n").toLongLong(),
                     0LL);
        }
        // The first one's ledger is still its own, and the two share no row.
        QCOMPARE(localIds(workspaces[0]), serviceIds(workspaces[0]));
        for (const QString &id : localIds(workspaces[1]))
            QVERIFY2(!localIds(workspaces[0]).contains(id), qPrintable(id));
    }

    // An announcement the console makes for accountants reaches the accountants' own list and
    // not the clients', counted in "sent"; an accountant's read mark shows on both sides, and
    // one the console takes off leaves their list.
    void consoleAnnouncementReachesTheAccountants()
    {
        TestDatabase database; // the secure store that keeps the sign-in token
        DevService dev(m_dir.filePath("announce/state.json"));
        QString error;
        QVERIFY2(dev.load(&error), qPrintable(error));
        dev.service().useAsApiHost();
        admin::TwoFactorProvider twoFactor;
        admin::AdminProvider administrator(&twoFactor);
        QVERIFY(awaitTask(administrator.login(DevService::kAdminUserName, DevService::kAdminPassword))
                    .success);
        admin::NotificationProvider console;
        QVERIFY(awaitTask(console.createNotification({{"title", "نرخ تازه"},
                                                      {"message", "نرخ دالر از فردا تغییر می‌کند"},
                                                      {"type", "announcement"},
                                                      {"target_audience", "accountants"},
                                                      {"is_active", true}})));
        const auto consoleCopy = [&console]() -> std::optional<AppNotification> {
            if (!awaitTask(console.loadGeneralNotifications()))
                return std::nullopt;
            for (const AppNotification &n : console.generalNotifications()) {
                if (n.title == QStringLiteral("نرخ تازه"))
                    return n;
            }
            return std::nullopt;
        };
        const auto made = consoleCopy();
        QVERIFY(made);
        // Every accountant the console counts, and no one else.
        QVERIFY(awaitTask(administrator.loadDashboardStats()));
        QVERIFY(administrator.dashboardStats()->totalAccountants >= 2);
        QCOMPARE(made->sentCount, administrator.dashboardStats()->totalAccountants);
        QCOMPARE(made->readCount, 0);

        // The accountant's list: the announcement's copy, if there is one.
        const auto accountantCopy = [id = made->id]() -> std::optional<QVariantMap> {
            const QVariantMap answer =
                awaitTask(NotificationApiService::getAccountantNotifications(false));
            for (const QVariant &n : answer.value("data").toMap().value("notifications").toList()) {
                if (n.toMap().value("id").toString() == id)
                    return n.toMap();
            }
            return std::nullopt;
        };
        QVERIFY(awaitTask(ApiService::accountantLogin(DevService::kAccountantPhone,
                                                      DevService::kAccountantPassword))
                    .value("success")
                    .toBool());
        const auto received = accountantCopy();
        QVERIFY(received);
        QCOMPARE(received->value("title").toString(), QString("نرخ تازه"));
        QCOMPARE(received->value("is_read").toBool(), false);
        QCOMPARE(awaitTask(NotificationApiService::markAsRead(made->id)).value("success").toBool(),
                 true);
        QCOMPARE(accountantCopy()->value("is_read").toBool(), true);
        QCOMPARE(consoleCopy()->readCount, 1);

        // Clients are not its audience.
        QVERIFY(awaitTask(ApiService::clientLogin(DevService::kClientUserName,
                                                  DevService::kClientPassword))
                    .value("success")
                    .toBool());
        const QVariantMap clients = awaitTask(NotificationApiService::getClientNotifications(false));
        QVERIFY(clients.value("success").toBool());
        for (const QVariant &n : clients.value("data").toMap().value("notifications").toList())
            QVERIFY(n.toMap().value("id").toString() != made->id);

        QVERIFY(awaitTask(console.updateNotification(made->id, {{"is_active", false}})));
        QVERIFY(awaitTask(ApiService::accountantLogin(DevService::kAccountantPhone,
                                                      DevService::kAccountantPassword))
                    .value("success")
                    .toBool());
        QVERIFY(!accountantCopy());
    }

    // The demo office writes its notices in Dari, as the service sends them to every page: no
    // Latin word in a title or message, and the receipt's date is the notice's own, its solar
    // date and Kabul time.
    void demoNoticesAreWrittenInDari()
    {
        TestDatabase database; // the secure store that keeps the sign-in token
        DevService dev(m_dir.filePath("notices/state.json"));
        QString error;
        QVERIFY2(dev.load(&error), qPrintable(error));
        dev.service().useAsApiHost();
        static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
        int notices = 0;
        const auto judge = [&](const QVariantMap &answer, const QString &list) {
            QVERIFY(answer.value("success").toBool());
            for (const QVariant &one : answer.value("data").toMap().value(list).toList()) {
                const QVariantMap notice = one.toMap();
                for (const char *key : {"title", "message"}) {
                    const QString text = notice.value(key).toString();
                    QVERIFY2(!text.isEmpty() && !latinWord.match(text).hasMatch(), qPrintable(text));
                }
                ++notices;
            }
        };
        QVERIFY(awaitTask(ApiService::accountantLogin(DevService::kAccountantPhone,
                                                      DevService::kAccountantPassword))
                    .value("success")
                    .toBool());
        judge(awaitTask(NotificationApiService::getAccountantNotifications(false)), "notifications");
        QVERIFY(awaitTask(ApiService::clientLogin(DevService::kClientUserName,
                                                  DevService::kClientPassword))
                    .value("success")
                    .toBool());
        judge(awaitTask(NotificationApiService::getClientNotifications(false)), "notifications");
        const QVariantMap receipts = awaitTask(ApiService::getClientTransactionNotifications());
        judge(receipts, "notifications");
        // Three of the accountant's, two of the client's and a receipt, besides the console's.
        QVERIFY2(notices >= 6, qPrintable(QString::number(notices)));

        const QVariantMap receipt =
            receipts.value("data").toMap().value("notifications").toList().value(0).toMap();
        const QDateTime kabul = AccountingTimeService::inKabul(
            QDateTime::fromString(receipt.value("created_at").toString(), Qt::ISODateWithMs));
        QVERIFY(kabul.isValid());
        const QString dateLine = receipt.value("message").toString().split('\n').value(1);
        QCOMPARE(dateLine, QStringLiteral("تاریخ: ") + AfghanCalendar::toAfghanDate(kabul.date()) +
                               QStringLiteral(" - ") +
                               AfghanCalendar::convertToPersianNumbers(kabul.toString("HH:mm")));
    }

    // The console lists the clients the demo accountants hold in their ledgers, each once, with
    // the figures of their movements, also after a client signed in to the portal.
    void consoleClientsAreTheDemoLedgersClients()
    {
        TestDatabase database; // the secure store that keeps the sign-in token
        DevService dev(m_dir.filePath("console-clients/state.json"));
        QString error;
        QVERIFY2(dev.load(&error), qPrintable(error));
        dev.service().useAsApiHost();
        const QString ws = dev.service().accountantByPhone(DevService::kAccountantPhone)->id;
        admin::TwoFactorProvider twoFactor;
        admin::AdminProvider administrator(&twoFactor);
        QVERIFY(awaitTask(administrator.login(DevService::kAdminUserName, DevService::kAdminPassword))
                    .success);
        const auto listed = [&ws]() {
            admin::AdminClientProvider clients;
            QMap<QString, admin::Client> byName;
            if (!awaitTask(clients.loadClients(1, {}, ws)))
                return byName;
            for (const admin::Client &c : clients.clients()) {
                if (byName.contains(c.fullName))
                    return QMap<QString, admin::Client>{}; // listed twice
                byName.insert(c.fullName, c);
            }
            return byName;
        };
        using Ledger = DevService::DemoLedger;
        const QStringList expected{Ledger::kDemoClientName, Ledger::kOwingClientName,
                                   Ledger::kArchivedPeriodClientName, Ledger::kClosedClientName};
        auto clients = listed();
        QCOMPARE(QStringList(clients.keys()).size(), expected.size());
        for (const QString &name : expected)
            QVERIFY2(clients.contains(name), qPrintable(name));
        QCOMPARE(clients.value(Ledger::kOwingClientName).netBalance(), Ledger::kOwingAmount);
        QCOMPARE(clients.value(Ledger::kOwingClientName).transactionCount, qint64(1));
        QCOMPARE(clients.value(Ledger::kDemoClientName).netBalance(), 0.0);
        QCOMPARE(clients.value(Ledger::kDemoClientName).transactionCount, qint64(2));

        // The counters count the same clients: both demo ledgers, nothing invented beside them.
        admin::AdminClientProvider all;
        QVERIFY(awaitTask(all.loadClientStats()));
        QVERIFY(awaitTask(all.loadClients()));
        QCOMPARE(all.clientStats()->totalClients, qint64(all.clients().size()));
        QCOMPARE(all.clients().size(), 2 * expected.size());

        // An announcement to clients goes to every client the console lists.
        admin::NotificationProvider console;
        QVERIFY(awaitTask(console.createNotification({{"title", "ساعات کاری"},
                                                      {"message", "دفتر جمعه بسته است"},
                                                      {"type", "announcement"},
                                                      {"target_audience", "clients"},
                                                      {"is_active", true}})));
        QVERIFY(awaitTask(console.loadGeneralNotifications()));
        bool counted = false;
        for (const AppNotification &n : console.generalNotifications()) {
            if (n.title == QStringLiteral("ساعات کاری")) {
                QCOMPARE(n.sentCount, qint64(all.clients().size()));
                counted = true;
            }
        }
        QVERIFY(counted);

        // A portal sign-in keeps the client listed once.
        QVERIFY(awaitTask(ApiService::clientLogin(DevService::kClientUserName,
                                                  DevService::kClientPassword))
                    .value("success")
                    .toBool());
        QVERIFY(awaitTask(administrator.login(DevService::kAdminUserName, DevService::kAdminPassword))
                    .success);
        clients = listed();
        QCOMPARE(QStringList(clients.keys()).size(), expected.size());
    }

    // The portal of a client, from the ledger its accountant synced: the demo client, and a
    // client an accountant's device created with the password it showed the accountant.
    void clientPortalFollowsTheLedger()
    {
        TestDatabase database; // the secure store that keeps the sign-in token
        DevService dev(m_dir.filePath("portal/state.json"));
        QString error;
        QVERIFY2(dev.load(&error), qPrintable(error));
        dev.service().useAsApiHost();
        const QString ws = dev.service().accountantByPhone(DevService::kAccountantPhone)->id;
        QVERIFY(QRegularExpression("^VM00\\d{10}$").match(DevService::kClientUserName).hasMatch());

        const auto portal = [](const QString &userName, const QString &password) {
            const QVariantMap signedIn = awaitTask(ApiService::clientLogin(userName, password));
            if (!signedIn.value("success").toBool())
                return QVariantList{signedIn.value("message")};
            const QVariantMap answer = awaitTask(ApiService::getClientTransactions());
            return answer.value("data").toMap().value("transactions").toList();
        };
        const auto picture = [](const QVariantList &rows) {
            QStringList lines;
            for (const QVariant &row : rows) {
                const QVariantMap m = row.toMap();
                lines << QStringLiteral("%1 %2 %3 %4 %5").arg(m.value("type").toString(),
                                                           m.value("sender_amount").toString(),
                                                           m.value("sender_currency").toString(),
                                                           m.value("status").toString(),
                                                           m.value("sender_name").toString());
            }
            return lines;
        };
        // The demo client's two movements of its ledger, newest first.
        const QVariantList demo = portal(DevService::kClientUserName, DevService::kClientPassword);
        QCOMPARE(picture(demo), QStringList({"Withdrawal 25000 Afghani Confirmed Demo Client",
                                             "Deposit 25000 Afghani Confirmed Demo Client"}));
        // What the row does not have is left out: the portal would show a null as text.
        QVERIFY(!demo.first().toMap().contains("note"));
        const QVariantMap home = awaitTask(ApiService::getClientDashboard());
        QCOMPARE(home.value("success").toBool(), true);

        // A client as an accountant creates it in the application, with the password the
        // application shows; the accountant's device syncs it with a deposit.
        QCOMPARE(awaitTask(ApiService::accountantLogin(DevService::kAccountantPhone,
                                                       DevService::kAccountantPassword))
                     .value("success")
                     .toBool(),
                 true);
        const QVariantMap created = awaitTask(OfflineStore::createClient(
            {{"full_name", "Zahra Amiri"}, {"phone_number", "0790000055"}, {"password", "shown-once"}}));
        const QString clientId = created.value("id").toString();
        const QString userName = created.value("username").toString();
        QVERIFY(QRegularExpression("^VM00\\d{10}$").match(userName).hasMatch());
        awaitTask(OfflineStore::createTransaction(
            {{"type", "Deposit"}, {"sender_id", clientId}, {"sender_name", "Zahra Amiri"},
             {"receiver_type", "Other"}, {"custom_receiver_name", "Shop"}, {"sender_amount", 700.0},
             {"sender_currency", "Dollar"}, {"commission_amount", 0.0}, {"status", "Confirmed"},
             {"locale_name", "en"}, {"money_route", "Safe"}}));
        awaitTask(WorkspaceSyncService(WorkspaceSyncService::Environment::standard()).syncNow());
        QVERIFY(dev.syncLog().row(ws, "client", clientId));

        QCOMPARE(portal(userName, "wrong-password").size(), 1); // refused: only the message
        QCOMPARE(picture(portal(userName.toLower(), "shown-once")),
                 QStringList({"Deposit 700 Dollar Confirmed Zahra Amiri"}));
        const QVariantMap profile = JsonCodec::decodeObject(
            PreferenceStore::instance().string("client").toUtf8());
        QCOMPARE(profile.value("id").toString(), clientId);
        QCOMPARE(profile.value("full_name").toString(), QString("Zahra Amiri"));
        const QVariantMap accountant = awaitTask(ApiService::getClientAccountant()).toMap();
        QCOMPARE(accountant.value("data").toMap().value("full_name").toString(),
                 QString("Demo Accountant"));
        // A transfer from another client to Zahra: each portal lists its own leg only, never
        // the other client's (it showed as "0, unknown currency" with her name and note).
        QCOMPARE(awaitTask(ApiService::accountantLogin(DevService::kAccountantPhone,
                                                       DevService::kAccountantPassword))
                     .value("success")
                     .toBool(),
                 true);
        // The demo ledger holds a Nadia Sultani of its own: this one is known by her id.
        const QVariantMap nadiaCreated = awaitTask(OfflineStore::createClient(
            {{"full_name", "Nadia Sultani"}, {"phone_number", "0790000056"}, {"password", "nadia-pw"}}));
        const QString nadia = nadiaCreated.value("username").toString();
        const QString nadiaId = nadiaCreated.value("id").toString();
        QVERIFY(!nadiaId.isEmpty());
        awaitTask(OfflineStore::createTransaction(
            {{"type", "Withdrawal"}, {"sender_id", nadiaId}, {"sender_name", "Nadia Sultani"},
             {"receiver_id", clientId}, {"receiver_name", "Zahra Amiri"}, {"receiver_type", "Client"},
             {"sender_amount", 100.0}, {"sender_currency", "Dollar"}, {"commission_amount", 0.0},
             {"status", "Confirmed"}, {"locale_name", "en"}, {"money_route", "InternalTransfer"}}));
        awaitTask(WorkspaceSyncService(WorkspaceSyncService::Environment::standard()).syncNow());
        QCOMPARE(picture(portal(nadia, "nadia-pw")),
                 QStringList({"Withdrawal 100 Dollar Confirmed Nadia Sultani"}));
        // Signing in again works as the first time.
        const QStringList zahra = picture(portal(userName, "shown-once"));
        QCOMPARE(zahra.size(), 2);
        QVERIFY2(zahra.contains("Deposit 100 Dollar Confirmed Zahra Amiri"), qPrintable(zahra.join('|')));
        QVERIFY2(zahra.contains("Deposit 700 Dollar Confirmed Zahra Amiri"), qPrintable(zahra.join('|')));

        // After a restart the ledger, and with it the portal, is still there.
        QVERIFY(dev.save(&error));
        DevService second(m_dir.filePath("portal/state.json"));
        QVERIFY2(second.load(&error), qPrintable(error));
        second.service().useAsApiHost();
        QCOMPARE(picture(portal(DevService::kClientUserName, DevService::kClientPassword)).size(), 2);
        QCOMPARE(picture(portal(userName, "shown-once")).size(), 2);
    }

    // Bodies are bounded as the application bounds what it reads: an oversize one is refused
    // from its head, before it is sent, and a push nested deeper than the codec takes is a bad
    // request, whoever sends it.
    void requestReadingIsBounded_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("64 MB announced, only the head sent")
            << QByteArray("POST /api/sync/push HTTP/1.1\r\nHost: x\r\nContent-Type: "
                          "application/json\r\nContent-Length: 67108864\r\n")
            << QByteArray(1024, '[') << QByteArray("413");
        const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
        QTest::newRow("push nested 100,000 deep")
            << QByteArray("POST /api/sync/push HTTP/1.1\r\nHost: x\r\nContent-Type: "
                          "application/json\r\nContent-Length: ") +
                   QByteArray::number(deep.size()) + "\r\n"
            << deep << QByteArray("400");
        QTest::newRow("push that is no JSON")
            << QByteArray("POST /api/sync/push HTTP/1.1\r\nHost: x\r\nContent-Type: "
                          "application/json\r\nContent-Length: 5\r\n")
            << QByteArray("{ops:") << QByteArray("400");
    }
    void requestReadingIsBounded()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, status);
        DevService dev(m_dir.filePath("bounded/state.json"));
        QString error;
        QVERIFY2(dev.load(&error), qPrintable(error));
        const QString ws = dev.service().accountantByPhone(DevService::kAccountantPhone)->id;
        const QByteArray token = dev.service().issueToken(ws).toUtf8();

        // The service runs on this thread: every wait below runs the event loop.
        QSslSocket socket;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates({dev.service().certificates().ca});
        socket.setSslConfiguration(tls);
        QByteArray answer;
        connect(&socket, &QSslSocket::readyRead, this, [&] { answer += socket.readAll(); });
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), dev.service().port());
        QTRY_VERIFY_WITH_TIMEOUT(socket.isEncrypted(), 5000);
        socket.write(head + "Authorization: Bearer " + token + "\r\n\r\n" + body);
        QTRY_VERIFY_WITH_TIMEOUT(answer.contains("\r\n"), 10000);
        QVERIFY2(answer.startsWith("HTTP/1.1 " + status + ' '), answer.left(200).constData());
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
