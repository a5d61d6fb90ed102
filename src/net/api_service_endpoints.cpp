// The server operations of ApiService. Each one builds its path and body, sends through
// ApiService::send and shapes the answer by one of a few kinds:
//   raw       the parsed answer as it is (object, list, text, number or null), any status;
//   forward   the service's JSON object, whatever the HTTP status;
//   status200 the object on HTTP 200, else {"success": false, "message": "API Error: N"};
//   typed     a session record, with its own failure texts.
// Any failure on the way (transport, time-out, an answer that is no JSON object, an id that
// cannot be placed in a path) becomes the network failure map; nothing throws.
#include "net/api_service.h"

#include "local/device_identity_service.h"
#include "platform/preference_store.h"
#include "utils/json_codec.h"
#include "utils/json_ordered_object.h"
#include "utils/persian_number_utils.h"
#include "utils/service_reply.h"

#include <functional>
#include <stdexcept>

namespace {

using HeaderMode = ApiService::HeaderMode;
using PathFn = std::function<QString()>;

const QString kSuccess = QStringLiteral("success");
const QString kMessage = QStringLiteral("message");
const QString kData = QStringLiteral("data");

// Throws for an id that cannot stand in a path. It is therefore called inside the PathFn
// functions, which the request helpers run within their try blocks.
QString seg(const QString &id)
{
    return ApiService::pathSegment(id);
}

// The path comes as a function, not as text, because building it can throw. Called inside the try,
// a bad id ends in the failure map and no request is sent. The parameters are taken by value
// because the coroutine can outlive the arguments of its caller.
QCoro::Task<QVariantMap> forward(QByteArray method, PathFn path, HeaderMode headers,
                                 ApiService::Query query = {},
                                 std::optional<QVariant> body = std::nullopt,
                                 QSet<QString> orderedKeys = {})
{
    try {
        const QString target = path();
        auto answer = co_await ApiService::send(method, target, headers, query, body);
        // Has to be set before object(), because the body is parsed there and the key order would
        // be lost by then. The HTTP status is not looked at, so the JSON object of an error answer
        // reaches the caller as the service wrote it.
        answer.orderedKeys = orderedKeys;
        co_return answer.object();
    } catch (const std::exception &e) {
        co_return ServiceReply::networkErrorResponse(e);
    }
}

// Differs from forward in accepting JSON of whatever shape: a list or a number is passed on, where
// forward would report a failure. A body that is not JSON still gives the failure map, so callers
// must check the type of what they get.
QCoro::Task<QVariant> raw(QByteArray method, PathFn path, HeaderMode headers,
                          ApiService::Query query = {}, std::optional<QVariant> body = std::nullopt)
{
    try {
        const QString target = path();
        const auto answer = co_await ApiService::send(method, target, headers, query, body);
        co_return answer.json();
    } catch (const std::exception &e) {
        co_return QVariant(ServiceReply::networkErrorResponse(e));
    }
}

QCoro::Task<QVariantMap> status200(QByteArray method, PathFn path, ApiService::Query query = {})
{
    try {
        const QString target = path();
        const auto answer =
            co_await ApiService::send(method, target, HeaderMode::Authenticated, query);
        // Statuses such as 201 or 204 count as failures here too. The body of such an answer is
        // not parsed, so the service's own message is dropped: a 404 gives "API Error: 404"
        // whatever the body says.
        if (answer.status != 200) {
            co_return QVariantMap{{kSuccess, false},
                                  {kMessage, QStringLiteral("API Error: %1").arg(answer.status)}};
        }
        co_return answer.object();
    } catch (const std::exception &e) {
        co_return ServiceReply::networkErrorResponse(e);
    }
}

// For paths without an id. The text is captured by copy, so the function stays valid after the
// argument of fixed is gone.
PathFn fixed(const QString &path)
{
    return [path] { return path; };
}

// A sign-out of sessions: the record on HTTP 200, a fixed text on another status.
QCoro::Task<LogoutResponse> sessionLogout(PathFn path, QString otherStatusText)
{
    try {
        const QString target = path();
        const QByteArray method = "POST";
        const auto answer = co_await ApiService::send(method, target, HeaderMode::Authenticated);
        // The status is tested before the body is parsed, so an error page that is not JSON gives
        // the fixed text and not a network message.
        if (answer.status != 200)
            co_return LogoutResponse{false, otherStatusText};
        co_return LogoutResponse::fromJson(answer.object());
    } catch (const std::exception &e) {
        // Also reached when the path cannot be built or the 200 answer is no JSON object, so the
        // caller gets a failed record in those cases as well.
        co_return LogoutResponse{false,
                                 ServiceReply::friendlyNetworkMessage(QString::fromUtf8(e.what()))};
    }
}

// A sign-in answer of the wrong shape: it reached us whole, so it is no connection failure.
class MalformedSignIn : public std::invalid_argument
{
public:
    // A type of its own, so that the sign-in functions can tell this case from the other
    // std::invalid_argument errors, such as a body that is not an object.
    MalformedSignIn() : std::invalid_argument("FormatException: the sign-in answer has no token") {}
};

// Uses the same two keys as the failure map of status200, so a page shows its message in the same
// way.
QVariantMap malformedSignInResponse()
{
    return QVariantMap{{kSuccess, false}, {kMessage, QStringLiteral("خطای ارتباط با سرور")}};
}

// A successful sign-in answer: keep its token, and the signed-in profile under profileKey.
// A success without a usable token (absent, null, empty or no text) is a malformed answer:
// it fails instead of signing in with an empty token.
QCoro::Task<void> keepSignIn(QVariantMap map, QString profileKey)
{
    // A refused sign-in is no error here: nothing is stored, and the caller returns the service's
    // map with its own message.
    if (!ServiceReply::isTrue(map.value(kSuccess)))
        co_return;
    // toMap gives an empty map when "data" is missing or is no object. The token below is then an
    // invalid QVariant, and the type test refuses it.
    const QVariantMap data = map.value(kData).toMap();
    const QVariant token = data.value(QStringLiteral("token"));
    // The type is tested besides the emptiness because toString would turn a number into text,
    // which would then be kept as a token.
    if (token.typeId() != QMetaType::QString || token.toString().isEmpty())
        throw MalformedSignIn();
    // Stored before the profile: if the secure store throws, no new profile is written for a
    // sign-in that failed.
    co_await ApiService::setToken(token.toString());
    // The profile is optional: an answer with a token and no profile still signs in. It is kept as
    // JSON text under the same key that clearToken removes.
    if (data.contains(profileKey)) {
        PreferenceStore::instance().setValue(
            profileKey, QString::fromUtf8(JsonCodec::encode(data.value(profileKey))));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Sign-in and sign-out

QCoro::Task<QVariantMap> ApiService::accountantLogin(QString phoneNumber, QString password)
{
    try {
        // Converted once at the start, so the device lookup, the request body and a later rotation
        // of the identifier work with the same spelling of the number. With differing spellings
        // the rotated identifier could be filed under another account key.
        const QString phone = PersianNumberUtils::convertToEnglishDigits(phoneNumber);
        QString deviceId = co_await DeviceIdentityService::getDeviceIdForAccount(phone);
        QVariantMap body;
        body.insert(QStringLiteral("phone_number"), phone);
        body.insert(QStringLiteral("password"), password);
        body.insert(QStringLiteral("device_id"), deviceId);
        body.insert(QStringLiteral("device_name"), DeviceIdentityService::deviceName());
        const QString path = QStringLiteral("/auth/accountant/login");
        const QByteArray method = "POST";
        std::optional<QVariant> payload = QVariant(body);
        // JsonOnly leaves out the Authorization header, so a token still held from an earlier
        // sign-in is neither loaded nor sent with the new one.
        Answer answer = co_await send(method, path, HeaderMode::JsonOnly, {}, payload);
        QVariant reply = answer.json();

        // The shape of the reply is checked further down. Here a reply that is no object gives an
        // empty map and an empty code, so the rotation below is skipped.
        const QString code = reply.toMap().value(QStringLiteral("code")).toString();
        // Both the status and one of the two codes are needed. Another 409 is returned to the
        // caller like the other refusals, and the identifier stays as it is.
        if (answer.status == 409 && (code == QLatin1String("DEVICE_BOUND_TO_ANOTHER_WORKSPACE") ||
                                     code == QLatin1String("DEVICE_IDENTITY_CONFLICT"))) {
            // The identifier is taken elsewhere: this account gets a new one, tried once.
            deviceId = co_await DeviceIdentityService::rotateDeviceIdForAccount(phone);
            // insert replaces the old identifier. payload holds a copy of the body made earlier,
            // so it has to be built again, or the second request would repeat the refused
            // identifier. There is no loop: if the second answer is a 409 too, it is returned as
            // it is.
            body.insert(QStringLiteral("device_id"), deviceId);
            payload = QVariant(body);
            answer = co_await send(method, path, HeaderMode::JsonOnly, {}, payload);
            reply = answer.json();
        }
        if (reply.typeId() != QMetaType::QVariantMap)
            throw std::invalid_argument("FormatException: the answer is not a JSON object");
        const QVariantMap map = reply.toMap();
        // With "requires_2fa" the sign-in is not complete, even on HTTP 200, and nothing is stored
        // yet. If such an answer had success true and no token, keepSignIn would throw and the
        // caller would lose the data it needs for the second step. verifyAccountant2FA stores the
        // token after that step.
        if (answer.status != 200 || ServiceReply::isTrue(map.value(QStringLiteral("requires_2fa"))))
            co_return map;

        co_await keepSignIn(map, QStringLiteral("accountant"));
        co_return map;
    } catch (const MalformedSignIn &) {
        // Must stand before the handler for std::exception: MalformedSignIn derives from it, and
        // the first matching handler wins.
        co_return malformedSignInResponse();
    } catch (const std::exception &e) {
        co_return ServiceReply::networkErrorResponse(e);
    }
}

QCoro::Task<QVariantMap> ApiService::clientLogin(QString userName, QString password)
{
    try {
        // The name is normalized before it is sent, for example " ab1 " to "AB1". The password
        // goes out exactly as typed.
        const QString name =
            PersianNumberUtils::convertToEnglishDigits(userName).trimmed().toUpper();
        QVariantMap body;
        body.insert(QStringLiteral("username"), name);
        body.insert(QStringLiteral("password"), password);
        const QByteArray method = "POST";
        const QString path = QStringLiteral("/auth/client/login");
        const std::optional<QVariant> payload = QVariant(body);
        const Answer answer = co_await send(method, path, HeaderMode::JsonOnly, {}, payload);
        // Parsed before the status is tested, so an error answer with a JSON object reaches the
        // caller with the service's own message. An error answer that is no object becomes the
        // network failure map.
        const QVariantMap map = answer.object();
        if (answer.status != 200)
            co_return map;
        co_await keepSignIn(map, QStringLiteral("client"));
        co_return map;
    } catch (const MalformedSignIn &) {
        co_return malformedSignInResponse();
    } catch (const std::exception &e) {
        co_return ServiceReply::networkErrorResponse(e);
    }
}

// Sends nothing to the service: the session there is ended by accountantLogout. Errors of the
// secure store reach the caller, since nothing is caught here.
QCoro::Task<void> ApiService::logout()
{
    co_await clearToken();
}

QCoro::Task<QVariant> ApiService::getClientAccountant()
{
    return raw("GET", fixed(QStringLiteral("/clients/my-accountant")), HeaderMode::Authenticated);
}

QCoro::Task<LogoutResponse> ApiService::accountantLogout()
{
    try {
        const QByteArray method = "POST";
        const QString path = QStringLiteral("/auth/accountant/logout");
        const Answer answer = co_await send(method, path, HeaderMode::Authenticated);
        // On a refusal the local token is kept, so the accountant stays signed in on this device
        // and can try again.
        if (answer.status != 200)
            co_return LogoutResponse{false, QStringLiteral("خطا در خروج از سیستم")};
        // The order matters. The request needs the token, so it is sent first; the body is parsed
        // before clearToken, so a 200 answer that is no JSON object ends in the handler below with
        // the token still in place.
        const QVariantMap map = answer.object();
        co_await clearToken();
        co_return LogoutResponse::fromJson(map);
    } catch (const std::exception &e) {
        co_return LogoutResponse{false,
                                 ServiceReply::friendlyNetworkMessage(QString::fromUtf8(e.what()))};
    }
}

// The second step of an accountant's sign-in. It goes out without the Authorization header,
// because the sign-in token arrives with this answer and is then stored by keepSignIn, just as
// after a sign-in in one step.
QCoro::Task<QVariant> ApiService::verifyAccountant2FA(QString code, QString challengeToken,
                                                      QString userId)
{
    try {
        const QString deviceId = co_await DeviceIdentityService::getDeviceId();
        QVariantMap body;
        body.insert(QStringLiteral("user_id"), userId);
        // In this request "token" is the code the user entered, and "two_fa_token" is the
        // challenge that ties it to the first step. The two are easy to swap.
        body.insert(QStringLiteral("token"), code);
        body.insert(QStringLiteral("two_fa_token"), challengeToken);
        body.insert(QStringLiteral("device_id"), deviceId);
        body.insert(QStringLiteral("device_name"), DeviceIdentityService::deviceName());
        const QByteArray method = "POST";
        const QString path = QStringLiteral("/auth/accountant/verify-2fa");
        const std::optional<QVariant> payload = QVariant(body);
        const Answer answer = co_await send(method, path, HeaderMode::JsonOnly, {}, payload);
        const QVariant reply = answer.json();
        // A reply with another status or of another shape is returned untouched and nothing is
        // stored. An object with status 200 but success not true is also returned as it is,
        // because keepSignIn then does nothing.
        if (answer.status == 200 && reply.typeId() == QMetaType::QVariantMap)
            co_await keepSignIn(reply.toMap(), QStringLiteral("accountant"));
        co_return reply;
    } catch (const MalformedSignIn &) {
        co_return QVariant(malformedSignInResponse());
    } catch (const std::exception &e) {
        co_return QVariant(ServiceReply::networkErrorResponse(e));
    }
}

QCoro::Task<QVariant> ApiService::accountantRegister(const QVariantMap &form)
{
    // A working copy: the phone number is rewritten in it and the ordered keys are taken out of
    // it, while the caller's form stays unchanged.
    QVariantMap values = form;
    // Tested first so that a form without a phone number does not gain an empty one.
    if (values.contains(QStringLiteral("phone_number"))) {
        values.insert(QStringLiteral("phone_number"),
                      PersianNumberUtils::convertToEnglishDigits(
                          values.value(QStringLiteral("phone_number")).toString()));
    }
    // The form's keys go out in the form's order; keys beyond it follow.
    static const QStringList order = {
        QStringLiteral("full_name"), QStringLiteral("father_name"), QStringLiteral("national_id"),
        QStringLiteral("shop_name"), QStringLiteral("address"),     QStringLiteral("phone_number"),
        QStringLiteral("province"),  QStringLiteral("password")};
    // A QVariantMap sorts its keys, so "address" would go out before "full_name". The ordered
    // object keeps the order in which entries are appended.
    JsonCodec::OrderedObject body;
    for (const QString &key : order) {
        // take also removes the key from values, so the loop below finds just the keys not yet
        // sent and none goes out twice. A form with address, full_name and a further key "zip"
        // goes out as full_name, address, zip.
        if (values.contains(key))
            body.entries.append({key, values.take(key)});
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        body.entries.append({it.key(), it.value()});
    return raw("POST", fixed(QStringLiteral("/auth/accountant/register")), HeaderMode::JsonOnly, {},
               QVariant::fromValue(body));
}

// Not a coroutine itself: it builds the body and hands back the task of raw, which holds its own
// copies. The references therefore need to live only until this call returns.
QCoro::Task<QVariant> ApiService::setupAccountant2FA(const QString &userId, const QString &email)
{
    return raw("POST", fixed(QStringLiteral("/auth/two-factor/setup")), HeaderMode::Authenticated,
               {},
               QVariantMap{{QStringLiteral("user_id"), userId},
                           {QStringLiteral("user_type"), QStringLiteral("accountant")},
                           {QStringLiteral("email"), email}});
}

QCoro::Task<QVariant> ApiService::verifyAccountant2FASetup(const QString &userId,
                                                          const QString &code)
{
    // "token" is the code being confirmed here, not the sign-in token; that one travels in the
    // Authorization header.
    return raw("POST", fixed(QStringLiteral("/auth/two-factor/verify")), HeaderMode::Authenticated,
               {},
               QVariantMap{{QStringLiteral("user_id"), userId},
                           {QStringLiteral("user_type"), QStringLiteral("accountant")},
                           {QStringLiteral("token"), code}});
}

QCoro::Task<QVariant> ApiService::regenerateAccountantBackupCodes(const QString &userId)
{
    return raw("POST", fixed(QStringLiteral("/auth/two-factor/regenerate-backup-codes")),
               HeaderMode::Authenticated, {},
               QVariantMap{{QStringLiteral("user_id"), userId},
                           {QStringLiteral("user_type"), QStringLiteral("accountant")}});
}

QCoro::Task<QVariant> ApiService::disableAccountant2FA(const QString &userId)
{
    return raw("POST", fixed(QStringLiteral("/auth/two-factor/disable")), HeaderMode::Authenticated,
               {},
               QVariantMap{{QStringLiteral("user_id"), userId},
                           {QStringLiteral("user_type"), QStringLiteral("accountant")}});
}

// ---------------------------------------------------------------------------------------
// Accountant profile, devices, activity log

QCoro::Task<QVariant> ApiService::getAccountantProfile()
{
    return raw("GET", fixed(QStringLiteral("/accountant/profile")), HeaderMode::Authenticated);
}

// Written out instead of using raw, because raw does not pass on the HTTP status and this answer
// has to carry it.
QCoro::Task<QVariant> ApiService::getAccountantAllowedDevices()
{
    try {
        const QByteArray method = "GET";
        const QString path = QStringLiteral("/accountant/profile/devices");
        const Answer answer = co_await send(method, path, HeaderMode::Authenticated);
        QVariant reply = answer.json();
        // Only an object has room for the extra key. A reply of another shape is returned without
        // the status, so a caller must not count on finding it.
        if (reply.typeId() == QMetaType::QVariantMap) {
            QVariantMap map = reply.toMap();
            map.insert(QStringLiteral("_http_status"), static_cast<qlonglong>(answer.status));
            co_return map;
        }
        co_return reply;
    } catch (const std::exception &e) {
        co_return ServiceReply::networkErrorResponse(e);
    }
}

QCoro::Task<QVariant> ApiService::removeAccountantDevice(const QString &deviceId)
{
    // The function captures its own copy of the identifier and does not depend on the caller's
    // string. An empty identifier is refused by seg, so no DELETE goes to the bare "devices/"
    // path.
    return raw(
        "DELETE",
        [deviceId] { return QStringLiteral("/accountant/profile/devices/") + seg(deviceId); },
        HeaderMode::Authenticated);
}

QCoro::Task<QVariant> ApiService::updateAccountantDeviceName(const QString &deviceId,
                                                             const QString &name)
{
    // The identifier belongs in the path and the new name in the body, so the name needs no
    // encoding for a URL and may hold characters such as "/".
    return raw(
        "PATCH",
        [deviceId] { return QStringLiteral("/accountant/profile/devices/") + seg(deviceId); },
        HeaderMode::Authenticated, {}, QVariantMap{{QStringLiteral("device_name"), name}});
}

QCoro::Task<QVariant> ApiService::updateAccountantTomanReceiptScale(qlonglong scale)
{
    return raw("PUT", fixed(QStringLiteral("/accountant/profile/receipt-settings")),
               HeaderMode::Authenticated, {},
               QVariantMap{{QStringLiteral("toman_receipt_scale"), scale}});
}

// The last argument names the key whose object must keep its order. Decoded into a plain
// QVariantMap, its entries would come out sorted by key.
QCoro::Task<QVariantMap> ApiService::getAccountantAuditEventTypes()
{
    // The filter chips follow the service's order of the types.
    return forward("GET", fixed(QStringLiteral("/accountant/audit-logs/event-types")),
                   HeaderMode::Authenticated, {}, std::nullopt, {QStringLiteral("event_types")});
}

QCoro::Task<QVariantMap> ApiService::getAccountantAuditLogStats()
{
    return forward("GET", fixed(QStringLiteral("/accountant/audit-logs/stats")),
                   HeaderMode::Authenticated);
}

QCoro::Task<QVariantMap> ApiService::getAccountantAuditLogs(int page, const QString &eventType)
{
    // Page 3 without a filter gives "page=3&limit=20"; with the type "login" it becomes
    // "page=3&limit=20&event_type=login". The page size is fixed here, so a page count worked out
    // elsewhere has to use 20 too.
    Query query{{QStringLiteral("page"), QString::number(page)},
                {QStringLiteral("limit"), QStringLiteral("20")}};
    // An empty type means no filter. The parameter is then left out, not sent with an empty value.
    if (!eventType.isEmpty())
        query.append({QStringLiteral("event_type"), eventType});
    // An entry's changes are listed in the service's order.
    return forward("GET", fixed(QStringLiteral("/accountant/audit-logs")),
                   HeaderMode::Authenticated, query, std::nullopt,
                   {QStringLiteral("old_values"), QStringLiteral("new_values")});
}

// The device is named by its record id in the path. approveCurrentAccountantDevice instead sends
// the identifier of this device in the body, so the two ids must not be mixed up.
QCoro::Task<QVariantMap> ApiService::approveAccountantDevice(const QString &deviceRecordId)
{
    return forward(
        "POST",
        [deviceRecordId] {
            return QStringLiteral("/accountant/profile/devices/") + seg(deviceRecordId) +
                   QStringLiteral("/approve");
        },
        HeaderMode::Authenticated);
}

QCoro::Task<QVariantMap> ApiService::approveCurrentAccountantDevice()
{
    QString deviceId;
    // The identifier is fetched before forward is called, outside the reach of its try block, so a
    // failure here needs its own handler to become the failure map.
    try {
        deviceId = co_await DeviceIdentityService::getDeviceId();
    } catch (const std::exception &e) {
        co_return ServiceReply::networkErrorResponse(e);
    }
    QVariantMap body;
    body.insert(QStringLiteral("device_id"), deviceId);
    body.insert(QStringLiteral("device_name"), DeviceIdentityService::deviceName());
    const QByteArray method = "POST";
    const PathFn path = fixed(QStringLiteral("/accountant/profile/devices/approve-current"));
    const std::optional<QVariant> payload = QVariant(body);
    // This function is a coroutine, so the task of forward has to be awaited: co_return needs the
    // finished map, not the task.
    co_return co_await forward(method, path, HeaderMode::Authenticated, {}, payload);
}

QCoro::Task<QVariantMap> ApiService::updateAccountantPassword(const QString &currentPassword,
                                                              const QString &newPassword)
{
    // Both passwords go out exactly as given. Spaces at the ends count here, whereas
    // resetClientPassword trims the new password.
    return forward("POST", fixed(QStringLiteral("/accountant/change-password")),
                   HeaderMode::Authenticated, {},
                   QVariantMap{{QStringLiteral("current_password"), currentPassword},
                               {QStringLiteral("new_password"), newPassword}});
}

QCoro::Task<QVariantMap> ApiService::updateAccountantProfile(const QVariantMap &profile)
{
    // The profile's six fields go out in the profile form's order; keys beyond them follow.
    static const QStringList order = {
        QStringLiteral("full_name"), QStringLiteral("father_name"), QStringLiteral("national_id"),
        QStringLiteral("shop_name"), QStringLiteral("address"),     QStringLiteral("province")};
    // Works like the body of accountantRegister: take empties the copy key by key, and what
    // remains follows in sorted order. A profile with province, shop_name and "email" goes out as
    // shop_name, province, email. A phone number is not among the ordered keys and would be sent
    // last, without conversion of its digits.
    QVariantMap rest = profile;
    JsonCodec::OrderedObject body;
    for (const QString &key : order) {
        if (rest.contains(key))
            body.entries.append({key, rest.take(key)});
    }
    for (auto it = rest.cbegin(); it != rest.cend(); ++it)
        body.entries.append({it.key(), it.value()});
    return forward("PUT", fixed(QStringLiteral("/accountant/profile")), HeaderMode::Authenticated,
                   {}, QVariant::fromValue(body));
}

// The code is trimmed, so " 123456 " pasted with spaces is sent as "123456"; the password is not.
// An empty code is sent as an empty text, and the key is not left out.
QCoro::Task<QVariantMap> ApiService::reauthenticateQuorvelLock(const QString &password,
                                                               const QString &twoFactorCode)
{
    return forward("POST", fixed(QStringLiteral("/accountant/app-lock/reauth")),
                   HeaderMode::Authenticated, {},
                   QVariantMap{{QStringLiteral("password"), password},
                               {QStringLiteral("two_factor_token"), twoFactorCode.trimmed()}});
}

// ---------------------------------------------------------------------------------------
// Sessions

QCoro::Task<SessionStatsResponse> ApiService::getSessionStats()
{
    try {
        const QByteArray method = "GET";
        const QString path = QStringLiteral("/accountant/sessions/stats");
        const Answer answer = co_await send(method, path, HeaderMode::Authenticated);
        // Another status falls through to the end of the function, as does an exception. The
        // caller then gets a default record, with no text that tells the reason.
        if (answer.status == 200)
            co_return SessionStatsResponse::fromJson(answer.object());
    } catch (const std::exception &) {
    }
    co_return SessionStatsResponse{};
}

QCoro::Task<SessionResponse> ApiService::getAccountantSessions()
{
    try {
        const QByteArray method = "GET";
        const QString path = QStringLiteral("/accountant/sessions");
        const Answer answer = co_await send(method, path, HeaderMode::Authenticated);
        // The body of an error answer is not read. The caller gets the fixed text and an empty
        // third member, so it can read the record without a special case.
        if (answer.status != 200)
            co_return SessionResponse{false, QStringLiteral("خطا در دریافت sessions"), {}};
        co_return SessionResponse::fromJson(answer.object());
    } catch (const std::exception &e) {
        co_return SessionResponse{
            false, ServiceReply::friendlyNetworkMessage(QString::fromUtf8(e.what())), {}};
    }
}

// An empty id makes seg throw inside the try of sessionLogout. The answer is then a failed record
// and no request is sent, so no path with an empty segment can arise.
QCoro::Task<LogoutResponse> ApiService::logoutSession(const QString &sessionId)
{
    return sessionLogout(
        [sessionId] {
            return QStringLiteral("/accountant/sessions/") + seg(sessionId) +
                   QStringLiteral("/logout");
        },
        QStringLiteral("خطا در logout session"));
}

// No session id is sent. What the service has to go by is the authenticated headers, that is the
// token and the device identifier.
QCoro::Task<LogoutResponse> ApiService::logoutOtherSessions()
{
    return sessionLogout(fixed(QStringLiteral("/accountant/sessions/logout-others")),
                         QStringLiteral("خطا در logout sessions دیگر"));
}

// ---------------------------------------------------------------------------------------
// Clients: portal, password reset, lifecycle

QCoro::Task<QVariantMap> ApiService::getClientDashboard()
{
    return status200("GET", fixed(QStringLiteral("/dashboard/client")));
}

QCoro::Task<QVariantMap> ApiService::getClientTransactions()
{
    return status200("GET", fixed(QStringLiteral("/transactions/client/my-transactions")));
}

QCoro::Task<QVariantMap> ApiService::getClientTransactionNotifications()
{
    // Page and limit are constants: this call asks for the first page of 20, and callers have no
    // parameter for a later one.
    return status200(
        "GET", fixed(QStringLiteral("/transaction-notifications/client/transaction-notifications")),
        {{QStringLiteral("page"), QStringLiteral("1")},
         {QStringLiteral("limit"), QStringLiteral("20")}});
}

QCoro::Task<QVariantMap>
ApiService::markTransactionNotificationAsRead(const QString &notificationId)
{
    // The id stands in the middle of the path, so its encoding matters: "7/8" becomes "7%2F8" and
    // the closing "/read" still follows as a segment of its own.
    return status200("POST", [notificationId] {
        return QStringLiteral("/transaction-notifications/client/transaction-notifications/") +
               seg(notificationId) + QStringLiteral("/read");
    });
}

QCoro::Task<QVariantMap> ApiService::resetClientPassword(const QString &clientId,
                                                         const std::optional<QString> &newPassword,
                                                         bool useRandomPassword)
{
    QVariantMap body{{QStringLiteral("use_random_password"), useRandomPassword}};
    // "mode" is added for a random password only. Otherwise the key is absent, not sent with
    // another value.
    if (useRandomPassword)
        body.insert(QStringLiteral("mode"), QStringLiteral("random"));
    // A blank password counts as none and is left out. With useRandomPassword false and " ab " the
    // body is use_random_password false and new_password "ab". This test does not depend on the
    // flag, so a password given together with a random reset is sent too; callers choose one of
    // the two.
    if (newPassword && !newPassword->trimmed().isEmpty())
        body.insert(QStringLiteral("new_password"), newPassword->trimmed());
    return forward(
        "POST",
        [clientId] {
            return QStringLiteral("/clients/") + seg(clientId) + QStringLiteral("/reset-password");
        },
        HeaderMode::Authenticated, {}, body);
}

QCoro::Task<QVariantMap> ApiService::getClientArchive()
{
    // A period's balances are listed in the service's order.
    return forward("GET", fixed(QStringLiteral("/client-lifecycle/archive")),
                   HeaderMode::Authenticated, {}, std::nullopt,
                   {QStringLiteral("closing_balances")});
}

// The balances are decoded in the service's order, as in getClientArchive, but under the key
// "balances" instead of "closing_balances". A page that reads both answers must use the right key
// for each.
QCoro::Task<QVariantMap> ApiService::getClientArchivePreflight(const QString &clientId)
{
    return forward(
        "GET",
        [clientId] {
            return QStringLiteral("/client-lifecycle/") + seg(clientId) +
                   QStringLiteral("/preflight");
        },
        HeaderMode::Authenticated, {}, std::nullopt, {QStringLiteral("balances")});
}

QCoro::Task<QVariantMap>
ApiService::mutateClientLifecycle(const QString &clientId, const QString &action,
                                  const QString &commandId, qlonglong expectedRevision,
                                  const QString &periodId, const QString &reason)
{
    // Both values come from the caller and are sent unchanged. No command id is made here, so a
    // caller that repeats a command decides whether it keeps the same id.
    QVariantMap body{{QStringLiteral("command_id"), commandId},
                     {QStringLiteral("expected_revision"), expectedRevision}};
    // A reason of nothing but spaces is left out, so the service does not receive an empty one.
    if (!reason.trimmed().isEmpty())
        body.insert(QStringLiteral("reason"), reason.trimmed());
    return forward(
        "POST",
        [clientId, action, periodId] {
            // The action is compared with the known names before it becomes part of the path,
            // which is why it needs no encoding. For client "42", "close" gives
            // "/client-lifecycle/42/close", and "restore-period" with period "7" gives
            // "/client-lifecycle/42/periods/7/restore". The period id is ignored for the other
            // actions. An unknown action, or "restore-period" with an empty period id, throws
            // inside the try of forward, so the caller gets the failure map and nothing is sent.
            QString tail;
            if (action == QLatin1String("archive-period") || action == QLatin1String("close") ||
                action == QLatin1String("restore"))
                tail = action;
            else if (action == QLatin1String("restore-period"))
                tail = QStringLiteral("periods/") + seg(periodId) + QStringLiteral("/restore");
            else
                throw std::invalid_argument("Unsupported client lifecycle action.");
            return QStringLiteral("/client-lifecycle/") + seg(clientId) + QLatin1Char('/') + tail;
        },
        HeaderMode::Authenticated, {}, body);
}

// Asks for the grant that purgeClientAccount has to send, so this call comes first. Password, code
// and typed client name go out as given: the code is not trimmed as in reauthenticateQuorvelLock,
// so a caller that wants that must do it beforehand.
QCoro::Task<QVariantMap> ApiService::createClientPurgeGrant(const QString &clientId,
                                                            const QString &clientNameConfirmation,
                                                            qlonglong expectedRevision,
                                                            const QString &password,
                                                            const QString &twoFactorCode)
{
    return forward(
        "POST",
        [clientId] {
            return QStringLiteral("/client-lifecycle/") + seg(clientId) +
                   QStringLiteral("/purge-grant");
        },
        HeaderMode::Authenticated, {},
        QVariantMap{{QStringLiteral("password"), password},
                    {QStringLiteral("two_factor_token"), twoFactorCode},
                    {QStringLiteral("client_name_confirmation"), clientNameConfirmation},
                    {QStringLiteral("expected_revision"), expectedRevision}});
}

// The body carries the grant in place of the password and the code, which are not asked for again.
// The expected revision is sent here as well, so the caller has to supply it for both calls.
QCoro::Task<QVariantMap> ApiService::purgeClientAccount(const QString &clientId,
                                                        const QString &commandId,
                                                        qlonglong expectedRevision,
                                                        const QString &purgeGrant)
{
    return forward(
        "POST",
        [clientId] {
            return QStringLiteral("/client-lifecycle/") + seg(clientId) + QStringLiteral("/purge");
        },
        HeaderMode::Authenticated, {},
        QVariantMap{{QStringLiteral("purge_grant"), purgeGrant},
                    {QStringLiteral("command_id"), commandId},
                    {QStringLiteral("expected_revision"), expectedRevision}});
}
