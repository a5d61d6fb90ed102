/*
 * Drives the holders of client data, notification counts and notification preferences, mostly
 * against a FakeService that stands in for the API host. init() gives each test its own
 * preferences file, fake secure storage, a reset ApiService and a token; cleanup() takes the
 * shared instances down again. Tests script a reply per method and path, and scripting a route
 * again changes what later requests get, which is how a success is followed by a failure on the
 * same provider. awaitTask() runs an operation to its end, while watchTask() leaves it in flight
 * so that its intermediate state can be checked.
 */
#include "config/app_config.h"
#include "local/device_identity_service.h"
#include "net/api_service.h"
#include "platform/clock.h"
#include "platform/preference_store.h"
#include "providers/accountant_notification_provider.h"
#include "providers/client_notification_provider.h"
#include "providers/client_provider.h"
#include "providers/notification_preferences_provider.h"
#include "providers/notification_screen_rules.h"
#include "security/secure_store.h"
#include "support/fake_clock.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The client-portal holder and the notification holders against the test service.
class tst_NotificationHolders : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FakeService> m_service;

    // Scripts the client's three reads with one status. The bodies say success even with 500, so
    // the status alone has to make the reads fail.
    void scriptPortal(int status)
    {
        m_service->on("GET", "/api/dashboard/client",
                      FakeReply::json(QVariantMap{{"success", true},
                                                  {"data", QVariantMap{{"total", 5}}}},
                                      status));
        m_service->on("GET", "/api/transactions/client/my-transactions",
                      FakeReply::json(QVariantMap{{"success", true},
                                                  {"data", QVariantMap{{"transactions",
                                                                        QVariantList{QVariantMap{{"id", "t1"}}}}}}},
                                      status));
        // One read, one unread and one without a mark; b and c count as unread, which gives the
        // badge its 2.
        QVariantList notes{QVariantMap{{"id", "a"}, {"is_read", true}},
                           QVariantMap{{"id", "b"}, {"is_read", false}},
                           QVariantMap{{"id", "c"}}};
        m_service->on("GET", "/api/transaction-notifications/client/transaction-notifications",
                      FakeReply::json(QVariantMap{{"success", true},
                                                  {"data", QVariantMap{{"notifications", notes}}}},
                                      status));
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // cleanup() leaves the directory in place; assigning a new one here deletes the old one,
        // after the store using it has gone.
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        FakeSecureStorageBackend::install();
        DeviceIdentityService::resetForTesting();
        ApiService::resetForTesting();
        m_service = std::make_unique<FakeService>();
        m_service->useAsApiHost();
        // Set last, once ApiService has been reset and points at the fake service, so every test
        // starts from the same signed-in state.
        awaitTask(ApiService::setToken("tok"));
    }

    void cleanup()
    {
        m_service.reset();
        AppConfig::setApiHostForTesting(QString());
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        // The shared instance is a raw pointer into m_prefs, so it is cleared before the store is
        // destroyed.
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
    }

    void refreshAsksThreeAtOnceAndFailuresKeepOrEmpty()
    {
        ClientProvider provider;
        QVERIFY(!provider.data() && !provider.transactions() && provider.notifications().isEmpty());
        // All three stall until each has arrived: they are in flight together.
        m_service->on("GET", "/api/dashboard/client", FakeReply::stalled());
        m_service->on("GET", "/api/transactions/client/my-transactions", FakeReply::stalled());
        m_service->on("GET", "/api/transaction-notifications/client/transaction-notifications",
                      FakeReply::stalled());
        // Only watched, since awaiting replies that stall would not end. Requests sent one after
        // another would leave the stalled count at 1; it reaches 3 only if none waits for another.
        auto watch = watchTask(provider.refreshData());
        QTRY_COMPARE(m_service->stalledCount(), 3);
        QVERIFY(!watch->done);

        scriptPortal(200);
        // A second refresh runs to its end while the first is still held by its stalled replies.
        awaitTask(provider.refreshData());
        QCOMPARE(provider.data()->value("total").toInt(), 5);
        QCOMPARE(provider.transactions()->size(), 1);
        QCOMPARE(provider.notifications().size(), 3);

        ClientNotificationProvider counts;
        // The total is drawn from this provider's current notices plus the holder's own count: 2 +
        // 1 = 3.
        counts.setClientProvider(&provider);
        // One server notification plus the two unread transaction notifications.
        counts.incrementUnreadCount();
        QCOMPARE(counts.totalUnreadCount(), 3);

        // A failed refresh keeps dashboard and transactions and empties the notices.
        scriptPortal(500);
        awaitTask(provider.refreshData());
        QCOMPARE(provider.data()->value("total").toInt(), 5);
        QCOMPARE(provider.transactions()->size(), 1);
        QCOMPARE(provider.notifications().size(), 0);
        // Nothing was called on counts since it showed 3: its own 1 remains, and the provider's
        // unread notices went from 2 to 0.
        QCOMPARE(counts.totalUnreadCount(), 1);

        // Unlike a failed refresh, clearing also drops the dashboard and the transactions.
        provider.clearData();
        QVERIFY(!provider.data() && !provider.transactions());
    }

    // An answer of another shape: a refusal keeps what was shown, an agreed answer without its
    // object or list leaves none.
    void portalAnswersOfAnotherShape_data()
    {
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<QString>("dashboard"); // "kept", "none" or "answered"
        QTest::addColumn<bool>("transactionsKept"); // else none
        // The refused answers carry a total of 9, so a provider that overlooked the refusal would
        // show 9 instead of the kept 5.
        QTest::newRow("refused") << QVariantMap{{"success", false}, {"data", QVariantMap{{"total", 9}}}}
                                 << "kept" << true;
        // The text "true" is not the JSON value true, so this counts as a refusal.
        QTest::newRow("success as text") << QVariantMap{{"success", "true"}, {"data", QVariantMap{{"total", 9}}}}
                                         << "kept" << true;
        // The two reads differ here: the dashboard is emptied, while the transactions stay as they
        // were.
        QTest::newRow("data no object") << QVariantMap{{"success", true}, {"data", "x"}} << "none" << true;
        // The dashboard takes any object as its data, so it accepts this one whole; the
        // transactions read finds no list in it and ends with none.
        QTest::newRow("transactions no list")
            << QVariantMap{{"success", true}, {"data", QVariantMap{{"transactions", "x"}}}} << "answered"
            << false;
    }
    void portalAnswersOfAnotherShape()
    {
        QFETCH(QVariantMap, answer);
        QFETCH(QString, dashboard);
        QFETCH(bool, transactionsKept);
        ClientProvider provider;
        scriptPortal(200);
        // Fills the provider with a total of 5 and one transaction first, so that kept and none
        // can be told apart afterwards.
        awaitTask(provider.refreshData());
        // The same answer goes to both routes, so each row shows how the two reads treat one
        // shape.
        m_service->on("GET", "/api/dashboard/client", FakeReply::json(answer));
        m_service->on("GET", "/api/transactions/client/my-transactions", FakeReply::json(answer));
        awaitTask(provider.refreshData());
        // "kept" and "answered" both leave a value; the two checks below tell which one it is.
        QCOMPARE(provider.data().has_value(), dashboard != "none");
        if (dashboard == "kept")
            QCOMPARE(provider.data()->value("total").toInt(), 5);
        if (dashboard == "answered")
            QCOMPARE(*provider.data(), answer.value("data").toMap());
        QCOMPARE(provider.transactions().has_value(), transactionsKept);
        if (transactionsKept)
            QCOMPARE(provider.transactions()->size(), 1);
    }

    // The client's badge counts a transaction notice unread exactly when the list shows it unread:
    // only the flag true is a read mark, whatever else the service sends.
    void badgeAndListReadTheSameMark_data()
    {
        QTest::addColumn<QVariant>("mark");
        QTest::addColumn<bool>("unread");
        QTest::newRow("true") << QVariant(true) << false;
        QTest::newRow("false") << QVariant(false) << true;
        // An invalid QVariant means the key is left out altogether, whereas the next row sends an
        // explicit null.
        QTest::newRow("missing") << QVariant() << true;
        QTest::newRow("null") << QVariant::fromValue(nullptr) << true;
        // QVariant::toBool() would turn this text and the number 1 into true, so these two rows
        // catch a loose conversion.
        QTest::newRow("text true") << QVariant(QStringLiteral("true")) << true;
        QTest::newRow("number 1") << QVariant(1) << true;
        QTest::newRow("number 0") << QVariant(0) << true;
    }

    void badgeAndListReadTheSameMark()
    {
        QFETCH(QVariant, mark);
        QFETCH(bool, unread);
        QVariantMap notice{{"id", "n1"},
                           {"title", "Deposit"},
                           {"message", "A deposit was recorded."},
                           {"created_at", "2026-12-14T08:00:00Z"}};
        if (mark.isValid())
            notice.insert("is_read", mark);
        m_service->on("GET", "/api/transaction-notifications/client/transaction-notifications",
                      FakeReply::json(QVariantMap{{"success", true},
                                                  {"data", QVariantMap{{"notifications",
                                                                        QVariantList{notice}}}}}));
        ClientProvider provider;
        awaitTask(provider.fetchTransactionNotifications());
        QCOMPARE(provider.notifications().size(), 1);
        // The same stored map is read in two ways: here as the list reads it, and below through
        // the badge's count.
        const auto shown = NotificationRules::TransactionNotice::fromJson(
            provider.notifications().constFirst().toMap());
        QVERIFY(shown);
        QCOMPARE(!shown->isRead, unread);
        ClientNotificationProvider counts;
        counts.setClientProvider(&provider);
        // This holder has no count of its own, so the total is the single notice or nothing.
        QCOMPARE(counts.totalUnreadCount(), unread ? 1 : 0);
    }

    void markTransactionNotificationRead()
    {
        ClientProvider provider;
        scriptPortal(200);
        m_service->on("POST",
                      "/api/transaction-notifications/client/transaction-notifications/{id}/read",
                      FakeReply::json(QVariantMap{{"success", false}}));
        // A refusal gives false and does not reload the list. scriptPortal() only prepared
        // replies, so the list route must still have had no request.
        QVERIFY(!awaitTask(provider.markTransactionNotificationAsRead("b")));
        QCOMPARE(m_service->requestsTo("/api/transaction-notifications/client/transaction-notifications").size(), 0);
        m_service->on("POST",
                      "/api/transaction-notifications/client/transaction-notifications/{id}/read",
                      FakeReply::json(QVariantMap{{"success", true}}));
        // No refresh ran before this, so the three notices can come only from the reload that
        // follows an accepted mark.
        QVERIFY(awaitTask(provider.markTransactionNotificationAsRead("b")));
        QCOMPARE(provider.notifications().size(), 3); // fetched again before answering
    }

    void accountantReadMarkLowersThenReloads()
    {
        AccountantNotificationProvider provider;
        // Starts at 1 so that the mark visibly lowers the count to 0 before the reload raises it
        // to 2.
        provider.incrementUnreadCount();
        m_service->on("POST", "/api/user/accountant/notifications/{id}/read",
                      FakeReply::json(QVariantMap{{"success", true}}));
        // Neither row has a read mark, so both count as unread after the reload.
        QVariantList two{QVariantMap{{"id", "x"}}, QVariantMap{{"id", "y"}}};
        m_service->on("GET", "/api/user/accountant/notifications",
                      FakeReply::json(QVariantMap{{"success", true},
                                                  {"data", QVariantMap{{"notifications", two}}}}));
        // The pinned list fails on purpose: the unread count must still come from the main list.
        m_service->on("GET", "/api/user/accountant/notifications/pinned", FakeReply::json(QVariantMap{}, 500));
        // The reload may answer before the mark's own task hands control back, so the counts
        // are read at each change rather than after the await.
        QList<int> seen;
        connect(&provider, &AccountantNotificationProvider::changed, this,
                [&] { seen.append(provider.unreadCount()); });
        QVERIFY(awaitTask(provider.markNotificationAsRead("x")));
        QTRY_COMPARE(provider.unreadCount(), 2);
        // Exactly two changes: the mark lowers 1 to 0, then the reload sets 2.
        QCOMPARE(seen, (QList<int>{0, 2}));
        // The lambda refers to the local list seen, which is destroyed before provider, so it is
        // detached once the sequence has been checked.
        disconnect(&provider, nullptr, this, nullptr);
        m_service->on("POST", "/api/user/accountant/notifications/{id}/read",
                      FakeReply::json(QVariantMap{}, 500));
        // A mark the service fails leaves the count at 2.
        QVERIFY(!awaitTask(provider.markNotificationAsRead("x")));
        QCOMPARE(provider.unreadCount(), 2);
    }

    void clientDecrementStopsAtZero()
    {
        ClientNotificationProvider provider;
        QSignalSpy changed(&provider, &ClientNotificationProvider::changed);
        // At zero there is nothing to lower, so the count does not go negative and no change is
        // signalled.
        provider.decrementUnreadCount();
        QCOMPARE(provider.unreadCount(), 0);
        QCOMPARE(changed.count(), 0);
    }

    void preferenceChangesAfterTheWait()
    {
        FakeClock clock;
        // Installed before the provider exists, so its wait runs on the fake clock. The pointer
        // refers to a local and is taken back at the end of the test.
        Clock::setInstance(&clock);
        NotificationPreferencesProvider provider;
        provider.updatePreference("email_enabled", true);
        // Loading is reported at once, while the value itself stays unchanged until the wait is
        // over.
        QVERIFY(provider.isLoading());
        QVERIFY(!provider.preferences().emailEnabled);
        // 499 and then 1 pin the wait to 500 exactly: one step short must change nothing.
        clock.advance(499);
        QVERIFY(!provider.preferences().emailEnabled);
        clock.advance(1);
        // Polled because the provider may need a turn of the event loop after the clock has moved.
        QTRY_VERIFY(provider.preferences().emailEnabled);
        QVERIFY(!provider.isLoading());
        NotificationPreferences expected;
        expected.emailEnabled = true;
        // Comparing the whole struct shows that the other preferences kept their defaults.
        QCOMPARE(provider.preferences(), expected);
        Clock::setInstance(nullptr);
    }
};

QTEST_GUILESS_MAIN(tst_NotificationHolders)
#include "tst_notification_holders.moc"
