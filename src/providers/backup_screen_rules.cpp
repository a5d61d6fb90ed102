/*
 * Turns backup facts into the words a screen shows, with no state beyond one constant lookup
 * table. The caller passes in the catalogue and so picks the language. An unknown progress message
 * or a missing failure code ends in a general text, not an error. The two password checks return a
 * refusal text, or nothing when the input passes.
 */
#include "providers/backup_screen_rules.h"

#include "l10n/app_localizations.h"

#include <QHash>

namespace BackupScreenRules {

// Units go up in steps of 1024 with megabytes the largest: 1536 gives "1.5 KB" and 5 GiB gives
// "5120.0 MB". QString::number ignores the locale, so the decimal sign is a point in every
// language.
QString formatBytes(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

QString backupTimeText(const QDateTime &time)
{
    // Stored times carry milliseconds only, so there are never microseconds to add.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString backupSubtitle(const QDateTime &time, qint64 bytes)
{
    return backupTimeText(time) + QStringLiteral(" • ") + formatBytes(bytes);
}

QString operationText(const std::optional<QString> &message, const AppLocalizations &l10n)
{
    using Getter = QString (AppLocalizations::*)() const;
    // Built once, on the first call. A key must equal the service's message character for
    // character; a message reworded there shows the general text here.
    static const QHash<QString, Getter> getters = {
        {QStringLiteral("Preparing encrypted backup"),
         &AppLocalizations::operationPreparingEncryptedBackup},
        {QStringLiteral("Creating backup snapshot"), &AppLocalizations::operationCreatingSnapshot},
        {QStringLiteral("Encrypting backup"), &AppLocalizations::operationEncrypting},
        {QStringLiteral("Uploading encrypted backup"), &AppLocalizations::operationUploading},
        {QStringLiteral("Saving backup record"), &AppLocalizations::operationSavingRecord},
        {QStringLiteral("Preparing restore"), &AppLocalizations::operationPreparingRestore},
        {QStringLiteral("Downloading encrypted backup"), &AppLocalizations::operationDownloading},
        {QStringLiteral("Decrypting backup"), &AppLocalizations::operationDecrypting},
        {QStringLiteral("Verifying backup integrity"), &AppLocalizations::operationVerifying},
        {QStringLiteral("Restoring offline data"),
         &AppLocalizations::operationRestoringOfflineData},
        {QStringLiteral("Finishing restore"), &AppLocalizations::operationFinishingRestore},
        {QStringLiteral("Finalizing backup"), &AppLocalizations::operationFinalizingBackup},
    };
    // QHash::value gives a null member pointer for a key it lacks, so an unknown message and no
    // message take the same fallback.
    const Getter getter = message ? getters.value(*message) : nullptr;
    return getter ? (l10n.*getter)() : l10n.workingOnBackup();
}

QString failureText(const std::optional<CloudBackupFailureCode> &code,
                    const AppLocalizations &l10n)
{
    using C = CloudBackupFailureCode;
    // There is no default label, so a compiler can warn when a code is added without a text.
    switch (code.value_or(C::operationFailed)) {
    case C::notInitialized:
        return l10n.backupFailureNotInitialized();
    case C::authenticationExpired:
        return l10n.backupFailureAuthenticationExpired();
    case C::signInCancelled:
        return l10n.backupFailureSignInCancelled();
    case C::googleDriveConfiguration:
        return l10n.backupFailureDriveConfiguration();
    case C::noConnection:
        return l10n.backupFailureNoConnection();
    case C::invalidRecoveryPassword:
        return l10n.backupFailureInvalidPassword();
    case C::corruptBackup:
        return l10n.backupFailureCorrupt();
    case C::differentAccount:
        return l10n.backupFailureDifferentAccount();
    case C::operationFailed:
        break;
    }
    return l10n.backupFailureGeneric();
}

QString connectedAsText(const AppLocalizations &l10n)
{
    // U+2066 and U+2069 isolate the name as left-to-right text, so it cannot disturb the order of
    // a right-to-left sentence; the two must stay a pair.
    return l10n.connectedAs(QChar(0x2066) + l10n.googleAccount() + QChar(0x2069));
}

std::optional<QString> recoveryPasswordError(const QString &password,
                                             const AppLocalizations &l10n)
{
    // Outer blanks do not count: eleven characters with a space on either side are 13 typed, yet
    // refused.
    if (password.trimmed().size() < kMinimumPasswordLength)
        return l10n.recoveryPasswordMinimum();
    return std::nullopt;
}

std::optional<QString> confirmationError(const QString &password, const QString &confirmation,
                                         const AppLocalizations &l10n)
{
    if (password != confirmation)
        return l10n.passwordsDoNotMatch();
    return std::nullopt;
}

} // namespace BackupScreenRules
