// The admin console's endpoints of the test service (under "/api/admin"): administrators
// sign in by user name and password, with a second step by a real time-based code or a
// single-use backup code once they turned it on; their tokens are over 50 characters and hold
// a "." as the console expects. The accountant endpoints act on the service's own accountants
// (status, access level, password, registration), so an accountant the console registers is
// pending and, once made active, signs in on the accountant side. Two-step operations act on
// the bearer's administrator only and refuse another "user_id".
#include "support/fake_service.h"

#include "platform/clock.h"
#include "support/totp.h"

#include <QRandomGenerator>
#include <QUuid>

namespace {

const QString kSuccess = QStringLiteral("success");
const QString kMessage = QStringLiteral("message");
const QString kData = QStringLiteral("data");
const QString kAdminKind = QStringLiteral("admin");

FakeReply refusal(const QString &message, int status)
{
    return FakeReply::json(QVariantMap{{kSuccess, false}, {kMessage, message}}, status);
}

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
    const auto part = [] {
        return QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-'));
    };
    return QStringLiteral("adm1.") + part() + QLatin1Char('.') + part();
}

QStringList newBackupCodes()
{
    QStringList codes;
    while (codes.size() < 10) {
        const QString code =
            QString::number(QRandomGenerator::system()->bounded(10000000, 100000000));
        if (!codes.contains(code))
            codes.append(code);
    }
    return codes;
}

QVariantMap adminRecord(const FakeAccount &a)
{
    QVariantMap record = a.record;
    record.insert(QStringLiteral("id"), a.id);
    record.insert(QStringLiteral("username"), a.login);
    record.insert(QStringLiteral("two_factor_enabled"), !a.twoFactorSecret.isEmpty());
    return record;
}

const QStringList kStatuses = {QStringLiteral("active"), QStringLiteral("inactive"),
                               QStringLiteral("pending"), QStringLiteral("suspended")};
const QStringList kAccessLevels = {QStringLiteral("full"), QStringLiteral("view_only"),
                                   QStringLiteral("restricted"), QStringLiteral("limited"),
                                   QStringLiteral("pending")};

} // namespace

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

QString FakeService::issueAdminToken(const QString &adminId)
{
    const auto a = account(adminId);
    if (!a || a->kind != kAdminKind)
        return {};
    FakeSession &s = openSession(*a, {}, QStringLiteral("Admin console"));
    s.token = adminToken();
    return s.token;
}

void FakeService::installAdminRoutes()
{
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
    auto accountantJson = [this](const FakeAccount &a) {
        const auto text = [&a](const char *key) {
            return a.record.value(QLatin1String(key)).toString();
        };
        qlonglong clients = 0;
        for (const auto &c : m_accounts) {
            if (c.kind == QLatin1String("client") && c.accountantId == a.id)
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
    auto accountants = [this] {
        QList<FakeAccount *> out;
        for (auto &a : m_accounts) {
            if (a.kind == QLatin1String("accountant"))
                out.append(&a);
        }
        return out;
    };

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
            if (m_adminAudit)
                m_adminAudit(a.id, QStringLiteral("LOGIN"), QStringLiteral("admin"), a.id, {}, {});
            return ok({{QStringLiteral("token"), token},
                       {QStringLiteral("admin"), adminRecord(a)}},
                      QStringLiteral("Login successful"));
        }
        if (m_adminLoginFailed)
            m_adminLoginFailed(body.value(QStringLiteral("username")).toString());
        return refusal(QStringLiteral("نام کاربری یا رمز عبور اشتباه است"), 401);
    });

    add("POST", QStringLiteral("/auth/verify-2fa"), [this](const RecordedRequest &r, const QStringList &) {
        const QVariantMap body = r.jsonObject();
        const QString interim = body.value(QStringLiteral("two_fa_token")).toString();
        FakeAccount *a = accountRef(m_pendingTwoFactor.value(interim));
        const QString given = body.value(QStringLiteral("token")).toString().trimmed();
        if (!a || r.bearerToken() != interim ||
            body.value(QStringLiteral("user_id")).toString() != a->id)
            return refusal(QStringLiteral("Two-factor session expired"), 401);
        const bool byKey = Totp::verify(a->twoFactorSecret, given, Clock::instance().nowUtc());
        const bool byBackup = !byKey && a->backupCodes.contains(given);
        if (!byKey && !byBackup)
            return refusal(QStringLiteral("کد تأیید نامعتبر است"), 400);
        if (byBackup)
            a->backupCodes.removeAll(given);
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
        qlonglong total = 0, active = 0, pending = 0, clients = 0;
        for (const auto &a : m_accounts) {
            if (a.kind == QLatin1String("client"))
                ++clients;
            if (a.kind != QLatin1String("accountant"))
                continue;
            ++total;
            const QString status = a.record.value(QStringLiteral("status")).toString();
            active += status == QLatin1String("active");
            pending += status == QLatin1String("pending");
        }
        return ok({{QStringLiteral("stats"),
                    QVariantMap{{QStringLiteral("total_accountants"), total},
                                {QStringLiteral("active_accountants"), active},
                                {QStringLiteral("pending_accountants"), pending},
                                {QStringLiteral("total_clients"), clients},
                                {QStringLiteral("pending_transactions"), 0},
                                {QStringLiteral("pending_alerts"), pending},
                                {QStringLiteral("total_deposits"), 0.0},
                                {QStringLiteral("total_withdrawals"), 0.0}}}});
    });

    add("GET", QStringLiteral("/accountants"), [=](const RecordedRequest &r, const QStringList &) {
        if (!signedIn(r))
            return unauthorized();
        const int page = std::max(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
        const int limit = std::clamp(r.query.queryItemValue(QStringLiteral("limit")).toInt(), 1, 100);
        const QString search =
            r.query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded).trimmed();
        QVariantList matching;
        for (FakeAccount *a : accountants()) {
            const QVariantMap json = accountantJson(*a);
            const bool hit = search.isEmpty() ||
                             json.value(QStringLiteral("full_name")).toString().contains(search, Qt::CaseInsensitive) ||
                             json.value(QStringLiteral("shop_name")).toString().contains(search, Qt::CaseInsensitive) ||
                             a->login.contains(search);
            if (hit)
                matching.append(json);
        }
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
        if (!a || a->kind != QLatin1String("accountant"))
            return refusal(QStringLiteral("صراف یافت نشد"), 404);
        return ok({{QStringLiteral("accountant"), accountantJson(*a)}});
    });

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

    add("POST", QStringLiteral("/accountants/register"), [=, this](const RecordedRequest &r, const QStringList &) {
        FakeAccount *admin = signedIn(r);
        if (!admin)
            return unauthorized();
        const QString adminId = admin->id;
        const QVariantMap body = r.jsonObject();
        static const QStringList required{QStringLiteral("full_name"), QStringLiteral("phone_number"),
                                          QStringLiteral("password")};
        for (const QString &key : required) {
            if (body.value(key).toString().trimmed().isEmpty())
                return refusal(QStringLiteral("فیلد الزامی خالی است: ") + key, 400);
        }
        const QString phone = body.value(QStringLiteral("phone_number")).toString();
        if (accountantByPhone(phone))
            return refusal(QStringLiteral("این شماره قبلاً ثبت شده است"), 409);
        QVariantMap record;
        for (const char *key : {"full_name", "father_name", "national_id", "shop_name", "address",
                                "province"})
            record.insert(QLatin1String(key), body.value(QLatin1String(key)).toString());
        record.insert(QStringLiteral("status"), QStringLiteral("pending"));
        record.insert(QStringLiteral("access_level"), QStringLiteral("pending"));
        record.insert(QStringLiteral("created_at"),
                      Clock::instance().nowUtc().toString(Qt::ISODateWithMs));
        const QString id = addAccountant(phone, body.value(QStringLiteral("password")).toString(), record);
        if (m_adminAudit) {
            QVariantMap created = record;
            created.insert(QStringLiteral("phone_number"), phone);
            m_adminAudit(adminId, QStringLiteral("CREATE"), QStringLiteral("accountant"), id, {}, created);
        }
        return ok({}, QStringLiteral("صراف با موفقیت ثبت شد"));
    });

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

    add("PUT", QStringLiteral("/auth/update-email"), [=](const RecordedRequest &r, const QStringList &) {
        FakeAccount *a = signedIn(r);
        if (!a)
            return unauthorized();
        const QString email = r.jsonObject().value(QStringLiteral("email")).toString().trimmed();
        if (!email.contains(QLatin1Char('@')))
            return refusal(QStringLiteral("ایمیل نامعتبر است"), 400);
        a->record.insert(QStringLiteral("email"), email);
        return ok({{QStringLiteral("admin"), adminRecord(*a)}},
                  QStringLiteral("ایمیل با موفقیت تغییر کرد"));
    });

    add("PUT", QStringLiteral("/auth/update-username"), [=, this](const RecordedRequest &r, const QStringList &) {
        FakeAccount *a = signedIn(r);
        if (!a)
            return unauthorized();
        const QString name = r.jsonObject().value(QStringLiteral("username")).toString().trimmed();
        if (name.size() < 3)
            return refusal(QStringLiteral("نام کاربری باید حداقل ۳ کاراکتر باشد"), 400);
        for (const auto &other : m_accounts) {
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

    add("POST", QStringLiteral("/auth/setup-2fa"), [=](const RecordedRequest &r, const QStringList &) {
        FakeAccount *a = self(r);
        if (!a)
            return refusal(QStringLiteral("دسترسی غیرمجاز"), 403);
        a->pendingTwoFactorSecret = Totp::newSecret();
        const QString contact = r.jsonObject().value(QStringLiteral("email")).toString();
        const QString url = Totp::otpauthUrl(QStringLiteral("VandriMel Admin"),
                                             contact.isEmpty() ? a->login : contact,
                                             a->pendingTwoFactorSecret);
        return ok({{QStringLiteral("secret"), a->pendingTwoFactorSecret},
                   {QStringLiteral("qrCode"), Totp::qrPngDataUrl(url)},
                   {QStringLiteral("otpauth_url"), url}});
    });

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
        return ok({{QStringLiteral("backup_codes"), accountRef(a->id)->backupCodes}},
                  QStringLiteral("احراز هویت دو مرحله\u200Cای فعال شد"));
    });

    add("POST", QStringLiteral("/auth/regenerate-backup-codes"), [=](const RecordedRequest &r, const QStringList &) {
        FakeAccount *a = self(r);
        if (!a)
            return refusal(QStringLiteral("دسترسی غیرمجاز"), 403);
        if (a->twoFactorSecret.isEmpty())
            return refusal(QStringLiteral("احراز هویت دو مرحله\u200Cای فعال نیست"), 400);
        a->backupCodes = newBackupCodes();
        return ok({{QStringLiteral("backup_codes"), a->backupCodes}});
    });

    add("POST", QStringLiteral("/auth/disable-2fa"), [=](const RecordedRequest &r, const QStringList &) {
        FakeAccount *a = self(r);
        if (!a)
            return refusal(QStringLiteral("دسترسی غیرمجاز"), 403);
        if (a->twoFactorSecret.isEmpty())
            return refusal(QStringLiteral("احراز هویت دو مرحله\u200Cای فعال نیست"), 400);
        a->twoFactorSecret.clear();
        a->pendingTwoFactorSecret.clear();
        a->backupCodes.clear();
        a->record.insert(QStringLiteral("two_factor_enabled"), false);
        return ok({}, QStringLiteral("احراز هویت دو مرحله\u200Cای غیرفعال شد"));
    });
}
