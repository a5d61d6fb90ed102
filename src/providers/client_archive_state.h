// The workspace's client archive apart from its widgets: the archived account periods and the
// closed (or permanently deleted) client accounts the service lists, and the acts on them
// (restore a period, restore an account, delete an account for good behind identity proof).
// A screen owns one and redraws on changed(); it dies with the screen, so an answer that
// arrives later is dropped. Only the newest load changes the lists.
//
// An act tells its outcome as soon as it is known, then, after a success, reloads before it
// ends.
#pragma once

#include "models/client_archive.h"
#include "models/reply.h"
#include "providers/page_outcome.h"
#include "sync/client_archive_service.h"

#include <QList>
#include <QObject>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

// An archive act's outcome: the failure as thrown (the screen words it) and, after a permanent
// deletion the service carried out, the failure of the sync that brings it to this device.
// Refusals of the identity proof and of the deletion carry the codes "grant_refused",
// "no_grant" and "purge_refused" with the service's message when it gave one.
struct ClientArchiveOutcome : PageOutcome
{
    std::exception_ptr failure;
    std::exception_ptr replayFailure;
};

class ClientArchiveState : public QObject
{
    Q_OBJECT
public:
    // Where the list and the acts go: the lifecycle service, the purge calls of the REST
    // client and the sync, or a test's script.
    struct Sources
    {
        ClientArchiveService service;
        // The grant the identity proof earns (blank when the service gave none that reads).
        std::function<QCoro::Task<Reply<QString>>(QString clientId, QString typedName,
                                                  qlonglong revision, QString password,
                                                  QString code)>
            createPurgeGrant;
        std::function<QCoro::Task<Reply<Done>>(QString clientId, QString commandId,
                                               qlonglong revision, QString grant)>
            purge;
        std::function<QCoro::Task<void>()> replaySync;

        static Sources standard();
    };

    explicit ClientArchiveState(Sources sources, QObject *parent = nullptr);

    bool isLoading() const { return m_loading; }
    // Why the last load failed, as thrown (null after a success or while loading).
    std::exception_ptr failure() const { return m_failure; }
    const QList<ArchivedPeriod> &archivedPeriods() const { return m_periods; }
    const QList<ClosedClient> &closedClients() const { return m_closed; }
    int generation() const { return m_generation; }

    // Ends when done and never fails; loads may overlap (a retry while an act's reload runs).
    QCoro::Task<void> load();
    // At the revision the preflight answers (1 without a readable one).
    QCoro::Task<ClientArchiveOutcome> restorePeriod(ArchivedPeriod entry, PageTell tell);
    QCoro::Task<ClientArchiveOutcome> restoreClient(ClosedClient entry, PageTell tell);
    // The identity proof as typed, then the deletion with the grant it gave; no deletion goes
    // out without a grant. A sync failure after the deletion leaves the outcome ok.
    QCoro::Task<ClientArchiveOutcome> purge(ClosedClient entry, QString password, QString code,
                                            QString typedName, PageTell tell);

    // The purge calls' answers, read where they arrive: the grant as text (blank when it is
    // missing or not a text), the deletion agreed or refused, refusals with their message.
    static Reply<QString> readGrant(const QVariantMap &answer);
    static Reply<Done> readPurge(const QVariantMap &answer);

Q_SIGNALS:
    void changed();

private:
    // Runs an act, tells its outcome and reloads after a success.
    QCoro::Task<ClientArchiveOutcome> run(std::function<QCoro::Task<ClientArchiveOutcome>()> act,
                                          PageTell tell);

    Sources m_sources;
    bool m_loading = true;
    std::exception_ptr m_failure;
    QList<ArchivedPeriod> m_periods;
    QList<ClosedClient> m_closed;
    int m_generation = 0;
};
