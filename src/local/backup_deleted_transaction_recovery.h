// The counts of a recovery of deleted transactions from a backup, or of its preview.
#pragma once

#include <QtGlobal>

struct BackupDeletedTransactionRecovery
{
    // Transactions recovered (in a preview: that a recovery would bring back now).
    qint64 recoveredCount = 0;
    // Candidates left alone because other local changes of theirs still wait for the server.
    qint64 blockedCount = 0;

    bool operator==(const BackupDeletedTransactionRecovery &) const = default;
};
