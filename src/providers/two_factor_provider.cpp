#include "providers/two_factor_provider.h"

#include "net/api_service.h"

#include <QPointer>

#include <exception>

namespace {

const QString kSuccess = QStringLiteral("success");
const QString kMessage = QStringLiteral("message");
const QString kData = QStringLiteral("data");

// The answer's "message" when it is text, the fallback when it is absent or null; another
// type is a malformed answer.
QString messageOr(const QVariantMap &answer, const QString &fallback)
{
    const QVariant message = answer.value(kMessage);
    if (message.typeId() == QMetaType::QString)
        return message.toString();
    if (!message.isValid() || message.isNull())
        return fallback;
    throw std::invalid_argument("two-factor answer: message is not text");
}

QVariantMap objectOf(const QVariant &reply)
{
    if (reply.typeId() != QMetaType::QVariantMap)
        throw std::invalid_argument("two-factor answer is not an object");
    return reply.toMap();
}

} // namespace

TwoFactorProvider::TwoFactorProvider(QObject *parent) : TwoFactorSetupState(parent) {}

template <typename T> void TwoFactorProvider::assign(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT changed();
}

void TwoFactorProvider::setSetupLoading(bool value) { assign(m_isSettingUp, value); }
void TwoFactorProvider::setSetupError(const std::optional<QString> &value) { assign(m_setupError, value); }
void TwoFactorProvider::setVerifying(bool value) { assign(m_isVerifying, value); }
void TwoFactorProvider::setVerificationError(const std::optional<QString> &value)
{
    assign(m_verificationError, value);
}
void TwoFactorProvider::setDisabling(bool value) { assign(m_isDisabling, value); }
void TwoFactorProvider::setStatusLoading(bool value) { assign(m_isStatusLoading, value); }
void TwoFactorProvider::setStatusError(const std::optional<QString> &value) { assign(m_statusError, value); }

QCoro::Task<bool> TwoFactorProvider::setupTwoFactor(QString userId, QString email)
{
    setSetupLoading(true);
    setSetupError(std::nullopt);
    QPointer<TwoFactorProvider> self(this);
    const int generation = m_generation;
    bool ok = false;
    try {
        auto request = ApiService::setupAccountant2FA(userId, email);
        const QVariant reply = co_await request;
        if (!self)
            co_return false;
        const QVariantMap answer = objectOf(reply);
        if (ApiService::isTrue(answer.value(kSuccess))) {
            const QVariant data = answer.value(kData);
            if (data.typeId() != QMetaType::QVariantMap)
                throw std::invalid_argument("two-factor set-up: data is not an object");
            const TwoFactorSetup setup = TwoFactorSetup::fromJson(data.toMap());
            if (generation == m_generation)
                m_setupData = setup;
            ok = true;
        } else {
            setSetupError(messageOr(answer, kSetupFailed));
        }
    } catch (const std::exception &) {
        if (!self)
            co_return false;
        setSetupError(kSetupFailed);
    }
    setSetupLoading(false);
    Q_EMIT changed();
    co_return ok;
}

QCoro::Task<TwoFactorVerificationResult> TwoFactorProvider::verifyTwoFactorSetup(QString userId,
                                                                                 QString code)
{
    setVerifying(true);
    setVerificationError(std::nullopt);
    m_verificationErrorCode.reset();
    QPointer<TwoFactorProvider> self(this);
    const int generation = m_generation;
    TwoFactorVerificationResult result;
    try {
        auto request = ApiService::verifyAccountant2FASetup(userId, code);
        const QVariant reply = co_await request;
        if (!self)
            co_return TwoFactorVerificationResult{};
        const QVariantMap answer = objectOf(reply);
        if (ApiService::isTrue(answer.value(kSuccess))) {
            result = TwoFactorVerificationResult::fromJson(answer);
            if (generation == m_generation)
                m_backupCodes = result.backupCodes;
        } else {
            const QVariant code = answer.value(QStringLiteral("code"));
            if (code.typeId() == QMetaType::QString)
                m_verificationErrorCode = code.toString();
            setVerificationError(messageOr(answer, kVerifyFailed));
        }
    } catch (const std::exception &) {
        if (!self)
            co_return TwoFactorVerificationResult{};
        result = TwoFactorVerificationResult{};
        setVerificationError(kVerifyFailed);
    }
    setVerifying(false);
    Q_EMIT changed();
    co_return TwoFactorVerificationResult(result);
}

QCoro::Task<std::optional<QStringList>> TwoFactorProvider::regenerateBackupCodes(QString userId)
{
    setStatusLoading(true);
    setStatusError(std::nullopt);
    QPointer<TwoFactorProvider> self(this);
    const int generation = m_generation;
    std::optional<QStringList> codes;
    try {
        auto request = ApiService::regenerateAccountantBackupCodes(userId);
        const QVariant reply = co_await request;
        if (!self)
            co_return std::nullopt;
        const QVariantMap answer = objectOf(reply);
        if (ApiService::isTrue(answer.value(kSuccess))) {
            // Read as a set-up confirmation's codes; without "data" the list is empty.
            const TwoFactorVerificationResult read = TwoFactorVerificationResult::fromJson(
                QVariantMap{{kData, answer.value(kData)}});
            codes = read.backupCodes.value_or(QStringList());
            if (generation == m_generation)
                m_backupCodes = codes;
        } else {
            setStatusError(messageOr(answer, kRegenerateFailed));
        }
    } catch (const std::exception &) {
        if (!self)
            co_return std::nullopt;
        codes.reset();
        setStatusError(kRegenerateFailed);
    }
    setStatusLoading(false);
    Q_EMIT changed();
    co_return std::optional<QStringList>(codes);
}

QCoro::Task<bool> TwoFactorProvider::disableTwoFactor(QString userId)
{
    setDisabling(true);
    setStatusError(std::nullopt);
    QPointer<TwoFactorProvider> self(this);
    bool ok = false;
    try {
        auto request = ApiService::disableAccountant2FA(userId);
        const QVariant reply = co_await request;
        if (!self)
            co_return false;
        const QVariantMap answer = objectOf(reply);
        if (ApiService::isTrue(answer.value(kSuccess)))
            ok = true;
        else
            setStatusError(messageOr(answer, kDisableFailed));
    } catch (const std::exception &) {
        if (!self)
            co_return false;
        setStatusError(kDisableFailed);
    }
    setDisabling(false);
    Q_EMIT changed();
    co_return ok;
}

void TwoFactorProvider::clearSetupError()
{
    setSetupError(std::nullopt);
}

void TwoFactorProvider::clearSessionSecrets()
{
    ++m_generation;
    if (!m_setupData && !m_backupCodes)
        return;
    m_setupData.reset();
    m_backupCodes.reset();
    Q_EMIT changed();
}
