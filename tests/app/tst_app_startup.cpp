/*
 * Tests the start-up sequence of native services and the settings that choose the service address
 * and an extra trusted certificate. The sequence runs against scripted steps that write to a log,
 * so the order and the stopping point of a run can be read from that log. Time comes from a fake
 * clock that the tests advance by hand, while the real event loop is spun to let suspended
 * coroutines go on. The clock, stores and settings used here are process-wide, so tests install
 * them first and put them back afterwards.
 */
#include "app/app_navigator.h"
#include "app/app_startup.h"
#include "app/my_app.h"
#include "app/service_settings.h"
#include "config/app_config.h"
#include "net/api_service.h"
#include "net/http_transport.h"
#include "platform/preference_store.h"
#include "repositories/local_first_repository.h"
#include "security/secure_store.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity_source.h"
#include "support/fake_secure_storage_backend.h"
#include "support/task_watch.h"
#include "support/test_certificates.h"
#include "utils/async_completion.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace {

// The three start-up steps, scripted, with a log of what ran.
struct ScriptedServices
{
    QStringList log;
    AsyncCompletion<void> notificationsDone; // completes only when the test says so
    bool syncThrows = false;
    bool lookupThrows = false;
    bool initialisationThrows = false;

    NativeServiceSteps steps()
    {
        // The three lambdas capture this, so the ScriptedServices object has to outlive the task
        // that runs them; the tests declare it before the watched run for that reason.
        return {[this] {
                    log << "sync";
                    if (syncThrows)
                        throw std::runtime_error("sync");
                },
                [this]() -> QCoro::Task<void> {
                    // Logged ahead of either failure, so the log shows that the step was reached
                    // even when it throws.
                    log << "notifications";
                    if (lookupThrows)
                        throw std::runtime_error("lookup"); // before any task exists
                    return waitForNotifications();
                },
                [this]() -> QCoro::Task<void> {
                    log << "back";
                    return done();
                }};
    }

    QCoro::Task<void> waitForNotifications()
    {
        // The co_await below makes this function a coroutine, so this exception is kept in the
        // returned task and surfaces only when the task is awaited. The lookupThrows case differs:
        // it leaves the plain lambda during the call itself.
        if (initialisationThrows)
            throw std::runtime_error("initialisation");
        // A local of the coroutine frame, so the awaited object lives as long as the suspended
        // coroutine does.
        const AsyncCompletion<void> wait = notificationsDone;
        co_await wait;
    }
    static QCoro::Task<void> done() { co_return; }
};

} // namespace

class tst_AppStartup : public QObject
{
    Q_OBJECT

    FakeClock m_clock;

    // Runs the event loop for 20 ms of real time so that pending continuations get their turn; the
    // fake clock is moved separately.
    void spin() { QTest::qWait(20); }

private Q_SLOTS:
    // Points the standard locations at Qt's test directories, away from the user's own settings
    // and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs before every test function and data row. The clock object itself is shared by the whole
    // class, so its time carries over and tests rely on relative advances only.
    void init() { Clock::setInstance(&m_clock); }
    void cleanup() { Clock::setInstance(nullptr); }

    void hangingNotificationsDelayTheNoticeByTenSeconds()
    {
        ScriptedServices services;
        auto run = watchTask(AppStartup::initializeNativeServices(services.steps()));
        spin();
        QCOMPARE(services.log, QStringList({"sync", "notifications"}));
        // One millisecond short of the limit: at 9999 the log must still hold two entries, and the
        // further 1 makes 10000 and lets "back" through.
        m_clock.advance(9999);
        spin();
        QCOMPARE(services.log, QStringList({"sync", "notifications"}));
        m_clock.advance(1);
        settle(run);
        QCOMPARE(services.log, QStringList({"sync", "notifications", "back"}));
        // A late answer changes nothing.
        services.notificationsDone.setValue();
        // Gives a continuation woken by the late answer the chance to run; a repeated step would
        // make the log longer than three.
        spin();
        QCOMPARE(services.log.size(), 3);
    }

    void answeredNotificationsGoOnAtOnce()
    {
        ScriptedServices services;
        // Completed before the run starts, and the clock is never advanced here, so reaching
        // "back" shows that the time limit was not waited out.
        services.notificationsDone.setValue();
        auto run = watchTask(AppStartup::initializeNativeServices(services.steps()));
        settle(run);
        QCOMPARE(services.log, QStringList({"sync", "notifications", "back"}));
    }

    void failingNotificationsStillSendTheNotice_data()
    {
        QTest::addColumn<bool>("lookupThrows");
        QTest::newRow("lookup throws") << true;
        QTest::newRow("initialisation throws") << false;
    }

    void failingNotificationsStillSendTheNotice()
    {
        QFETCH(bool, lookupThrows);
        ScriptedServices services;
        services.lookupThrows = lookupThrows;
        // Exactly one failure is switched on per row: true throws while the step is being called,
        // false throws inside the task it returns. Both must be absorbed, with "back" still
        // logged.
        services.initialisationThrows = !lookupThrows;
        auto run = watchTask(AppStartup::initializeNativeServices(services.steps()));
        settle(run);
        QVERIFY(!run->error);
        QCOMPARE(services.log, QStringList({"sync", "notifications", "back"}));
    }

    void failingSyncStartEndsTheSteps()
    {
        ScriptedServices services;
        services.syncThrows = true;
        auto run = watchTask(AppStartup::initializeNativeServices(services.steps()));
        settle(run);
        QVERIFY(!run->error); // never reported to the caller
        // Unlike a notification failure, which is passed over, a throw from the first step ends
        // the sequence, so neither later step is logged.
        QCOMPARE(services.log, QStringList({"sync"}));
    }

    void firstScreenDoesNotWaitForServices()
    {
        QTemporaryDir dir;
        PreferenceStore prefs(dir.filePath("prefs.ini"));
        PreferenceStore::setInstance(&prefs);
        auto keys = FakeSecureStorageBackend::install();
        keys->unavailable = true; // the API client's token load fails
        ApiService::resetForTesting();
        FakeConnectivitySource connectivity;
        LocalFirstRepository::resetForTesting();
        LocalFirstRepository::setConnectivitySource(&connectivity);
        {
            // The inner scope destroys the watcher, the window and the scripted services, in that
            // order, while the fakes and the preference store are still installed.
            ScriptedServices services;
            AppStartup::startApiClient();
            MyApp root;
            root.show();
            auto run = watchTask(AppStartup::initializeNativeServices(services.steps()));
            // Shown with its home while the notification service still hangs.
            QCOMPARE(root.navigator()->routeNames(), QStringList({"/"}));
            QVERIFY(root.isVisible());
            QVERIFY(!run->done);
            // The notification step is never completed in this test, so the full ten seconds have
            // to pass on the fake clock before the run can finish.
            m_clock.advance(10000);
            settle(run);
            QCOMPARE(services.log.last(), QString("back"));
        }
        // The connectivity source is a local of this function, so the repository is detached from
        // it before it goes out of scope.
        LocalFirstRepository::setConnectivitySource(nullptr);
        LocalFirstRepository::resetForTesting();
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        PreferenceStore::setInstance(nullptr);
    }

    // --- Service settings -------------------------------------------------------------------

    void serviceAddressSetting_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("applied");
        // The expected host is read while the table is being built, before any row has applied an
        // address.
        QTest::newRow("unset keeps the built-in") << "" << true << AppConfig::apiHost();
        QTest::newRow("https with port") << "https://127.0.0.1:8443" << true
                                         << "https://127.0.0.1:8443";
        QTest::newRow("trailing slash dropped") << "https://localhost:9/" << true
                                                << "https://localhost:9";
        QTest::newRow("plain http") << "http://127.0.0.1:8443" << false << "";
        QTest::newRow("with a path") << "https://127.0.0.1/api" << false << "";
        QTest::newRow("with a query") << "https://127.0.0.1?x=1" << false << "";
        QTest::newRow("with credentials") << "https://u:p@127.0.0.1" << false << "";
        QTest::newRow("no address") << "https://" << false << "";
    }

    void serviceAddressSetting()
    {
        QFETCH(QString, host);
        QFETCH(bool, accepted);
        QFETCH(QString, applied);
        // Taken before the call so that a refused row can show the host is unchanged. For "plain
        // http", accepted is false, so the host is compared with this value and the empty applied
        // column is not used.
        const QString before = AppConfig::apiHost();
        QString error;
        QCOMPARE(ServiceSettings::apply(host, QString(), &error), accepted);
        QCOMPARE(error.isEmpty(), accepted);
        QCOMPARE(AppConfig::apiHost(), accepted ? applied : before);
        AppConfig::setApiHostForTesting(QString());
    }

    void trustedCaSetting()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath("ca.pem");
        QFile file(good);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(TestCertificates::make().caPem);
        // QFile buffers its writes, so the file is closed to put the certificate on disk before
        // apply reads it by path.
        file.close();
        const QString junk = dir.filePath("junk.pem");
        QFile other(junk);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("not a certificate");
        other.close();

        QString error;
        // A file that holds no certificate stops everything, the address included.
        QVERIFY(!ServiceSettings::apply("https://127.0.0.1:1", junk, &error));
        QVERIFY(error.contains("VANDRIMEL_TRUSTED_CA"));
        // A path with no file behind it is refused just as a file with unusable content is.
        QVERIFY(!ServiceSettings::apply("https://127.0.0.1:1", dir.filePath("missing.pem"),
                                        &error));
        // Both refused calls carried an acceptable address, so this check and the next show that
        // neither half of the settings was applied.
        QVERIFY(HttpTransport::extraTrustedCa().isEmpty());
        QVERIFY(AppConfig::apiHost() != "https://127.0.0.1:1");

        QVERIFY(ServiceSettings::apply("https://127.0.0.1:1", good, &error));
        // The PEM file adds a single certificate, and the same call now also sets the address
        // refused above.
        QCOMPARE(HttpTransport::extraTrustedCa().size(), 1);
        QCOMPARE(AppConfig::apiHost(), QString("https://127.0.0.1:1"));
        HttpTransport::clearExtraTrustedCa();
        AppConfig::setApiHostForTesting(QString());
    }
};

QTEST_MAIN(tst_AppStartup)
#include "tst_app_startup.moc"
