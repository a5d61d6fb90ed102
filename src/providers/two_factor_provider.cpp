/*
 * Runs the two-factor requests of an accountant and holds what they leave behind: set-up data,
 * backup codes, status, and a busy flag and error for the steps. Each public step describes itself
 * in a Step, wraps its source in a function without arguments and passes both to run, which does
 * the waiting, the error texts and the signals. The standard sources turn the service's answers
 * into typed replies first. clearForSignOut empties the state and raises m_generation, so answers
 * still under way are dropped, except that of the sign-in check.
 */
#include "providers/two_factor_provider.h"

#include "models/service_answer.h"
#include "net/api_service.h"
#include "utils/owned_task.h"
#include "utils/value_readers.h"

#include <QPointer>
#include <QTimer>

#include <stdexcept>

namespace {

const QString kMessage = QStringLiteral("message");
const QString kData = QStringLiteral("data");

// The kind is tested first because toMap gives an empty map for a value of an unrelated kind,
// which would pass for an answer without fields.
QVariantMap objectOf(const QVariant &value, const char *what)
{
    if (value.typeId() != QMetaType::QVariantMap)
        throw std::invalid_argument(what);
    return value.toMap();
}

// The accountant's replies, read by the one reader of the service's envelope; a refusal keeps
// its "message" and "code" where sent as text. Two kinds of answer are malformed rather than
// refused and throw, so the step shows its own fixed text and never a reader's words: an agreed
// answer whose record does not read, and a refusal whose "message" is another kind than text.
template <typename T, typename Read> Reply<T> readAccountantReply(const QVariant &reply, Read read)
{
    const QVariantMap answer = objectOf(reply, "two-factor answer is not an object");
    return ServiceAnswer::readOrThrow<T>(answer, read, [](const QVariantMap &refused) {
        // A null message is let through here, so a refusal without a text stays a refusal and run
        // supplies the step's own wording.
        if (!ValueReaders::isNull(refused.value(kMessage)) &&
            refused.value(kMessage).typeId() != QMetaType::QString)
            throw std::invalid_argument("two-factor answer: message is not text");
        return ServiceAnswer::textRefusal<T>(refused);
    });
}

} // namespace

TwoFactorProvider::Sources TwoFactorProvider::Sources::standard()
{
    Sources s;
    s.setup = [](QString userId, QString email) -> QCoro::Task<Reply<TwoFactorSetup>> {
        auto request = ApiService::setupAccountant2FA(userId, email);
        const QVariant reply = co_await request;
        co_return readAccountantReply<TwoFactorSetup>(reply, [](const QVariantMap &answer) {
            return TwoFactorSetup::fromJson(
                objectOf(answer.value(kData), "two-factor set-up: data is not an object"));
        });
    };
    s.confirmSetup = [](QString userId,
                        QString code) -> QCoro::Task<Reply<TwoFactorVerificationResult>> {
        auto request = ApiService::verifyAccountant2FASetup(userId, code);
        const QVariant reply = co_await request;
        co_return readAccountantReply<TwoFactorVerificationResult>(
            reply, [](const QVariantMap &answer) {
                return TwoFactorVerificationResult::fromJson(answer);
            });
    };
    s.regenerateCodes = [](QString userId) -> QCoro::Task<Reply<QStringList>> {
        auto request = ApiService::regenerateAccountantBackupCodes(userId);
        const QVariant reply = co_await request;
        co_return readAccountantReply<QStringList>(reply, [](const QVariantMap &answer) {
            // Read as a set-up confirmation's codes; without "data" the list is empty.
            return TwoFactorVerificationResult::fromJson(QVariantMap{{kData, answer.value(kData)}})
                .backupCodes.value_or(QStringList());
        });
    };
    s.disable = [](QString userId) -> QCoro::Task<Reply<Done>> {
        auto request = ApiService::disableAccountant2FA(userId);
        const QVariant reply = co_await request;
        // The record is not looked at: an agreed answer becomes Done whatever else it carries.
        co_return readAccountantReply<Done>(reply, [](const QVariantMap &) { return Done{}; });
    };
    return s;
}

TwoFactorProvider::TwoFactorProvider(QObject *parent)
    : TwoFactorProvider(Sources::standard(), parent)
{
}

TwoFactorProvider::TwoFactorProvider(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
}

// Signals only when the value differs, so clearing an error that is already empty causes no
// redraw.
template <typename T> void TwoFactorProvider::assign(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT changed();
}

template <typename T>
QCoro::Task<std::optional<T>> TwoFactorProvider::run(Step step,
                                                     std::function<QCoro::Task<Reply<T>>()> ask,
                                                     std::function<void(const T &)> keep)
{
    // The one path of every request: raise the busy flag, clear the old error, ask, then store
    // either the value or an error text and lower the flag. The result is empty when the request
    // was refused, failed or dropped. step points at the members to use, so two steps naming the
    // same member share it.
    QPointer<TwoFactorProvider> self(this);
    const quint64 generation = m_generation;
    // Must be asked after the wait and before any member is touched. self is tested first, since
    // m_generation cannot be read once the provider is gone.
    const auto dropped = [&] {
        return !self || (step.droppedAfterSignOut && generation != m_generation);
    };
    assign(this->*step.busy, true);
    assign(this->*step.error, std::optional<QString>());
    if (step.keepsErrorCode)
        m_verificationErrorCode.reset();
    std::optional<T> value;
    std::optional<QString> error;
    try {
        // Thrown inside the try, so a source that was not given ends like a failed request:
        // failedText is shown and the busy flag goes down again.
        if (!ask)
            throw std::logic_error("two-factor: no such request for this kind of user");
        auto request = ask();
        Reply<T> reply = co_await request;
        if (dropped())
            co_return std::nullopt;
        if (reply.value) {
            // keep stores the result while the value is still in the reply, which is moved from
            // afterwards. If keep throws, the step counts as failed.
            if (keep)
                keep(*reply.value);
            value = std::move(reply.value);
        } else {
            // The service's own message wins; refusedText stands in when it sent none.
            error = reply.message.value_or(step.refusedText);
            if (step.keepsErrorCode)
                m_verificationErrorCode = reply.code;
        }
    } catch (const std::exception &) {
        if (dropped())
            co_return std::nullopt;
        value.reset();
        // The exception's words are discarded and the step's fixed text is shown.
        error = step.failedText;
    }
    if (error)
        assign(this->*step.error, error);
    assign(this->*step.busy, false);
    // Sent even if assign has just signalled, because assign signals before the code that follows
    // it runs and stays silent when nothing differs, while keep and the error code are written
    // without a signal.
    Q_EMIT changed();
    co_return value;
}

void TwoFactorProvider::initialize2FAStatus()
{
    // Waits for the next turn of the event loop, so the caller finishes before the first changed()
    // arrives. With this as context, the timer does nothing once the provider is destroyed.
    QTimer::singleShot(0, this,
                       [this] { OwnedTask::start(this, load2FAStatus(), "load2FAStatus"); });
}

QCoro::Task<bool> TwoFactorProvider::load2FAStatus()
{
    const Step step{&TwoFactorProvider::m_isStatusLoading, &TwoFactorProvider::m_statusError,
                    kStatusFailed, kStatusFailed};
    auto running = run<TwoFactorStatus>(step, m_sources.status,
                                        [this](const TwoFactorStatus &s) { m_status = s; });
    co_return (co_await std::move(running)).has_value();
}

QCoro::Task<bool> TwoFactorProvider::setupTwoFactor(QString userId, QString email)
{
    const Step step{&TwoFactorProvider::m_isSettingUp, &TwoFactorProvider::m_setupError,
                    kSetupFailed, kSetupFailed};
    // Stays empty when the source is empty, so that run notices the missing request itself. The
    // lambda holds copies of the source and the arguments and does not depend on the provider.
    std::function<QCoro::Task<Reply<TwoFactorSetup>>()> ask;
    if (m_sources.setup)
        ask = [setup = m_sources.setup, userId, email] { return setup(userId, email); };
    auto running = run<TwoFactorSetup>(step, ask,
                                       [this](const TwoFactorSetup &data) { m_setupData = data; });
    co_return (co_await std::move(running)).has_value();
}

QCoro::Task<TwoFactorVerificationResult> TwoFactorProvider::verifyTwoFactorSetup(QString userId,
                                                                                 QString code)
{
    Step step{&TwoFactorProvider::m_isVerifying, &TwoFactorProvider::m_verificationError,
              kVerifyFailed, kVerifyFailed};
    step.keepsErrorCode = true;
    std::function<QCoro::Task<Reply<TwoFactorVerificationResult>>()> ask;
    if (m_sources.confirmSetup)
        ask = [confirm = m_sources.confirmSetup, userId, code] { return confirm(userId, code); };
    auto running = run<TwoFactorVerificationResult>(
        step, ask, [this](const TwoFactorVerificationResult &result) {
            m_backupCodes = result.backupCodes;
            // Confirmed by the service: every page reading this holder shows it on now,
            // however the set-up page is left.
            if (result.success)
                m_status = TwoFactorStatus{true};
        });
    const std::optional<TwoFactorVerificationResult> result = co_await std::move(running);
    // A refused, failed or dropped request gives a default-constructed result, so the caller finds
    // the reason in the verification error and its code, not here.
    co_return result.value_or(TwoFactorVerificationResult{});
}

QCoro::Task<bool> TwoFactorProvider::verifyTwoFactorLogin(QString userId, QString code,
                                                          QString twoFaToken)
{
    // Unlike the other steps, this one has two texts: a refusal without a message reads as an
    // invalid code, an exception as a failed check.
    Step step{&TwoFactorProvider::m_isVerifying, &TwoFactorProvider::m_verificationError,
              kInvalidCode, kLoginVerifyFailed};
    step.keepsErrorCode = true;
    // A clearForSignOut during the wait does not discard this answer; only the provider's
    // destruction does.
    step.droppedAfterSignOut = false;
    std::function<QCoro::Task<Reply<Done>>()> ask;
    if (m_sources.signIn)
        ask = [signIn = m_sources.signIn, userId, code, twoFaToken] {
            return signIn(userId, code, twoFaToken);
        };
    // No keep function: the provider stores nothing from a sign-in, and the caller learns just
    // whether it was accepted.
    auto running = run<Done>(step, ask, {});
    co_return (co_await std::move(running)).has_value();
}

QCoro::Task<std::optional<QStringList>> TwoFactorProvider::regenerateBackupCodes(QString userId)
{
    const Step step{&TwoFactorProvider::m_isRegeneratingCodes,
                    &TwoFactorProvider::m_managementError, kRegenerateFailed, kRegenerateFailed};
    std::function<QCoro::Task<Reply<QStringList>>()> ask;
    if (m_sources.regenerateCodes)
        ask = [regenerate = m_sources.regenerateCodes, userId] { return regenerate(userId); };
    // Runs on success alone, so a refused or failed request leaves the codes held before. The
    // error member is shared with disableTwoFactor, and starting either step clears the other's
    // message.
    auto running =
        run<QStringList>(step, ask, [this](const QStringList &codes) { m_backupCodes = codes; });
    co_return co_await std::move(running);
}

QCoro::Task<bool> TwoFactorProvider::disableTwoFactor(QString userId)
{
    const Step step{&TwoFactorProvider::m_isDisabling, &TwoFactorProvider::m_managementError,
                    kDisableFailed, kDisableFailed};
    std::function<QCoro::Task<Reply<Done>>()> ask;
    if (m_sources.disable)
        ask = [disable = m_sources.disable, userId] { return disable(userId); };
    // Sets a default status instead of emptying m_status, which is what clearForSignOut does.
    auto running = run<Done>(step, ask, [this](const Done &) { m_status = TwoFactorStatus{}; });
    co_return (co_await std::move(running)).has_value();
}

void TwoFactorProvider::clearSetupError()
{
    assign(m_setupError, std::optional<QString>());
}

void TwoFactorProvider::clearForSignOut()
{
    // A request begun at generation 0 finds 1 when its answer comes and returns without touching
    // anything. It therefore never lowers its own busy flag, which is why the flags are cleared
    // below.
    ++m_generation;
    // Reset directly and not through assign, so listeners get one signal after everything is empty
    // instead of several for half-cleared states.
    m_setupData.reset();
    m_backupCodes.reset();
    m_status.reset();
    m_setupError.reset();
    m_verificationError.reset();
    m_verificationErrorCode.reset();
    m_statusError.reset();
    m_managementError.reset();
    m_isSettingUp = m_isVerifying = m_isStatusLoading = m_isDisabling = m_isRegeneratingCodes =
        false;
    Q_EMIT changed();
}
