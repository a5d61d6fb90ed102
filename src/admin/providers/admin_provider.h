// The administrator's session (token and record), the dashboard counters and the accountant
// list that the management screens page through. One instance for the run, made at the root.
//
// The token lives in AdminTokenStore, the record as JSON text under the preference
// "admin_data". Construction restores both in the background; syncTokenFromStorage (run by
// every admin page that needs a session) brings the holder up to date after a two-factor
// sign-in stored them. Only a usable token (AdminTokenStore::isUsable) is restored, the same
// rule the request headers apply.
//
// Nothing throws except getAllAccountants (a refused reply) and logout (a storage failure,
// after the memory is already cleared).
#pragma once

#include "utils/json_ordered_object.h"
#include "admin/models/admin_models.h"
#include "providers/page_outcome.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>

namespace admin {

class TwoFactorProvider;

class AdminProvider : public QObject
{
    Q_OBJECT
public:
    static inline const QString kAdminDataPreference = QStringLiteral("admin_data");

    // twoFactor: the administrator's two-factor holder, emptied at sign-out.
    explicit AdminProvider(TwoFactorProvider *twoFactor = nullptr, QObject *parent = nullptr);

    const std::optional<QString> &token() const { return m_token; }
    const std::optional<Admin> &admin() const { return m_admin; }
    const std::optional<DashboardStats> &dashboardStats() const { return m_dashboardStats; }
    // The last counters load got no (readable) answer: counters still shown are stale.
    bool dashboardStatsFailed() const { return m_statsFailed; }
    const QList<Accountant> &accountants() const { return m_accountants; }
    bool isLoading() const { return m_isLoading; }
    // The last loaded page of the accountant list said that more follow.
    bool hasMoreAccountants() const { return m_hasMoreAccountants; }
    const std::optional<QString> &error() const { return m_error; }
    // A usable token is held.
    bool hasSession() const;
    // The background restore of the constructor has ended.
    bool isRestored() const { return m_restored; }

    QCoro::Task<LoginResult> login(QString username, QString password);
    enum class SignOut {
        alsoOnService, // ends the session on the service as well (the sign-out of a person)
        localOnly      // the service already ended it (a refused token)
    };
    // Forgets the session here (memory, stored token and record), then, when asked, ends it
    // on the service, at most AdminApiService::kLogoutTimeoutMs; a failure there is ignored.
    QCoro::Task<void> logout(SignOut how = SignOut::alsoOnService);
    QCoro::Task<void> syncTokenFromStorage();
    QCoro::Task<bool> loadDashboardStats();
    // status / accessLevel: empty for no narrowing.
    QCoro::Task<bool> loadAccountants(int page = 1, QString search = {}, QString status = {},
                                      QString accessLevel = {});
    // Every accountant, page after page until one comes back short. Throws
    // std::runtime_error with the reply's message on a refusal.
    QCoro::Task<QList<Accountant>> getAllAccountants();
    QCoro::Task<std::optional<Accountant>> getAccountantDetails(QString id);
    QCoro::Task<bool> updateAccountantStatus(QString id, QString status);
    QCoro::Task<bool> updateAccountantAccessLevel(QString id, QString accessLevel);
    QCoro::Task<bool> resetAccountantPassword(QString id, QString newPassword);
    QCoro::Task<bool> registerAccountant(QVariantMap fields);
    void updateAdminEmail(const QString &email);
    void updateAdminUsername(const QString &username);
    // The signed-in administrator's own account. An e-mail or user name the service accepts is
    // kept in the record at once; the outcome carries the service's message.
    QCoro::Task<PageOutcome> changePassword(QString current, QString next, QString confirmation);
    QCoro::Task<PageOutcome> changeEmail(QString email);
    QCoro::Task<PageOutcome> changeUsername(QString username);
    // A summary for diagnostics, in its own key order; the token itself stays out.
    JsonCodec::OrderedObject toJson() const;

Q_SIGNALS:
    void changed();
    void restored();
    // The session was cleared: holders of the administrator's data forget it.
    void signedOut();

private:
    QCoro::Task<void> loadToken();
    void setLoading(bool value);
    void setError(const std::optional<QString> &value);
    void saveAdminData();
    static std::optional<Admin> storedAdmin();
    QCoro::Task<bool> updateAccountant(QString id, QString value, bool isStatus);

    QPointer<TwoFactorProvider> m_twoFactor;
    std::optional<QString> m_token;
    std::optional<Admin> m_admin;
    std::optional<DashboardStats> m_dashboardStats;
    bool m_statsFailed = false;
    QList<Accountant> m_accountants;
    // The status and access-level filters of the held list ("" for any): a change that takes
    // an accountant out of them takes it out of the list.
    QString m_listStatus;
    QString m_listAccessLevel;
    bool m_isLoading = false;
    bool m_hasMoreAccountants = false;
    std::optional<QString> m_error;
    bool m_restored = false;
};

// Registered at the root beside the others; nothing reads them yet.
class AccountantManagementProvider : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void changed();
};

class AdminDashboardProvider : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void changed();
};

} // namespace admin
