/*
 * Carries the administrator's session from sign-in or stored token to sign-out, and mirrors
 * accountant changes into the held list and counters. Requests are coroutines that await a service
 * reply, check through a QPointer that the provider still lives, and then update members and emit
 * changed(). A sign-in fills memory before the token store and the preference; a sign-out empties
 * memory first, then storage, then ends the session on the service. Loads of the list and
 * registrations share one loading flag, and nearly all requests share one error text.
 */
#include "admin/providers/admin_provider.h"

#include "admin/models/admin_readers.h"
#include "admin/providers/two_factor_provider.h"
#include "admin/providers/paged_load.h"
#include "admin/services/admin_api_service.h"
#include "admin/services/admin_token_store.h"
#include "platform/preference_store.h"
#include "utils/json_codec.h"
#include "utils/owned_task.h"

#include <QMetaObject>

#include <functional>
#include <stdexcept>

namespace admin {

namespace {

const QString kMessage = QStringLiteral("message");
const QString kData = QStringLiteral("data");
// Also the answer for a sign-in reply that cannot be read and for a provider destroyed while it
// waited.
const QString kNetworkFailure = QStringLiteral("خطای شبکه: لطفا اتصال اینترنت را بررسی کنید");

using Reply::object;
using Reply::succeeded;

// A missing, null or non-text message gives nullopt, so callers can supply their own wording with
// value_or. An empty text still counts as a message and is passed on as it is.
std::optional<QString> messageOf(const QVariantMap &reply)
{
    const QVariant v = reply.value(kMessage);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return std::nullopt;
}

// Strict counterpart of messageOf: a missing key yields an invalid variant, which fails the type
// test and throws just as a number would. Call it inside a try block.
QString text(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (v.typeId() != QMetaType::QString)
        throw std::invalid_argument("FormatException: not a text");
    return v.toString();
}

PageOf<Accountant> accountantsOf(const QVariantMap &reply)
{
    return readPage<Accountant>(object(reply.value(kData)), QStringLiteral("accountants"));
}

} // namespace

AdminProvider::AdminProvider(TwoFactorProvider *twoFactor, QObject *parent)
    : QObject(parent), m_twoFactor(twoFactor)
{
    // Queued, so the restore starts from the event loop after construction has finished, and
    // whoever creates the provider can connect to restored() and changed() first.
    QMetaObject::invokeMethod(
        this, [this] { OwnedTask::start(this, loadToken(), "loadToken"); }, Qt::QueuedConnection);
}

bool AdminProvider::hasSession() const
{
    return m_token && AdminTokenStore::isUsable(*m_token);
}

// Answers nullopt both when nothing is stored and when the stored text cannot be read as a record.
// A restored session can therefore hold a token without an admin, and users of admin() must check
// for that.
std::optional<Admin> AdminProvider::storedAdmin()
{
    const QString json = PreferenceStore::instance().string(kAdminDataPreference);
    if (json.isNull())
        return std::nullopt;
    try {
        return Admin::fromJson(JsonCodec::decodeObject(json.toUtf8()));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QCoro::Task<void> AdminProvider::loadToken()
{
    QPointer<AdminProvider> self(this);
    std::optional<QString> token;
    try {
        token = co_await AdminTokenStore::read();
    } catch (const std::exception &) {
        // A store that cannot be read still ends the restore, or those waiting for restored()
        // would wait forever. No token is set in this case.
        if (self) {
            m_restored = true;
            Q_EMIT restored();
        }
        co_return;
    }
    if (!self)
        co_return;
    if (token && AdminTokenStore::isUsable(*token)) {
        m_token = token;
        m_admin = storedAdmin();
        // Sent before restored(), so the session is already in place when listeners learn that the
        // restore has ended.
        Q_EMIT changed();
    }
    m_restored = true;
    Q_EMIT restored();
}

void AdminProvider::setLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    Q_EMIT changed();
}

void AdminProvider::setError(const std::optional<QString> &value)
{
    if (m_error == value)
        return;
    m_error = value;
    Q_EMIT changed();
}

// The reason for a failure travels in the LoginResult; error() is merely cleared here. Three
// outcomes are possible: a second factor is required and no session is held yet, a full session is
// held and stored, or a failure. Exceptions from reading the reply or storing the token end in the
// outer catch.
QCoro::Task<LoginResult> AdminProvider::login(QString username, QString password)
{
    QPointer<AdminProvider> self(this);
    setLoading(true);
    setError(std::nullopt);
    LoginResult result;
    bool heldNew = false;
    bool storeRefused = false;
    try {
        auto call = AdminApiService::adminLogin(username, password);
        const QVariantMap reply = co_await call;
        if (!self)
            co_return LoginResult::failure(kNetworkFailure);
        const QVariant requires2FA = reply.value(QStringLiteral("requires_2fa"));
        // The flag has to be a real boolean. A reply with requires_2fa as the number 1 or the text
        // "true" is treated as an ordinary sign-in and must then carry data with a token and an
        // admin.
        if (succeeded(reply) && requires2FA.typeId() == QMetaType::Bool && requires2FA.toBool()) {
            const QString userId = text(reply, QStringLiteral("user_id"));
            // Called for its check alone: a reply without a text user_type throws here and the
            // sign-in fails, though the value itself is not used.
            text(reply, QStringLiteral("user_type"));
            const QString interim = text(reply, QStringLiteral("two_fa_token"));
            const QVariant message = reply.value(kMessage);
            // The message may be absent or null, but one of another kind, such as a number, makes
            // the whole reply unreadable.
            if (message.isValid() && !message.isNull() && message.typeId() != QMetaType::QString)
                throw std::invalid_argument("FormatException: message");
            result = LoginResult::twoFactorRequired(userId, interim, messageOf(reply));
        } else if (succeeded(reply)) {
            const QVariantMap data = object(reply.value(kData));
            const QString token = text(data, QStringLiteral("token"));
            // Both token and record are read before either member is assigned, so a malformed
            // admin object leaves the session held so far unchanged.
            const Admin admin = Admin::fromJson(object(data.value(QStringLiteral("admin"))));
            m_token = token;
            m_admin = admin;
            // From here the catch below must undo the assignment. The new session is in memory
            // while the store is awaited, but login sends no signal for it until setLoading(false)
            // at the end.
            heldNew = true;
            try {
                auto keep = AdminTokenStore::keepOrEnd(token, admin.id);
                co_await keep;
            } catch (const std::exception &) {
                // Noted before rethrowing, so the outer catch can tell a refused store from a
                // network or reading failure and choose the matching message.
                storeRefused = true;
                throw;
            }
            if (!self)
                co_return LoginResult::failure(kNetworkFailure);
            PreferenceStore::instance().setValue(kAdminDataPreference,
                                                 QString::fromUtf8(admin.toJsonText()));
            result = LoginResult::succeeded();
        } else {
            result = LoginResult::failure(
                messageOf(reply).value_or(QStringLiteral("خطا در ورود به سیستم")));
        }
    } catch (const std::exception &) {
        if (!self)
            co_return LoginResult::failure(kNetworkFailure);
        // A session that could not be stored is not held either: it would vanish at the
        // next start while the screen said the sign-in failed.
        if (heldNew) {
            m_token.reset();
            m_admin.reset();
        }
        result = LoginResult::failure(storeRefused ? AdminTokenStore::kNotKeptMessage
                                                   : kNetworkFailure);
    }
    setLoading(false);
    co_return result;
}

QCoro::Task<void> AdminProvider::logout(SignOut how)
{
    QPointer<AdminProvider> self(this);
    // Copied before the reset, because ending the session on the service needs the token after
    // memory has been emptied.
    const std::optional<QString> held = m_token;
    m_token.reset();
    m_admin.reset();
    m_dashboardStats.reset();
    m_statsFailed = false;
    m_error.reset();
    m_accountants.clear();
    m_hasMoreAccountants = false;
    if (m_twoFactor)
        m_twoFactor->clearForSignOut();
    // Emitted before the first wait, so other holders drop their data without waiting for storage.
    // The provider's own changed() follows once the stored token and record are removed.
    Q_EMIT signedOut();
    std::optional<QString> ending = held;
    if (!ending && how == SignOut::alsoOnService) {
        // A retry after a sign-out whose store failed: the memory is empty, the store not.
        try {
            // This read has to precede the removal below, which would take away the last copy of
            // the token. If it throws, there is no token to end on the service, and the local
            // sign-out goes on.
            auto stored = AdminTokenStore::read();
            ending = co_await stored;
        } catch (const std::exception &) {
        }
    }
    auto remove = AdminTokenStore::remove();
    co_await remove;
    // The preference name is a static member, so this line works even if the provider was
    // destroyed during the wait. The signal after it does need the check.
    PreferenceStore::instance().remove(kAdminDataPreference);
    if (self)
        Q_EMIT changed();
    // The session ends on the service too, so the token is of no use to anyone who copied
    // it. Best effort and bounded: without the service the local sign-out above stands.
    if (how == SignOut::alsoOnService && ending && AdminTokenStore::isUsable(*ending)) {
        // The token is handed over explicitly, since by now neither memory nor the store holds it.
        auto end = AdminApiService::adminLogout(*ending);
        co_await end;
    }
}

// Takes over a stored session but does not end a held one: when the store is empty, unreadable or
// has an unusable token, memory stays as it is. changed() is emitted in each of these cases.
QCoro::Task<void> AdminProvider::syncTokenFromStorage()
{
    QPointer<AdminProvider> self(this);
    std::optional<QString> token;
    try {
        token = co_await AdminTokenStore::read();
    } catch (const std::exception &) {
        token.reset();
    }
    if (!self)
        co_return;
    if (token && AdminTokenStore::isUsable(*token)) {
        m_token = token;
        // Unlike the restore at start, a missing or unreadable record leaves the admin already
        // held in place.
        if (auto admin = storedAdmin())
            m_admin = admin;
    }
    Q_EMIT changed();
}

// Leaves the loading flag alone, so it can run beside a list load and from within updateAccountant
// and registerAccountant. Counters are replaced only after the new ones were read in full; on
// failure the old ones remain and the failed flag marks them as stale.
QCoro::Task<bool> AdminProvider::loadDashboardStats()
{
    QPointer<AdminProvider> self(this);
    setError(std::nullopt);
    auto call = AdminApiService::getDashboardStats();
    const QVariantMap reply = co_await call;
    if (!self)
        co_return false;
    try {
        if (succeeded(reply)) {
            m_dashboardStats =
                DashboardStats::fromJson(object(object(reply.value(kData)).value(QStringLiteral("stats"))));
            m_statsFailed = false;
            Q_EMIT changed();
            co_return true;
        }
        setError(messageOf(reply).value_or(QStringLiteral("خطا در دریافت آمار")));
    } catch (const std::exception &) {
        setError(QStringLiteral("خطا در دریافت آمار داشبورد"));
    }
    m_statsFailed = true;
    // The signal from setError went out before the failed flag was set, so listeners need this one
    // to see it.
    Q_EMIT changed();
    co_return false;
}

// Page 1 replaces the held list and later pages are added to it. Callers should ask for later
// pages with the same filters as page 1, because only those of page 1 are remembered. A call made
// while the loading flag is up returns false without a request and leaves error() untouched.
QCoro::Task<bool> AdminProvider::loadAccountants(int page, QString search, QString status,
                                                 QString accessLevel)
{
    if (m_isLoading)
        co_return false;
    QPointer<AdminProvider> self(this);
    setLoading(true);
    setError(std::nullopt);
    auto call = AdminApiService::getAllAccountants(page, search, status, accessLevel);
    const QVariantMap reply = co_await call;
    if (!self)
        co_return false;
    bool ok = false;
    try {
        if (succeeded(reply)) {
            // Read before any member changes, so an unreadable reply keeps the old list together
            // with the filters that belong to it.
            PageOf<Accountant> read = accountantsOf(reply);
            // updateAccountant compares against these two to decide whether a changed accountant
            // still belongs in the list. The search text is not remembered.
            if (page == 1) {
                m_listStatus = status;
                m_listAccessLevel = accessLevel;
            }
            // Only the service knows whether more follow; a reply without paging data is the
            // last page, so a load-more is never offered for nothing.
            Paging paging;
            takePage(m_accountants, paging, std::move(read), page, page != 1);
            m_hasMoreAccountants = paging.hasMore;
            ok = true;
        } else {
            setError(messageOf(reply).value_or(QStringLiteral("خطا در دریافت لیست صرافان")));
        }
    } catch (const std::exception &) {
        setError(QStringLiteral("خطا در ارتباط با سرور"));
    }
    setLoading(false);
    if (ok)
        Q_EMIT changed();
    co_return ok;
}

// Works on a local list and touches no member: the loading flag, error() and the held list stay as
// they are, and no check for a living provider is needed.
QCoro::Task<QList<Accountant>> AdminProvider::getAllAccountants()
{
    // Has to match the number of accountants the service puts on a page, as the request does not
    // send it. With a larger value here, the first full page would look short and end the loop.
    static constexpr int kPageSize = 10;
    // Bounded so a service that keeps answering full pages cannot hold the caller forever.
    static constexpr int kMaxPages = 500;
    // With 23 accountants the pages bring 10, 10 and 3, and the third ends the loop. With exactly
    // 20, a third request returns none and ends it. The page limit caps the result at 500 × 10 =
    // 5000.
    QList<Accountant> all;
    for (int page = 1; page <= kMaxPages; ++page) {
        auto call = AdminApiService::getAllAccountants(page, QString());
        const QVariantMap reply = co_await call;
        if (!succeeded(reply))
            throw std::runtime_error(
                messageOf(reply).value_or(QStringLiteral("Failed to load accountants")).toStdString());
        const QList<Accountant> read = accountantsOf(reply).records;
        all.append(read);
        if (read.size() < kPageSize)
            break;
    }
    co_return all;
}

// The record goes to the caller alone; an entry with the same id in the held list is not
// refreshed. nullopt means a refusal or an unreadable reply, with the reason in error(), or that
// the provider is gone.
QCoro::Task<std::optional<Accountant>> AdminProvider::getAccountantDetails(QString id)
{
    QPointer<AdminProvider> self(this);
    setError(std::nullopt);
    const QString fallback = QStringLiteral("خطا در دریافت اطلاعات صراف");
    auto call = AdminApiService::getAccountantDetails(id);
    const QVariantMap reply = co_await call;
    if (!self)
        co_return std::nullopt;
    try {
        if (succeeded(reply)) {
            co_return Accountant::fromJson(
                object(object(reply.value(kData)).value(QStringLiteral("accountant"))));
        }
        setError(messageOf(reply).value_or(fallback));
    } catch (const std::exception &) {
        setError(fallback);
    }
    co_return std::nullopt;
}

// Common path of the two public updates: value is a status when isStatus is true, otherwise an
// access level. The held list changes only after the service has accepted. An accountant who is
// not in the list changes nothing there, and the answer is still true.
QCoro::Task<bool> AdminProvider::updateAccountant(QString id, QString value, bool isStatus)
{
    QPointer<AdminProvider> self(this);
    setError(std::nullopt);
    const QString fallback = isStatus ? QStringLiteral("خطا در بروزرسانی وضعیت")
                                      : QStringLiteral("خطا در بروزرسانی سطح دسترسی");
    QVariantMap reply;
    if (isStatus) {
        auto call = AdminApiService::updateAccountantStatus(id, value);
        reply = co_await call;
    } else {
        auto call = AdminApiService::updateAccountantAccessLevel(id, value);
        reply = co_await call;
    }
    if (!self)
        co_return false;
    if (!succeeded(reply)) {
        setError(messageOf(reply).value_or(fallback));
        co_return false;
    }
    const QString &filter = isStatus ? m_listStatus : m_listAccessLevel;
    for (qsizetype i = 0; i < m_accountants.size(); ++i) {
        Accountant &a = m_accountants[i];
        if (a.id != id)
            continue;
        // If the list was asked for "pending" and the new status is "active", the entry leaves the
        // list. With an empty filter, or one equal to the new value, it is rewritten in place.
        if (!filter.isEmpty() && filter != value)
            m_accountants.removeAt(i); // no longer one of those the list was asked for
        else
            a = isStatus ? a.copyWith(std::nullopt, value) : a.copyWith(value, std::nullopt);
        Q_EMIT changed();
        // Besides ending the search, this keeps the reference into the list from being used after
        // removeAt has invalidated it.
        break;
    }
    // The counters by status move with it. A failed reload keeps the old ones.
    if (isStatus && m_dashboardStats) {
        // Runs only if counters were loaded before; a screen that has not asked for them causes no
        // extra request.
        auto counters = loadDashboardStats();
        co_await counters;
    }
    co_return true;
}

QCoro::Task<bool> AdminProvider::updateAccountantStatus(QString id, QString status)
{
    // Not a coroutine itself: the arguments move into the task of updateAccountant, which is
    // handed straight to the caller.
    return updateAccountant(std::move(id), std::move(status), true);
}

QCoro::Task<bool> AdminProvider::updateAccountantAccessLevel(QString id, QString accessLevel)
{
    return updateAccountant(std::move(id), std::move(accessLevel), false);
}

QCoro::Task<bool> AdminProvider::resetAccountantPassword(QString id, QString newPassword)
{
    QPointer<AdminProvider> self(this);
    setError(std::nullopt);
    auto call = AdminApiService::resetAccountantPassword(id, newPassword);
    const QVariantMap reply = co_await call;
    if (!self)
        co_return false;
    if (succeeded(reply))
        co_return true;
    setError(messageOf(reply).value_or(QStringLiteral("خطا در بازنشانی رمز عبور")));
    co_return false;
}

// Raises the loading flag without testing it first, so list loads are turned away until the reply
// arrives. The new accountant is not added to the held list; showing it there takes a fresh
// loadAccountants.
QCoro::Task<bool> AdminProvider::registerAccountant(QVariantMap fields)
{
    QPointer<AdminProvider> self(this);
    setLoading(true);
    setError(std::nullopt);
    auto call = AdminApiService::registerAccountant(fields);
    const QVariantMap reply = co_await call;
    if (!self)
        co_return false;
    const bool ok = succeeded(reply);
    if (!ok)
        setError(messageOf(reply).value_or(QStringLiteral("خطا در ثبت صراف جدید")));
    // Lowered before the counters are reloaded, so the list can be loaded again while that second
    // request runs.
    setLoading(false);
    // A new accountant is counted at once (total, and pending or active); a failed reload
    // keeps the old counters and leaves the registration standing.
    if (ok) {
        auto counters = loadDashboardStats();
        co_await counters;
    }
    co_return ok;
}

namespace {

// Awaits a change of the administrator's own account; keep runs once the service accepted it,
// while the holder lives.
QCoro::Task<PageOutcome> ownAccountChange(QPointer<AdminProvider> self,
                                          QCoro::Task<AdminApiService::Reply> call,
                                          std::function<void(AdminProvider &)> keep)
{
    // A free function with its own QPointer, so nothing here relies on the provider surviving the
    // wait. A provider that is gone gives the closed outcome, and keep is not run.
    const QVariantMap reply = co_await std::move(call);
    if (!self)
        co_return PageOutcome::closed();
    const PageOutcome outcome = PageOutcome::of(reply);
    // Runs before the outcome is returned, so the caller already finds the new value in admin().
    // An empty function, as for a password change, is skipped.
    if (outcome.ok && keep)
        keep(*self);
    co_return outcome;
}

} // namespace

QCoro::Task<PageOutcome> AdminProvider::changePassword(QString current, QString next,
                                                       QString confirmation)
{
    auto call = AdminApiService::updatePassword(current, next, confirmation);
    // No function to run on success: the record is left as it is after a password change.
    return ownAccountChange(this, std::move(call), {});
}

QCoro::Task<PageOutcome> AdminProvider::changeEmail(QString email)
{
    auto call = AdminApiService::updateEmail(email);
    // The e-mail is captured by copy, because the function runs after the reply, when the
    // parameter of this method no longer exists.
    return ownAccountChange(this, std::move(call),
                            [email](AdminProvider &self) { self.updateAdminEmail(email); });
}

QCoro::Task<PageOutcome> AdminProvider::changeUsername(QString username)
{
    auto call = AdminApiService::updateUsername(username);
    return ownAccountChange(this, std::move(call), [username](AdminProvider &self) {
        self.updateAdminUsername(username);
    });
}

void AdminProvider::updateAdminEmail(const QString &email)
{
    // Without a record there is nothing to change. This also covers a sign-out while the request
    // was under way: the removed preference is not written again.
    if (!m_admin)
        return;
    m_admin->email = email;
    saveAdminData();
    Q_EMIT changed();
}

void AdminProvider::updateAdminUsername(const QString &username)
{
    if (!m_admin)
        return;
    m_admin->username = username;
    // Saved before the signal, so the stored record already agrees with memory when listeners
    // react.
    saveAdminData();
    Q_EMIT changed();
}

// Writes the whole record, in the form storedAdmin reads back at the next start.
void AdminProvider::saveAdminData()
{
    if (m_admin)
        PreferenceStore::instance().setValue(kAdminDataPreference,
                                             QString::fromUtf8(m_admin->toJsonText()));
}

JsonCodec::OrderedObject AdminProvider::toJson() const
{
    // Without a record the admin key stays present with a null value, so the summary has the same
    // keys whether or not someone is signed in.
    return {{QStringLiteral("admin"),
             m_admin ? m_admin->toJson().toVariant() : QVariant::fromValue(nullptr)},
            {QStringLiteral("has_dashboard_stats"), m_dashboardStats.has_value()},
            {QStringLiteral("accountants_count"), m_accountants.size()},
            {QStringLiteral("is_loading"), m_isLoading}};
}

} // namespace admin
