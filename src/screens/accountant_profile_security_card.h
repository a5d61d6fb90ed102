// The profile's security card: two-factor sign-in and its backup codes, device-restricted
// sign-in (its section made anew only when what it shows changed), the password, and the links
// to the activity log and the sign-in sessions. It works over the page's profile and
// device-access states and lives as long as the page, which parks it while it shows its loading
// or error view, so an open dialog or a running act outlives a rebuild of the page.
#pragma once

#include "providers/accountant_device_access_state.h"
#include "providers/accountant_profile_state.h"

#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;
class SessionProvider;

class AccountantProfileSecurityCard : public QFrame
{
    Q_OBJECT
public:
    // page: the page that holds the card; its dialogs are the page's and sized to it.
    AccountantProfileSecurityCard(AccountantProfileState *profile,
                                  AccountantDeviceAccessState *deviceAccess,
                                  SessionProvider *sessions, QWidget *page);

    // Builds the card for the profile shown (the two-factor block follows the profile).
    void showProfile(const AccountantProfile &profile);
    // Drops what the card shows, while the page shows something else.
    void clear();

    // The text of the last failed device load, in the page's language.
    std::optional<QString> deviceAccessError() const;

    // The operations behind the controls (tests drive the same ones).
    QCoro::Task<void> enable2FA();
    QCoro::Task<void> showDisable2FADialog();
    QCoro::Task<void> performDisable2FA(QString password);
    QCoro::Task<void> showRegenerateBackupCodesDialog();
    QCoro::Task<void> performRegenerateBackupCodes(QString password);
    QCoro::Task<void> showBackupCodes(std::optional<QStringList> codes = std::nullopt);
    QCoro::Task<void> showPasswordChangeDialog();
    QCoro::Task<void> updatePassword(QString current, QString next);
    QCoro::Task<void> loadDeviceAccess(bool showLoading = true);
    QCoro::Task<void> approveDevice(Device row);
    QCoro::Task<void> activateDeviceRestriction();
    QCoro::Task<void> renameDevice(Device row);
    QCoro::Task<void> removeDevice(Device row);

Q_SIGNALS:
    // A short message for the page's snack bar.
    void messageRequested(const QString &text);

private:
    QString t(const QString &en, const QString &fa, const QString &ps) const;
    QWidget *page();
    void showSnackBar(const QString &text);
    void openPage(QWidget *next);
    QWidget *deviceSection(QWidget *parent);
    // The section's parts: its heading and note, the view of a failed read, one device's row.
    void addDeviceHeading(QWidget *box, QVBoxLayout *col, bool on);
    QFrame *deviceError(QWidget *parent, const QString &failure);
    QFrame *deviceRow(QWidget *parent, const Device &row, bool isApproved);
    void updateDeviceSection();
    // What the device section is drawn from: a refresh that changes none of it redraws nothing.
    struct DeviceSectionState
    {
        QList<Device> devices;
        QString currentDeviceId;
        qlonglong maxDevices = 0;
        int failure = 0;
        QString failureCode;
        bool loading = false;
        bool acting = false;
        bool operator==(const DeviceSectionState &) const = default;
    };
    DeviceSectionState deviceSectionState() const;
    QString deviceName(const Device &row) const;
    QCoro::Task<std::optional<QString>> askPassword(QString title, QString prompt,
                                                    QString fieldLabel, QString confirm,
                                                    bool destructive);
    // A two-factor password check's refusal in words (empty for another outcome).
    QString passwordCheckText(const PageOutcome &outcome) const;

    QPointer<AccountantProfileState> m_profile;
    QPointer<AccountantDeviceAccessState> m_deviceAccess;
    QPointer<SessionProvider> m_sessions;
    QPointer<QWidget> m_page;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_deviceSection;
    // What the device section on the card was built from.
    std::optional<DeviceSectionState> m_shownDeviceState;
};
