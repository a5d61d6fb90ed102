/*
 * Drives a real `SecurityProvider` against a fake HTTP service and checks its lists, flags and
 * error texts together with the requests the service recorded. `init()` builds a new service,
 * account and set of providers before a test function or data row, then signs in, so that session
 * exists on the service when a test body begins. Tests either use the service's own behaviour or
 * replace one route with `on()` to get a chosen reply. `awaitTask()` runs a call to its end, while
 * `watchTask()` leaves it running so the state in between can be checked. Sign-out reaches the
 * security holder through a signal connection made in `init()`.
 */
#include "admin/providers/admin_provider.h"
#include "admin/providers/security_provider.h"
#include "admin/providers/two_factor_provider.h"
#include "config/app_config.h"
#include "platform/preference_store.h"
#include "security/secure_store.h"
#include "support/admin_fixture.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"

#include <algorithm>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace admin;

namespace {
const QString kUser = QStringLiteral("root.admin");
const QString kPassword = QStringLiteral("admin-pass");

// The number ends up in the id, so a test can tell from "ev-0" or "ev-20" which page an entry came
// from.
QVariantMap securityEvent(int n, bool resolved = false)
{
    return {{"id", QStringLiteral("ev-%1").arg(n)},
            {"event_type", "suspicious_activity"},
            {"severity", "high"},
            {"created_at", "2026-03-21T06:00:00Z"},
            {"resolved", resolved}};
}

// A page of events as the service answers it; paging as given (an invalid one leaves it out).
FakeReply eventPage(int first, int count, const QVariant &hasNext)
{
    // Ids run from `first` upwards without gaps: `first` 20 and `count` 20 give ev-20 to ev-39.
    QVariantList events;
    for (int i = 0; i < count; ++i)
        events << securityEvent(first + i);
    QVariantMap data{{"events", events}};
    // An invalid QVariant differs from one that holds null. The null variant is valid, so it is
    // sent as `has_next: null`, while the invalid one drops the whole pagination object.
    if (hasNext.isValid())
        data.insert("pagination", QVariantMap{{"has_next", hasNext}});
    return FakeReply::json(QVariantMap{{"success", true}, {"data", data}});
}
} // namespace

// The security holder against the test service: paging, refusals, the session and
// allow-list changes, and what sign-out leaves.
class tst_SecurityProvider : public AdminFixture
{
    Q_OBJECT

    std::unique_ptr<admin::TwoFactorProvider> m_twoFactor;
    // Built on a raw pointer to `m_twoFactor`, so it is declared after it and is destroyed before
    // it.
    std::unique_ptr<AdminProvider> m_admin;
    std::unique_ptr<SecurityProvider> m_security;
    QString m_adminId;

    // Lists the page numbers as sent, in the order the requests were recorded. They stay text, and
    // a request without a page would show up as an empty string instead of being skipped.
    QStringList pagesAsked() const
    {
        QStringList pages;
        for (const RecordedRequest &r : m_service->requestsTo("/api/admin/security/events"))
            pages << r.query.queryItemValue("page");
        return pages;
    }

private Q_SLOTS:
    // Runs once before the first `init()`, so the standard paths already point to Qt's test
    // locations when the providers are created and the user's own files are left alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Order matters: the service must be up and know the account before the sign-in, and the
    // signal must be connected before a test can sign out.
    void init()
    {
        startService();
        m_adminId = m_service->addAdmin(kUser, kPassword, "Root Admin");
        m_twoFactor = std::make_unique<admin::TwoFactorProvider>();
        m_admin = std::make_unique<AdminProvider>(m_twoFactor.get());
        m_security = std::make_unique<SecurityProvider>();
        // Ties the two holders together. Without it `logout()` in these tests would not reach the
        // security holder, and its lists would outlive the session.
        connect(m_admin.get(), &AdminProvider::signedOut, m_security.get(),
                &SecurityProvider::clearForSignOut);
        QVERIFY(awaitTask(m_admin->login(kUser, kPassword)).success);
        // Drops the sign-in from the request log so tests count from zero. The session and the
        // audit entry it made on the service remain, and later counts include them.
        m_service->clearRequests();
    }

    void cleanup()
    {
        // Reverse order of creation: the holders go before the two-factor object `m_admin` points
        // to, and the service stops last, when no provider is left to call it.
        m_security.reset();
        m_admin.reset();
        m_twoFactor.reset();
        stopService();
    }

    void failedSignInsAreEventsAndCounted()
    {
        // Wrong passwords for an existing account; the service itself records them as events, so
        // nothing is faked here.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!awaitTask(m_admin->login(kUser, "wrong")).success);
        QVERIFY(awaitTask(m_admin->login(kUser, kPassword)).success);
        QVERIFY(awaitTask(m_security->loadSecurityStats()));
        // The successful sign-in that follows the three failures does not reset the count.
        QCOMPARE(m_security->stats()->failedLoginAttempts, 3);
        QCOMPARE(m_security->stats()->activeSessions, 2); // the two sign-ins of this test
        QVERIFY(awaitTask(m_security->loadSecurityEvents()));
        QCOMPARE(m_security->securityEvents().size(), 3);
        // A copy, not a reference: resolving replaces the list entry, and the id is compared with
        // the old one afterwards.
        const SecurityEvent first = m_security->securityEvents().first();
        QCOMPARE(first.eventType, QString("failed_login"));
        QCOMPARE(*first.affectedUser, kUser);
        QCOMPARE(*first.ipAddress, QString("127.0.0.1"));
        // Three events fit on the first page, so the service reports no further one.
        QVERIFY(!m_security->hasMoreSecurityEvents());

        // Resolving replaces the entry in place with the service's record.
        QSignalSpy changed(m_security.get(), &SecurityProvider::changed);
        QVERIFY(awaitTask(m_security->resolveSecurityEvent(first.id)));
        QVERIFY(m_security->securityEvents().first().resolved);
        QCOMPARE(m_security->securityEvents().first().id, first.id);
        // One resolve gives one notification.
        QCOMPARE(changed.count(), 1);
        // An id not in the list: true, nothing changes, nothing notified.
        m_service->on("PUT", "/api/admin/security/events/ev-x/resolve",
                      FakeReply::json(QVariantMap{{"success", true}, {"data", QVariantMap{{"event", securityEvent(99, true)}}}}));
        // Keeps the list as it was, to show that the reply about ev-99 is not appended.
        const QList<SecurityEvent> before = m_security->securityEvents();
        changed.clear();
        QVERIFY(awaitTask(m_security->resolveSecurityEvent("ev-x")));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(m_security->securityEvents().size(), before.size());
        QVERIFY(!m_security->securityEvents().at(1).resolved);
        // The third argument filters by the resolved flag, passed as text. One of the three events
        // was resolved above, so two come back.
        QVERIFY(awaitTask(m_security->loadSecurityEvents(1, {}, "false")));
        QCOMPARE(m_security->securityEvents().size(), 2);
    }

    void pagingFromTheStart()
    {
        // Counts on the service side, so a repeated or extra request would show even if the list
        // looked right.
        int served = 0;
        m_service->on("GET", "/api/admin/security/events", [&](const RecordedRequest &r, const QStringList &) {
            ++served;
            // Page 1 starts at ev-0, page 2 at ev-20 and page 3 at ev-40, so pages do not overlap.
            const int page = r.query.queryItemValue("page").toInt();
            return eventPage((page - 1) * 20, 20, true);
        });
        QVERIFY(awaitTask(m_security->loadSecurityEvents()));
        QVERIFY(awaitTask(m_security->loadMoreSecurityEvents({}, "high")));
        QVERIFY(awaitTask(m_security->loadMoreSecurityEvents({}, "high")));
        // Three pages of 20, appended one after the other.
        QCOMPARE(m_security->securityEvents().size(), 60);
        QCOMPARE(m_security->securityEventsPage(), 3);
        // "More" takes its own filter arguments and must pass them on. The last request here is
        // the one for page 3.
        QCOMPARE(m_service->lastRequest().query.queryItemValue("severity"), QString("high"));
        // A fresh load asks for page 1 and replaces the list.
        QVERIFY(awaitTask(m_security->loadSecurityEvents(1, "critical")));
        QCOMPARE(pagesAsked(), (QStringList{"1", "2", "3", "1"}));
        QCOMPARE(m_security->securityEvents().size(), 20);
        // After 60 entries, a length of 20 that starts at ev-0 shows the list was replaced and not
        // appended to.
        QCOMPARE(m_security->securityEvents().first().id, QString("ev-0"));
        QCOMPARE(served, 4);
    }

    // Two overlapping loads could mix their pages in one list, so a second call is answered with
    // false while the first is running.
    void aRunningLoadRefusesAnotherWithoutARequest()
    {
        m_service->on("GET", "/api/admin/security/events", eventPage(0, 20, true));
        // Started but not awaited: the loading flag must be set as soon as the call returns,
        // before a reply has come.
        auto first = watchTask(m_security->loadSecurityEvents());
        QVERIFY(m_security->isSecurityEventsLoading());
        QVERIFY(!awaitTask(m_security->loadMoreSecurityEvents({}, {})));
        QVERIFY(!awaitTask(m_security->loadSecurityEvents(1, "low")));
        settle(first);
        // The refused calls must not disturb the running one, which still ends with true.
        QVERIFY(first->get());
        QCOMPARE(m_service->requestsTo("/api/admin/security/events").size(), 1);
        // The same for the audit log and the session history.
        m_service->on("GET", "/api/admin/sessions/active", FakeReply::stalled());
        // A stalled reply keeps this load open. The history call is refused although it uses
        // another route, so both session lists share one loading guard.
        auto active = watchTask(m_security->loadActiveSessions());
        QVERIFY(!awaitTask(m_security->loadSessionHistory()));
        QCOMPARE(m_service->requestsTo("/api/admin/sessions/history").size(), 0);
    }

    void pageRepliesThatEndPaging_data()
    {
        // A QVariant column, because the rows differ in the type of `has_next` and not just in its
        // value.
        QTest::addColumn<QVariant>("hasNext");
        QTest::addColumn<bool>("answer");
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << true;
        // Text is not taken for a boolean: the load succeeds, but paging ends.
        QTest::newRow("text") << QVariant("true") << true;
        QTest::newRow("null") << QVariant::fromValue(nullptr) << true;
        // Without the pagination object the load answers false and sets the error text.
        QTest::newRow("no paging data") << QVariant() << false;
    }
    void pageRepliesThatEndPaging()
    {
        QFETCH(QVariant, hasNext);
        QFETCH(bool, answer);
        m_service->on("GET", "/api/admin/security/events", eventPage(0, 20, hasNext));
        QCOMPARE(awaitTask(m_security->loadSecurityEvents()), answer);
        // Holds for the failing row too: the events of the reply are kept even when its paging
        // data is absent.
        QCOMPARE(m_security->securityEvents().size(), 20);
        // More pages exist just for a real boolean true. Null, text and a left-out value count as
        // the end.
        QCOMPARE(m_security->hasMoreSecurityEvents(), hasNext.typeId() == QMetaType::Bool && hasNext.toBool());
        if (!answer)
            QCOMPARE(*m_security->securityEventsError(), QString("خطا در دریافت رویدادهای امنیتی"));
        // Paging ended: "more" asks nothing and appends nothing.
        if (!m_security->hasMoreSecurityEvents()) {
            // Removes the first load from the log, so an empty log proves that "more" sent
            // nothing.
            m_service->clearRequests();
            QVERIFY(!awaitTask(m_security->loadMoreSecurityEvents({}, {})));
            QVERIFY(m_service->requests().isEmpty());
            QCOMPARE(m_security->securityEvents().size(), 20);
        }
    }

    // The rows cover a refusal without and with a message, a success flag of the wrong type, and a
    // list entry that lacks its fields.
    void refusalsKeepTheListAndSayWhy_data()
    {
        QTest::addColumn<QVariantMap>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("no message") << QVariantMap{{"success", false}} << "خطا در دریافت لیست IPهای مجاز";
        QTest::newRow("own message") << QVariantMap{{"success", false}, {"message", "No"}} << "No";
        // The list itself is well formed here; the text "true" in place of a boolean is enough to
        // refuse the reply.
        QTest::newRow("success as text")
            << QVariantMap{{"success", "true"}, {"data", QVariantMap{{"whitelist", QVariantList{}}}}}
            << "خطا در دریافت لیست IPهای مجاز";
        // One unreadable entry fails the whole load, so no partial list replaces the old one.
        QTest::newRow("broken entry")
            << QVariantMap{{"success", true},
                           {"data", QVariantMap{{"whitelist", QVariantList{QVariantMap{{"id", 1}}}}}}}
            << "خطا در دریافت لیست IPهای مجاز";
    }
    void refusalsKeepTheListAndSayWhy()
    {
        QFETCH(QVariantMap, reply);
        // Puts one entry in the list first. The service's own POST route answers, since just GET
        // is replaced below.
        QVERIFY(awaitTask(m_security->addIpToWhitelist("10.1.1.1", "office")));
        m_service->on("GET", "/api/admin/ip-whitelist", FakeReply::json(reply));
        QVERIFY(!awaitTask(m_security->loadIpWhitelist()));
        // QTEST compares with the "error" column of the current data row.
        QTEST(*m_security->ipWhitelistError(), "error");
        QCOMPARE(m_security->ipWhitelist().size(), 1);
        // The flag must drop on failure as well, or the guard would refuse later loads.
        QVERIFY(!m_security->isIpWhitelistLoading());
    }

    void allowListChanges()
    {
        QVERIFY(awaitTask(m_security->addIpToWhitelist("10.1.1.1", "office")));
        QVERIFY(awaitTask(m_security->addIpToWhitelist("10.1.1.2", "")));
        // A new entry goes to the front, so the address added second is first.
        QCOMPARE(m_security->ipWhitelist().first().ipAddress, QString("10.1.1.2"));
        // The creator is shown by full name, not by the sign-in name "root.admin".
        QCOMPARE(m_security->ipWhitelist().first().createdBy, QString("Root Admin"));
        QCOMPARE(m_service->lastRequest().jsonObject(),
                 (QVariantMap{{"ip_address", "10.1.1.2"}, {"description", ""}}));
        // The service judges the address.
        QVERIFY(!awaitTask(m_security->addIpToWhitelist("   ", "")));
        QCOMPARE(*m_security->ipWhitelistError(), QString("آدرس IP نامعتبر است"));
        const QString id = m_security->ipWhitelist().last().id;
        QVERIFY(awaitTask(m_security->deleteIpFromWhitelist(id)));
        QCOMPARE(m_security->ipWhitelist().size(), 1);
        // The size was 1 after the local removal; loading again shows that the service holds the
        // same single entry.
        QVERIFY(awaitTask(m_security->loadIpWhitelist()));
        QCOMPARE(m_security->ipWhitelist().size(), 1);
    }

    void addTextsWhenTheServiceFailsOrRefuses()
    {
        // The service answers but gives no message, so the holder falls back to its own text for a
        // refusal.
        m_service->on("POST", "/api/admin/ip-whitelist", FakeReply::json(QVariantMap{{"success", false}}, 400));
        QVERIFY(!awaitTask(m_security->addIpToWhitelist("10.0.0.9", "")));
        QCOMPARE(*m_security->ipWhitelistError(), QString("خطا در افزودن IP"));
        // Nothing listens on this port, so no answer arrives at all. That case has a different,
        // longer text than the refusal above.
        AppConfig::setApiHostForTesting(QStringLiteral("https://127.0.0.1:%1").arg(FakeService::closedPort()));
        QVERIFY(!awaitTask(m_security->addIpToWhitelist("10.0.0.9", "")));
        QCOMPARE(*m_security->ipWhitelistError(), QString("خطا در افزودن IP به لیست مجاز"));
        // The API host is a static setting and not part of the fixture's providers, so it is
        // pointed back to the fake service here.
        m_service->useAsApiHost();
    }

    void endingSessions()
    {
        // A second administrator is signed in twice elsewhere: three live sessions.
        const QString second = m_service->addAdmin("second.admin", "pw-two", "Second Admin");
        // Kept to check at the end that this session is dead on the service, not just gone from
        // the list.
        const QString otherToken = m_service->issueAdminToken(second);
        m_service->issueAdminToken(second);
        QVERIFY(awaitTask(m_security->loadActiveSessions()));
        QVERIFY(awaitTask(m_security->loadSessionHistory()));
        const int active = int(m_security->activeSessions().size());
        // One session from the sign-in in `init()` plus the two issued here.
        QCOMPARE(active, 3);
        const int history = int(m_security->sessionHistory().size());
        QString target;
        // Picks a session of the second administrator, so the caller's own one is not ended and
        // the calls below stay authorised.
        for (const AdminSession &s : m_security->activeSessions()) {
            if (s.adminName == "Second Admin" && target.isEmpty())
                target = s.id;
        }
        QVERIFY(!target.isEmpty());

        QVERIFY(awaitTask(m_security->terminateSession(target)));
        QCOMPARE(m_security->activeSessions().size(), active - 1);
        // The ended session takes the place of its live entry: listed once, ended.
        QCOMPARE(m_security->sessionHistory().size(), history);
        // The ended session is at the front of the history.
        const AdminSession ended = m_security->sessionHistory().first();
        QCOMPARE(ended.id, target);
        QCOMPARE(std::count_if(m_security->sessionHistory().cbegin(), m_security->sessionHistory().cend(),
                               [&target](const AdminSession &s) { return s.id == target; }),
                 1);
        QVERIFY(!ended.isActive && ended.logoutAt);
        QCOMPARE(m_service->requestsTo(QStringLiteral("/api/admin/sessions/%1/terminate").arg(target)).size(), 1);

        // Ending all empties the active list; the history stays; the caller's session lives.
        QVERIFY(awaitTask(m_security->terminateAllSessions()));
        QVERIFY(m_security->activeSessions().isEmpty());
        QCOMPARE(m_security->sessionHistory().size(), history);
        // The local list was emptied completely, yet the service kept the caller's session, so
        // loading again brings one entry back.
        QVERIFY(awaitTask(m_security->loadActiveSessions()));
        QCOMPARE(m_security->activeSessions().size(), 1);
        QVERIFY(!m_service->isTokenActive(otherToken));
    }

    void terminateKeepsTheRemovalWhenTheReplyIsBroken()
    {
        QVERIFY(awaitTask(m_security->loadActiveSessions()));
        const QString id = m_security->activeSessions().first().id;
        // The reply reports success but carries no session record to put into the history.
        m_service->on("POST", QStringLiteral("/api/admin/sessions/%1/terminate").arg(id),
                      FakeReply::json(QVariantMap{{"success", true}}));
        // The call answers false because the record is absent, but the session still leaves the
        // active list: the success flag alone decides the removal.
        QVERIFY(!awaitTask(m_security->terminateSession(id)));
        QVERIFY(m_security->activeSessions().isEmpty());
        QCOMPARE(*m_security->sessionsError(), QString("خطا در پایان دادن به سشن"));
    }

    void auditLogFilters()
    {
        m_service->addAccountant("0700000001", "pw", {{"full_name", "Acc"}, {"status", "active"}});
        // The list has to be loaded first, as the status change needs the id the service gave the
        // accountant.
        QVERIFY(awaitTask(m_admin->loadAccountants()));
        // This change makes the service write the audit entry that the filters below must find.
        QVERIFY(awaitTask(m_admin->updateAccountantStatus(m_admin->accountants().first().id, "suspended")));
        QVERIFY(awaitTask(m_security->loadAuditLogs(1, "UPDATE", "accountant")));
        const RecordedRequest asked = m_service->lastRequest();
        // The page size is not passed in; the holder sends 20 by itself.
        QCOMPARE(asked.query.queryItemValue("limit"), QString("20"));
        QCOMPARE(asked.query.queryItemValue("action_type"), QString("UPDATE"));
        QCOMPARE(m_security->auditLogs().size(), 1);
        const AuditLog log = m_security->auditLogs().first();
        // Old and new values hold the state before and after the change: active, then suspended.
        QCOMPARE(log.oldValues->value("status").toString(), QString("active"));
        QCOMPARE(log.newValues->value("status").toString(), QString("suspended"));
        QCOMPARE(log.adminName, QString("Root Admin"));
        // Finds the entry of the sign-in in `init()`; clearing the request log did not touch the
        // audit log.
        QVERIFY(awaitTask(m_security->loadAuditLogs(1, "LOGIN")));
        QCOMPARE(m_security->auditLogs().first().tableName, QString("admin"));
    }

    void signOutEmptiesTheHolderAndDropsLateAnswers()
    {
        QVERIFY(awaitTask(m_security->addIpToWhitelist("10.1.1.1", "")));
        QVERIFY(awaitTask(m_security->loadSecurityStats()));
        m_service->on("GET", "/api/admin/security/events", eventPage(0, 20, true));
        QVERIFY(awaitTask(m_security->loadSecurityEvents()));
        // Moves on to page 2, so finding page 1 after sign-out proves a reset.
        QVERIFY(awaitTask(m_security->loadMoreSecurityEvents({}, {})));
        QVERIFY(awaitTask(m_security->loadActiveSessions()));
        QVERIFY(!m_security->activeSessions().isEmpty());
        // Sent before the sign-out and still unanswered when the lists are cleared.
        auto late = watchTask(m_security->loadActiveSessions());
        // Sign-out clears at once; the answer on its way is dropped when it comes.
        auto signOut = watchTask(m_admin->logout());
        // Checked before either task is settled, so the clearing cannot depend on the service's
        // answer to the sign-out.
        QVERIFY(m_security->activeSessions().isEmpty());
        QVERIFY(!m_security->stats());
        QVERIFY(m_security->ipWhitelist().isEmpty());
        QVERIFY(m_security->securityEvents().isEmpty());
        QCOMPARE(m_security->securityEventsPage(), 1);
        // True is the starting state: nothing is loaded yet, so more may exist.
        QVERIFY(m_security->hasMoreSecurityEvents());
        // Drops although a request is still on its way; otherwise the guard would refuse the first
        // load after the next sign-in.
        QVERIFY(!m_security->isSessionsLoading());
        settle(late);
        settle(signOut);
        // The dropped answer ends as false, but leaves neither sessions nor an error text behind.
        QVERIFY(!late->get());
        QVERIFY(m_security->activeSessions().isEmpty());
        QVERIFY(!m_security->isSessionsLoading());
        QVERIFY(!m_security->sessionsError());
    }
};

QTEST_GUILESS_MAIN(tst_SecurityProvider)
#include "tst_security_provider.moc"
