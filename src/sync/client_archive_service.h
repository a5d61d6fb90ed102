// Client lifecycle on the service: the preflight of archiving or closing, archiving the current
// account period, closing, restoring a period or an account, and the archive list. The server
// decides; the local ledger takes the result over through a sync that replays the server's
// history. Before a preflight or a change the workspace is synced and the client's
// current-period transactions must all be acknowledged.
#pragma once

#include "models/client_archive.h"

#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class ClientArchiveException : public std::exception
{
public:
    ClientArchiveException(QString message, std::optional<QString> code = std::nullopt);
    const QString &message() const { return m_message; }
    const std::optional<QString> &code() const { return m_code; }
    // The message: the text the screens show.
    const char *what() const noexcept override { return m_what.constData(); }

    static QString notDoneMessage();        // "عملیات انجام نشد."
    static QString clientMissingMessage();  // the client is not on this device
    static QString notSettledMessage();     // finish syncing this client's transactions
    static QString notSettledCode() { return QStringLiteral("LOCAL_SYNC_NOT_SETTLED"); }

private:
    QString m_message;
    std::optional<QString> m_code;
    QByteArray m_what;
};

class ClientArchiveService
{
public:
    // Where the service reaches the sync, the REST client and the local ledger (tests replace
    // them one by one; the defaults are the real ones).
    struct Collaborators
    {
        std::function<QCoro::Task<void>(bool replayHistory)> syncNow;
        std::function<QCoro::Task<QVariantMap>(QString clientId)> preflight;
        std::function<QCoro::Task<QVariantMap>(QString clientId, QString action,
                                               QString commandId, qlonglong expectedRevision,
                                               QString periodId, QString reason)>
            mutate;
        std::function<QCoro::Task<QVariantMap>()> archive;
        std::function<QCoro::Task<void>(QString clientId)> assertSettled;
        // Asks for a background sync pass after a replay that failed.
        std::function<void()> requestSyncPass;
    };

    ClientArchiveService();
    explicit ClientArchiveService(Collaborators collaborators);

    // The service's preflight, read where it arrives; a refusal throws as any other.
    QCoro::Task<ArchivePreflight> preflight(QString clientId) const;
    // The preflight's lifecycle revision, 1 when it gives none that reads as a whole number.
    QCoro::Task<qlonglong> preflightRevision(QString clientId) const;
    QCoro::Task<QVariantMap> archiveCurrentPeriod(QString clientId, qlonglong expectedRevision,
                                                  QString reason) const;
    QCoro::Task<QVariantMap> closeAccount(QString clientId, qlonglong expectedRevision,
                                          QString reason) const;
    QCoro::Task<QVariantMap> restorePeriod(QString clientId, QString periodId,
                                           qlonglong expectedRevision) const;
    QCoro::Task<QVariantMap> restoreAccount(QString clientId, qlonglong expectedRevision) const;
    // The archive as records, read where the service's answer arrives.
    QCoro::Task<ClientArchive> listArchive() const;

    // The data map of a successful answer; otherwise its message (or "عملیات انجام نشد.") and
    // code as a ClientArchiveException.
    static QVariantMap successData(const QVariantMap &result);
    // Completes when none of the client's current-period transactions, nor their transfer
    // groups, waits unacknowledged in the outbox (pending, failed or conflict).
    static QCoro::Task<void> assertLocalLedgerSettled(QString clientId);

private:
    QCoro::Task<QVariantMap> mutate(QString clientId, QString action, qlonglong expectedRevision,
                                    QString periodId, QString reason) const;

    Collaborators m_c;
};
