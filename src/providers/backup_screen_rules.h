// What the backup screen shows, worked out without a window: the operation text for a
// progress message, the text of a failure code, the size and time of a listed backup, and
// the rules of the recovery-password dialog.
#pragma once

#include "backup/cloud_backup_failure.h"

#include <QDateTime>
#include <QString>

#include <optional>

class AppLocalizations;

namespace BackupScreenRules {

// "1023 B", "1.0 KB", "1.0 MB".
QString formatBytes(qint64 bytes);
// The local time of a backup: "2025-03-01 14:05:09.123".
QString backupTimeText(const QDateTime &time);
// The listed backup's subtitle: its time, " • " and its size.
QString backupSubtitle(const QDateTime &time, qint64 bytes);
// The service's progress message in the catalogue's words; unknown or none: "Working on your
// backup".
QString operationText(const std::optional<QString> &message, const AppLocalizations &l10n);
// The message bar text of a recorded failure; none recorded: the generic text.
QString failureText(const std::optional<CloudBackupFailureCode> &code,
                    const AppLocalizations &l10n);
// "Connected as " and the account name kept in one direction run.
QString connectedAsText(const AppLocalizations &l10n);

// The recovery password as handed on (trimmed), or the reason it is refused.
std::optional<QString> recoveryPasswordError(const QString &password,
                                             const AppLocalizations &l10n);
// The repetition must equal the typed password exactly, blanks included.
std::optional<QString> confirmationError(const QString &password, const QString &confirmation,
                                         const AppLocalizations &l10n);
constexpr int kMinimumPasswordLength = 12;

} // namespace BackupScreenRules
