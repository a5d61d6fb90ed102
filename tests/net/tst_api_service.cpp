/*
 * Runs ApiService against a fake HTTP service and checks both the request that arrives there and
 * the answer the caller gets. init() gives each test and each data row its own preference file,
 * fake key store and fake service, and cleanup() takes them down again, because the code under
 * test is reached through process-wide statics. The endpoint table is listed by name in
 * endpointShapes_data(); endpointShapes() looks the row up, registers its canned reply, makes the
 * call and compares method, path, query, body and headers. The remaining slots follow the token
 * between key store, legacy preference and memory, then network failures, sign-in with its device
 * conflicts and second step, and the session operations.
 */
#include "config/app_config.h"
#include "local/device_identity_service.h"
#include "net/api_service.h"
#include "net/http_transport.h"
#include "platform/preference_store.h"
#include "security/secure_store.h"
#include "support/fake_clock.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/raw_http_server.h"
#include "support/task_watch.h"
#include "utils/json_codec.h"
#include "utils/service_reply.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// The two texts as the user reads them, written out here so that a change to either shows.
QString offline()
{
    return QString::fromUtf8(
        "شما آفلاین هستید. داده\u200Cهای محلی شما محفوظ است و پس از اتصال همگام می\u200Cشود؛ "
        "این بخش برای تکمیل درخواست به اینترنت نیاز دارد.");
}
// Expected whenever a call fails without the device counting as offline: a refused certificate, a
// dropped connection, an answer of the wrong shape, or an argument rejected before anything is
// sent.
QString connectionError()
{
    return QString::fromUtf8(
        "خطا در اتصال به اینترنت. لطفاً اتصال خود را بررسی کنید و دوباره تلاش کنید.");
}
// Holds exactly two keys. Maps are compared whole, so an answer that also carried a "code" or a
// status would not match.
QVariantMap failureMap(const QString &message)
{
    return QVariantMap{{"success", false}, {"message", message}};
}

// Gives calls with different result types the single signature that EndpointCase::call needs. The
// task is taken by value, so the coroutine frame owns it until the inner call has finished; a
// reference could dangle after the lambda returns.
template <typename T> QCoro::Task<QVariant> asVariant(QCoro::Task<T> task)
{
    co_return QVariant::fromValue(co_await std::move(task));
}

// One endpoint call and what must pass over the wire.
struct EndpointCase
{
    // Invoked by endpointShapes() only after the token and the route are in place. Building the
    // table therefore starts no request, which matters because the table is rebuilt for every row.
    std::function<QCoro::Task<QVariant>()> call;
    // Left empty in the rows that must not send anything; endpointShapes() returns before it would
    // compare it.
    QByteArray method;
    QString path;              // as sent (percent-encoded); empty: no request at all
    QString query;             // encoded query as sent
    QVariant body;             // expected JSON body; invalid: no body
    bool authenticated = true; // device and bearer headers present
    // Registered with the fake service only if path is not empty.
    FakeReply reply;
    // Compared with the complete result. An invalid QVariant is a real expectation here: it stands
    // for a JSON null that is passed on.
    QVariant expected;
};

// The table is also built while rows are being listed, apart from any one test's device identity,
// so it cannot contain the real identifier. endpointShapes() replaces this text with deviceId()
// just before it compares the body.
const QString kDevicePlaceholder = QStringLiteral("<this device>");

// Rows are positional and follow the field order of EndpointCase: call, method, path, query, body,
// authenticated, reply, expected. The key is the test name and must be unique, since a second
// assignment to the same key silently replaces the first row. The map is sorted, so rows run in
// alphabetical order and not in the order written here.
QMap<QString, EndpointCase> endpointCases()
{
    // The "code" key is what tells a forwarded service answer from one made up by the client,
    // because failureMap() has no such key.
    const QVariantMap serviceFailure{
        {"success", false}, {"message", "Access denied"}, {"code", "DEVICE_ACCESS_DENIED"}};
    const QVariantMap ok{{"success", true}, {"data", QVariantMap{{"x", 1}}}};
    QMap<QString, EndpointCase> c;

    c["profile forwards a 401 object unchanged"] = {
        [] { return asVariant(ApiService::getAccountantProfile()); },
        "GET",
        "/api/accountant/profile",
        {},
        {},
        true,
        FakeReply::json(serviceFailure, 401),
        serviceFailure};
    {
        // The device list adds the HTTP status to the object it forwards: the three keys of the
        // failure come back as four, with _http_status 403. The other forwarding rows expect the
        // object without that key.
        QVariantMap withStatus = serviceFailure;
        withStatus.insert("_http_status", 403);
        c["device list object gets its http status"] = {
            [] { return ApiService::getAccountantAllowedDevices(); },
            "GET",
            "/api/accountant/profile/devices",
            {},
            {},
            true,
            FakeReply::json(serviceFailure, 403),
            withStatus};
    }
    // A list has no place for a status key, so the same operation must hand it back as it came.
    c["device list as a JSON list comes back as the list"] = {
        [] { return ApiService::getAccountantAllowedDevices(); },
        "GET",
        "/api/accountant/profile/devices",
        {},
        {},
        true,
        FakeReply::json(QVariantList{1, 2}),
        QVariantList{1, 2}};
    // Each reserved character has to be escaped for the id to stay one path segment: "/" becomes
    // %2F, "?" %3F, "#" %23, the space %20 and "%" itself %25. Unescaped, the slash would add a
    // segment, and the question mark or hash would cut the path short.
    c["device removal encodes the id as one segment"] = {
        [] { return asVariant(ApiService::removeAccountantDevice("a/b?c#d %")); },
        "DELETE",
        "/api/accountant/profile/devices/a%2Fb%3Fc%23d%20%25",
        {},
        {},
        true,
        FakeReply::json(ok),
        ok};
    // Percent-encoding does not help with "..", because dots are unreserved and stay as they are;
    // normalising the path would then turn .../profile/devices/.. into .../profile. The id must be
    // refused instead, and the empty path here makes endpointShapes() check that no request was
    // made.
    c["device removal refuses a dot-dot id before any request"] = {
        [] { return asVariant(ApiService::removeAccountantDevice("..")); },
        "",
        "",
        {},
        {},
        true,
        {},
        failureMap(connectionError())};
    c["device rename"] = {
        [] { return asVariant(ApiService::updateAccountantDeviceName("d1", "Office")); },
        "PATCH",
        "/api/accountant/profile/devices/d1",
        {},
        QVariantMap{{"device_name", "Office"}},
        true,
        FakeReply::json(ok),
        ok};
    c["receipt scale is a JSON number"] = {
        [] { return asVariant(ApiService::updateAccountantTomanReceiptScale(1000)); },
        "PUT",
        "/api/accountant/profile/receipt-settings",
        {},
        QVariantMap{{"toman_receipt_scale", qlonglong(1000)}},
        true,
        FakeReply::json(ok),
        ok};
    // The query is compared as one encoded string, so the order page, limit, event_type counts as
    // well as the values. The limit of 20 comes from the operation, not from the caller.
    c["audit log with event type"] = {
        [] { return asVariant(ApiService::getAccountantAuditLogs(2, "login")); },
        "GET",
        "/api/accountant/audit-logs",
        "page=2&limit=20&event_type=login",
        {},
        true,
        FakeReply::json(ok),
        ok};
    // With an empty filter the parameter disappears altogether; "event_type=" with nothing after
    // it would fail this row.
    c["audit log with empty event type sends page and limit only"] = {
        [] { return asVariant(ApiService::getAccountantAuditLogs(1, "")); },
        "GET",
        "/api/accountant/audit-logs",
        "page=1&limit=20",
        {},
        true,
        FakeReply::json(ok),
        ok};
    // The status is 200 and the JSON is valid, yet an empty list is not an object, so the caller
    // gets the connection text and not an empty result.
    c["audit event types must be an object"] = {
        [] { return asVariant(ApiService::getAccountantAuditEventTypes()); },
        "GET",
        "/api/accountant/audit-logs/event-types",
        {},
        {},
        true,
        FakeReply::json(QVariantList{}),
        failureMap(connectionError())};
    c["audit stats forward a 500 object"] = {
        [] { return asVariant(ApiService::getAccountantAuditLogStats()); },
        "GET",
        "/api/accountant/audit-logs/stats",
        {},
        {},
        true,
        FakeReply::json(serviceFailure, 500),
        serviceFailure};
    // This operation goes by the status before it cares about the body: HTML that cannot be parsed
    // still yields the text with the number 500. Compare the audit stats row, where the object
    // sent with a 500 reaches the caller.
    c["client dashboard 500 is an API error whatever the body"] = {
        [] { return asVariant(ApiService::getClientDashboard()); },
        "GET",
        "/api/dashboard/client",
        {},
        {},
        true,
        FakeReply::raw("<html>oops</html>", 500),
        failureMap("API Error: 500")};
    c["client transactions 200 forwarded"] = {
        [] { return asVariant(ApiService::getClientTransactions()); },
        "GET",
        "/api/transactions/client/my-transactions",
        {},
        {},
        true,
        FakeReply::json(ok),
        ok};
    c["client notifications are the first 20"] = {
        [] { return asVariant(ApiService::getClientTransactionNotifications()); },
        "GET",
        "/api/transaction-notifications/client/transaction-notifications",
        "page=1&limit=20",
        {},
        true,
        FakeReply::json(ok),
        ok};
    // The service's own object, with its message and code, is dropped and just the status number
    // survives in the text. The space in "n 1" travels as %20.
    c["notification read 404 is an API error"] = {
        [] { return asVariant(ApiService::markTransactionNotificationAsRead("n 1")); },
        "POST",
        "/api/transaction-notifications/client/transaction-notifications/n%201/read",
        {},
        {},
        true,
        FakeReply::json(serviceFailure, 404),
        failureMap("API Error: 404")};
    // Three spaces count as no password, so new_password is left out of the body and "mode" is
    // sent. The next reset row shows the opposite: a usable password, and no "mode" key.
    c["password reset random with blank password"] = {
        [] { return asVariant(ApiService::resetClientPassword("c1", QString("   "), true)); },
        "POST",
        "/api/clients/c1/reset-password",
        {},
        QVariantMap{{"use_random_password", true}, {"mode", "random"}},
        true,
        FakeReply::json(serviceFailure, 422),
        serviceFailure};
    // Only the outer spaces go: " pw 1 " is sent as "pw 1", with the inner space kept.
    c["password reset with a given password trims it"] = {
        [] { return asVariant(ApiService::resetClientPassword("c/1", QString(" pw 1 "), false)); },
        "POST",
        "/api/clients/c%2F1/reset-password",
        {},
        QVariantMap{{"use_random_password", false}, {"new_password", "pw 1"}},
        true,
        FakeReply::json(ok),
        ok};
    c["archive list"] = {[] { return asVariant(ApiService::getClientArchive()); },
                         "GET",
                         "/api/client-lifecycle/archive",
                         {},
                         {},
                         true,
                         FakeReply::json(ok),
                         ok};
    // An unescaped "#" would start a fragment, which is never sent, and the request would lose
    // everything after "c", including /preflight.
    c["archive preflight"] = {
        [] { return asVariant(ApiService::getClientArchivePreflight("c#1")); },
        "GET",
        "/api/client-lifecycle/c%231/preflight",
        {},
        {},
        true,
        FakeReply::json(ok),
        ok};
    // The fifth argument, which restore-period places in its path, is empty for close and leaves
    // no trace in the request. The reason "  moved " is trimmed to "moved", and the 409 object is
    // forwarded with its code.
    c["lifecycle close with a trimmed reason"] = {
        [] {
            return asVariant(
                ApiService::mutateClientLifecycle("c1", "close", "cmd-1", 3, {}, "  moved "));
        },
        "POST",
        "/api/client-lifecycle/c1/close",
        {},
        QVariantMap{
            {"command_id", "cmd-1"}, {"expected_revision", qlonglong(3)}, {"reason", "moved"}},
        true,
        FakeReply::json(serviceFailure, 409),
        serviceFailure};
    // Here the action changes the shape of the path: the period id "p/9" becomes the segment p%2F9
    // between "periods" and "restore". A reason of three spaces is empty once trimmed, so the key
    // is omitted and not sent as an empty text.
    c["lifecycle restore-period with a blank reason sends no reason"] = {
        [] {
            return asVariant(ApiService::mutateClientLifecycle("c1", "restore-period", "cmd-2", 4,
                                                               "p/9", "   "));
        },
        "POST",
        "/api/client-lifecycle/c1/periods/p%2F9/restore",
        {},
        QVariantMap{{"command_id", "cmd-2"}, {"expected_revision", qlonglong(4)}},
        true,
        FakeReply::json(ok),
        ok};
    // The action decides the path, so a name that is not supported must stop the call before a URL
    // is built from it. The caller sees the ordinary connection text.
    c["lifecycle unsupported action sends nothing"] = {
        [] { return asVariant(ApiService::mutateClientLifecycle("c1", "explode", "cmd", 1)); },
        "",
        "",
        {},
        {},
        true,
        {},
        failureMap(connectionError())};
    // The name, revision, password and code arrive in a different order from the one in which they
    // are sent. Map comparison ignores order, so what this row pins down is which argument lands
    // under which key.
    c["purge grant"] = {[] {
                            return asVariant(
                                ApiService::createClientPurgeGrant("c1", "Ali", 5, "pw", "123456"));
                        },
                        "POST",
                        "/api/client-lifecycle/c1/purge-grant",
                        {},
                        QVariantMap{{"password", "pw"},
                                    {"two_factor_token", "123456"},
                                    {"client_name_confirmation", "Ali"},
                                    {"expected_revision", qlonglong(5)}},
                        true,
                        FakeReply::json(ok),
                        ok};
    c["purge"] = {
        [] { return asVariant(ApiService::purgeClientAccount("c1", "cmd-3", 6, "grant")); },
        "POST",
        "/api/client-lifecycle/c1/purge",
        {},
        QVariantMap{
            {"purge_grant", "grant"}, {"command_id", "cmd-3"}, {"expected_revision", qlonglong(6)}},
        true,
        FakeReply::json(ok),
        ok};
    c["device approval has no body"] = {
        [] { return asVariant(ApiService::approveAccountantDevice("7")); },
        "POST",
        "/api/accountant/profile/devices/7/approve",
        {},
        {},
        true,
        FakeReply::json(ok),
        ok};
    // The caller passes nothing; identifier and name are filled in by the operation. The
    // placeholder stands in for the identifier until the body is compared.
    c["current device approval names this computer"] = {
        [] { return asVariant(ApiService::approveCurrentAccountantDevice()); },
        "POST",
        "/api/accountant/profile/devices/approve-current",
        {},
        QVariantMap{{"device_id", kDevicePlaceholder}, {"device_name", DeviceIdentityService::deviceName()}},
        true,
        FakeReply::json(ok),
        ok};
    c["password change"] = {
        [] { return asVariant(ApiService::updateAccountantPassword("old", "new")); },
        "POST",
        "/api/accountant/change-password",
        {},
        QVariantMap{{"current_password", "old"}, {"new_password", "new"}},
        true,
        FakeReply::json(serviceFailure, 400),
        serviceFailure};
    {
        // The lambda below copies this map. It is a local of the inner block and is gone by the
        // time endpointShapes() makes the call, so capturing it by reference would dangle.
        const QVariantMap profile{{"full_name", "A"}, {"father_name", "B"}, {"national_id", "1"},
                                  {"shop_name", "S"}, {"address", "K"},     {"province", "Kabul"}};
        c["profile update sends the map unchanged"] = {
            [profile] { return asVariant(ApiService::updateAccountantProfile(profile)); },
            "PUT",
            "/api/accountant/profile",
            {},
            profile,
            true,
            FakeReply::json(ok),
            ok};
    }
    // Spaces may belong to a password, so " pw " must arrive with both of them, while " 123456 "
    // is sent as 123456.
    c["app-lock reauth trims the code only"] = {
        [] { return asVariant(ApiService::reauthenticateQuorvelLock(" pw ", " 123456 ")); },
        "POST",
        "/api/accountant/app-lock/reauth",
        {},
        QVariantMap{{"password", " pw "}, {"two_factor_token", "123456"}},
        true,
        FakeReply::json(ok),
        ok};
    // The Persian digits ۰۷۹۹۱۲۳۴۵۶ go out as 0799123456, and other fields stay as given. The row
    // also expects neither the device nor the bearer header, even though endpointShapes() has
    // stored a token beforehand.
    c["registration sends JSON only with ASCII phone digits"] = {
        [] {
            return asVariant(ApiService::accountantRegister(QVariantMap{
                {"phone_number", QString::fromUtf8("۰۷۹۹۱۲۳۴۵۶")}, {"full_name", "A"}}));
        },
        "POST",
        "/api/auth/accountant/register",
        {},
        QVariantMap{{"phone_number", "0799123456"}, {"full_name", "A"}},
        false,
        FakeReply::json(serviceFailure, 400),
        serviceFailure};
    // The caller supplies an id and an email; "user_type" is added by the operation.
    c["two-factor setup"] = {
        [] { return asVariant(ApiService::setupAccountant2FA("5", "a@b.c")); },
        "POST",
        "/api/auth/two-factor/setup",
        {},
        QVariantMap{{"user_id", "5"}, {"user_type", "accountant"}, {"email", "a@b.c"}},
        true,
        FakeReply::json(ok),
        ok};
    c["client's accountant forwards any status"] = {
        [] { return asVariant(ApiService::getClientAccountant()); },
        "GET",
        "/api/clients/my-accountant",
        {},
        {},
        true,
        FakeReply::json(serviceFailure, 404),
        serviceFailure};
    // Forwarding whatever the status needs a body that is JSON. HTML cannot be forwarded, so it
    // becomes the connection text, and the 502 is not mentioned to the user.
    c["forwarded answer that is HTML is a connection error"] = {
        [] { return asVariant(ApiService::getAccountantProfile()); },
        "GET",
        "/api/accountant/profile",
        {},
        {},
        true,
        FakeReply::raw("<html>502</html>", 502),
        failureMap(connectionError())};
    // The operations that pass the answer on do so whatever JSON value it is.
    c["profile passes a list on unchanged"] = {[] { return ApiService::getAccountantProfile(); },
                                               "GET",
                                               "/api/accountant/profile",
                                               {},
                                               {},
                                               true,
                                               FakeReply::raw("[1,\"a\"]", 200, "application/json"),
                                               QVariantList{1LL, "a"}};
    c["device rename passes a text on unchanged"] = {
        [] { return ApiService::updateAccountantDeviceName("d1", "Office"); },
        "PATCH",
        "/api/accountant/profile/devices/d1",
        {},
        QVariantMap{{"device_name", "Office"}},
        true,
        FakeReply::raw("\"renamed\"", 200, "application/json"),
        QVariant("renamed")};
    // The expected value is an invalid QVariant, which is how the JSON null comes back. Despite
    // the status 500 it must not be replaced by a failure map.
    c["registration passes null on unchanged"] = {
        [] {
            return ApiService::accountantRegister(QVariantMap{{"full_name", "A"}});
        },
        "POST",
        "/api/auth/accountant/register",
        {},
        QVariantMap{{"full_name", "A"}},
        false,
        FakeReply::raw("null", 500, "application/json"),
        QVariant()};
    // The arguments are code, challenge token and user id, in that order: "1" goes to "token", "c"
    // to "two_fa_token" and "u" to "user_id". The first two are both plain strings, so swapping
    // them would compile.
    c["second sign-in step passes a list on unchanged"] = {
        [] { return ApiService::verifyAccountant2FA("1", "c", "u"); },
        "POST",
        "/api/auth/accountant/verify-2fa",
        {},
        QVariantMap{{"user_id", "u"},
                    {"token", "1"},
                    {"two_fa_token", "c"},
                    {"device_id", kDevicePlaceholder},
                    {"device_name", DeviceIdentityService::deviceName()}},
        false,
        FakeReply::raw("[]", 200, "application/json"),
        QVariantList{}};
    // 30000 opening brackets followed by as many closing ones are well-formed JSON of 60000 bytes.
    // Only the depth can be the reason for refusing it, which separates this row from the ones
    // with broken text.
    c["an answer nested past the bound is a connection error"] = {
        [] { return ApiService::getAccountantProfile(); },
        "GET",
        "/api/accountant/profile",
        {},
        {},
        true,
        FakeReply::raw(QByteArray("[").repeated(30000) + QByteArray("]").repeated(30000), 200,
                       "application/json"),
        failureMap(connectionError())};
    // The counterpart of the row where the profile passes a list on: this operation promises an
    // object, so valid JSON of another kind is a failure.
    c["an object operation answered with a list is a connection error"] = {
        [] { return asVariant(ApiService::getClientArchive()); },
        "GET",
        "/api/client-lifecycle/archive",
        {},
        {},
        true,
        FakeReply::raw("[1]", 200, "application/json"),
        failureMap(connectionError())};
    return c;
}

} // namespace

class tst_ApiService : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Owned here, while PreferenceStore is given just the raw pointer through setInstance(). It
    // has to be withdrawn there before this object is destroyed.
    std::unique_ptr<PreferenceStore> m_prefs;
    // The tests' handle on the fake key store: they preset and inspect "entries", count "reads",
    // and make the store hang or become unavailable.
    std::shared_ptr<FakeSecureStorageBackend::Control> m_keys;
    std::unique_ptr<FakeService> m_service;

    PreferenceStore &prefs() { return *m_prefs; }
    FakeService &service() { return *m_service; }

    // Blocks until the identifier is known. Tests call it after a request to learn what the
    // request should have carried, which works because the identifier stays the same between calls
    // unless a device conflict replaces it.
    QString deviceId() { return QCoro::waitFor(DeviceIdentityService::getDeviceId()); }

private Q_SLOTS:
    // Sends QStandardPaths locations to test directories, so nothing a test writes there lands
    // among the user's real files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // QtTest calls this before every test function and every data row. The stores are installed
    // before the two resets and before the service becomes the API host, so no test starts with a
    // token, identifier or preference left by the one before.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        m_keys = FakeSecureStorageBackend::install();
        DeviceIdentityService::resetForTesting();
        ApiService::resetForTesting();
        m_service = std::make_unique<FakeService>();
        m_service->useAsApiHost();
    }

    // Also runs after a failed check, so it must cope with a test that stopped halfway. The
    // service goes first and the stores it may still have been serving go later.
    void cleanup()
    {
        m_service.reset();
        ApiService::resetForTesting();
        DeviceIdentityService::resetForTesting();
        SecureStore::resetForTesting();
        // Must come before the reset below, or the global instance would point at a destroyed
        // store.
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
        // A failed check leaves a test function at once. The FakeClock installed by
        // stalledServiceTimesOutLikeAnUnreachableOne() is therefore withdrawn here, where every
        // path ends up, and not at the end of that test.
        Clock::setInstance(nullptr);
    }

    // --- headers ---------------------------------------------------------------------

    void headersWithoutTokenCarryDeviceButNoAuthorization()
    {
        service().on("GET", "/api/accountant/profile",
                     FakeReply::json(QVariantMap{{"success", true}}));
        QVERIFY(ServiceReply::isTrue(
            QCoro::waitFor(ApiService::getAccountantProfile()).toMap().value("success")));
        const RecordedRequest r = service().lastRequest();
        // The content type is sent on a GET without a body as well.
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
        QCOMPARE(QString::fromUtf8(r.header("x-accountant-device-id")), deviceId());
        // Needed next to the comparison above, which would also hold if both sides were empty.
        QVERIFY(!deviceId().isEmpty());
        QVERIFY(!r.hasHeader("authorization"));
    }

    void headersWithTokenCarryBearer()
    {
        // Put there first so that its disappearance shows that setToken() removes the legacy copy
        // as well as writing the key store.
        prefs().setValue("token", "legacy");
        QCoro::waitFor(ApiService::setToken("tok-1"));
        QCOMPARE(m_keys->entries.value("auth_token_v1"), QString("tok-1"));
        QVERIFY(!prefs().contains("token"));

        const auto headers = QCoro::waitFor(ApiService::authenticatedHeaders());
        // The exact count rules out further headers; the three that belong here are checked one by
        // one below.
        QCOMPARE(headers.size(), 3);
        QCOMPARE(headers.value("Content-Type"), QString("application/json"));
        QCOMPARE(headers.value("X-Accountant-Device-Id"), deviceId());
        QCOMPARE(headers.value("Authorization"), QString("Bearer tok-1"));

        QCoro::waitFor(ApiService::getAccountantProfile());
        QCOMPARE(service().lastRequest().header("authorization"), QByteArray("Bearer tok-1"));
    }

    void headersLoadTheStoredTokenOnce()
    {
        m_keys->entries.insert("auth_token_v1", "stored");
        deviceId(); // its own key-store reads are not the ones counted here
        // Counting starts here. The first call must bring the count to 1, and the second must
        // leave it there, which means the token is then answered from memory.
        m_keys->reads = 0;
        const auto headers = QCoro::waitFor(ApiService::authenticatedHeaders());
        QCOMPARE(headers.value("Authorization"), QString("Bearer stored"));
        QCOMPARE(m_keys->reads, 1);
        QCoro::waitFor(ApiService::authenticatedHeaders());
        QCOMPARE(m_keys->reads, 1);
    }

    // --- token load ------------------------------------------------------------------

    void legacyTokenMigration_data()
    {
        // An invalid QVariant means that the entry does not exist, whereas QVariant("") means that
        // it exists and is empty. The two are different starting points: with "old" as legacy
        // value both end in "old", but the second has an entry to overwrite.
        QTest::addColumn<QVariant>("secure");
        QTest::addColumn<QVariant>("legacy");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("legacy moves into an empty secure store")
            << QVariant() << QVariant("old") << QVariant("old");
        QTest::newRow("secure value wins, legacy removed")
            << QVariant("new") << QVariant("old") << QVariant("new");
        QTest::newRow("empty secure value is replaced")
            << QVariant("") << QVariant("old") << QVariant("old");
        QTest::newRow("empty legacy value is only removed")
            << QVariant() << QVariant("") << QVariant();
        QTest::newRow("nothing stored") << QVariant() << QVariant() << QVariant();
    }

    void legacyTokenMigration()
    {
        QFETCH(QVariant, secure);
        QFETCH(QVariant, legacy);
        QFETCH(QVariant, expected);
        if (secure.isValid())
            m_keys->entries.insert("auth_token_v1", secure.toString());
        if (legacy.isValid())
            prefs().setValue("token", legacy.toString());

        const auto token = QCoro::waitFor(ApiService::getStoredToken());
        // No token and an empty token count as the same outcome. For the empty legacy value,
        // expected is invalid and both sides are false.
        QCOMPARE(token.has_value() && !token->isEmpty(), expected.isValid());
        if (expected.isValid()) {
            QCOMPARE(*token, expected.toString());
            QCOMPARE(m_keys->entries.value("auth_token_v1"), expected.toString());
        }
        // Holds for each row, whichever value won: after a successful load the legacy entry is
        // gone.
        QVERIFY(!prefs().contains("token"));
    }

    // While the key store cannot be read, the legacy preference may be the only copy of the token,
    // so a failed load must not delete it. Direct callers of getStoredToken() get the exception;
    // callers of an operation get the failure map.
    void failedLoadKeepsLegacyTokenAndAnswersConnectionError()
    {
        m_keys->unavailable = true;
        prefs().setValue("token", "old");
        bool threw = false;
        try {
            awaitTask(ApiService::getStoredToken());
        } catch (const SecureStorageUnavailable &) {
            threw = true;
        }
        QVERIFY(threw);
        QCOMPARE(prefs().string("token"), QString("old"));

        // An operation behind the failed load answers, it does not throw.
        QCOMPARE(QCoro::waitFor(ApiService::getAccountantProfile()),
                 QVariant(failureMap(connectionError())));
        // The call fails while the token is being loaded, before a request is sent. It must not go
        // out without its authorization.
        QVERIFY(service().requests().isEmpty());
    }

    void concurrentInitializeSharesOneLoad()
    {
        m_keys->entries.insert("auth_token_v1", "t");
        // Opens the secure store beforehand, so that whatever it reads while opening stays out of
        // the count below.
        awaitTask(SecureStore::instance());
        m_keys->reads = 0;
        // Holding the read open is what makes the two calls overlap. Without it the first could
        // finish before the second starts, and sharing would not be tested.
        m_keys->hang = true;
        auto first = watchTask(ApiService::initialize());
        auto second = watchTask(ApiService::initialize());
        // Gives the event loop time to finish either task if it were not really waiting for the
        // key store.
        QTest::qWait(10);
        QVERIFY(!first->done && !second->done);
        m_keys->hang = false;
        m_keys->release();
        QTRY_VERIFY(first->done && second->done);
        QCOMPARE(m_keys->reads, 1);
        // A finished load is forgotten: the next call reads the store again.
        QCoro::waitFor(ApiService::initialize());
        QCOMPARE(m_keys->reads, 2);
    }

    void clearTokenRemovesTokenAndProfilesButNotUserType()
    {
        QCoro::waitFor(ApiService::setToken("tok"));
        // Written after setToken(), which removes this entry; in the other order logout() would
        // have nothing legacy to clear.
        prefs().setValue("token", "legacy");
        prefs().setValue("accountant", "{}");
        prefs().setValue("client", "{}");
        prefs().setValue("userType", "accountant");
        QCoro::waitFor(ApiService::logout());
        QVERIFY(!m_keys->entries.contains("auth_token_v1"));
        QVERIFY(!prefs().contains("token"));
        QVERIFY(!prefs().contains("accountant"));
        QVERIFY(!prefs().contains("client"));
        // The user type outlives the sign-out, unlike the token and both profiles.
        QCOMPARE(prefs().string("userType"), QString("accountant"));
        QVERIFY(!QCoro::waitFor(ApiService::getStoredToken()).has_value());
    }

    // --- failures --------------------------------------------------------------------

    void friendlyNetworkMessage_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("offline");
        // The decision rests on the wording of the error. Phrases about sockets, name lookup or an
        // unreachable or refusing host mean offline; a parse or TLS error, or an empty text, does
        // not.
        QTest::newRow("socket") << "SocketException: OS Error" << true;
        QTest::newRow("host lookup") << "ClientException: Failed host lookup: 'api'" << true;
        QTest::newRow("unreachable") << "Network is unreachable" << true;
        QTest::newRow("refused") << "Connection refused (errno 111)" << true;
        QTest::newRow("no address") << "No address associated with hostname" << true;
        QTest::newRow("html parse error") << "FormatException: Unexpected character" << false;
        QTest::newRow("tls") << "HandshakeException: certificate" << false;
        QTest::newRow("empty") << "" << false;
    }

    void friendlyNetworkMessage()
    {
        QFETCH(QString, error);
        QFETCH(bool, offline);
        // The leading :: is required: the fetched bool named offline hides the function of the
        // same name.
        QCOMPARE(ServiceReply::friendlyNetworkMessage(error),
                 offline ? ::offline() : connectionError());
        // QMap returns its keys sorted, hence "message" before "success". The list also shows that
        // no third key is added.
        QCOMPARE(ServiceReply::networkErrorResponse(error).keys(),
                 QStringList({"message", "success"}));
    }

    void unreachableServiceAnswersOfflineText()
    {
        // Nothing listens on this port, so the connection is refused and not left to time out. The
        // map answer and the typed session answer must both carry the offline text.
        AppConfig::setApiHostForTesting(
            QStringLiteral("https://127.0.0.1:%1").arg(FakeService::closedPort()));
        QCOMPARE(QCoro::waitFor(ApiService::getAccountantProfile()),
                 QVariant(failureMap(offline())));
        const SessionResponse sessions = QCoro::waitFor(ApiService::getAccountantSessions());
        QVERIFY(!sessions.success);
        QCOMPARE(sessions.message, offline());
    }

    void stalledServiceTimesOutLikeAnUnreachableOne()
    {
        FakeClock clock;
        Clock::setInstance(&clock);
        service().on("GET", "/api/accountant/profile", FakeReply::stalled());
        auto task = ApiService::getAccountantProfile();
        // The clock may only be moved once the service is holding the request. Moved earlier, it
        // could jump before the wait it is meant to end has begun.
        QTRY_COMPARE(service().stalledCount(), 1);
        // Ends the wait without spending real time. A timeout counts as offline, so it gives the
        // same text as a refused connection.
        clock.advance(30000);
        QCOMPARE(QCoro::waitFor(std::move(task)), QVariant(failureMap(offline())));
    }

    // A password change whose connection drops after the service read it fails, and the
    // service sees it once.
    void droppedConnectionFailsTheCallWithoutResending()
    {
        RawHttpServer server;
        server.setHandler(RawHttpServer::closeAfterRequest());
        // Without this trust the handshake would fail, which gives the same text as a dropped
        // connection; the arrival count and the request line below are what prove that the request
        // was really read.
        HttpTransport::setExtraTrustedCaCertificates({server.certificates().ca});
        AppConfig::setApiHostForTesting(server.baseUrl());
        QCoro::waitFor(ApiService::setToken("tok"));
        QCOMPARE(QCoro::waitFor(ApiService::updateAccountantPassword("old", "new")),
                 failureMap(connectionError()));
        // That nothing more arrives cannot be waited for, so a repeated request is given 300 ms to
        // show up. A password change must not be repeated, since the service may already have
        // carried out the first one.
        QTest::qWait(300);
        QCOMPARE(server.arrivals(), 1);
        // The space at the end closes the path, so neither a longer path nor a query would match.
        QVERIFY(server.requests().first().startsWith("POST /api/accountant/change-password "));
    }

    void untrustedCertificateIsAConnectionError()
    {
        // Takes the trust away after init() has set the service up. The service is running and
        // reachable, so the text must be the connection one and not the offline one, and the
        // request must not get through.
        HttpTransport::clearExtraTrustedCa();
        QCOMPARE(QCoro::waitFor(ApiService::getAccountantProfile()),
                 QVariant(failureMap(connectionError())));
        QVERIFY(service().requests().isEmpty());
    }

    // --- endpoint shapes -------------------------------------------------------------

    void endpointShapes_data()
    {
        // Rows carry only the name, and endpointShapes() fetches the case again by that key. An
        // EndpointCase holds a std::function and is not declared as a metatype here, so it could
        // not travel through QFETCH.
        QTest::addColumn<QString>("name");
        for (const QString &name : endpointCases().keys())
            QTest::newRow(qPrintable(name)) << name;
    }

    void endpointShapes()
    {
        QFETCH(QString, name);
        const EndpointCase c = endpointCases().value(name);
        // Stored for the unauthenticated rows too. Otherwise the missing authorization header
        // would prove nothing there.
        QCoro::waitFor(ApiService::setToken("tok-e"));
        if (!c.path.isEmpty())
            service().on(c.method, c.path, c.reply);

        const QVariant result = QCoro::waitFor(c.call());
        QCOMPARE(result, c.expected);

        if (c.path.isEmpty()) {
            QVERIFY(service().requests().isEmpty());
            return;
        }
        // Exactly one request: storing the token and finding the device identifier must not cause
        // any, and a failing status must not be retried.
        QCOMPARE(service().requests().size(), 1);
        const RecordedRequest r = service().lastRequest();
        QCOMPARE(r.method, c.method);
        QCOMPARE(r.path, c.path);
        // The fully encoded form is compared, so differences in escaping show up and are not
        // decoded away.
        QCOMPARE(r.query.toString(QUrl::FullyEncoded), c.query);
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
        // Both headers are present or both absent; the table has no row with only one of them.
        QCOMPARE(r.hasHeader("x-accountant-device-id"), c.authenticated);
        QCOMPARE(r.hasHeader("authorization"), c.authenticated);
        if (c.authenticated)
            QCOMPARE(r.header("authorization"), QByteArray("Bearer tok-e"));
        if (!c.body.isValid()) {
            QVERIFY(r.body.isEmpty());
        } else {
            QVariantMap expectedBody = c.body.toMap();
            // Replaces top-level values only, so a placeholder inside a nested map would stay and
            // fail the comparison.
            for (auto it = expectedBody.begin(); it != expectedBody.end(); ++it) {
                if (it.value() == kDevicePlaceholder)
                    it.value() = deviceId();
            }
            QCOMPARE(r.json(), QVariant(expectedBody));
        }
    }

    // --- sign-in against the in-memory service -----------------------------------------

    void accountantSignInStoresTokenAndProfile()
    {
        // The account is registered with ASCII digits while the login below types the same number
        // in Persian digits; it succeeds only if the number is converted before sending.
        const QString id = service().addAccountant("0799123456", "secret");
        const QVariantMap reply =
            QCoro::waitFor(ApiService::accountantLogin(QString::fromUtf8("۰۷۹۹۱۲۳۴۵۶"), "secret"));
        QVERIFY(ServiceReply::isTrue(reply.value("success")));

        const RecordedRequest r = service().lastRequest();
        QCOMPARE(r.path, QString("/api/auth/accountant/login"));
        QCOMPARE(r.headers.size() > 0, true);
        // At sign-in the device travels in the body, as device_id and device_name, and not in the
        // header used by authenticated calls.
        QVERIFY(!r.hasHeader("authorization"));
        QVERIFY(!r.hasHeader("x-accountant-device-id"));
        const QVariantMap body = r.jsonObject();
        QCOMPARE(body.value("phone_number").toString(), QString("0799123456"));
        QCOMPARE(body.value("password").toString(), QString("secret"));
        QCOMPARE(body.value("device_name").toString(), DeviceIdentityService::deviceName());
        QCOMPARE(body.value("device_id").toString(), deviceId());

        // The same token has to turn up in four places: the reply, the service's active tokens,
        // the key store and getStoredToken().
        const QString token = reply.value("data").toMap().value("token").toString();
        QVERIFY(service().isTokenActive(token));
        QCOMPARE(m_keys->entries.value("auth_token_v1"), token);
        QCOMPARE(*QCoro::waitFor(ApiService::getStoredToken()), token);
        // The profile is kept as JSON text under "accountant", so it is decoded before its id is
        // compared.
        QCOMPARE(
            JsonCodec::decodeObject(prefs().string("accountant").toUtf8()).value("id").toString(),
            id);

        // The token now opens the account's own endpoints.
        const SessionResponse sessions = QCoro::waitFor(ApiService::getAccountantSessions());
        QVERIFY2(sessions.success, qPrintable(sessions.message));
        QCOMPARE(sessions.sessions.size(), 1);
        QVERIFY(sessions.sessions.first().isCurrent);
    }

    void accountantSignInFailureStoresNothing()
    {
        service().addAccountant("0799123456", "secret");
        const QVariantMap reply =
            QCoro::waitFor(ApiService::accountantLogin("0799123456", "wrong"));
        // The service's refusal, with its code, reaches the caller, while neither token nor
        // profile is written.
        QCOMPARE(reply.value("success"), QVariant(false));
        QCOMPARE(reply.value("code").toString(), QString("INVALID_CREDENTIALS"));
        QVERIFY(m_keys->entries.isEmpty() || !m_keys->entries.contains("auth_token_v1"));
        QVERIFY(!prefs().contains("accountant"));
    }

    // A resend needs both conditions, status 409 and one of the two device codes. Changing either
    // one, as the last two rows do, leaves a single request. The third row bounds the retry: a
    // second conflict is returned and does not lead to a third attempt.
    void deviceConflict_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("secondAlsoConflicts");
        QTest::addColumn<int>("expectedRequests");
        QTest::newRow("identity conflict resends once")
            << 409 << "DEVICE_IDENTITY_CONFLICT" << false << 2;
        QTest::newRow("bound elsewhere resends once")
            << 409 << "DEVICE_BOUND_TO_ANOTHER_WORKSPACE" << false << 2;
        QTest::newRow("second conflict is answered unchanged")
            << 409 << "DEVICE_IDENTITY_CONFLICT" << true << 2;
        QTest::newRow("other 409 code is not resent") << 409 << "SOMETHING_ELSE" << false << 1;
        QTest::newRow("conflict code under 400 is not resent")
            << 400 << "DEVICE_IDENTITY_CONFLICT" << false << 1;
    }

    void deviceConflict()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(bool, secondAlsoConflicts);
        QFETCH(int, expectedRequests);
        service().addAccountant("0799123456", "secret");
        int calls = 0;
        const QVariantMap conflict{{"success", false}, {"message", "taken"}, {"code", code}};
        // The handler refers to locals of this function, which is fine because all sign-in
        // requests are over before it returns. The first request is always refused; the second
        // succeeds unless the row says otherwise.
        service().on("POST", "/api/auth/accountant/login",
                     [&, this](const RecordedRequest &, const QStringList &) {
                         ++calls;
                         if (calls == 1 || secondAlsoConflicts)
                             return FakeReply::json(conflict, status);
                         return FakeReply::json(QVariantMap{
                             {"success", true},
                             {"data", QVariantMap{{"token", "t2"},
                                                  {"accountant", QVariantMap{{"id", "1"}}}}}});
                     });
        const QVariantMap reply =
            QCoro::waitFor(ApiService::accountantLogin("0799123456", "secret"));
        const auto requests = service().requests();
        QCOMPARE(requests.size(), expectedRequests);
        if (expectedRequests == 2) {
            const QString firstId = requests[0].jsonObject().value("device_id").toString();
            const QString secondId = requests[1].jsonObject().value("device_id").toString();
            // Sending the same identifier again would only meet the same conflict, so the resend
            // must carry a new one.
            QVERIFY(firstId != secondId);
            // The new identifier is the account's and the active one from now on.
            QCOMPARE(deviceId(), secondId);
            // Starts the identity service afresh. The account must still map to the second
            // identifier, so the new one has been stored and not just held in memory.
            DeviceIdentityService::resetForTesting();
            QCOMPARE(QCoro::waitFor(DeviceIdentityService::getDeviceIdForAccount("0799123456")),
                     secondId);
        }
        // For the rows with one request, and for a repeated conflict, the caller gets the
        // service's map as it was. Otherwise the sign-in went through and the token "t2" is
        // stored.
        if (expectedRequests == 1 || secondAlsoConflicts)
            QCOMPARE(reply, conflict);
        else
            QCOMPARE(m_keys->entries.value("auth_token_v1"), QString("t2"));
    }

    // Three steps turn "  ab۱2 " into AB12: outer spaces are trimmed, the Persian ۱ becomes 1, and
    // letters become upper case.
    void clientSignInNormalisesUserName()
    {
        const QString accountantId =
            service().addAccountant("0799123456", "secret", {{"shop_name", "Shop"}});
        service().addClient("AB12", "pw", accountantId);
        const QVariantMap reply =
            QCoro::waitFor(ApiService::clientLogin(QString::fromUtf8("  ab۱2 "), "pw"));
        QVERIFY(ServiceReply::isTrue(reply.value("success")));
        // Comparing the whole body shows that a client sign-in sends no device fields, unlike an
        // accountant sign-in.
        QCOMPARE(service().lastRequest().jsonObject(),
                 QVariantMap({{"username", "AB12"}, {"password", "pw"}}));
        QVERIFY(!service().lastRequest().hasHeader("x-accountant-device-id"));
        QVERIFY(prefs().contains("client"));
        QVERIFY(!QCoro::waitFor(ApiService::getStoredToken())->isEmpty());

        // Succeeds only if the token stored by the sign-in goes along with this call; the shop
        // name shows that it reached the accountant linked to this client.
        const QVariantMap accountant = QCoro::waitFor(ApiService::getClientAccountant()).toMap();
        QVERIFY(ServiceReply::isTrue(accountant.value("success")));
        QCOMPARE(accountant.value("data").toMap().value("shop_name").toString(), QString("Shop"));
    }

    void twoFactorSignInEndToEnd()
    {
        const QString id = service().addAccountant("0799123456", "secret");
        service().setTwoFactorCode(id, "654321");
        // With a code set on the account, the right password earns a challenge and no token. The
        // user id and challenge token in this answer are the input for the second step.
        const QVariantMap challenge =
            QCoro::waitFor(ApiService::accountantLogin("0799123456", "secret"));
        QVERIFY(ServiceReply::isTrue(challenge.value("requires_2fa")));
        QVERIFY(!m_keys->entries.contains("auth_token_v1"));

        const QString userId = challenge.value("user_id").toString();
        const QString challengeToken = challenge.value("two_fa_token").toString();
        // A wrong code must not use the challenge up or store anything; the same challenge token
        // is used again below and then succeeds.
        const QVariantMap wrong =
            QCoro::waitFor(ApiService::verifyAccountant2FA("000000", challengeToken, userId))
                .toMap();
        QCOMPARE(wrong.value("success"), QVariant(false));
        QVERIFY(!m_keys->entries.contains("auth_token_v1"));

        const QVariantMap done =
            QCoro::waitFor(ApiService::verifyAccountant2FA("654321", challengeToken, userId))
                .toMap();
        QVERIFY(ServiceReply::isTrue(done.value("success")));
        const RecordedRequest r = service().lastRequest();
        // No token exists yet at the second step, so it is identified by its body alone, device
        // fields included.
        QVERIFY(!r.hasHeader("authorization"));
        QVERIFY(!r.hasHeader("x-accountant-device-id"));
        QCOMPARE(r.jsonObject().value("device_id").toString(), deviceId());
        QCOMPARE(r.jsonObject().value("device_name").toString(), DeviceIdentityService::deviceName());
        QCOMPARE(r.jsonObject().value("token").toString(), QString("654321"));
        QCOMPARE(m_keys->entries.value("auth_token_v1"),
                 done.value("data").toMap().value("token").toString());
        QVERIFY(prefs().contains("accountant"));
    }

    // A sign-in answer that says success but carries no usable token is no sign-in; it is an
    // answer of the wrong shape, not a lost connection, and says so.
    void signInWithoutUsableTokenFails_data()
    {
        QTest::addColumn<QString>("step");
        // A fragment of raw JSON, not a value, so that null, "" and 42 reach the client exactly as
        // different JSON types.
        QTest::addColumn<QByteArray>("tokenJson"); // empty: no "token" key
        QTest::newRow("accountant, null token") << "accountant" << QByteArray("null");
        QTest::newRow("accountant, empty token") << "accountant" << QByteArray("\"\"");
        QTest::newRow("accountant, numeric token") << "accountant" << QByteArray("42");
        QTest::newRow("accountant, no token") << "accountant" << QByteArray();
        QTest::newRow("client, null token") << "client" << QByteArray("null");
        QTest::newRow("second step, null token") << "second" << QByteArray("null");
    }
    void signInWithoutUsableTokenFails()
    {
        QFETCH(QString, step);
        QFETCH(QByteArray, tokenJson);
        const QByteArray profileKey = step == "client" ? "client" : "accountant";
        // Put together by hand so the token can be missing or of any type. For an accountant with
        // a null token the data object is {"accountant":{"id":"1"},"token":null}.
        QByteArray data = "\"" + profileKey + "\":{\"id\":\"1\"}";
        if (!tokenJson.isEmpty())
            data += ",\"token\":" + tokenJson;
        const FakeReply reply =
            FakeReply::raw("{\"success\":true,\"data\":{" + data + "}}", 200, "application/json");
        QVariant answer;
        if (step == "accountant") {
            service().on("POST", "/api/auth/accountant/login", reply);
            answer = QCoro::waitFor(ApiService::accountantLogin("0799123456", "secret"));
        } else if (step == "client") {
            service().on("POST", "/api/auth/client/login", reply);
            answer = QCoro::waitFor(ApiService::clientLogin("AB12", "pw"));
        } else {
            service().on("POST", "/api/auth/accountant/verify-2fa", reply);
            answer = QCoro::waitFor(ApiService::verifyAccountant2FA("1", "c", "u"));
        }
        // A malformed success is final: it must not set off a second sign-in attempt.
        QCOMPARE(service().requests().size(), 1);
        // A third text, different from both offline() and connectionError(), because the service
        // did answer.
        QCOMPARE(answer, QVariant(failureMap(QStringLiteral("خطای ارتباط با سرور"))));
        QVERIFY(!m_keys->entries.contains("auth_token_v1"));
        // The answer did contain a profile. It must not be stored without a token, or the
        // preferences would show a signed-in user who has none.
        QVERIFY(!prefs().contains("accountant") && !prefs().contains("client"));
        QVERIFY(!QCoro::waitFor(ApiService::getStoredToken()).has_value());
    }

    void secondStepWithSuccessFalseStoresNothing()
    {
        // A usable-looking token comes with success set to false; the flag decides, so the token
        // must be ignored.
        service().on("POST", "/api/auth/accountant/verify-2fa",
                     FakeReply::json(
                         QVariantMap{{"success", false}, {"data", QVariantMap{{"token", "x"}}}}));
        QCoro::waitFor(ApiService::verifyAccountant2FA("1", "c", "u"));
        QVERIFY(!m_keys->entries.contains("auth_token_v1"));
        QVERIFY(!prefs().contains("accountant"));
    }

    void accountantLogoutClearsTokenOnlyOn200()
    {
        const QString id = service().addAccountant("0799123456", "secret");
        const QString token = service().issueToken(id);
        QCoro::waitFor(ApiService::setToken(token));
        prefs().setValue("accountant", "{}");

        // The override answers 500, which means the session may still be open on the service.
        // Token and profile must stay so that signing out can be tried again.
        service().on("POST", "/api/auth/accountant/logout",
                     FakeReply::json(QVariantMap{{"success", false}}, 500));
        LogoutResponse failed = QCoro::waitFor(ApiService::accountantLogout());
        QVERIFY(!failed.success);
        QCOMPARE(failed.message, QString::fromUtf8("خطا در خروج از سیستم"));
        QCOMPARE(m_keys->entries.value("auth_token_v1"), token);

        // Drops the override, and the fake service then handles the logout itself and ends the
        // token, as the isTokenActive() check confirms.
        service().clearRoutes();
        LogoutResponse ok = QCoro::waitFor(ApiService::accountantLogout());
        QVERIFY(ok.success);
        QVERIFY(!service().isTokenActive(token));
        QVERIFY(!m_keys->entries.contains("auth_token_v1"));
        QVERIFY(!prefs().contains("accountant"));
    }

    // --- sessions ----------------------------------------------------------------------

    void sessionsAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::newRow("other status")
            << 500 << QByteArray("{}") << false << QString::fromUtf8("خطا در دریافت sessions");
        // One incomplete entry fails the whole answer; the list is not returned with that entry
        // left out.
        QTest::newRow("session without expiry fails the list")
            << 200
            << QByteArray(
                   R"({"success":true,"data":{"sessions":[{"id":"1","last_activity":"2026-01-01T00:00:00Z","created_at":"2026-01-01T00:00:00Z"}]}})")
            << false << connectionError();
        QTest::newRow("no data fails")
            << 200 << QByteArray(R"({"success":true})") << false << connectionError();
        // An absent list inside "data" counts as empty, whereas an absent "data", as in the row
        // above, is a failure.
        QTest::newRow("missing sessions is an empty list")
            << 200 << QByteArray(R"({"success":true,"message":"ok","data":{}})") << true
            << QString("ok");
    }

    void sessionsAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QString, message);
        service().on("GET", "/api/accountant/sessions",
                     FakeReply::raw(body, status, "application/json"));
        const SessionResponse r = QCoro::waitFor(ApiService::getAccountantSessions());
        QCOMPARE(r.success, success);
        QCOMPARE(r.message, message);
        QVERIFY(r.sessions.isEmpty());
    }

    void sessionStatsFailuresGiveZeroStatistics()
    {
        service().on("GET", "/api/accountant/sessions/stats",
                     FakeReply::json(QVariantMap{
                         {"success", true},
                         {"data", QVariantMap{{"stats", QVariantMap{{"total_sessions", "12"}}}}}}));
        // The total arrives as the text "12" and is still read as the number 12.
        SessionStatsResponse ok = QCoro::waitFor(ApiService::getSessionStats());
        QVERIFY(ok.success);
        QCOMPARE(ok.data.totalSessions, 12);

        // Registering the same path again replaces the earlier reply. The body is a valid success
        // with a total of 5, so the zero below can only come from the status 403.
        service().on(
            "GET", "/api/accountant/sessions/stats",
            FakeReply::json(
                QVariantMap{{"success", true},
                            {"data", QVariantMap{{"stats", QVariantMap{{"total_sessions", 5}}}}}},
                403));
        SessionStatsResponse denied = QCoro::waitFor(ApiService::getSessionStats());
        QVERIFY(!denied.success);
        QCOMPARE(denied.data.totalSessions, 0);

        // Here the status is 200, but the statistics are absent and the message is a number, so
        // the answer is a failure despite its success flag.
        service().on("GET", "/api/accountant/sessions/stats",
                     FakeReply::json(QVariantMap{{"success", true}, {"message", 3}}));
        QVERIFY(!QCoro::waitFor(ApiService::getSessionStats()).success);
    }

    void sessionLogoutAnswers_data()
    {
        QTest::addColumn<bool>("others");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::newRow("single 200") << false << 200 << true << "Session ended";
        QTest::newRow("single other status")
            << false << 404 << false << QString::fromUtf8("خطا در logout session");
        QTest::newRow("others 200") << true << 200 << true << "Other sessions ended";
        QTest::newRow("others other status")
            << true << 401 << false << QString::fromUtf8("خطا در logout sessions دیگر");
    }

    void sessionLogoutAnswers()
    {
        QFETCH(bool, others);
        QFETCH(int, status);
        QFETCH(bool, success);
        QFETCH(QString, message);
        // The session id "s/1" passed below must stay one segment, so its slash is expected as
        // %2F.
        const QString path = others ? "/api/accountant/sessions/logout-others"
                                    : "/api/accountant/sessions/s%2F1/logout";
        service().on("POST", path,
                     FakeReply::json(QVariantMap{{"success", status == 200},
                                                 {"message", message},
                                                 {"data", QVariantMap{{"logged_out_count", 1}}}},
                                     status));
        // Only the chosen call is made, because a conditional evaluates one branch; the path check
        // below confirms which one it was.
        const LogoutResponse r = QCoro::waitFor(others ? ApiService::logoutOtherSessions()
                                                       : ApiService::logoutSession("s/1"));
        QCOMPARE(r.success, success);
        QCOMPARE(r.message, message);
        QCOMPARE(service().lastRequest().path, path);
        QVERIFY(service().lastRequest().body.isEmpty());
    }
};

// Runs the slots with an event loop but no GUI, which the network code needs and which works
// without a display. The .moc include after it is required because the Q_OBJECT class is defined
// in a .cpp file and not in a header.
QTEST_GUILESS_MAIN(tst_ApiService)
#include "tst_api_service.moc"
