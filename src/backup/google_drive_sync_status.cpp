/*
 * Runs a Google Drive backup upload or download as a retry loop and reports each stage as a status
 * event. Each attempt calls the drive client; a failure is sorted by its HTTP status into one that
 * ends the loop at once or one that is tried again after a growing pause. Events go out through
 * the event loop, so listeners hear of a stage after the code that raised it has moved on. After
 * disposal no more events are delivered.
 */
#include "backup/google_drive_sync_status.h"

#include "net/google_drive_client.h"
#include "platform/clock.h"

#include <QPointer>

namespace {

// Yields nothing for an exception of neither drive type; the retry loops then treat the failure as
// retryable, since an empty optional never equals 401.
std::optional<int> statusOf(const std::exception &e)
{
    if (auto *drive = dynamic_cast<const GoogleDriveException *>(&e))
        return drive->statusCode();
    if (auto *request = dynamic_cast<const DriveApiRequestError *>(&e))
        return request->status();
    return std::nullopt;
}

} // namespace

// The client is held by reference and must outlive this object.
GoogleDriveSyncStatus::GoogleDriveSyncStatus(GoogleDriveClient &drive, QObject *parent)
    : QObject(parent), m_drive(drive)
{
    // Lets the event type be stored as a signal argument in queued connections.
    qRegisterMetaType<SyncStatusEvent>();
}

void GoogleDriveSyncStatus::dispose()
{
    // Silences new events and also those already queued, because the flag is tested again on
    // delivery.
    m_disposed = true;
    m_drive.clearDriveState();
}

void GoogleDriveSyncStatus::emitEvent(SyncStatus status, double progress, const QString &message,
                                      std::optional<QString> error)
{
    if (m_disposed)
        return;
    const SyncStatusEvent event{status, progress, message, std::move(error)};
    // The queued call may run after this object is gone, so it holds a guarded pointer.
    QPointer<GoogleDriveSyncStatus> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, event] {
            if (self && !self->m_disposed)
                Q_EMIT self->statusChanged(event);
        },
        Qt::QueuedConnection);
}

QCoro::Task<QString> GoogleDriveSyncStatus::uploadBackupWithStatus(QByteArray bytes,
                                                                   QString fileName,
                                                                   QString description,
                                                                   int retryCount)
{
    // retryCount is the number of retries already used: a caller that starts above zero gets fewer
    // attempts and longer pauses.
    for (;; ++retryCount) {
        emitEvent(SyncStatus::uploading, 0, QStringLiteral("Starting upload..."));
        emitEvent(SyncStatus::uploading, 0.1, QStringLiteral("Preparing upload..."));
        std::exception_ptr failure;
        QString text;
        std::optional<int> status;
        try {
            auto upload = m_drive.uploadBackup(bytes, fileName, description);
            const QString id = co_await std::move(upload);
            emitEvent(SyncStatus::completed, 1, QStringLiteral("Upload completed successfully"));
            co_return id;
        } catch (const std::exception &e) {
            // A coroutine cannot co_await inside a catch handler, so the failure is kept here and
            // the pause happens after the block.
            failure = std::current_exception();
            text = QString::fromUtf8(e.what());
            status = statusOf(e);
        }
        if (status == 401) {
            emitEvent(SyncStatus::failed, 0, QStringLiteral("Google Drive must be reconnected"),
                      QStringLiteral("Google Drive authorization expired"));
            std::rethrow_exception(failure);
        }
        if (retryCount >= kMaxRetries) {
            emitEvent(SyncStatus::failed, 0, QStringLiteral("Upload failed after 3 attempts"),
                      text);
            // Rethrows the last attempt's exception with its type intact, so callers can still
            // tell the cause.
            std::rethrow_exception(failure);
        }
        emitEvent(SyncStatus::retrying, 0,
                  QStringLiteral("Upload failed, retrying in %1 seconds...").arg(retryCount + 1),
                  text);
        // Pauses grow by a second each time: retryCount 0 waits 1000 ms, 1 waits 2000 ms.
        auto wait = Clock::instance().sleep((retryCount + 1) * 1000);
        co_await std::move(wait);
    }
}

QCoro::Task<QByteArray> GoogleDriveSyncStatus::downloadBackupWithStatus(QString fileId,
                                                                        int retryCount)
{
    for (;; ++retryCount) {
        emitEvent(SyncStatus::downloading, 0, QStringLiteral("Starting download..."));
        emitEvent(SyncStatus::downloading, 0.5, QStringLiteral("Downloading backup..."));
        std::exception_ptr failure;
        QString text;
        std::optional<int> status;
        try {
            auto download = m_drive.downloadBackup(fileId);
            const QByteArray bytes = co_await std::move(download);
            emitEvent(SyncStatus::completed, 1, QStringLiteral("Download completed successfully"));
            co_return bytes;
        } catch (const std::exception &e) {
            failure = std::current_exception();
            text = QString::fromUtf8(e.what());
            status = statusOf(e);
        }
        // An expired authorization would fail again on every attempt, so it skips the remaining
        // retries.
        if (status == 401) {
            emitEvent(SyncStatus::failed, 0, QStringLiteral("Google Drive must be reconnected"),
                      QStringLiteral("Google Drive authorization expired"));
            std::rethrow_exception(failure);
        }
        if (retryCount >= kMaxRetries) {
            emitEvent(SyncStatus::failed, 0, QStringLiteral("Download failed after 3 attempts"),
                      text);
            std::rethrow_exception(failure);
        }
        emitEvent(SyncStatus::retrying, 0,
                  QStringLiteral("Download failed, retrying in %1 seconds...").arg(retryCount + 1),
                  text);
        auto wait = Clock::instance().sleep((retryCount + 1) * 1000);
        co_await std::move(wait);
    }
}
