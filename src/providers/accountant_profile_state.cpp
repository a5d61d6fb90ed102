/*
 * Loads the accountant's profile and runs the acts on it, reaching the service and the providers
 * only through the functions in Sources. Two copies are held: m_data, which is shown and may come
 * from sign-in, and m_serviceRecord, which is filled only from the service's answers and is the
 * base of an update. Acts switch the loading flag on, wait, and report a PageOutcome. The two-step
 * acts first pass through confirmPassword(). After each wait a coroutine tests its QPointer before
 * touching members, because the state may have been destroyed in between.
 */
#include "providers/accountant_profile_state.h"

#include "net/api_service.h"
#include "providers/accountant_profile_rules.h"
#include "providers/auth_provider.h"
#include "providers/two_factor_provider.h"
#include "utils/service_reply.h"

#include <QPointer>

namespace R = AccountantProfileRules;

namespace {

// The REST client's own texts for a service it could not reach.
bool isNetworkFailure(const Reply<Done> &answer)
{
    // Both conditions are needed: a refusal carrying a code came from the service itself, even if
    // its message happens to read like one of these texts.
    return !answer.code && (answer.message == ServiceReply::offlineMessage() ||
                            answer.message == ServiceReply::connectionErrorMessage());
}

// A record's fields the answer did not carry (empty texts, no time) keep what sign-in stored.
QVariantMap carried(const AccountantProfile &record)
{
    QVariantMap out;
    const QVariantMap all = record.toJson();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const bool emptyText =
            it.value().typeId() == QMetaType::QString && it.value().toString().isEmpty();
        // A false or a zero is neither null nor an empty text, so it is carried and does replace
        // the stored value.
        if (!it.value().isNull() && !emptyText)
            out.insert(it.key(), it.value());
    }
    return out;
}

} // namespace

AccountantProfileState::Sources AccountantProfileState::Sources::standard(AuthProvider *auth,
                                                                          TwoFactorProvider *twoFactor)
{
    // The closures below may outlive the providers. They hold guarded pointers, so after a
    // provider is gone they answer nothing, false or do nothing instead of reaching through a dead
    // pointer.
    QPointer<AuthProvider> a(auth);
    QPointer<TwoFactorProvider> f(twoFactor);
    Sources s;
    s.profile = []() -> QCoro::Task<Reply<AccountantProfile>> {
        auto request = ApiService::getAccountantProfile();
        co_return R::readProfile(co_await request);
    };
    s.update = [](QVariantMap body) -> QCoro::Task<Reply<Done>> {
        auto request = ApiService::updateAccountantProfile(body);
        co_return R::readDone(co_await request);
    };
    s.receiptScale = [](qlonglong unit) -> QCoro::Task<Reply<qlonglong>> {
        auto request = ApiService::updateAccountantTomanReceiptScale(unit);
        co_return R::readReceiptScale(co_await request, unit);
    };
    s.changePassword = [](QString current, QString next) -> QCoro::Task<Reply<Done>> {
        auto request = ApiService::updateAccountantPassword(current, next);
        co_return R::readDone(co_await request);
    };
    s.signedInProfile = [a]() -> std::optional<AccountantProfile> {
        if (!a)
            return std::nullopt;
        return a->accountant();
    };
    s.rememberProfile = [a](AccountantProfile record) {
        if (a)
            a->updateAccountantUserData(carried(record));
    };
    s.forgetSignedInTwoFactor = [a]() {
        if (a)
            a->forgetTwoFactorInMemory();
    };
    // Without a two-factor provider these four functions stay empty. The acts test for that and
    // answer "no_profile", so the emptiness is part of the contract and must not be replaced by a
    // stub.
    if (twoFactor) {
        s.disableTwoFactor = [f](QString userId) -> QCoro::Task<bool> {
            if (!f)
                co_return false;
            // The capture f lives in the closure and not in the coroutine's frame, so it is used
            // only before the wait. The task is a local, which the frame does keep.
            QCoro::Task<bool> disabling = f->disableTwoFactor(userId);
            co_return co_await std::move(disabling);
        };
        s.regenerateBackupCodes =
            [f](QString userId) -> QCoro::Task<std::optional<QStringList>> {
            if (!f)
                co_return std::nullopt;
            QCoro::Task<std::optional<QStringList>> asking = f->regenerateBackupCodes(userId);
            co_return co_await std::move(asking);
        };
        s.twoFactorError = [f]() -> std::optional<QString> {
            return f ? f->managementError() : std::nullopt;
        };
        s.heldBackupCodes = [f]() -> std::optional<QStringList> {
            return f ? f->backupCodes() : std::nullopt;
        };
    }
    return s;
}

AccountantProfileState::AccountantProfileState(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
}

std::optional<AccountantProfile> AccountantProfileState::signedInProfile() const
{
    return m_sources.signedInProfile ? m_sources.signedInProfile() : std::nullopt;
}

std::optional<AccountantProfile> AccountantProfileState::shownProfile() const
{
    // A loaded record wins; the signed-in one stands in until there is one.
    return m_data ? m_data : signedInProfile();
}

QStringList AccountantProfileState::heldBackupCodes() const
{
    if (!m_sources.heldBackupCodes)
        return {};
    return m_sources.heldBackupCodes().value_or(QStringList());
}

void AccountantProfileState::setLoading(bool loading)
{
    m_loading = loading;
    Q_EMIT changed();
}

bool AccountantProfileState::showSignedInProfile()
{
    // With nobody signed in this changes nothing and emits nothing. Otherwise only m_data is
    // filled: m_serviceRecord stays as it was, so a save() that follows still asks the service for
    // a base record if it has none.
    const std::optional<AccountantProfile> stored = signedInProfile();
    if (!stored)
        return false;
    m_data = *stored;
    m_initialized = true;
    Q_EMIT changed();
    return true;
}

void AccountantProfileState::finishFirstLoads()
{
    // Called whatever the loads gave, this sets both flags, whereas showSignedInProfile() sets
    // only m_initialized: stored data can be on show while the first loads still run.
    m_initialized = true;
    m_firstLoadsDone = true;
    Q_EMIT changed();
}

QCoro::Task<void> AccountantProfileState::load(bool showLoading)
{
    QPointer<AccountantProfileState> self(this);
    // Each load takes a new number and may write data only if it is still the latest. If load 5
    // answers after load 6 has started, 5 no longer equals m_generation and its record is dropped,
    // so an older answer cannot overwrite a newer one.
    const int generation = ++m_generation;
    if (showLoading)
        setLoading(true);
    const Reply<AccountantProfile> answer = co_await m_sources.profile();
    if (!self)
        co_return;
    if (generation == m_generation) {
        if (answer.value) {
            m_data = *answer.value;
            // Only a service answer reaches m_serviceRecord. It is then passed on to sign-in, so
            // that a later start or a failed load has it to show.
            m_serviceRecord = m_data;
            if (m_sources.rememberProfile)
                m_sources.rememberProfile(*m_data);
        } else {
            // A refused load falls back to the signed-in profile, which may be nothing.
            // m_serviceRecord is left alone, so save() can still build on the last answer.
            m_data = signedInProfile();
        }
    }
    if (showLoading)
        m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<PageOutcome> AccountantProfileState::save(QVariantMap changes, PageTell tell)
{
    QPointer<AccountantProfileState> self(this);
    setLoading(true);
    // An update sends all six keys, not just the changed ones. Building it on the signed-in
    // profile could write stale or empty values over good ones, so a service record is fetched
    // first, and when that is refused nothing is sent.
    if (!m_serviceRecord) {
        const Reply<AccountantProfile> answer = co_await m_sources.profile();
        if (!self)
            co_return PageOutcome::closed();
        if (answer.value) {
            m_serviceRecord = *answer.value;
        } else {
            const PageOutcome refused = PageOutcome::of(answer);
            tell(refused);
            setLoading(false);
            co_return refused;
        }
    }
    QVariantMap body;
    for (const auto &entry : R::updateBody(*m_serviceRecord, changes).entries)
        body.insert(entry.first, entry.second);
    // Tasks are named before they are awaited (GCC 12 and capturing temporaries).
    QCoro::Task<Reply<Done>> updating = m_sources.update(body);
    const Reply<Done> answer = co_await std::move(updating);
    if (!self)
        co_return PageOutcome::closed();
    const PageOutcome outcome = PageOutcome::of(answer);
    // The outcome is told before the reload, so the page need not wait for a second request to
    // learn that the save was taken.
    tell(outcome);
    if (outcome.ok) {
        // applyChanges() needs a record to write into, and m_data is empty when neither a load nor
        // sign-in gave one. The edits are applied before load() asks, so the record on show
        // already has them while the answer is awaited.
        if (!m_data)
            m_data = AccountantProfile();
        R::applyChanges(&*m_data, changes);
        co_await load();
        if (!self)
            co_return PageOutcome::closed();
    }
    setLoading(false);
    co_return outcome;
}

QCoro::Task<PageOutcome> AccountantProfileState::saveReceiptScale(qlonglong unit)
{
    QPointer<AccountantProfileState> self(this);
    setLoading(true);
    QCoro::Task<Reply<qlonglong>> saving = m_sources.receiptScale(unit);
    const Reply<qlonglong> answer = co_await std::move(saving);
    if (!self)
        co_return PageOutcome::closed();
    const PageOutcome outcome = PageOutcome::of(answer);
    // No reload follows here. The unit the service answered, which may differ from the one asked
    // for, is written into each held copy instead.
    if (answer.value) {
        if (m_data)
            m_data->tomanReceiptScale = *answer.value;
        if (m_serviceRecord)
            m_serviceRecord->tomanReceiptScale = *answer.value;
        // The signed-in profile keeps the unit for the receipts printed while offline.
        std::optional<AccountantProfile> remembered = m_data ? m_data : signedInProfile();
        // This works on a copy, and falls back to the signed-in profile when m_data is empty, so
        // the unit is remembered even if no load has succeeded.
        if (remembered && m_sources.rememberProfile) {
            remembered->tomanReceiptScale = *answer.value;
            m_sources.rememberProfile(*remembered);
        }
    }
    setLoading(false);
    co_return outcome;
}

QCoro::Task<PageOutcome> AccountantProfileState::changePassword(QString current, QString next)
{
    QPointer<AccountantProfileState> self(this);
    setLoading(true);
    QCoro::Task<Reply<Done>> changing = m_sources.changePassword(current, next);
    const Reply<Done> answer = co_await std::move(changing);
    if (!self)
        co_return PageOutcome::closed();
    setLoading(false);
    co_return PageOutcome::of(answer);
}

QCoro::Task<std::pair<std::optional<QString>, PageOutcome>>
AccountantProfileState::confirmPassword(QString password)
{
    QPointer<AccountantProfileState> self(this);
    const std::optional<AccountantProfile> profile = signedInProfile();
    if (!profile)
        co_return std::pair{std::nullopt, PageOutcome::refused(QStringLiteral("no_profile"))};
    // The id is copied before the wait and returned on success, so the act that follows concerns
    // the account whose password was checked, even if the signed-in profile changes meanwhile.
    const QString userId = profile->id;
    setLoading(true);
    // The service answers success when the current password is right and the new one equals it.
    QCoro::Task<Reply<Done>> checking = m_sources.changePassword(password, password);
    const Reply<Done> check = co_await std::move(checking);
    if (!self)
        co_return std::pair{std::nullopt, PageOutcome::closed()};
    // Success leaves the loading flag on, because the caller goes straight on to its own request;
    // the caller must switch it off. The refusals below switch it off themselves.
    if (check.value)
        co_return std::pair{std::optional<QString>(userId), PageOutcome{true, {}, {}}};
    // A refusal counts as a wrong password unless the service could not be reached. In that case
    // the code becomes "network" and the client's message is passed on, so a user who is offline
    // is not told the password is wrong.
    PageOutcome refused = PageOutcome::refused(QStringLiteral("wrong_password"));
    if (isNetworkFailure(check)) {
        refused.code = QStringLiteral("network");
        refused.message = check.message;
    }
    setLoading(false);
    co_return std::pair{std::nullopt, refused};
}

QCoro::Task<PageOutcome> AccountantProfileState::disableTwoFactor(QString password, PageTell tell)
{
    QPointer<AccountantProfileState> self(this);
    if (!m_sources.disableTwoFactor) {
        const PageOutcome none = PageOutcome::refused(QStringLiteral("no_profile"));
        tell(none);
        co_return none;
    }
    QCoro::Task<std::pair<std::optional<QString>, PageOutcome>> confirming = confirmPassword(password);
    const auto [userId, confirmation] = co_await std::move(confirming);
    if (!self)
        co_return PageOutcome::closed();
    // The flag needs no reset here: confirmPassword() has already cleared it, or never set it when
    // there was no profile. The same holds for regenerateBackupCodes().
    if (!userId) {
        tell(confirmation);
        co_return confirmation;
    }
    QCoro::Task<bool> disabling = m_sources.disableTwoFactor(*userId);
    const bool done = co_await std::move(disabling);
    if (!self)
        co_return PageOutcome::closed();
    if (!done) {
        PageOutcome refused = PageOutcome::refused(QStringLiteral("refused"));
        const std::optional<QString> error =
            m_sources.twoFactorError ? m_sources.twoFactorError() : std::nullopt;
        // The provider gives only true or false, so its reason is fetched separately, and an empty
        // one leaves the outcome with the plain code.
        if (error && !error->isEmpty())
            refused.message = *error;
        tell(refused);
        setLoading(false);
        co_return refused;
    }
    const PageOutcome accepted{true, {}, {}};
    tell(accepted);
    // Both copies are corrected before load(), and the order matters: a refused load takes the
    // signed-in profile as m_data, and would bring the old flag back if that had not been
    // forgotten first.
    if (m_data)
        m_data->twoFactorEnabled = false;
    // Whatever reads the signed-in profile (the lock's two-step gate) must not see it on.
    if (m_sources.forgetSignedInTwoFactor)
        m_sources.forgetSignedInTwoFactor();
    co_await load();
    if (!self)
        co_return PageOutcome::closed();
    setLoading(false);
    co_return accepted;
}

QCoro::Task<BackupCodesOutcome> AccountantProfileState::regenerateBackupCodes(QString password)
{
    QPointer<AccountantProfileState> self(this);
    BackupCodesOutcome outcome;
    if (!m_sources.regenerateBackupCodes) {
        outcome.code = QStringLiteral("no_profile");
        co_return outcome;
    }
    QCoro::Task<std::pair<std::optional<QString>, PageOutcome>> confirming = confirmPassword(password);
    const auto [userId, confirmation] = co_await std::move(confirming);
    if (!self) {
        outcome.code = PageOutcome::closed().code;
        co_return outcome;
    }
    if (!userId) {
        // Only the PageOutcome part is assigned, so the refusal's code and message are taken over
        // while the list of codes stays empty.
        static_cast<PageOutcome &>(outcome) = confirmation;
        co_return outcome;
    }
    QCoro::Task<std::optional<QStringList>> asking = m_sources.regenerateBackupCodes(*userId);
    const std::optional<QStringList> codes = co_await std::move(asking);
    if (!self) {
        outcome.code = PageOutcome::closed().code;
        co_return outcome;
    }
    // Ends the loading that confirmPassword() left on. It comes before the branch, so it covers
    // both new codes and a refusal; unlike disableTwoFactor(), nothing is reloaded and the result
    // is only returned.
    setLoading(false);
    if (codes) {
        outcome.ok = true;
        outcome.codes = *codes;
    } else {
        outcome.code = QStringLiteral("refused");
        const std::optional<QString> error =
            m_sources.twoFactorError ? m_sources.twoFactorError() : std::nullopt;
        if (error && !error->isEmpty())
            outcome.message = *error;
    }
    co_return outcome;
}
