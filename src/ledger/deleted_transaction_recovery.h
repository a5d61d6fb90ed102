// The counts of a recovery of deleted transactions from a backup, or of its preview.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <optional>

class Db;

struct BackupDeletedTransactionRecovery
{
    // Transactions recovered (in a preview: that a recovery would bring back now).
    qint64 recoveredCount = 0;
    // Candidates left alone because other local changes of theirs still wait for the server.
    qint64 blockedCount = 0;

    bool operator==(const BackupDeletedTransactionRecovery &) const = default;
};

// Brings back transactions deleted or voided on this device that a backup holds live. The local
// row comes back (never the backup's copy), with its automatic safe entries, and the void that
// the server has not seen yet is replaced by a restore operation. A transaction with any other
// change still on its way to the server is left alone and counted as blocked. Nothing when the
// identifier or the document is refused; database errors pass (the recovery then changes
// nothing). The twins work on a given handle on the database thread.
class DeletedTransactionRecovery
{
public:
    DeletedTransactionRecovery() = delete;

    static QCoro::Task<std::optional<BackupDeletedTransactionRecovery>> preview(QByteArray document,
                                                                                QString wsId);
    static QCoro::Task<std::optional<BackupDeletedTransactionRecovery>> recover(QByteArray document,
                                                                                QString wsId);
    static std::optional<BackupDeletedTransactionRecovery>
    previewInDatabase(Db &db, const QByteArray &document, const QString &wsId);
    static std::optional<BackupDeletedTransactionRecovery>
    recoverInDatabase(Db &db, const QByteArray &document, const QString &wsId);
};
