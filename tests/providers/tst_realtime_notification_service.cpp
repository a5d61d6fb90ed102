/*
 * Runs the notification poll against a scripted test service and checks its three effects: notices
 * shown, the unread count of the role's provider, and the delivered marks posted back. A test sets
 * m_listed or replaces a route, starts the poll with initialize() and normally waits for
 * checkFinished before it looks at the results. Ticks come from moving the fake clock by PeriodMs,
 * while requests and answers still need the real event loop. Tests that expect silence therefore
 * wait a short real time before they count.
 */
#include "config/app_config.h"
#include "local/device_identity_service.h"
#include "net/api_service.h"
#include "platform/clock.h"
#include "platform/local_notification_service.h"
#include "platform/preference_store.h"
#include "providers/accountant_notification_provider.h"
#include "providers/client_notification_provider.h"
#include "providers/realtime_notification_service.h"
#include "security/secure_store.h"
#include "support/fake_clock.h"
#include "support/fake_desktop_notifier.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "utils/iso_date_time.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The 30-second poll with a hand-moved clock, the recording notifier and the test service.
class tst_RealtimeNotificationService : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeDesktopNotifier> m_notifier;
    // The rows the list routes answer with. It is read anew for each request, so a test can set it
    // after init() has registered the routes.
    QVariantList m_listed;

    // Builds a complete row whose age is measured from the fake clock: at 06:00:00 an age of 119
    // gives the stamp 05:58:01. The stamp is fixed at the call, so the row grows older as the
    // clock advances.
    QVariantMap notification(const QString &id, int ageSeconds)
    {
        return {{"id", id},
                {"title", "T " + id},
                {"message", "M " + id},
                {"created_at", IsoDateTime::toUtcStamp(m_clock->nowUtc().addSecs(-ageSeconds))}};
    }

    int deliveredMarks() const
    {
        int n = 0;
        for (const auto &r : m_service->requests())
            n += r.path.endsWith("/delivered");
        return n;
    }

    // count is the total since the spy was created, not the number of further checks. The wait
    // runs the event loop, which is what lets the answers arrive.
    void waitCheck(RealtimeNotificationService &poll, QSignalSpy &spy, int count)
    {
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), count, 5000);
        Q_UNUSED(poll);
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        FakeSecureStorageBackend::install();
        DeviceIdentityService::resetForTesting();
        ApiService::resetForTesting();
        m_clock = std::make_unique<FakeClock>();
        Clock::setInstance(m_clock.get());
        m_notifier = std::make_unique<FakeDesktopNotifier>();
        LocalNotificationService::instance().setNotifier(m_notifier.get());
        m_service = std::make_unique<FakeService>();
        m_service->useAsApiHost();
        // Comes after the stores and the host are in place, so the token is set in this test's own
        // environment.
        awaitTask(ApiService::setToken("tok"));
        m_listed.clear();
        for (const char *role : {"accountant", "client"}) {
            // Both roles get the same list. The handler captures this and not a copy of the rows,
            // so the content is decided when the request arrives.
            m_service->on("GET", QString("/api/user/%1/notifications").arg(role),
                          [this](const RecordedRequest &, const QStringList &) {
                              return FakeReply::json(QVariantMap{
                                  {"success", true},
                                  {"data", QVariantMap{{"notifications", m_listed}}}});
                          });
        }
        m_service->on("POST", "/api/user/notifications/{id}/delivered",
                      FakeReply::json(QVariantMap{{"success", true}}));
    }

    void cleanup()
    {
        // The service goes first; after that the global pointers to the notifier, the clock and
        // the preference store are cleared. The notifier and clock objects themselves live until
        // the next init() replaces them.
        m_service.reset();
        AppConfig::setApiHostForTesting(QString());
        LocalNotificationService::instance().setNotifier(nullptr);
        Clock::setInstance(nullptr);
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
    }

    void raisesOnlyInsideTheWindow()
    {
        AccountantNotificationProvider accountant;
        // The poll receives plain pointers to the providers, so in these tests the provider is
        // declared first and is destroyed after the poll.
        RealtimeNotificationService poll(&accountant, nullptr);
        QObject screen;
        QSignalSpy checks(&poll, &RealtimeNotificationService::checkFinished);
        // The window ends just before 120 s: a row of 119 s is raised, one of 120 s is not. The
        // third row has neither title nor message and must get the service's own words.
        m_listed = {notification("young", 119), notification("old", 120),
                    QVariantMap{{"id", "bare"},
                                {"created_at", IsoDateTime::toUtcStamp(m_clock->nowUtc())}}};
        poll.initialize(&screen, "accountant");
        waitCheck(poll, checks, 1);
        QCOMPARE(m_notifier->shown.size(), 2);
        QCOMPARE(m_notifier->shown[0].title, QString("T young"));
        QCOMPARE(m_notifier->shown[1].title, QString("اعلان جدید"));
        QCOMPARE(m_notifier->shown[1].body, QString("شما یک اعلان جدید دارید"));
        QVERIFY(m_notifier->shown[0].payload.contains("\"young\""));
        // Only raised rows are counted: three were listed, but the old one adds nothing.
        QCOMPARE(accountant.unreadCount(), 2);
        // The marks are separate requests that may still be under way when the check ends, so this
        // comparison has to wait for them.
        QTRY_COMPARE(deliveredMarks(), 2);
        const RecordedRequest list = m_service->requestsTo("/api/user/accountant/notifications").first();
        QCOMPARE(list.query.toString(), QString("page=1&limit=5&unread_only=true"));
    }

    // An answer the check cannot take raises nothing and still ends the check; the agreed row
    // shows the scripted answer is the one read.
    void anUnreadableAnswerRaisesNothing_data()
    {
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<bool>("asList"); // the young notification under "notifications"
        QTest::addColumn<int>("raised");
        QTest::newRow("agreed") << QVariantMap{{"success", true}} << true << 1;
        QTest::newRow("refused") << QVariantMap{{"success", false}} << true << 0;
        QTest::newRow("success as text") << QVariantMap{{"success", "true"}} << true << 0;
        QTest::newRow("notifications no list") << QVariantMap{{"success", true}} << false << 0;
    }
    void anUnreadableAnswerRaisesNothing()
    {
        QFETCH(QVariantMap, answer);
        QFETCH(bool, asList);
        QFETCH(int, raised);
        // An age of 0 keeps the row well inside the window, so a missing notice can only come from
        // the form of the answer.
        const QVariantMap young = notification("young", 0);
        // With asList off the same row is sent as a bare object, which is valid JSON but not the
        // list the poll expects.
        answer.insert("data", QVariantMap{{"notifications", asList ? QVariant(QVariantList{young})
                                                                   : QVariant(young)}});
        // Takes the place of the route from init() for this test, so m_listed plays no part here.
        m_service->on("GET", "/api/user/accountant/notifications", FakeReply::json(answer));
        AccountantNotificationProvider accountant;
        RealtimeNotificationService poll(&accountant, nullptr);
        QObject screen;
        QSignalSpy checks(&poll, &RealtimeNotificationService::checkFinished);
        poll.initialize(&screen, "accountant");
        // Passing this wait is part of the test: a refused or malformed answer must still emit
        // checkFinished.
        waitCheck(poll, checks, 1);
        QCOMPARE(int(m_notifier->shown.size()), raised);
        QCOMPARE(accountant.unreadCount(), raised);
        QTRY_COMPARE(deliveredMarks(), raised);
    }

    // The notice shows the row's texts in their text form (its own words for none), carries the
    // row as sent, and marks delivered only an id sent as a text.
    void theNoticeCarriesTheRowAsSent_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<int>("marks");
        // 30 s before the clock's starting moment, so these rows are inside the window and are
        // raised.
        const QString stamp = "2026-03-21T05:59:30Z";
        // The expected payloads have their keys in alphabetical order because QVariantMap sorts
        // them. Nested maps, fractions and null have to survive the conversion unchanged.
        QTest::newRow("text id, nested extra")
            << QVariantMap{{"id", "n7"}, {"title", "T"}, {"message", "M"}, {"created_at", stamp},
                           {"extra", QVariantMap{{"ok", true}, {"list", QVariantList{1, 2.5, QVariant()}}}}}
            << "T" << "M"
            << R"({"created_at":"2026-03-21T05:59:30Z","extra":{"list":[1,2.5,null],"ok":true},"id":"n7","message":"M","title":"T"})"
            << 1;
        // The empty message stays empty: the replacement text is for absent or null values only.
        // The number 42 is kept as a number in the payload and is not used for a mark.
        QTest::newRow("number id, number title")
            << QVariantMap{{"id", 42}, {"title", 5}, {"message", ""}, {"created_at", stamp}}
            << "5" << ""
            << R"({"created_at":"2026-03-21T05:59:30Z","id":42,"message":"","title":5})" << 0;
        QTest::newRow("null texts, no id")
            << QVariantMap{{"title", QVariant()}, {"message", QVariant()}, {"created_at", stamp}}
            << "اعلان جدید" << "شما یک اعلان جدید دارید"
            << R"({"created_at":"2026-03-21T05:59:30Z","message":null,"title":null})" << 0;
    }
    void theNoticeCarriesTheRowAsSent()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, payload);
        QFETCH(int, marks);
        AccountantNotificationProvider accountant;
        RealtimeNotificationService poll(&accountant, nullptr);
        QObject screen;
        QSignalSpy checks(&poll, &RealtimeNotificationService::checkFinished);
        m_listed = {row};
        poll.initialize(&screen, "accountant");
        waitCheck(poll, checks, 1);
        QCOMPARE(m_notifier->shown.size(), 1);
        QCOMPARE(m_notifier->shown[0].title, title);
        QCOMPARE(m_notifier->shown[0].body, body);
        QCOMPARE(m_notifier->shown[0].payload, payload);
        QCOMPARE(accountant.unreadCount(), 1);
        // A wait for zero marks would succeed at once, so a fixed pause gives an unwanted request
        // time to arrive before the count is compared.
        QTest::qWait(100);
        QCOMPARE(deliveredMarks(), marks);
        if (marks)
            QVERIFY(m_service->requests().last().path.endsWith("/notifications/n7/delivered"));
    }

    // A row whose time does not read ends the check: the rows before it are raised, the ones
    // after it are not.
    void anUnreadableStampEndsTheCheck_data()
    {
        // The column holds a QVariant and not a map, because the last row has to put a plain text
        // where an object belongs.
        QTest::addColumn<QVariant>("broken");
        QTest::newRow("stamp no date")
            << QVariant(QVariantMap{{"id", "b"}, {"created_at", "yesterday"}});
        QTest::newRow("stamp a number") << QVariant(QVariantMap{{"id", "b"}, {"created_at", 1}});
        QTest::newRow("no stamp") << QVariant(QVariantMap{{"id", "b"}});
        QTest::newRow("row no object") << QVariant("b");
    }
    void anUnreadableStampEndsTheCheck()
    {
        QFETCH(QVariant, broken);
        AccountantNotificationProvider accountant;
        RealtimeNotificationService poll(&accountant, nullptr);
        QObject screen;
        QSignalSpy checks(&poll, &RealtimeNotificationService::checkFinished);
        // The unreadable row sits in the middle, so the result shows what happens on both sides of
        // it. All the good rows are young enough to be raised.
        m_listed = {notification("before", 0), broken, notification("after", 0)};
        poll.initialize(&screen, "accountant");
        waitCheck(poll, checks, 1);
        // The notice raised before the break stays and is counted; the failure does not undo it.
        QCOMPARE(m_notifier->shown.size(), 1);
        QCOMPARE(m_notifier->shown[0].title, QString("T before"));
        QCOMPARE(accountant.unreadCount(), 1);
    }

    // One notification stays listed over four ticks: one raise, one count, one mark.
    void oneNotificationIsRaisedOnce()
    {
        ClientNotificationProvider client;
        RealtimeNotificationService poll(nullptr, &client);
        QObject screen;
        QSignalSpy checks(&poll, &RealtimeNotificationService::checkFinished);
        m_listed = {notification("n1", 0)};
        poll.initialize(&screen, "client");
        waitCheck(poll, checks, 1);
        // The row is 30, 60 and 90 s old at these ticks and so still inside the window of 120 s.
        // What prevents a second notice is that the poll remembers the row, not its age.
        for (int tick = 2; tick <= 4; ++tick) {
            m_clock->advance(RealtimeNotificationService::PeriodMs);
            waitCheck(poll, checks, tick);
        }
        QCOMPARE(m_notifier->shown.size(), 1);
        QCOMPARE(client.unreadCount(), 1);
        QCOMPARE(deliveredMarks(), 1);
        // Shows that each tick really fetched the list again; otherwise the single notice would
        // prove nothing.
        QCOMPARE(m_service->requestsTo("/api/user/client/notifications").size(), 4);
    }

    void aFailedRaiseIsRetried()
    {
        AccountantNotificationProvider accountant;
        RealtimeNotificationService poll(&accountant, nullptr);
        QObject screen;
        QSignalSpy checks(&poll, &RealtimeNotificationService::checkFinished);
        m_listed = {notification("n1", 0)};
        m_notifier->fail = true;
        poll.initialize(&screen, "accountant");
        waitCheck(poll, checks, 1);
        // A notice that could not be shown is neither counted nor marked, so the row is still open
        // for the next tick.
        QCOMPARE(accountant.unreadCount(), 0);
        QCOMPARE(deliveredMarks(), 0);
        m_notifier->fail = false;
        // The row is 30 s old at the retry. The retry works only while the row is still inside the
        // window.
        m_clock->advance(RealtimeNotificationService::PeriodMs);
        waitCheck(poll, checks, 2);
        QCOMPARE(m_notifier->shown.size(), 1);
        QCOMPARE(accountant.unreadCount(), 1);
        QTRY_COMPARE(deliveredMarks(), 1);
    }

    void aStalledCheckSkipsTheTick()
    {
        AccountantNotificationProvider accountant;
        RealtimeNotificationService poll(&accountant, nullptr);
        QObject screen;
        m_service->on("GET", "/api/user/accountant/notifications", FakeReply::stalled());
        poll.initialize(&screen, "accountant");
        // The first request must have reached the service before the clock moves, so that the tick
        // falls into a check that is still running.
        QTRY_COMPARE(m_service->stalledCount(), 1);
        m_clock->advance(RealtimeNotificationService::PeriodMs);
        // Gives a second request real time to arrive. The count below stays at 1 because the tick
        // is skipped while the first check is open.
        QTest::qWait(200);
        QCOMPARE(m_service->requestsTo("/api/user/accountant/notifications").size(), 1);
        // Stops the poll while its request is still unanswered, before the local objects are
        // destroyed.
        poll.disconnect();
    }

    void nothingIsRaisedAfterDisconnect()
    {
        AccountantNotificationProvider accountant;
        RealtimeNotificationService poll(&accountant, nullptr);
        QObject screen;
        m_listed = {notification("n1", 0)};
        poll.initialize(&screen, "accountant");
        // The event loop has not run since initialize(), so the answer cannot have been handled
        // yet.
        poll.disconnect(); // before the first answer arrives
        QVERIFY(!poll.isPolling());
        // The request already started still goes out. Its answer is what must be ignored.
        QTRY_COMPARE(m_service->requestsTo("/api/user/accountant/notifications").size(), 1);
        QTest::qWait(200);
        // Five periods would bring five more requests if the timer were still running; the total
        // has to stay at 1.
        m_clock->advance(5 * RealtimeNotificationService::PeriodMs);
        QTest::qWait(100);
        QCOMPARE(m_notifier->shown.size(), 0);
        QCOMPARE(accountant.unreadCount(), 0);
        QCOMPARE(m_service->requestsTo("/api/user/accountant/notifications").size(), 1);
    }

    void aGoneScreenRaisesNothing()
    {
        AccountantNotificationProvider accountant;
        RealtimeNotificationService poll(&accountant, nullptr);
        QSignalSpy checks(&poll, &RealtimeNotificationService::checkFinished);
        // Created on the heap so that it can be deleted in the middle of a check, before the event
        // loop has delivered the answer.
        auto *screen = new QObject;
        m_listed = {notification("n1", 0)};
        poll.initialize(screen, "accountant");
        delete screen;
        // The check still has to end normally without its screen; only the notice is left out.
        waitCheck(poll, checks, 1);
        QCOMPARE(m_notifier->shown.size(), 0);
    }
};

// The event loop of a core application is enough here, since notices go to the fake notifier and
// no window is opened.
QTEST_GUILESS_MAIN(tst_RealtimeNotificationService)
#include "tst_realtime_notification_service.moc"
