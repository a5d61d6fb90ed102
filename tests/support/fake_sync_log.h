// The service's sync log for tests, on top of FakeService: per workspace a revision counter
// and the ordered log of applied operations, so that devices syncing against one service
// converge as they would against the real one.
//
//   FakeService service;
//   FakeSyncLog log(service);          // answers /api/sync/push, /api/sync/pull, /api/sync/ack
//   log.answerNext("/api/sync/push", FakeReply::json({}, 500));   // one scripted answer
//
// Push applies each operation once (a repeated op_id is acknowledged again without a new
// entry), rejects malformed ones ("INVALID_PAYLOAD", "UNKNOWN_ENTITY",
// "UNSUPPORTED_OPERATION"), a client create whose phone another client holds
// ("CLIENT_PHONE_ALREADY_REGISTERED") and a second safe opening of a currency
// ("SAFE_OPENING_ALREADY_SET"), and reports a conflict when an operation's base revision is
// older than the server's revision of that row. Pull answers every entry after the given
// revision, the caller's own included (the device sees its echoes), in one body whatever its
// size, as the real service does, sent piece by piece as the line takes it; pushes come in lots
// of any number (each request body stays under FakeService::kMaxBodyBytes). Every request needs
// the bearer token of the workspace's accountant.
//
// The client lifecycle of the service answers here too (fake_sync_log_lifecycle.cpp), over the
// client, transaction and period rows of the log: the preflight, archiving and closing, period
// and account restore, the archive list, the client password reset and permanent deletion
// behind a purge grant. Each client carries a lifecycle revision (a stale "expected_revision"
// is refused), only the workspace's own accountant may act on its clients, and every accepted
// change is appended to the log as client and period operations, so that a replay brings it
// into the device's ledger.
#pragma once

#include "support/fake_service.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class FakeSyncLog
{
public:
    struct Entry
    {
        qlonglong rev = 0;
        QVariantMap op; // op_id, entity, entity_id, change_type, device_id, payload, client_rev
        QByteArray wire; // op as JSON, encoded once: a pull answer is these joined
    };

    // Who makes a lifecycle change: the accountant and the device its session names.
    struct Actor
    {
        FakeAccount account;
        QString deviceId;
        QString deviceName;
    };

    // Also serves the service's clients from the ledger (FakeService::ClientLedger).
    explicit FakeSyncLog(FakeService &service);
    ~FakeSyncLog();
    FakeSyncLog(const FakeSyncLog &) = delete;
    FakeSyncLog &operator=(const FakeSyncLog &) = delete;

    // (Re)installs the three routes, replacing anything scripted on them.
    void install();
    // The next request to path gets this answer instead of the log's (queued per path).
    void answerNext(const QString &path, const FakeReply &reply);
    // The same after the log has answered that many more requests to path itself.
    void answerAfter(const QString &path, int answeredByTheLog, const FakeReply &reply);
    // A refusal chosen by the test: a non-empty code sends the operation to "failed_ops".
    void setRejection(std::function<QString(const QVariantMap &op)> rule);

    qlonglong serverRevision(const QString &wsId) const;
    QList<Entry> entries(const QString &wsId) const;
    // The revision a device last acknowledged, if any.
    std::optional<qlonglong> acknowledged(const QString &wsId, const QString &deviceId) const;
    // Records an operation as if another device had pushed it; yields its revision.
    qlonglong append(const QString &wsId, const QVariantMap &op);
    // The last payload the log holds for a row, if any.
    std::optional<QVariantMap> row(const QString &wsId, const QString &entity,
                                   const QString &id) const;

    // A lifecycle change made as the workspace's accountant at its current revision (demo data
    // and test set-up); action as the service's paths name it ("archive-period", "close",
    // "restore", "restore-period"). Answers the service's answer body.
    QVariantMap changeLifecycle(const QString &wsId, const QString &clientId,
                                const QString &action, const QString &reason = {},
                                const QString &periodId = {});

    // The log and the lifecycle bookkeeping as a JSON-ready value, and back (the development
    // service keeps it across runs). Purge grants in flight are not kept.
    QVariant saveState() const;
    void restoreState(const QVariant &state);

private:
    struct Workspace
    {
        qlonglong rev = 0;
        QList<Entry> log;
        QSet<QString> opIds;
        QHash<QString, qlonglong> rowRevs;     // entity + "/" + id -> revision
        QHash<QString, QVariantMap> rowStates; // entity + "/" + id -> last payload
        QHash<QString, qlonglong> acks;        // device id -> revision
        QSet<QString> openings;                // currencies with a live safe opening
        QHash<QString, QString> clientVerifiers; // client id -> the last password verifier sent
        // Client lifecycle: the archived period of each "<tx>|<client>" link (a link not listed
        // belongs to the client's current period), who made each period and closure
        // ("period/<id>", "client/<id>" -> actor_name, actor_device_name), periods set aside
        // empty by a restore (not listed in the archive), and the answers of accepted commands.
        QHash<QString, QString> archivedLinks;
        QHash<QString, QVariantMap> actors;
        QSet<QString> hiddenPeriods;
        QHash<QString, QVariantMap> commands;
    };
    struct PurgeGrant
    {
        QString wsId;
        QString clientId;
        qlonglong revision = 0;
        QDateTime expiresAt;
    };

    FakeReply push(const RecordedRequest &request);
    FakeReply pull(const RecordedRequest &request);
    FakeReply ack(const RecordedRequest &request);
    std::optional<FakeReply> scripted(const QString &path);
    std::optional<FakeReply> refuseCaller(const RecordedRequest &request,
                                          const QString &wsId) const;
    // The code of a refusal, or empty when the operation is acceptable.
    QString refusalOf(const Workspace &ws, const QString &wsId, const QVariant &op) const;
    void record(Workspace &ws, const QVariantMap &op);

    // The client portal over the ledger.
    std::optional<FakeAccount> clientSignIn(const QString &userName, const QString &password) const;
    std::optional<QVariantList> clientTransactions(const FakeAccount &client) const;
    QList<FakeAccount> ledgerClients() const;

    // Client lifecycle (fake_sync_log_lifecycle.cpp).
    void installLifecycle();
    FakeReply lifecycle(const RecordedRequest &request, const QString &clientId,
                        const QString &action, const QString &periodId);
    FakeReply applyLifecycle(const Actor &actor, const QString &clientId, const QString &action,
                             const QString &periodId, const QString &commandId,
                             qlonglong expectedRevision, const QString &reason);
    FakeReply preflight(const RecordedRequest &request, const QString &clientId);
    FakeReply archiveList(const RecordedRequest &request);
    FakeReply resetPassword(const RecordedRequest &request, const QString &clientId);
    FakeReply purgeGrant(const RecordedRequest &request, const QString &clientId);
    FakeReply purge(const RecordedRequest &request, const QString &clientId);

    FakeService &m_service;
    QHash<QString, Workspace> m_workspaces;
    struct Scripted
    {
        int passThrough = 0; // requests the log still answers itself before this one
        FakeReply reply;
    };
    QHash<QString, QList<Scripted>> m_scripted;
    std::function<QString(const QVariantMap &)> m_rejection;
    QHash<QString, PurgeGrant> m_purgeGrants; // grant -> what it allows, used once
};
