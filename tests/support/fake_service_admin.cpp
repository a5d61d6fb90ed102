// The admin console's endpoints of the test service (under "/api/admin"): administrators
// sign in by user name and password, with a second step by a real time-based code or a
// single-use backup code once they turned it on; their tokens are over 50 characters and hold
// a "." as the console expects. The accountant endpoints act on the service's own accountants
// (status, access level, password, registration), so an accountant the console registers is
// pending and, once made active, signs in on the accountant side. Two-step operations act on
// the bearer's administrator only and refuse another "user_id".
#include "support/fake_service.h"

#include "admin/models/console_input_rules.h"

#include "platform/clock.h"
#include "support/totp.h"
#include "utils/search_folding.h"

#include <QRandomGenerator>
#include <QTimeZone>
#include <QUuid>

namespace {

// These keys are shared by both reply builders and by the sign-in reply that is put together by
// hand, so the envelope keeps one spelling across the routes.
const QString kSuccess = QStringLiteral("success");
const QString kMessage = QStringLiteral("message");
const QString kData = QStringLiteral("data");
// The kind that marks an account as an administrator. The same word serves as the "user_type" that
// two-step requests must carry and as the audience kind for announcements to administrators.
const QString kAdminKind = QStringLiteral("admin");

// Builds a failed reply: "success" false, the text the console shows, and the HTTP status the
// handler picked. The handlers use 400 for bad input, 401 and 403 for identity, 404 for an unknown
// id, 409 for a clash with the present state and 422 for a setting value of the wrong kind.
FakeReply refusal(const QString &message, int status)
{
    return FakeReply::json(QVariantMap{{kSuccess, false}, {kMessage, message}}, status);
}

// Builds a successful reply. An empty message or an empty data map is left out instead of being
// sent blank, so ok() yields just the success flag. A data map that holds an empty list is not
// itself empty, so a search without hits still sends its list under "data".
FakeReply ok(const QVariantMap &data = {}, const QString &message = {})
{
    QVariantMap reply{{kSuccess, true}};
    if (!message.isEmpty())
        reply.insert(kMessage, message);
    if (!data.isEmpty())
        reply.insert(kData, data);
    return FakeReply::json(reply);
}

// Three dot-separated parts like a signed web token: 4 + 1 + 32 + 1 + 32 characters.
QString adminToken()
{
    // A UUID without braces is 36 characters, four of them hyphens; with those removed, 32 hex
    // digits remain. Two such parts behind "adm1." give 5 + 32 + 1 + 32 = 70 characters.
    const auto part = [] {
        return QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-'));
    };
    return QStringLiteral("adm1.") + part() + QLatin1Char('.') + part();
}

// Makes ten distinct codes of eight digits. The upper bound is exclusive, so values run from
// 10000000 to 99999999 and no code can lose a leading zero when it becomes text.
QStringList newBackupCodes()
{
    QStringList codes;
    while (codes.size() < 10) {
        const QString code =
            QString::number(QRandomGenerator::system()->bounded(10000000, 100000000));
        // A repeated draw is dropped and the loop goes on. Codes are spent by value with
        // removeAll, so a duplicate in the list would make one use cost two codes.
        if (!codes.contains(code))
            codes.append(code);
    }
    return codes;
}

// The administrator as the console sees them. The three inserts come after the copy, so they win
// over entries of the same name in the record: the id, user name and two-step flag follow the
// account's own fields. Of the two-step secret, just whether it is set goes out.
QVariantMap adminRecord(const FakeAccount &a)
{
    QVariantMap record = a.record;
    record.insert(QStringLiteral("id"), a.id);
    record.insert(QStringLiteral("username"), a.login);
    record.insert(QStringLiteral("two_factor_enabled"), !a.twoFactorSecret.isEmpty());
    return record;
}

// The values the status route accepts; another value is answered with 400 and leaves the account
// as it was. The dashboard counts three of them by name, so an "inactive" accountant shows up in
// the total alone.
const QStringList kStatuses = {QStringLiteral("active"), QStringLiteral("inactive"),
                               QStringLiteral("pending"), QStringLiteral("suspended")};
// The values the access-level route accepts. "pending" occurs here and among the statuses, but the
// two are stored and changed apart: making an accountant active leaves the access level where
// registration put it.
const QStringList kAccessLevels = {QStringLiteral("full"), QStringLiteral("view_only"),
                                   QStringLiteral("restricted"), QStringLiteral("limited"),
                                   QStringLiteral("pending")};

// What the console's system, client and notification endpoints keep between requests.
struct AdminWorld
{
    // Kept oldest first, with the internal "sent_at" stamp inside each sent entry. The routes that
    // list them walk backwards to show the newest first.
    QVariantList announcements;
    // Ids of registration notices marked as read. The notices themselves are worked out on
    // request, so these marks are the one part of them that has to be remembered.
    QStringList readNotices;
    // Holds just the settings that differ by request from the defaults table. A reset removes the
    // key, and the default shows through again.
    QVariantMap settingOverrides; // key -> value
    QVariantMap settingChangedAt; // key -> stamp of its last change or reset
    QVariantList backups;
    // One counter for announcements and manual backups, so numbers are not consecutive within
    // either. Announcements use the value and then raise it; backups raise it first. From 1, a new
    // announcement becomes "n-1" and leaves 2, and a backup made next becomes "b-3".
    int nextId = 1;
    // Left out of toMap and fromMap: restoring a saved state does not turn the health figures
    // back.
    int healthReads = 0; // the figures move a little on every read

    // Packs the state into one map for the "admin_world" state part. The keys must match those
    // fromMap reads, and a new field that should outlive a save and restore has to be added to
    // both.
    QVariantMap toMap() const
    {
        return {{"announcements", announcements},
                {"read_notices", readNotices},
                {"setting_overrides", settingOverrides},
                {"setting_changed_at", settingChangedAt},
                {"backups", backups},
                {"next_id", nextId}};
    }
    // Replaces the whole state, it does not merge: a key missing from the map empties the matching
    // field, the seeded backups included.
    void fromMap(const QVariantMap &m)
    {
        announcements = m.value("announcements").toList();
        readNotices = m.value("read_notices").toStringList();
        settingOverrides = m.value("setting_overrides").toMap();
        settingChangedAt = m.value("setting_changed_at").toMap();
        backups = m.value("backups").toList();
        // A missing or unreadable "next_id" converts to 0, so the counter is lifted to its
        // starting value of 1.
        nextId = std::max(1, m.value("next_id").toInt());
    }
};

// How long a server restore runs in the test service.
constexpr int kRestoreSeconds = 8;

// The present time of the service clock as ISO text with milliseconds. The schedule and restore
// checks parse the same format and compare with the same clock, so stamps and comparisons stay in
// step.
QString stampNow()
{
    return Clock::instance().nowUtc().toString(Qt::ISODateWithMs);
}

// One row of the defaults table. The fields are plain pointers and meant for string literals,
// which live as long as the program; a pointer to a temporary string would dangle. Key, type and
// category are read as Latin-1, value and description as UTF-8.
struct SettingDefault
{
    const char *key;
    const char *value;
    // Handed to the console's input rules, which decide by it whether a new value is acceptable.
    const char *type;
    const char *category;
    const char *description;
};

// The table is built on the first call and then shared by reference. It is also the list of
// settings that exist: a key without a row here is answered with 404. Row order is the order in
// which the settings and their categories are sent.
const QList<SettingDefault> &settingDefaults()
{
    static const QList<SettingDefault> defaults = {
        {"app_name", "VandriMel", "string", "general", "نام نمایشی برنامه"},
        {"app_version", "1.0.0", "string", "general", "نسخه منتشرشده برنامه"},
        {"default_currency", "AFN", "string", "general", "ارز پیش‌فرض حساب‌ها"},
        {"timezone", "Asia/Kabul", "string", "general", "منطقه زمانی گزارش‌ها"},
        {"supported_currencies", "[\"AFN\",\"USD\",\"EUR\"]", "json", "general",
         "ارزهای پشتیبانی‌شده"},
        {"session_timeout", "30", "number", "security", "مدت اعتبار نشست به دقیقه"},
        {"max_login_attempts", "5", "number", "security", "حداکثر تلاش ناموفق ورود"},
        {"password_min_length", "8", "number", "security", "کمترین طول رمز عبور"},
        {"enable_2fa", "false", "boolean", "security", "الزام احراز هویت دو مرحله‌ای"},
        {"backup_auto_enabled", "true", "boolean", "backup", "پشتیبان‌گیری خودکار شبانه"},
        {"backup_retention_days", "30", "number", "backup", "مدت نگهداری پشتیبان‌ها"},
        {"backup_max_size_mb", "500", "number", "backup", "بزرگ‌ترین حجم یک پشتیبان"},
        {"backup_compression", "true", "boolean", "backup", "فشرده‌سازی فایل‌های پشتیبان"},
        {"notifications_enabled", "true", "boolean", "notifications", "ارسال اعلان‌ها به کاربران"},
        {"email_notifications", "false", "boolean", "notifications", "ارسال اعلان با ایمیل"},
        {"push_notifications", "true", "boolean", "notifications", "اعلان‌های فوری روی دستگاه"},
        {"maintenance_mode", "false", "boolean", "system", "بستن موقت سرویس برای تعمیرات"},
        {"log_level", "info", "string", "system", "سطح جزئیات لاگ سرور"},
        {"max_file_size_mb", "10", "number", "system", "بزرگ‌ترین فایل قابل بارگذاری"},
    };
    return defaults;
}

// Cuts one page out of a list and fills the paging details. Pages count from 1. With 45 items and
// a limit of 20, page 2 takes items 20 to 39 and has a next page (40 < 45); page 3 takes the last
// five and has none (60 is not below 45). A page past the end is empty. Callers raise the page to
// at least 1, as page 0 would give a negative start.
QVariantList pageOf(const QVariantList &all, int page, int limit, QVariantMap *paging)
{
    *paging = {{"page", page},
               {"limit", limit},
               {"total", all.size()},
               {"has_next", page * limit < all.size()}};
    return all.mid((page - 1) * limit, limit);
}

} // namespace

// Adds an administrator to the account list shared with accountants and clients, and returns the
// new id. The number comes from the service's common counter, so ids need not be consecutive among
// administrators. An email left empty is stored as an explicit null, so the key is still present
// in the record.
QString FakeService::addAdmin(const QString &userName, const QString &password,
                              const QString &fullName, const QString &email)
{
    FakeAccount a;
    a.id = QStringLiteral("adm-") + QString::number(m_nextId++);
    a.kind = kAdminKind;
    a.login = userName;
    a.password = password;
    a.record = QVariantMap{{QStringLiteral("full_name"), fullName},
                           {QStringLiteral("email"),
                            email.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(email)}};
    m_accounts.append(a);
    return a.id;
}

// Opens a session for an administrator and returns its token. An unknown id, or the id of an
// account of another kind, gives an empty string and opens no session. Both sign-in paths end
// here, so this is the place that decides what an administrator's token looks like.
QString FakeService::issueAdminToken(const QString &adminId)
{
    const auto a = account(adminId);
    if (!a || a->kind != kAdminKind)
        return {};
    FakeSession &s = openSession(*a, {}, QStringLiteral("Admin console"));
    // The session is held by reference, so this gives the stored session the longer, dotted token
    // the console expects.
    s.token = adminToken();
    return s.token;
}

// Registers the console's routes as built-in ones. The helper lambdas come first and the handlers
// are built from them. Handlers outlive this call, so they capture helpers by value; a reference
// to a local here would dangle at the first request.
void FakeService::installAdminRoutes()
{
    // Splits the full path at its slashes, so "/api/admin/auth/login" becomes five parts, the
    // first one empty because of the leading slash. A part in braces, such as "{id}", stands for a
    // value that the handler receives in its string list, read here as value(0).
    auto add = [this](const QByteArray &method, const QString &pattern, Handler h) {
        m_builtIn.append(Route{method, (QStringLiteral("/api/admin") + pattern).split(QLatin1Char('/')),
                               std::move(h)});
    };
    // The signed-in administrator, or nothing.
    auto signedIn = [this](const RecordedRequest &r) -> FakeAccount * {
        const auto a = authenticate(r, kAdminKind);
        return a ? accountRef(a->id) : nullptr;
    };
    // The signed-in administrator when the body names them as "user_id" of type "admin".
    auto self = [signedIn](const RecordedRequest &r) -> FakeAccount * {
        FakeAccount *a = signedIn(r);
        const QVariantMap body = r.jsonObject();
        if (!a || body.value(QStringLiteral("user_id")).toString() != a->id ||
            body.value(QStringLiteral("user_type")).toString() != kAdminKind)
            return nullptr;
        return a;
    };
    // The accountant as the console lists them. The phone number is the account's login, not a
    // record entry, and a missing text field goes out as an empty string. The client count is
    // worked out by walking the console's clients on each call, so it follows added clients
    // without a stored counter.
    auto accountantJson = [this](const FakeAccount &a) {
        const auto text = [&a](const char *key) {
            return a.record.value(QLatin1String(key)).toString();
        };
        qlonglong clients = 0;
        for (const auto &c : consoleClients()) {
            if (c.accountantId == a.id)
                ++clients;
        }
        const QString created = text("created_at");
        return QVariantMap{
            {QStringLiteral("id"), a.id},
            {QStringLiteral("full_name"), text("full_name")},
            {QStringLiteral("father_name"), text("father_name")},
            {QStringLiteral("national_id"), text("national_id")},
            {QStringLiteral("shop_name"), text("shop_name")},
            {QStringLiteral("phone_number"), a.login},
            {QStringLiteral("province"), text("province")},
            {QStringLiteral("address"), text("address")},
            {QStringLiteral("status"), text("status")},
            {QStringLiteral("access_level"), text("access_level")},
            {QStringLiteral("created_at"),
             created.isEmpty() ? QStringLiteral("2026-01-01T08:00:00.000Z") : created},
            {QStringLiteral("client_count"), clients}};
    };
    // Collects pointers into the stored account list, not copies. They are good for use within one
    // request; an account added meanwhile may move the list and invalidate them.
    auto accountants = [this] {
        QList<FakeAccount *> out;
        for (auto &a : m_accounts) {
            if (a.kind == QLatin1String("accountant"))
                out.append(&a);
        }
        return out;
    };

    // Pairs a reader with a writer under a name, so that the notices take part when the service's
    // state is saved and restored.
    addStatePart(
        QStringLiteral("admin_restriction_notices"), [this] { return QVariant(m_restrictionNotices); },
        [this](const QVariant &v) { m_restrictionNotices = v.toList(); });

    // --- Sign-in ---------------------------------------------------------------------------

    add("POST", QStringLiteral("/auth/login"), [this](const RecordedRequest &r, const QStringList &) {
        const QVariantMap body = r.jsonObject();
        for (auto &a : m_accounts) {
            if (a.kind != kAdminKind || a.login != body.value(QStringLiteral("username")).toString() ||
                a.password != body.value(QStringLiteral("password")).toString())
                continue;
            // A stored secret is what "two-step is on" means throughout these routes. The interim
            // token is noted against the account's id and no session is opened for it. This reply
            // is built directly because its fields sit beside "success" and not under "data".
            if (!a.twoFactorSecret.isEmpty()) {
                const QString interim = adminToken();
                m_pendingTwoFactor.insert(interim, a.id);
                return FakeReply::json(QVariantMap{
                    {kSuccess, true},
                    {QStringLiteral("requires_2fa"), true},
                    {QStringLiteral("user_id"), a.id},
                    {QStringLiteral("user_type"), kAdminKind},
                    {QStringLiteral("two_fa_token"), interim},
                    {kMessage, QStringLiteral("Two-factor code required")}});
            }
            const QString token = issueAdminToken(a.id);
            // The hook is optional and is called only when one is set. With two-step sign-in this
            // line is not reached; the login is then recorded after the second step, so one
            // sign-in leaves one entry.
            if (m_adminAudit)
                m_adminAudit(a.id, QStringLiteral("LOGIN"), QStringLiteral("admin"), a.id, {}, {});
            return ok({{QStringLiteral("token"), token},
                       {QStringLiteral("admin"), adminRecord(a)}},
                      QStringLiteral("Login successful"));
        }
        // Reached when no administrator matched. The hook gets the user name as typed, since there
        // may be no account with that name.
        if (m_adminLoginFailed)
            m_adminLoginFailed(body.value(QStringLiteral("username")).toString());
        return refusal(QStringLiteral("نام کاربری یا رمز عبور اشتباه است"), 401);
    });

    // The second step. The interim token must come both in the body and as the bearer, and
    // "user_id" must name the account it was issued for. Only after that is the code looked at,
    // first as a time-based code and then as a backup code.
    add("POST", QStringLiteral("/auth/verify-2fa"), [this](const RecordedRequest &r, const QStringList &) {
        const QVariantMap body = r.jsonObject();
        const QString interim = body.value(QStringLiteral("two_fa_token")).toString();
        FakeAccount *a = accountRef(m_pendingTwoFactor.value(interim));
        const QString given = body.value(QStringLiteral("token")).toString().trimmed();
        if (!a || r.bearerToken() != interim ||
            body.value(QStringLiteral("user_id")).toString() != a->id)
            return refusal(QStringLiteral("Two-factor session expired"), 401);
        const bool byKey = Totp::verify(a->twoFactorSecret, given, Clock::instance().nowUtc());
        // Backup codes are consulted only when the time-based check fails, so a valid current code
        // cannot use up a backup code.
        const bool byBackup = !byKey && a->backupCodes.contains(given);
        if (!byKey && !byBackup)
            return refusal(QStringLiteral("کد تأیید نامعتبر است"), 400);
        // Taking the code out of the list is what makes it good for a single sign-in.
        if (byBackup)
            a->backupCodes.removeAll(given);
        // Removed on success alone. A wrong code returns earlier and leaves the entry in place, so
        // the user can try again with the same interim token; after a success that token leads
        // nowhere.
        m_pendingTwoFactor.remove(interim);
        const QString token = issueAdminToken(a->id);
        if (m_adminAudit)
            m_adminAudit(a->id, QStringLiteral("LOGIN"), QStringLiteral("admin"), a->id, {}, {});
        return ok({{QStringLiteral("token"), token},
                   {QStringLiteral("admin"), adminRecord(*a)}});
    });

    // --- Dashboard and accountants -------------------------------------------------------------

    add("GET", QStringLiteral("/dashboard/stats"), [=, this](const RecordedRequest &r, const QStringList &) {
        if (!signedIn(r))
            return unauthorized();
        qlonglong total = 0, active = 0, pending = 0, suspended = 0;
        const qlonglong clients = consoleClients().size();
        for (const auto &a : m_accounts) {
            if (a.kind != QLatin1String("accountant"))
                continue;
            ++total;
            const QString status = a.record.value(QStringLiteral("status")).toString();
            // The comparison is a bool that adds 1 or 0, so a status other than these three raises
            // nothing but the total.
            active += status == QLatin1String("active");
            pending += status == QLatin1String("pending");
            suspended += status == QLatin1String("suspended");
        }
        return ok({{QStringLiteral("stats"),
                    QVariantMap{{QStringLiteral("total_accountants"), total},
                                {QStringLiteral("active_accountants"), active},
                                {QStringLiteral("pending_accountants"), pending},
                                {QStringLiteral("suspended_accountants"), suspended},
                                {QStringLiteral("total_clients"), clients},
                                {QStringLiteral("pending_transactions"), 0},
                                {QStringLiteral("pending_alerts"), pending},
                                {QStringLiteral("total_deposits"), 0.0},
                                {QStringLiteral("total_withdrawals"), 0.0}}}});
    });

    // Filters first and pages afterwards, so "total" counts the matches and not the accountants as
    // a whole. Status and access level must match exactly; the search looks for its text in the
    // full name, the shop name or the phone number, and one hit is enough.
    add("GET", QStringLiteral("/accountants"), [=](const RecordedRequest &r, const QStringList &) {
        if (!signedIn(r))
            return unauthorized();
        // A missing or unreadable number converts to 0. That makes the page 1, and the limit below
        // 1 as well, so a request without "limit" gets one accountant per page; a limit of 500 is
        // cut to 100.
        const int page = std::max(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
        const int limit = std::clamp(r.query.queryItemValue(QStringLiteral("limit")).toInt(), 1, 100);
        const QString search =
            r.query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded).trimmed();
        const QString status = r.query.queryItemValue(QStringLiteral("status"));
        const QString access = r.query.queryItemValue(QStringLiteral("access_level"));
        QVariantList matching;
        for (FakeAccount *a : accountants()) {
            const QVariantMap json = accountantJson(*a);
            if (!status.isEmpty() && json.value(QStringLiteral("status")).toString() != status)
                continue;
            if (!access.isEmpty() && json.value(QStringLiteral("access_level")).toString() != access)
                continue;
            // Folded as the application folds its own searches.
            const bool hit = search.isEmpty() ||
                             SearchFolding::contains(json.value(QStringLiteral("full_name")).toString(), search) ||
                             SearchFolding::contains(json.value(QStringLiteral("shop_name")).toString(), search) ||
                             SearchFolding::contains(a->login, search);
            if (hit)
                matching.append(json);
        }
        // The same arithmetic as pageOf: page 3 with a limit of 10 skips 20 matches and takes up
        // to ten, and a page past the end gives an empty list.
        const QVariantList pageItems = matching.mid((page - 1) * limit, limit);
        return ok({{QStringLiteral("accountants"), pageItems},
                   {QStringLiteral("pagination"),
                    QVariantMap{{QStringLiteral("page"), page},
                                {QStringLiteral("limit"), limit},
                                {QStringLiteral("total"), matching.size()},
                                {QStringLiteral("has_next"), page * limit < matching.size()}}}});
    });

    add("GET", QStringLiteral("/accountants/{id}"), [=, this](const RecordedRequest &r, const QStringList &c) {
        if (!signedIn(r))
            return unauthorized();
        FakeAccount *a = accountRef(c.value(0));
        // Ids of all kinds of account live in one list, so the kind is tested too. Without it, the
        // id of an administrator or a client would be shown as an accountant.
        if (!a || a->kind != QLatin1String("accountant"))
            return refusal(QStringLiteral("صراف یافت نشد"), 404);
        return ok({{QStringLiteral("accountant"), accountantJson(*a)}});
    });

    // Makes the handler for changing one record entry to one of a fixed set of values; the status
    // and access-level routes differ just in these two arguments. The returned handler holds its
    // own copies of both, as the arguments are gone when requests arrive. The request body must
    // use the same key as the record.
    auto change = [=, this](const QString &key, const QStringList &allowed) {
        return [=, this](const RecordedRequest &r, const QStringList &c) {
            FakeAccount *admin = signedIn(r);
            if (!admin)
                return unauthorized();
            FakeAccount *a = accountRef(c.value(0));
            if (!a || a->kind != QLatin1String("accountant"))
                return refusal(QStringLiteral("صراف یافت نشد"), 404);
            const QString value = r.jsonObject().value(key).toString();
            if (!allowed.contains(value))
                return refusal(QStringLiteral("مقدار نامعتبر است"), 400);
            // Read before the insert, because the audit entry needs the old value. Saving the
            // value that is already set succeeds like a change but leaves no audit entry.
            const QString before = a->record.value(key).toString();
            a->record.insert(key, value);
            if (m_adminAudit && before != value)
                m_adminAudit(admin->id, QStringLiteral("UPDATE"), QStringLiteral("accountant"), a->id,
                             {{key, before}}, {{key, value}});
            return ok({{QStringLiteral("accountant"), accountantJson(*a)}},
                      QStringLiteral("بروزرسانی شد"));
        };
    };
    add("PUT", QStringLiteral("/accountants/{id}/status"), change(QStringLiteral("status"), kStatuses));
    add("PUT", QStringLiteral("/accountants/{id}/access-level"),
        change(QStringLiteral("access_level"), kAccessLevels));

    // Sets a new password without asking for the old one, as an administrator acts here for the
    // accountant. The length is counted in characters and six is enough; a shorter one is refused
    // before anything is written.
    add("POST", QStringLiteral("/accountants/{id}/reset-password"),
        [=, this](const RecordedRequest &r, const QStringList &c) {
            if (!signedIn(r))
                return unauthorized();
            FakeAccount *a = accountRef(c.value(0));
            if (!a || a->kind != QLatin1String("accountant"))
                return refusal(QStringLiteral("صراف یافت نشد"), 404);
            const QString password = r.jsonObject().value(QStringLiteral("new_password")).toString();
            if (password.size() < 6)
                return refusal(QStringLiteral("رمز عبور باید حداقل ۶ کاراکتر باشد"), 400);
            a->password = password;
            return ok({}, QStringLiteral("رمز عبور بازنشانی شد"));
        });

    // Registers an accountant in the state a console registration must have: status and access
    // level are set here and not taken from the body. The new account then appears among the
    // pending ones on the dashboard and gives rise to a registration notice until the status
    // changes.
    add("POST", QStringLiteral("/accountants/register"), [=, this](const RecordedRequest &r, const QStringList &) {
        FakeAccount *admin = signedIn(r);
        if (!admin)
            return unauthorized();
        // The id is copied before the account is added. The administrator is a pointer to a stored
        // account, and a list that grows may move its items, so the pointer should not be used
        // after that.
        const QString adminId = admin->id;
        const QVariantMap body = r.jsonObject();
        static const QStringList required{QStringLiteral("full_name"), QStringLiteral("phone_number"),
                                          QStringLiteral("password")};
        // Blanks alone count as empty. The first missing field in the order of the list ends the
        // request, and its key is put into the message, so a body without a name and a password
        // reports "full_name".
        for (const QString &key : required) {
            if (body.value(key).toString().trimmed().isEmpty())
                return refusal(QStringLiteral("فیلد الزامی خالی است: ") + key, 400);
        }
        const QString phone = body.value(QStringLiteral("phone_number")).toString();
        if (accountantByPhone(phone))
            return refusal(QStringLiteral("این شماره قبلاً ثبت شده است"), 409);
        QVariantMap record;
        // Copies just the named fields, so other keys in the body do not reach the record. One
        // that was not sent is stored as an empty string.
        for (const char *key : {"full_name", "father_name", "national_id", "shop_name", "address",
                                "province"})
            record.insert(QLatin1String(key), body.value(QLatin1String(key)).toString());
        record.insert(QStringLiteral("status"), QStringLiteral("pending"));
        record.insert(QStringLiteral("access_level"), QStringLiteral("pending"));
        record.insert(QStringLiteral("created_at"),
                      Clock::instance().nowUtc().toString(Qt::ISODateWithMs));
        const QString id = addAccountant(phone, body.value(QStringLiteral("password")).toString(), record);
        if (m_adminAudit) {
            // The phone number is kept as the login and not in the record, so the audit entry adds
            // it to a copy; the account's record stays as it is.
            QVariantMap created = record;
            created.insert(QStringLiteral("phone_number"), phone);
            m_adminAudit(adminId, QStringLiteral("CREATE"), QStringLiteral("accountant"), id, {}, created);
        }
        return ok({}, QStringLiteral("صراف با موفقیت ثبت شد"));
    });

    // Keeps the body just as it was sent, without checks, in the list that the
    // "admin_restriction_notices" state part saves. The reply confirms the sending and carries no
    // data.
    add("POST", QStringLiteral("/notifications/restriction"), [=, this](const RecordedRequest &r, const QStringList &) {
        if (!signedIn(r))
            return unauthorized();
        m_restrictionNotices.append(r.jsonObject());
        return ok({}, QStringLiteral("اعلان محدودیت ارسال شد"));
    });

    // --- The administrator's own account ------------------------------------------------------

    add("PUT", QStringLiteral("/auth/update-password"), [=](const RecordedRequest &r, const QStringList &) {
        FakeAccount *a = signedIn(r);
        if (!a)
            return unauthorized();
        const QVariantMap body = r.jsonObject();
        if (body.value(QStringLiteral("current_password")).toString() != a->password)
            return refusal(QStringLiteral("رمز عبور فعلی اشتباه است"), 400);
        const QString next = body.value(QStringLiteral("new_password")).toString();
        if (next.size() < 6)
            return refusal(QStringLiteral("رمز عبور جدید باید حداقل ۶ کاراکتر باشد"), 400);
        if (next != body.value(QStringLiteral("confirm_password")).toString())
            return refusal(QStringLiteral("رمز عبور جدید و تکرار آن یکسان نیستند"), 400);
        a->password = next;
        return ok({}, QStringLiteral("رمز عبور با موفقیت تغییر کرد"));
    });

    // Trims the address before it is checked and stored, and uses the console's own rule, so the
    // service and the input form agree on what an email is. The reply carries the whole updated
    // administrator, which lets the console replace its copy.
    add("PUT", QStringLiteral("/auth/update-email"), [=](const RecordedRequest &r, const QStringList &) {
        FakeAccount *a = signedIn(r);
        if (!a)
            return unauthorized();
        const QString email = r.jsonObject().value(QStringLiteral("email")).toString().trimmed();
        if (!admin::ConsoleInputRules::isEmail(email))
            return refusal(QStringLiteral("ایمیل نامعتبر است"), 400);
        a->record.insert(QStringLiteral("email"), email);
        return ok({{QStringLiteral("admin"), adminRecord(*a)}},
                  QStringLiteral("ایمیل با موفقیت تغییر کرد"));
    });

    // Changes the name used at sign-in. The id stays the same, and ids are what the audit entries
    // and the pending second step refer to, so a rename does not disturb them.
    add("PUT", QStringLiteral("/auth/update-username"), [=, this](const RecordedRequest &r, const QStringList &) {
        FakeAccount *a = signedIn(r);
        if (!a)
            return unauthorized();
        const QString name = r.jsonObject().value(QStringLiteral("username")).toString().trimmed();
        if (name.size() < 3)
            return refusal(QStringLiteral("نام کاربری باید حداقل ۳ کاراکتر باشد"), 400);
        if (!admin::ConsoleInputRules::isUserName(name))
            return refusal(QStringLiteral("نام کاربری نباید فاصله داشته باشد"), 400);
        for (const auto &other : m_accounts) {
            // The name has to be unique among administrators, compared with case. The
            // administrator's own account is left out, so saving the present name again succeeds,
            // and an accountant or client whose login is the same text is no clash.
            if (other.kind == kAdminKind && other.id != a->id && other.login == name)
                return refusal(QStringLiteral("این نام کاربری قبلاً استفاده شده است"), 409);
        }
        a->login = name;
        return ok({{QStringLiteral("admin"), adminRecord(*a)}},
                  QStringLiteral("نام کاربری با موفقیت تغییر کرد"));
    });

    // --- Two-step sign-in ----------------------------------------------------------------------

    add("GET", QStringLiteral("/auth/2fa-status"), [=](const RecordedRequest &r, const QStringList &) {
        FakeAccount *a = signedIn(r);
        if (!a)
            return unauthorized();
        const bool on = !a->twoFactorSecret.isEmpty();
        return ok({{QStringLiteral("two_factor_enabled"), on},
                   {QStringLiteral("two_factor_setup_completed"), on}});
    });

    // Starts a setup without turning anything on: the new secret waits apart from the active one
    // until "/auth/complete-2fa-setup" proves that the user's app has it. Calling this again
    // replaces the waiting secret, so codes from an earlier QR picture no longer fit.
    add("POST", QStringLiteral("/auth/setup-2fa"), [=](const RecordedRequest &r, const QStringList &) {
        FakeAccount *a = self(r);
        if (!a)
            return refusal(QStringLiteral("دسترسی غیرمجاز"), 403);
        a->pendingTwoFactorSecret = Totp::newSecret();
        const QString contact = r.jsonObject().value(QStringLiteral("email")).toString();
        // The label in the authenticator app is the email from the request, or the user name when
        // none was sent. The same URL goes out as text and as a picture, so either way leads to
        // the same secret.
        const QString url = Totp::otpauthUrl(QStringLiteral("VandriMel Admin"),
                                             contact.isEmpty() ? a->login : contact,
                                             a->pendingTwoFactorSecret);
        return ok({{QStringLiteral("secret"), a->pendingTwoFactorSecret},
                   {QStringLiteral("qrCode"), Totp::qrPngDataUrl(url)},
                   {QStringLiteral("otpauth_url"), url}});
    });

    // Ends a setup: the code is checked against the waiting secret, not the active one, and only
    // then does that secret go to enableTwoFactor with fresh backup codes. Without a setup in
    // progress there is nothing to check against, hence the 400 first. A wrong code leaves the
    // waiting secret in place for another try.
    add("POST", QStringLiteral("/auth/complete-2fa-setup"), [=, this](const RecordedRequest &r, const QStringList &) {
        FakeAccount *a = self(r);
        if (!a)
            return refusal(QStringLiteral("دسترسی غیرمجاز"), 403);
        if (a->pendingTwoFactorSecret.isEmpty())
            return refusal(QStringLiteral("راه\u200Cاندازی آغاز نشده است"), 400);
        const QString code = r.jsonObject().value(QStringLiteral("token")).toString();
        if (!Totp::verify(a->pendingTwoFactorSecret, code, Clock::instance().nowUtc()))
            return refusal(QStringLiteral("کد تأیید نامعتبر است"), 400);
        enableTwoFactor(a->id, a->pendingTwoFactorSecret, newBackupCodes());
        // Looks the account up afresh and sends the codes as they are stored after enabling, so
        // what the user writes down is what sign-in will compare with.
        return ok({{QStringLiteral("backup_codes"), accountRef(a->id)->backupCodes}},
                  QStringLiteral("احراز هویت دو مرحله\u200Cای فعال شد"));
    });

    add("POST", QStringLiteral("/auth/regenerate-backup-codes"), [=](const RecordedRequest &r, const QStringList &) {
        FakeAccount *a = self(r);
        if (!a)
            return refusal(QStringLiteral("دسترسی غیرمجاز"), 403);
        if (a->twoFactorSecret.isEmpty())
            return refusal(QStringLiteral("احراز هویت دو مرحله\u200Cای فعال نیست"), 400);
        // Replaces the whole list. Codes from the former list stop working at once, the unused
        // ones too.
        a->backupCodes = newBackupCodes();
        return ok({{QStringLiteral("backup_codes"), a->backupCodes}});
    });

    add("POST", QStringLiteral("/auth/disable-2fa"), [=](const RecordedRequest &r, const QStringList &) {
        FakeAccount *a = self(r);
        if (!a)
            return refusal(QStringLiteral("دسترسی غیرمجاز"), 403);
        if (a->twoFactorSecret.isEmpty())
            return refusal(QStringLiteral("احراز هویت دو مرحله\u200Cای فعال نیست"), 400);
        // An empty secret is what turns the second step off at sign-in. The waiting secret goes as
        // well, so a half-done setup cannot be completed later, and the backup codes have no use
        // without the step.
        a->twoFactorSecret.clear();
        a->pendingTwoFactorSecret.clear();
        a->backupCodes.clear();
        a->record.insert(QStringLiteral("two_factor_enabled"), false);
        return ok({}, QStringLiteral("احراز هویت دو مرحله\u200Cای غیرفعال شد"));
    });
    // --- Clients, notifications, system ---------------------------------------------------------

    auto world = std::make_shared<AdminWorld>();
    // Two seeded records of different shape, so the console meets both. The first has an "id", a
    // numeric size and "created_at"; the cloud one has a "cloud_id", its size as text and a
    // "timestamp" instead. Code that reads backups has to cope with either.
    world->backups = {QVariantMap{{"id", "b-1"},
                                  {"filename", "vandrimel-2026-01-01.sql.gz"},
                                  {"backup_type", "automatic"},
                                  {"file_size", 12.5},
                                  {"status", "completed"},
                                  {"description", "پشتیبان شبانه"},
                                  {"created_at", "2026-01-01T20:30:00.000Z"},
                                  {"created_by_name", "system"},
                                  {"completed_at", "2026-01-01T20:31:00.000Z"}},
                      QVariantMap{{"cloud_id", "drive-file-1"},
                                  {"filename", "vandrimel-cloud.vbk"},
                                  {"is_cloud_backup", true},
                                  {"file_size", "3.2"},
                                  {"download_url", "https://drive.google.com/file/d/drive-file-1"},
                                  {"status", "completed"},
                                  {"timestamp", "2026-01-02T08:00:00.000Z"}}};
    // Restoring writes into the shared object and does not replace it, so handlers already holding
    // the pointer work on the restored state.
    addStatePart(
        QStringLiteral("admin_world"), [world] { return QVariant(world->toMap()); },
        [world](const QVariant &v) { world->fromMap(v.toMap()); });

    // The client as the console lists them, with the owning accountant's name and shop looked up
    // by id. When there is no such accountant, those two fields are null. The figures default to
    // zero for a client whose record has none.
    auto clientJson = [this](const FakeAccount &c) {
        const auto owner = account(c.accountantId);
        const auto text = [&c](const char *key) { return c.record.value(QLatin1String(key)).toString(); };
        const QString created = text("created_at");
        return QVariantMap{{"id", c.id},
                           {"full_name", text("full_name")},
                           {"father_name", text("father_name")},
                           {"national_id", text("national_id")},
                           {"phone_number", text("phone_number")},
                           {"address", c.record.value("address")},
                           {"created_by", c.accountantId},
                           {"accountant_name", owner ? owner->record.value("full_name") : QVariant()},
                           {"accountant_shop_name", owner ? owner->record.value("shop_name") : QVariant()},
                           {"created_at", created.isEmpty() ? QStringLiteral("2026-01-01T08:00:00.000Z") : created},
                           {"transaction_count", c.record.value("transaction_count", 0)},
                           {"total_sent", c.record.value("total_sent", 0.0)},
                           {"total_received", c.record.value("total_received", 0.0)}};
    };

    // Runs in a fixed order: filter by owner and search text, sort, then cut the page. Sorting
    // after paging would order just the items of one page.
    add("GET", QStringLiteral("/clients"), [=, this](const RecordedRequest &r, const QStringList &) {
        if (!signedIn(r))
            return unauthorized();
        const int page = std::max(1, r.query.queryItemValue("page").toInt());
        const int limit = std::clamp(r.query.queryItemValue("limit").toInt(), 1, 100);
        const QString search = r.query.queryItemValue("search", QUrl::FullyDecoded).trimmed();
        const QString owner = r.query.queryItemValue("accountant_id", QUrl::FullyDecoded);
        QVariantList all;
        // Held in one local list because the loop needs both reverse iterators from the same
        // container.
        const QList<FakeAccount> clients = consoleClients();
        for (auto it = clients.crbegin(); it != clients.crend(); ++it) { // newest first
            if (!owner.isEmpty() && it->accountantId != owner)
                continue;
            const QVariantMap json = clientJson(*it);
            // By name, national ID or phone, as the search field says; folded as the
            // application folds its own searches (Persian digits find Latin ones).
            bool hit = search.isEmpty() || SearchFolding::contains(it->login, search);
            for (const char *key : {"full_name", "national_id", "phone_number"})
                hit = hit || SearchFolding::contains(json.value(QLatin1String(key)).toString(), search);
            if (!hit)
                continue;
            all.append(json);
        }
        // Newest first as kept; the other sorts as the list asks ("sort_by").
        const QString sortBy = r.query.queryItemValue("sort_by");
        const auto number = [](const QVariant &v, const char *key) {
            return v.toMap().value(QLatin1String(key)).toDouble();
        };
        // The sorts are stable, so clients that compare equal keep the newest-first order from the
        // loop above. A missing or unknown "sort_by" leaves that order as it is.
        if (sortBy == QLatin1String("full_name")) {
            std::stable_sort(all.begin(), all.end(), [](const QVariant &a, const QVariant &b) {
                return a.toMap().value("full_name").toString().localeAwareCompare(
                           b.toMap().value("full_name").toString()) < 0;
            });
        } else if (sortBy == QLatin1String("transaction_count")) {
            std::stable_sort(all.begin(), all.end(), [&number](const QVariant &a, const QVariant &b) {
                return number(a, "transaction_count") > number(b, "transaction_count");
            });
        } else if (sortBy == QLatin1String("balance")) {
            // Balance is received minus sent, highest first. A client with 500 received and 200
            // sent has 300 and comes before one with 250 received and none sent.
            std::stable_sort(all.begin(), all.end(), [&number](const QVariant &a, const QVariant &b) {
                return number(a, "total_received") - number(a, "total_sent") >
                       number(b, "total_received") - number(b, "total_sent");
            });
        }
        QVariantMap paging;
        const QVariantList items = pageOf(all, page, limit, &paging);
        return ok({{"clients", items}, {"pagination", paging}});
    });

    // Sums over the same clients the list route shows. The total balance is what was received less
    // what was sent, so it can be negative. The service treats the clients as active and reports
    // none as new today.
    add("GET", QStringLiteral("/clients/stats"), [=, this](const RecordedRequest &r, const QStringList &) {
        if (!signedIn(r))
            return unauthorized();
        qlonglong total = 0;
        double balance = 0;
        for (const auto &a : consoleClients()) {
            ++total;
            balance += a.record.value("total_received", 0.0).toDouble() -
                       a.record.value("total_sent", 0.0).toDouble();
        }
        return ok({{"stats", QVariantMap{{"total_clients", total},
                                         {"active_clients", total},
                                         {"new_clients_today", 0},
                                         {"total_balance", balance}}}});
    });

    // System notices: one per accountant waiting for approval, read marks kept.
    auto notices = [=, this] {
        QVariantList out;
        for (const auto &a : m_accounts) {
            if (a.kind != QLatin1String("accountant") ||
                a.record.value("status").toString() != QLatin1String("pending"))
                continue;
            // Built from the account's id, so it is the same on each call and a stored read mark
            // keeps matching. An accountant set back to pending gets the same notice id, and it
            // shows as read if it was read before.
            const QString id = QStringLiteral("reg-") + a.id;
            const QString created = a.record.value("created_at").toString();
            out.prepend(QVariantMap{
                {"id", id},
                {"type", "new_registration"},
                {"notification_type", "new_registration"},
                {"accountant_name", a.record.value("full_name").toString()},
                {"shop_name", a.record.value("shop_name").toString()},
                {"province", a.record.value("province").toString()},
                {"title", QStringLiteral("ثبت\u200Cنام جدید")},
                {"message", a.record.value("full_name").toString() +
                                QStringLiteral(" برای تأیید حساب صرافی منتظر است")},
                {"related_id", a.id},
                {"is_read", world->readNotices.contains(id)},
                {"created_at", created.isEmpty() ? QStringLiteral("2026-01-01T08:00:00.000Z") : created}});
        }
        return out;
    };
    auto unreadOf = [](const QVariantList &list) {
        qlonglong unread = 0;
        for (const QVariant &n : list)
            unread += !n.toMap().value("is_read").toBool();
        return unread;
    };

    // Lists the notices, twenty to a page, with an optional exact filter by type. The unread count
    // ignores both filter and page, since it describes the notices as a whole.
    add("GET", QStringLiteral("/notifications/admin-notifications"), [=](const RecordedRequest &r, const QStringList &) {
        if (!signedIn(r))
            return unauthorized();
        const QString type = r.query.queryItemValue("type", QUrl::FullyDecoded);
        QVariantList all;
        for (const QVariant &n : notices()) {
            if (type.isEmpty() || n.toMap().value("type").toString() == type)
                all.append(n);
        }
        QVariantMap paging;
        const QVariantList items =
            pageOf(all, std::max(1, r.query.queryItemValue("page").toInt()), 20, &paging);
        return ok({{"notifications", items}, {"unread_count", unreadOf(notices())}});
    });

    add("GET", QStringLiteral("/notifications/admin-notifications/stats"), [=](const RecordedRequest &r, const QStringList &) {
        if (!signedIn(r))
            return unauthorized();
        const QVariantList all = notices();
        return ok({{"stats", QVariantMap{{"total_notifications", all.size()},
                                         {"unread_notifications", unreadOf(all)}}}});
    });

    // Accepts an id just while its notice exists, so a mark cannot be set for an accountant who is
    // no longer pending. Marking twice succeeds and stores the id once.
    add("PUT", QStringLiteral("/notifications/admin-notifications/{id}/read"), [=](const RecordedRequest &r, const QStringList &c) {
        if (!signedIn(r))
            return unauthorized();
        for (const QVariant &n : notices()) {
            if (n.toMap().value("id").toString() == c.value(0)) {
                if (!world->readNotices.contains(c.value(0)))
                    world->readNotices.append(c.value(0));
                return ok({}, QStringLiteral("اعلان خوانده شد"));
            }
        }
        return refusal(QStringLiteral("اعلان یافت نشد"), 404);
    });

    // Announcements.
    auto announcementAt = [world](const QString &id) -> int {
        for (int i = 0; i < world->announcements.size(); ++i) {
            if (world->announcements.at(i).toMap().value("id").toString() == id)
                return i;
        }
        return -1;
    };

    // An announcement reaches the accountants' and clients' own lists (one store for both
    // sides): once sent, or at its time, or when made active without a time. Its "sent" and
    // "read" counts are its audience's accounts and their read marks on those lists.
    auto scheduledAt = [](const QVariantMap &n) {
        // A schedule without a zone is Kabul time.
        QDateTime at = QDateTime::fromString(n.value("scheduled_for").toString(), Qt::ISODateWithMs);
        // Text without a zone is parsed as local time and would depend on the machine. Its date
        // and clock time are kept and placed at an offset of 4 h 30 min: "2026-03-01T09:00:00"
        // means 04:30 UTC. A text with a "Z" or an offset is not touched.
        if (at.isValid() && at.timeSpec() == Qt::LocalTime)
            at = QDateTime(at.date(), at.time(), QTimeZone(4 * 3600 + 30 * 60));
        return at;
    };
    // Decides by the clock at the moment of asking. A scheduled announcement needs no job to send
    // it and gets no "sent_at" when its time comes; it simply starts to count as delivered. A
    // stamp wins over the schedule, so one sent by hand is out before its planned time.
    auto delivered = [scheduledAt](const QVariantMap &n) {
        if (!n.value("sent_at").toString().isEmpty())
            return true;
        const QDateTime at = scheduledAt(n);
        return at.isValid() && at <= Clock::instance().nowUtc();
    };
    // An unscheduled active announcement goes out as it is saved.
    auto deliverIfDue = [scheduledAt](QVariantMap &n) {
        if (n.value("is_active").toBool() && n.value("sent_at").toString().isEmpty() &&
            !scheduledAt(n).isValid())
            n.insert("sent_at", stampNow());
    };
    // Maps an audience to account kinds. "all", and a value not named here, means accountants and
    // clients; administrators are reached just by "admins".
    auto kindsOf = [](const QString &audience) -> QStringList {
        if (audience == QLatin1String("accountants"))
            return {QStringLiteral("accountant")};
        if (audience == QLatin1String("clients"))
            return {QStringLiteral("client")};
        if (audience == QLatin1String("admins"))
            return {kAdminKind};
        return {QStringLiteral("accountant"), QStringLiteral("client")};
    };
    // Takes the announcement by value, fills in its figures and drops the internal stamp, so the
    // stored one is unchanged. For one that is not delivered yet both counts are 0.
    auto withCounts = [=, this](QVariantMap n) {
        qlonglong sent = 0, read = 0;
        if (delivered(n)) {
            const QStringList kinds = kindsOf(n.value("target_audience").toString());
            const QString id = n.value("id").toString();
            // Clients as the console lists them: the ledgers' too, who read it once signed in.
            QList<FakeAccount> audience;
            for (const auto &a : m_accounts) {
                // Clients are left out of this walk because consoleClients adds them below; taking
                // them from both places would count some twice.
                if (a.kind != QLatin1String("client") && kinds.contains(a.kind))
                    audience << a;
            }
            if (kinds.contains(QStringLiteral("client")))
                audience += consoleClients();
            for (const auto &a : std::as_const(audience)) {
                ++sent;
                // Read marks are kept per announcement and account under a joined key, such as
                // "n-3|adm-1". The mark counts as read once it has a "read_at" entry.
                read += m_notificationMarks.value(id + QLatin1Char('|') + a.id).contains("read_at");
            }
        }
        n.insert("sent_count", sent);
        n.insert("read_count", read);
        n.remove("sent_at");
        return n;
    };
    // Hands the delivered announcements to the other sides' lists through a member function
    // object, since the store is local to this function. The role is an account kind. It replaces
    // the stored audience in the result, so an announcement to "all" reads as addressed to the
    // side that asks.
    m_announcementsFor = [=](const QString &role) {
        QList<QVariantMap> out;
        for (const QVariant &v : world->announcements) {
            const QVariantMap n = v.toMap();
            if (!delivered(n) || !kindsOf(n.value("target_audience").toString()).contains(role))
                continue;
            const QString sentAt = n.value("sent_at").toString();
            out << QVariantMap{{"id", n.value("id")},
                               {"audience", role},
                               {"title", n.value("title")},
                               {"message", n.value("message")},
                               {"type", n.value("type")},
                               {"is_active", n.value("is_active")},
                               {"is_pinned", false},
                               {"created_at", sentAt.isEmpty() ? n.value("created_at") : sentAt}};
        }
        return out;
    };

    // The filters work on the stored values and must match exactly: asking for "clients" does not
    // bring up announcements addressed to "all". "active_only" takes effect just for the text
    // "true". Paging comes after the filters, with twenty to a page.
    add("GET", QStringLiteral("/notifications"), [=](const RecordedRequest &r, const QStringList &) {
        if (!signedIn(r))
            return unauthorized();
        const QString type = r.query.queryItemValue("type", QUrl::FullyDecoded);
        const QString audience = r.query.queryItemValue("audience", QUrl::FullyDecoded);
        const bool activeOnly = r.query.queryItemValue("active_only") == QLatin1String("true");
        QVariantList all;
        for (auto it = world->announcements.crbegin(); it != world->announcements.crend(); ++it) {
            const QVariantMap n = it->toMap();
            if ((!type.isEmpty() && n.value("type").toString() != type) ||
                (!audience.isEmpty() && n.value("target_audience").toString() != audience) ||
                (activeOnly && !n.value("is_active").toBool()))
                continue;
            all.append(withCounts(n));
        }
        QVariantMap paging;
        const QVariantList items =
            pageOf(all, std::max(1, r.query.queryItemValue("page").toInt()), 20, &paging);
        return ok({{"notifications", items}, {"pagination", paging}});
    });

    // Uses withCounts for each announcement, so these figures agree with those in the list.
    add("GET", QStringLiteral("/notifications/stats"), [=](const RecordedRequest &r, const QStringList &) {
        if (!signedIn(r))
            return unauthorized();
        qlonglong active = 0, scheduled = 0;
        double sent = 0, read = 0;
        for (const QVariant &v : world->announcements) {
            const QVariantMap n = withCounts(v.toMap());
            active += n.value("is_active").toBool();
            const QDateTime at = scheduledAt(n);
            // Counts times still ahead. An announcement drops out of this figure by itself when
            // its time passes.
            scheduled += at.isValid() && at > Clock::instance().nowUtc();
            sent += n.value("sent_count").toDouble();
            read += n.value("read_count").toDouble();
        }
        return ok({{"stats", QVariantMap{{"total_notifications", world->announcements.size()},
                                         {"active_notifications", active},
                                         {"scheduled_notifications", scheduled},
                                         {"average_read_rate", sent > 0 ? read * 100.0 / sent : 0.0}}}});
    });

    // Creates an announcement; title and message must hold more than blanks. What the body leaves
    // out gets a default: type "info", audience "all", active. A missing schedule and an explicit
    // null are both stored as null.
    add("POST", QStringLiteral("/notifications"), [=](const RecordedRequest &r, const QStringList &) {
        FakeAccount *a = signedIn(r);
        if (!a)
            return unauthorized();
        const QVariantMap body = r.jsonObject();
        if (body.value("title").toString().trimmed().isEmpty() ||
            body.value("message").toString().trimmed().isEmpty())
            return refusal(QStringLiteral("عنوان و متن اعلان الزامی است"), 400);
        QVariantMap n{{"id", QStringLiteral("n-%1").arg(world->nextId++)},
                      {"title", body.value("title").toString()},
                      {"message", body.value("message").toString()},
                      {"type", body.value("type", "info").toString()},
                      {"target_audience", body.value("target_audience", "all").toString()},
                      {"is_active", body.value("is_active", true).toBool()},
                      {"created_at", stampNow()},
                      {"scheduled_for", body.value("scheduled_for").isNull()
                                            ? QVariant::fromValue(nullptr)
                                            : body.value("scheduled_for")},
                      {"sent_count", 0},
                      {"read_count", 0},
                      {"created_by_name", a->record.value("full_name")}};
        // Before the append, because the list takes a copy: a stamp set afterwards would be in the
        // reply but not in the store.
        deliverIfDue(n);
        world->announcements.append(n);
        return ok({{"notification", withCounts(n)}}, QStringLiteral("اعلان ایجاد شد"));
    });

    // Changes just the fields the body contains; the id, the creation time and the author stay.
    // Testing for the key and not for a value lets an explicit null for "scheduled_for" take the
    // schedule away.
    add("PUT", QStringLiteral("/notifications/{id}"), [=](const RecordedRequest &r, const QStringList &c) {
        if (!signedIn(r))
            return unauthorized();
        const int at = announcementAt(c.value(0));
        if (at < 0)
            return refusal(QStringLiteral("اعلان یافت نشد"), 404);
        QVariantMap n = world->announcements.at(at).toMap();
        const QVariantMap body = r.jsonObject();
        for (const char *key : {"title", "message", "type", "target_audience", "is_active",
                                "scheduled_for"}) {
            if (body.contains(QLatin1String(key)))
                n.insert(QLatin1String(key), body.value(QLatin1String(key)));
        }
        // An edit can make an announcement due: switching it to active, or clearing its schedule
        // while it is active, sends it with this save if it was not sent before.
        deliverIfDue(n);
        world->announcements[at] = n;
        return ok({{"notification", withCounts(n)}}, QStringLiteral("اعلان بروزرسانی شد"));
    });

    // Sends at once, without regard to a schedule or to the active flag. A repeated call succeeds
    // and keeps the first time.
    add("POST", QStringLiteral("/notifications/{id}/send"), [=](const RecordedRequest &r, const QStringList &c) {
        if (!signedIn(r))
            return unauthorized();
        const int at = announcementAt(c.value(0));
        if (at < 0)
            return refusal(QStringLiteral("اعلان یافت نشد"), 404);
        QVariantMap n = world->announcements.at(at).toMap();
        // Sent once: sending again reaches nobody twice.
        if (n.value("sent_at").toString().isEmpty())
            n.insert("sent_at", stampNow());
        world->announcements[at] = n;
        return ok({{"notification", withCounts(n)}}, QStringLiteral("اعلان ارسال شد"));
    });

    add("DELETE", QStringLiteral("/notifications/{id}"), [=](const RecordedRequest &r, const QStringList &c) {
        if (!signedIn(r))
            return unauthorized();
        // The size before and after tells whether something was removed; an unchanged size means
        // the id was unknown.
        const qsizetype before = world->announcements.size();
        world->announcements.removeIf(
            [&c](const QVariant &v) { return v.toMap().value("id").toString() == c.value(0); });
        if (world->announcements.size() == before)
            return refusal(QStringLiteral("اعلان یافت نشد"), 404);
        return ok({}, QStringLiteral("اعلان حذف شد"));
    });

    // Health, host and database.
    add("GET", QStringLiteral("/health"), [=, this](const RecordedRequest &r, const QStringList &) {
        if (!signedIn(r))
            return unauthorized();
        qlonglong sessions = 0;
        for (const auto &s : m_sessions)
            sessions += s.active;
        // Each read moves the load a little, so a refresh shows new figures.
        const int step = world->healthReads++ % 6;
        const double cpu = 23.5 + step * 12.5;
        const double memory = 41.2 + step * 4;
        const double disk = 37.0;
        const double response = 84.5 + step * 30;
        // The critical mark is tested first, as a value above it is above the warning mark too. A
        // value equal to a mark already counts as having reached it.
        auto status = [](double v, double warn, double critical) {
            return QString(v >= critical ? "critical" : v >= warn ? "warning" : "normal");
        };
        const QString now = stampNow();
        auto metric = [&now](const char *name, const QString &value, const char *unit, const QString &state) {
            return QVariantMap{{"name", name}, {"value", value}, {"unit", unit}, {"status", state}, {"timestamp", now}};
        };
        // Two more than the active sessions, so the figure is not 0 on an idle service, and held
        // at 99 at most.
        const qlonglong connections = std::min<qlonglong>(sessions + 2, 99);
        return ok({{"health", QVariantMap{
                                  {"cpu_usage", cpu},
                                  {"memory_usage", memory},
                                  {"disk_usage", disk},
                                  {"active_connections", connections},
                                  {"response_time", response},
                                  {"last_update", now},
                                  {"server_status", "online"},
                                  {"total_users", m_accounts.size()},
                                  {"active_sessions", sessions},
                                  {"metrics", QVariantList{
                                      metric("CPU Usage", QString::number(cpu), "%", status(cpu, 70, 90)),
                                      metric("Memory Usage", QString::number(memory), "%", status(memory, 75, 90)),
                                      metric("Disk Usage", QString::number(disk), "%", status(disk, 80, 95)),
                                      metric("Database Connections", QString::number(connections), "conn", "normal"),
                                      metric("Response Time", QString::number(response), "ms", status(response, 100, 200)),
                                      metric("Active Sessions", QString::number(sessions), "users", "normal"),
                                      metric("Cache Hit Ratio", "99.2", "%", "normal")}}}}});
    });

    // Fixed figures for a made-up host, so the console's page shows the same thing on each read.
    // The two memory sizes carry the LL suffix because they do not fit a 32-bit integer.
    add("GET", QStringLiteral("/health/info"), [=](const RecordedRequest &r, const QStringList &) {
        if (!signedIn(r))
            return unauthorized();
        return ok({{"info", QVariantMap{{"platform", "linux"},
                                        {"arch", "x64"},
                                        {"release", "6.1.0"},
                                        {"hostname", "vandrimel-test"},
                                        {"uptime", 86400},
                                        {"total_memory", 8589934592LL},
                                        {"free_memory", 4294967296LL},
                                        {"cpus", 4},
                                        {"node_version", "v20.11.0"},
                                        {"postgres_version", "15.5"},
                                        {"app_version", "1.0.0"},
                                        {"load_average", QVariantList{0.1, 0.2, 0.3}}}}});
    });

    // Fixed database figures as well. They are independent of the health route, whose connection
    // count follows the sessions.
    add("GET", QStringLiteral("/health/database"), [=](const RecordedRequest &r, const QStringList &) {
        if (!signedIn(r))
            return unauthorized();
        return ok({{"metrics", QVariantMap{{"total_database_size", 52428800},
                                           {"active_connections", 3},
                                           {"max_connections", 100},
                                           {"cache_hit_ratio", 99.2},
                                           {"index_usage_ratio", 97.5},
                                           {"dead_tuples", 12},
                                           {"transactions_committed", 10432},
                                           {"transactions_rolled_back", 7}}}});
    });

    // Settings: defaults with the changes kept.
    auto settingJson = [world](const SettingDefault &d) {
        const QString key = QLatin1String(d.key);
        return QVariantMap{{"id", QStringLiteral("set-") + key},
                           {"setting_key", key},
                           {"setting_value", world->settingOverrides.value(key, QString::fromUtf8(d.value))},
                           {"data_type", QLatin1String(d.type)},
                           {"category", QLatin1String(d.category)},
                           {"description", QString::fromUtf8(d.description)},
                           {"updated_at", world->settingChangedAt.value(key, "2026-01-01T08:00:00.000Z")},
                           {"updated_by_name", "system"}};
    };
    add("GET", QStringLiteral("/system/settings"), [=](const RecordedRequest &r, const QStringList &) {
        if (!signedIn(r))
            return unauthorized();
        QVariantList all;
        for (const auto &d : settingDefaults())
            all.append(settingJson(d));
        return ok({{"settings", all}});
    });
    // Collects the category names from the defaults in the order of their first appearance,
    // starting with "general", each name once.
    add("GET", QStringLiteral("/system/settings-categories"), [=](const RecordedRequest &r, const QStringList &) {
        if (!signedIn(r))
            return unauthorized();
        QStringList names;
        for (const auto &d : settingDefaults()) {
            if (!names.contains(QLatin1String(d.category)))
                names << QLatin1String(d.category);
        }
        return ok({{"categories", names}});
    });
    // Makes the handler for saving and for resetting, which share the sign-in check, the search
    // for the key and the reply. The search through the defaults comes first, so an override
    // cannot be stored for a setting that does not exist.
    auto settingChange = [=](bool reset) {
        return [=](const RecordedRequest &r, const QStringList &c) {
            if (!signedIn(r))
                return unauthorized();
            for (const auto &d : settingDefaults()) {
                if (QLatin1String(d.key) != c.value(0))
                    continue;
                const QString value = r.jsonObject().value("setting_value").toString();
                if (reset) {
                    // The override is removed, not overwritten with the default, and the value in
                    // the body is not looked at. The reply then shows the default again.
                    world->settingOverrides.remove(c.value(0));
                } else {
                    // The service holds a setting to its kind, as the console does.
                    if (const auto problem =
                            admin::ConsoleInputRules::settingValueProblem(QLatin1String(d.type), value))
                        return refusal(*problem, 422);
                    world->settingOverrides.insert(c.value(0), value);
                }
                // A reset counts as a change too, so it gets a new stamp. A refused value returns
                // before this line and leaves the old one.
                world->settingChangedAt.insert(c.value(0), stampNow());
                return ok({{"setting", settingJson(d)}}, QStringLiteral("تنظیمات ذخیره شد"));
            }
            return refusal(QStringLiteral("تنظیم یافت نشد"), 404);
        };
    };
    add("PUT", QStringLiteral("/system/settings/{key}"), settingChange(false));
    add("POST", QStringLiteral("/system/settings/{key}/reset"), settingChange(true));

    // Backups.
    auto backupAt = [world](const QString &id) -> int {
        for (int i = 0; i < world->backups.size(); ++i) {
            const QVariantMap b = world->backups.at(i).toMap();
            if (b.value("id").toString() == id || b.value("cloud_id").toString() == id)
                return i;
        }
        return -1;
    };
    // A restore runs for a while on the server: the record reads "restoring" until it ends.
    auto settleRestores = [world] {
        const QDateTime now = Clock::instance().nowUtc();
        // Entries are changed in place through the reference, without adding or removing, so a
        // position found before this call is still right after it.
        for (QVariant &v : world->backups) {
            QVariantMap b = v.toMap();
            const QVariant ends = b.value("restore_ends");
            if (!ends.isValid() || QDateTime::fromString(ends.toString(), Qt::ISODateWithMs) > now)
                continue;
            b.remove("restore_ends");
            b.insert("status", "completed");
            v = b;
        }
    };
    // Works on a copy and drops the internal end time, which the store still needs to finish the
    // restore.
    auto shown = [](QVariantMap b) {
        b.remove("restore_ends");
        return b;
    };
    add("GET", QStringLiteral("/backup"), [=](const RecordedRequest &r, const QStringList &) {
        if (!signedIn(r))
            return unauthorized();
        // Has to come before the filter, or a finished restore would still be listed under
        // "restoring" and be missing under "completed".
        settleRestores();
        const QString status = r.query.queryItemValue("status", QUrl::FullyDecoded);
        QVariantList all;
        for (auto it = world->backups.crbegin(); it != world->backups.crend(); ++it) {
            if (status.isEmpty() || it->toMap().value("status").toString() == status)
                all.append(shown(it->toMap()));
        }
        QVariantMap paging;
        const QVariantList items =
            pageOf(all, std::max(1, r.query.queryItemValue("page").toInt()), 20, &paging);
        return ok({{"backups", items}, {"pagination", paging}});
    });
    // A backup being restored is part of the total and the storage but is neither successful nor
    // failed until it ends.
    add("GET", QStringLiteral("/backup/stats"), [=](const RecordedRequest &r, const QStringList &) {
        if (!signedIn(r))
            return unauthorized();
        settleRestores();
        qlonglong done = 0, failed = 0;
        double storage = 0;
        for (const QVariant &v : world->backups) {
            const QVariantMap b = v.toMap();
            done += b.value("status").toString() == QLatin1String("completed");
            failed += b.value("status").toString() == QLatin1String("failed");
            // Converts numbers and numeric text alike, so the cloud copy's "3.2" counts: the two
            // seeded backups give 15.7.
            storage += b.value("file_size").toDouble();
        }
        return ok({{"stats", QVariantMap{{"total_backups", world->backups.size()},
                                         {"successful_backups", done},
                                         {"failed_backups", failed},
                                         {"total_storage_mb", storage}}}});
    });
    // Makes a backup that is complete at once, with a fixed size and the same start and end time.
    // The description is optional and empty when not sent.
    add("POST", QStringLiteral("/backup/create"), [=](const RecordedRequest &r, const QStringList &) {
        FakeAccount *a = signedIn(r);
        if (!a)
            return unauthorized();
        const QString now = stampNow();
        // The counter is raised here and read again for the file name one line below. Entries in a
        // braced list are evaluated in order, so both carry the same number. Raising it first also
        // keeps clear of the seeded "b-1".
        const QVariantMap b{{"id", QStringLiteral("b-%1").arg(++world->nextId)},
                            {"filename", QStringLiteral("vandrimel-%1.sql.gz").arg(world->nextId)},
                            {"backup_type", "manual"},
                            {"file_size", 12.8},
                            {"status", "completed"},
                            {"description", r.jsonObject().value("description").toString()},
                            {"created_at", now},
                            {"created_by_name", a->record.value("full_name")},
                            {"completed_at", now}};
        world->backups.append(b);
        return ok({{"backup", b}}, QStringLiteral("پشتیبان ایجاد شد"));
    });
    // Starts a restore and answers straight away; the record carries its own end time, by which it
    // is settled later. Just a completed backup can be restored, so a second request during a
    // running restore gets a 409.
    add("POST", QStringLiteral("/backup/{id}/restore"), [=](const RecordedRequest &r, const QStringList &c) {
        if (!signedIn(r))
            return unauthorized();
        const int at = backupAt(c.value(0));
        if (at < 0)
            return refusal(QStringLiteral("پشتیبان یافت نشد"), 404);
        QVariantMap b = world->backups.at(at).toMap();
        if (b.value("status").toString() != QLatin1String("completed"))
            return refusal(QStringLiteral("فقط پشتیبان تکمیل‌شده بازیابی می‌شود"), 409);
        b.insert("status", "restoring");
        b.insert("restore_ends", Clock::instance().nowUtc().addSecs(kRestoreSeconds).toString(Qt::ISODateWithMs));
        world->backups[at] = b;
        return ok({}, QStringLiteral("بازیابی آغاز شد"));
    });
    add("DELETE", QStringLiteral("/backup/{id}"), [=](const RecordedRequest &r, const QStringList &c) {
        if (!signedIn(r))
            return unauthorized();
        const int at = backupAt(c.value(0));
        if (at < 0)
            return refusal(QStringLiteral("پشتیبان یافت نشد"), 404);
        // Called before the status is read, so that a restore whose time is over does not block
        // the deletion. One still running does, with a 409.
        settleRestores();
        if (world->backups.at(at).toMap().value("status").toString() == QLatin1String("restoring"))
            return refusal(QStringLiteral("پشتیبان در حال بازیابی است"), 409);
        world->backups.removeAt(at);
        return ok({}, QStringLiteral("پشتیبان حذف شد"));
    });
}
