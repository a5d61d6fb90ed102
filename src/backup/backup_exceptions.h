// The typed failures of the cloud backup. Each carries one English message; its text form is
// the class name, ": " and the message.
#pragma once

#include "backup/cloud_backup_failure.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

class BackupException : public std::exception
{
public:
    const QString &message() const { return m_message; }
    QString toString() const { return QString::fromStdString(m_what); }
    const char *what() const noexcept override { return m_what.c_str(); }
    // What the failure is, when the thrower knew it (a wrapped inner failure keeps its cause).
    std::optional<CloudBackupFailureCode> cause() const { return m_cause; }

protected:
    BackupException(const char *className, QString message,
                    std::optional<CloudBackupFailureCode> cause)
        : m_message(std::move(message)), m_cause(cause),
          m_what((QLatin1String(className) + QStringLiteral(": ") + m_message).toStdString())
    {
    }

private:
    QString m_message;
    std::optional<CloudBackupFailureCode> m_cause;
    std::string m_what;
};

#define VANDRIMEL_BACKUP_EXCEPTION(Name)                                                           \
    class Name : public BackupException                                                            \
    {                                                                                              \
    public:                                                                                        \
        explicit Name(QString message,                                                             \
                      std::optional<CloudBackupFailureCode> cause = std::nullopt)                  \
            : BackupException(#Name, std::move(message), cause)                                    \
        {                                                                                          \
        }                                                                                          \
    };

// Password too short, or the encryption failed.
VANDRIMEL_BACKUP_EXCEPTION(BackupEncryptionException)
// Wrong password, or a damaged or foreign file.
VANDRIMEL_BACKUP_EXCEPTION(BackupDecryptionException)
// A downloaded container whose hash differs from the recorded one.
VANDRIMEL_BACKUP_EXCEPTION(BackupCorruptionException)
// An operation failed; wraps the inner failure's text.
VANDRIMEL_BACKUP_EXCEPTION(BackupOperationException)
// Google Drive is not connected.
VANDRIMEL_BACKUP_EXCEPTION(BackupOfflineException)

#undef VANDRIMEL_BACKUP_EXCEPTION
