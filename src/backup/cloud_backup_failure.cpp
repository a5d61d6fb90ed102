/*
 * Turns a caught exception into readable text and a stable code. textOf and codeOf each rethrow
 * the stored exception and let the first matching handler answer, so nothing is kept between calls
 * and the two can be called in either order. Drive and Windows sign-in failures go through
 * driveCode and authCode, which translate the client's own status, messages and failure kinds. A
 * failure that the backup service has already wrapped answers with the cause recorded when it was
 * wrapped.
 */
#include "backup/cloud_backup_failure.h"

#include "backup/backup_exceptions.h"
#include "local/workspace_identity.h"
#include "net/google_drive_client.h"
#include "net/http_transport.h"
#include "net/windows_google_drive_auth_io.h"
#include "security/backup_crypto_codec.h"

namespace {

// The Drive client's own fixed messages; its network failures carry the transport's text
// form after an operation prefix.
const QString kCancelled = QStringLiteral("Google sign-in cancelled by user");
const QString kConfigPrefix = QStringLiteral("Windows Google Drive OAuth configuration");

bool carriesTransportFailure(const QString &message)
{
    // Searches the whole text because an operation prefix comes first: "Upload failed:
    // SocketException: timed out" matches although the class name is not at its start.
    return message.contains(QLatin1String("SocketException:")) ||
           message.contains(QLatin1String("HandshakeException"));
}

CloudBackupFailureCode driveCode(const GoogleDriveException &e)
{
    // The status is tested before the texts, so a 401 means an expired sign-in whatever the
    // message says.
    if (e.statusCode() == 401)
        return CloudBackupFailureCode::authenticationExpired;
    if (e.message() == kCancelled)
        return CloudBackupFailureCode::signInCancelled;
    if (e.message().startsWith(kConfigPrefix))
        return CloudBackupFailureCode::googleDriveConfiguration;
    if (carriesTransportFailure(e.message()))
        return CloudBackupFailureCode::noConnection;
    return CloudBackupFailureCode::operationFailed;
}

CloudBackupFailureCode authCode(WindowsGoogleDriveAuthFailure failure)
{
    // Without a default label, a compiler with switch warnings on can point out a newly added
    // enumerator; until it is handled it ends at operationFailed.
    switch (failure) {
    case WindowsGoogleDriveAuthFailure::configuration:
        return CloudBackupFailureCode::googleDriveConfiguration;
    case WindowsGoogleDriveAuthFailure::consentDenied:
        return CloudBackupFailureCode::signInCancelled;
    case WindowsGoogleDriveAuthFailure::invalidStoredCredentials:
        return CloudBackupFailureCode::authenticationExpired;
    case WindowsGoogleDriveAuthFailure::failed:
        break;
    }
    return CloudBackupFailureCode::operationFailed;
}

} // namespace

QString CloudBackupFailures::textOf(const std::exception_ptr &error)
{
    try {
        // error must not be null: rethrowing a null exception_ptr is undefined behaviour.
        std::rethrow_exception(error);
    } catch (const BackupException &e) {
        return e.toString();
    } catch (const GoogleDriveException &e) {
        return e.toString();
    } catch (const WindowsGoogleDriveAuthException &e) {
        return e.toString();
    } catch (const BackupFormatException &e) {
        return e.toString();
    } catch (const BackupAuthenticationException &e) {
        return e.toString();
    } catch (const WorkspaceIdentityException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

CloudBackupFailureCode CloudBackupFailures::codeOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const BackupException &e) {
        // A recorded cause outranks the class. A damaged file makes decryptBackup throw a
        // BackupDecryptionException with the cause corruptBackup, and the answer is then
        // corruptBackup, not the invalidRecoveryPassword that the class alone would give.
        if (e.cause())
            return *e.cause();
        if (dynamic_cast<const BackupOfflineException *>(&e))
            return CloudBackupFailureCode::noConnection;
        if (dynamic_cast<const BackupDecryptionException *>(&e))
            return CloudBackupFailureCode::invalidRecoveryPassword;
        if (dynamic_cast<const BackupCorruptionException *>(&e))
            return CloudBackupFailureCode::corruptBackup;
        // Encryption and operation failures without a recorded cause end here.
        return CloudBackupFailureCode::operationFailed;
    } catch (const GoogleDriveException &e) {
        return driveCode(e);
    } catch (const DriveApiRequestError &e) {
        return e.status() == 401 ? CloudBackupFailureCode::authenticationExpired
                                 : CloudBackupFailureCode::operationFailed;
    } catch (const WindowsGoogleDriveAuthException &e) {
        return authCode(e.failure());
    } catch (const BackupAuthenticationException &) {
        return CloudBackupFailureCode::invalidRecoveryPassword;
    } catch (const BackupFormatException &) {
        return CloudBackupFailureCode::corruptBackup;
    } catch (const HttpTransportException &) {
        return CloudBackupFailureCode::noConnection;
    } catch (...) {
        return CloudBackupFailureCode::operationFailed;
    }
}
