// Texts of the app lock, accountant registration, profile and shop, dashboard and client home.
#pragma once

#include "l10n/localization_group.h"

#include <QList>
#include <utility>

// clang-format off
#define VANDRIMEL_CORE_TEXTS(X) \
    X(accountPassword) \
    X(addressLabel) \
    X(addressRequired) \
    X(appAlreadyOpen) \
    X(agreementEnd) \
    X(agreementStart) \
    X(alreadyHaveAccount) \
    X(andConnector) \
    X(appLockDisabledSuccessfully) \
    X(appLocked) \
    X(appLockEnabledSuccessfully) \
    X(appPin) \
    X(appPinPrivacyNotice) \
    X(back) \
    X(backupFileDiskFull) \
    X(biometricFailed) \
    X(biometricUnlock) \
    X(businessInformation) \
    X(businessName) \
    X(businessNameRequired) \
    X(changeAppPin) \
    X(changeSixDigitPin) \
    X(chooseProvince) \
    X(createNewAccount) \
    X(currentPin) \
    X(darkModeLabel) \
    X(databaseDamaged) \
    X(dashboardAccountantReport) \
    X(dashboardConfirmedToday) \
    X(dashboardCreditor) \
    X(dashboardCreditorsPlural) \
    X(dashboardCustomerReport) \
    X(dashboardDebtor) \
    X(dashboardDebtorsPlural) \
    X(dashboardHighest) \
    X(dashboardHome) \
    X(dashboardMore) \
    X(dashboardNetClientBalance) \
    X(dashboardNoRankedClients) \
    X(dashboardPendingTransactions) \
    X(dashboardQuickAccess) \
    X(dashboardSafeCurrentBalance) \
    X(dashboardSafeOverview) \
    X(dashboardSafeTodayIn) \
    X(dashboardSafeTodayOut) \
    X(dashboardWelcome) \
    X(disableAppLock) \
    X(disablingAppLock) \
    X(enableAppLock) \
    X(enablingAppLock) \
    X(enterDevicePin) \
    X(forgotPin) \
    X(immediately) \
    X(incorrectPin) \
    X(ledgerMoved) \
    X(ledgerOtherAccount) \
    X(ledgerOtherAccountTitle) \
    X(ledgerPendingUnreadable) \
    X(ledgerReadOnly) \
    X(ledgerReadOnlyTitle) \
    X(ledgerSetAsideTitle) \
    X(lightModeLabel) \
    X(localAppLock) \
    X(localAppLockSubtitle) \
    X(lockAfterBackground) \
    X(lockRequiresOnlineRecovery) \
    X(newSixDigitPin) \
    X(notificationPreferencesLabel) \
    X(onlinePinRecovery) \
    X(passwordMismatch) \
    X(personalInformation) \
    X(phoneCall) \
    X(pinMismatch) \
    X(pinMustBeSixDigits) \
    X(privacyPolicy) \
    X(province) \
    X(provinceRequired) \
    X(quorvelLockTitle) \
    X(recover) \
    X(recoveryFailed) \
    X(recoveryRequiresPassword) \
    X(recoveryRequiresPasswordAndTwoFactor) \
    X(recoveryWithAccountSecurity) \
    X(registration) \
    X(registrationFailed) \
    X(registrationForm) \
    X(registrationPendingApproval) \
    X(registrationSucceeded) \
    X(registrationTitle) \
    X(repeatNewPin) \
    X(repeatPassword) \
    X(repeatPasswordRequired) \
    X(securityInformation) \
    X(sendWhatsAppMessage) \
    X(serverCommunicationError) \
    X(settingsUnreadable) \
    X(shopAddressLabel) \
    X(shopNameLabel) \
    X(shopPhoneLabel) \
    X(signOutQuestion) \
    X(storageFull) \
    X(supportAndContact) \
    X(supportEmailBody) \
    X(supportEmailSubject) \
    X(telegramChannel) \
    X(termsAndConditions) \
    X(twoFactorCode) \
    X(unavailableOnDevice) \
    X(unlock) \
    X(useSystemAuthentication) \
    X(verifyAccountRecovery)
// clang-format on

class CoreLocalizations : public LocalizationGroup
{
public:
    // Explicit, so a catalogue is never silently converted to a group where one is expected;
    // AppLocalizations::core() is the catalogue's own way to obtain one.
    explicit CoreLocalizations(const AppLocalizations &catalogue);

// The same list drives these declarations, their definitions and the plain part of keys(), so one
// new X(...) line supplies all three. X(back) becomes QString back() const;
#define VANDRIMEL_DECLARE_TEXT(key) QString key() const;
    // Each entry must be a valid C++ identifier, not a keyword, and must appear once, since a
    // repeated member declaration does not compile. An entry that shares a builder's name, such as
    // minutes, would compile as an overload but put the key in keys() twice.
    VANDRIMEL_CORE_TEXTS(VANDRIMEL_DECLARE_TEXT)
#undef VANDRIMEL_DECLARE_TEXT

    // Text builders: integers in Latin digits without grouping.
    QString cannotOpenApp(const QString &appLabel) const;
    // Takes the raw number, not formatted text. To show it in the language's own digits, the
    // caller converts the finished sentence, for example with AppLocalizations::localDigits.
    QString dashboardForClients(qint64 count) const;
    // Differs from dashboardForClients only in its key, so exchanging the two compiles and shows
    // the other sentence.
    QString dashboardFromClients(qint64 count) const;
    // The file text is passed on as given: a full path stays a full path, so shorten it beforehand
    // if only the name should show.
    QString ledgerDamagedSetAside(const QString &file) const;
    // Has its own key, separate from the damaged case, so the caller must know which of the two
    // happened.
    QString ledgerEmptySetAside(const QString &file) const;
    // The same key serves every count; there is no separate choice for one or for zero, so the
    // wording has to suit them all.
    QString ledgerPendingKept(qint64 count) const;
    // Expects whole minutes and converts nothing: a duration held in seconds must be divided
    // first, so 300 seconds is passed as 5.
    QString minutes(qint64 minutes) const;
    // Prints the seconds as they are, without carrying into minutes: 90 gives "90".
    QString waitSeconds(qint64 seconds) const;
    // The name is inserted untrimmed and unchecked, so an empty one still yields the sentence,
    // with nothing in the name's place.
    QString welcomeMr(const QString &name) const;
    // A province stored by its Dari name, in the active language; a name outside the
    // province table is returned unchanged.
    QString provinceName(const QString &name) const;

    // Every key of the group's table section, and the builders with their argument names.
    static QStringList keys();
    // Each pair holds a key and its argument names, for example "waitSeconds" with "seconds";
    // plain keys are found only in keys().
    static QList<std::pair<QString, QStringList>> builderArguments();
};
