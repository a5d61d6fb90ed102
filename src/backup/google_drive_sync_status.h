// Runs backup uploads and downloads through the Drive client with retries and announces each
// step as an event. A transfer is tried at most four times, waiting 1, 2 and 3 seconds
// between tries; an authorization failure (HTTP 401) is never retried. Events reach
// listeners from the event loop, after the step that raised them; after dispose() none is
// sent.
#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class GoogleDriveClient;

enum class SyncStatus { idle, uploading, downloading, completed, failed, retrying };

struct SyncStatusEvent
{
    SyncStatus status = SyncStatus::idle;
    double progress = 0;
    QString message;
    std::optional<QString> error;

    bool operator==(const SyncStatusEvent &) const = default;
};
Q_DECLARE_METATYPE(SyncStatusEvent)

class GoogleDriveSyncStatus : public QObject
{
    Q_OBJECT
public:
    explicit GoogleDriveSyncStatus(GoogleDriveClient &drive, QObject *parent = nullptr);

    // The new file's Drive identifier.
    QCoro::Task<QString> uploadBackupWithStatus(QByteArray bytes, QString fileName,
                                                QString description, int retryCount = 0);
    QCoro::Task<QByteArray> downloadBackupWithStatus(QString fileId, int retryCount = 0);

    // No more events, and the Drive client forgets its session in memory.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    static constexpr int kMaxRetries = 3;

Q_SIGNALS:
    void statusChanged(const SyncStatusEvent &event);

private:
    void emitEvent(SyncStatus status, double progress, const QString &message,
                   std::optional<QString> error = std::nullopt);

    GoogleDriveClient &m_drive;
    bool m_disposed = false;
};
