/*
 * Carries one typed code from the page through the kind's check to the request to leave. verify()
 * takes the trimmed text, awaits the source's check and turns the outcome into an Attempt, while
 * the submitting flag keeps a second run out. The busy look and the error text also draw on the
 * optional holder, whose notices are passed on as this object's own. The page may delete the state
 * during an await, so members are touched afterwards only once a guarded pointer has confirmed it
 * still exists.
 */
#include "providers/two_factor_verification_state.h"

#include "platform/clock.h"
#include "providers/auth_provider.h"
#include "providers/permission_provider.h"
#include "providers/two_factor_provider.h"

#include <exception>
#include <stdexcept>

namespace {

using Answer = TwoFactorVerificationState::Answer;
using Attempt = TwoFactorVerificationState::Attempt;

Attempt attempt(Attempt::Kind kind, QString message = {}, QString code = {})
{
    return Attempt{kind, std::move(message), std::move(code)};
}

// Free coroutines taking everything by value: the sources' functions may be gone (with the
// state) while a check is still under way.
QCoro::Task<Answer> accountantCheck(QPointer<AuthProvider> auth,
                                    QPointer<PermissionProvider> permissions, QString userId,
                                    QString code, QString twoFaToken)
{
    // Thrown rather than returned as a refusal, so verify() reports failed and keeps the typed
    // code.
    if (!auth)
        throw std::logic_error("no sign-in state");
    auto request = auth->verifyAccountant2FA(userId, code, twoFaToken);
    const LoginResult result = co_await request;
    if (!result.success)
        co_return Answer{Answer::Kind::refused, result.message.value_or(QString()),
                         result.code.value_or(QString())};
    // Tested again because the sign-in state may have been destroyed during the await. Without an
    // accountant profile or a permissions object the sign-in still counts; only the hand-over is
    // skipped.
    if (auth && auth->isLoggedIn() && auth->accountant() && permissions)
        permissions->updatePermissions(*auth->accountant());
    co_return Answer{Answer::Kind::signedIn, {}, {}};
}

} // namespace

TwoFactorVerificationState::Sources
TwoFactorVerificationState::Sources::standard(AuthProvider *auth, PermissionProvider *permissions)
{
    QPointer<AuthProvider> authRef(auth);
    QPointer<PermissionProvider> permissionsRef(permissions);
    Sources sources;
    sources.verify = [authRef, permissionsRef](QString userId, QString code, QString twoFaToken) {
        return accountantCheck(authRef, permissionsRef, std::move(userId), std::move(code),
                               std::move(twoFaToken));
    };
    sources.pauseBeforeLeaving = [] { return Clock::instance().sleep(0); };
    sources.dashboardRoute = QStringLiteral("/dashboard");
    return sources;
}

TwoFactorVerificationState::TwoFactorVerificationState(UserKind kind, QString userId,
                                                       QString twoFaToken, Sources sources,
                                                       TwoFactorProvider *holder, QObject *parent)
    : QObject(parent), m_kind(kind), m_userId(std::move(userId)),
      m_twoFaToken(std::move(twoFaToken)), m_sources(std::move(sources)), m_holder(holder)
{
    // isBusy() and error() read the holder live, so its changes must reach the page through this
    // signal. Without a holder there is no error, and busy means submitting alone.
    if (m_holder)
        connect(m_holder, &TwoFactorProvider::changed, this,
                &TwoFactorVerificationState::changed);
}

bool TwoFactorVerificationState::isBusy() const
{
    return m_isSubmitting || (m_holder && m_holder->isVerifying());
}

std::optional<QString> TwoFactorVerificationState::error() const
{
    return m_holder ? m_holder->verificationError() : std::nullopt;
}

void TwoFactorVerificationState::setCodeText(const QString &text)
{
    if (m_codeText == text)
        return;
    m_codeText = text;
    Q_EMIT changed();
}

void TwoFactorVerificationState::showBackupCode()
{
    if (m_showBackupCode)
        return;
    m_showBackupCode = true;
    Q_EMIT changed();
}

bool TwoFactorVerificationState::sendsByItself(const QString &typed) const
{
    // The length limits only automatic sending; verify() accepts a code of any length, such as a
    // longer backup code.
    return typed.size() == kCodeLength && !m_isSubmitting;
}

void TwoFactorVerificationState::setSubmitting(bool submitting)
{
    if (m_isSubmitting == submitting)
        return;
    m_isSubmitting = submitting;
    Q_EMIT changed();
}

QCoro::Task<TwoFactorVerificationState::Attempt> TwoFactorVerificationState::verify()
{
    // Nothing suspends between this test and setting the flag, so two quick calls cannot both
    // reach the service.
    if (m_isSubmitting)
        co_return attempt(Attempt::Kind::ignored);
    const QString code = m_codeText.trimmed();
    // Text of blanks only ends here, before the flag is raised or anything is sent.
    if (code.isEmpty())
        co_return attempt(Attempt::Kind::emptyCode);
    setSubmitting(true);
    QPointer<TwoFactorVerificationState> self(this);
    Answer answer;
    try {
        auto check = m_sources.verify(m_userId, code, m_twoFaToken);
        answer = co_await check;
    } catch (const std::exception &) {
        // The code text is left in place here, unlike after a refusal, so the same code can be
        // sent again.
        if (!self)
            co_return attempt(Attempt::Kind::ignored);
        setSubmitting(false);
        co_return attempt(Attempt::Kind::failed);
    }
    if (!self)
        co_return attempt(Attempt::Kind::ignored);
    if (answer.kind == Answer::Kind::refused) {
        // Emptied for the next try: six characters typed start it by themselves.
        m_codeText.clear();
        // Set directly instead of through setSubmitting(), so one notice covers both the emptied
        // text and the lowered flag.
        m_isSubmitting = false;
        Q_EMIT changed();
        co_return attempt(Attempt::Kind::refused, answer.message, answer.code);
    }
    // isSubmitting stays set: nothing more starts before the dashboard replaces the page.
    auto pause = m_sources.pauseBeforeLeaving();
    co_await pause;
    if (!self)
        co_return attempt(Attempt::Kind::ignored);
    // Members are not used past this point, since a listener may close the page and delete the
    // state.
    Q_EMIT leaveRequested(m_sources.dashboardRoute);
    co_return attempt(Attempt::Kind::signedIn);
}
