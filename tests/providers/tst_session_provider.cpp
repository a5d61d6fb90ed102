/*
 * Drives SessionProvider through ApiService to a fake service, covering the loading of sessions
 * and statistics, the ending of one session or of all others, and the failures of each. The
 * preference store, secure storage, API host and token are shared by the whole process, so init
 * sets them up afresh for each test and cleanup takes them down again. A test loads the list
 * first, then scripts a route or calls a logout, and compares the provider's list, error text and
 * notifications. Where it matters, the service is asked as well, to tell a local change from a
 * real one.
 */
#include "config/app_config.h"
#include "local/device_identity_service.h"
#include "net/api_service.h"
#include "platform/preference_store.h"
#include "providers/session_provider.h"
#include "security/secure_store.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "utils/service_reply.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The holder against the in-memory service: three signed-in devices of one accountant.
class tst_SessionProvider : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Owned here, while PreferenceStore keeps a plain pointer to it as the instance; that pointer
    // is cleared before this object is destroyed.
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FakeService> m_service;
    QString m_accountant;
    // The token the API calls are made with; its session is the one the provider shows as current.
    QString m_token;

    QStringList ids(const SessionProvider &p)
    {
        QStringList out;
        for (const auto &s : p.sessions())
            out.append(s.id);
        return out;
    }

private Q_SLOTS:
    // Keeps standard paths away from the real user's directories.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // A new directory per test, so no preference carries over from the one before.
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        FakeSecureStorageBackend::install();
        DeviceIdentityService::resetForTesting();
        ApiService::resetForTesting();
        m_service = std::make_unique<FakeService>();
        m_service->useAsApiHost();
        m_accountant = m_service->addAccountant("0799123456", "pw");
        // The token in use is issued between two others, so the current session is neither the
        // first nor the last one issued.
        m_service->issueToken(m_accountant, "other-1");
        m_token = m_service->issueToken(m_accountant, "this");
        m_service->issueToken(m_accountant, "other-2");
        // Comes last: the token must have been issued, and the reset above must not come after it.
        awaitTask(ApiService::setToken(m_token));
    }

    void cleanup()
    {
        m_service.reset();
        AppConfig::setApiHostForTesting(QString());
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        // The shared pointer is cleared before the store goes, so nothing can reach a destroyed
        // object through it.
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
    }

    void loadsSessionsAndStatistics()
    {
        SessionProvider provider;
        QSignalSpy changed(&provider, &SessionProvider::changed);
        awaitTask(provider.loadSessions());
        // One notification for the whole load; the start of loading is not announced separately.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(provider.sessions().size(), 3);
        QVERIFY(provider.errorMessage().isNull());

        awaitTask(provider.loadSessionStats());
        QCOMPARE(changed.count(), 1); // statistics do not notify
        QVERIFY(provider.stats().has_value());
        QCOMPARE(provider.stats()->totalSessions, 3);
        QCOMPARE(provider.stats()->devices.value("Desktop"), 3);
    }

    void failedLoadEmptiesTheList()
    {
        SessionProvider provider;
        // A successful load comes first, so the empty list below is the work of the failure and
        // not of a fresh provider.
        awaitTask(provider.loadSessions());
        QCOMPARE(provider.sessions().size(), 3);
        // From here on these routes answer with status 500 instead of the service's own data.
        m_service->on("GET", "/api/accountant/sessions", FakeReply::json(QVariantMap{}, 500));
        m_service->on("GET", "/api/accountant/sessions/stats", FakeReply::json(QVariantMap{}, 500));
        awaitTask(provider.loadSessions());
        QVERIFY(provider.sessions().isEmpty());
        QCOMPARE(provider.errorMessage(), QString::fromUtf8("خطا در دریافت sessions"));
        awaitTask(provider.loadSessionStats());
        // No statistics were loaded before this, so the failed call just leaves the optional
        // empty.
        QVERIFY(!provider.stats().has_value());
    }

    void logoutSessionRemovesOnlyThatSession()
    {
        SessionProvider provider;
        awaitTask(provider.loadSessions());
        // Copied out of the list, because the logout removes the element it comes from.
        const QString victim = provider.sessions().first().id;
        // Attached after the load, so the load's own notification is not counted.
        QSignalSpy changed(&provider, &SessionProvider::changed);
        QVERIFY(awaitTask(provider.logoutSession(victim)));
        QVERIFY(!ids(provider).contains(victim));
        QCOMPARE(provider.sessions().size(), 2);
        QCOMPARE(changed.count(), 3); // loading, then twice on success
        // The service really ended it.
        awaitTask(provider.loadSessions());
        // The list is now fetched again: 3 issued less 1 ended gives 2, which a removal in the
        // provider alone would not produce.
        QCOMPARE(provider.sessions().size(), 2);
    }

    void logoutOfUnknownIdAnswersTrueAndKeepsList()
    {
        // The scripted route agrees to any id. The result is true because the service said so, and
        // the removal finds no matching entry, so all 3 stay.
        m_service->on("POST", "/api/accountant/sessions/{id}/logout",
                      FakeReply::json(QVariantMap{{"success", true}}));
        SessionProvider provider;
        awaitTask(provider.loadSessions());
        QVERIFY(awaitTask(provider.logoutSession("not-there")));
        QCOMPARE(provider.sessions().size(), 3);
    }

    void failedLogoutKeepsListAndSetsError()
    {
        SessionProvider provider;
        awaitTask(provider.loadSessions());
        // Scripted after the load, so the provider already holds 3 sessions. Unlike a failed load,
        // a failed logout must leave them in place and only set the error.
        m_service->on("POST", "/api/accountant/sessions/{id}/logout",
                      FakeReply::json(QVariantMap{{"success", false}}, 403));
        QVERIFY(!awaitTask(provider.logoutSession(provider.sessions().first().id)));
        QCOMPARE(provider.sessions().size(), 3);
        QCOMPARE(provider.errorMessage(), QString::fromUtf8("خطا در logout session"));
    }

    void logoutOthersKeepsOnlyTheCurrentSession()
    {
        SessionProvider provider;
        awaitTask(provider.loadSessions());
        awaitTask(provider.loadSessionStats());
        // Taken as a value before the logout, to compare with what the provider holds afterwards.
        const auto statsBefore = provider.stats()->activeSessions;
        QVERIFY(awaitTask(provider.logoutOtherSessions()));
        QCOMPARE(provider.sessions().size(), 1);
        QVERIFY(provider.sessions().first().isCurrent);
        // Statistics are not reloaded.
        QCOMPARE(provider.stats()->activeSessions, statsBefore);
        QVERIFY(m_service->isTokenActive(m_token));
        // The service's own list still counts 3 after the others were ended, so its size says
        // nothing about which sessions are active; isTokenActive answers that.
        QCOMPARE(m_service->sessions(m_accountant).size(), 3);
    }

    void logoutOthersWithNoCurrentSessionEmptiesList()
    {
        // The single scripted session is not marked as current. Keeping just the current one
        // therefore leaves 0 of 1, and the logout still counts as a success.
        m_service->on("GET", "/api/accountant/sessions",
                      FakeReply::json(QVariantMap{
                          {"success", true},
                          {"data", QVariantMap{{"sessions",
                                                QVariantList{QVariantMap{
                                                    {"id", "x"},
                                                    {"last_activity", "2026-03-21T05:00:00Z"},
                                                    {"created_at", "2026-03-21T05:00:00Z"},
                                                    {"expires_at", "2026-04-21T05:00:00Z"}}}}}}}));
        SessionProvider provider;
        awaitTask(provider.loadSessions());
        QCOMPARE(provider.sessions().size(), 1);
        QVERIFY(awaitTask(provider.logoutOtherSessions()));
        QVERIFY(provider.sessions().isEmpty());
    }

    void offlineLogoutShowsTheOfflineText()
    {
        SessionProvider provider;
        awaitTask(provider.loadSessions());
        // The service is gone: nothing listens on its port any more.
        const QString deadHost = m_service->baseUrl();
        // The address has to be copied before this line, since the service that supplies it is
        // destroyed here. The cleanup's reset then finds an empty pointer, which does no harm.
        m_service.reset();
        AppConfig::setApiHostForTesting(deadHost);
        QVERIFY(!awaitTask(provider.logoutOtherSessions()));
        // A lost connection has its own text instead of the logout's error text, and the 3 loaded
        // sessions stay.
        QCOMPARE(provider.errorMessage(), ServiceReply::offlineMessage());
        QCOMPARE(provider.sessions().size(), 3);
    }
};

QTEST_GUILESS_MAIN(tst_SessionProvider)
#include "tst_session_provider.moc"
