// The signed-in accountant's profile and settings ("/accountant-profile"): the header and the
// account status, personal and business details with their editing, the receipt unit, and the
// security card (AccountantProfileSecurityCard: two-factor sign-in, device-restricted sign-in,
// password, links to the activity log and the sign-in sessions). The record comes from the service; the signed-in profile is
// shown first and stands in while the service cannot be reached.
#pragma once

#include "providers/accountant_device_access_state.h"
#include "providers/accountant_profile_rules.h"
#include "providers/accountant_profile_state.h"
#include "widgets/page.h"

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AccountantProfileSecurityCard;
class AuthProvider;
class SessionProvider;
class TwoFactorProvider;
class QDialog;
class QFrame;
class QVBoxLayout;

class AccountantProfileScreen : public Page
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/accountant-profile");
    static constexpr int kDeviceRefreshMs = AccountantDeviceAccessState::kRefreshMs;

    AccountantProfileScreen(AuthProvider *auth, SessionProvider *sessions,
                            TwoFactorProvider *twoFactor, QWidget *parent = nullptr);

    AccountantProfileState *profileState() const { return m_profile; }
    AccountantDeviceAccessState *deviceAccessState() const { return m_deviceAccess; }
    bool isLoading() const { return m_profile->isLoading(); }
    bool isInitialized() const { return m_profile->isInitialized(); }
    // The start-up's profile and device loads have both ended.
    bool hasFinishedFirstLoads() const { return m_profile->hasFinishedFirstLoads(); }
    const std::optional<AccountantProfile> &accountantData() const
    {
        return m_profile->accountantData();
    }
    // The record shown: the service's, else the signed-in profile.
    std::optional<AccountantProfile> shownProfile() const { return m_profile->shownProfile(); }

    const QList<Device> &devices() const { return m_deviceAccess->devices(); }
    bool isLoadingDevices() const { return m_deviceAccess->isLoading(); }
    bool isDeviceActionInProgress() const { return m_deviceAccess->isActing(); }
    QString deviceAccessErrorCode() const { return m_deviceAccess->failureCode(); }
    qlonglong maxDevices() const { return m_deviceAccess->maxDevices(); }
    // Two-factor sign-in, the password and the devices.
    AccountantProfileSecurityCard *securityCard() const { return m_security; }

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
    void startDeviceAutoRefresh();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString t(const QString &en, const QString &fa, const QString &ps) const;
    void showSnackBar(const QString &text);
    void rebuild();
    QFrame *headerCard(const AccountantProfile &p, QWidget *parent);
    QFrame *personalCard(const AccountantProfile &p, QWidget *parent);
    QFrame *shopCard(const AccountantProfile &p, QWidget *parent);
    QFrame *receiptCard(const AccountantProfile &p, QWidget *parent);
    QFrame *statusCard(const AccountantProfile &p, QWidget *parent);
    QString statusText(AccountantProfileRules::Status status) const;
    QString accessText(AccountantProfileRules::AccessLevel level) const;
    QString problemText(AccountantProfileRules::Field field,
                        AccountantProfileRules::FieldProblem problem) const;

    AccountantProfileState *m_profile = nullptr;
    AccountantDeviceAccessState *m_deviceAccess = nullptr;
    // Lives as long as the page; parked while the page shows its loading or error view.
    AccountantProfileSecurityCard *m_security = nullptr;
    bool m_builtWide = false;
    // Where the page was scrolled to before a rebuild; a save shows the loading view in between,
    // and the rebuilt page opens at the same place instead of at the top.
    int m_keptScroll = 0;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
};
