// The notification endpoints of the test service: the accountants' and the clients' lists
// (paged, unread-only on request), their pinned notifications, read and delivered marks per
// account, and the client portal's transaction notifications with their read mark. Kept with
// the rest of the service's state, so the development service remembers marks across runs.
#include "support/fake_service.h"

#include "platform/clock.h"

#include <algorithm>

namespace {

const QString kSuccess = QStringLiteral("success");

// An invalid time becomes an empty string. A valid one is written in UTC with milliseconds, in one
// fixed-width form, so that newestFirst can order the stamps by comparing them as text.
QString iso(const QDateTime &t)
{
    return t.isValid() ? t.toUTC().toString(Qt::ISODateWithMs) : QString();
}

// The total is the number of rows that matched before paging, not the number in items, so a caller
// can tell that further pages exist.
FakeReply answer(const QVariantList &items, int page, int limit, int total)
{
    return FakeReply::json(QVariantMap{
        {kSuccess, true},
        {QStringLiteral("data"),
         QVariantMap{{QStringLiteral("notifications"), items},
                     {QStringLiteral("pagination"),
                      QVariantMap{{QStringLiteral("page"), page},
                                  {QStringLiteral("limit"), limit},
                                  {QStringLiteral("total"), total}}}}}});
}

FakeReply refusal(const QString &message, int status)
{
    return FakeReply::json(QVariantMap{{kSuccess, false}, {QStringLiteral("message"), message}},
                           status);
}

// Orders by descending created_at, comparing text, so rows that bring their own stamp must use the
// form iso() writes. Equal times fall back to the id, also as text, where "n9" comes before "n10".
// Two equal rows yield false, as std::sort requires of its comparison.
bool newestFirst(const QVariantMap &a, const QVariantMap &b)
{
    const QString ta = a.value(QStringLiteral("created_at")).toString();
    const QString tb = b.value(QStringLiteral("created_at")).toString();
    if (ta != tb)
        return ta > tb;
    return a.value(QStringLiteral("id")).toString() > b.value(QStringLiteral("id")).toString();
}

// Marks are kept per pair of notification and account, so one reader's mark leaves the
// notification unread for the others. For notification "n3" and account "a7" the key is "n3|a7".
QString markKey(const QString &id, const QString &account)
{
    return id + QLatin1Char('|') + account;
}

} // namespace

// The audience is matched against the role name in userNotificationsOf, so it has to be
// "accountant" or "client" to show up in a list. The returned id is what isNotificationRead and
// the read route expect.
QString FakeService::addNotification(const QString &audience, const QString &title,
                                     const QString &message, const QString &type, bool pinned,
                                     const QDateTime &createdAt)
{
    const QString id = QStringLiteral("n%1").arg(m_nextId++);
    // The row holds no read state, because that differs per account and lives in
    // m_notificationMarks. An invalid createdAt is replaced by the service clock's current time.
    m_notifications.append(QVariantMap{
        {QStringLiteral("id"), id},
        {QStringLiteral("audience"), audience},
        {QStringLiteral("title"), title},
        {QStringLiteral("message"), message},
        {QStringLiteral("type"), type},
        {QStringLiteral("is_active"), true},
        {QStringLiteral("is_pinned"), pinned},
        {QStringLiteral("created_at"),
         iso(createdAt.isValid() ? createdAt : Clock::instance().nowUtc())}});
    return id;
}

// The generated id and the clientId argument overwrite such keys in the given fields, while
// created_at and is_read are filled in only when absent. A test can therefore seed an old or
// already read notification. The "t" prefix keeps these ids apart from the "n" ids drawn from the
// same counter.
QString FakeService::addTransactionNotification(const QString &clientId,
                                                const QVariantMap &fields)
{
    QVariantMap stored = fields;
    const QString id = QStringLiteral("t%1").arg(m_nextId++);
    stored.insert(QStringLiteral("id"), id);
    stored.insert(QStringLiteral("client_id"), clientId);
    if (!stored.contains(QStringLiteral("created_at")))
        stored.insert(QStringLiteral("created_at"), iso(Clock::instance().nowUtc()));
    if (!stored.contains(QStringLiteral("is_read")))
        stored.insert(QStringLiteral("is_read"), false);
    m_transactionNotifications.append(stored);
    return id;
}

// Looks for the presence of a read_at mark, not its value. A pair without marks yields an empty
// map and so false, and the lookup adds no entry. Transaction notifications are not covered, since
// their flag sits on the row itself.
bool FakeService::isNotificationRead(const QString &notificationId,
                                     const QString &accountId) const
{
    return m_notificationMarks.value(markKey(notificationId, accountId))
        .contains(QStringLiteral("read_at"));
}

// Builds one account's view of a shared row by merging in that account's marks. The keys read_at
// and delivered_at are present even without a mark, then with an invalid value. The audience
// serves for routing inside the service and is taken out of the reply.
QVariantMap FakeService::notificationJson(const QVariantMap &stored,
                                          const QString &accountId) const
{
    QVariantMap json = stored;
    json.remove(QStringLiteral("audience"));
    const QVariantMap marks = m_notificationMarks.value(markKey(stored.value("id").toString(),
                                                                accountId));
    json.insert(QStringLiteral("is_read"), marks.contains(QStringLiteral("read_at")));
    json.insert(QStringLiteral("read_at"), marks.value(QStringLiteral("read_at")));
    json.insert(QStringLiteral("delivered_at"), marks.value(QStringLiteral("delivered_at")));
    return json;
}

// Joins the stored rows with those supplied by the announcements hook, if one is set. Both then
// pass through the same filters and marks, so a hook row needs an id, a created_at stamp and a
// true is_active; without the last it is dropped from the lists.
QList<QVariantMap> FakeService::userNotificationsOf(const QString &role) const
{
    QList<QVariantMap> found;
    for (const QVariantMap &n : m_notifications) {
        if (n.value(QStringLiteral("audience")).toString() == role)
            found << n;
    }
    if (m_announcementsFor)
        found << m_announcementsFor(role);
    return found;
}

void FakeService::installNotificationRoutes()
{
    // Splitting on the slash gives a leading empty segment, so "/api/user" becomes "", "api",
    // "user". The value standing at "{id}" reaches the handler as the first capture.
    auto add = [this](const QByteArray &method, const QString &pattern, Handler h) {
        m_builtIn.append(Route{method, pattern.split(QLatin1Char('/')), std::move(h)});
    };

    // The handlers outlive this loop, so they capture role and visible by value; a reference would
    // dangle after the iteration.
    for (const QString role : {QStringLiteral("accountant"), QStringLiteral("client")}) {
        const QString base = QStringLiteral("/api/user/") + role + QStringLiteral("/notifications");
        // Visible to the caller: active notifications of its audience.
        auto visible = [this, role](const FakeAccount &caller, bool pinnedOnly,
                                    bool unreadOnly) {
            QList<QVariantMap> found;
            for (const QVariantMap &n : userNotificationsOf(role)) {
                if (!n.value(QStringLiteral("is_active")).toBool())
                    continue;
                if (pinnedOnly && !n.value(QStringLiteral("is_pinned")).toBool())
                    continue;
                // The marks have to be merged before the unread test, because the stored row does
                // not say whether this caller has read it.
                const QVariantMap json = notificationJson(n, caller.id);
                if (unreadOnly && json.value(QStringLiteral("is_read")).toBool())
                    continue;
                found << json;
            }
            // Stored rows and announcements were simply appended one after the other, so the sort
            // is what puts them in one time order.
            std::sort(found.begin(), found.end(), newestFirst);
            return found;
        };
        add("GET", base, [this, role, visible](const RecordedRequest &r, const QStringList &) {
            const auto caller = authenticate(r, role);
            if (!caller)
                return unauthorized();
            // toInt gives 0 for missing or non-numeric text, so such a page becomes 1 and such a
            // limit becomes 20. Zero and negative values end the same way.
            const int page = qMax(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
            int limit = r.query.queryItemValue(QStringLiteral("limit")).toInt();
            if (limit <= 0)
                limit = 20;
            const bool unreadOnly =
                r.query.queryItemValue(QStringLiteral("unread_only")) == QLatin1String("true");
            const QList<QVariantMap> all = visible(*caller, false, unreadOnly);
            QVariantList items;
            // With 45 rows and a limit of 20, page 3 starts at index 40 and returns 5 rows; page 4
            // starts at 60 and returns none, still with total 45. The cast widens the product
            // before multiplying, so a large page number does not overflow int.
            for (qsizetype i = qsizetype(page - 1) * limit; i < all.size() && items.size() < limit;
                 ++i)
                items << all.at(i);
            return answer(items, page, limit, int(all.size()));
        });
        add("GET", base + QStringLiteral("/pinned"),
            [this, role, visible](const RecordedRequest &r, const QStringList &) {
                const auto caller = authenticate(r, role);
                if (!caller)
                    return unauthorized();
                QVariantList items;
                for (const QVariantMap &n : visible(*caller, true, false))
                    items << n;
                // Pinned notifications are not paged: the reply is page 1, with limit and total
                // both equal to the count.
                return answer(items, 1, int(items.size()), int(items.size()));
            });
        add("POST", base + QStringLiteral("/{id}/read"),
            [this, role](const RecordedRequest &r, const QStringList &captures) {
                const auto caller = authenticate(r, role);
                if (!caller)
                    return unauthorized();
                const QString id = captures.value(0);
                const QList<QVariantMap> own = userNotificationsOf(role);
                // The id is searched among the caller's own audience, so an id of the other
                // audience is answered with 404 like an unknown one. Inactive notifications still
                // count as known.
                const bool known =
                    std::any_of(own.cbegin(), own.cend(), [&](const QVariantMap &n) {
                        return n.value(QStringLiteral("id")).toString() == id;
                    });
                if (!known)
                    return refusal(QStringLiteral("Notification not found"), 404);
                // Lets a chosen id fail with 403. It is tested after the lookup, so an unknown id
                // gives 404 even when it is in this set.
                if (m_refusedReadMarks.contains(id))
                    return refusal(QStringLiteral("Notification cannot be marked"), 403);
                // The subscript creates a missing entry, which is why it comes after the refusals:
                // a refused request leaves no mark behind. A repeated read succeeds and keeps the
                // first read_at.
                QVariantMap &marks = m_notificationMarks[markKey(id, caller->id)];
                if (!marks.contains(QStringLiteral("read_at")))
                    marks.insert(QStringLiteral("read_at"), iso(Clock::instance().nowUtc()));
                return FakeReply::json(QVariantMap{{kSuccess, true}});
            });
    }

    // One path serves both audiences, so no role is passed to authenticate. Delivery is its own
    // key beside read_at, so reporting it does not make a notification read, and a repeat keeps
    // the first time.
    add("POST", QStringLiteral("/api/user/notifications/{id}/delivered"),
        [this](const RecordedRequest &r, const QStringList &captures) {
            const auto caller = authenticate(r);
            if (!caller)
                return unauthorized();
            QVariantMap &marks = m_notificationMarks[markKey(captures.value(0), caller->id)];
            if (!marks.contains(QStringLiteral("delivered_at")))
                marks.insert(QStringLiteral("delivered_at"), iso(Clock::instance().nowUtc()));
            return FakeReply::json(QVariantMap{{kSuccess, true}});
        });

    const QString transactions =
        QStringLiteral("/api/transaction-notifications/client/transaction-notifications");
    add("GET", transactions, [this](const RecordedRequest &r, const QStringList &) {
        const auto caller = authenticate(r, QStringLiteral("client"));
        if (!caller)
            return unauthorized();
        QList<QVariantMap> own;
        // as_const keeps the range loop from detaching the shared container, since the handler
        // sees the member as non-const.
        for (const QVariantMap &n : std::as_const(m_transactionNotifications)) {
            if (n.value(QStringLiteral("client_id")).toString() == caller->id)
                own << n;
        }
        std::sort(own.begin(), own.end(), newestFirst);
        const int page = qMax(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
        int limit = r.query.queryItemValue(QStringLiteral("limit")).toInt();
        if (limit <= 0)
            limit = 20;
        QVariantList items;
        for (qsizetype i = qsizetype(page - 1) * limit; i < own.size() && items.size() < limit;
             ++i) {
            QVariantMap item = own.at(i);
            item.remove(QStringLiteral("client_id"));
            items << item;
        }
        return answer(items, page, limit, int(own.size()));
    });
    add("POST", transactions + QStringLiteral("/{id}/read"),
        [this](const RecordedRequest &r, const QStringList &captures) {
            const auto caller = authenticate(r, QStringLiteral("client"));
            if (!caller)
                return unauthorized();
            // The loop takes references because the read flag is written into the stored row,
            // which has a single owner and needs no mark per account. Id and client must both
            // match, so another client's notification is answered as not found.
            for (QVariantMap &n : m_transactionNotifications) {
                if (n.value(QStringLiteral("id")).toString() == captures.value(0) &&
                    n.value(QStringLiteral("client_id")).toString() == caller->id) {
                    if (m_refusedReadMarks.contains(captures.value(0)))
                        return refusal(QStringLiteral("Notification cannot be marked"), 403);
                    n.insert(QStringLiteral("is_read"), true);
                    return FakeReply::json(QVariantMap{{kSuccess, true}});
                }
            }
            return refusal(QStringLiteral("Notification not found"), 404);
        });

    // The first function saves and the second restores, so the keys "list", "marks" and
    // "transactions" must agree in both. Marks are saved under their combined "id|account" key.
    addStatePart(
        QStringLiteral("notifications"),
        [this]() -> QVariant {
            QVariantMap marks;
            for (auto it = m_notificationMarks.cbegin(); it != m_notificationMarks.cend(); ++it)
                marks.insert(it.key(), it.value());
            QVariantList list(m_notifications.cbegin(), m_notifications.cend());
            QVariantList transactions(m_transactionNotifications.cbegin(),
                                      m_transactionNotifications.cend());
            return QVariantMap{{QStringLiteral("list"), list},
                               {QStringLiteral("marks"), marks},
                               {QStringLiteral("transactions"), transactions}};
        },
        [this](const QVariant &saved) {
            const QVariantMap state = saved.toMap();
            // Restoring replaces what is in memory instead of adding to it, and a key missing from
            // the saved state leaves its container empty.
            m_notifications.clear();
            for (const QVariant &n : state.value(QStringLiteral("list")).toList())
                m_notifications << n.toMap();
            m_notificationMarks.clear();
            const QVariantMap marks = state.value(QStringLiteral("marks")).toMap();
            for (auto it = marks.cbegin(); it != marks.cend(); ++it)
                m_notificationMarks.insert(it.key(), it.value().toMap());
            m_transactionNotifications.clear();
            for (const QVariant &n : state.value(QStringLiteral("transactions")).toList())
                m_transactionNotifications << n.toMap();
        });
}
