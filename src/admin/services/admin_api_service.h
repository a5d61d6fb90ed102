// The admin console's REST client: one static operation per endpoint under
// AppConfig::adminApiBase(). Stateless; nothing throws: every operation answers the reply
// object, or a failure map {"success": false, "message": ...} that it makes itself.
//
// Reply kinds:
//  A   the decoded object whatever the status; a failure before or while reading it gives the
//      operation's fixed Persian text.
//  A2  as A, the failure text is "Network Error: " and the failure's own text.
//  B   status 200 gives the object; another status the operation's prefix and the status; a
//      failure the network prefix and the failure's text.
//  C   a body that is not a JSON object gives "پاسخ نامعتبر از سرور"; 2xx the object; another
//      status the object with "success" false; a failure before the reply the fixed text.
// A body that is not a JSON object counts as unreadable for every kind.
//
// Every id goes into the path as one percent-encoded segment (an id that cannot be one gives
// the failure map) and every query value is encoded. Requests keep the transport's time-out.
#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>

namespace admin {

class AdminApiService
{
public:
    AdminApiService() = delete;

    // "Content-Type" and "Authorization" ("Bearer " and the stored token). A stored token
    // that is not usable (AdminTokenStore::isUsable) is deleted and "Bearer " goes alone.
    static QCoro::Task<QMap<QString, QString>> getHeaders();

    // Session and accountants.
    static QCoro::Task<QVariantMap> adminLogin(QString username, QString password);
    static QCoro::Task<QVariantMap> getDashboardStats();
    // status and accessLevel narrow the list when given (sent as "&status=", "&access_level=").
    static QCoro::Task<QVariantMap> getAllAccountants(int page = 1, QString search = {},
                                                      QString status = {},
                                                      QString accessLevel = {});
    static QCoro::Task<QVariantMap> getAccountantDetails(QString id);
    static QCoro::Task<QVariantMap> updateAccountantStatus(QString id, QString status);
    static QCoro::Task<QVariantMap> updateAccountantAccessLevel(QString id, QString accessLevel);
    static QCoro::Task<QVariantMap> resetAccountantPassword(QString id, QString newPassword);
    static QCoro::Task<QVariantMap> registerAccountant(QVariantMap fields);
    static QCoro::Task<QVariantMap> createRestrictionNotification(QVariantMap fields);
    static QCoro::Task<QVariantMap> updatePassword(QString currentPassword, QString newPassword,
                                                   QString confirmPassword);
    static QCoro::Task<QVariantMap> updateEmail(QString email);
    static QCoro::Task<QVariantMap> updateUsername(QString username);

    // Clients and notifications.
    // sortBy: "created_at" (also when empty), "full_name", "transaction_count" or "balance";
    // names ascending, the others descending.
    static QCoro::Task<QVariantMap> getAllClients(QString accountantId = {}, int page = 1,
                                                  QString search = {}, QString sortBy = {});
    static QCoro::Task<QVariantMap> getClientStats();
    static QCoro::Task<QVariantMap> getAllNotifications(bool activeOnly = false,
                                                        QString audience = {}, int page = 1,
                                                        QString type = {});
    static QCoro::Task<QVariantMap> getNotificationStats();
    static QCoro::Task<QVariantMap> getAdminSystemNotifications(int page = 1, QString type = {});
    static QCoro::Task<QVariantMap> getAdminSystemNotificationStats();
    static QCoro::Task<QVariantMap> markSystemNotificationAsRead(QString id);
    static QCoro::Task<QVariantMap> createNotification(QVariantMap fields);
    static QCoro::Task<QVariantMap> updateNotification(QString id, QVariantMap fields);
    static QCoro::Task<QVariantMap> sendNotification(QString id);
    static QCoro::Task<QVariantMap> deleteNotification(QString id);

    // Security.
    static QCoro::Task<QVariantMap> getSecurityStats();
    static QCoro::Task<QVariantMap> getSecurityEvents(int page = 1, QString severity = {},
                                                      QString resolved = {});
    static QCoro::Task<QVariantMap> resolveSecurityEvent(QString id);
    static QCoro::Task<QVariantMap> getAuditLogs(int page = 1, QString actionType = {},
                                                 QString tableName = {});
    // A bearer given here is sent instead of the stored token: a sign-in whose token could
    // not be stored ends its own session with it.
    static QCoro::Task<QVariantMap> getActiveSessions(std::optional<QString> bearer = {});
    static QCoro::Task<QVariantMap> getSessionHistory();
    static QCoro::Task<QVariantMap> terminateSession(QString id, std::optional<QString> bearer = {});
    static QCoro::Task<QVariantMap> terminateAllSessions();
    static QCoro::Task<QVariantMap> getIpWhitelist();
    static QCoro::Task<QVariantMap> addIpToWhitelist(QString ipAddress, QString description);
    static QCoro::Task<QVariantMap> updateIpWhitelistStatus(QString id, bool isActive);
    static QCoro::Task<QVariantMap> deleteIpFromWhitelist(QString id);

    // System and backups.
    static QCoro::Task<QVariantMap> getSystemHealth();
    static QCoro::Task<QVariantMap> getSystemInfo();
    static QCoro::Task<QVariantMap> getDatabaseMetrics();
    static QCoro::Task<QVariantMap> getSystemSettings();
    static QCoro::Task<QVariantMap> getSystemSettingsCategories();
    static QCoro::Task<QVariantMap> updateSystemSetting(QString key, QString value);
    static QCoro::Task<QVariantMap> resetSystemSetting(QString key);
    static QCoro::Task<QVariantMap> getBackupStats();
    static QCoro::Task<QVariantMap> getBackupHistory(int page = 1, QString status = {});
    static QCoro::Task<QVariantMap> createBackup(QString description);
    static QCoro::Task<QVariantMap> restoreBackup(QString id);
    static QCoro::Task<QVariantMap> deleteBackup(QString id);

    // Two-factor sign-in of the administrator.
    static QCoro::Task<QVariantMap> get2FAStatus();
    static QCoro::Task<QVariantMap> setup2FA(QString userId, QString email);
    static QCoro::Task<QVariantMap> verify2FASetup(QString userId, QString token);
    // Sent with the interim token as bearer, never the stored one.
    static QCoro::Task<QVariantMap> verify2FALogin(QString userId, QString token,
                                                   QString twoFaToken);
    static QCoro::Task<QVariantMap> regenerateBackupCodes(QString userId);
    static QCoro::Task<QVariantMap> disable2FA(QString userId);

    static inline const QString kInvalidReply = QStringLiteral("پاسخ نامعتبر از سرور");
};

} // namespace admin
