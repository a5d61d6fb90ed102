/*
 * Sends the admin console's requests to the service under AppConfig::adminApiBase() and turns each
 * outcome into a Reply. A public operation builds a Request, choosing method, path, body,
 * credentials and a Kind, and hands it to perform, the one coroutine here that talks to
 * HttpTransport. The Kind decides how a bad status, an unreadable answer or an exception is
 * worded, so a std::exception becomes a failure map instead of reaching the caller. getHeaders
 * supplies the stored token and removes one that isUsable refuses. The operations keep no state of
 * their own between calls; what they share is the token in AdminTokenStore.
 */
#include "admin/services/admin_api_service.h"

#include "admin/services/admin_session_events.h"
#include "admin/services/admin_token_store.h"
#include "config/app_config.h"
#include "net/api_service.h"
#include "net/http_transport.h"
#include "utils/json_codec.h"
#include "utils/json_ordered_object.h"

#include <QSet>
#include <QUrl>

#include <functional>
#include <optional>
#include <stdexcept>

namespace admin {

namespace {

const QString kSuccess = QStringLiteral("success");
const QString kMessage = QStringLiteral("message");
const QString kNetworkError = QStringLiteral("Network Error: ");

// How an outcome becomes a Reply. Apart from a 401 on the stored token, A and A2 ignore the
// status: a 422 carrying a JSON object reaches the caller as sent, so the caller has to read
// success itself. They differ only in the text of a local failure, fixed for A and "Network Error:
// " plus the cause for A2. B accepts status 200 alone. C insists on an object and forces success
// to false outside 200 to 299.
enum class Kind { A, A2, B, C };
// Where the bearer token comes from: Stored asks getHeaders, None sends no Authorization header,
// Interim uses Request::interimToken. Only Stored treats a 401 as the end of the session; for the
// other two it is an ordinary answer, left to the Kind.
enum class Auth { Stored, None, Interim };

// Describes one request before anything is sent. The defaults fit a call with the stored token and
// no body; fixedPath and idPath fill in method, path, kind and failure, and an operation sets the
// other fields when it needs them.
struct Request
{
    QByteArray method;
    std::function<QString()> path; // may throw for an id that cannot be a segment
    // Left unset, no payload is passed to the transport at all; an empty map would still be
    // encoded and sent as a body.
    std::optional<QVariant> body; // a map, or an ordered object
    Kind kind = Kind::A;
    QString failure;       // A and C: the fixed text; B: the prefix of the status
    // Has to be set along with Kind::B, because neither fixedPath nor idPath fills it; left empty,
    // the message would be the bare cause with nothing to introduce it.
    QString networkPrefix; // B only
    Auth auth = Auth::Stored;
    // Read only when auth is Interim, so the two are set together; with Stored or None a value
    // here has no effect.
    QString interimToken;
    QSet<QString> orderedKeys; // objects under these keys keep the service's key order
    int timeoutMs = HttpTransport::DefaultTimeoutMs;
};

// The one shape of a failure made here, success false plus a message, so callers can test the same
// key whether the request was never sent, got no answer or got an unreadable one.
QVariantMap failureMap(const QString &message)
{
    return {{kSuccess, false}, {kMessage, message}};
}

// Throws for an id that cannot be a single path segment, so it is called where perform can catch
// the exception; see idPath.
QString seg(const QString &id)
{
    return ApiService::pathSegment(id);
}

// Encodes everything except letters, digits and the marks - . _ ~ as UTF-8 percent escapes, so a
// typed value cannot end its own query parameter or start another: "a&b" becomes "a%26b". Being
// pure ASCII afterwards, the bytes convert through Latin-1 without loss.
QString enc(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The failure map of an operation for a failure whose own text is `text`.
QVariantMap failureOf(const Request &r, const QString &text)
{
    // For the text "timed out", A2 gives "Network Error: timed out", B gives its networkPrefix
    // followed by the same words, and A and C drop the cause and show their fixed text. There is
    // no default label, so a compiler that checks enum switches can point here when a Kind is
    // added.
    switch (r.kind) {
    case Kind::A2:
        return failureMap(kNetworkError + text);
    case Kind::B:
        return failureMap(r.networkPrefix + text);
    case Kind::A:
    case Kind::C:
        break;
    }
    return failureMap(r.failure);
}

// Runs a request from headers to Reply. The Request is taken by value because the coroutine
// outlives the operation that built it: a reference would dangle at the first suspension, once
// that operation had returned its task. The order is headers, path, payload, send, the 401 check,
// decoding, the Kind's own rules, then the plain object.
QCoro::Task<AdminApiService::Reply> perform(Request r)
{
    try {
        QMap<QString, QString> headers;
        if (r.auth == Auth::Stored) {
            auto made = AdminApiService::getHeaders();
            headers = co_await made;
        } else {
            // The token store is neither read nor cleaned on this branch, so a sign-in step works
            // whatever an earlier session left there.
            headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
            if (r.auth == Auth::Interim)
                headers.insert(QStringLiteral("Authorization"),
                               QStringLiteral("Bearer ") + r.interimToken);
        }
        // The path is built only now, inside the try, so an id that cannot be a segment ends as
        // the operation's failure map and nothing is sent.
        const QString path = r.path();
        // Strict parsing refuses a malformed address, where the tolerant mode would try to repair
        // it and might send the request to a different path from the one built above.
        const QUrl url(AppConfig::adminApiBase() + path, QUrl::StrictMode);
        if (!url.isValid())
            throw std::invalid_argument("ArgumentError: not a valid address");
        // Stays empty for a request without a body, which covers the GETs and also bare POSTs,
        // PUTs and DELETEs such as sendNotification.
        std::optional<QByteArray> payload;
        if (r.body)
            payload = JsonCodec::encode(*r.body);
        auto send = HttpTransport::send(r.method, url, headers, payload, r.timeoutMs);
        const HttpResponse response = co_await send;
        // The stored token was refused: the session is over on the service (ended elsewhere,
        // expired or revoked), whichever request noticed it first.
        // The page that asked says what the sign-in says, never the service's own words.
        if (r.auth == Auth::Stored && response.status == 401) {
            // This comes before decoding and before the Kind is looked at, so a 401 with an empty
            // or non-JSON body gives the same notice. The event goes out as well as the returned
            // map: one tells the application that the session ended, the other answers the page
            // that is waiting.
            AdminSessionEvents::instance().report(AdminSessionEvents::kExpiredNotice);
            co_return failureMap(AdminSessionEvents::kExpiredNotice);
        }

        bool decoded = false;
        // Failure to parse comes back through the flag, not as an exception, because C and B want
        // to judge the answer before unreadable JSON is treated as an error.
        const QVariant value = JsonCodec::tryDecode(response.body, &decoded, r.orderedKeys);
        // Kept apart from decoded because valid JSON need not be an object: the body [1,2] sets
        // decoded but not isObject.
        const bool isObject = decoded && value.typeId() == QMetaType::QVariantMap;
        switch (r.kind) {
        case Kind::A:
        case Kind::A2:
            break;
        case Kind::B:
            // Only 200 passes, so a 201 or 204 is a failure too. The message is the prefix with
            // the number after it, for example "...: 503", and the body is not used even when it
            // holds a message.
            if (response.status != 200)
                co_return failureMap(r.failure + QString::number(response.status));
            break;
        case Kind::C:
            // The object test comes before the status test, so a gateway's 502 with an HTML page
            // gives kInvalidReply and not an attempt to read fields from it.
            if (!isObject)
                co_return failureMap(AdminApiService::kInvalidReply);
            if (response.status < 200 || response.status > 299) {
                QVariantMap refused = value.toMap();
                // Overwrites whatever the service put under success, so a refusal cannot pass as a
                // success. The other fields stay, which lets the page show the service's own
                // message.
                refused.insert(kSuccess, false);
                co_return refused;
            }
            break;
        }
        // Caught just below and worded by failureOf: an A2 operation shows "Network Error:
        // FormatException: the answer is not JSON", an A operation its fixed text. C never gets
        // this far without an object.
        if (!decoded)
            throw std::invalid_argument("FormatException: the answer is not JSON");
        // Reached by A, A2 and B for a list, a number or another bare JSON value. The Reply
        // carries both views: the value itself, and a failure map for callers that expect fields.
        if (!isObject) {
            // Passed on as sent; a caller that reads maps gets the failure it always got.
            co_return AdminApiService::Reply(
                value,
                failureOf(r, QStringLiteral("FormatException: the answer is not a JSON object")));
        }
        co_return value.toMap();
    } catch (const std::exception &e) {
        // Covers whatever derives from std::exception in the steps above, from reading the token
        // to decoding. Anything else thrown is not caught here and surfaces at the caller's
        // co_await.
        co_return failureOf(r, QString::fromUtf8(e.what()));
    }
}

// For a path known when the request is built, query string included. The text is used as it
// stands, so variable parts must already have gone through enc.
Request fixedPath(QByteArray method, QString path, Kind kind, QString failure = {})
{
    Request r;
    r.method = std::move(method);
    r.path = [path] { return path; };
    r.kind = kind;
    r.failure = std::move(failure);
    return r;
}

// For a path with an id in the middle or at the end: "/accountants/", the id and "/status" join
// into one path. An empty after leaves the id as the last segment.
Request idPath(QByteArray method, QString before, QString id, QString after, Kind kind,
               QString failure = {})
{
    Request r;
    r.method = std::move(method);
    // seg runs when perform calls this lambda, not here. The operations are plain functions that
    // return perform's task, so an exception thrown while building the Request would escape to the
    // caller directly instead of becoming a failure map.
    r.path = [before, id, after] { return before + seg(id) + after; };
    r.kind = kind;
    r.failure = std::move(failure);
    return r;
}

Request withBody(Request r, QVariantMap body)
{
    r.body = QVariant(std::move(body));
    return r;
}

// A body whose fields the console sends in a fixed order (a map would sort them): the named
// fields first, in that order; any other key follows.
Request withOrderedBody(Request r, const QVariantMap &fields, const QStringList &order)
{
    r.body = JsonCodec::inOrder(fields, order);
    return r;
}

// An announcement travels with its editor's fields in the editor's order.
Request withAnnouncementBody(Request r, const QVariantMap &fields)
{
    static const QStringList order = {QStringLiteral("title"),           QStringLiteral("message"),
                                      QStringLiteral("type"),            QStringLiteral("target_audience"),
                                      QStringLiteral("is_active"),       QStringLiteral("scheduled_for")};
    return withOrderedBody(std::move(r), fields, order);
}

// Starts the query string, so the path passed in must not have one yet and further filters are
// appended with "&". For "/audit", 2 and 20 the result is "/audit?page=2&limit=20". The page
// number is not range-checked.
QString pageQuery(const QString &path, int page, int limit)
{
    return path + QStringLiteral("?page=%1&limit=%2").arg(page).arg(limit);
}

// The user_type sent in the body of each two-factor request that has one; keeping it in one place
// means setup, verification and disabling cannot disagree.
QString twoFactorType()
{
    return QStringLiteral("admin");
}

} // namespace

// m_json copies the object before m_map moves it away. Members are initialised in the order the
// class declares them, not the order written here, so m_json has to stay declared ahead of m_map.
// A failure map also comes through here and so counts as an object.
AdminApiService::Reply::Reply(QVariantMap object)
    : m_json(object), m_map(std::move(object)), m_isObject(true)
{
}

// Holds any JSON value together with the map to show to callers that read fields. m_isObject looks
// at m_json after it has been filled, so it too must be declared after m_json.
AdminApiService::Reply::Reply(QVariant value, QVariantMap asMap)
    : m_json(std::move(value)), m_map(std::move(asMap)),
      m_isObject(m_json.typeId() == QMetaType::QVariantMap)
{
    // If the value is an object after all, its own fields win and asMap is discarded, so the two
    // views cannot contradict each other.
    if (m_isObject)
        m_map = m_json.toMap();
}

// Builds the headers for a request made with the stored token. An Authorization header is included
// in every case, even without a token; its value is then "Bearer " with nothing after it, and the
// service decides what to answer.
QCoro::Task<QMap<QString, QString>> AdminApiService::getHeaders()
{
    const std::optional<QString> stored = co_await AdminTokenStore::forRequest();
    const QString token = stored.value_or(QString());
    QMap<QString, QString> headers;
    headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    // A missing token and an empty one are treated alike and leave the store untouched; only a
    // token that exists but is unusable is removed.
    if (!token.isEmpty() && !AdminTokenStore::isUsable(token)) {
        // Awaited, so the removal has finished before the request goes out and the refused token
        // is not read again by the next one.
        co_await AdminTokenStore::remove();
        headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer "));
        co_return headers;
    }
    headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
    co_return headers;
}

// --- Session and accountants ----------------------------------------------------------------

QCoro::Task<AdminApiService::Reply> AdminApiService::adminLogin(QString username, QString password)
{
    // Sent without a token, so a 401 for a wrong password is not mistaken for an expired session:
    // the service's object reaches the sign-in page as it came.
    Request r = fixedPath("POST", QStringLiteral("/auth/login"), Kind::A2);
    r.auth = Auth::None;
    r.body = QVariantMap{{QStringLiteral("username"), username},
                         {QStringLiteral("password"), password}};
    return perform(std::move(r));
}

// The caller passes the token in, so the request does not depend on what the store holds by then.
// A 401 here raises no expiry notice either, which matters because the user is already leaving.
QCoro::Task<AdminApiService::Reply> AdminApiService::adminLogout(QString bearer)
{
    Request r = fixedPath("POST", QStringLiteral("/auth/logout"), Kind::A,
                          QStringLiteral("خطا در خروج از سیستم"));
    r.auth = Auth::Interim;
    r.interimToken = bearer;
    // Signing out never waits long: without an answer the local sign-out goes ahead.
    r.timeoutMs = kLogoutTimeoutMs;
    return perform(std::move(r));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::getDashboardStats()
{
    return perform(fixedPath("GET", QStringLiteral("/dashboard/stats"), Kind::A2));
}

// Ten entries a page. The search parameter is sent even when empty, while status and access_level
// are left out, so page 1 without filters asks for "/accountants?page=1&limit=10&search=".
QCoro::Task<AdminApiService::Reply>
AdminApiService::getAllAccountants(int page, QString search, QString status, QString accessLevel)
{
    QString path = pageQuery(QStringLiteral("/accountants"), page, 10) + QStringLiteral("&search=") +
                   enc(search);
    if (!status.isEmpty())
        path += QStringLiteral("&status=") + enc(status);
    if (!accessLevel.isEmpty())
        path += QStringLiteral("&access_level=") + enc(accessLevel);
    return perform(fixedPath("GET", path, Kind::A2));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::getAccountantDetails(QString id)
{
    return perform(idPath("GET", QStringLiteral("/accountants/"), id, {}, Kind::A2));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::updateAccountantStatus(QString id,
                                                                            QString status)
{
    // Kind::C, so a refusal keeps the service's explanation but always arrives with success false;
    // the fixed text appears only when an exception stops the request.
    return perform(withBody(idPath("PUT", QStringLiteral("/accountants/"), id,
                                   QStringLiteral("/status"), Kind::C,
                                   QStringLiteral("خطا در بروزرسانی وضعیت")),
                            {{QStringLiteral("status"), status}}));
}

QCoro::Task<AdminApiService::Reply>
AdminApiService::updateAccountantAccessLevel(QString id, QString accessLevel)
{
    return perform(withBody(idPath("PUT", QStringLiteral("/accountants/"), id,
                                   QStringLiteral("/access-level"), Kind::C,
                                   QStringLiteral("خطا در بروزرسانی سطح دسترسی")),
                            {{QStringLiteral("access_level"), accessLevel}}));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::resetAccountantPassword(QString id,
                                                                             QString newPassword)
{
    // Under A2 the status is not examined, so the caller learns of a refusal from the fields of
    // the returned object.
    return perform(withBody(idPath("POST", QStringLiteral("/accountants/"), id,
                                   QStringLiteral("/reset-password"), Kind::A2),
                            {{QStringLiteral("new_password"), newPassword}}));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::registerAccountant(QVariantMap fields)
{
    static const QStringList order = {
        QStringLiteral("full_name"), QStringLiteral("father_name"), QStringLiteral("national_id"),
        QStringLiteral("shop_name"), QStringLiteral("address"),     QStringLiteral("phone_number"),
        QStringLiteral("province"),  QStringLiteral("password")};
    return perform(withOrderedBody(
        fixedPath("POST", QStringLiteral("/accountants/register"), Kind::A2), fields, order));
}

QCoro::Task<AdminApiService::Reply>
AdminApiService::createRestrictionNotification(QVariantMap fields)
{
    static const QStringList order = {
        QStringLiteral("accountant_id"),    QStringLiteral("title"),
        QStringLiteral("message"),          QStringLiteral("restriction_type"),
        QStringLiteral("previous_value"),   QStringLiteral("new_value"),
        QStringLiteral("reason")};
    return perform(withOrderedBody(fixedPath("POST", QStringLiteral("/notifications/restriction"),
                                             Kind::A, QStringLiteral("خطا در ایجاد اعلان محدودیت")),
                                   fields, order));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::updatePassword(QString currentPassword,
                                                                    QString newPassword,
                                                                    QString confirmPassword)
{
    // Both entries of the new password are sent as given; they are not compared at this level.
    return perform(withBody(fixedPath("PUT", QStringLiteral("/auth/update-password"), Kind::A,
                                      QStringLiteral("خطا در بروزرسانی رمز عبور")),
                            {{QStringLiteral("current_password"), currentPassword},
                             {QStringLiteral("new_password"), newPassword},
                             {QStringLiteral("confirm_password"), confirmPassword}}));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::updateEmail(QString email)
{
    return perform(withBody(fixedPath("PUT", QStringLiteral("/auth/update-email"), Kind::A,
                                      QStringLiteral("خطا در بروزرسانی ایمیل")),
                            {{QStringLiteral("email"), email}}));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::updateUsername(QString username)
{
    return perform(withBody(fixedPath("PUT", QStringLiteral("/auth/update-username"), Kind::A,
                                      QStringLiteral("خطا در بروزرسانی نام کاربری")),
                            {{QStringLiteral("username"), username}}));
}

// --- Clients and notifications ---------------------------------------------------------------

QCoro::Task<AdminApiService::Reply> AdminApiService::getAllClients(QString accountantId, int page,
                                                                   QString search, QString sortBy)
{
    // The sort field goes into the address without enc, so only these four names are let through;
    // anything else, an empty string included, falls back to created_at.
    static const QStringList sorts = {QStringLiteral("created_at"), QStringLiteral("full_name"),
                                      QStringLiteral("transaction_count"), QStringLiteral("balance")};
    if (!sorts.contains(sortBy))
        sortBy = QStringLiteral("created_at");
    // Names read from A to Z while dates, counts and balances start with the largest. Sorting by
    // balance on page 1 gives "/clients?page=1&limit=20&sort_by=balance&sort_order=desc".
    const bool ascending = sortBy == QLatin1String("full_name");
    QString path = pageQuery(QStringLiteral("/clients"), page, 20) + QStringLiteral("&sort_by=") +
                   sortBy + QStringLiteral("&sort_order=") +
                   (ascending ? QStringLiteral("asc") : QStringLiteral("desc"));
    if (!search.isEmpty())
        path += QStringLiteral("&search=") + enc(search);
    if (!accountantId.isEmpty())
        path += QStringLiteral("&accountant_id=") + enc(accountantId);
    return perform(
        fixedPath("GET", path, Kind::A, QStringLiteral("خطا در دریافت لیست مشتریان")));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::getClientStats()
{
    return perform(fixedPath("GET", QStringLiteral("/clients/stats"), Kind::A,
                             QStringLiteral("خطا در دریافت آمار مشتریان")));
}

QCoro::Task<AdminApiService::Reply>
AdminApiService::getAllNotifications(bool activeOnly, QString audience, int page, QString type)
{
    QString path = pageQuery(QStringLiteral("/notifications"), page, 20);
    if (!type.isEmpty())
        path += QStringLiteral("&type=") + enc(type);
    if (!audience.isEmpty())
        path += QStringLiteral("&audience=") + enc(audience);
    // Sent only when true; for false the parameter is left out, not sent as false.
    if (activeOnly)
        path += QStringLiteral("&active_only=true");
    // Kind::B uses two texts: this one is followed by a status number, the networkPrefix set next
    // by the cause of an exception. Both end in a colon and a space for that reason.
    Request r = fixedPath("GET", path, Kind::B, QStringLiteral("خطا در دریافت اعلان\u200Cها: "));
    r.networkPrefix = QStringLiteral("خطای شبکه: ");
    return perform(std::move(r));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::getNotificationStats()
{
    return perform(fixedPath("GET", QStringLiteral("/notifications/stats"), Kind::A,
                             QStringLiteral("خطا در دریافت آمار اعلان\u200Cها")));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::getAdminSystemNotifications(int page,
                                                                                 QString type)
{
    QString path = pageQuery(QStringLiteral("/notifications/admin-notifications"), page, 20);
    if (!type.isEmpty())
        path += QStringLiteral("&type=") + enc(type);
    Request r = fixedPath("GET", path, Kind::B,
                          QStringLiteral("خطا در دریافت اعلان\u200Cهای سیستم: "));
    r.networkPrefix = QStringLiteral("خطای شبکه: ");
    return perform(std::move(r));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::getAdminSystemNotificationStats()
{
    return perform(fixedPath("GET", QStringLiteral("/notifications/admin-notifications/stats"),
                             Kind::A, QStringLiteral("خطا در دریافت آمار اعلان\u200Cهای سیستم")));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::markSystemNotificationAsRead(QString id)
{
    // Kind::B applies to this PUT as well: the service has to answer 200 with JSON, and a 204
    // without a body would be shown as a failure.
    Request r = idPath("PUT", QStringLiteral("/notifications/admin-notifications/"), id,
                       QStringLiteral("/read"), Kind::B,
                       QStringLiteral("خطا در علامت\u200Cگذاری اعلان: "));
    r.networkPrefix = QStringLiteral("خطا در برقراری ارتباط با سرور: ");
    return perform(std::move(r));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::createNotification(QVariantMap fields)
{
    return perform(withAnnouncementBody(fixedPath("POST", QStringLiteral("/notifications"),
                                                  Kind::A, QStringLiteral("خطا در ایجاد اعلان")),
                                        fields));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::updateNotification(QString id,
                                                                        QVariantMap fields)
{
    return perform(withAnnouncementBody(idPath("PUT", QStringLiteral("/notifications/"), id, {},
                                               Kind::A, QStringLiteral("خطا در بروزرسانی اعلان")),
                                        fields));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::sendNotification(QString id)
{
    return perform(idPath("POST", QStringLiteral("/notifications/"), id, QStringLiteral("/send"),
                          Kind::A, QStringLiteral("خطا در ارسال اعلان")));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::deleteNotification(QString id)
{
    return perform(idPath("DELETE", QStringLiteral("/notifications/"), id, {}, Kind::A,
                          QStringLiteral("خطا در حذف اعلان")));
}

// --- Security --------------------------------------------------------------------------------

QCoro::Task<AdminApiService::Reply> AdminApiService::getSecurityStats()
{
    return perform(fixedPath("GET", QStringLiteral("/security/stats"), Kind::A,
                             QStringLiteral("خطا در دریافت آمار امنیتی")));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::getSecurityEvents(int page, QString severity,
                                                                       QString resolved)
{
    QString path = pageQuery(QStringLiteral("/security/events"), page, 20);
    if (!severity.isEmpty())
        path += QStringLiteral("&severity=") + enc(severity);
    // A string and not a bool, so that there are three cases: empty asks for events whether
    // resolved or not, and any other value is passed on as the filter.
    if (!resolved.isEmpty())
        path += QStringLiteral("&resolved=") + enc(resolved);
    return perform(
        fixedPath("GET", path, Kind::A, QStringLiteral("خطا در دریافت رویدادهای امنیتی")));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::resolveSecurityEvent(QString id)
{
    return perform(idPath("PUT", QStringLiteral("/security/events/"), id,
                          QStringLiteral("/resolve"), Kind::A,
                          QStringLiteral("خطا در بروزرسانی رویداد امنیتی")));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::getAuditLogs(int page, QString actionType,
                                                                  QString tableName)
{
    QString path = pageQuery(QStringLiteral("/audit"), page, 20);
    if (!actionType.isEmpty())
        path += QStringLiteral("&action_type=") + enc(actionType);
    if (!tableName.isEmpty())
        path += QStringLiteral("&table_name=") + enc(tableName);
    Request r = fixedPath("GET", path, Kind::A, QStringLiteral("خطا در دریافت لاگ\u200Cهای حسابرسی"));
    // An entry's changes are listed in the service's order.
    r.orderedKeys = {QStringLiteral("old_values"), QStringLiteral("new_values")};
    return perform(std::move(r));
}

namespace {
// Lets a session call run with a token the caller holds in place of the stored one. With a bearer
// the store is not read and a 401 does not report an expired session; without one the request
// stays as built. A present but empty string still switches, and sends "Bearer " alone.
Request withBearer(Request r, const std::optional<QString> &bearer)
{
    if (bearer) {
        r.auth = Auth::Interim;
        r.interimToken = *bearer;
    }
    return r;
}
} // namespace

QCoro::Task<AdminApiService::Reply>
AdminApiService::getActiveSessions(std::optional<QString> bearer)
{
    // With a bearer, the list can be fetched for a token that is not in the store.
    return perform(withBearer(fixedPath("GET", QStringLiteral("/sessions/active"), Kind::A,
                                        QStringLiteral("خطا در دریافت سشن\u200Cهای فعال")),
                              bearer));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::getSessionHistory()
{
    // Always the first page of twenty; older sessions cannot be asked for through this call.
    return perform(fixedPath("GET", pageQuery(QStringLiteral("/sessions/history"), 1, 20),
                             Kind::A, QStringLiteral("خطا در دریافت تاریخچه سشن\u200Cها")));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::terminateSession(QString id,
                                                                      std::optional<QString> bearer)
{
    // Pass the same bearer as to getActiveSessions when the listed sessions came from a token
    // outside the store; otherwise this request would go out under the stored one.
    return perform(withBearer(idPath("POST", QStringLiteral("/sessions/"), id,
                                     QStringLiteral("/terminate"), Kind::A,
                                     QStringLiteral("خطا در پایان دادن به سشن")),
                              bearer));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::terminateAllSessions()
{
    return perform(fixedPath("POST", QStringLiteral("/sessions/terminate-all"), Kind::A,
                             QStringLiteral("خطا در پایان دادن به سشن\u200Cها")));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::getIpWhitelist()
{
    return perform(fixedPath("GET", QStringLiteral("/ip-whitelist"), Kind::A,
                             QStringLiteral("خطا در دریافت لیست IPهای مجاز")));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::addIpToWhitelist(QString ipAddress,
                                                                      QString description)
{
    // Neither the address nor the description is checked here; they travel in the body, so they
    // need no encoding by enc.
    return perform(withBody(fixedPath("POST", QStringLiteral("/ip-whitelist"), Kind::A,
                                      QStringLiteral("خطا در افزودن IP به لیست مجاز")),
                            {{QStringLiteral("ip_address"), ipAddress},
                             {QStringLiteral("description"), description}}));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::updateIpWhitelistStatus(QString id,
                                                                             bool isActive)
{
    // Only is_active is sent, as a JSON boolean; the address and description of the entry are not
    // part of this request.
    return perform(withBody(idPath("PUT", QStringLiteral("/ip-whitelist/"), id, {}, Kind::A,
                                   QStringLiteral("خطا در بروزرسانی وضعیت IP")),
                            {{QStringLiteral("is_active"), isActive}}));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::deleteIpFromWhitelist(QString id)
{
    return perform(idPath("DELETE", QStringLiteral("/ip-whitelist/"), id, {}, Kind::A,
                          QStringLiteral("خطا در حذف IP از لیست مجاز")));
}

// --- System and backups ----------------------------------------------------------------------

QCoro::Task<AdminApiService::Reply> AdminApiService::getSystemHealth()
{
    return perform(fixedPath("GET", QStringLiteral("/health"), Kind::A,
                             QStringLiteral("خطا در دریافت وضعیت سیستم")));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::getSystemInfo()
{
    return perform(fixedPath("GET", QStringLiteral("/health/info"), Kind::A,
                             QStringLiteral("خطا در دریافت اطلاعات سیستم")));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::getDatabaseMetrics()
{
    return perform(fixedPath("GET", QStringLiteral("/health/database"), Kind::A,
                             QStringLiteral("خطا در دریافت متریک\u200Cهای پایگاه داده")));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::getSystemSettings()
{
    return perform(fixedPath("GET", QStringLiteral("/system/settings"), Kind::A,
                             QStringLiteral("خطا در دریافت تنظیمات سیستم")));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::getSystemSettingsCategories()
{
    return perform(fixedPath("GET", QStringLiteral("/system/settings-categories"), Kind::A,
                             QStringLiteral("خطا در دریافت دسته\u200Cبندی\u200Cها")));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::updateSystemSetting(QString key, QString value)
{
    // The setting's key is a path segment, so one that cannot be a segment fails before anything
    // is sent. The value goes as a JSON string, even for settings that hold a number or a flag.
    return perform(withBody(idPath("PUT", QStringLiteral("/system/settings/"), key, {}, Kind::A,
                                   QStringLiteral("خطا در بروزرسانی تنظیمات")),
                            {{QStringLiteral("setting_value"), value}}));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::resetSystemSetting(QString key)
{
    return perform(idPath("POST", QStringLiteral("/system/settings/"), key,
                          QStringLiteral("/reset"), Kind::A,
                          QStringLiteral("خطا در بازنشانی تنظیمات")));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::getBackupStats()
{
    return perform(fixedPath("GET", QStringLiteral("/backup/stats"), Kind::A,
                             QStringLiteral("خطا در دریافت آمار پشتیبان\u200Cگیری")));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::getBackupHistory(int page, QString status)
{
    QString path = pageQuery(QStringLiteral("/backup"), page, 20);
    // An empty status asks for backups of every state.
    if (!status.isEmpty())
        path += QStringLiteral("&status=") + enc(status);
    return perform(fixedPath("GET", path, Kind::A,
                             QStringLiteral("خطا در دریافت تاریخچه پشتیبان\u200Cگیری")));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::createBackup(QString description)
{
    // The description is included even when empty, so the service always finds the field.
    return perform(withBody(fixedPath("POST", QStringLiteral("/backup/create"), Kind::A,
                                      QStringLiteral("خطا در ایجاد پشتیبان")),
                            {{QStringLiteral("description"), description}}));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::restoreBackup(QString id)
{
    // Runs with the default timeout, as adminLogout alone sets its own; a failure map therefore
    // says that no usable answer came, not that the service did nothing.
    return perform(idPath("POST", QStringLiteral("/backup/"), id, QStringLiteral("/restore"),
                          Kind::A, QStringLiteral("خطا در بازیابی پشتیبان")));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::deleteBackup(QString id)
{
    return perform(idPath("DELETE", QStringLiteral("/backup/"), id, {}, Kind::A,
                          QStringLiteral("خطا در حذف پشتیبان")));
}

// --- Two-factor sign-in ----------------------------------------------------------------------

QCoro::Task<AdminApiService::Reply> AdminApiService::get2FAStatus()
{
    return perform(fixedPath("GET", QStringLiteral("/auth/2fa-status"), Kind::A,
                             QStringLiteral("خطا در دریافت وضعیت احراز هویت دو مرحله\u200Cای")));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::setup2FA(QString userId, QString email)
{
    // Goes out with the stored token, so it needs a signed-in administrator, unlike
    // verify2FALogin, which comes before a session exists.
    return perform(withBody(
        fixedPath("POST", QStringLiteral("/auth/setup-2fa"), Kind::A,
                  QStringLiteral("خطا در راه\u200Cاندازی احراز هویت دو مرحله\u200Cای")),
        {{QStringLiteral("user_id"), userId},
         {QStringLiteral("user_type"), twoFactorType()},
         {QStringLiteral("email"), email}}));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::verify2FASetup(QString userId, QString token)
{
    return perform(withBody(
        fixedPath("POST", QStringLiteral("/auth/complete-2fa-setup"), Kind::A,
                  QStringLiteral("خطا در تأیید احراز هویت دو مرحله\u200Cای")),
        {{QStringLiteral("user_id"), userId},
         {QStringLiteral("user_type"), twoFactorType()},
         {QStringLiteral("token"), token}}));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::verify2FALogin(QString userId, QString token,
                                                                    QString twoFaToken)
{
    // The second step of signing in. The two-factor token is sent twice, in the body as
    // two_fa_token and as the bearer, while token carries the code that was entered.
    Request r = withBody(
        fixedPath("POST", QStringLiteral("/auth/verify-2fa"), Kind::A,
                  QStringLiteral("خطا در تأیید ورود با احراز هویت دو مرحله\u200Cای")),
        {{QStringLiteral("user_id"), userId},
         {QStringLiteral("user_type"), twoFactorType()},
         {QStringLiteral("token"), token},
         {QStringLiteral("two_fa_token"), twoFaToken}});
    // No session is stored yet at this step. Leaving auth at Stored would send the wrong bearer
    // and turn a 401 for a mistyped code into an expired-session notice.
    r.auth = Auth::Interim;
    r.interimToken = twoFaToken;
    return perform(std::move(r));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::regenerateBackupCodes(QString userId)
{
    return perform(withBody(fixedPath("POST", QStringLiteral("/auth/regenerate-backup-codes"),
                                      Kind::A, QStringLiteral("خطا در ایجاد کدهای پشتیبان جدید")),
                            {{QStringLiteral("user_id"), userId},
                             {QStringLiteral("user_type"), twoFactorType()}}));
}

QCoro::Task<AdminApiService::Reply> AdminApiService::disable2FA(QString userId)
{
    return perform(withBody(
        fixedPath("POST", QStringLiteral("/auth/disable-2fa"), Kind::A,
                  QStringLiteral("خطا در غیرفعال\u200Cسازی احراز هویت دو مرحله\u200Cای")),
        {{QStringLiteral("user_id"), userId}, {QStringLiteral("user_type"), twoFactorType()}}));
}

} // namespace admin
