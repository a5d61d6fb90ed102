/*
 * Holds who is signed in and keeps memory, preferences and the token in ApiService in step. The
 * constructor queues loadToken, which restores the stored session once and then completes
 * whenInitialized(). Sign-ins read the whole answer before changing the session, then erase the
 * local enrollment, swap token, profile and user type, store them and tell the hooks. Signing out
 * asks the service first and falls back to a purely local sign-out. Restore and sign-in coroutines
 * check a QPointer after an await, because the holder may be destroyed while they are suspended.
 */
#include "providers/auth_provider.h"

#include "local/workspace_identity.h"
#include "models/service_answer.h"
#include "net/api_service.h"
#include "platform/preference_store.h"
#include "sync/e2ee_client_access_service.h"
#include "sync/sync_v2_high_assurance.h"
#include "utils/json_codec.h"
#include "utils/owned_task.h"
#include "utils/phone_utils.h"
#include "utils/service_reply.h"
#include "utils/timeout.h"
#include "utils/value_readers.h"

#include <QPointer>

#include <stdexcept>

namespace {

const QString kUserType = QStringLiteral("userType");
const QString kAccountant = QStringLiteral("accountant");
const QString kClient = QStringLiteral("client");
const QString kMessage = QStringLiteral("message");
const QString kData = QStringLiteral("data");
const QString kToken = QStringLiteral("token");

// Caps the profile fetch during the restore, so a slow service delays the first screen by about
// five seconds at most for that step.
constexpr int kProfileFetchLimitMs = 5000;

QString signInFailedText()
{
    return QStringLiteral("ورود ناموفق بود");
}

QString connectionFailureText()
{
    return QStringLiteral("خطای ارتباط با سرور");
}

// A field of a service answer that must be text when present; another kind is a broken
// answer, handled like any failure on the way.
std::optional<QString> optionalText(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (ValueReaders::isNull(value))
        return std::nullopt;
    // An absent or null field is fine, but a number where text belongs is not: a "user_id" sent as
    // 42 throws and fails the sign-in.
    if (value.typeId() != QMetaType::QString)
        throw std::invalid_argument("the answer has a field of the wrong kind");
    return value.toString();
}

void persistProfile(const QString &key, const QVariantMap &profile)
{
    PreferenceStore::instance().setValue(key, QString::fromUtf8(JsonCodec::encode(profile)));
}

// Removes the user type and both profiles, whichever kind was signed in. The token is not among
// them, so each sign-out clears it separately.
void clearPersistedProfiles()
{
    PreferenceStore &prefs = PreferenceStore::instance();
    prefs.remove(kUserType);
    prefs.remove(kAccountant);
    prefs.remove(kClient);
}

QVariantMap requiredMap(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    // An absent key yields an invalid QVariant, so a missing record and one of the wrong kind both
    // throw here.
    if (value.typeId() != QMetaType::QVariantMap)
        throw std::invalid_argument("the answer lacks a record");
    return value.toMap();
}

QString requiredText(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    // An empty text passes this check; isLoggedIn() is what refuses an empty token.
    if (value.typeId() != QMetaType::QString)
        throw std::invalid_argument("the answer lacks a text");
    return value.toString();
}

// A session the service agreed to, read whole before anything changes: its token and the
// record of the account signed in. Reading throws on a broken answer, which is handled as any
// failure on the way.
struct Session
{
    QString token;
    QVariantMap record;
};

Session readSession(const QVariantMap &answer, const QString &recordKey)
{
    // The expected shape is {"data": {"token": "...", "accountant": {...}}}, with "client" as the
    // record key for a client.
    const QVariantMap data = requiredMap(answer, kData);
    const QString token = requiredText(data, kToken);
    return {token, requiredMap(data, recordKey)};
}

Session readAccountantSession(const QVariantMap &answer)
{
    Session session = readSession(answer, kAccountant);
    // Normalizing here, while the answer is still being read, means a record without a workspace
    // identifier throws before any held state has changed.
    session.record = AuthProvider::normalizeAccountant(session.record);
    return session;
}

// An accountant's agreed sign-in: a second step to take, or the session.
struct AccountantSignIn
{
    std::optional<LoginResult> secondStep;
    Session session;
};

AccountantSignIn readAccountantSignIn(const QVariantMap &answer)
{
    // The second step is tested first because such an answer need not carry a session, and reading
    // one from it would throw. A missing challenge or user id becomes an empty text, and a missing
    // user type counts as accountant.
    if (!ServiceReply::isTrue(answer.value(QStringLiteral("requires_2fa"))))
        return {std::nullopt, readAccountantSession(answer)};
    const std::optional<QString> message = optionalText(answer, kMessage);
    const QString challenge =
        optionalText(answer, QStringLiteral("two_fa_token")).value_or(QString());
    const QString userId = optionalText(answer, QStringLiteral("user_id")).value_or(QString());
    const QString userType =
        optionalText(answer, QStringLiteral("user_type")).value_or(kAccountant);
    return {LoginResult::makeRequires2FA(message, challenge, userId, userType), {}};
}

// The sign-in answers: a refusal keeps "message" and "code" only where sent as text.
template <typename T, typename Read> Reply<T> readSignInAnswer(const QVariantMap &answer, Read read)
{
    return ServiceAnswer::readOrThrow<T>(answer, read, ServiceAnswer::textRefusal<T>);
}

} // namespace

AuthProvider::AuthProvider(Hooks hooks, std::unique_ptr<E2eeClientAccessService> e2ee,
                           QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)),
      m_e2ee(e2ee ? std::move(e2ee) : E2eeClientAccessService::production())
{
    // Started from the event loop, so whoever made the holder is listening before the
    // restore can end, even when every store answers at once.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // whenInitialized() reports its end.
            OwnedTask::start(this, loadToken(), "loadToken");
        },
        Qt::QueuedConnection);
}

AuthProvider::~AuthProvider() = default;

void AuthProvider::setHooks(Hooks hooks)
{
    m_hooks = std::move(hooks);
}

bool AuthProvider::isAccountant() const
{
    return m_userType == kAccountant;
}

bool AuthProvider::isClient() const
{
    return m_userType == kClient;
}

bool AuthProvider::isLoggedIn() const
{
    // All the parts are required together. During the restore the token and profile may already be
    // set while m_initialized is still false, so a half-restored session does not count as signed
    // in.
    return m_initialized && m_profile && m_token && !m_token->isEmpty() &&
           (isAccountant() || isClient());
}

HomeDestination AuthProvider::homeDestination() const
{
    if (!m_initialized)
        return HomeDestination::loading;
    if (!isLoggedIn())
        return HomeDestination::signIn;
    if (isClient())
        return HomeDestination::clientHome;
    // The status is trimmed and lower-cased again because updateAccountantUserData can put in
    // values that were not normalized. " Active " opens the dashboard; an empty or unknown status
    // leads to the approval page.
    const QString status = m_accountant ? m_accountant->status.trimmed().toLower() : QString();
    return status == QLatin1String("active") ? HomeDestination::accountantDashboard
                                             : HomeDestination::pendingApproval;
}

QCoro::Task<void> AuthProvider::whenInitialized()
{
    // The wait is on a local copy, so the suspended caller does not depend on the member.
    const AsyncCompletion<void> restored = m_restored;
    co_await restored;
}

// ---------------------------------------------------------------------------------------
// Stored state

std::optional<QVariantMap> AuthProvider::readStoredProfile(const PreferenceStore &prefs,
                                                           const QString &key)
{
    const QString text = prefs.value(key).toString();
    // Blank text, broken JSON and JSON other than an object all count as no stored profile. For an
    // accountant loadToken then asks the service instead of failing.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    bool ok = false;
    const QVariant decoded = JsonCodec::tryDecode(text.toUtf8(), &ok);
    if (!ok || decoded.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return decoded.toMap();
}

QVariantMap AuthProvider::normalizeAccountant(const QVariantMap &accountant)
{
    QVariantMap copy = accountant;
    // Both keys exist afterwards: " ACTIVE " becomes "active", and a missing or null value becomes
    // an empty text. The argument itself is left untouched.
    for (const QString key : {QStringLiteral("access_level"), QStringLiteral("status")}) {
        const QVariant value = copy.value(key);
        copy.insert(key, ValueReaders::isNull(value)
                             ? QString()
                             : ValueReaders::textForm(value).trimmed().toLower());
    }
    // A record without a workspace is rejected by throwing, so callers must normalize before they
    // hold or store it.
    if (WorkspaceIdentity::extractWorkspaceId(copy).isEmpty())
        throw WorkspaceIdentityException(
            QStringLiteral("The saved accountant does not contain a workspace identifier."));
    return copy;
}

void AuthProvider::holdProfile(std::optional<QVariantMap> profile, bool accountant)
{
    // The raw map and its typed form are replaced together, with at most one of m_accountant and
    // m_client set. The user type is not touched here; the caller sets it to match the flag.
    m_profile = std::move(profile);
    m_accountant.reset();
    m_client.reset();
    if (m_profile && accountant)
        m_accountant = AccountantProfile::fromJson(*m_profile);
    else if (m_profile)
        m_client = ClientProfile::fromJson(*m_profile);
}

QString AuthProvider::accountIdOf(const QVariantMap &profile)
{
    // "id" wins and "accountant_id" is used only when it is missing or empty: {"id": "",
    // "accountant_id": "A7"} gives "A7". With neither the result is empty, which callers must
    // treat as unknown.
    QString id = ValueReaders::textOrNothing(profile.value(QStringLiteral("id"))).value_or(QString());
    if (id.isEmpty())
        id = ValueReaders::textOrNothing(profile.value(QStringLiteral("accountant_id")))
                 .value_or(QString());
    return id;
}

// ---------------------------------------------------------------------------------------
// Start-up restore

QCoro::Task<void> AuthProvider::loadToken()
{
    QPointer<AuthProvider> self(this);
    // Copied before the first await so that the end of the restore can be reported without
    // reaching through the member.
    const AsyncCompletion<void> restored = m_restored;
    try {
        const std::optional<QString> token = co_await ApiService::getStoredToken();
        if (!self)
            co_return;
        PreferenceStore &prefs = PreferenceStore::instance();
        const QString userType = prefs.string(kUserType);
        if (token && !token->isEmpty()) {
            m_token = token;
            m_userType = userType.isNull() ? std::nullopt : std::optional<QString>(userType);
            co_await ApiService::setToken(*token);
            if (!self)
                co_return;
            if (userType == kAccountant) {
                if (const auto stored = readStoredProfile(prefs, kAccountant)) {
                    // Stored records are normalized again and written back, so a record saved in
                    // another form is brought into line at start. A stored record without a
                    // workspace throws and the run starts signed out.
                    holdProfile(normalizeAccountant(*stored), true);
                    persistProfile(kAccountant, *m_profile);
                } else {
                    // The service stayed silent: no profile.
                    Reply<QVariantMap> answer = Reply<QVariantMap>::refused(std::nullopt);
                    try {
                        auto fetch = ApiService::getAccountantProfile();
                        // A timeout leaves the refused answer from above in place, so no profile
                        // is held and the token stays in memory. Other exceptions go on to the
                        // outer catch, which drops the token for this run.
                        const QVariant reply = co_await Timeout::bounded(
                            std::move(fetch), kProfileFetchLimitMs, QStringLiteral("profile fetch"));
                        // Only an object can carry the profile; any other answer leaves none.
                        answer = ServiceAnswer::read<QVariantMap>(
                            reply.toMap(), [](const QVariantMap &agreed) {
                                return requiredMap(requiredMap(agreed, kData), kAccountant);
                            });
                    } catch (const TimeoutException &) {
                    }
                    if (!self)
                        co_return;
                    if (answer.value) {
                        holdProfile(normalizeAccountant(*answer.value), true);
                        persistProfile(kAccountant, *m_profile);
                    }
                }
                // Sync starts only once a profile is held, after the token has gone to ApiService.
                // A token alone is not enough.
                if (m_profile && m_hooks.syncAuthenticated)
                    m_hooks.syncAuthenticated();
            } else if (userType == kClient) {
                holdProfile(readStoredProfile(prefs, kClient), false);
                if (m_profile) {
                    // Awaited before m_initialized is set, so the client's home opens after this
                    // attempt has ended. Its failure is swallowed there and does not undo the
                    // restored session.
                    co_await fetchAccountantInfo();
                    if (!self)
                        co_return;
                }
            } else {
                // A token with a missing or unknown user type gives no profile, so
                // homeDestination() leads to the sign-in screen.
                holdProfile(std::nullopt, false);
            }
        }
    } catch (const std::exception &) {
        if (!self)
            co_return;
        // The stored token and preferences stay; this run simply starts signed out.
        m_token.reset();
        holdProfile(std::nullopt, false);
    }
    if (!self)
        co_return;
    // The flag comes first, so listeners of changed() and waiters on whenInitialized() both see
    // the finished state. Failed restores pass here too; otherwise the home would stay on loading.
    m_initialized = true;
    Q_EMIT changed();
    // After changed() only local copies are used, since a listener might destroy the holder. The
    // copy above is const, so a second one is needed to set the value.
    AsyncCompletion<void> done = restored;
    done.setValue();
}

QCoro::Task<void> AuthProvider::fetchAccountantInfo()
{
    QPointer<AuthProvider> self(this);
    try {
        const QVariant reply = co_await ApiService::getClientAccountant();
        // There are two levels of absence. A refusal leaves answer.value empty and the held info
        // stays; an agreed answer without an object carries an inner nullopt, which clears the
        // held info.
        const auto answer = ServiceAnswer::read<std::optional<ClientAccountantInfo>>(
            reply.toMap(), [](const QVariantMap &agreed) -> std::optional<ClientAccountantInfo> {
                const QVariant info =
                    agreed.contains(kData) ? agreed.value(kData) : agreed.value(kAccountant);
                if (info.typeId() != QMetaType::QVariantMap)
                    return std::nullopt;
                return ClientAccountantInfo::fromJson(info.toMap());
            });
        if (!self || !answer.value)
            co_return;
        m_clientAccountantInfo = *answer.value;
        Q_EMIT changed();
    } catch (const std::exception &) {
        // The client's home works without it.
    }
}

// ---------------------------------------------------------------------------------------
// Sign-in

void AuthProvider::clearHighAssurance()
{
    // The session is shared by the whole process. Each sign-in attempt clears it at the start, so
    // it is gone even if that attempt then fails.
    SyncV2HighAssuranceSession::instance().clear();
}

void AuthProvider::clearSecrets()
{
    if (m_hooks.clearSessionSecrets)
        m_hooks.clearSessionSecrets();
}

void AuthProvider::forgetSecretsIfAccountChanges(const QString &userType,
                                                 const QVariantMap &profile)
{
    // Compares the incoming account with the one still held, so it must run before holdProfile and
    // the new user type. Accountant "7" signing in again keeps the secrets; client "7" after
    // accountant "7" does not. An empty id never counts as the same account, so in doubt the
    // secrets are cleared.
    const bool same = m_userType == userType && m_profile && !accountIdOf(profile).isEmpty() &&
                      accountIdOf(*m_profile) == accountIdOf(profile);
    if (!same)
        clearSecrets();
}

QCoro::Task<void> AuthProvider::completeAccountantSignIn(QString token, QVariantMap profile)
{
    QPointer<AuthProvider> self(this);
    // The erase comes before any change to the session, so if it throws, the previous token and
    // profile are still held. The parameters are taken by value and therefore live in the
    // coroutine across the awaits.
    co_await m_e2ee->eraseLocalEnrollment();
    if (!self)
        co_return;
    forgetSecretsIfAccountChanges(kAccountant, profile);
    m_token = token;
    // The profile is held and stored as given, so callers pass a record that readAccountantSession
    // has already normalized.
    holdProfile(profile, true);
    m_userType = kAccountant;
    m_clientAccountantInfo.reset();
    PreferenceStore::instance().setValue(kUserType, kAccountant);
    persistProfile(kAccountant, profile);
    co_await ApiService::setToken(token);
    if (!self)
        co_return;
    // The hook runs after setToken has finished, so sync does not start ahead of the new token.
    if (m_hooks.syncAuthenticated)
        m_hooks.syncAuthenticated();
    Q_EMIT changed();
}

QCoro::Task<LoginResult> AuthProvider::accountantLogin(QString phoneNumber, QString password)
{
    clearHighAssurance();
    m_errorMessage.reset();
    // The holder can go (with its window) while the request is on the wire.
    QPointer<AuthProvider> self(this);
    try {
        const QString phone = PhoneUtils::convertToEnglishDigits(phoneNumber);
        const QVariantMap replied = co_await ApiService::accountantLogin(phone, password);
        // With the holder gone there is no screen to inform, so the failure carries an empty text
        // and no member is touched.
        if (!self)
            co_return LoginResult::makeFailure(QString());
        // Read whole before anything changes, so a broken answer leaves the previous state.
        const Reply<AccountantSignIn> answer =
            readSignInAnswer<AccountantSignIn>(replied, readAccountantSignIn);
        if (answer.value) {
            // A pending second step changes nothing in the session: the challenge and user id
            // travel back in the result, and verifyAccountant2FA finishes the sign-in with them.
            if (answer.value->secondStep)
                co_return *answer.value->secondStep;
            const Session &session = answer.value->session;
            co_await completeAccountantSignIn(session.token, session.record);
            co_return LoginResult::makeSuccess(kAccountant);
        }
        const QString message = answer.message.value_or(signInFailedText());
        m_errorMessage = message;
        // The service's code goes back beside its message, so the caller can tell kinds of refusal
        // apart without comparing texts.
        co_return LoginResult::makeFailure(message, answer.code);
    } catch (const std::exception &) {
        if (!self)
            co_return LoginResult::makeFailure(connectionFailureText());
        m_errorMessage = connectionFailureText();
        co_return LoginResult::makeFailure(connectionFailureText());
    }
}

QCoro::Task<bool> AuthProvider::clientLogin(QString userName, QString password)
{
    clearHighAssurance();
    m_errorMessage.reset();
    m_errorCode.reset();
    QPointer<AuthProvider> self(this);
    try {
        const QVariantMap replied = co_await ApiService::clientLogin(userName, password);
        if (!self)
            co_return false;
        const Reply<Session> answer = readSignInAnswer<Session>(
            replied, [](const QVariantMap &agreed) { return readSession(agreed, kClient); });
        // A refusal leaves any earlier session in place. Message and code are kept in members
        // because this method answers only a bool.
        if (!answer.value) {
            m_errorMessage = answer.message.value_or(signInFailedText());
            m_errorCode = answer.code;
            co_return false;
        }
        const QString token = answer.value->token;
        const QVariantMap client = answer.value->record;

        co_await m_e2ee->eraseLocalEnrollment();
        if (!self)
            co_return false;
        // The order matters as in completeAccountantSignIn: the comparison needs the old profile
        // and user type, which the next lines replace.
        forgetSecretsIfAccountChanges(kClient, client);
        m_token = token;
        holdProfile(client, false);
        m_userType = kClient;
        m_clientAccountantInfo.reset();
        PreferenceStore::instance().setValue(kUserType, kClient);
        persistProfile(kClient, client);
        co_await ApiService::setToken(token);
        if (!self)
            co_return false;
        // No sync runs while a client is signed in.
        if (m_hooks.syncLoggedOut)
            m_hooks.syncLoggedOut();
        co_await fetchAccountantInfo();
        if (!self)
            co_return false;
        // fetchAccountantInfo emits changed() only when it got an answer, so this one makes sure
        // the new sign-in is announced when that fetch fails.
        Q_EMIT changed();
        co_return true;
    } catch (const std::exception &) {
        if (!self)
            co_return false;
        m_errorMessage = connectionFailureText();
        co_return false;
    }
}

QCoro::Task<LoginResult> AuthProvider::verifyAccountant2FA(QString userId, QString code,
                                                           QString challengeToken)
{
    clearHighAssurance();
    m_errorMessage.reset();
    // The sign-in screen can go, and this holder with it, while the check is on the wire.
    QPointer<AuthProvider> self(this);
    try {
        auto call = ApiService::verifyAccountant2FA(code, challengeToken, userId);
        const QVariant reply = co_await call;
        if (!self)
            co_return LoginResult::makeFailure(QString());
        // Unlike accountantLogin this expects a session at once: an agreed answer without a token
        // or record throws and ends in the catch below, leaving the held session alone.
        const Reply<Session> answer =
            readSignInAnswer<Session>(reply.toMap(), readAccountantSession);
        if (answer.value) {
            co_await completeAccountantSignIn(answer.value->token, answer.value->record);
            co_return LoginResult::makeSuccess(kAccountant);
        }
        const QString message = answer.message.value_or(QStringLiteral("کد تأیید نامعتبر است"));
        m_errorMessage = message;
        co_return LoginResult::makeFailure(message, answer.code);
    } catch (const std::exception &) {
        const QString text = QStringLiteral("خطا در تأیید احراز هویت دو مرحله\u200Cای");
        if (!self)
            co_return LoginResult::makeFailure(text);
        m_errorMessage = text;
        co_return LoginResult::makeFailure(text);
    }
}

QCoro::Task<bool> AuthProvider::accountantRegister(QVariantMap form)
{
    clearHighAssurance();
    m_errorMessage.reset();
    QPointer<AuthProvider> self(this);
    try {
        const QVariant reply = co_await ApiService::accountantRegister(form);
        if (!self)
            co_return false;
        // Registration must answer with a full session, just like a sign-in. A refusal keeps the
        // service's message, or the fallback text when none was sent as text.
        const Reply<Session> answer =
            readSignInAnswer<Session>(reply.toMap(), readAccountantSession);
        if (!answer.value) {
            m_errorMessage = answer.message.value_or(QStringLiteral("ثبت\u200Cنام ناموفق بود"));
            co_return false;
        }
        // The new accountant is signed in whatever the account's status.
        co_await completeAccountantSignIn(answer.value->token, answer.value->record);
        co_return true;
    } catch (const std::exception &) {
        if (!self)
            co_return false;
        m_errorMessage = connectionFailureText();
        co_return false;
    }
}

// ---------------------------------------------------------------------------------------
// Sign-out

void AuthProvider::signalLoggedOut()
{
    if (m_hooks.syncLoggedOut)
        m_hooks.syncLoggedOut();
}

QCoro::Task<void> AuthProvider::logout()
{
    co_await enhancedLogout();
}

QCoro::Task<void> AuthProvider::enhancedLogout()
{
    // Taken before anything else, because both ways of signing out drop the profile and the id is
    // still needed for the lock record.
    QString accountantId;
    if (isAccountant() && m_profile)
        accountantId = accountIdOf(*m_profile);

    std::exception_ptr failure;
    bool ended = false;
    try {
        ended = co_await logoutCurrentSession();
    } catch (...) {
        ended = false;
    }
    // A refusal, a network failure or an exception leads to the local sign-out, so being offline
    // does not keep the user signed in.
    if (!ended) {
        try {
            co_await localLogout();
        } catch (...) {
            // Held back rather than thrown at once, so the lock record is still erased; the caller
            // receives it at the end.
            failure = std::current_exception();
        }
    }
    // Also when the sign-out above failed: the lock record never outlives the sign-in.
    if (!accountantId.isEmpty() && m_hooks.eraseAppLock) {
        auto erase = m_hooks.eraseAppLock(accountantId);
        co_await std::move(erase);
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<bool> AuthProvider::logoutCurrentSession()
{
    m_errorMessage.reset();
    try {
        const LogoutResponse answer = co_await ApiService::accountantLogout();
        // A refusal returns before anything is cleared, so the session is still whole when
        // enhancedLogout moves on to localLogout.
        if (!answer.success) {
            m_errorMessage = answer.message;
            co_return false;
        }
        m_token.reset();
        holdProfile(std::nullopt, false);
        m_userType.reset();
        m_clientAccountantInfo.reset();
        clearPersistedProfiles();
        // If this throws, the high-assurance session and the secrets are not yet cleared, but the
        // answer is false and localLogout clears them. Repeating the resets above does no harm.
        co_await ApiService::clearToken();
        clearHighAssurance();
        clearSecrets();
        signalLoggedOut();
        m_errorMessage.reset();
        Q_EMIT changed();
        co_return true;
    } catch (const std::exception &) {
        m_errorMessage = QStringLiteral("خروج از سیستم انجام نشد");
        co_return false;
    }
}

QCoro::Task<void> AuthProvider::localLogout()
{
    m_token.reset();
    holdProfile(std::nullopt, false);
    m_userType.reset();
    m_errorMessage.reset();
    m_clientAccountantInfo.reset();
    PreferenceStore::instance().remove(kToken);
    // Preferences are cleared before the await as well, so a failing clearToken cannot leave a
    // stored profile behind for the next start.
    clearPersistedProfiles();
    // Everything of the session in memory goes before the first await can fail.
    clearHighAssurance();
    clearSecrets();
    std::exception_ptr failure;
    try {
        co_await ApiService::clearToken();
    } catch (...) {
        // The failure is kept until sync has been told and changed() has gone out; the screens
        // then show the signed-out state even though the caller still gets the exception.
        failure = std::current_exception();
    }
    signalLoggedOut();
    Q_EMIT changed();
    if (failure)
        std::rethrow_exception(failure);
}

void AuthProvider::forgetTwoFactorInMemory()
{
    // The raw map and the typed record are changed together so they do not disagree. Nothing is
    // stored or announced here, but a later updateAccountantUserData starts from this map and
    // writes the false value to the preferences.
    if (m_profile)
        m_profile->insert(QStringLiteral("two_factor_enabled"), false);
    if (m_accountant)
        m_accountant->twoFactorEnabled = false;
}

void AuthProvider::updateAccountantUserData(const QVariantMap &data)
{
    if (!isAccountant() || !m_profile)
        return;
    // The merge goes one level deep: {"status": "active"} replaces only the status and keeps the
    // other keys, while a nested object is replaced whole. Without a signed-in accountant the call
    // does nothing.
    QVariantMap updated = *m_profile;
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        updated.insert(it.key(), it.value());
    // Holding the merged map rebuilds the typed record, so accountant fields and homeDestination()
    // follow the new values before changed() is emitted.
    holdProfile(updated, true);
    persistProfile(kAccountant, updated);
    Q_EMIT changed();
}
