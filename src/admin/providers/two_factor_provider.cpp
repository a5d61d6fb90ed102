/*
 * Supplies the console's two-factor requests to the shared holder as a set of coroutines, each
 * calling one AdminApiService endpoint and turning its reply map into a typed agreed or refused
 * answer. A reply that reports success but has the wrong shape throws std::invalid_argument
 * instead of being answered. Sign-in does more than read: the record is parsed, then the token
 * kept, then the record stored, and only then is the check agreed. signInSources() gives the
 * verification page a check that goes through a holder object, watched by a QPointer because the
 * page and the holder may end at different times.
 */
#include "admin/providers/two_factor_provider.h"

#include "admin/models/admin_models.h"
#include "admin/models/admin_readers.h"
#include "admin/services/admin_api_service.h"
#include "admin/services/admin_token_store.h"
#include "platform/clock.h"
#include "platform/preference_store.h"

#include <QPointer>

#include <stdexcept>

namespace admin {

namespace {

const QString kData = QStringLiteral("data");

// The leading :: reaches the shared holder's template. Plain Reply in this namespace is the
// console's own, whose succeeded() readReply asks.
template <typename T> using HolderReply = ::Reply<T>;
using Done = ::TwoFactorProvider::Done;

// A missing key yields an invalid QVariant, which is no map either, so an absent object, a null
// and a list all end in the same throw.
QVariantMap objectAt(const QVariantMap &reply, const QString &key)
{
    const QVariant v = reply.value(key);
    if (v.typeId() != QMetaType::QVariantMap)
        throw std::invalid_argument("FormatException: not an object");
    return v.toMap();
}

QStringList textList(const QVariant &value)
{
    // An absent or null list reads as empty, so a reply without "backup_codes" gives no codes and
    // no error.
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        throw std::invalid_argument("FormatException: not a list");
    QStringList out;
    for (const QVariant &item : value.toList()) {
        // One item of another type refuses the whole list: ["a", 5] throws. Without this test
        // toString() would quietly turn the 5 into "5".
        if (item.typeId() != QMetaType::QString)
            throw std::invalid_argument("FormatException: not a text");
        out.append(item.toString());
    }
    return out;
}

// The console's replies: "success" exactly true, else a refusal whose "message" counts only
// when it is text.
template <typename T, typename Read> HolderReply<T> readReply(const QVariantMap &reply, Read read)
{
    // The reader runs only on success, so a refusal needs no "data". What the reader throws passes
    // through to whoever awaits the request.
    if (Reply::succeeded(reply))
        return HolderReply<T>::agreed(read(reply));
    // A missing or non-text message becomes nullopt, which stays distinct from an empty text sent
    // by the service.
    const QVariant message = reply.value(QStringLiteral("message"));
    return HolderReply<T>::refused(message.typeId() == QMetaType::QString
                                       ? std::optional<QString>(message.toString())
                                       : std::nullopt);
}

// The token kept first (a refusal of the key store ends the new session and says so), then the
// record as read: the service's object may carry more than the console should keep on disk.
QCoro::Task<HolderReply<Done>> completeSignIn(QVariantMap reply)
{
    // The token and the record are both checked before anything is kept, so a malformed reply
    // throws while the token store and the preference are still untouched.
    const QVariantMap data = objectAt(reply, kData);
    const QVariant token = data.value(QStringLiteral("token"));
    if (token.typeId() != QMetaType::QString)
        throw std::invalid_argument("FormatException: no token");
    const Admin admin = Admin::fromJson(objectAt(data, QStringLiteral("admin")));
    bool kept = true;
    try {
        // A std::exception from the store becomes a refusal with the store's own message, and the
        // write of "admin_data" below is then skipped.
        auto keep = AdminTokenStore::keepOrEnd(token.toString(), admin.id);
        co_await keep;
    } catch (const std::exception &) {
        kept = false;
    }
    if (!kept)
        co_return HolderReply<Done>::refused(AdminTokenStore::kNotKeptMessage);
    PreferenceStore::instance().setValue(QStringLiteral("admin_data"),
                                         QString::fromUtf8(admin.toJsonText()));
    co_return HolderReply<Done>::agreed(Done{});
}

using Answer = TwoFactorVerificationState::Answer;

// Takes everything by value: the sources' functions may be gone (with the page's state) while
// a check is still under way.
QCoro::Task<Answer> signInCheck(QPointer<TwoFactorProvider> twoFactor, QString userId, QString code,
                                QString twoFaToken)
{
    // The holder was destroyed before the check began. This throws instead of answering "refused",
    // because no code was checked.
    if (!twoFactor)
        throw std::logic_error("no two-factor holder");
    auto request = twoFactor->verifyTwoFactorLogin(userId, code, twoFaToken);
    const bool signedIn = co_await request;
    // A refusal's text is the holder's verification error, which the page shows already.
    co_return Answer{signedIn ? Answer::Kind::signedIn : Answer::Kind::refused, {}, {}};
}

} // namespace

// consoleSources() is static, so it can run in the initialiser list before the base object exists.
TwoFactorProvider::TwoFactorProvider(QObject *parent)
    : ::TwoFactorProvider(consoleSources(), parent)
{
}

::TwoFactorProvider::Sources TwoFactorProvider::consoleSources()
{
    Sources s;
    s.status = []() -> QCoro::Task<HolderReply<TwoFactorStatus>> {
        auto call = AdminApiService::get2FAStatus();
        const QVariantMap reply = co_await call;
        co_return readReply<TwoFactorStatus>(reply, [](const QVariantMap &r) {
            return TwoFactorStatus::fromJson(objectAt(r, kData));
        });
    };
    s.setup = [](QString userId, QString email) -> QCoro::Task<HolderReply<TwoFactorSetup>> {
        auto call = AdminApiService::setup2FA(userId, email);
        const QVariantMap reply = co_await call;
        co_return readReply<TwoFactorSetup>(reply, [](const QVariantMap &r) {
            return TwoFactorSetup::fromJson(objectAt(r, kData));
        });
    };
    s.confirmSetup = [](QString userId,
                        QString code) -> QCoro::Task<HolderReply<TwoFactorVerificationResult>> {
        auto call = AdminApiService::verify2FASetup(userId, code);
        const QVariantMap reply = co_await call;
        // The result is read from the reply itself, not from its "data" object as in the status
        // and setup requests.
        co_return readReply<TwoFactorVerificationResult>(reply, [](const QVariantMap &r) {
            return TwoFactorVerificationResult::fromJson(r);
        });
    };
    s.signIn = [](QString userId, QString code,
                  QString twoFaToken) -> QCoro::Task<HolderReply<Done>> {
        auto call = AdminApiService::verify2FALogin(userId, code, twoFaToken);
        const QVariantMap reply = co_await call;
        // The reader passed here never runs, since the reply has failed already; readReply serves
        // only to take out the message. Agreed replies go to completeSignIn(), which must finish
        // storing the session before the holder hears of success.
        if (!admin::Reply::succeeded(reply))
            co_return readReply<Done>(reply, [](const QVariantMap &) { return Done{}; });
        auto completing = completeSignIn(reply);
        co_return co_await std::move(completing);
    };
    s.regenerateCodes = [](QString userId) -> QCoro::Task<HolderReply<QStringList>> {
        auto call = AdminApiService::regenerateBackupCodes(userId);
        const QVariantMap reply = co_await call;
        co_return readReply<QStringList>(reply, [](const QVariantMap &r) {
            return textList(objectAt(r, kData).value(QStringLiteral("backup_codes")));
        });
    };
    s.disable = [](QString userId) -> QCoro::Task<HolderReply<Done>> {
        auto call = AdminApiService::disable2FA(userId);
        const QVariantMap reply = co_await call;
        co_return readReply<Done>(reply, [](const QVariantMap &) { return Done{}; });
    };
    return s;
}

TwoFactorVerificationState::Sources TwoFactorProvider::signInSources(TwoFactorProvider *holder)
{
    // The function below can outlast the holder. The QPointer then reads null and signInCheck()
    // throws instead of calling a destroyed object.
    QPointer<TwoFactorProvider> twoFactor(holder);
    TwoFactorVerificationState::Sources sources;
    sources.verify = [twoFactor](QString userId, QString code, QString twoFaToken) {
        return signInCheck(twoFactor, std::move(userId), std::move(code), std::move(twoFaToken));
    };
    sources.pauseBeforeLeaving = [] { return Clock::instance().sleep(300); };
    sources.dashboardRoute = QStringLiteral("/admin-dashboard");
    return sources;
}

} // namespace admin
