/*
 * Makes, lists, deletes and restores encrypted copies of a workspace, and recovers deleted
 * transactions from a backup file. A new backup runs from the database export through the sealer
 * into one container, then to Drive, then into the saved records. A restore checks the container
 * first and streams it into the import after any running sync has ended. The operations share the
 * progress fields, m_lastError, the online flag and the cached record list. initialize() comes
 * first, as it loads the queue and connects the transfer events; deleting or restoring from Drive
 * also needs a filled record list.
 */
#include "backup/cloud_backup_service.h"

#include "backup/google_drive_sync_status.h"
#include "ledger/balance_cache_service.h"
#include "local/device_identity_service.h"
#include "local/local_database.h"
#include "local/workspace_backup.h"
#include "net/google_drive_client.h"
#include "platform/clock.h"
#include "security/backup_crypto_codec.h"
#include "security/secure_store.h"
#include "sync/workspace_sync_coordinator.h"

#include <QCryptographicHash>
#include <QTimeZone>

#include <openssl/rand.h>

namespace {

// The number is written out in the text, while the checks compare with kMinimumPasswordLength;
// change both together.
const QString kShortPassword =
    QStringLiteral("Recovery passwords must contain at least 12 characters.");
const QString kOtherWorkspaceRecord =
    QStringLiteral("This backup belongs to a different accountant workspace.");
// Used where the recovery code returns no result, which does not tell a foreign document from an
// invalid one.
const QString kOtherWorkspaceDocument =
    QStringLiteral("Backup is invalid or belongs to a different accountant workspace.");
constexpr int kSyncPollMs = 250;

QString defaultDescription(bool isAutomatic)
{
    return isAutomatic ? QStringLiteral("Automatic backup") : QStringLiteral("Manual backup");
}

QString dataHash(const QByteArray &bytes)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Rethrows the current failure as a BackupOperationException with the prefix, keeping what
// the inner failure was.
[[noreturn]] void rethrowWrapped(const QString &prefix, const std::exception_ptr &error)
{
    // Texts nest from the outside in, for example "Restore failed: BackupDecryptionException:
    // Decryption failed: ...", while the code stays that of the innermost classified failure.
    throw BackupOperationException(prefix + CloudBackupFailures::textOf(error),
                                   CloudBackupFailures::codeOf(error));
}

} // namespace

CloudBackupService::Collaborators CloudBackupService::Collaborators::production()
{
    Collaborators c;
    // The coordinator and the clock are looked up when a callback runs, not while this object is
    // built.
    c.requestSync = [] { return WorkspaceSyncCoordinator::instance().requestSync(); };
    c.syncRunning = [] { return WorkspaceSyncCoordinator::instance().isRunning(); };
    c.delay = [](int ms) { return Clock::instance().sleep(ms); };
    return c;
}

CloudBackupService::CloudBackupService(std::shared_ptr<LocalDatabase> database,
                                       SecureStore *store,
                                       std::unique_ptr<GoogleDriveClient> drive,
                                       Collaborators collaborators, PreferenceStore *prefs,
                                       QObject *parent)
    : QObject(parent), m_database(std::move(database)), m_store(store),
      m_drive(drive ? std::move(drive) : std::make_unique<GoogleDriveClient>(store)),
      m_syncStatus(std::make_unique<GoogleDriveSyncStatus>(*m_drive)),
      m_collaborators(std::move(collaborators)), m_records(prefs)
{
    // Lets the progress struct travel through queued signal connections.
    qRegisterMetaType<BackupOperationProgress>();
}

CloudBackupService::~CloudBackupService() = default;

// ---------------------------------------------------------------------------------------
// Progress

void CloudBackupService::setOperation(const QString &message, std::optional<double> value)
{
    // onTransferEvent drops events while this flag is down, and portableBackup reads it to see
    // whether it runs inside another operation.
    m_operationInProgress = true;
    // Keeps a reported fraction within 0 to 1, so 1.2 becomes 1.0; no value stays no value and
    // means that the extent is unknown.
    if (value)
        value = std::clamp(*value, 0.0, 1.0);
    m_progress = {true, message, value};
    Q_EMIT operationProgressChanged(m_progress);
}

void CloudBackupService::finishOperation()
{
    // The state is reset before the signal goes out, so a directly connected slot that asks the
    // service already sees it idle.
    m_operationInProgress = false;
    m_progress = {};
    Q_EMIT operationProgressChanged(m_progress);
}

void CloudBackupService::onTransferEvent(const SyncStatusEvent &event)
{
    // The Drive client's events arrive queued: one that comes after its operation ended must
    // not bring a finished progress back on screen.
    if (!m_operationInProgress)
        return;
    switch (event.status) {
    case SyncStatus::uploading:
        // Maps the transfer's 0 to 1 onto the 0.6 to 0.9 stretch of the whole backup: a
        // half-finished upload shows 0.75. Sealing lies before that stretch and saving the record
        // after it.
        setOperation(QStringLiteral("Uploading encrypted backup"), 0.6 + 0.3 * event.progress);
        break;
    case SyncStatus::downloading:
        // A download comes early in a restore and fills 0.1 to 0.45, so half of it shows 0.275;
        // checking and importing follow.
        setOperation(QStringLiteral("Downloading encrypted backup"),
                     0.1 + 0.35 * event.progress);
        break;
    case SyncStatus::completed:
        // Clears the error that a failed event may have left before the transfer went through.
        m_lastError.reset();
        setOperation(QStringLiteral("Finalizing backup"), 0.95);
        break;
    case SyncStatus::failed:
        m_lastError = event.error.value_or(QStringLiteral("Operation failed"));
        // Takes the progress down at once. The operation's own coroutine calls finishOperation()
        // again when it ends, which merely repeats the idle state.
        finishOperation();
        break;
    case SyncStatus::retrying:
        // The length of a retry is unknown, so the progress carries no value.
        setOperation(event.message, std::nullopt);
        break;
    case SyncStatus::idle:
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Session

bool CloudBackupService::driveReady() const
{
    // Being signed in is not enough for a transfer: the client also needs its API object and the
    // app folder's identifier.
    return !m_drive->needsReauthorization() && m_drive->hasApi() && m_drive->appFolderId();
}

bool CloudBackupService::isSignedIn() const
{
    return driveReady();
}

QCoro::Task<void> CloudBackupService::initialize()
{
    // A Drive failure is recorded instead of thrown, so the service still starts without a
    // connection: the queue is loaded below and local files can be restored.
    try {
        auto start = m_drive->initialize();
        co_await std::move(start);
        m_driveOnline = driveReady();
    } catch (...) {
        m_driveOnline = false;
        m_lastError = QStringLiteral("Google Drive initialization failed: ") +
                      CloudBackupFailures::textOf(std::current_exception());
        m_lastErrorCode = CloudBackupFailures::codeOf(std::current_exception());
    }
    m_records.loadOfflineQueue();
    // The unique connection keeps a second initialize() from delivering each event twice.
    connect(m_syncStatus.get(), &GoogleDriveSyncStatus::statusChanged, this,
            &CloudBackupService::onTransferEvent, Qt::UniqueConnection);
}

void CloudBackupService::dispose()
{
    // A second call does nothing.
    if (m_disposed)
        return;
    m_disposed = true;
    m_syncStatus->dispose();
    disconnect(m_syncStatus.get(), nullptr, this, nullptr);
}

QCoro::Task<void> CloudBackupService::signInToGoogleDrive()
{
    try {
        auto signInTask = m_drive->signIn();
        co_await std::move(signInTask);
        // Set only after the sign-in has completed; when it throws, the flag keeps its earlier
        // value.
        m_driveOnline = driveReady();
    } catch (...) {
        rethrowWrapped(QStringLiteral("Google Drive sign-in failed: "), std::current_exception());
    }
    if (m_driveOnline) {
        // Backups asked for while offline are made now; one that fails stays queued.
        auto connected = [this] { return m_driveOnline; };
        // Queued backups carry no password, so they are sealed with the installation's own key.
        // The lambda is a coroutine and its captures live in the lambda object, not in the
        // coroutine frame; processOfflineQueue takes the callback by value and so keeps it alive
        // while a backup runs. entry refers to that function's local copy, which outlasts the
        // await too.
        auto maker = [this](const PendingBackup &entry) -> QCoro::Task<void> {
            auto run = createBackup(std::nullopt, entry.description, entry.isAutomatic);
            co_await std::move(run);
        };
        auto work = m_records.processOfflineQueue(connected, maker);
        co_await std::move(work);
    }
}

QCoro::Task<bool> CloudBackupService::signIn()
{
    auto run = signInToGoogleDrive();
    co_await std::move(run);
    // Asks the session again, because a sign-in that ended without an error may still lack the API
    // object or the app folder.
    co_return isSignedIn();
}

QCoro::Task<void> CloudBackupService::signOutFromGoogleDrive()
{
    try {
        auto signOutTask = m_drive->signOut();
        co_await std::move(signOutTask);
        // Reached only when the sign-out succeeded, so a failed one leaves the service online.
        m_driveOnline = false;
    } catch (...) {
        rethrowWrapped(QStringLiteral("Google Drive sign-out failed: "), std::current_exception());
    }
}

QCoro::Task<bool> CloudBackupService::signOut()
{
    auto run = signOutFromGoogleDrive();
    co_await std::move(run);
    co_return !isSignedIn();
}

// ---------------------------------------------------------------------------------------
// Making backups

QCoro::Task<QString> CloudBackupService::defaultPassword()
{
    auto readTask = m_store->read(defaultPasswordKey());
    const std::optional<QString> stored = co_await std::move(readTask);
    // An empty stored value counts as missing and is replaced by a new password.
    if (stored && !stored->isEmpty())
        co_return QString(*stored);
    // 32 random bytes become 44 Base64 characters, the last one a padding "=".
    QByteArray bytes(32, '\0');
    // RAND_bytes returns 1 on success. With any other result the buffer must not be used, since it
    // may still hold the zeros it was filled with.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), int(bytes.size())) != 1)
        throw BackupEncryptionException(QStringLiteral("The secure random source failed."));
    const QString password = QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
    // Stored before it is handed out: a backup sealed with a password that was not kept could not
    // be opened again.
    auto writeTask = m_store->write(defaultPasswordKey(), password);
    co_await std::move(writeTask);
    co_return password;
}

bool CloudBackupService::isInstallationBound(const CloudBackupMetadata &record)
{
    return record.encryptionKeyId == installationKeyId();
}

QString CloudBackupService::portableBackupFilename(const QDateTime &time)
{
    // An invalid time stands for the current moment.
    const QDateTime local = (time.isValid() ? time : Clock::instance().nowUtc()).toLocalTime();
    // 5 March 2024, 14:07:09 local time gives "vandrimel_backup_2024-03-05_14-07-09.vbk"; dashes
    // replace the colons, which Windows file names do not allow. listCloudBackups recognises files
    // without a workspace by this prefix, so change the two together.
    return QStringLiteral("vandrimel_backup_") +
           local.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral(".vbk");
}

QCoro::Task<void> CloudBackupService::createBackup(std::optional<QString> password,
                                                   std::optional<QString> description,
                                                   bool isAutomatic)
{
    // No password at all is allowed and selects the installation key. A given one is measured
    // without its outer blanks, as it is used below: eleven characters and a space are refused.
    if (password && password->trimmed().size() < kMinimumPasswordLength)
        throw BackupEncryptionException(kShortPassword,
                                        CloudBackupFailureCode::invalidRecoveryPassword);
    auto identityTask = WorkspaceIdentity::requireFromPreferences();
    const WorkspaceIdentity identity = co_await std::move(identityTask);
    const QString text = description.value_or(defaultDescription(isAutomatic));

    if (!m_driveOnline) {
        if (password)
            throw BackupOfflineException(QStringLiteral(
                "A recovery-password backup must be created while connected; its password is "
                "never queued on disk."));
        m_records.offlineQueue.append(
            {Clock::instance().nowUtc().toLocalTime(), isAutomatic, text, identity.wsId()});
        // The queue is saved before the throw, so the request is already on disk when the caller
        // learns that it was postponed.
        m_records.saveOfflineQueue();
        throw BackupOfflineException(QStringLiteral("Backup queued for when online"));
    }

    setOperation(QStringLiteral("Preparing encrypted backup"), 0.1);
    m_lastError.reset();
    // The failure is kept until after the try block, so that finishOperation() runs on both paths
    // before anything is thrown.
    std::exception_ptr failure;
    try {
        const bool bound = !password.has_value();
        QString key;
        if (bound) {
            auto keyTask = defaultPassword();
            key = co_await std::move(keyTask);
        } else {
            key = password->trimmed();
        }
        // saveCloudBackupMetadata writes the whole cached list under this workspace's key. Without
        // this load, the list cached before, or an empty one, would replace the saved records.
        m_records.loadBackupMetadata(identity.wsId());
        auto buildTask = portableBackup(key, identity);
        const QByteArray container = co_await std::move(buildTask);

        const QDateTime now = Clock::instance().nowUtc().toLocalTime();
        const QString fileName = portableBackupFilename(now);
        setOperation(QStringLiteral("Uploading encrypted backup"), 0.6);
        auto uploadTask = m_syncStatus->uploadBackupWithStatus(container, fileName, text);
        const QString fileId = co_await std::move(uploadTask);

        CloudBackupMetadata record;
        record.filename = fileName;
        record.localFilename = QStringLiteral("local_backup_") +
                               QString::number(now.toMSecsSinceEpoch()) + QStringLiteral(".db");
        record.timestamp = now;
        // Size and hash are those of the sealed container, not of the data in it, so a restore can
        // compare them with the downloaded bytes directly.
        record.fileSize = container.size();
        record.description = text;
        // A backup sealed with the installation's own key must never claim a recovery
        // password: nobody could restore it with one.
        record.encryptionKeyId = bound ? installationKeyId() : recoveryPasswordKeyId();
        record.isAutomatic = isAutomatic;
        auto deviceTask = DeviceIdentityService::getDeviceId();
        record.deviceId = co_await std::move(deviceTask);
        record.dataHash = dataHash(container);
        record.googleDriveFileId = fileId;
        record.workspaceId = identity.wsId();

        setOperation(QStringLiteral("Saving backup record"), 0.95);
        // Comes last because the record needs the file identifier that the finished upload
        // returned.
        m_records.saveCloudBackupMetadata(record);
    } catch (...) {
        failure = std::current_exception();
    }
    finishOperation();
    if (failure) {
        const QString message =
            QStringLiteral("Backup failed: ") + CloudBackupFailures::textOf(failure);
        // m_lastError holds the plain message; the text form of the exception thrown below also
        // starts with its class name.
        m_lastError = message;
        throw BackupOperationException(message, CloudBackupFailures::codeOf(failure));
    }
}

QCoro::Task<CloudBackupOperationResult> CloudBackupService::createAndUploadBackup(QString password)
{
    // Checked here as well as in createBackup, so that the result carries a plain sentence without
    // an exception's class name.
    if (password.trimmed().size() < kMinimumPasswordLength)
        co_return CloudBackupOperationResult{
            false, QStringLiteral("Recovery password must be at least 12 characters."),
            CloudBackupFailureCode::invalidRecoveryPassword};
    try {
        auto run = createBackup(password);
        co_await std::move(run);
    } catch (...) {
        // Failures become a result here instead of reaching the caller as exceptions; without a
        // connection the code is noConnection.
        const std::exception_ptr error = std::current_exception();
        co_return CloudBackupOperationResult{false, CloudBackupFailures::textOf(error),
                                             CloudBackupFailures::codeOf(error)};
    }
    co_return CloudBackupOperationResult{true, QStringLiteral("Backup uploaded successfully."),
                                         std::nullopt};
}

QCoro::Task<QByteArray> CloudBackupService::createPortableBackup(QString password)
{
    const QString trimmed = password.trimmed();
    if (trimmed.size() < kMinimumPasswordLength)
        throw BackupEncryptionException(kShortPassword,
                                        CloudBackupFailureCode::invalidRecoveryPassword);
    // Without an identity, portableBackup reads the current workspace itself. Drive is not
    // involved, so this works offline, and no record is saved.
    auto run = portableBackup(trimmed, std::nullopt);
    co_return co_await std::move(run);
}

QCoro::Task<QByteArray> CloudBackupService::portableBackup(QString key,
                                                           std::optional<WorkspaceIdentity> given)
{
    // When createBackup calls this, the progress is the caller's. Finishing it here would drop the
    // operation flag before the upload, and the first transfer events could be ignored. On its
    // own, as from createPortableBackup, it starts and ends the progress itself.
    const bool owns = !m_operationInProgress;
    if (owns)
        setOperation(QStringLiteral("Preparing encrypted backup"), 0.1);
    std::exception_ptr failure;
    QByteArray container;
    try {
        std::optional<WorkspaceIdentity> identity = given;
        if (!identity) {
            auto identityTask = WorkspaceIdentity::requireFromPreferences();
            identity.emplace(co_await std::move(identityTask));
        }
        setOperation(QStringLiteral("Creating backup snapshot"), 0.35);
        // Must be called inside a catch block, since it reads the current exception. The code is
        // fixed to operationFailed: a sealing error says nothing about a wrong password or a
        // damaged file.
        auto encryptionFailed = [] {
            return BackupEncryptionException(
                QStringLiteral("Encryption failed: ") +
                    CloudBackupFailures::textOf(std::current_exception()),
                CloudBackupFailureCode::operationFailed);
        };
        // Shared, because the export's callback holds a reference of its own while finish() is
        // still to be called here.
        std::shared_ptr<BackupSealer> sealer;
        try {
            BackupCryptoCodec codec;
            auto sealerTask = codec.sealer(key);
            sealer = co_await std::move(sealerTask);
        } catch (...) {
            throw encryptionFailed();
        }
        // The document is sealed as its rows are read: no plaintext copy of the workspace is
        // ever held whole, only the container.
        auto exportTask = LocalDatabase::exportBackupTo(
            identity->wsId(),
            [sealer](const char *data, qsizetype size) { sealer->append(data, size); });
        co_await std::move(exportTask);
        setOperation(QStringLiteral("Encrypting backup"), 0.55);
        try {
            // Allowed only after the whole export has been awaited, since finishing closes the
            // container and rows appended later would not be in it.
            container = sealer->finish();
        } catch (...) {
            throw encryptionFailed();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (owns)
        finishOperation();
    // Passed on unwrapped; createBackup adds its own prefix and keeps the code.
    if (failure)
        std::rethrow_exception(failure);
    co_return container;
}

QCoro::Task<QByteArray> CloudBackupService::decryptBackup(QByteArray bytes, QString password)
{
    try {
        // Returns the whole plaintext in memory, which the transaction preview and recovery need.
        // The full restores go through checkBackup instead.
        BackupCryptoCodec codec;
        auto decryptTask = codec.decrypt(bytes, password);
        co_return co_await std::move(decryptTask);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // The class always says decryption, but the code tells the cases apart: an authentication
        // failure gives invalidRecoveryPassword, a format failure corruptBackup.
        throw BackupDecryptionException(QStringLiteral("Decryption failed: ") +
                                            CloudBackupFailures::textOf(error),
                                        CloudBackupFailures::codeOf(error));
    }
}

QCoro::Task<SealedBackup> CloudBackupService::checkBackup(QByteArray bytes, QString password)
{
    try {
        BackupCryptoCodec codec;
        auto checkTask = codec.checkedKey(bytes, password);
        QByteArray key = co_await std::move(checkTask);
        // The bytes are moved out only after the check has finished with them. The result pairs
        // the still sealed container with its key, so the import can open it without the password.
        co_return SealedBackup{std::move(bytes), std::move(key)};
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        throw BackupDecryptionException(QStringLiteral("Decryption failed: ") +
                                            CloudBackupFailures::textOf(error),
                                        CloudBackupFailures::codeOf(error));
    }
}

// ---------------------------------------------------------------------------------------
// Listing and deleting

QCoro::Task<QList<CloudBackupMetadata>> CloudBackupService::listCloudBackups()
{
    if (!m_driveOnline)
        throw BackupOfflineException(QStringLiteral("Cannot list backups while offline"));
    try {
        auto identityTask = WorkspaceIdentity::requireFromPreferences();
        const WorkspaceIdentity identity = co_await std::move(identityTask);
        auto listTask = m_drive->listBackups();
        const QList<DriveFileRecord> files = co_await std::move(listTask);
        QList<CloudBackupMetadata> listed;
        for (const DriveFileRecord &file : files)
            listed.append(CloudBackupRecords::fromDriveFile(file));
        m_records.backupMetadata = listed;
        const QList<CloudBackupMetadata> merged =
            CloudBackupMetadata::merge(listed, m_records.readBackupMetadata(identity.wsId()));
        QList<CloudBackupMetadata> kept;
        for (const CloudBackupMetadata &record : merged) {
            // A recorded workspace decides alone. Records built from the Drive listing have none,
            // and there the file name prefix has to do: "vandrimel_backup_2024-03-05_14-07-09.vbk"
            // is kept, "notes.vbk" is not.
            const bool ours = record.workspaceId ? *record.workspaceId == identity.wsId()
                                                 : record.filename.startsWith(
                                                       QLatin1String("vandrimel_backup_"));
            if (ours)
                kept.append(record);
        }
        // This cached list is what deleteCloudBackup and restoreFromCloudBackup search, so a file
        // left out here cannot be deleted or restored through them.
        m_records.backupMetadata = kept;
        m_records.saveBackupMetadata(identity.wsId());
        co_return kept;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        m_lastError = QStringLiteral("Failed to list backups: ") + CloudBackupFailures::textOf(error);
        // Never returns, which is why the coroutine needs no co_return after it.
        rethrowWrapped(QStringLiteral("Failed to list backups: "), error);
    }
}

QCoro::Task<void> CloudBackupService::deleteCloudBackup(QString fileId)
{
    if (!m_driveOnline)
        throw BackupOfflineException(QStringLiteral("Cannot delete backup while offline"));
    try {
        // Only files in the cached record list may be deleted; any other identifier is refused
        // before Drive is asked.
        const bool known = std::any_of(
            m_records.backupMetadata.cbegin(), m_records.backupMetadata.cend(),
            [&](const CloudBackupMetadata &m) { return m.googleDriveFileId == fileId; });
        if (!known)
            throw BackupOperationException(QStringLiteral("Backup not found"));
        auto deleteTask = m_drive->deleteBackup(fileId);
        co_await std::move(deleteTask);
        // The record goes only after Drive has deleted the file, so a failed deletion leaves it
        // listed and can be tried again.
        m_records.backupMetadata.removeIf(
            [&](const CloudBackupMetadata &m) { return m.googleDriveFileId == fileId; });
        auto identityTask = WorkspaceIdentity::requireFromPreferences();
        const WorkspaceIdentity identity = co_await std::move(identityTask);
        m_records.saveBackupMetadata(identity.wsId());
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        m_lastError =
            QStringLiteral("Failed to delete backup: ") + CloudBackupFailures::textOf(error);
        rethrowWrapped(QStringLiteral("Failed to delete backup: "), error);
    }
}

QCoro::Task<QByteArray> CloudBackupService::downloadBackup(QString fileId)
{
    // The client's own exceptions pass through unwrapped, and neither the progress nor m_lastError
    // is touched.
    auto downloadTask = m_drive->downloadBackup(fileId);
    co_return co_await std::move(downloadTask);
}

// ---------------------------------------------------------------------------------------
// Restoring

QCoro::Task<void> CloudBackupService::waitForSyncToSettle(bool failWhenStillRunning)
{
    // The flag selects one of two different waits: true waits for a running sync to end before
    // data is replaced, false starts a new pass afterwards and gives it a limited time.
    const int limit = m_collaborators.syncWaitLimitMs;
    if (failWhenStillRunning) {
        // A sync pass writing while the import replaces the workspace would mix the two.
        int waited = 0;
        // Checked before the limit, so a sync that ends during the last pause still lets the
        // restore go on. With a limit of 1000 there are four pauses of 250 ms, and the fifth look
        // throws if the sync still runs. Without a syncRunning callback there is no wait.
        while (m_collaborators.syncRunning && m_collaborators.syncRunning()) {
            if (waited >= limit)
                throw BackupOperationException(QStringLiteral(
                    "A workspace sync is still running; nothing was restored. Try again when it "
                    "has finished."));
            auto pause = m_collaborators.delay(kSyncPollMs);
            co_await std::move(pause);
            waited += kSyncPollMs;
        }
        co_return;
    }
    if (!m_collaborators.requestSync)
        co_return;
    // After the import the restore has succeeded; a pass that does not settle in time goes on
    // in the background instead of holding the restore open.
    auto done = std::make_shared<bool>(false);
    // The request and the flag are parameters, not captures: a coroutine copies its parameters
    // into its own frame, while captures would stay in this lambda, which is gone once the
    // function returns with the pass still running. The shared flag stays valid for the same
    // reason.
    auto runner = [](std::function<QCoro::Task<void>()> request,
                     std::shared_ptr<bool> flag) -> QCoro::Task<void> {
        // The restored data is already in place, so a failing sync pass must not turn the restore
        // into a failure. The flag is set either way and ends the wait.
        try {
            auto pass = request();
            co_await std::move(pass);
        } catch (...) {
        }
        *flag = true;
    };
    // A QCoro task starts running when it is called, so the pass is already under way before the
    // loop first looks at the flag.
    QCoro::Task<void> pass = runner(m_collaborators.requestSync, done);
    int waited = 0;
    while (!*done && waited < limit) {
        auto pause = m_collaborators.delay(kSyncPollMs);
        co_await std::move(pause);
        waited += kSyncPollMs;
    }
}

QCoro::Task<void> CloudBackupService::restoreImported(SealedBackup backup, QString wsId)
{
    // Waiting comes before the opener is built and the import starts, so a timeout here leaves the
    // workspace as it was.
    auto waitTask = waitForSyncToSettle(true);
    co_await std::move(waitTask);
    // The container is opened a piece at a time as the rows are applied, and its tag checked
    // again before they are kept: only the file's own bytes are ever held whole.
    auto opener = std::make_shared<BackupOpener>(std::move(backup.container), std::move(backup.key));
    WorkspaceBackup::Reader reader;
    reader.read = [opener](char *into, qsizetype max) { return opener->read(into, max); };
    reader.finish = [opener] { opener->finish(); };
    auto importTask = LocalDatabase::importBackupFrom(std::move(reader), wsId);
    const WorkspaceBackup::ImportResult imported = co_await std::move(importTask);
    if (imported.imported)
        co_return;
    // A sound backup of another workspace is the user's mistake, not a failure: say whose it
    // is, as the record check of a Drive restore does.
    const std::optional<QString> &owner = imported.documentWorkspace;
    const std::optional<QString> ours = WorkspaceBackup::acceptedWorkspaceId(wsId);
    // Blamed on another workspace only when both identifiers are known and differ; otherwise the
    // general failure below is reported.
    if (owner && ours && *owner != *ours)
        throw BackupOperationException(kOtherWorkspaceRecord,
                                       CloudBackupFailureCode::differentAccount);
    throw BackupOperationException(QStringLiteral("Database restore failed"));
}

QCoro::Task<void> CloudBackupService::restoreFromCloudBackup(QString fileId, QString password)
{
    m_lastError.reset();
    std::exception_ptr failure;
    try {
        setOperation(QStringLiteral("Preparing restore"), 0.1);
        auto identityTask = WorkspaceIdentity::requireFromPreferences();
        const WorkspaceIdentity identity = co_await std::move(identityTask);
        const auto it = std::find_if(
            m_records.backupMetadata.cbegin(), m_records.backupMetadata.cend(),
            [&](const CloudBackupMetadata &m) { return m.googleDriveFileId == fileId; });
        if (it == m_records.backupMetadata.cend())
            throw BackupOperationException(QStringLiteral("Backup not found"));
        // A copy, because the cached list may be replaced while the coroutine is suspended, and an
        // iterator into it would then dangle.
        const CloudBackupMetadata record = *it;
        // Refused before the download, so no transfer is spent on a backup that cannot be used
        // here. A record without a workspace passes, and the import decides by the document
        // itself.
        if (record.workspaceId && *record.workspaceId != identity.wsId())
            throw BackupOperationException(kOtherWorkspaceRecord,
                                           CloudBackupFailureCode::differentAccount);
        QString key = password.trimmed();
        // For such a backup the entered password is ignored, since the container was sealed with
        // the stored installation key.
        if (isInstallationBound(record)) {
            auto keyTask = defaultPassword();
            key = co_await std::move(keyTask);
        }

        setOperation(QStringLiteral("Downloading encrypted backup"), 0.15);
        auto downloadTask = m_syncStatus->downloadBackupWithStatus(fileId);
        const QByteArray container = co_await std::move(downloadTask);
        setOperation(QStringLiteral("Decrypting backup"), 0.55);
        // The password is checked before the hash, so a container that cannot be opened is
        // reported as a decryption failure and the mismatch below is not reached.
        auto checkTask = checkBackup(container, key);
        SealedBackup sealed = co_await std::move(checkTask);
        setOperation(QStringLiteral("Verifying backup integrity"), 0.72);
        // Records made from the Drive listing alone carry no hash and skip this comparison.
        if (record.dataHash && *record.dataHash != dataHash(container))
            throw BackupCorruptionException(QStringLiteral("Backup data corrupted - hash mismatch"));
        setOperation(QStringLiteral("Restoring offline data"), 0.85);
        auto restoreTask = applyRestore(std::move(sealed), identity.wsId());
        co_await std::move(restoreTask);
    } catch (...) {
        failure = std::current_exception();
    }
    finishOperation();
    if (failure) {
        m_lastError = QStringLiteral("Restore failed: ") + CloudBackupFailures::textOf(failure);
        rethrowWrapped(QStringLiteral("Restore failed: "), failure);
    }
}

// Both restores end alike: import, drop the cached balances, let the sync settle.
QCoro::Task<void> CloudBackupService::applyRestore(SealedBackup backup, QString wsId)
{
    auto restoreTask = restoreImported(std::move(backup), wsId);
    co_await std::move(restoreTask);
    setOperation(QStringLiteral("Finishing restore"), 0.95);
    // Must follow the import: the cached balances were worked out from the rows just replaced, and
    // clearing earlier would let them be cached again from the old ones.
    auto clearTask = BalanceCacheService::clear();
    co_await std::move(clearTask);
    // This wait starts a sync pass but does not fail on a slow or failing one.
    auto syncTask = waitForSyncToSettle(false);
    co_await std::move(syncTask);
}

QCoro::Task<void> CloudBackupService::restoreFromLocalBackup(QByteArray bytes, QString password)
{
    m_lastError.reset();
    std::exception_ptr failure;
    try {
        setOperation(QStringLiteral("Preparing restore"), 0.1);
        auto identityTask = WorkspaceIdentity::requireFromPreferences();
        const WorkspaceIdentity identity = co_await std::move(identityTask);
        setOperation(QStringLiteral("Decrypting backup"), 0.35);
        // A local file has no saved record, so there is neither a hash to compare nor a workspace
        // to check in advance, and the entered password is always the one used. A foreign
        // workspace is found by the import.
        auto checkTask = checkBackup(bytes, password.trimmed());
        SealedBackup sealed = co_await std::move(checkTask);
        setOperation(QStringLiteral("Restoring offline data"), 0.75);
        auto restoreTask = applyRestore(std::move(sealed), identity.wsId());
        co_await std::move(restoreTask);
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after success and failure alike, before the error is thrown, so no progress stays on
    // screen.
    finishOperation();
    if (failure) {
        m_lastError =
            QStringLiteral("Local restore failed: ") + CloudBackupFailures::textOf(failure);
        rethrowWrapped(QStringLiteral("Local restore failed: "), failure);
    }
}

QCoro::Task<BackupDeletedTransactionRecovery>
CloudBackupService::previewDeletedTransactionsFromLocalBackup(QByteArray bytes, QString password)
{
    m_lastError.reset();
    std::exception_ptr failure;
    BackupDeletedTransactionRecovery answer;
    try {
        setOperation(QStringLiteral("Preparing transaction recovery"), 0.1);
        auto identityTask = WorkspaceIdentity::requireFromPreferences();
        const WorkspaceIdentity identity = co_await std::move(identityTask);
        setOperation(QStringLiteral("Decrypting backup"), 0.45);
        // Needs the whole plaintext, unlike the restores, which stream the container.
        auto decryptTask = decryptBackup(bytes, password.trimmed());
        const QByteArray plaintext = co_await std::move(decryptTask);
        auto previewTask = DeletedTransactionRecovery::preview(plaintext, identity.wsId());
        const auto preview = co_await std::move(previewTask);
        // No preview means that the document was not accepted for this workspace. That differs
        // from a preview that found nothing, which is returned as an ordinary answer.
        if (!preview)
            throw BackupOperationException(kOtherWorkspaceDocument,
                                           CloudBackupFailureCode::differentAccount);
        answer = *preview;
    } catch (...) {
        failure = std::current_exception();
    }
    finishOperation();
    if (failure) {
        const QString prefix = QStringLiteral("Transaction recovery preview failed: ");
        m_lastError = prefix + CloudBackupFailures::textOf(failure);
        rethrowWrapped(prefix, failure);
    }
    // Reached only on success, since rethrowWrapped does not return.
    co_return answer;
}

QCoro::Task<BackupDeletedTransactionRecovery>
CloudBackupService::recoverDeletedTransactionsFromLocalBackup(QByteArray bytes, QString password)
{
    m_lastError.reset();
    std::exception_ptr failure;
    BackupDeletedTransactionRecovery answer;
    try {
        setOperation(QStringLiteral("Preparing transaction recovery"), 0.1);
        auto identityTask = WorkspaceIdentity::requireFromPreferences();
        const WorkspaceIdentity identity = co_await std::move(identityTask);
        setOperation(QStringLiteral("Decrypting backup"), 0.35);
        auto decryptTask = decryptBackup(bytes, password.trimmed());
        const QByteArray plaintext = co_await std::move(decryptTask);
        setOperation(QStringLiteral("Restoring deleted transactions"), 0.7);
        // Waits after decrypting, so a wrong password is reported without waiting first, and
        // before recover() starts, so a running sync does not write at the same time.
        auto waitTask = waitForSyncToSettle(true);
        co_await std::move(waitTask);
        auto recoverTask = DeletedTransactionRecovery::recover(plaintext, identity.wsId());
        const auto recovered = co_await std::move(recoverTask);
        if (!recovered)
            throw BackupOperationException(kOtherWorkspaceDocument,
                                           CloudBackupFailureCode::differentAccount);
        answer = *recovered;
        // With nothing recovered the balances are still right and there is nothing new to sync, so
        // both steps are skipped.
        if (answer.recoveredCount > 0) {
            // The recovered transactions change the balances, so the cached ones are dropped
            // before the sync pass starts.
            auto clearTask = BalanceCacheService::clear();
            co_await std::move(clearTask);
            auto syncTask = waitForSyncToSettle(false);
            co_await std::move(syncTask);
        }
        setOperation(QStringLiteral("Finishing transaction recovery"), 0.95);
    } catch (...) {
        failure = std::current_exception();
    }
    finishOperation();
    if (failure) {
        const QString prefix = QStringLiteral("Transaction recovery failed: ");
        m_lastError = prefix + CloudBackupFailures::textOf(failure);
        rethrowWrapped(prefix, failure);
    }
    co_return answer;
}
