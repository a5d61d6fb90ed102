// The signed-in accountant's profile and settings ("/accountant-profile"): the header and the
// account status, personal and business details with their editing, the receipt unit, and the
// security card (two-factor sign-in, device-restricted sign-in, password, links to the activity
// log and the sign-in sessions). The record comes from the service; the signed-in profile is
// shown first and stands in while the service cannot be reached.
#pragma once

#include "services/accountant_profile_rules.h"

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AuthProvider;
class SessionProvider;
class TwoFactorProvider;
class QDialog;
class QFrame;
class QVBoxLayout;

class AccountantProfileScreen : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/accountant-profile");
    static constexpr int kDeviceRefreshMs = 5000;

    AccountantProfileScreen(AuthProvider *auth, SessionProvider *sessions,
                            TwoFactorProvider *twoFactor, QWidget *parent = nullptr);
    ~AccountantProfileScreen() override;

    bool isLoading() const { return m_loading; }
    bool isInitialized() const { return m_initialized; }
    // The start-up's profile and device loads have both ended.
    bool hasFinishedFirstLoads() const { return m_firstLoadsDone; }
    const std::optional<QVariantMap> &accountantData() const { return m_data; }
    // The record shown: the service's, else the signed-in profile.
    std::optional<QVariantMap> shownProfile() const;

    const QVariantList &devices() const { return m_devices; }
    bool isLoadingDevices() const { return m_loadingDevices; }
    bool isDeviceActionInProgress() const { return m_deviceAction; }
    const std::optional<QString> &deviceAccessError() const { return m_deviceError; }
    QString deviceAccessErrorCode() const { return m_deviceErrorCode; }
    qlonglong maxDevices() const { return m_maxDevices; }

    // The operations behind the controls (tests drive the same ones).
    QCoro::Task<void> initializeData();
    QCoro::Task<void> loadProfileData(bool showLoading = true);
    QCoro::Task<void> updateProfileField(QString key, QString value);
    QCoro::Task<void> updateProfile(QVariantMap changes);
    QCoro::Task<void> editField(AccountantProfileRules::Field field);
    QCoro::Task<void> editProvince();
    QCoro::Task<void> showPersonalInfoEdit();
    QCoro::Task<void> showShopInfoEdit();
    QCoro::Task<void> updateTomanReceiptScale(qlonglong unit);
    QCoro::Task<void> showPasswordChangeDialog();
    QCoro::Task<void> updatePassword(QString current, QString next);
    QCoro::Task<void> enable2FA();
    QCoro::Task<void> showDisable2FADialog();
    QCoro::Task<void> performDisable2FA(QString password);
    // The accountant's id once the service has confirmed the typed password, with the screen
    // left busy; nothing, and the reason shown, otherwise.
    QCoro::Task<std::optional<QString>> confirmPasswordForTwoFactor(QString password);
    QCoro::Task<void> showRegenerateBackupCodesDialog();
    QCoro::Task<void> performRegenerateBackupCodes(QString password);
    QCoro::Task<void> showBackupCodes(std::optional<QStringList> codes = std::nullopt);
    QCoro::Task<void> loadDeviceAccess(bool showLoading = true);
    void startDeviceAutoRefresh();
    QCoro::Task<void> approveDevice(QVariantMap row);
    QCoro::Task<void> activateDeviceRestriction();
    QCoro::Task<void> renameDevice(QVariantMap row);
    QCoro::Task<void> removeDevice(QVariantMap row);

Q_SIGNALS:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString t(const QString &en, const QString &fa, const QString &ps) const;
    void showSnackBar(const QString &text);
    void setLoading(bool loading);
    void rebuild();
    QFrame *headerCard(const QVariantMap &p, QWidget *parent);
    QFrame *personalCard(const QVariantMap &p, QWidget *parent);
    QFrame *shopCard(const QVariantMap &p, QWidget *parent);
    QFrame *receiptCard(const QVariantMap &p, QWidget *parent);
    QFrame *securityCard(const QVariantMap &p, QWidget *parent);
    QFrame *statusCard(const QVariantMap &p, QWidget *parent);
    QWidget *deviceSection(QWidget *parent);
    // The periodic device refresh: the device section alone is made anew, and only when what
    // it shows changed; the rest of the page, its scroll position, the focus and any open
    // dialog stay as they are.
    void updateDeviceSection();
    QVariantList deviceSectionState() const;
    QString deviceName(const QVariantMap &row) const;
    bool isCurrentDevice(const QVariantMap &row) const;
    QVariantList approvedDevices() const;
    QVariantList pendingDevices() const;
    QString statusText(AccountantProfileRules::Status status) const;
    QString accessText(AccountantProfileRules::AccessLevel level) const;
    QString problemText(AccountantProfileRules::Field field,
                        AccountantProfileRules::FieldProblem problem) const;
    QCoro::Task<std::optional<QString>> askPassword(QString title, QString prompt,
                                                    QString fieldLabel, QString confirm,
                                                    bool destructive);
    // A device action's answer in the message bar, then the reload after a success.
    QCoro::Task<void> finishDeviceAction(QVariant answer, QString done, QString failed);
    void openPage(QWidget *page);
    void scheduleDeviceTick();

    QPointer<AuthProvider> m_auth;
    QPointer<SessionProvider> m_sessions;
    QPointer<TwoFactorProvider> m_twoFactor;
    bool m_loading = false;
    bool m_initialized = false;
    bool m_firstLoadsDone = false;
    std::optional<QVariantMap> m_data;
    // The last record the service answered; saves build their body from it.
    std::optional<QVariantMap> m_serviceRecord;
    QVariantList m_devices;
    std::optional<QString> m_currentDeviceId;
    QString m_currentDeviceName;
    qlonglong m_maxDevices = 2;
    std::optional<QString> m_deviceError;
    QString m_deviceErrorCode;
    bool m_loadingDevices = false;
    bool m_deviceAction = false;
    // What the device section on the page was built from.
    QVariantList m_shownDeviceState;
    bool m_builtWide = false;
    struct Timer;
    std::unique_ptr<Timer> m_deviceTimer;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
};
