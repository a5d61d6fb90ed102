// The admin console's REST client: one static operation per endpoint under
// AppConfig::adminApiBase(). Stateless; nothing throws: every operation answers a Reply: the
// decoded JSON the service sent, or a failure map {"success": false, "message": ...} that it
// makes itself.
//
// Reply kinds:
//  A   the decoded value whatever the status; a failure before or while reading it gives the
//      operation's fixed Persian text.
//  A2  as A, the failure text is "Network Error: " and the failure's own text.
//  B   status 200 gives the decoded value; another status the operation's prefix and the
//      status; a failure the network prefix and the failure's text.
//  C   a body that is not a JSON object gives "پاسخ نامعتبر از سرور"; 2xx the object; another
//      status the object with "success" false; a failure before the reply the fixed text.
// For A, A2 and B a reply that is valid JSON but not an object (a list, a text, a number,
// null) stays in Reply::json() as sent; a caller that reads the reply as a map gets the
// operation's failure map for it instead, since a map caller cannot read such a reply.
//
// A request sent with the stored token that comes back 401 is reported to AdminSessionEvents.
//
// Every id goes into the path as one percent-encoded segment (an id that cannot be one gives
// the failure map) and every query value is encoded. Requests keep the transport's time-out.
#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>

namespace admin {

class AdminApiService
{
public:
    AdminApiService() = delete;

    // One operation's answer. Converts to QVariantMap, so map callers write
    // `const QVariantMap reply = co_await call;`.
    class Reply
    {
    public:
        Reply() = default;
        // An object the service sent, or a failure map the client made.
        Reply(QVariantMap object);
        // A reply that is valid JSON but not an object; asMap is what a map caller reads.
        Reply(QVariant value, QVariantMap asMap);

        // The decoded reply unchanged (an invalid QVariant for JSON null), or the failure map.
        const QVariant &json() const { return m_json; }
        bool isObject() const { return m_isObject; }
        // The object, or for a reply that is not one the operation's failure map.
        const QVariantMap &toMap() const { return m_map; }
        operator QVariantMap() const { return m_map; }

    private:
        QVariant m_json;
        QVariantMap m_map;
        bool m_isObject = false;
    };

    // "Content-Type" and "Authorization" ("Bearer " and the stored token). A stored token
    // that is not usable (AdminTokenStore::isUsable) is deleted and "Bearer " goes alone.
    static QCoro::Task<QMap<QString, QString>> getHeaders();

    // Session and accountants.
    static QCoro::Task<Reply> adminLogin(QString username, QString password);
    // Ends the session of bearer on the service (POST /auth/logout); waits at most
    // kLogoutTimeoutMs.
    static constexpr int kLogoutTimeoutMs = 5000;
    static QCoro::Task<Reply> adminLogout(QString bearer);
    static QCoro::Task<Reply> getDashboardStats();
    // status and accessLevel narrow the list when given (sent as "&status=", "&access_level=").
    static QCoro::Task<Reply> getAllAccountants(int page = 1, QString search = {},
                                                QString status = {}, QString accessLevel = {});
    static QCoro::Task<Reply> getAccountantDetails(QString id);
    static QCoro::Task<Reply> updateAccountantStatus(QString id, QString status);
    static QCoro::Task<Reply> updateAccountantAccessLevel(QString id, QString accessLevel);
    static QCoro::Task<Reply> resetAccountantPassword(QString id, QString newPassword);
    static QCoro::Task<Reply> registerAccountant(QVariantMap fields);
    static QCoro::Task<Reply> createRestrictionNotification(QVariantMap fields);
    static QCoro::Task<Reply> updatePassword(QString currentPassword, QString newPassword,
                                             QString confirmPassword);
    static QCoro::Task<Reply> updateEmail(QString email);
    static QCoro::Task<Reply> updateUsername(QString username);

    // Clients and notifications.
    // sortBy: "created_at" (also when empty), "full_name", "transaction_count" or "balance";
    // names ascending, the others descending.
    static QCoro::Task<Reply> getAllClients(QString accountantId = {}, int page = 1,
                                            QString search = {}, QString sortBy = {});
    static QCoro::Task<Reply> getClientStats();
    static QCoro::Task<Reply> getAllNotifications(bool activeOnly = false, QString audience = {},
                                                  int page = 1, QString type = {});
    static QCoro::Task<Reply> getNotificationStats();
    static QCoro::Task<Reply> getAdminSystemNotifications(int page = 1, QString type = {});
    static QCoro::Task<Reply> getAdminSystemNotificationStats();
    static QCoro::Task<Reply> markSystemNotificationAsRead(QString id);
    static QCoro::Task<Reply> createNotification(QVariantMap fields);
    static QCoro::Task<Reply> updateNotification(QString id, QVariantMap fields);
    static QCoro::Task<Reply> sendNotification(QString id);
    static QCoro::Task<Reply> deleteNotification(QString id);

    // Security.
    static QCoro::Task<Reply> getSecurityStats();
    static QCoro::Task<Reply> getSecurityEvents(int page = 1, QString severity = {},
                                                QString resolved = {});
    static QCoro::Task<Reply> resolveSecurityEvent(QString id);
    static QCoro::Task<Reply> getAuditLogs(int page = 1, QString actionType = {},
                                           QString tableName = {});
    // A bearer given here is sent instead of the stored token: a sign-in whose token could
    // not be stored ends its own session with it.
    static QCoro::Task<Reply> getActiveSessions(std::optional<QString> bearer = {});
    static QCoro::Task<Reply> getSessionHistory();
    static QCoro::Task<Reply> terminateSession(QString id, std::optional<QString> bearer = {});
    static QCoro::Task<Reply> terminateAllSessions();
    static QCoro::Task<Reply> getIpWhitelist();
    static QCoro::Task<Reply> addIpToWhitelist(QString ipAddress, QString description);
    static QCoro::Task<Reply> updateIpWhitelistStatus(QString id, bool isActive);
    static QCoro::Task<Reply> deleteIpFromWhitelist(QString id);

    // System and backups.
    static QCoro::Task<Reply> getSystemHealth();
    static QCoro::Task<Reply> getSystemInfo();
    static QCoro::Task<Reply> getDatabaseMetrics();
    static QCoro::Task<Reply> getSystemSettings();
    static QCoro::Task<Reply> getSystemSettingsCategories();
    static QCoro::Task<Reply> updateSystemSetting(QString key, QString value);
    static QCoro::Task<Reply> resetSystemSetting(QString key);
    static QCoro::Task<Reply> getBackupStats();
    static QCoro::Task<Reply> getBackupHistory(int page = 1, QString status = {});
    static QCoro::Task<Reply> createBackup(QString description);
    static QCoro::Task<Reply> restoreBackup(QString id);
    static QCoro::Task<Reply> deleteBackup(QString id);

    // Two-factor sign-in of the administrator.
    static QCoro::Task<Reply> get2FAStatus();
    static QCoro::Task<Reply> setup2FA(QString userId, QString email);
    static QCoro::Task<Reply> verify2FASetup(QString userId, QString token);
    // Sent with the interim token as bearer, never the stored one.
    static QCoro::Task<Reply> verify2FALogin(QString userId, QString token, QString twoFaToken);
    static QCoro::Task<Reply> regenerateBackupCodes(QString userId);
    static QCoro::Task<Reply> disable2FA(QString userId);

    static inline const QString kInvalidReply = QStringLiteral("پاسخ نامعتبر از سرور");
};

} // namespace admin
