/*
 * Checks what the admin holders send, keep and return when a service under test control answers in
 * full, with a failure or with parts left out. init signs an administrator in before each test;
 * the test then builds the holder it needs, runs its tasks with awaitTask, and compares the
 * holder's state with the requests the service recorded. The service answers from its own data
 * until a test puts a fixed FakeReply on a method and path with on(). Loads of the backup history
 * also wait on the clock, so those tests install a FakeClock and move it by hand while watchTask
 * holds the running task.
 */
#include "admin/providers/admin_client_provider.h"
#include "admin/providers/admin_provider.h"
#include "admin/providers/notification_provider.h"
#include "admin/providers/system_provider.h"
#include "admin/providers/two_factor_provider.h"
#include "platform/clock.h"
#include "platform/preference_store.h"
#include "providers/cloud_backup_provider.h"
#include "security/secure_store.h"
#include "support/admin_fixture.h"
#include "support/fake_clock.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"

#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace admin;

// Lets a FakeReply be stored in a QVariant. The macro specialises a Qt template, so it has to stay
// at global scope, outside the namespace below.
Q_DECLARE_METATYPE(FakeReply)

namespace {
const QString kUser = QStringLiteral("root.admin");
const QString kPassword = QStringLiteral("admin-pass");

// Wraps items in the success envelope under data[key]. Passing an invalid QVariant as paging
// leaves the "pagination" key out altogether, which is how the tests stage a list that ends
// without paging data.
FakeReply page(const QString &key, const QVariantList &items, const QVariant &paging)
{
    QVariantMap data{{key, items}};
    if (paging.isValid())
        data.insert("pagination", paging);
    return FakeReply::json(QVariantMap{{"success", true}, {"data", data}});
}
} // namespace

// The console's client, notification and system holders against the test service.
class tst_AdminHolders : public AdminFixture
{
    Q_OBJECT

    std::unique_ptr<admin::TwoFactorProvider> m_twoFactor;
    // Holds the raw pointer of m_twoFactor, so it is declared after it: members are destroyed in
    // reverse order and this one goes first.
    std::unique_ptr<AdminProvider> m_admin;
    // Id of the accountant seeded in init; clients added by the tests are attached to it.
    QString m_accountant;

    // Returns the pairs as an ordered list, so a comparison also fails when parameters change
    // places. Values are fully decoded: a space sent in encoded form reads as a plain space here.
    QList<QPair<QString, QString>> lastQuery() const
    {
        return m_service->lastRequest().query.queryItems(QUrl::FullyDecoded);
    }

private Q_SLOTS:
    // Runs once, before the first init. Test mode sends QStandardPaths to separate test locations,
    // so the developer's own application data is not touched.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The order matters: the service must be up and know the account before login can succeed. A
    // failed QVERIFY here makes Qt Test skip the test function, so no test body runs without a
    // session.
    void init()
    {
        startService();
        m_service->addAdmin(kUser, kPassword, "Root");
        m_accountant = m_service->addAccountant("0700000001", "pw", {{"full_name", "Acc"}});
        m_twoFactor = std::make_unique<admin::TwoFactorProvider>();
        m_admin = std::make_unique<AdminProvider>(m_twoFactor.get());
        QVERIFY(awaitTask(m_admin->login(kUser, kPassword)).success);
    }

    void cleanup()
    {
        // m_admin goes before the two-factor holder it points to, and the service stops last, when
        // neither of them is left to call it.
        m_admin.reset();
        m_twoFactor.reset();
        stopService();
    }

    // --- Clients --------------------------------------------------------------------------------

    void clientFiltersGoInOrder()
    {
        AdminClientProvider clients;
        QVERIFY(awaitTask(clients.loadClients(1, "Ali Reza", "ac 1")));
        QCOMPARE(lastQuery(), (QList<QPair<QString, QString>>{
                                  {"page", "1"}, {"limit", "20"}, {"sort_by", "created_at"},
                                  {"sort_order", "desc"}, {"search", "Ali Reza"}, {"accountant_id", "ac 1"}}));
        // With no filters the empty search and accountant_id are left out rather than sent blank,
        // so four of the six pairs remain.
        QVERIFY(awaitTask(clients.loadClients()));
        QCOMPARE(lastQuery().size(), 4);
    }

    void clientPagesFollowTheServiceAndEndWithoutPaging()
    {
        // 25 clients against a page limit of 20 give one full page and a rest of 5. The last one
        // added is "Client 24", which the descending created_at order puts first.
        for (int i = 0; i < 25; ++i)
            m_service->addClient(QStringLiteral("C%1").arg(i), "pw", m_accountant,
                                 {{"full_name", QStringLiteral("Client %1").arg(i)}});
        AdminClientProvider clients;
        QVERIFY(awaitTask(clients.loadClients()));
        QCOMPARE(clients.clients().size(), 20);
        QCOMPARE(clients.clients().first().fullName, QString("Client 24")); // newest first
        QVERIFY(awaitTask(clients.loadMoreClients({}, {})));
        QCOMPARE(clients.clients().size(), 25);
        QVERIFY(!clients.hasMore());
        // Dropping the recorded requests lets the check below prove that a refused "more" never
        // reached the service.
        m_service->clearRequests();
        QVERIFY(!awaitTask(clients.loadMoreClients({}, {})));
        QVERIFY(m_service->requests().isEmpty());
        // A page without paging data is the last: "more" does not fetch it again.
        m_service->on("GET", "/api/admin/clients",
                      page("clients", {QVariantMap{{"id", "x"}}}, QVariant()));
        // A plain load replaces the 25 held clients with the single one from the fixed reply. The
        // statistics further down have their own path, so they still count the 25 seeded clients.
        QVERIFY(awaitTask(clients.loadClients()));
        QVERIFY(!awaitTask(clients.loadMoreClients({}, {})));
        QCOMPARE(clients.clients().size(), 1);
        QVERIFY(awaitTask(clients.loadClientStats()));
        QCOMPARE(clients.clientStats()->totalClients, 25);
    }

    // --- Notifications ---------------------------------------------------------------------------

    void aRegistrationRaisesAPendingNotice()
    {
        NotificationProvider notices;
        QVERIFY(awaitTask(notices.loadSystemNotificationStats()));
        QCOMPARE(notices.unreadSystemCount(), 0);
        QVERIFY(awaitTask(m_admin->registerAccountant(
            {{"full_name", "New"}, {"phone_number", "0799999999"}, {"password", "secret1"}})));
        QVERIFY(awaitTask(notices.loadSystemNotificationStats()));
        QCOMPARE(notices.unreadSystemCount(), 1);
        QVERIFY(awaitTask(notices.loadSystemNotifications()));
        const QVariantMap notice = notices.systemNotifications().first().toMap();
        QCOMPARE(notice.value("type").toString(), QString("new_registration"));
        QVERIFY(!notice.value("related_id").toString().isEmpty());
        // A read mark lowers the count once; marking it again leaves it.
        const QString id = notice.value("id").toString();
        QVERIFY(awaitTask(notices.markSystemNotificationAsRead(id)));
        QCOMPARE(notices.unreadSystemCount(), 0);
        // The 0 above was read before the statistics were loaded again; this load asks the
        // service, which must have stored the read mark too.
        QVERIFY(awaitTask(notices.loadSystemNotificationStats()));
        QCOMPARE(notices.unreadSystemCount(), 0);
    }

    void readMarkLowersOnlyForAnUnreadNotice()
    {
        NotificationProvider notices;
        // One notice already read, one unread, and a service count of 3 that is higher than the
        // list shows. Marking 15 keeps 3 and marking 16 gives 2, so the holder lowers the
        // service's count instead of recounting its list. The ids arrive as numbers and are
        // matched with the text "15" and "16".
        m_service->on("GET", "/api/admin/notifications/admin-notifications",
                      FakeReply::json(QVariantMap{
                          {"success", true},
                          {"data", QVariantMap{{"notifications",
                                                QVariantList{QVariantMap{{"id", 15}, {"is_read", true}},
                                                             QVariantMap{{"id", 16}, {"is_read", false}}}},
                                               {"unread_count", 3}}}}));
        m_service->on("PUT", "/api/admin/notifications/admin-notifications/{id}/read",
                      FakeReply::json(QVariantMap{{"success", true}}));
        QVERIFY(awaitTask(notices.loadSystemNotifications()));
        QVERIFY(awaitTask(notices.markSystemNotificationAsRead("15")));
        QCOMPARE(notices.unreadSystemCount(), 3);
        QVERIFY(awaitTask(notices.markSystemNotificationAsRead("16")));
        QCOMPARE(notices.unreadSystemCount(), 2);
        // The fixed PUT reply reports success, so the false result comes from the holder, for an
        // id that its list lacks. It is not treated as an error.
        QVERIFY(!awaitTask(notices.markSystemNotificationAsRead("99")));
        QVERIFY(!notices.error());
    }

    // Qt Test finds this table by the _data suffix and runs the test once per row. The column
    // names and types must match the QFETCH lines below. A count sent as the text "7" must read as
    // 7, and data without "stats" as 0.
    void systemStatsReadTheTextualCount_data()
    {
        QTest::addColumn<QVariant>("data");
        QTest::addColumn<int>("unread");
        QTest::newRow("text 7") << QVariant(QVariantMap{{"stats", QVariantMap{{"unread_notifications", "7"}}}}) << 7;
        QTest::newRow("no stats") << QVariant(QVariantMap{}) << 0;
    }
    void systemStatsReadTheTextualCount()
    {
        QFETCH(QVariant, data);
        QFETCH(int, unread);
        NotificationProvider notices;
        m_service->on("GET", "/api/admin/notifications/admin-notifications/stats",
                      FakeReply::json(QVariantMap{{"success", true}, {"data", data}}));
        QVERIFY(awaitTask(notices.loadSystemNotificationStats()));
        QCOMPARE(notices.unreadSystemCount(), unread);
    }

    void announcementsLifeCycle()
    {
        NotificationProvider notices;
        notices.setActiveTab(1);
        QVERIFY(awaitTask(notices.createNotification(
            {{"title", "Hello"}, {"message", "Body"}, {"type", "info"}, {"target_audience", "all"}})));
        QVERIFY(awaitTask(notices.loadGeneralNotifications(1, "info", "all", true)));
        QCOMPARE(lastQuery(), (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "20"},
                                                              {"type", "info"}, {"audience", "all"},
                                                              {"active_only", "true"}}));
        // From here on the list is not loaded again by the test: the new title, the sent count and
        // the removal must show up in the entries the holder already has.
        QCOMPARE(notices.generalNotifications().size(), 1);
        const QString id = notices.generalNotifications().first().id;
        QVERIFY(awaitTask(notices.updateNotification(id, {{"title", "Hello again"}})));
        QCOMPARE(notices.generalNotifications().first().title, QString("Hello again"));
        QVERIFY(awaitTask(notices.sendNotification(id)));
        QCOMPARE(notices.generalNotifications().first().sentCount, 1); // the one accountant
        QVERIFY(awaitTask(notices.loadGeneralNotificationStats()));
        QCOMPARE(notices.generalStats()->totalNotifications, 1);
        QVERIFY(awaitTask(notices.deleteNotification(id)));
        QVERIFY(notices.generalNotifications().isEmpty());
        // Not in the list: still true once the service took it.
        m_service->on("POST", "/api/admin/notifications/{id}/send",
                      FakeReply::json(QVariantMap{{"success", true}}));
        QVERIFY(awaitTask(notices.sendNotification("elsewhere")));
    }

    // The service sent it; an answer the holder cannot read must not invite a second send.
    void acceptedSendWithAnUnreadableCopyIsASuccess()
    {
        NotificationProvider notices;
        QVERIFY(awaitTask(notices.createNotification({{"title", "T"}, {"message", "M"}})));
        QVERIFY(awaitTask(notices.loadGeneralNotifications()));
        const QString id = notices.generalNotifications().first().id;
        // Reports success but carries no notification, so the holder cannot update its entry from
        // the answer and has to fetch the list again.
        m_service->on("POST", "/api/admin/notifications/{id}/send",
                      FakeReply::json(QVariantMap{{"success", true}, {"data", QVariantMap{}}}));
        // Forgets the create and the first load, so the single list request counted below can only
        // be the reload after the send.
        m_service->clearRequests();
        QVERIFY(awaitTask(notices.sendNotification(id)));
        QVERIFY(!notices.error());
        QCOMPARE(m_service->requestsTo("/api/admin/notifications").size(), 1); // reloaded
    }

    void generalListStatusTextAndPagingEnd()
    {
        NotificationProvider notices;
        m_service->on("GET", "/api/admin/notifications",
                      FakeReply::json(QVariantMap{{"success", false}}, 503));
        QVERIFY(!awaitTask(notices.loadGeneralNotifications()));
        QCOMPARE(*notices.error(), QString("خطا در دریافت اعلان\u200Cها: 503"));
        m_service->on("GET", "/api/admin/notifications", page("notifications", {}, QVariant()));
        // loadMoreNotifications follows the active tab: tab 1 pages the general list, while a
        // holder whose tab was never set asks for the next system page, as
        // systemPagesAppendAndAdvance shows.
        notices.setActiveTab(1);
        QVERIFY(awaitTask(notices.loadGeneralNotifications()));
        m_service->clearRequests();
        QVERIFY(!awaitTask(notices.loadMoreNotifications()));
        QVERIFY(m_service->requests().isEmpty());
    }

    void systemPagesAppendAndAdvance()
    {
        NotificationProvider notices;
        // Starting at page 2 shows that the next page is counted from the one last loaded, giving
        // 3, and not from the beginning.
        QVERIFY(awaitTask(notices.loadSystemNotifications(2)));
        QCOMPARE(notices.currentPage(), 2);
        QVERIFY(awaitTask(notices.loadMoreNotifications()));
        QCOMPARE(m_service->lastRequest().query.queryItemValue("page"), QString("3"));
    }

    // --- System ----------------------------------------------------------------------------------

    void historyGuardHoldsThroughItsWait()
    {
        FakeClock clock;
        Clock::setInstance(&clock);
        // Puts the clock back even when a failed check returns early. Locals are destroyed in
        // reverse order, so the holder goes first, then this guard clears the instance, and only
        // then does the fake clock itself disappear.
        const auto restore = qScopeGuard([] { Clock::setInstance(nullptr); });
        SystemProvider system;
        // Started but not awaited: the load stays in its wait until the clock is moved. The second
        // call falls into that wait and must return false without a request, so one request is
        // counted at the end.
        auto first = watchTask(system.loadBackupHistory());
        QVERIFY(!awaitTask(system.loadBackupHistory()));
        clock.advance(SystemProvider::kHistoryWaitMs);
        settle(first);
        QVERIFY(first->get());
        QCOMPARE(m_service->requestsTo("/api/admin/backup").size(), 1);
        QCOMPARE(system.backups().size(), 2);
        // Accepts the cloud backup in either position, so the test does not depend on the order of
        // the two entries.
        QVERIFY(system.backups().at(1).isCloudBackup || system.backups().at(0).isCloudBackup);
    }

    void historyWithoutPagingEnds()
    {
        FakeClock clock;
        Clock::setInstance(&clock);
        const auto restore = qScopeGuard([] { Clock::setInstance(nullptr); });
        SystemProvider system;
        // The entry has an id and an unknown key but no filename. It must be kept with "unknown"
        // as its name instead of failing the whole load.
        m_service->on("GET", "/api/admin/backup",
                      page("backups", {QVariantMap{{"id", "a"}, {"id2", 1}}}, QVariant()));
        auto load = watchTask(system.loadBackupHistory());
        clock.advance(SystemProvider::kHistoryWaitMs);
        settle(load);
        QVERIFY(load->get());
        QCOMPARE(system.backups().first().filename, QString("unknown")); // read leniently
        // Finishes although nobody moves the clock now: with no further page the call gives up
        // before the history wait.
        QVERIFY(!awaitTask(system.loadMoreBackupHistory()));
        QCOMPARE(m_service->requestsTo("/api/admin/backup").size(), 1);
    }

    void createdBackupIsASuccessEvenUnreadable()
    {
        FakeClock clock;
        Clock::setInstance(&clock);
        const auto restore = qScopeGuard([] { Clock::setInstance(nullptr); });
        SystemProvider system;
        // Completes without the clock being moved, because a readable answer goes straight to the
        // front of the list and needs no history reload.
        QVERIFY(awaitTask(system.createBackup("first")));
        QCOMPARE(system.backups().first().description, QString("first"));
        m_service->on("POST", "/api/admin/backup/create",
                      FakeReply::json(QVariantMap{{"success", true}, {"data", QVariantMap{}}}));
        auto made = watchTask(system.createBackup("second"));
        // The reload after the unreadable answer waits on the clock once the reply is in.
        QTRY_VERIFY((clock.advance(SystemProvider::kHistoryWaitMs), made->done));
        QVERIFY(made->get());
        // Creation posts to a different path, so this counts history loads only: none for "first"
        // and one for "second".
        QCOMPARE(m_service->requestsTo("/api/admin/backup").size(), 1);
        QVERIFY(!system.backupError());
    }

    void cloudOperationsNeedTheService()
    {
        SystemProvider none;
        // This holder was built without a cloud service, so the call fails with its own message,
        // which says that the cloud backup service has not been set up.
        QVERIFY(!awaitTask(none.deleteCloudBackup("drive-file-1")));
        QCOMPARE(*none.backupError(),
                 QString("سرویس پشتیبان\u200Cگیری ابری راه\u200Cاندازی نشده است"));
    }

    void settingsAndHealth()
    {
        SystemProvider system;
        QVERIFY(awaitTask(system.loadSystemSettings()));
        QVERIFY(awaitTask(system.loadSettingsCategories()));
        QVERIFY(system.categories().contains("security"));
        QVERIFY(awaitTask(system.updateSystemSetting("session_timeout", "45")));
        // Loads the settings again so that the value checked comes from the service. It was sent
        // as the text "45" and must parse to the number 45.
        QVERIFY(awaitTask(system.loadSystemSettings()));
        const auto it = std::find_if(system.settings().begin(), system.settings().end(),
                                     [](const SystemSettings &s) {
                                         return s.settingKey == "session_timeout";
                                     });
        QCOMPARE(it->parsedValue(), QVariant(45LL));
        QVERIFY(awaitTask(system.resetSystemSetting("session_timeout")));
        // Here the failed reply does carry a message, and the holder must pass on that text, "x",
        // as its settings error.
        m_service->on("PUT", "/api/admin/system/settings/{key}",
                      FakeReply::json(QVariantMap{{"success", false}, {"message", "x"}}));
        QVERIFY(!awaitTask(system.updateSystemSetting("session_timeout", "1")));
        QCOMPARE(*system.settingsError(), QString("x"));
        QVERIFY(awaitTask(system.loadSystemHealth()));
        QCOMPARE(system.health()->serverStatus, QString("online"));
        QVERIFY(awaitTask(system.loadSystemInfo()));
        QVERIFY(awaitTask(system.loadDatabaseMetrics()));
        // After dispose a load returns false at once and sends nothing, which the cleared request
        // list proves.
        system.dispose();
        m_service->clearRequests();
        QVERIFY(!awaitTask(system.loadSystemHealth()));
        QVERIFY(m_service->requests().isEmpty());
    }

    // Sign-out empties every holder, so the next administrator sees none of it.
    void signOutEmptiesTheHolders()
    {
        AdminClientProvider clients;
        NotificationProvider notices;
        SystemProvider system;
        // The sign-out reaches the holders through these connections. Each holder is the receiver,
        // so Qt drops its connection when it is destroyed at the end of the test, before m_admin
        // goes in cleanup.
        connect(m_admin.get(), &AdminProvider::signedOut, &clients, &AdminClientProvider::clearForSignOut);
        connect(m_admin.get(), &AdminProvider::signedOut, &notices, &NotificationProvider::clearForSignOut);
        connect(m_admin.get(), &AdminProvider::signedOut, &system, &SystemProvider::clearForSignOut);
        m_service->addClient("C1", "pw", m_accountant);
        // Each holder is given data first; otherwise the emptiness checks after the logout would
        // pass without proving anything.
        QVERIFY(awaitTask(clients.loadClients()));
        QVERIFY(awaitTask(notices.createNotification({{"title", "T"}, {"message", "M"}})));
        QVERIFY(awaitTask(notices.loadGeneralNotifications()));
        QVERIFY(awaitTask(system.loadSystemHealth()));
        awaitTask(m_admin->logout());
        QVERIFY(clients.clients().isEmpty());
        QVERIFY(notices.generalNotifications().isEmpty());
        QVERIFY(!system.health());
    }
};

// Supplies main and runs the private slots as tests. The class with Q_OBJECT is defined in a .cpp,
// so the moc file has to be included after it.
QTEST_MAIN(tst_AdminHolders)
#include "tst_admin_holders.moc"
