/*
 * Drives the admin REST client against a fake service and compares both what goes out and what
 * comes back. One table of calls yields the checks of method, path, query, body and authorization;
 * further tables feed prepared replies through one endpoint per reply kind and compare what the
 * caller receives. The last slots cover how the stored token is judged, moved and deleted. The
 * fixture's m_service, m_keys and m_prefs hold the recorded requests, the secure entries and the
 * preferences, so a token or a prepared reply has to be set there before the call that should meet
 * it.
 */
#include "admin/services/admin_api_service.h"
#include "admin/services/admin_token_store.h"
#include "config/app_config.h"
#include "platform/preference_store.h"
#include "security/secure_store.h"
#include "support/admin_fixture.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// Lets a FakeReply travel through a test data column and be read back by QFETCH.
Q_DECLARE_METATYPE(FakeReply)

using admin::AdminApiService;
using admin::AdminTokenStore;
using Call = std::function<QCoro::Task<AdminApiService::Reply>()>;

namespace {

// Five characters plus sixty give 65, with a dot among them, which meets both conditions that
// tokenRule checks; a value failing either would be deleted instead of sent.
const QString kToken = QStringLiteral("adm1.") + QString(60, QLatin1Char('t'));

// The request that one client call is expected to produce. requestFrame runs the call and compares
// the recorded request with the other members.
struct Row
{
    const char *name;
    // Held as a function so that nothing is sent while the table is built; the task starts only
    // when requestFrame invokes it, with service and token in place.
    Call call;
    QByteArray method;
    QString path; // under /api/admin, as sent
    // A list of pairs, not a map, so that the order of the parameters is compared too, as is an
    // empty value such as the search of the first accountants row.
    QList<QPair<QString, QString>> query; // decoded, in order
    // Has to be written in ascending order, because it is compared with QVariantMap::keys(), which
    // returns sorted keys: "password" stands before "username" although the call takes the user
    // name first.
    QStringList bodyKeys;                 // empty: no body
};

// One row per endpoint family; ids and texts chosen so that encoding shows.
const QList<Row> &rows()
{
    // Built once and shared, so an index handed out by requestFrame_data still means the same row
    // in requestFrame. The lambdas capture nothing, and each invocation starts a new task.
    static const QList<Row> table = {
        {"login", [] { return AdminApiService::adminLogin("u", "p"); }, "POST", "/auth/login", {},
         {"password", "username"}},
        {"dashboard", [] { return AdminApiService::getDashboardStats(); }, "GET",
         "/dashboard/stats", {}, {}},
        {"accountants, empty search", [] { return AdminApiService::getAllAccountants(); }, "GET",
         "/accountants", {{"page", "1"}, {"limit", "10"}, {"search", ""}}, {}},
        {"accountants, search", [] { return AdminApiService::getAllAccountants(3, "a&b c"); },
         "GET", "/accountants", {{"page", "3"}, {"limit", "10"}, {"search", "a&b c"}}, {}},
        {"accountant", [] { return AdminApiService::getAccountantDetails("a/b?c"); }, "GET",
         "/accountants/a%2Fb%3Fc", {}, {}},
        {"status", [] { return AdminApiService::updateAccountantStatus("7", "active"); }, "PUT",
         "/accountants/7/status", {}, {"status"}},
        {"access level",
         [] { return AdminApiService::updateAccountantAccessLevel("7", "full"); }, "PUT",
         "/accountants/7/access-level", {}, {"access_level"}},
        {"reset password", [] { return AdminApiService::resetAccountantPassword("7", "pw"); },
         "POST", "/accountants/7/reset-password", {}, {"new_password"}},
        {"register", [] { return AdminApiService::registerAccountant({{"full_name", "x"}}); },
         "POST", "/accountants/register", {}, {"full_name"}},
        {"restriction",
         [] { return AdminApiService::createRestrictionNotification({{"accountant_id", "7"}}); },
         "POST", "/notifications/restriction", {}, {"accountant_id"}},
        {"own password", [] { return AdminApiService::updatePassword("a", "b", "c"); }, "PUT",
         "/auth/update-password", {}, {"confirm_password", "current_password", "new_password"}},
        {"own e-mail", [] { return AdminApiService::updateEmail("a@b"); }, "PUT",
         "/auth/update-email", {}, {"email"}},
        {"own user name", [] { return AdminApiService::updateUsername("abc"); }, "PUT",
         "/auth/update-username", {}, {"username"}},
        {"clients, bare", [] { return AdminApiService::getAllClients(); }, "GET", "/clients",
         {{"page", "1"}, {"limit", "20"}, {"sort_by", "created_at"}, {"sort_order", "desc"}}, {}},
        {"clients, filtered", [] { return AdminApiService::getAllClients("ac 1", 2, "علی رضا"); },
         "GET", "/clients",
         {{"page", "2"}, {"limit", "20"}, {"sort_by", "created_at"}, {"sort_order", "desc"},
          {"search", "علی رضا"}, {"accountant_id", "ac 1"}},
         {}},
        {"clients by name",
         [] { return AdminApiService::getAllClients({}, 1, {}, "full_name"); }, "GET", "/clients",
         {{"page", "1"}, {"limit", "20"}, {"sort_by", "full_name"}, {"sort_order", "asc"}}, {}},
        {"clients by balance",
         [] { return AdminApiService::getAllClients({}, 1, {}, "balance"); }, "GET", "/clients",
         {{"page", "1"}, {"limit", "20"}, {"sort_by", "balance"}, {"sort_order", "desc"}}, {}},
        {"clients, unknown sort",
         [] { return AdminApiService::getAllClients({}, 1, {}, "id;drop"); }, "GET", "/clients",
         {{"page", "1"}, {"limit", "20"}, {"sort_by", "created_at"}, {"sort_order", "desc"}}, {}},
        {"client stats", [] { return AdminApiService::getClientStats(); }, "GET",
         "/clients/stats", {}, {}},
        {"notifications, all filters",
         [] { return AdminApiService::getAllNotifications(true, "all", 2, "info"); }, "GET",
         "/notifications",
         {{"page", "2"}, {"limit", "20"}, {"type", "info"}, {"audience", "all"},
          {"active_only", "true"}},
         {}},
        {"notifications, none", [] { return AdminApiService::getAllNotifications(); }, "GET",
         "/notifications", {{"page", "1"}, {"limit", "20"}}, {}},
        {"notification stats", [] { return AdminApiService::getNotificationStats(); }, "GET",
         "/notifications/stats", {}, {}},
        {"system notices", [] { return AdminApiService::getAdminSystemNotifications(1, "x"); },
         "GET", "/notifications/admin-notifications",
         {{"page", "1"}, {"limit", "20"}, {"type", "x"}}, {}},
        {"system notice stats", [] { return AdminApiService::getAdminSystemNotificationStats(); },
         "GET", "/notifications/admin-notifications/stats", {}, {}},
        {"read mark", [] { return AdminApiService::markSystemNotificationAsRead("n 1"); }, "PUT",
         "/notifications/admin-notifications/n%201/read", {}, {}},
        {"create notice", [] { return AdminApiService::createNotification({{"title", "t"}}); },
         "POST", "/notifications", {}, {"title"}},
        {"edit notice", [] { return AdminApiService::updateNotification("5", {{"title", "t"}}); },
         "PUT", "/notifications/5", {}, {"title"}},
        {"send notice", [] { return AdminApiService::sendNotification("5"); }, "POST",
         "/notifications/5/send", {}, {}},
        {"delete notice", [] { return AdminApiService::deleteNotification("5"); }, "DELETE",
         "/notifications/5", {}, {}},
        {"security stats", [] { return AdminApiService::getSecurityStats(); }, "GET",
         "/security/stats", {}, {}},
        {"security events",
         [] { return AdminApiService::getSecurityEvents(1, "high & low", "false"); }, "GET",
         "/security/events",
         {{"page", "1"}, {"limit", "20"}, {"severity", "high & low"}, {"resolved", "false"}}, {}},
        {"resolve event", [] { return AdminApiService::resolveSecurityEvent("e1"); }, "PUT",
         "/security/events/e1/resolve", {}, {}},
        {"audit", [] { return AdminApiService::getAuditLogs(2, "UPDATE", "a b"); }, "GET",
         "/audit", {{"page", "2"}, {"limit", "20"}, {"action_type", "UPDATE"}, {"table_name", "a b"}},
         {}},
        {"active sessions", [] { return AdminApiService::getActiveSessions(); }, "GET",
         "/sessions/active", {}, {}},
        {"session history", [] { return AdminApiService::getSessionHistory(); }, "GET",
         "/sessions/history", {{"page", "1"}, {"limit", "20"}}, {}},
        {"end session", [] { return AdminApiService::terminateSession("s1"); }, "POST",
         "/sessions/s1/terminate", {}, {}},
        {"end all sessions", [] { return AdminApiService::terminateAllSessions(); }, "POST",
         "/sessions/terminate-all", {}, {}},
        {"allow-list", [] { return AdminApiService::getIpWhitelist(); }, "GET", "/ip-whitelist",
         {}, {}},
        {"allow an address", [] { return AdminApiService::addIpToWhitelist("1.2.3.4", "d"); },
         "POST", "/ip-whitelist", {}, {"description", "ip_address"}},
        {"switch an address", [] { return AdminApiService::updateIpWhitelistStatus("i1", true); },
         "PUT", "/ip-whitelist/i1", {}, {"is_active"}},
        {"drop an address", [] { return AdminApiService::deleteIpFromWhitelist("i1"); },
         "DELETE", "/ip-whitelist/i1", {}, {}},
        {"health", [] { return AdminApiService::getSystemHealth(); }, "GET", "/health", {}, {}},
        {"host", [] { return AdminApiService::getSystemInfo(); }, "GET", "/health/info", {}, {}},
        {"database", [] { return AdminApiService::getDatabaseMetrics(); }, "GET",
         "/health/database", {}, {}},
        {"settings", [] { return AdminApiService::getSystemSettings(); }, "GET",
         "/system/settings", {}, {}},
        {"categories", [] { return AdminApiService::getSystemSettingsCategories(); }, "GET",
         "/system/settings-categories", {}, {}},
        {"set a setting", [] { return AdminApiService::updateSystemSetting("max/len", "5"); },
         "PUT", "/system/settings/max%2Flen", {}, {"setting_value"}},
        {"reset a setting", [] { return AdminApiService::resetSystemSetting("k"); }, "POST",
         "/system/settings/k/reset", {}, {}},
        {"backup stats", [] { return AdminApiService::getBackupStats(); }, "GET",
         "/backup/stats", {}, {}},
        {"backups", [] { return AdminApiService::getBackupHistory(4, "completed"); }, "GET",
         "/backup", {{"page", "4"}, {"limit", "20"}, {"status", "completed"}}, {}},
        {"make a backup", [] { return AdminApiService::createBackup("d"); }, "POST",
         "/backup/create", {}, {"description"}},
        {"restore a backup", [] { return AdminApiService::restoreBackup("b1"); }, "POST",
         "/backup/b1/restore", {}, {}},
        {"drop a backup", [] { return AdminApiService::deleteBackup("b1"); }, "DELETE",
         "/backup/b1", {}, {}},
        {"2fa status", [] { return AdminApiService::get2FAStatus(); }, "GET",
         "/auth/2fa-status", {}, {}},
        {"2fa set-up", [] { return AdminApiService::setup2FA("a1", "e"); }, "POST",
         "/auth/setup-2fa", {}, {"email", "user_id", "user_type"}},
        {"2fa confirm", [] { return AdminApiService::verify2FASetup("a1", "123456"); }, "POST",
         "/auth/complete-2fa-setup", {}, {"token", "user_id", "user_type"}},
        {"2fa sign-in", [] { return AdminApiService::verify2FALogin("a1", "1", "interim.x"); },
         "POST", "/auth/verify-2fa", {}, {"token", "two_fa_token", "user_id", "user_type"}},
        {"new codes", [] { return AdminApiService::regenerateBackupCodes("a1"); }, "POST",
         "/auth/regenerate-backup-codes", {}, {"user_id", "user_type"}},
        {"2fa off", [] { return AdminApiService::disable2FA("a1"); }, "POST", "/auth/disable-2fa",
         {}, {"user_id", "user_type"}},
    };
    return table;
}

} // namespace

// The admin REST client against the test service: every request's frame, the four reply
// kinds and the token rules.
class tst_AdminApiService : public AdminFixture
{
    Q_OBJECT

private Q_SLOTS:
    // Redirects the standard locations to test directories, which keeps settings and files of the
    // person running the tests out of reach.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // Qt Test calls init before every data row, not just once per slot. requestFrame relies on
        // this: it expects exactly one recorded request, so a row must not inherit those of the
        // row before.
        startService();
    }

    void cleanup()
    {
        stopService();
    }

    void requestFrame_data()
    {
        // Only the index travels as test data; both slots look the row up in the same static
        // table, so Row needs no metatype of its own.
        QTest::addColumn<int>("row");
        for (int i = 0; i < rows().size(); ++i)
            QTest::newRow(rows().at(i).name) << i;
        // Pins the size of the table, so adding or dropping a row means changing this number as
        // well.
        QCOMPARE(rows().size(), 59); // 53 operations, three of them twice, the clients five times
    }
    void requestFrame()
    {
        QFETCH(int, row);
        const Row &r = rows().at(row);
        // Has to precede the call, since the client takes the bearer from the store; without it
        // the final comparison of the authorization header would fail.
        m_keys->entries.insert(AdminTokenStore::kSecureKey, kToken);
        const QVariantMap reply = awaitTask(r.call());
        // Only the presence of the key matters here, whatever its value; the message is printed if
        // it is missing. How replies are interpreted is left to replyKinds and rawReplies.
        QVERIFY2(reply.contains("success"), qPrintable(reply.value("message").toString()));
        // One call must cause exactly one request, so a silent retry or an additional lookup would
        // fail here.
        QCOMPARE(m_service->requests().size(), 1);
        const RecordedRequest sent = m_service->lastRequest();
        QCOMPARE(sent.method, r.method);
        QCOMPARE(sent.path, "/api/admin" + r.path);
        // Decoding happens after the query was split into items. A search for "a&b c" therefore
        // comes back whole only if the client encoded the ampersand; left bare, it would cut the
        // value short and yield another item. The path, in contrast, is compared in encoded form,
        // as in "a%2Fb%3Fc".
        QCOMPARE(sent.query.queryItems(QUrl::FullyDecoded), r.query);
        // Expected on every row, including GET and DELETE requests that carry no body.
        QCOMPARE(sent.header("content-type"), QByteArray("application/json"));
        if (r.bodyKeys.isEmpty()) {
            // A call without fields must send nothing at all; an empty JSON object would fail
            // here.
            QVERIFY(sent.body.isEmpty());
        } else {
            const QVariantMap body = sent.jsonObject();
            QCOMPARE(body.keys(), r.bodyKeys);
        }
        // The sign-in sends no bearer; the two-step sign-in its interim token; the rest the
        // stored one.
        if (r.path == "/auth/login")
            QVERIFY(!sent.hasHeader("authorization"));
        else if (r.path == "/auth/verify-2fa")
            QCOMPARE(sent.header("authorization"), QByteArray("Bearer interim.x"));
        else
            QCOMPARE(sent.header("authorization"), "Bearer " + kToken.toUtf8());
        // None of the calls in the table passes a user type, so the client itself has to fill in
        // "admin".
        if (r.path.startsWith("/auth/") && r.bodyKeys.contains("user_type"))
            QCOMPARE(sent.jsonObject().value("user_type").toString(), QString("admin"));
    }

    // Bodies whose fields the console sends in a fixed order keep it (a map would sort them);
    // any other key follows them.
    void bodiesKeepTheirFieldOrder_data()
    {
        QTest::addColumn<QString>("call");
        // The fields arrive in a QVariantMap, which is sorted by key, so the expected order can
        // come only from the client. For the announcement the map starts with "extra", yet the
        // body must start with "title" and end with "extra".
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("announcement")
            << "announcement"
            << QVariantMap{{"title", "T"}, {"message", "M"}, {"type", "announcement"},
                           {"target_audience", "all"}, {"is_active", true},
                           {"scheduled_for", "2030-01-02T09:05:00.000"}, {"extra", 1}}
            << QByteArray("{\"title\":\"T\",\"message\":\"M\",\"type\":\"announcement\","
                          "\"target_audience\":\"all\",\"is_active\":true,"
                          "\"scheduled_for\":\"2030-01-02T09:05:00.000\",\"extra\":1}");
        // Listed back to front on purpose of the comparison: "password" leads the list here and
        // must close the body, whereas "full_name" moves to the front.
        QTest::newRow("registration")
            << "register"
            << QVariantMap{{"password", "p"}, {"province", "کابل"}, {"phone_number", "0700"},
                           {"address", "a"}, {"shop_name", "s"}, {"national_id", "n"},
                           {"father_name", "f"}, {"full_name", "F"}}
            << QByteArray("{\"full_name\":\"F\",\"father_name\":\"f\",\"national_id\":\"n\","
                          "\"shop_name\":\"s\",\"address\":\"a\",\"phone_number\":\"0700\","
                          "\"province\":\"کابل\",\"password\":\"p\"}");
        // Sorted by key, "message" would come directly after "accountant_id"; the expected body
        // has "title" between them.
        QTest::newRow("restriction notice")
            << "restriction"
            << QVariantMap{{"reason", "r"}, {"new_value", "blocked"}, {"previous_value", "active"},
                           {"restriction_type", "status"}, {"message", "m"}, {"title", "t"},
                           {"accountant_id", "7"}}
            << QByteArray("{\"accountant_id\":\"7\",\"title\":\"t\",\"message\":\"m\","
                          "\"restriction_type\":\"status\",\"previous_value\":\"active\","
                          "\"new_value\":\"blocked\",\"reason\":\"r\"}");
    }
    void bodiesKeepTheirFieldOrder()
    {
        QFETCH(QString, call);
        QFETCH(QVariantMap, fields);
        QFETCH(QByteArray, body);
        m_keys->entries.insert(AdminTokenStore::kSecureKey, kToken);
        if (call == "announcement") {
            // Creating and editing share one field order, so both requests are made and the loop
            // at the end compares each with the same bytes.
            awaitTask(AdminApiService::createNotification(fields));
            awaitTask(AdminApiService::updateNotification("5", fields));
        } else if (call == "register") {
            awaitTask(AdminApiService::registerAccountant(fields));
        } else {
            awaitTask(AdminApiService::createRestrictionNotification(fields));
        }
        // Without this check the loop below would pass untested if no request had been sent.
        QVERIFY(!m_service->requests().isEmpty());
        // Compares raw bytes instead of parsed JSON, because parsing into a map would lose the
        // order that is being tested.
        for (const RecordedRequest &sent : m_service->requests())
            QCOMPARE(sent.body, body);
    }

    // An id that cannot be one path segment goes nowhere and answers the failure map.
    void unusableIdsAreRefused()
    {
        // As a path segment ".." means the parent level, so the request could end up at a
        // different endpoint than the one intended.
        const QVariantMap reply = awaitTask(AdminApiService::getAccountantDetails(".."));
        QCOMPARE(reply.value("success"), QVariant(false));
        QVERIFY(reply.value("message").toString().startsWith("Network Error: "));
        // An empty id would leave the segment blank. The refusal takes the wording of the
        // operation concerned: this one answers with its fixed text alone, the one above with a
        // prefix and details.
        const QVariantMap empty = awaitTask(AdminApiService::deleteBackup(""));
        QCOMPARE(empty, (QVariantMap{{"success", false}, {"message", "خطا در حذف پشتیبان"}}));
        // Covers both calls: the refusal has to happen before anything is sent, not after the
        // service has answered.
        QVERIFY(m_service->requests().isEmpty());
    }

    void replyKinds_data()
    {
        QTest::addColumn<int>("kind"); // 0 A, 1 A2, 2 B, 3 C
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QVariantMap>("expected");
        // Serves as both the reply and the expectation in the first row: despite status 500 the
        // server's own object must arrive unaltered, message included.
        const QVariantMap refused{{"success", false}, {"message", "server says no"}};
        QTest::newRow("A: 500 with an object reaches the caller")
            << 0 << FakeReply::json(refused, 500) << refused;
        QTest::newRow("A: HTML page gives the fixed text")
            << 0 << FakeReply::raw("<html>oops</html>", 502)
            << QVariantMap{{"success", false}, {"message", "خطا در دریافت آمار مشتریان"}};
        // Valid JSON with status 200 still fails when the caller reads a map, because a list has
        // no fields to hand over.
        QTest::newRow("A: a list is no object")
            << 0 << FakeReply::json(QVariantList{1, 2})
            << QVariantMap{{"success", false}, {"message", "خطا در دریافت آمار مشتریان"}};
        // The text "true" is not converted to a boolean, so a caller that compares types sees
        // exactly what the server sent.
        QTest::newRow("A: \"true\" as text stays as sent")
            << 0 << FakeReply::json(QVariantMap{{"success", "true"}})
            << QVariantMap{{"success", "true"}};
        QTest::newRow("B: 404 gives the prefix and the status")
            << 2 << FakeReply::json(QVariantMap{{"success", true}}, 404)
            << QVariantMap{{"success", false}, {"message", "خطا در دریافت اعلان\u200Cها: 404"}};
        QTest::newRow("B: 200 with an object")
            << 2 << FakeReply::json(QVariantMap{{"success", true}, {"data", 1}})
            << QVariantMap{{"success", true}, {"data", 1}};
        // Only "success" is overwritten; the message and the unrelated field "x" survive from the
        // server's object.
        QTest::newRow("C: 403 with success true becomes a refusal with the server's message")
            << 3
            << FakeReply::json(QVariantMap{{"success", true}, {"message", "forbidden"}, {"x", 1}},
                               403)
            << QVariantMap{{"success", false}, {"message", "forbidden"}, {"x", 1}};
        // Status 200 does not help here: an empty body is not a JSON object, and this kind then
        // answers with its own text for an invalid reply.
        QTest::newRow("C: empty body")
            << 3 << FakeReply::raw("", 200, "application/json")
            << QVariantMap{{"success", false}, {"message", "پاسخ نامعتبر از سرور"}};
        // With 201 instead of 200, this shows that success does not hinge on one exact status.
        QTest::newRow("C: 2xx object as sent")
            << 3 << FakeReply::json(QVariantMap{{"success", true}}, 201)
            << QVariantMap{{"success", true}};
    }
    void replyKinds()
    {
        QFETCH(int, kind);
        QFETCH(FakeReply, reply);
        QFETCH(QVariantMap, expected);
        QVariantMap answer;
        // Each kind is represented by one endpoint that behaves that way. Kind 1 has no row in
        // this table and hence no case; a row using it would leave the answer empty and fail the
        // comparison.
        switch (kind) {
        case 0:
            // The reply has to be registered before the call, as the request is answered while
            // awaitTask waits for the task.
            m_service->on("GET", "/api/admin/clients/stats", reply);
            answer = awaitTask(AdminApiService::getClientStats());
            break;
        case 2:
            m_service->on("GET", "/api/admin/notifications", reply);
            answer = awaitTask(AdminApiService::getAllNotifications());
            break;
        case 3:
            // The pattern's {id} stands for the segment that the call below fills with "1".
            m_service->on("PUT", "/api/admin/accountants/{id}/status", reply);
            answer = awaitTask(AdminApiService::updateAccountantStatus("1", "active"));
            break;
        }
        QCOMPARE(answer, expected);
    }

    // A reply that is valid JSON but not an object reaches the caller as sent; a caller that
    // reads maps still gets the operation's failure for it. Kind C never passes one on.
    void rawReplies_data()
    {
        QTest::addColumn<int>("kind"); // 0 A, 1 A2, 2 B, 3 C
        QTest::addColumn<QByteArray>("body");
        // The next three columns describe one reply from three sides: the JSON value as parsed,
        // whether it is an object, and the map that a caller reading fields receives.
        QTest::addColumn<QVariant>("json");
        QTest::addColumn<bool>("isObject");
        QTest::addColumn<QVariantMap>("map");
        const QVariantMap fixed{{"success", false}, {"message", "خطا در دریافت آمار مشتریان"}};
        const QVariantMap object{{"success", true}, {"data", QVariantMap{{"n", 1}}}};
        QTest::newRow("A: list") << 0 << QByteArray(R"([1,"x"])") << QVariant(QVariantList{1, "x"})
                                 << false << fixed;
        QTest::newRow("A: text") << 0 << QByteArray(R"("ok")") << QVariant("ok") << false << fixed;
        // QVariant compares numbers by value, so the int 42 written here matches whichever numeric
        // type the JSON parser chose.
        QTest::newRow("A: number") << 0 << QByteArray("42") << QVariant(42) << false << fixed;
        // JSON null shows up as an invalid QVariant, while the map view still reports the
        // operation's failure.
        QTest::newRow("A: null") << 0 << QByteArray("null") << QVariant() << false << fixed;
        QTest::newRow("A: object") << 0 << QByteArray(R"({"success":true,"data":{"n":1}})")
                                   << QVariant(object) << true << object;
        // Text that cannot be parsed differs from a valid list: there is no value to pass on, so
        // the failure map itself becomes the JSON value and the reply counts as an object.
        QTest::newRow("A: invalid JSON")
            << 0 << QByteArray("[1,") << QVariant(fixed) << true << fixed;
        // Kinds A2 and B put the cause after their prefix, whereas kind A gives its fixed text
        // alone. The two prefixes differ, which is why each needs its own expected map.
        const QVariantMap network{
            {"success", false},
            {"message", "Network Error: FormatException: the answer is not a JSON object"}};
        QTest::newRow("A2: list") << 1 << QByteArray("[]") << QVariant(QVariantList{}) << false
                                  << network;
        const QVariantMap notified{
            {"success", false},
            {"message", "خطای شبکه: FormatException: the answer is not a JSON object"}};
        QTest::newRow("B: text at 200")
            << 2 << QByteArray(R"("x")") << QVariant("x") << false << notified;
        const QVariantMap invalid{{"success", false}, {"message", "پاسخ نامعتبر از سرور"}};
        // Kind C swaps the list for its failure map already in the JSON value, so json() and
        // toMap() agree and the reply counts as an object.
        QTest::newRow("C: list") << 3 << QByteArray("[1]") << QVariant(invalid) << true << invalid;
    }
    void rawReplies()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, body);
        QFETCH(QVariant, json);
        QFETCH(bool, isObject);
        QFETCH(QVariantMap, map);
        const FakeReply reply = FakeReply::raw(body, 200, "application/json");
        AdminApiService::Reply answer;
        switch (kind) {
        case 0:
            m_service->on("GET", "/api/admin/clients/stats", reply);
            answer = awaitTask(AdminApiService::getClientStats());
            break;
        case 1:
            m_service->on("GET", "/api/admin/dashboard/stats", reply);
            answer = awaitTask(AdminApiService::getDashboardStats());
            break;
        case 2:
            m_service->on("GET", "/api/admin/notifications", reply);
            answer = awaitTask(AdminApiService::getAllNotifications());
            break;
        case 3:
            m_service->on("PUT", "/api/admin/accountants/{id}/status", reply);
            answer = awaitTask(AdminApiService::updateAccountantStatus("1", "active"));
            break;
        }
        QCOMPARE(answer.json(), json);
        // Checks validity separately, so that the null row also proves that the value is really
        // absent and not merely equal in comparison.
        QCOMPARE(answer.json().isValid(), json.isValid());
        QCOMPARE(answer.isObject(), isObject);
        QCOMPARE(answer.toMap(), map);
        // The implicit conversion must give the same as toMap(); other slots depend on it wherever
        // they assign a reply straight to a QVariantMap.
        const QVariantMap read = answer;
        QCOMPARE(read, map);
    }

    // With nobody listening, each kind says so in its own words.
    void refusedConnection()
    {
        // Points the client at a port where nothing listens, replacing the address in use until
        // now, so the calls below fail while connecting and get no status or body.
        AppConfig::setApiHostForTesting(
            QStringLiteral("https://127.0.0.1:%1").arg(FakeService::closedPort()));
        const QVariantMap a = awaitTask(AdminApiService::getClientStats());
        QCOMPARE(a, (QVariantMap{{"success", false}, {"message", "خطا در دریافت آمار مشتریان"}}));
        const QString a2 =
            awaitTask(AdminApiService::getDashboardStats()).toMap().value("message").toString();
        // The prefix is 15 characters long, so a greater size proves that a description of the
        // error follows it.
        QVERIFY2(a2.startsWith("Network Error: ") && a2.size() > 15, qPrintable(a2));
        const QString b =
            awaitTask(AdminApiService::getAllNotifications()).toMap().value("message").toString();
        // This prefix has 11 characters; more than 12 in total means at least two characters of
        // detail.
        QVERIFY2(b.startsWith("خطای شبکه: ") && b.size() > 12, qPrintable(b));
        // Marking a notice as read has a prefix of its own, different from the one used for
        // listing notices.
        const QString read = awaitTask(AdminApiService::markSystemNotificationAsRead("1"))
                                 .toMap()
                                 .value("message")
                                 .toString();
        QVERIFY(read.startsWith("خطا در برقراری ارتباط با سرور: "));
        // With no reply at all, this kind names the failed operation; its text about an invalid
        // reply is kept for answers that did arrive but could not be used.
        const QVariantMap c = awaitTask(AdminApiService::updateAccountantStatus("1", "active"));
        QCOMPARE(c, (QVariantMap{{"success", false}, {"message", "خطا در بروزرسانی وضعیت"}}));
    }

    void tokenRule_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("sent");
        // The two characters "a." are part of the length: dotted(49) appends 47 and dotted(50)
        // appends 48, giving exactly 49 and 50.
        const auto dotted = [](int length) { return "a." + QString(length - 2, 'x'); };
        // The rows show two conditions that must both hold: at least 50 characters, with 50 itself
        // accepted, and a dot. Length alone does not suffice, as the 60 characters without a dot
        // show.
        QTest::newRow("49 with a dot") << dotted(49) << false;
        QTest::newRow("50 with a dot") << dotted(50) << true;
        QTest::newRow("60 with a dot") << dotted(60) << true;
        QTest::newRow("60 without a dot") << QString(60, 'x') << false;
        QTest::newRow("50 without a dot") << QString(50, 'x') << false;
    }
    void tokenRule()
    {
        QFETCH(QString, stored);
        QFETCH(bool, sent);
        // Written straight into the backend, so the value is first judged when the client reads it
        // for the request.
        m_keys->entries.insert(AdminTokenStore::kSecureKey, stored);
        awaitTask(AdminApiService::getSecurityStats());
        // Trimmed because a header without a token may carry a blank after "Bearer", which is of
        // no interest here.
        const QByteArray header = m_service->lastRequest().header("authorization").trimmed();
        // An unusable token does not stop the request; it goes out with the bare word, and the
        // stored text must not appear in it.
        QCOMPARE(header, sent ? "Bearer " + stored.toUtf8() : QByteArray("Bearer"));
        // An unusable token is deleted, a usable one kept.
        QCOMPARE(m_keys->entries.contains(AdminTokenStore::kSecureKey), sent);
    }

    void noTokenSendsBearerAloneAndDeletesNothing()
    {
        awaitTask(AdminTokenStore::read()); // the store's own probe is done
        // Taken after the first read, so that removals made by the store until then are not blamed
        // on the request; the later comparison demands a difference of zero.
        const int removes = m_keys->removes;
        awaitTask(AdminApiService::getSecurityStats());
        QCOMPARE(m_service->lastRequest().header("authorization").trimmed(), QByteArray("Bearer"));
        QCOMPARE(m_keys->removes, removes);
    }

    void legacyTokenMovesToTheKeyStore()
    {
        m_prefs->setValue(AdminTokenStore::kLegacyPreference, kToken);
        // A single read both returns the old token and moves it, so the caller needs no second
        // attempt after the move.
        QCOMPARE(awaitTask(AdminTokenStore::read()), std::optional<QString>(kToken));
        QCOMPARE(m_keys->entries.value(AdminTokenStore::kSecureKey), kToken);
        QVERIFY(!m_prefs->contains(AdminTokenStore::kLegacyPreference));
    }

    // The plain copy goes even when the key store refuses to take it.
    void legacyTokenIsRemovedWhenTheMoveFails()
    {
        awaitTask(AdminTokenStore::read()); // the store works; then its writes start failing
        m_prefs->setValue(AdminTokenStore::kLegacyPreference, kToken);
        // Set only after the first read has succeeded; failing earlier would test a store that
        // never worked instead of a move that breaks.
        m_keys->writeFails = true;
        // The failed write reaches the caller as an exception. The macro catches it, which lets
        // the following check look at the preferences afterwards.
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(AdminTokenStore::read()));
        QVERIFY(!m_prefs->contains(AdminTokenStore::kLegacyPreference));
    }
};

// Supplies the application object whose event loop the network calls and awaited tasks run on.
QTEST_MAIN(tst_AdminApiService)
#include "tst_admin_api_service.moc"
