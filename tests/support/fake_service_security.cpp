// The admin console's security endpoints of the test service (under "/api/admin"), on real
// state: a refused administrator sign-in raises a "failed_login" event with the address and
// the user name given, and the counters count them; events resolve. The IP allow-list is
// kept (add, switch, delete) but not enforced: every client of this service is on loopback
// and must not lock itself out. Sessions are the administrators' real sign-ins; ending one
// revokes its token. Every change an administrator makes through the service, and every
// sign-in, goes into the audit log with the old and new values of the fields it changed.
#include "support/fake_service.h"

#include "platform/clock.h"

#include <QHostAddress>
#include <QTimeZone>

#include <memory>

namespace {

const QString kSuccess = QStringLiteral("success");
const QString kMessage = QStringLiteral("message");
const QString kData = QStringLiteral("data");
const QString kLoopback = QStringLiteral("127.0.0.1");
const QString kConsoleAgent =
    QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64) VandriMel-Admin/1.0");

FakeReply refusal(const QString &message, int status)
{
    return FakeReply::json(QVariantMap{{kSuccess, false}, {kMessage, message}}, status);
}

// An empty data map leaves "data" out of the reply altogether. A map that holds an empty list is
// not empty itself, so a list route without rows still sends its "data".
FakeReply ok(const QVariantMap &data = {}, const QString &message = {})
{
    QVariantMap reply{{kSuccess, true}};
    if (!message.isEmpty())
        reply.insert(kMessage, message);
    if (!data.isEmpty())
        reply.insert(kData, data);
    return FakeReply::json(reply);
}

// The statistics route parses these stamps back with the same format, so the two have to change
// together.
QString stamp(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

// Shifts the time by Kabul's fixed offset of four and a half hours and keeps just the date. For
// example, 20:00 UTC on 1 May becomes 00:30 on 2 May and counts as 2 May.
QDate kabulDate(const QDateTime &t)
{
    return t.toUTC().addSecs(4 * 3600 + 30 * 60).date();
}

// The state behind the security routes, held by one shared pointer that the handlers and hooks
// copy. The lists stay in newest-first order because entries are prepended; nothing sorts them
// later, so an append would break the order the replies rely on.
struct SecurityWorld
{
    QVariantList events;    // newest first
    QVariantList whitelist; // newest first
    QVariantList audit;     // newest first
    QVariantMap endedAt;    // session id -> logout stamp
    // One counter serves events, allow-list entries and log entries. Adding an address when it
    // stands at 5 creates "ip-5" and then the audit entry "log-6".
    int nextId = 1;

    QVariantMap toMap() const
    {
        return {{QStringLiteral("events"), events},
                {QStringLiteral("whitelist"), whitelist},
                {QStringLiteral("audit"), audit},
                {QStringLiteral("ended_at"), endedAt},
                {QStringLiteral("next_id"), nextId}};
    }
    // Reads the keys that toMap writes, and a missing key empties its list. The counter is
    // restored too, so that new ids do not repeat saved ones; without a saved value it starts at
    // 1.
    void fromMap(const QVariantMap &m)
    {
        events = m.value(QStringLiteral("events")).toList();
        whitelist = m.value(QStringLiteral("whitelist")).toList();
        audit = m.value(QStringLiteral("audit")).toList();
        endedAt = m.value(QStringLiteral("ended_at")).toMap();
        nextId = std::max(1, m.value(QStringLiteral("next_id")).toInt());
    }
    // Returns the position of the first entry with this id, or -1. The position holds just until
    // the list is next changed, so callers use it at once.
    int indexOf(const QVariantList &list, const QString &id) const
    {
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).toMap().value(QStringLiteral("id")).toString() == id)
                return i;
        }
        return -1;
    }
};

// Cuts one page out of rows that are already filtered and ordered, writes it to items and returns
// the paging data. With 45 rows and a limit of 20, page 2 reports has_next because 40 is below 45;
// page 3 holds 5 rows and does not.
QVariantMap pageOf(const QVariantList &all, const RecordedRequest &r, QVariantList *items)
{
    const int page = std::max(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
    const QString limitText = r.query.queryItemValue(QStringLiteral("limit"));
    // A missing limit means 20, while a given one is forced into 1 to 100: "500" becomes 100, and
    // "0" or non-numeric text becomes 1.
    const int limit = limitText.isEmpty() ? 20 : std::clamp(limitText.toInt(), 1, 100);
    *items = all.mid((page - 1) * limit, limit);
    return {{QStringLiteral("page"), page},
            {QStringLiteral("limit"), limit},
            {QStringLiteral("total"), all.size()},
            {QStringLiteral("has_next"), page * limit < all.size()}};
}

} // namespace

// The sink is set by installSecurityRoutes; an event added before that is dropped without notice.
void FakeService::addSecurityEvent(const QVariantMap &event)
{
    if (m_securityEventSink)
        m_securityEventSink(event);
}

// Besides the routes, this sets the hooks through which the rest of the service reports failed
// sign-ins, events and audited changes. The local helpers are copied into the handlers by [=], so
// each must be defined before the routes that use it.
void FakeService::installSecurityRoutes()
{
    auto add = [this](const QByteArray &method, const QString &pattern, Handler h) {
        m_builtIn.append(Route{method, (QStringLiteral("/api/admin") + pattern).split(QLatin1Char('/')),
                               std::move(h)});
    };
    auto world = std::make_shared<SecurityWorld>();
    // Restoring fills the existing object instead of making a new one, so handlers that already
    // hold the pointer see the restored state.
    addStatePart(
        QStringLiteral("admin_security"), [world] { return QVariant(world->toMap()); },
        [world](const QVariant &v) { world->fromMap(v.toMap()); });

    // Returns the account itself, so that handlers which record a change can name the
    // administrator; an empty result is answered with unauthorized().
    auto signedIn = [this](const RecordedRequest &r) -> std::optional<FakeAccount> {
        return authenticate(r, QStringLiteral("admin"));
    };
    // Prefers the full name and falls back to the login when it is empty. An unknown account gives
    // an empty name, not an error.
    auto nameOf = [this](const QString &accountId) {
        const auto a = account(accountId);
        if (!a)
            return QString();
        const QString full = a->record.value(QStringLiteral("full_name")).toString();
        return full.isEmpty() ? a->login : full;
    };

    // The user name is stored as it was given and is not looked up, so an attempt with a name that
    // has no account is recorded too.
    m_adminLoginFailed = [world](const QString &userName) {
        world->events.prepend(QVariantMap{
            {QStringLiteral("id"), QStringLiteral("ev-%1").arg(world->nextId++)},
            {QStringLiteral("event_type"), QStringLiteral("failed_login")},
            {QStringLiteral("severity"), QStringLiteral("medium")},
            {QStringLiteral("description"),
             QStringLiteral("ورود ناموفق به پنل مدیریت با نام کاربری ") + userName},
            {QStringLiteral("ip_address"), kLoopback},
            {QStringLiteral("affected_user"), userName},
            {QStringLiteral("user_agent"), kConsoleAgent},
            {QStringLiteral("created_at"), stamp(Clock::instance().nowUtc())},
            {QStringLiteral("resolved"), false}});
    };
    // Fills in id, created_at and resolved only when the given event lacks them, so a test can
    // inject an old or resolved event. The event goes to the front whatever its created_at says:
    // the list follows the order of arrival.
    m_securityEventSink = [world](const QVariantMap &given) {
        QVariantMap e = given;
        if (!e.contains(QStringLiteral("id")))
            e.insert(QStringLiteral("id"), QStringLiteral("ev-%1").arg(world->nextId++));
        if (!e.contains(QStringLiteral("created_at")))
            e.insert(QStringLiteral("created_at"), stamp(Clock::instance().nowUtc()));
        if (!e.contains(QStringLiteral("resolved")))
            e.insert(QStringLiteral("resolved"), false);
        world->events.prepend(e);
    };
    // Empty record ids and value maps are stored as explicit nulls, so the keys are present in
    // every entry made here. The administrator's name is resolved now and saved with the entry, so
    // a later change of name does not alter old entries.
    m_adminAudit = [world, nameOf](const QString &adminId, const QString &action,
                                   const QString &table, const QString &recordId,
                                   const QVariantMap &oldValues, const QVariantMap &newValues) {
        world->audit.prepend(QVariantMap{
            {QStringLiteral("id"), QStringLiteral("log-%1").arg(world->nextId++)},
            {QStringLiteral("admin_id"), adminId},
            {QStringLiteral("admin_name"), nameOf(adminId)},
            {QStringLiteral("action_type"), action},
            {QStringLiteral("table_name"), table},
            {QStringLiteral("record_id"),
             recordId.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(recordId)},
            {QStringLiteral("old_values"),
             oldValues.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(oldValues)},
            {QStringLiteral("new_values"),
             newValues.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(newValues)},
            {QStringLiteral("ip_address"), kLoopback},
            {QStringLiteral("user_agent"), kConsoleAgent},
            {QStringLiteral("created_at"), stamp(Clock::instance().nowUtc())}});
    };

    // An administrator session is live while it is active and not expired.
    auto isLive = [](const FakeSession &s) {
        // Expiry is worked out from the service clock at each call, so a session stops being live
        // without anyone clearing its active flag.
        return s.active && s.expiresAt > Clock::instance().nowUtc();
    };
    // Returns pointers into m_sessions so that the terminate and logout handlers can change the
    // stored session. They are valid only while that container is left unchanged, which is why
    // handlers collect them anew for each request instead of keeping them.
    auto adminSessions = [this] {
        QList<FakeSession *> out;
        for (auto &s : m_sessions) {
            const auto a = account(s.accountId);
            if (a && a->kind == QLatin1String("admin"))
                out.append(&s);
        }
        // Newest sign-in first; the active and history lists take their order from here.
        std::sort(out.begin(), out.end(), [](const FakeSession *x, const FakeSession *y) {
            return x->createdAt > y->createdAt;
        });
        return out;
    };
    // ownToken: the caller's bearer; its own session says so ("is_current").
    auto sessionJson = [world, nameOf, isLive](const FakeSession &s, const QString &ownToken = {}) {
        const bool live = isLive(s);
        // A recorded end wins over the expiry: a session ended at 10:00 that would have expired at
        // 18:00 still shows 10:00 in the evening. One that simply ran out shows its expiry time,
        // and a live one shows null.
        QVariant logout = QVariant::fromValue(nullptr);
        if (world->endedAt.contains(s.id))
            logout = world->endedAt.value(s.id);
        else if (!live && s.expiresAt <= Clock::instance().nowUtc())
            logout = stamp(s.expiresAt);
        return QVariantMap{{QStringLiteral("id"), s.id},
                           {QStringLiteral("admin_id"), s.accountId},
                           {QStringLiteral("admin_name"), nameOf(s.accountId)},
                           {QStringLiteral("ip_address"), kLoopback},
                           {QStringLiteral("user_agent"), kConsoleAgent},
                           {QStringLiteral("location"), QStringLiteral("Kabul, Afghanistan")},
                           {QStringLiteral("login_at"), stamp(s.createdAt)},
                           {QStringLiteral("logout_at"), logout},
                           {QStringLiteral("expires_at"), stamp(s.expiresAt)},
                           {QStringLiteral("is_active"), live},
                           {QStringLiteral("is_current"), !ownToken.isEmpty() && s.token == ownToken}};
    };

    // --- Counters and events -------------------------------------------------------------------

    add("GET", QStringLiteral("/security/stats"),
        [=](const RecordedRequest &r, const QStringList &) {
            if (!signedIn(r))
                return unauthorized();
            // Read once, so that the day and the 24-hour window are measured from the same moment
            // for every entry.
            const QDateTime now = Clock::instance().nowUtc();
            qlonglong today = 0, failed = 0, critical = 0, live = 0, listed = 0;
            for (const QVariant &v : world->audit) {
                const auto at = QDateTime::fromString(
                    v.toMap().value(QStringLiteral("created_at")).toString(), Qt::ISODateWithMs);
                // The comparison adds 0 or 1. "Today" is the calendar day in Kabul: at 03:00 UTC
                // on 2 May, an entry from 20:00 UTC on 1 May still counts, since both fall on 2
                // May there.
                today += kabulDate(at) == kabulDate(now);
            }
            for (const QVariant &v : world->events) {
                const QVariantMap e = v.toMap();
                const auto at = QDateTime::fromString(e.value(QStringLiteral("created_at")).toString(),
                                                      Qt::ISODateWithMs);
                // Unlike the audit count, this is a rolling window: an attempt 86399 seconds old
                // counts and one 86400 seconds old does not. Resolving an event does not take it
                // out of the count.
                failed += e.value(QStringLiteral("event_type")) == QStringLiteral("failed_login") &&
                          at.secsTo(now) < 24 * 3600;
                // Critical events are counted without a time limit, resolved ones included.
                critical += e.value(QStringLiteral("severity")) == QStringLiteral("critical");
            }
            for (const FakeSession *s : adminSessions())
                live += isLive(*s);
            // Entries that are switched off stay in the list but are left out of this number.
            for (const QVariant &v : world->whitelist)
                listed += v.toMap().value(QStringLiteral("is_active")).toBool();
            return ok({{QStringLiteral("stats"),
                        QVariantMap{{QStringLiteral("total_audit_logs"), world->audit.size()},
                                    {QStringLiteral("today_audit_logs"), today},
                                    {QStringLiteral("total_security_events"), world->events.size()},
                                    {QStringLiteral("active_sessions"), live},
                                    {QStringLiteral("whitelisted_ips"), listed},
                                    {QStringLiteral("failed_login_attempts"), failed},
                                    {QStringLiteral("critical_events"), critical}}}});
        });

    add("GET", QStringLiteral("/security/events"),
        [=](const RecordedRequest &r, const QStringList &) {
            if (!signedIn(r))
                return unauthorized();
            // A missing or empty parameter means no filter. Severity must match exactly, and when
            // both parameters are given an event has to pass both.
            const QString severity = r.query.queryItemValue(QStringLiteral("severity"), QUrl::FullyDecoded);
            const QString resolved = r.query.queryItemValue(QStringLiteral("resolved"), QUrl::FullyDecoded);
            QVariantList matching;
            for (const QVariant &v : world->events) {
                const QVariantMap e = v.toMap();
                if (!severity.isEmpty() && e.value(QStringLiteral("severity")).toString() != severity)
                    continue;
                // Any text other than "true" asks for the unresolved events, so "resolved=0" works
                // like "resolved=false".
                if (!resolved.isEmpty() &&
                    e.value(QStringLiteral("resolved")).toBool() != (resolved == QLatin1String("true")))
                    continue;
                matching.append(e);
            }
            // Paging comes after filtering, so total and has_next describe the matching events and
            // not the whole list.
            QVariantList items;
            const QVariantMap paging = pageOf(matching, r, &items);
            return ok({{QStringLiteral("events"), items}, {QStringLiteral("pagination"), paging}});
        });

    add("PUT", QStringLiteral("/security/events/{id}/resolve"),
        [=](const RecordedRequest &r, const QStringList &c) {
            const auto admin = signedIn(r);
            if (!admin)
                return unauthorized();
            const int at = world->indexOf(world->events, c.value(0));
            if (at < 0)
                return refusal(QStringLiteral("رویداد یافت نشد"), 404);
            // toMap gives a copy, so the changed event has to be written back to its position.
            // Resolving an event a second time succeeds and renews resolved_at.
            QVariantMap e = world->events.at(at).toMap();
            e.insert(QStringLiteral("resolved"), true);
            e.insert(QStringLiteral("resolved_at"), stamp(Clock::instance().nowUtc()));
            world->events[at] = e;
            return ok({{QStringLiteral("event"), e}}, QStringLiteral("رویداد حل شد"));
        });

    // --- IP allow-list -------------------------------------------------------------------------

    add("GET", QStringLiteral("/ip-whitelist"), [=](const RecordedRequest &r, const QStringList &) {
        if (!signedIn(r))
            return unauthorized();
        // The whole list is sent without paging, with the switched-off entries included so that
        // the console can switch them on again.
        return ok({{QStringLiteral("whitelist"), world->whitelist}});
    });

    add("POST", QStringLiteral("/ip-whitelist"), [=, this](const RecordedRequest &r, const QStringList &) {
        const auto admin = signedIn(r);
        if (!admin)
            return unauthorized();
        const QVariantMap body = r.jsonObject();
        const QString ip = body.value(QStringLiteral("ip_address")).toString();
        QHostAddress parsed;
        // The text has to parse as an IP address. This comes before the duplicate search, so
        // malformed input gets 400 and never 409.
        if (ip.isEmpty() || !parsed.setAddress(ip))
            return refusal(QStringLiteral("آدرس IP نامعتبر است"), 400);
        // Duplicates are found by comparing the text as given, and a switched-off entry counts as
        // well: it has to be switched on again, not added a second time.
        for (const QVariant &v : world->whitelist) {
            if (v.toMap().value(QStringLiteral("ip_address")).toString() == ip)
                return refusal(QStringLiteral("این IP قبلا در لیست مجاز است"), 409);
        }
        const QVariantMap entry{
            {QStringLiteral("id"), QStringLiteral("ip-%1").arg(world->nextId++)},
            {QStringLiteral("ip_address"), ip},
            {QStringLiteral("description"), body.value(QStringLiteral("description")).toString()},
            {QStringLiteral("is_active"), true},
            {QStringLiteral("created_by"), admin->id},
            {QStringLiteral("created_by_name"), nameOf(admin->id)},
            {QStringLiteral("created_at"), stamp(Clock::instance().nowUtc())}};
        world->whitelist.prepend(entry);
        // The log entry refers to the id just given to the new address. There are no old values,
        // so that field is stored as null.
        m_adminAudit(admin->id, QStringLiteral("CREATE"), QStringLiteral("ip_whitelist"),
                     entry.value(QStringLiteral("id")).toString(), {},
                     {{QStringLiteral("ip_address"), ip},
                      {QStringLiteral("description"), entry.value(QStringLiteral("description"))},
                      {QStringLiteral("is_active"), true}});
        return ok({{QStringLiteral("ip"), entry}}, QStringLiteral("IP اضافه شد"));
    });

    add("PUT", QStringLiteral("/ip-whitelist/{id}"), [=, this](const RecordedRequest &r, const QStringList &c) {
        const auto admin = signedIn(r);
        if (!admin)
            return unauthorized();
        const int at = world->indexOf(world->whitelist, c.value(0));
        if (at < 0)
            return refusal(QStringLiteral("IP یافت نشد"), 404);
        const QVariant active = r.jsonObject().value(QStringLiteral("is_active"));
        // Insists on a real JSON boolean. Without this check toBool would turn a missing field
        // into false and switch the entry off, and would accept the text "true".
        if (active.typeId() != QMetaType::Bool)
            return refusal(QStringLiteral("وضعیت نامعتبر است"), 400);
        QVariantMap entry = world->whitelist.at(at).toMap();
        // The old value is taken before the entry is overwritten, as the audit entry needs both.
        const bool before = entry.value(QStringLiteral("is_active")).toBool();
        entry.insert(QStringLiteral("is_active"), active.toBool());
        world->whitelist[at] = entry;
        // Setting the value it already has succeeds but writes no audit entry, so the log shows
        // real changes.
        if (before != active.toBool())
            m_adminAudit(admin->id, QStringLiteral("UPDATE"), QStringLiteral("ip_whitelist"), c.value(0),
                         {{QStringLiteral("is_active"), before}},
                         {{QStringLiteral("is_active"), active.toBool()}});
        return ok({{QStringLiteral("ip"), entry}}, QStringLiteral("وضعیت IP بروزرسانی شد"));
    });

    add("DELETE", QStringLiteral("/ip-whitelist/{id}"), [=, this](const RecordedRequest &r, const QStringList &c) {
        const auto admin = signedIn(r);
        if (!admin)
            return unauthorized();
        const int at = world->indexOf(world->whitelist, c.value(0));
        if (at < 0)
            return refusal(QStringLiteral("IP یافت نشد"), 404);
        // takeAt removes the entry and hands it over in one step; its address and state are still
        // needed as the old values in the log.
        const QVariantMap entry = world->whitelist.takeAt(at).toMap();
        m_adminAudit(admin->id, QStringLiteral("DELETE"), QStringLiteral("ip_whitelist"), c.value(0),
                     {{QStringLiteral("ip_address"), entry.value(QStringLiteral("ip_address"))},
                      {QStringLiteral("is_active"), entry.value(QStringLiteral("is_active"))}},
                     {});
        return ok({}, QStringLiteral("IP حذف شد"));
    });

    // --- Sessions ------------------------------------------------------------------------------

    add("GET", QStringLiteral("/sessions/active"), [=](const RecordedRequest &r, const QStringList &) {
        if (!signedIn(r))
            return unauthorized();
        QVariantList out;
        // The caller's bearer token is passed along so that sessionJson can mark the caller's own
        // session as current.
        for (const FakeSession *s : adminSessions()) {
            if (isLive(*s))
                out.append(sessionJson(*s, r.bearerToken()));
        }
        return ok({{QStringLiteral("sessions"), out}});
    });

    add("GET", QStringLiteral("/sessions/history"), [=](const RecordedRequest &r, const QStringList &) {
        if (!signedIn(r))
            return unauthorized();
        // Takes in live, ended and expired sessions alike, which is why this list is paged and the
        // active one is not filtered through pageOf.
        QVariantList all;
        for (const FakeSession *s : adminSessions())
            all.append(sessionJson(*s, r.bearerToken()));
        QVariantList items;
        const QVariantMap paging = pageOf(all, r, &items);
        return ok({{QStringLiteral("sessions"), items}, {QStringLiteral("pagination"), paging}});
    });

    add("POST", QStringLiteral("/sessions/{id}/terminate"),
        [=, this](const RecordedRequest &r, const QStringList &c) {
            const auto admin = signedIn(r);
            if (!admin)
                return unauthorized();
            // The caller's own session is not spared here, unlike in terminate-all.
            for (FakeSession *s : adminSessions()) {
                if (s->id != c.value(0))
                    continue;
                // An expired session is refused just like an ended one. It therefore gets no entry
                // in endedAt and goes on showing its expiry as the logout time.
                if (!isLive(*s))
                    return refusal(QStringLiteral("این سشن قبلا پایان یافته است"), 400);
                // Both the flag and the end stamp must be set before sessionJson builds the reply,
                // which then shows the session as inactive with its logout time.
                s->active = false;
                world->endedAt.insert(s->id, stamp(Clock::instance().nowUtc()));
                m_adminAudit(admin->id, QStringLiteral("LOGOUT"), QStringLiteral("admin"), s->accountId,
                             {{QStringLiteral("session_id"), s->id}}, {});
                return ok({{QStringLiteral("session"), sessionJson(*s, r.bearerToken())}},
                          QStringLiteral("سشن پایان یافت"));
            }
            return refusal(QStringLiteral("سشن یافت نشد"), 404);
        });

    // The administrator's own sign-out: the bearer's session ends.
    add("POST", QStringLiteral("/auth/logout"), [=, this](const RecordedRequest &r, const QStringList &) {
        const auto admin = signedIn(r);
        if (!admin)
            return unauthorized();
        const QString own = r.bearerToken();
        // The session is found by the token of this request, so the administrator's sign-ins
        // elsewhere stay live. The reply is a success even if the loop finds no match.
        for (FakeSession *s : adminSessions()) {
            if (s->token != own)
                continue;
            s->active = false;
            world->endedAt.insert(s->id, stamp(Clock::instance().nowUtc()));
            m_adminAudit(admin->id, QStringLiteral("LOGOUT"), QStringLiteral("admin"), admin->id,
                         {{QStringLiteral("session_id"), s->id}}, {});
            break;
        }
        return ok({}, QStringLiteral("خروج انجام شد"));
    });

    add("POST", QStringLiteral("/sessions/terminate-all"),
        [=, this](const RecordedRequest &r, const QStringList &) {
            const auto admin = signedIn(r);
            if (!admin)
                return unauthorized();
            const QString own = r.bearerToken();
            int ended = 0;
            for (FakeSession *s : adminSessions()) {
                // Spares the caller, who would otherwise be signed out by the request, and skips
                // sessions that are over, so their earlier logout time is not overwritten.
                if (s->token == own || !isLive(*s))
                    continue;
                s->active = false;
                world->endedAt.insert(s->id, stamp(Clock::instance().nowUtc()));
                ++ended;
            }
            // The whole sweep makes one audit entry with the number ended, and none when nothing
            // was ended. With four live sessions, the caller's among them, and one expired, the
            // entry and the reply both say 3.
            if (ended > 0)
                m_adminAudit(admin->id, QStringLiteral("LOGOUT"), QStringLiteral("admin"), {}, {},
                             {{QStringLiteral("ended_sessions"), ended}});
            return ok({{QStringLiteral("terminated"), ended}},
                      QStringLiteral("همه سشن‌ها پایان یافتند"));
        });

    // --- Audit log -----------------------------------------------------------------------------

    add("GET", QStringLiteral("/audit"), [=](const RecordedRequest &r, const QStringList &) {
        if (!signedIn(r))
            return unauthorized();
        // Both filters are exact, and an empty one is ignored; given together, an entry has to
        // match both.
        const QString action = r.query.queryItemValue(QStringLiteral("action_type"), QUrl::FullyDecoded);
        const QString table = r.query.queryItemValue(QStringLiteral("table_name"), QUrl::FullyDecoded);
        QVariantList matching;
        // Walking the log from the front keeps the matches newest first, so page 1 holds the
        // latest entries.
        for (const QVariant &v : world->audit) {
            const QVariantMap e = v.toMap();
            if (!action.isEmpty() && e.value(QStringLiteral("action_type")).toString() != action)
                continue;
            if (!table.isEmpty() && e.value(QStringLiteral("table_name")).toString() != table)
                continue;
            matching.append(e);
        }
        QVariantList items;
        const QVariantMap paging = pageOf(matching, r, &items);
        return ok({{QStringLiteral("logs"), items}, {QStringLiteral("pagination"), paging}});
    });
}
