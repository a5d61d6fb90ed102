// The console's plain records: the signed-in administrator, an accountant and a client as the
// administrator sees them, the client and dashboard counters, and the outcome of a sign-in.
// Admin, Accountant and DashboardStats read strictly (a bad reply throws and the holder turns
// it into its own error text); Client and ClientStats read tolerantly.
#pragma once

#include "utils/json_ordered_object.h"
#include <QDateTime>
#include <QRgb>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace admin {

struct Admin
{
    QString id;
    QString username;
    QString fullName;
    std::optional<QString> email;
    std::optional<bool> twoFactorEnabled;

    static Admin fromJson(const QVariantMap &json);
    // The five keys in order; an absent value as null.
    JsonCodec::OrderedObject toJson() const;
    // The same as JSON text (what "admin_data" holds).
    QByteArray toJsonText() const;
};

struct Accountant
{
    QString id;
    QString fullName;
    QString fatherName;
    QString nationalId;
    QString shopName;
    QString phoneNumber;
    QString province;
    QString address;
    QString status;
    QString accessLevel;
    QDateTime createdAt;
    qint64 clientCount = 0;

    static Accountant fromJson(const QVariantMap &json);
    JsonCodec::OrderedObject toJson() const;
    Accountant copyWith(std::optional<QString> newAccessLevel = std::nullopt,
                        std::optional<QString> newStatus = std::nullopt) const;

    QString statusDisplay() const;
    QRgb statusColor() const;
    QString accessLevelDisplay() const;
    QRgb accessLevelColor() const;
};

struct Client
{
    QString id;
    QString fullName;
    QString fatherName;
    QString nationalId;
    QString phoneNumber;
    std::optional<QString> address;
    QString accountantId;
    QString accountantName;
    std::optional<QString> accountantShopName;
    QDateTime createdAt;
    qint64 transactionCount = 0;
    double totalSent = 0;
    double totalReceived = 0;

    static Client fromJson(const QVariantMap &json);
    JsonCodec::OrderedObject toJson() const;

    double netBalance() const { return totalReceived - totalSent; }
    QRgb netBalanceColor() const;
    QString netBalanceDisplay() const;
    QString formattedCreatedDate() const;
};

struct ClientStats
{
    qint64 totalClients = 0;
    qint64 activeClients = 0;
    qint64 newClientsToday = 0;
    double totalBalance = 0;

    static ClientStats fromJson(const QVariantMap &json);
};

struct DashboardStats
{
    qint64 totalAccountants = 0;
    qint64 activeAccountants = 0;
    qint64 pendingAccountants = 0;
    qint64 totalClients = 0;
    qint64 pendingTransactions = 0;
    qint64 pendingAlerts = 0;
    double totalDeposits = 0;
    double totalWithdrawals = 0;
    // Optional: services that count suspended accountants send "suspended_accountants".
    std::optional<qint64> suspendedAccountants;

    static DashboardStats fromJson(const QVariantMap &json);
    JsonCodec::OrderedObject toJson() const;
};

// A two-factor result also has success set: callers test requires2FA first.
struct LoginResult
{
    bool success = false;
    bool requires2FA = false;
    std::optional<QString> userId;
    std::optional<QString> twoFaToken;
    QString message;

    static LoginResult succeeded();
    static LoginResult failure(const QString &message);
    static LoginResult twoFactorRequired(const QString &userId, const QString &twoFaToken,
                                         const std::optional<QString> &message = std::nullopt);
};

namespace Colors {
constexpr QRgb green = 0xFF10B981;
constexpr QRgb grey = 0xFF6B7280;
constexpr QRgb amber = 0xFFF59E0B;
constexpr QRgb red = 0xFFEF4444;
constexpr QRgb blue = 0xFF3B82F6;
} // namespace Colors

} // namespace admin
