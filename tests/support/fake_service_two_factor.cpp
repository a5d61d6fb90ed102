// The accountant two-factor endpoints of the test service: set-up issues a key and its QR
// image (a PNG data URL of the otpauth address), verification checks a real time-based code
// against the issued key and turns two-step sign-in on with ten backup codes; new backup
// codes and switching off follow. Every call needs the accountant's own token and user id.
#include "support/fake_service.h"

#include "platform/clock.h"
#include "support/totp.h"

#include <QRandomGenerator>

namespace {

const QString kSuccess = QStringLiteral("success");
const QString kMessage = QStringLiteral("message");

// Builds the error body with the same success and message keys as the good answers, plus a code
// callers can branch on. The status goes out as the reply's own, not in the body. Failed sign-ins
// do not come through here; they use unauthorized().
FakeReply refusal(const QString &message, const QString &code, int status)
{
    return FakeReply::json(QVariantMap{{kSuccess, false}, {kMessage, message},
                                       {QStringLiteral("code"), code}},
                           status);
}

// Draws until the list holds ten different codes. The lower bound is included and the upper one is
// not, so a number lies between 10000000 and 99999999 and has eight digits with no leading zero.
QStringList newBackupCodes()
{
    QStringList codes;
    while (codes.size() < 10) {
        const QString code =
            QString::number(QRandomGenerator::system()->bounded(10000000, 100000000));
        // A repeated draw is dropped and the loop goes round again, so duplicates cost a draw but
        // never shorten the list.
        if (!codes.contains(code))
            codes.append(code);
    }
    return codes;
}

} // namespace

// The handlers share one order: find the caller, check the state the step depends on, then change
// the account. They run after this function has returned, which is why they hold caller as a copy
// and not by reference to a local.
void FakeService::installTwoFactorRoutes()
{
    auto add = [this](const QByteArray &method, const QString &pattern, Handler h) {
        // The pattern is stored in parts: "/api/auth/two-factor/setup" becomes "", "api", "auth",
        // "two-factor" and "setup". The leading slash gives the empty first part.
        m_builtIn.append(Route{method, pattern.split(QLatin1Char('/')), std::move(h)});
    };
    // The signed-in accountant named by the body's "user_id", or nothing.
    auto caller = [this](const RecordedRequest &r) -> FakeAccount * {
        const auto signedIn = authenticate(r, QStringLiteral("accountant"));
        const QVariantMap body = r.jsonObject();
        // The test for a missing sign-in has to stand first, because the next one reads
        // signedIn->id. A body naming another accountant's id or another user type is turned away
        // like a missing token.
        if (!signedIn || body.value(QStringLiteral("user_id")).toString() != signedIn->id ||
            body.value(QStringLiteral("user_type")).toString() != QLatin1String("accountant"))
            return nullptr;
        // The handlers write through this pointer, so what they set is seen by later requests.
        return accountRef(signedIn->id);
    };

    add("POST", QStringLiteral("/api/auth/two-factor/setup"),
        [this, caller](const RecordedRequest &r, const QStringList &) {
            FakeAccount *a = caller(r);
            if (!a)
                return unauthorized();
            // Each set-up replaces the pending key, so codes from an earlier QR image no longer
            // verify. The key in use, twoFactorSecret, is not touched here.
            a->pendingTwoFactorSecret = Totp::newSecret();
            const QString contact = r.jsonObject().value(QStringLiteral("email")).toString();
            const QString url = Totp::otpauthUrl(QStringLiteral("VandriMel"),
                                                 contact.isEmpty() ? a->login : contact,
                                                 a->pendingTwoFactorSecret);
            return FakeReply::json(QVariantMap{
                {kSuccess, true},
                {kMessage, QStringLiteral("Scan the QR code with your authenticator app")},
                {QStringLiteral("data"),
                 QVariantMap{{QStringLiteral("secret"), a->pendingTwoFactorSecret},
                             {QStringLiteral("qrCode"), Totp::qrPngDataUrl(url)},
                             {QStringLiteral("otpauth_url"), url}}}});
        });

    add("POST", QStringLiteral("/api/auth/two-factor/verify"),
        [this, caller](const RecordedRequest &r, const QStringList &) {
            FakeAccount *a = caller(r);
            if (!a)
                return unauthorized();
            if (a->pendingTwoFactorSecret.isEmpty()) {
                return refusal(QStringLiteral("Two-factor set-up has not been started"),
                               QStringLiteral("TWO_FACTOR_NOT_STARTED"), 400);
            }
            const QString token = r.jsonObject().value(QStringLiteral("token")).toString();
            // The code is judged at the time Clock gives, so a test has to compute its code for
            // that same time. A wrong code leaves the pending key in place and the caller may try
            // again.
            if (!Totp::verify(a->pendingTwoFactorSecret, token, Clock::instance().nowUtc())) {
                return refusal(QStringLiteral("Invalid verification code"),
                               QStringLiteral("INVALID_2FA_CODE"), 400);
            }
            enableTwoFactor(a->id, a->pendingTwoFactorSecret, newBackupCodes());
            return FakeReply::json(QVariantMap{
                {kSuccess, true},
                {kMessage, QStringLiteral("Two-factor authentication enabled")},
                {QStringLiteral("data"),
                 QVariantMap{{QStringLiteral("backup_codes"), account(a->id)->backupCodes}}}});
        });

    add("POST", QStringLiteral("/api/auth/two-factor/regenerate-backup-codes"),
        [this, caller](const RecordedRequest &r, const QStringList &) {
            FakeAccount *a = caller(r);
            if (!a)
                return unauthorized();
            if (a->twoFactorSecret.isEmpty()) {
                return refusal(QStringLiteral("Two-factor authentication is not enabled"),
                               QStringLiteral("TWO_FACTOR_NOT_ENABLED"), 400);
            }
            // The whole list is replaced, so none of the earlier codes are kept.
            a->backupCodes = newBackupCodes();
            return FakeReply::json(QVariantMap{
                {kSuccess, true},
                {kMessage, QStringLiteral("New backup codes created")},
                {QStringLiteral("data"), QVariantMap{{QStringLiteral("backup_codes"),
                                                      a->backupCodes}}}});
        });

    add("POST", QStringLiteral("/api/auth/two-factor/disable"),
        [this, caller](const RecordedRequest &r, const QStringList &) {
            FakeAccount *a = caller(r);
            if (!a)
                return unauthorized();
            if (a->twoFactorSecret.isEmpty()) {
                return refusal(QStringLiteral("Two-factor authentication is not enabled"),
                               QStringLiteral("TWO_FACTOR_NOT_ENABLED"), 400);
            }
            // The pending key goes too, so verification is refused until a new set-up has been
            // made.
            a->twoFactorSecret.clear();
            a->pendingTwoFactorSecret.clear();
            a->backupCodes.clear();
            // The record's flag is held apart from the key and has to change with it.
            a->record.insert(QStringLiteral("two_factor_enabled"), false);
            return FakeReply::json(QVariantMap{
                {kSuccess, true},
                {kMessage, QStringLiteral("Two-factor authentication disabled")}});
        });
}
