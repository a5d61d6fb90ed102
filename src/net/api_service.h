// The client of the service's REST API for accountants and clients (the local-first ledger
// operations live in ledger/local_ledger.h).
//
// Every server operation answers a result map and never throws: the service's own JSON
// object where it is forwarded, else {"success": false, "message": a Persian text for the
// user, and "code" where one is known}. The operations that answer QVariant pass on
// whatever JSON value the service sent (object, list, text, number or null) unchanged. Requests go
// to AppConfig::apiHost() + "/api" over HTTPS with a 30-second time-out; ids placed in a URL path
// are percent-encoded as one segment. The sign-in token lives in memory and in the secure store
// ("auth_token_v1"); only the token operations let their errors reach the caller.
#pragma once

#include "models/accountant_session.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QSet>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class ApiService
{
public:
    ApiService() = delete;

    // --- Token and headers ------------------------------------------------------------

    // Starts the token load, or joins the one that runs. Errors of the load reach the caller.
    static QCoro::Task<void> initialize();
    // The cached token; loads first when nothing is cached.
    static QCoro::Task<std::optional<QString>> getStoredToken();
    static QCoro::Task<void> setToken(QString token);
    // Forgets the token and the stored profiles "accountant" and "client".
    static QCoro::Task<void> clearToken();
    // Headers of every authenticated request: Content-Type, X-Accountant-Device-Id and,
    // when a token is held, Authorization.
    static QCoro::Task<QMap<QString, QString>> authenticatedHeaders();

    // --- Sign-in and sign-out -----------------------------------------------------------

    static QCoro::Task<QVariantMap> accountantLogin(QString phoneNumber, QString password);
    static QCoro::Task<QVariantMap> clientLogin(QString userName, QString password);
    // Local sign-out of the REST client: clearToken, nothing else.
    static QCoro::Task<void> logout();
    static QCoro::Task<QVariant> getClientAccountant();
    static QCoro::Task<LogoutResponse> accountantLogout();
    static QCoro::Task<QVariant> verifyAccountant2FA(QString code, QString challengeToken,
                                                     QString userId);
    static QCoro::Task<QVariant> accountantRegister(const QVariantMap &form);
    static QCoro::Task<QVariant> setupAccountant2FA(const QString &userId, const QString &email);
    // Confirms a set-up with its first code ("token"); the answer carries the backup codes.
    static QCoro::Task<QVariant> verifyAccountant2FASetup(const QString &userId,
                                                          const QString &code);
    static QCoro::Task<QVariant> regenerateAccountantBackupCodes(const QString &userId);
    static QCoro::Task<QVariant> disableAccountant2FA(const QString &userId);

    // --- Accountant profile, devices, activity log ------------------------------------

    static QCoro::Task<QVariant> getAccountantProfile();
    // The answer as parsed (normally an object, then with "_http_status" added).
    static QCoro::Task<QVariant> getAccountantAllowedDevices();
    static QCoro::Task<QVariant> removeAccountantDevice(const QString &deviceId);
    static QCoro::Task<QVariant> updateAccountantDeviceName(const QString &deviceId,
                                                            const QString &name);
    static QCoro::Task<QVariant> updateAccountantTomanReceiptScale(qlonglong scale);
    static QCoro::Task<QVariantMap> getAccountantAuditEventTypes();
    static QCoro::Task<QVariantMap> getAccountantAuditLogStats();
    static QCoro::Task<QVariantMap> getAccountantAuditLogs(int page = 1,
                                                           const QString &eventType = {});
    static QCoro::Task<QVariantMap> approveAccountantDevice(const QString &deviceRecordId);
    static QCoro::Task<QVariantMap> approveCurrentAccountantDevice();
    static QCoro::Task<QVariantMap> updateAccountantPassword(const QString &currentPassword,
                                                             const QString &newPassword);
    static QCoro::Task<QVariantMap> updateAccountantProfile(const QVariantMap &profile);
    static QCoro::Task<QVariantMap> reauthenticateQuorvelLock(const QString &password,
                                                              const QString &twoFactorCode);

    // --- Sessions -----------------------------------------------------------------------

    static QCoro::Task<SessionStatsResponse> getSessionStats();
    static QCoro::Task<SessionResponse> getAccountantSessions();
    static QCoro::Task<LogoutResponse> logoutSession(const QString &sessionId);
    static QCoro::Task<LogoutResponse> logoutOtherSessions();

    // --- Clients: portal, password reset, lifecycle -------------------------------------

    static QCoro::Task<QVariantMap> getClientDashboard();
    static QCoro::Task<QVariantMap> getClientTransactions();
    static QCoro::Task<QVariantMap> getClientTransactionNotifications();
    static QCoro::Task<QVariantMap>
    markTransactionNotificationAsRead(const QString &notificationId);
    static QCoro::Task<QVariantMap> resetClientPassword(const QString &clientId,
                                                        const std::optional<QString> &newPassword,
                                                        bool useRandomPassword);
    static QCoro::Task<QVariantMap> getClientArchive();
    static QCoro::Task<QVariantMap> getClientArchivePreflight(const QString &clientId);
    // action: "archive-period", "close", "restore" or "restore-period" (with a period id).
    static QCoro::Task<QVariantMap>
    mutateClientLifecycle(const QString &clientId, const QString &action, const QString &commandId,
                          qlonglong expectedRevision, const QString &periodId = {},
                          const QString &reason = {});
    static QCoro::Task<QVariantMap> createClientPurgeGrant(const QString &clientId,
                                                           const QString &clientNameConfirmation,
                                                           qlonglong expectedRevision,
                                                           const QString &password,
                                                           const QString &twoFactorCode);
    static QCoro::Task<QVariantMap> purgeClientAccount(const QString &clientId,
                                                       const QString &commandId,
                                                       qlonglong expectedRevision,
                                                       const QString &purgeGrant);

    // --- Shared request frame (also for the other REST clients of the app) ----------------

    enum class HeaderMode { Authenticated, JsonOnly };
    struct Answer
    {
        int status = 0;
        QByteArray body;
        // Objects under these keys keep the service's key order (JsonCodec::decode).
        QSet<QString> orderedKeys;
        // The body parsed as JSON; throws std::invalid_argument when it is not JSON.
        QVariant json() const;
        // The parsed body, which must be an object.
        QVariantMap object() const;
    };
    using Query = QList<QPair<QString, QString>>;

    // Sends one request under the base address; throws on transport failures.
    // Coroutine arguments are taken by value: a caller may hold the task past its
    // arguments' lifetime.
    static QCoro::Task<Answer> send(QByteArray method, QString path, HeaderMode headers,
                                    Query query = {}, std::optional<QVariant> body = std::nullopt);
    // One URL path segment: percent-encoded so "/", "?", "#" and "%" stay inside it.
    // Throws std::invalid_argument for an empty id, "." or "..", which no encoding keeps
    // from being read as a path step.
    static QString pathSegment(const QString &id);
    // Tests: forget the cached token and any running load.
    static void resetForTesting();
};
