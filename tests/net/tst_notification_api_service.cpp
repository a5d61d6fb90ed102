/*
 * Runs the notification calls of NotificationApiService over HTTP against a FakeService and checks
 * both directions: the query and headers the service receives, and the value the caller gets back
 * for good, failing, malformed and unreachable answers. Each test function registers a reply with
 * on(), awaits the call, then looks at the result or at the recorded request. init() builds a new
 * environment before each of them and cleanup() undoes the process-wide parts, namely the
 * preference store instance, the API host and the stored token state, so no test depends on the
 * one before.
 */
#include "config/app_config.h"
#include "local/device_identity_service.h"
#include "net/api_service.h"
#include "net/notification_api_service.h"
#include "platform/preference_store.h"
#include "security/secure_store.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Wraps the items the way the list and pinned endpoints answer: success at the top, the entries
// under data.notifications.
QVariantMap listAnswer(const QVariantList &items)
{
    return {{"success", true}, {"data", QVariantMap{{"notifications", items}}}};
}

// Builds count entries with consecutive ids, so unreadIds(1, 20) gives n1 to n20. They carry
// neither is_read nor read_at, and the counting tests expect such entries to count as unread.
QVariantList unreadIds(int from, int count)
{
    QVariantList out;
    for (int i = from; i < from + count; ++i)
        out.append(QVariantMap{{"id", QString("n%1").arg(i)}, {"created_at", "2024-03-05T09:07:00Z"}});
    return out;
}

} // namespace

// The notification REST client against the test service.
class tst_NotificationApiService : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Registered as the global instance by raw pointer, so cleanup() takes it out of setInstance()
    // before destroying it.
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FakeService> m_service;

private Q_SLOTS:
    // Test mode points the standard writable locations at separate test directories, which keeps
    // the user's own settings out of reach.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        FakeSecureStorageBackend::install();
        DeviceIdentityService::resetForTesting();
        // Leftover client state is dropped before the host and token are set; resetting later
        // would undo them.
        ApiService::resetForTesting();
        m_service = std::make_unique<FakeService>();
        m_service->useAsApiHost();
        // Comes last, once the temporary preferences, the fake secure storage and the host are in
        // place. listQueryOrderAndHeaders() expects this value back as "Bearer tok-1".
        awaitTask(ApiService::setToken("tok-1"));
    }

    void cleanup()
    {
        m_service.reset();
        AppConfig::setApiHostForTesting(QString());
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        // Unregisters the store first, since the next line destroys the object the global pointer
        // refers to. The directory stays until init() replaces it, by which time no store is open
        // on it.
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
    }

    void listQueryOrderAndHeaders()
    {
        m_service->on("GET", "/api/user/accountant/notifications", FakeReply::json(listAnswer({})));
        awaitTask(NotificationApiService::getAccountantNotifications(true));
        RecordedRequest r = m_service->lastRequest();
        // Compares the whole string, so parameter order counts too. Page 1 and limit 20 are the
        // defaults, as the call passes just the unread flag.
        QCOMPARE(r.query.toString(), QString("page=1&limit=20&unread_only=true"));
        QCOMPARE(r.header("content-type"), QByteArray("application/json; charset=UTF-8"));
        QCOMPARE(r.header("accept"), QByteArray("application/json"));
        QCOMPARE(r.header("authorization"), QByteArray("Bearer tok-1"));
        QVERIFY(!r.header("x-accountant-device-id").isEmpty());

        m_service->on("GET", "/api/user/client/notifications", FakeReply::json(listAnswer({})));
        awaitTask(NotificationApiService::getClientNotifications(false, 3, 5));
        // With the flag false, unread_only is left out altogether instead of being sent as false.
        QCOMPARE(m_service->lastRequest().query.toString(), QString("page=3&limit=5"));
    }

    void failureTexts()
    {
        // The list call puts the HTTP status into its message, here 401, while the pinned call
        // below gives a fixed text without it.
        m_service->on("GET", "/api/user/accountant/notifications",
                      FakeReply::json(QVariantMap{{"success", false}}, 401));
        QVariantMap a = awaitTask(NotificationApiService::getAccountantNotifications(true));
        QCOMPARE(a, (QVariantMap{{"success", false},
                                 {"message", QString("خطا در دریافت اعلان\u200Cها. کد: 401")}}));

        m_service->on("GET", "/api/user/accountant/notifications/pinned",
                      FakeReply::json(QVariantMap{}, 500));
        a = awaitTask(NotificationApiService::getPinnedNotifications());
        QCOMPARE(a.value("message").toString(), QString("خطا در دریافت اعلان\u200Cهای مهم"));

        // Status 200 with a body that isn't JSON gives the same text as a server that can't be
        // reached, so a good status alone is no success.
        m_service->on("POST", "/api/user/accountant/notifications/{id}/read",
                      FakeReply::raw("<html>oops</html>", 200));
        a = awaitTask(NotificationApiService::markAsRead("n1"));
        QCOMPARE(a.value("message").toString(), QString("خطا در اتصال به سرور"));

        // The delivered mark hands back any JSON body and names a non-JSON one.
        m_service->on("POST", "/api/user/notifications/{id}/delivered",
                      FakeReply::json(QVariantMap{{"success", false}, {"why", "x"}}, 500));
        a = awaitTask(NotificationApiService::markNotificationAsDelivered("n1"));
        QCOMPARE(a.value("why").toString(), QString("x"));
        m_service->on("POST", "/api/user/notifications/{id}/delivered",
                      FakeReply::raw("<html/>", 500));
        a = awaitTask(NotificationApiService::markNotificationAsDelivered("n1"));
        QVERIFY(a.value("message").toString().startsWith("Network Error: "));

        // From here the host is a port nobody listens on, so calls fail while connecting and the
        // replies registered above play no part. The message calls report a connection error; the
        // two counts swallow it and give 0.
        AppConfig::setApiHostForTesting(
            QString("https://127.0.0.1:%1").arg(FakeService::closedPort()));
        a = awaitTask(NotificationApiService::getClientPinnedNotifications());
        QCOMPARE(a.value("message").toString(), QString("خطا در اتصال به سرور"));
        QCOMPARE(awaitTask(NotificationApiService::getUnreadCount()), 0);
        QCOMPARE(awaitTask(NotificationApiService::getClientUnreadCount()), 0);
    }

    void anIdIsOneSegment()
    {
        QStringList captured;
        // The slash and question mark have to travel percent-encoded. Sent raw, "a/b?c" would
        // split into two segments and a query, and the {id} pattern would not capture it whole.
        m_service->on("POST", "/api/user/client/notifications/{id}/read",
                      [&](const RecordedRequest &, const QStringList &c) {
                          captured = c;
                          return FakeReply::json(QVariantMap{{"success", true}});
                      });
        const QVariantMap a = awaitTask(NotificationApiService::markClientNotificationAsRead("a/b?c"));
        QVERIFY(a.value("success").toBool());
        QCOMPARE(captured, QStringList{"a/b?c"});
        // An id no path can hold never reaches the service.
        m_service->clearRequests();
        // Encoding can't help with "..", because URL handling treats it as a step up the path even
        // when its dots are escaped. The call must fail by itself, with no request recorded.
        const QVariantMap refused = awaitTask(NotificationApiService::markAsRead(".."));
        QCOMPARE(refused.value("success").toBool(), false);
        QCOMPARE(m_service->requests().size(), 0);
    }

    // Qt Test pairs this with counts() by name, so the two must be renamed together.
    void counts_data()
    {
        QTest::addColumn<QVariantList>("unread");
        QTest::addColumn<int>("unreadStatus");
        QTest::addColumn<QVariantList>("pinned");
        QTest::addColumn<int>("pinnedStatus");
        QTest::addColumn<int>("expected");
        QVariantList pinned;
        // Two of the first page, one more unread, one read by flag, one by read time.
        pinned << QVariantMap{{"id", "n1"}} << QVariantMap{{"id", "n2"}, {"is_read", false}}
               << QVariantMap{{"id", "p1"}}
               << QVariantMap{{"id", "p2"}, {"is_read", true}}
               << QVariantMap{{"id", "p3"}, {"is_read", false}, {"read_at", "2024-03-05T09:07:00Z"}};
        QTest::newRow("25 unread, first page 20") << unreadIds(1, 20) << 200 << QVariantList() << 200 << 20;
        // The pinned list repeats n1 and n2, which count once; p1 adds one, while p2 and p3 are
        // read. That makes 20 + 1 = 21.
        QTest::newRow("21 with pinned") << unreadIds(1, 20) << 200 << pinned << 200 << 21;
        // A failed list doesn't discard the pinned entries: n1, n2 and p1 are unread, giving 3.
        QTest::newRow("list fails, pinned counts") << QVariantList() << 500 << pinned << 200 << 3;
        QTest::newRow("both fail") << QVariantList() << 500 << QVariantList() << 500 << 0;
    }

    void counts()
    {
        QFETCH(QVariantList, unread);
        QFETCH(int, unreadStatus);
        QFETCH(QVariantList, pinned);
        QFETCH(int, pinnedStatus);
        QFETCH(int, expected);
        m_service->on("GET", "/api/user/accountant/notifications",
                      FakeReply::json(listAnswer(unread), unreadStatus));
        m_service->on("GET", "/api/user/accountant/notifications/pinned",
                      FakeReply::json(listAnswer(pinned), pinnedStatus));
        QCOMPARE(awaitTask(NotificationApiService::getUnreadCount()), expected);
    }

    void clientCountIsTheFirstPage()
    {
        m_service->on("GET", "/api/user/client/notifications", FakeReply::json(listAnswer(unreadIds(1, 20))));
        QCOMPARE(awaitTask(NotificationApiService::getClientUnreadCount()), 20);
        // As the last recorded request is still the list, no pinned lookup followed it, unlike the
        // accountant count.
        QCOMPARE(m_service->lastRequest().query.toString(), QString("page=1&limit=20&unread_only=true"));
        m_service->on("GET", "/api/user/client/notifications", FakeReply::json(QVariantMap{{"success", true}}));
        // A successful answer without data counts as 0, not as an error.
        QCOMPARE(awaitTask(NotificationApiService::getClientUnreadCount()), 0);
    }
};

// Starts a QCoreApplication, which supplies the event loop without needing a display. The moc
// output follows because the Q_OBJECT class is defined in this source and must be visible to it.
QTEST_GUILESS_MAIN(tst_NotificationApiService)
#include "tst_notification_api_service.moc"
