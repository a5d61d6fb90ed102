/*
 * Runs AccountantAuditLogState against a fake service and checks which requests it sends, in which
 * order, and what it then shows. Before each test init() builds fresh stores and a fresh service,
 * fills in the log entries and signs the accountant in; cleanup() takes this down again. Each test
 * makes its own state object, waits for its loads and compares the recorded requests, entries,
 * page numbers, flags and notices. Tests for failures replace single routes of the service before
 * the load concerned.
 */
#include "config/app_config.h"
#include "local/device_identity_service.h"
#include "net/api_service.h"
#include "platform/preference_store.h"
#include "providers/accountant_audit_log_state.h"
#include "security/secure_store.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The activity log's loads against the test service, which holds 45 entries of the signed-in
// accountant (20 a page, so 3 pages) and one of another accountant.
class tst_AccountantAuditLogState : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // PreferenceStore holds this object as its instance through a raw pointer, so the pointer must
    // be withdrawn before the object goes.
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FakeService> m_service;
    QString m_accountant;

    // Returns the log requests in the order they were recorded, cut to the part after
    // "/api/accountant/" and with the query appended, for example "audit-logs?page=1&limit=20".
    // Requests to other paths are left out.
    QStringList logPaths() const
    {
        QStringList out;
        for (const auto &r : m_service->requests()) {
            if (r.path.startsWith("/api/accountant/audit-logs"))
                out.append(r.path.mid(QStringLiteral("/api/accountant/").size()) +
                           (r.query.isEmpty() ? QString() : "?" + r.query.toString()));
        }
        return out;
    }

private Q_SLOTS:
    // Sends the standard paths to test locations, so that a run does not touch the user's own
    // files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // The folder comes first because the preference file lies in it.
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        FakeSecureStorageBackend::install();
        DeviceIdentityService::resetForTesting();
        ApiService::resetForTesting();
        m_service = std::make_unique<FakeService>();
        m_service->useAsApiHost();
        m_accountant = m_service->addAccountant("0799123456", "pw");
        // This entry belongs to someone else. If it leaked into the results, the total would be 46
        // instead of 45.
        const QString other = m_service->addAccountant("0799000000", "pw");
        m_service->addAuditEntry(other, {{"event_type", "login"}});
        // Every third entry, from 0 to 42, is a failed login: 15 of them against 30 logins. At 20
        // a page the 45 entries fill pages of 20, 20 and 5.
        for (int i = 0; i < 45; ++i) {
            m_service->addAuditEntry(m_accountant,
                                     {{"event_type", i % 3 == 0 ? "failed_login" : "login"},
                                      {"event_description", QString::number(i)}});
        }
        // Waited for here, so that the token is set before a test sends its first request.
        awaitTask(ApiService::setToken(m_service->issueToken(m_accountant, "this")));
    }

    // Also runs after a failed test. Routes replaced with on() vanish with the service, so no test
    // has to restore them.
    void cleanup()
    {
        m_service.reset();
        AppConfig::setApiHostForTesting(QString());
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        // Withdrawn before m_prefs is destroyed; the other way round the instance would point to a
        // dead object for a moment.
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
    }

    void firstLoadAsksPageThenStatsThenTypes()
    {
        AccountantAuditLogState state;
        // A new state counts as loading before anything has been asked.
        QVERIFY(state.isLoading());
        awaitTask(state.loadInitialData());
        // The lists are compared in order, so this also fixes the sequence of the three requests.
        QCOMPARE(logPaths(), (QStringList{"audit-logs?page=1&limit=20", "audit-logs/stats",
                                          "audit-logs/event-types"}));
        QVERIFY(!state.isLoading());
        QCOMPARE(state.entries().size(), 20);
        QCOMPARE(state.totalPages(), 3);
        QCOMPARE(state.stats()->totalEvents, 45);
        QCOMPARE(state.stats()->uniqueEventTypes, 2);
        QCOMPARE(state.eventTypes().size(), 2);
        QCOMPARE(state.eventTypeName("failed_login"), "Failed sign-in");
        // A type without a known name is shown by its key.
        QCOMPARE(state.eventTypeName("odd"), "odd");
    }

    void pagesUntilTheLast()
    {
        AccountantAuditLogState state;
        awaitTask(state.loadInitialData());
        m_service->clearRequests();
        // Pages 2 and 3 bring 20 and 5 entries on top of the first 20. The third call finds the
        // last page reached and sends nothing.
        awaitTask(state.loadMoreLogs());
        awaitTask(state.loadMoreLogs());
        awaitTask(state.loadMoreLogs()); // nothing left
        QCOMPARE(logPaths(), (QStringList{"audit-logs?page=2&limit=20", "audit-logs?page=3&limit=20"}));
        QCOMPARE(state.entries().size(), 45);
        QCOMPARE(state.currentPage(), 3);
        QVERIFY(!state.canLoadMore());
        QVERIFY(!state.isLoadingMore());
    }

    void oneFurtherPageAtATime()
    {
        AccountantAuditLogState state;
        awaitTask(state.loadInitialData());
        m_service->clearRequests();
        // Started without waiting. The flag must be up as soon as the call returns, since it is
        // what holds back a second call.
        auto first = watchTask(state.loadMoreLogs());
        QVERIFY(state.isLoadingMore());
        awaitTask(state.loadMoreLogs()); // ignored while one is on its way
        settle(first);
        QCOMPARE(logPaths(), QStringList{"audit-logs?page=2&limit=20"});
    }

    void filterAddsEventTypeAndKeepsSelection()
    {
        AccountantAuditLogState state;
        awaitTask(state.loadInitialData());
        m_service->clearRequests();
        awaitTask(state.filterByEventType("failed_login"));
        QCOMPARE(logPaths(), QStringList{"audit-logs?page=1&limit=20&event_type=failed_login"});
        // The 15 failed logins fit on one page, so the page count drops from 3 to 1.
        QCOMPARE(state.entries().size(), 15);
        QCOMPARE(state.totalPages(), 1);
        // A refresh shows page 1 of the same type again.
        m_service->clearRequests();
        awaitTask(state.loadInitialData());
        // Only the first request is compared, because a refresh may ask for the counters and types
        // as well.
        QCOMPARE(logPaths().value(0), "audit-logs?page=1&limit=20&event_type=failed_login");
        QCOMPARE(state.selectedEventType(), "failed_login");

        // A refused filter keeps the selection and tells the service's message.
        m_service->on("GET", "/api/accountant/audit-logs",
                      FakeReply::json(QVariantMap{{"success", false}, {"message", "down"}}, 500));
        // Created only now, so that it counts just the notices of the refused filter.
        QSignalSpy notices(&state, &AccountantAuditLogState::notice);
        awaitTask(state.filterByEventType("login"));
        // What is kept is the type just chosen, not the failed_login from before, although its
        // page was refused.
        QCOMPARE(state.selectedEventType(), "login");
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).value<AccountantAuditLogState::Notice>(),
                 AccountantAuditLogState::Notice::filterRefused);
        // The second argument of the signal carries the service's own message.
        QCOMPARE(notices.at(0).at(1).toString(), "down");
        QVERIFY(!state.isLoading());
    }

    // A further page still loading when a filter is chosen must not land in the filtered list.
    void stalePageIsDropped()
    {
        AccountantAuditLogState state;
        awaitTask(state.loadInitialData());
        // Page 2 is answered only after the filter's page has been applied.
        std::shared_ptr<TaskWatch<void>> filter;
        m_service->on("GET", "/api/accountant/audit-logs",
                      [&](const RecordedRequest &r, const QStringList &) {
                          // Only page 2 is held up; page 1, which the filter asks for, is answered
                          // at once. The pointer is tested first because it is null until the
                          // filter has been started.
                          if (r.query.queryItemValue("page") == "2") {
                              // Limits the wait to three seconds, so that a filter that does not
                              // finish fails the test instead of hanging it.
                              QDeadlineTimer until(3000);
                              while (!(filter && filter->done) && !until.hasExpired())
                                  QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                          }
                          // The only entry is described by the number of the page asked for, so
                          // the list itself tells which answer it came from.
                          return FakeReply::json(QVariantMap{
                              {"success", true},
                              {"data", QVariantMap{{"logs", QVariantList{QVariantMap{
                                                                {"event_description",
                                                                 r.query.queryItemValue("page")}}}},
                                                   {"pagination", QVariantMap{{"current_page", 1},
                                                                              {"total_pages", 3}}}}}});
                      });
        auto more = watchTask(state.loadMoreLogs());
        QTest::qWait(50);
        filter = watchTask(state.filterByEventType("login"));
        settle(more);
        settle(filter);
        QVERIFY(filter->done);
        // One entry described as "1" is the filter's page alone. A late page 2 would add an entry
        // described as "2".
        QCOMPARE(state.entries().size(), 1);
        QCOMPARE(state.entries().at(0).description, std::optional<QString>("1"));
        // The flag for further pages must come down even though that page was dropped, or loading
        // more would stay blocked.
        QVERIFY(!state.isLoadingMore());
        QVERIFY(!state.isLoading());
    }

    void failuresOfTheSideLoads()
    {
        m_service->on("GET", "/api/accountant/audit-logs/stats",
                      FakeReply::json(QVariantMap{{"success", false}}, 500));
        m_service->on("GET", "/api/accountant/audit-logs/event-types",
                      FakeReply::json(QVariantMap{{"success", false}}, 500));
        AccountantAuditLogState state;
        QSignalSpy notices(&state, &AccountantAuditLogState::notice);
        awaitTask(state.loadInitialData());
        // Failed counters or event types are not reported to the user; only the list's own
        // failures are.
        QCOMPARE(notices.count(), 0);
        // Zero counts rather than no counters; no event types, so no filter.
        QVERIFY(state.stats()->hasTotalEvents);
        QCOMPARE(state.stats()->totalEvents, 0);
        QVERIFY(state.eventTypes().isEmpty());
        // The entries load as usual, whatever happens to the two side requests.
        QCOMPARE(state.entries().size(), 20);
    }

    void brokenFirstPage_data()
    {
        QTest::addColumn<QVariantMap>("answer");
        // The notice is stored as an int and cast back from the enum when compared.
        QTest::addColumn<int>("notice");
        QTest::addColumn<int>("requests");
        // A refused page still lets the counters and event types be asked for, which makes three
        // requests. In the two rows below, success is true but the data is unusable, and loading
        // stops after the first.
        QTest::newRow("refused") << QVariantMap{{"success", false}}
                                 << int(AccountantAuditLogState::Notice::loadRefused) << 3;
        QTest::newRow("logs not a list") << QVariantMap{{"success", true}, {"data", QVariantMap{{"logs", 5}}}}
                                         << int(AccountantAuditLogState::Notice::loadBroken) << 1;
        QTest::newRow("data not an object") << QVariantMap{{"success", true}, {"data", "x"}}
                                            << int(AccountantAuditLogState::Notice::loadBroken) << 1;
    }
    void brokenFirstPage()
    {
        QFETCH(QVariantMap, answer);
        QFETCH(int, notice);
        QFETCH(int, requests);
        m_service->on("GET", "/api/accountant/audit-logs", FakeReply::json(answer));
        AccountantAuditLogState state;
        QSignalSpy notices(&state, &AccountantAuditLogState::notice);
        awaitTask(state.loadInitialData());
        QCOMPARE(notices.count(), 1);
        QCOMPARE(int(notices.at(0).at(0).value<AccountantAuditLogState::Notice>()), notice);
        // A broken page skips the counters and the event types.
        QCOMPARE(logPaths().size(), requests);
        // Loading has to end after a failure too, or the screen would keep waiting.
        QVERIFY(!state.isLoading());
    }

    // An answer without pagination is no error: it counts as page 1 of 1, so there is nothing more
    // to load.
    void withoutPaginationOnePage()
    {
        m_service->on("GET", "/api/accountant/audit-logs",
                      FakeReply::json(QVariantMap{{"success", true},
                                                  {"data", QVariantMap{{"logs", QVariantList{}}}}}));
        AccountantAuditLogState state;
        awaitTask(state.loadInitialData());
        QCOMPARE(state.currentPage(), 1);
        QCOMPARE(state.totalPages(), 1);
        QVERIFY(!state.canLoadMore());
    }
};

// The requests need an event loop but no window, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(tst_AccountantAuditLogState)
#include "tst_accountant_audit_log_state.moc"
