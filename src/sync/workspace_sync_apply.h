// The local half of the pull: writes the server's operations into the workspace database, in
// the pass's one transaction together with the sync cursor. Local work is protected three
// ways: an echo of this device's own operation that the local rows still represent is not
// written again, a client or transaction with unacknowledged local operations is left alone
// in that pass, and a payload writes only the known columns of its table in the signed-in
// workspace. An operation that can never be applied (unknown entity, malformed payload,
// another workspace, a refused row) is set aside in the conflict table, so the operations
// after it still reach the ledger and the cursor still moves; the pass reports how many were
// set aside, and a replay from the start that applies one removes its record. A pull answer is
// read as a stream, one operation at a time, and written in lots under a savepoint each, so
// it never exists decoded in full. Runs on the database thread.
#pragma once

#include "models/sync_v2_status.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <stdexcept>

class Db;
class PullAnswerSpool;


// A pulled operation that this database refuses to hold, with its SyncSetAsideReason.
class SyncApplyRefusal : public std::runtime_error
{
public:
    SyncApplyRefusal(QString reason, const std::string &message)
        : std::runtime_error(message), m_reason(std::move(reason))
    {
    }
    const QString &reason() const { return m_reason; }

private:
    QString m_reason;
};

struct PulledApplyResult
{
    // An operation was skipped because its client or transaction has unacknowledged local
    // operations; the cursor was saved as 0.
    bool skippedUnresolved = false;
    // A "transaction" or "transaction_group" operation was applied.
    bool transactionsChanged = false;
    // An operation of one of the seven ledger entities was applied.
    bool workspaceChanged = false;
    // Operations set aside in the conflict table because they cannot be applied.
    int setAside = 0;
    // The apply code of the first one ("CLIENT_CREATE").
    QString firstSetAsideCode;
    // The pulled server revision (applyPulledAnswer): the answer's "server_rev", else the
    // fallback it was given.
    qlonglong serverRev = 0;
};

namespace WorkspaceSyncApply {

// Applies the pull answer's "ops" in order inside the running transaction and saves the
// cursor (0 when something was skipped as unresolved, else serverRev). Throws
// WorkspaceSyncException: phase "sync" when "ops" is not a list, phase "apply" with the
// ENTITY_CHANGE code when the database fails for a reason other than the operation itself.
PulledApplyResult applyPulledOperations(Db &transaction, const QVariantMap &pullAnswer,
                                        const QString &wsId, const QString &deviceId,
                                        const QSet<QString> &unresolvedKeys, qlonglong serverRev);
// The same from the answer's JSON text, decoded as it is applied. Also throws
// WorkspaceSyncException of phase "pull_decode" when the text is not a JSON object (the
// transaction is then to be rolled back with what was written before the fault).
// applied, when given, is told the operations taken so far after each lot.
PulledApplyResult applyPulledAnswer(Db &transaction, const QByteArray &answerBody,
                                    const QString &wsId, const QString &deviceId,
                                    const QSet<QString> &unresolvedKeys,
                                    qlonglong fallbackRevision,
                                    const std::function<void(qint64 applied)> &applied = {});
// The same from an answer kept in a spool, read back as it is applied; the spool's seal is
// checked before the cursor is saved (an altered file throws phase "pull_decode" as well).
// Meanwhile the connection's page cache is held to a quarter of the answer's size (between
// SQLite's usual 2 MiB and the ledger's 16 MiB) and then set back: a new device's pull should
// take at most about twice its answer in memory, and the 16 MiB cache alone is more than that
// for a small one.
PulledApplyResult applyPulledAnswer(Db &transaction, PullAnswerSpool &answer, const QString &wsId,
                                    const QString &deviceId, const QSet<QString> &unresolvedKeys,
                                    qlonglong fallbackRevision,
                                    const std::function<void(qint64 applied)> &applied = {});

// Writes one payload. Throws SyncApplyRefusal for a payload this database refuses (the checks
// of a local write: known words and types in every column, amounts neither negative nor beyond
// LedgerAmount::kMaximum, a transaction's sender and client receiver existing in the
// workspace), and SqlError from the database.
void apply(Db &transaction, QVariantMap payload, const QString &entity, const QString &changeType,
           const QString &wsId);

// A pulled operation set aside in the conflict table.
struct SetAsideRecord
{
    QString opId;
    QString entity;
    QString entityId;
    QString code;       // "CLIENT_UPDATE"
    QString reason;     // a SyncSetAsideReason; "refused" for records that name none
    QString message;    // the refusal
    QString detectedAt; // UTC ISO-8601, when it was first set aside
};
// The set-aside operations of a workspace, in no particular order.
QList<SetAsideRecord> setAsideRecords(Db &db, const QString &wsId);

// Whether a pulled operation that the outbox holds is still represented by the local rows.
bool isCurrentLocalEcho(Db &transaction, bool holdsOperation, const QVariantMap &operation,
                        const QString &wsId);
// Whether data the server acknowledged has vanished from, or fallen behind in, this database.
bool hasMissingLocalEcho(Db &db, const QString &wsId);
// The clients and transactions with operations that the server has not acknowledged.
QSet<QString> unresolvedDomainEntityKeys(Db &db, const QString &wsId);

// entity + U+0000 + trimmed entity id
QString domainEntityKey(const QString &entity, const QString &entityId);
// A non-negative whole number, or nothing.
std::optional<qlonglong> optionalRevision(const QVariant &value);
// A stored payload (object or JSON text) as a map, or nothing.
std::optional<QVariantMap> localOperationPayload(const QVariant &value);

void normalizeSqlitePayloadValues(QVariantMap &payload);
bool localEchoRepresentsOperation(const QString &changeType, std::optional<qlonglong> localRevision,
                                  bool deleted, qlonglong operationRevision);
bool transactionGroupEchoIsComplete(const QSet<QString> &expected, const QSet<QString> &local);

// The seven entities of the pull that are ledger data.
bool isLedgerEntity(const QString &entity);

} // namespace WorkspaceSyncApply
