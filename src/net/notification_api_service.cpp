/*
 * Calls the notification endpoints under /api/user and returns the outcome as a map, where a
 * failure is a map with success false and a message instead of an exception. Most calls pass a
 * path builder and a failure text to status200, which sends through request and decodes the body;
 * markNotificationAsDelivered does this itself because it accepts any status. The two unread
 * counts are built on the list calls and reduce every failure to a number. Nothing is kept between
 * calls.
 */
#include "net/notification_api_service.h"

#include "config/app_config.h"
#include "net/api_service.h"
#include "net/http_transport.h"
#include "utils/json_codec.h"
#include "utils/service_reply.h"

#include <QSet>
#include <QUrl>

#include <functional>
#include <stdexcept>

namespace {

const QString kSuccess = QStringLiteral("success");
const QString kMessage = QStringLiteral("message");

// Gives local failures the same success field that the counts test in service answers. A decoded
// service answer is passed on unchanged, so its success value is the service's own.
QVariantMap failure(const QString &message)
{
    return {{kSuccess, false}, {kMessage, message}};
}

// One request; throws on transport failures and on a body that is not a JSON object.
struct Reply
{
    int status = 0;
    QByteArray body;
    // Decodes on demand, so a caller can judge the status first and an HTML error page is never
    // parsed. Valid JSON that is not an object, such as a list, throws too.
    QVariantMap object() const
    {
        const QVariant v = JsonCodec::decode(body);
        if (v.typeId() != QMetaType::QVariantMap)
            throw std::invalid_argument("FormatException: the answer is not a JSON object");
        return v.toMap();
    }
};

// Takes its parameters by value because the coroutine outlives the caller's temporaries while it
// is suspended.
QCoro::Task<Reply> request(QByteArray method, QString pathAndQuery)
{
    const QMap<QString, QString> headers = co_await NotificationApiService::headers();
    // StrictMode does not repair bad characters, so pathAndQuery must arrive already encoded.
    const QUrl url(AppConfig::apiHost() + QStringLiteral("/api/user") + pathAndQuery,
                   QUrl::StrictMode);
    std::optional<QByteArray> noBody;
    // send takes method, url and headers by reference; they stay valid because they live in this
    // coroutine's frame until the answer is in. POST calls also go out without a body, under the
    // transport's default time-outs and size bound.
    auto send = HttpTransport::send(method, url, headers, noBody);
    const HttpResponse r = co_await send;
    co_return Reply{r.status, r.body};
}

// Status 200 with a JSON object is the answer; another status gives failureText(status).
QCoro::Task<QVariantMap> status200(QByteArray method, std::function<QString()> path,
                                   std::function<QString(int)> failureText)
{
    try {
        // The path is built inside the try, so an exception thrown while building it becomes a
        // failure map as well.
        const QString p = path();
        auto call = request(method, p);
        const Reply r = co_await call;
        // Tested before the body is decoded, so a 500 with an unreadable body still gets its
        // status text. Other 2xx answers, such as 204, count as failures.
        if (r.status != 200)
            co_return failure(failureText(r.status));
        co_return r.object();
    } catch (const std::exception &) {
        // A 200 whose body is not a JSON object ends here too, and so reads as a connection
        // failure.
        co_return failure(NotificationApiService::connectionFailureMessage());
    }
}

QString listQuery(int page, int limit, bool unreadOnly)
{
    QString q = QStringLiteral("?page=%1&limit=%2").arg(page).arg(limit);
    if (unreadOnly)
        q += QStringLiteral("&unread_only=true");
    return q;
}

// A missing or differently typed level converts to an empty map or list, so a malformed answer
// counts as no notifications rather than throwing.
QVariantList listOf(const QVariantMap &answer)
{
    return answer.value(QStringLiteral("data")).toMap().value(QStringLiteral("notifications")).toList();
}

QString idText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    // Makes a numeric id read the same whether it was decoded as an integer or a double: 42.0
    // gives "42". Seventeen digits keep long whole numbers out of exponent form, so equal ids
    // match in getUnreadCount's set.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

} // namespace

// Ends with a colon and a space because the list calls append the HTTP status to it.
QString NotificationApiService::listFailurePrefix()
{
    return QStringLiteral("خطا در دریافت اعلان\u200Cها. کد: ");
}
QString NotificationApiService::pinnedFailureMessage()
{
    return QStringLiteral("خطا در دریافت اعلان\u200Cهای مهم");
}
QString NotificationApiService::readFailureMessage()
{
    return QStringLiteral("خطا در بروزرسانی وضعیت اعلان");
}
QString NotificationApiService::connectionFailureMessage()
{
    return QStringLiteral("خطا در اتصال به سرور");
}

QCoro::Task<QMap<QString, QString>> NotificationApiService::headers()
{
    QMap<QString, QString> h = co_await ApiService::authenticatedHeaders();
    // insert replaces a value already stored under exactly this key, so these two win over what
    // authenticatedHeaders supplied.
    h.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json; charset=UTF-8"));
    h.insert(QStringLiteral("Accept"), QStringLiteral("application/json"));
    co_return h;
}

QCoro::Task<QVariantMap> NotificationApiService::getAccountantNotifications(bool unreadOnly,
                                                                           int page, int limit)
{
    const QString path =
        QStringLiteral("/accountant/notifications") + listQuery(page, limit, unreadOnly);
    // The lambda holds its own copy of path, since status200 may run it after this function has
    // returned.
    return status200("GET", [path] { return path; },
                     [](int s) { return listFailurePrefix() + QString::number(s); });
}

QCoro::Task<QVariantMap> NotificationApiService::getClientNotifications(bool unreadOnly, int page,
                                                                       int limit)
{
    const QString path =
        QStringLiteral("/client/notifications") + listQuery(page, limit, unreadOnly);
    return status200("GET", [path] { return path; },
                     [](int s) { return listFailurePrefix() + QString::number(s); });
}

QCoro::Task<QVariantMap> NotificationApiService::getPinnedNotifications()
{
    return status200("GET", [] { return QStringLiteral("/accountant/notifications/pinned"); },
                     [](int) { return pinnedFailureMessage(); });
}

QCoro::Task<QVariantMap> NotificationApiService::getClientPinnedNotifications()
{
    return status200("GET", [] { return QStringLiteral("/client/notifications/pinned"); },
                     [](int) { return pinnedFailureMessage(); });
}

QCoro::Task<QVariantMap> NotificationApiService::markAsRead(QString id)
{
    // pathSegment runs within the lambda, and so under status200's try, not in the caller.
    return status200("POST",
                     [id] {
                         return QStringLiteral("/accountant/notifications/") +
                                ApiService::pathSegment(id) + QStringLiteral("/read");
                     },
                     [](int) { return readFailureMessage(); });
}

QCoro::Task<QVariantMap> NotificationApiService::markClientNotificationAsRead(QString id)
{
    return status200("POST",
                     [id] {
                         return QStringLiteral("/client/notifications/") +
                                ApiService::pathSegment(id) + QStringLiteral("/read");
                     },
                     [](int) { return readFailureMessage(); });
}

QCoro::Task<QVariantMap> NotificationApiService::markNotificationAsDelivered(QString id)
{
    try {
        const QString path = QStringLiteral("/notifications/") + ApiService::pathSegment(id) +
                             QStringLiteral("/delivered");
        auto call = request("POST", path);
        const Reply r = co_await call;
        // The status is not checked: a 404 carrying a JSON object is returned as it stands, and
        // the caller must look at its fields. The failure text below carries the exception's own
        // words, unlike the fixed message of status200.
        co_return r.object();
    } catch (const std::exception &e) {
        co_return failure(QStringLiteral("Network Error: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<int> NotificationApiService::getUnreadCount()
{
    try {
        // Collects ids in a set because a pinned unread notification can appear in both lists.
        // With unread 1, 2, 3 and pinned 3, 4 unread plus 5 read, the set is {1, 2, 3, 4} and the
        // count 4.
        QSet<QString> ids;
        auto unreadCall = getAccountantNotifications(true, 1, 20);
        const QVariantMap unread = co_await unreadCall;
        // A failed list is skipped, so the count then rests on the other call alone.
        if (ServiceReply::isTrue(unread.value(kSuccess))) {
            for (const QVariant &item : listOf(unread)) {
                const QString id = idText(item.toMap().value(QStringLiteral("id")));
                if (!id.isEmpty())
                    ids.insert(id);
            }
        }
        auto pinnedCall = getPinnedNotifications();
        const QVariantMap pinned = co_await pinnedCall;
        if (ServiceReply::isTrue(pinned.value(kSuccess))) {
            for (const QVariant &item : listOf(pinned)) {
                const QVariantMap n = item.toMap();
                const QString id = idText(n.value(QStringLiteral("id")));
                // The pinned list is not requested as unread only, so read items are filtered
                // here; either a true is_read or a non-empty read_at marks one as read. Items
                // without an id cannot be matched and are left out.
                if (id.isEmpty() || ServiceReply::isTrue(n.value(QStringLiteral("is_read"))) ||
                    !idText(n.value(QStringLiteral("read_at"))).isEmpty())
                    continue;
                ids.insert(id);
            }
        }
        co_return int(ids.size());
    } catch (...) {
        // Zero therefore means either nothing unread or a failure; callers cannot tell which.
        co_return 0;
    }
}

QCoro::Task<int> NotificationApiService::getClientUnreadCount()
{
    try {
        auto call = getClientNotifications(true, 1, 20);
        const QVariantMap answer = co_await call;
        if (!ServiceReply::isTrue(answer.value(kSuccess)))
            co_return 0;
        // Counts the entries of the one page requested, with a limit of 20, without checking ids
        // or consulting the pinned list.
        co_return int(listOf(answer).size());
    } catch (...) {
        co_return 0;
    }
}
