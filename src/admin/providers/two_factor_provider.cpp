#include "admin/providers/two_factor_provider.h"

#include "admin/models/admin_models.h"
#include "admin/models/admin_readers.h"
#include "admin/services/admin_api_service.h"
#include "admin/services/admin_token_store.h"
#include "platform/clock.h"
#include "platform/preference_store.h"
#include "utils/owned_task.h"

#include <QPointer>
#include <QTimer>

#include <stdexcept>

namespace admin {

namespace {

const QString kData = QStringLiteral("data");

using Reply::messageOr;
using Reply::succeeded;

QVariantMap objectAt(const QVariantMap &reply, const QString &key)
{
    const QVariant v = reply.value(key);
    if (v.typeId() != QMetaType::QVariantMap)
        throw std::invalid_argument("FormatException: not an object");
    return v.toMap();
}

QStringList textList(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        throw std::invalid_argument("FormatException: not a list");
    QStringList out;
    for (const QVariant &item : value.toList()) {
        if (item.typeId() != QMetaType::QString)
            throw std::invalid_argument("FormatException: not a text");
        out.append(item.toString());
    }
    return out;
}

using Answer = TwoFactorVerificationState::Answer;

// Takes everything by value: the sources' functions may be gone (with the page's state) while
// a check is still under way.
QCoro::Task<Answer> signInCheck(QPointer<TwoFactorProvider> twoFactor, QString userId, QString code,
                                QString twoFaToken)
{
    if (!twoFactor)
        throw std::logic_error("no two-factor holder");
    auto request = twoFactor->verifyTwoFactorLogin(userId, code, twoFaToken);
    const bool signedIn = co_await request;
    // A refusal's text is the holder's verification error, which the page shows already.
    co_return Answer{signedIn ? Answer::Kind::signedIn : Answer::Kind::refused, {}, {}};
}

} // namespace

TwoFactorProvider::TwoFactorProvider(QObject *parent) : TwoFactorSetupState(parent) {}

TwoFactorVerificationState::Sources TwoFactorProvider::signInSources(TwoFactorProvider *holder)
{
    QPointer<TwoFactorProvider> twoFactor(holder);
    TwoFactorVerificationState::Sources sources;
    sources.verify = [twoFactor](QString userId, QString code, QString twoFaToken) {
        return signInCheck(twoFactor, std::move(userId), std::move(code), std::move(twoFaToken));
    };
    sources.pauseBeforeLeaving = [] { return Clock::instance().sleep(300); };
    sources.dashboardRoute = QStringLiteral("/admin-dashboard");
    return sources;
}

template <typename T> void TwoFactorProvider::assign(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT changed();
}

void TwoFactorProvider::initialize2FAStatus()
{
    QTimer::singleShot(0, this,
                       [this] { OwnedTask::start(this, load2FAStatus(), "load2FAStatus"); });
}

QCoro::Task<bool> TwoFactorProvider::load2FAStatus()
{
    QPointer<TwoFactorProvider> self(this);
    const quint64 generation = m_generation;
    assign(m_isStatusLoading, true);
    assign(m_statusError, std::optional<QString>());
    bool ok = false;
    try {
        auto call = AdminApiService::get2FAStatus();
        const QVariantMap reply = co_await call;
        if (!self || generation != m_generation)
            co_return false;
        if (succeeded(reply)) {
            m_status = TwoFactorStatus::fromJson(objectAt(reply, kData));
            ok = true;
        } else {
            m_statusError = messageOr(reply, kStatusFailed);
        }
    } catch (const std::exception &) {
        if (!self || generation != m_generation)
            co_return false;
        m_statusError = kStatusFailed;
    }
    m_isStatusLoading = false;
    Q_EMIT changed();
    co_return ok;
}

QCoro::Task<bool> TwoFactorProvider::setupTwoFactor(QString userId, QString email)
{
    QPointer<TwoFactorProvider> self(this);
    const quint64 generation = m_generation;
    assign(m_isLoading, true);
    assign(m_setupError, std::optional<QString>());
    bool ok = false;
    try {
        auto call = AdminApiService::setup2FA(userId, email);
        const QVariantMap reply = co_await call;
        if (!self || generation != m_generation)
            co_return false;
        if (succeeded(reply)) {
            m_setupData = TwoFactorSetup::fromJson(objectAt(reply, kData));
            ok = true;
        } else {
            m_setupError = messageOr(reply, kSetupFailed);
        }
    } catch (const std::exception &) {
        if (!self || generation != m_generation)
            co_return false;
        m_setupError = kSetupFailed;
    }
    m_isLoading = false;
    Q_EMIT changed();
    co_return ok;
}

QCoro::Task<TwoFactorVerificationResult> TwoFactorProvider::verifyTwoFactorSetup(QString userId,
                                                                                 QString code)
{
    QPointer<TwoFactorProvider> self(this);
    const quint64 generation = m_generation;
    assign(m_isVerifying, true);
    assign(m_verificationError, std::optional<QString>());
    TwoFactorVerificationResult result;
    try {
        auto call = AdminApiService::verify2FASetup(userId, code);
        const QVariantMap reply = co_await call;
        if (!self || generation != m_generation)
            co_return TwoFactorVerificationResult{};
        if (succeeded(reply)) {
            result = TwoFactorVerificationResult::fromJson(reply);
            m_backupCodes = result.backupCodes;
            // Confirmed by the service: every page reading this holder (the profile's tile)
            // shows it on now, however the set-up page is left.
            if (result.success)
                m_status = TwoFactorStatus{true};
        } else {
            m_verificationError = messageOr(reply, kVerifyFailed);
        }
    } catch (const std::exception &) {
        if (!self || generation != m_generation)
            co_return TwoFactorVerificationResult{};
        result = TwoFactorVerificationResult{};
        m_verificationError = kVerifyFailed;
    }
    m_isVerifying = false;
    Q_EMIT changed();
    co_return result;
}

QCoro::Task<bool> TwoFactorProvider::verifyTwoFactorLogin(QString userId, QString code,
                                                          QString twoFaToken)
{
    QPointer<TwoFactorProvider> self(this);
    const quint64 generation = m_generation;
    assign(m_isVerifying, true);
    assign(m_verificationError, std::optional<QString>());
    bool ok = false;
    try {
        auto call = AdminApiService::verify2FALogin(userId, code, twoFaToken);
        const QVariantMap reply = co_await call;
        if (!self)
            co_return false;
        if (succeeded(reply)) {
            const QVariantMap data = objectAt(reply, kData);
            const QVariant token = data.value(QStringLiteral("token"));
            if (token.typeId() != QMetaType::QString)
                throw std::invalid_argument("FormatException: no token");
            // The record is read before anything is stored, and stored as read: the
            // service's object may carry more than the console should keep on disk.
            const Admin admin = Admin::fromJson(objectAt(data, QStringLiteral("admin")));
            try {
                auto keep = AdminTokenStore::keepOrEnd(token.toString(), admin.id);
                co_await keep;
            } catch (const std::exception &) {
                if (!self)
                    co_return false;
                m_verificationError = AdminTokenStore::kNotKeptMessage;
                m_isVerifying = false;
                Q_EMIT changed();
                co_return false;
            }
            if (!self)
                co_return false;
            PreferenceStore::instance().setValue(QStringLiteral("admin_data"),
                                                 QString::fromUtf8(admin.toJsonText()));
            ok = true;
        } else {
            m_verificationError = messageOr(reply, kInvalidCode);
        }
    } catch (const std::exception &) {
        if (!self)
            co_return false;
        m_verificationError = kLoginVerifyFailed;
    }
    Q_UNUSED(generation);
    m_isVerifying = false;
    Q_EMIT changed();
    co_return ok;
}

QCoro::Task<std::optional<QStringList>> TwoFactorProvider::regenerateBackupCodes(QString userId)
{
    QPointer<TwoFactorProvider> self(this);
    const quint64 generation = m_generation;
    assign(m_isRegeneratingCodes, true);
    assign(m_managementError, std::optional<QString>());
    std::optional<QStringList> codes;
    try {
        auto call = AdminApiService::regenerateBackupCodes(userId);
        const QVariantMap reply = co_await call;
        if (!self || generation != m_generation)
            co_return std::nullopt;
        if (succeeded(reply)) {
            const QVariantMap data = objectAt(reply, kData);
            codes = textList(data.value(QStringLiteral("backup_codes")));
            m_backupCodes = codes;
        } else {
            m_managementError = messageOr(reply, kRegenerateFailed);
        }
    } catch (const std::exception &) {
        if (!self || generation != m_generation)
            co_return std::nullopt;
        codes.reset();
        m_managementError = kRegenerateFailed;
    }
    m_isRegeneratingCodes = false;
    Q_EMIT changed();
    co_return codes;
}

QCoro::Task<bool> TwoFactorProvider::disableTwoFactor(QString userId)
{
    QPointer<TwoFactorProvider> self(this);
    const quint64 generation = m_generation;
    assign(m_isDisabling, true);
    assign(m_managementError, std::optional<QString>());
    bool ok = false;
    try {
        auto call = AdminApiService::disable2FA(userId);
        const QVariantMap reply = co_await call;
        if (!self || generation != m_generation)
            co_return false;
        if (succeeded(reply)) {
            m_status = TwoFactorStatus{};
            ok = true;
        } else {
            m_managementError = messageOr(reply, kDisableFailed);
        }
    } catch (const std::exception &) {
        if (!self || generation != m_generation)
            co_return false;
        m_managementError = kDisableFailed;
    }
    m_isDisabling = false;
    Q_EMIT changed();
    co_return ok;
}

void TwoFactorProvider::clearSetupError()
{
    assign(m_setupError, std::optional<QString>());
}

void TwoFactorProvider::clearForSignOut()
{
    ++m_generation;
    m_setupData.reset();
    m_backupCodes.reset();
    m_status.reset();
    m_setupError.reset();
    m_verificationError.reset();
    m_statusError.reset();
    m_managementError.reset();
    m_isLoading = m_isStatusLoading = m_isDisabling = m_isRegeneratingCodes = false;
    Q_EMIT changed();
}

} // namespace admin
