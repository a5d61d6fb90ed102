// The stable failure codes of the cloud backup, and their classification. A failure is
// classified by what it is (its type, the Drive status, the cause an operation recorded when
// it wrapped an inner failure), never by words that merely happen to occur in its message.
#pragma once

#include <QString>

#include <exception>

enum class CloudBackupFailureCode {
    notInitialized,
    authenticationExpired,
    googleDriveConfiguration,
    signInCancelled,
    noConnection,
    invalidRecoveryPassword,
    corruptBackup,
    differentAccount,
    operationFailed
};

struct CloudBackupFailure
{
    CloudBackupFailureCode code = CloudBackupFailureCode::operationFailed;
    QString message;

    bool operator==(const CloudBackupFailure &) const = default;
};

namespace CloudBackupFailures {
// The text form of any failure: "ClassName: message" for the system's own exceptions.
QString textOf(const std::exception_ptr &error);
// The code of a failure, by its type.
CloudBackupFailureCode codeOf(const std::exception_ptr &error);
inline CloudBackupFailure classify(const std::exception_ptr &error)
{
    return {codeOf(error), textOf(error)};
}
} // namespace CloudBackupFailures
