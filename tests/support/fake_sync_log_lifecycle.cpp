// The client lifecycle of the test service, kept in the sync log: a client's rows, its
// transactions and its account periods are the ones the devices pushed, and each accepted
// change goes back to them as ordinary client and period operations.
#include "support/fake_sync_log.h"

#include "support/totp.h"

#include "models/currency.h"
#include "models/enum_names.h"
#include "models/ledger_balance_rule.h"
#include "platform/clock.h"
#include "utils/iso_date_time.h"
#include "utils/json_codec.h"
#include "utils/value_readers.h"

#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace {

const QString kSuccess = QStringLiteral("success");
const QString kData = QStringLiteral("data");

// A null value becomes an empty string, so the readers built on this can test a missing, null or
// blank field with isEmpty() alone. ValueReaders decides what counts as null and how other types
// are written as text.
QString text(const QVariant &value)
{
    return ValueReaders::isNull(value) ? QString() : ValueReaders::textForm(value);
}

// An absent key reads as a default QVariant here, so callers need no contains() check before they
// compare a column.
QString field(const QVariantMap &row, const char *key)
{
    return text(row.value(QLatin1String(key)));
}

bool isNull(const QVariantMap &row, const char *key)
{
    return ValueReaders::isNull(row.value(QLatin1String(key)));
}

// The error body carries success=false, a code and a message. Every refusal in the lifecycle
// handlers is built here except the unauthorized one, which comes from FakeService. Tests and
// devices can branch on the code, so treat the code strings as part of the protocol.
FakeReply refusal(int status, const QString &code, const QString &message)
{
    return FakeReply::json(QVariantMap{{kSuccess, false},
                                       {QStringLiteral("code"), code},
                                       {QStringLiteral("message"), message}},
                           status);
}

// The counterpart of refusal(): the payload sits under "data" and "message" is added only when
// there is one, so most answers have no such key.
FakeReply done(const QVariantMap &data, const QString &message = {})
{
    QVariantMap body{{kSuccess, true}, {kData, data}};
    if (!message.isEmpty())
        body.insert(QStringLiteral("message"), message);
    return FakeReply::json(body);
}

// One answer for a client that is missing, deleted, already purged or in another accountant's
// workspace. The callers cannot be told apart by it, which keeps those cases from being
// distinguishable on the wire.
FakeReply clientNotFound()
{
    return refusal(404, QStringLiteral("CLIENT_NOT_FOUND"), QStringLiteral("Client not found"));
}

// Builds the key under which the log keeps a row, for example "client/c1" or "transaction/t9". The
// prefix tests in figuresOf and archiveList rely on this entity-slash-id form.
QString rowKey(const QString &entity, const QString &id)
{
    return entity + QLatin1Char('/') + id;
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Draws each character from the system generator, so values are not reproducible between runs. It
// serves the 10-character client passwords as well as the 40-character purge grants and the
// throwaway password a purge sets.
QString randomText(int length)
{
    // No look-alike characters: the accountant reads the password out to the client.
    static const QString alphabet = QStringLiteral("abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString out;
    for (int i = 0; i < length; ++i)
        out += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
    return out;
}

// A row without a state counts as Active. That matters because archiving a period never writes the
// field, so a client that was never closed may go through several lifecycle changes without having
// one.
QString lifecycleState(const QVariantMap &client)
{
    const QString state = field(client, "lifecycle_state");
    return state.isEmpty() ? QStringLiteral("Active") : state;
}

// The lifecycle revision starts at 1: a missing, unreadable, zero or negative value all read as 1,
// and 4 reads as 4. A client that no lifecycle change has touched is therefore addressed with
// expected_revision 1, and its first accepted change makes it 2.
qlonglong lifecycleRevision(const QVariantMap &client)
{
    return std::max<qlonglong>(1, ValueReaders::parseInt(client.value(QStringLiteral("lifecycle_rev"))).value_or(1));
}

// The row's own sync revision, which is separate from the lifecycle revision. It defaults to 0, so
// a row without one is written at revision 1 by the callers that add one.
qlonglong rowRevision(const QVariantMap &row)
{
    return ValueReaders::parseInt(row.value(QStringLiteral("rev"))).value_or(0);
}

// A client row that names no period is in its initial one, whose id is derived from the client:
// "c7" gives "period:c7:initial". The id has to be derivable like this, since archived links and
// period rows are keyed by it before the server holds a row for it.
QString currentPeriodOf(const QString &clientId, const QVariantMap &client)
{
    const QString id = field(client, "current_period_id").trimmed();
    return id.isEmpty() ? QStringLiteral("period:%1:initial").arg(clientId) : id;
}

// What a client's current period holds, counted as the ledger counts it.
struct PeriodFigures
{
    // Holds every undeleted transaction of the period, voided ones included, because archiving has
    // to move the voided ones along with the rest. liveCount counts the same set, while confirmed
    // and pending leave voided ones out.
    QStringList txIds;
    int liveCount = 0;
    int confirmed = 0;
    int pending = 0;
    QVariantMap balances; // currency -> net, only the ones not zero

    // The condition for archiving or closing. Confirmed transactions do not stand in the way as
    // long as they net to zero in each currency; a single pending one does, whatever its amount.
    bool settled() const { return pending == 0 && balances.isEmpty(); }
};

} // namespace

// ---------------------------------------------------------------------------------------
// Routes

void FakeSyncLog::installLifecycle()
{
    // The handlers capture this, so they may run only while this log exists. The placeholders of a
    // path arrive in order: c[0] is the client and, on the period route, c[1] is the period.
    const QString base = QStringLiteral("/api/client-lifecycle/");
    m_service.on("GET", base + QStringLiteral("archive"),
                 [this](const RecordedRequest &r, const QStringList &) { return archiveList(r); });
    m_service.on("GET", base + QStringLiteral("{client}/preflight"),
                 [this](const RecordedRequest &r, const QStringList &c) { return preflight(r, c.value(0)); });
    for (const QString action :
         {QStringLiteral("archive-period"), QStringLiteral("close"), QStringLiteral("restore")}) {
        // The action is captured by value because the loop variable is gone by the time a request
        // arrives. The path's last segment is passed on as the action name, so these strings must
        // match the ones applyLifecycle compares.
        m_service.on("POST", base + QStringLiteral("{client}/") + action,
                     [this, action](const RecordedRequest &r, const QStringList &c) {
                         return lifecycle(r, c.value(0), action, QString());
                     });
    }
    m_service.on("POST", base + QStringLiteral("{client}/periods/{period}/restore"),
                 [this](const RecordedRequest &r, const QStringList &c) {
                     return lifecycle(r, c.value(0), QStringLiteral("restore-period"), c.value(1));
                 });
    m_service.on("POST", base + QStringLiteral("{client}/purge-grant"),
                 [this](const RecordedRequest &r, const QStringList &c) { return purgeGrant(r, c.value(0)); });
    m_service.on("POST", base + QStringLiteral("{client}/purge"),
                 [this](const RecordedRequest &r, const QStringList &c) { return purge(r, c.value(0)); });
    m_service.on("POST", QStringLiteral("/api/clients/{client}/reset-password"),
                 [this](const RecordedRequest &r, const QStringList &c) { return resetPassword(r, c.value(0)); });
}

// ---------------------------------------------------------------------------------------
// The workspace's rows as the lifecycle reads them

namespace {

} // namespace

namespace {

// The signed-in accountant and the device its session names. Everything below acts in that
// accountant's own workspace: another accountant's client is answered as not found, so its
// existence is not given away.
std::optional<FakeSyncLog::Actor> callerOf(const FakeService &service, const RecordedRequest &request)
{
    // The account id returned here is also the workspace id: the handlers look up m_workspaces
    // with it and never take a workspace from the request. That is what confines each accountant
    // to their own clients.
    const auto account = service.authenticate(request, QStringLiteral("accountant"));
    if (!account)
        return std::nullopt;
    FakeSyncLog::Actor caller{*account, {}, {}};
    // The device is found through the session that owns the bearer token, not through anything in
    // the request body. If no session matches, both device fields stay empty and the caller is
    // still accepted.
    for (const FakeSession &s : service.sessions(account->id)) {
        if (s.token == request.bearerToken()) {
            caller.deviceId = s.deviceId;
            caller.deviceName = s.deviceName;
        }
    }
    return caller;
}

} // namespace

namespace {

// Returns a copy rather than a reference into the hash. Callers edit that copy and then call
// record(), and an insertion into a QHash may invalidate references to its elements. A row with
// deleted_at set counts as absent.
std::optional<QVariantMap> liveRow(const QHash<QString, QVariantMap> &rows, const QString &key)
{
    const auto it = rows.constFind(key);
    if (it == rows.constEnd() || !isNull(*it, "deleted_at"))
        return std::nullopt;
    return *it;
}

// The keys are the ones the archive list shows, so archiveList can merge this map straight into an
// entry.
QVariantMap actorOf(const FakeAccount &account, const QString &deviceName)
{
    return {{QStringLiteral("actor_name"), account.record.value(QStringLiteral("full_name"))},
            {QStringLiteral("actor_device_name"), deviceName}};
}

} // namespace

namespace {

// Scans all rows of the workspace and sums up the transactions that belong to one client in one
// period. Membership is not stored on the transaction: it comes from archivedLinks, with
// currentPeriodId as the default. To get the figures of the current period, callers pass the same
// id as periodId and currentPeriodId.
PeriodFigures figuresOf(const QHash<QString, QVariantMap> &rows,
                        const QHash<QString, QString> &archivedLinks, const QString &clientId,
                        const QString &periodId, const QString &currentPeriodId)
{
    PeriodFigures figures;
    LedgerBalanceRule::Totals totals;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        if (!it.key().startsWith(QLatin1String("transaction/")))
            continue;
        const QVariantMap &tx = *it;
        // Deleted transactions vanish from the figures completely. Voided ones are dropped further
        // down, after they have been counted as members of the period.
        if (!isNull(tx, "deleted_at"))
            continue;
        const QString txId = it.key().mid(int(qstrlen("transaction/")));
        const QString sender = field(tx, "sender_id");
        const QString receiver = field(tx, "receiver_id");
        const bool sends = sender == clientId;
        // A client belongs to a transaction as sender, or as receiver when it is not the sender
        // too and the row is not part of a transfer group. The sender test comes first, so a row
        // with the same client on both sides is one member, not two.
        const bool linkedAsReceiver = receiver == clientId && receiver != sender &&
                                      field(tx, "transfer_group_id").trimmed().isEmpty();
        if (!sends && !linkedAsReceiver)
            continue;
        // Each side of a transaction has its own link, so the two clients can archive it
        // independently. With links {"t1|c1": "p1"} and current period p2, t1 falls in p1 for c1
        // and t2, which is not listed, falls in p2; for c2, t1 still falls in c2's current period.
        const QString linkPeriod =
            archivedLinks.value(txId + QLatin1Char('|') + clientId, currentPeriodId);
        if (linkPeriod != periodId)
            continue;
        // Recorded before the voided check on purpose: a voided transaction must get an archived
        // link too, or it would drift into the next current period once the client moves on.
        figures.txIds << txId;
        ++figures.liveCount;
        if (!isNull(tx, "voided_at"))
            continue;
        const QString status = field(tx, "status");
        // Pending rows block settlement but add nothing to the balances. Any status other than
        // Pending and Confirmed counts only toward liveCount.
        if (status == QLatin1String("Pending"))
            ++figures.pending;
        if (status != QLatin1String("Confirmed"))
            continue;
        ++figures.confirmed;
        // The receiving side of an internal transfer carries no amount into the client's balance.
        // Such a row is still counted as confirmed above, but goes into the totals with an empty
        // currency and 0.
        const bool receives =
            receiver == clientId && field(tx, "money_route") != QLatin1String("InternalTransfer");
        // The side the client does not take part in is passed as an empty currency with amount 0,
        // so one call covers a sender, a receiver or both. The type is lowered first and given
        // only for the sending side; the signs are left to LedgerBalanceRule, which keeps these
        // figures in line with the ledger's.
        totals.addGroup(receives ? tx.value(QStringLiteral("receiver_currency")) : QVariant(),
                        sends ? tx.value(QStringLiteral("sender_currency")) : QVariant(),
                        sends ? QVariant(field(tx, "type").toLower()) : QVariant(),
                        receives ? tx.value(QStringLiteral("receiver_amount")) : QVariant(0),
                        sends ? tx.value(QStringLiteral("sender_amount")) : QVariant(0));
    }
    const auto &currencies = LedgerBalanceRule::currencies();
    for (int i = 0; i < int(currencies.size()); ++i) {
        // Doubles leave dust behind: 0.1 + 0.2 - 0.3 comes to about 5.6e-17, not 0. Without the
        // 1e-6 tolerance such a period would hold a balance entry and could never be settled. Zero
        // currencies are left out because settled() tests the map for emptiness.
        const double net = totals.net(i);
        if (std::fabs(net) > 1e-6)
            figures.balances.insert(wireName(currencies[i]), net);
    }
    return figures;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Preflight and the archive list

FakeReply FakeSyncLog::preflight(const RecordedRequest &request, const QString &clientId)
{
    const auto caller = callerOf(m_service, request);
    if (!caller)
        return FakeService::unauthorized();
    const QString wsId = caller->account.id;
    Workspace &ws = m_workspaces[wsId];
    const auto client = liveRow(ws.rowStates, rowKey(QStringLiteral("client"), clientId));
    if (!client || lifecycleState(*client) == QLatin1String("Purged"))
        return clientNotFound();
    const QString current = currentPeriodOf(clientId, *client);
    // These are the same figures applyLifecycle computes, so the preview and the later command
    // agree as long as no operation arrives in between.
    const PeriodFigures figures = figuresOf(ws.rowStates, ws.archivedLinks, clientId, current, current);
    // can_archive needs an Active client as well as a settled period, as the command itself does.
    // The revision goes out with the figures so that the device can send it back as
    // expected_revision; a change made in the meantime then ends in a conflict instead of being
    // overwritten.
    return done({{QStringLiteral("can_archive"),
                  figures.settled() && lifecycleState(*client) == QLatin1String("Active")},
                 {QStringLiteral("confirmed_transactions"), figures.confirmed},
                 {QStringLiteral("pending_transactions"), figures.pending},
                 {QStringLiteral("balances"), figures.balances},
                 {QStringLiteral("lifecycle_revision"), lifecycleRevision(*client)}});
}

// Collects archived periods and closed or purged clients in one pass over the rows. The two lists
// are independent: a closed client's archived periods are listed as well, and closing by itself
// adds no period, because the current one stays as it is.
FakeReply FakeSyncLog::archiveList(const RecordedRequest &request)
{
    const auto caller = callerOf(m_service, request);
    if (!caller)
        return FakeService::unauthorized();
    const QString wsId = caller->account.id;
    Workspace &ws = m_workspaces[wsId];
    QList<QVariantMap> periods;
    QList<QVariantMap> closed;
    for (auto it = ws.rowStates.cbegin(); it != ws.rowStates.cend(); ++it) {
        const QVariantMap &row = *it;
        if (it.key().startsWith(QLatin1String("client_account_period/"))) {
            const QString periodId = field(row, "period_id");
            // Hidden periods have the status Archived in the log like others; only this set keeps
            // them out of the list. They are the empty ones that a period restore pushed aside.
            if (field(row, "status") != QLatin1String("Archived") ||
                ws.hiddenPeriods.contains(periodId))
                continue;
            // The name is read from the client's present row, not from the time of archiving, so a
            // renamed client appears under the new name and a purged one as "Deleted client".
            const QVariantMap client =
                ws.rowStates.value(rowKey(QStringLiteral("client"), field(row, "client_id")));
            QVariantMap entry{{QStringLiteral("client_id"), row.value(QStringLiteral("client_id"))},
                              {QStringLiteral("client_name"), client.value(QStringLiteral("full_name"))},
                              {QStringLiteral("period_id"), periodId},
                              {QStringLiteral("archived_at"), row.value(QStringLiteral("archived_at"))},
                              {QStringLiteral("transaction_count"), row.value(QStringLiteral("transaction_count"))},
                              {QStringLiteral("closing_balances"), row.value(QStringLiteral("closing_balances"))},
                              {QStringLiteral("archive_reason"), row.value(QStringLiteral("archive_reason"))}};
            // Merging adds the actor's name and device. A period archived by a device's own pushed
            // operation has no bookkeeping here, so value() yields an empty map and the entry
            // simply lacks those keys.
            entry.insert(ws.actors.value(QStringLiteral("period/") + periodId));
            periods << entry;
        } else if (it.key().startsWith(QLatin1String("client/")) && isNull(row, "deleted_at")) {
            const QString state = lifecycleState(row);
            if (state != QLatin1String("Closed") && state != QLatin1String("Purged"))
                continue;
            const QString clientId = field(row, "client_id");
            QVariantMap entry{{QStringLiteral("client_id"), clientId},
                              {QStringLiteral("full_name"), row.value(QStringLiteral("full_name"))},
                              {QStringLiteral("lifecycle_state"), state},
                              {QStringLiteral("lifecycle_rev"), lifecycleRevision(row)},
                              {QStringLiteral("closed_at"), row.value(QStringLiteral("closed_at"))},
                              {QStringLiteral("closure_reason"), row.value(QStringLiteral("closure_reason"))}};
            // Counts, balances and actor as they were when the account was closed.
            entry.insert(ws.actors.value(QStringLiteral("client/") + clientId));
            closed << entry;
        }
    }
    // Compares the stamps as text, which puts them in time order only while they share one ISO
    // format and time zone. An empty stamp sorts last. The key pointer is captured by value and
    // must outlive the sort, as string literals do.
    const auto newestFirst = [](const char *key) {
        return [key](const QVariantMap &a, const QVariantMap &b) {
            return field(a, key) > field(b, key);
        };
    };
    std::sort(periods.begin(), periods.end(), newestFirst("archived_at"));
    std::sort(closed.begin(), closed.end(), newestFirst("closed_at"));
    QVariantList periodList(periods.cbegin(), periods.cend());
    QVariantList closedList(closed.cbegin(), closed.cend());
    return done({{QStringLiteral("archived_periods"), periodList},
                 {QStringLiteral("closed_clients"), closedList}});
}

// ---------------------------------------------------------------------------------------
// Archive, close, restore

namespace {

// Wraps a full row as a log operation of the service. Each call makes a fresh op_id, since push
// treats a repeated one as already applied, and the device id "service" sets it apart from
// operations the devices pushed. client_rev is taken from the payload, so callers must raise "rev"
// before calling.
QVariantMap serverOp(const QString &wsId, const QString &entity, const QString &id,
                     const QString &changeType, const QVariantMap &payload)
{
    return {{QStringLiteral("op_id"), QStringLiteral("lifecycle:") + newId()},
            {QStringLiteral("ws_id"), wsId},
            {QStringLiteral("entity"), entity},
            {QStringLiteral("entity_id"), id},
            {QStringLiteral("change_type"), changeType},
            {QStringLiteral("device_id"), QStringLiteral("service")},
            {QStringLiteral("payload"), payload},
            {QStringLiteral("client_rev"), rowRevision(payload)}};
}

} // namespace

// Shared entry of the archive, close and both restore routes: it checks the session and the two
// required fields, then leaves every decision about the client to applyLifecycle. The command id
// is trimmed, so a retry matches even with stray spaces around it.
FakeReply FakeSyncLog::lifecycle(const RecordedRequest &request, const QString &clientId,
                                 const QString &action, const QString &periodId)
{
    const auto caller = callerOf(m_service, request);
    if (!caller)
        return FakeService::unauthorized();
    const QVariantMap body = request.jsonObject();
    const QString commandId = text(body.value(QStringLiteral("command_id"))).trimmed();
    const auto expected = ValueReaders::parseInt(body.value(QStringLiteral("expected_revision")));
    if (commandId.isEmpty() || !expected)
        return refusal(400, QStringLiteral("VALIDATION_ERROR"),
                       QStringLiteral("command_id and expected_revision are required"));
    return applyLifecycle(*caller, clientId, action, periodId, commandId, *expected,
                          text(body.value(QStringLiteral("reason"))));
}

QVariantMap FakeSyncLog::changeLifecycle(const QString &wsId, const QString &clientId,
                                         const QString &action, const QString &reason,
                                         const QString &periodId)
{
    const auto account = m_service.account(wsId);
    if (!account)
        return {};
    // value() is used instead of operator[] so that reading does not create a workspace. For an
    // unknown client the row is empty and the revision reads as 1; applyLifecycle then answers not
    // found.
    const QVariantMap client =
        m_workspaces.value(wsId).rowStates.value(rowKey(QStringLiteral("client"), clientId));
    // The current revision and a new command id are filled in, so neither the conflict check nor
    // the replay check can stop the change. All other rules still apply, and a refusal comes back
    // as a decoded body with success=false, which set-up code needs to check for.
    const FakeReply reply = applyLifecycle(Actor{*account, {}, QStringLiteral("Office PC")},
                                           clientId, action, periodId, newId(),
                                           lifecycleRevision(client), reason);
    return JsonCodec::decodeObject(reply.body);
}

// All refusals come before the first record() call, so a refused command leaves the log and the
// bookkeeping untouched. The order of checks is replay, client, revision, state, settlement,
// period; the earliest failing one decides the code the device sees. Accepted changes record the
// period rows first and the client row last, so a replay knows the period before the client points
// to it.
FakeReply FakeSyncLog::applyLifecycle(const Actor &actor, const QString &clientId,
                                      const QString &action, const QString &periodId,
                                      const QString &commandId, qlonglong expectedRevision,
                                      const QString &reasonText)
{
    const QString wsId = actor.account.id;
    Workspace &ws = m_workspaces[wsId];
    // A command sent again after a lost answer is answered again, not applied twice.
    if (ws.commands.contains(commandId))
        return done(ws.commands.value(commandId));

    const auto clientRow = liveRow(ws.rowStates, rowKey(QStringLiteral("client"), clientId));
    if (!clientRow || lifecycleState(*clientRow) == QLatin1String("Purged"))
        return clientNotFound();
    QVariantMap client = *clientRow;
    const qlonglong revision = lifecycleRevision(client);
    // Any mismatch is refused, a higher number as well as a lower one. Two devices that both read
    // revision 3 can both send a change, but the first makes it 4 and the second gets the
    // conflict.
    if (expectedRevision != revision)
        return refusal(409, QStringLiteral("LIFECYCLE_REVISION_CONFLICT"),
                       QStringLiteral("The client changed in the meantime; reload and try again."));
    const QString state = lifecycleState(client);
    const QString reason = reasonText.trimmed();
    const QString now = IsoDateTime::nowStamp();
    const QString current = currentPeriodOf(clientId, client);
    // Computed once, before anything changes. archiveCurrent and the close branch use these values
    // later, when the client's rows may already have been modified.
    const PeriodFigures figures = figuresOf(ws.rowStates, ws.archivedLinks, clientId, current, current);
    const QVariantMap actorNames = actorOf(actor.account, actor.deviceName);

    const bool archives = action == QLatin1String("archive-period");
    const bool closes = action == QLatin1String("close");
    // Restoring a period also needs an Active client, since it swaps the current period. A closed
    // account has to be restored first.
    if ((archives || closes || action == QLatin1String("restore-period")) &&
        state != QLatin1String("Active"))
        return refusal(409, QStringLiteral("CLIENT_NOT_ACTIVE"),
                       QStringLiteral("The client account is not active."));
    // Restoring a period is not held to this: the period it replaces may be set aside with open
    // balances or pending transactions, which then stay with it.
    if ((archives || closes) && !figures.settled())
        return refusal(409, QStringLiteral("CLIENT_NOT_SETTLED"),
                       QStringLiteral("Every balance must be zero and no transaction pending."));
    if (action == QLatin1String("restore") && state != QLatin1String("Closed"))
        return refusal(409, QStringLiteral("CLIENT_NOT_CLOSED"),
                       QStringLiteral("The client account is not closed."));
    std::optional<QVariantMap> restored;
    if (action == QLatin1String("restore-period")) {
        // The period must exist, belong to this client and be Archived and listed. Checking
        // client_id matters because the period id comes from the path and could name another
        // client's period. The current period fails the status check.
        restored = ws.rowStates.value(rowKey(QStringLiteral("client_account_period"), periodId));
        if (restored->isEmpty() || field(*restored, "client_id") != clientId ||
            field(*restored, "status") != QLatin1String("Archived") ||
            ws.hiddenPeriods.contains(periodId))
            return refusal(404, QStringLiteral("PERIOD_NOT_FOUND"),
                           QStringLiteral("Archived period not found"));
    }

    // The client's current period set aside with its figures; a period the server has no row
    // of yet is the initial one every device makes with the client.
    const auto archiveCurrent = [&](const QVariant &archiveReason) {
        // The stored row is the starting point, so fields that are not set below survive the
        // update. The lambda reads client and figures by reference and must run before
        // current_period_id is replaced.
        QVariantMap period = ws.rowStates.value(rowKey(QStringLiteral("client_account_period"), current));
        if (period.isEmpty()) {
            const QVariant opened = client.value(QStringLiteral("created_at"));
            // The made-up row starts at revision 1, the same as a new period below, and the
            // increment further down writes it at 2. The archived version is thus newer than an
            // initial row a device holds at 1.
            period = {{QStringLiteral("period_id"), current},
                      {QStringLiteral("client_id"), clientId},
                      {QStringLiteral("opened_at"), opened},
                      {QStringLiteral("created_at"), opened},
                      {QStringLiteral("rev"), 1}};
        }
        period.insert(QStringLiteral("ws_id"), wsId);
        period.insert(QStringLiteral("status"), QStringLiteral("Archived"));
        period.insert(QStringLiteral("archived_at"), now);
        period.insert(QStringLiteral("archive_reason"), archiveReason);
        period.insert(QStringLiteral("closing_balances"), figures.balances);
        period.insert(QStringLiteral("transaction_count"), figures.liveCount);
        period.insert(QStringLiteral("actor_id"), actor.account.id);
        period.insert(QStringLiteral("actor_device_id"), actor.deviceId);
        period.insert(QStringLiteral("updated_at"), now);
        period.insert(QStringLiteral("rev"), rowRevision(period) + 1);
        record(ws, serverOp(wsId, QStringLiteral("client_account_period"), current,
                            QStringLiteral("update"), period));
        // Until now these transactions belonged to the period only by default. Without explicit
        // links they would count toward whichever period becomes current next, and the new period
        // would open with the old balances.
        for (const QString &txId : figures.txIds)
            ws.archivedLinks.insert(txId + QLatin1Char('|') + clientId, current);
        ws.actors.insert(QStringLiteral("period/") + current, actorNames);
    };

    if (archives) {
        // An empty reason is stored as null, not as an empty string, and the same goes for the
        // closure reason.
        archiveCurrent(reason.isEmpty() ? QVariant() : QVariant(reason));
        // A random suffix makes the id unique among the client's periods, as in
        // "period:c7:<uuid>". The new period starts with no transactions because archiveCurrent
        // has just linked all the existing ones to the old one.
        const QString fresh = QStringLiteral("period:%1:%2").arg(clientId, newId());
        record(ws, serverOp(wsId, QStringLiteral("client_account_period"), fresh,
                            QStringLiteral("create"),
                            {{QStringLiteral("period_id"), fresh},
                             {QStringLiteral("ws_id"), wsId},
                             {QStringLiteral("client_id"), clientId},
                             {QStringLiteral("status"), QStringLiteral("Active")},
                             {QStringLiteral("opened_at"), now},
                             {QStringLiteral("closing_balances"), QVariantMap()},
                             {QStringLiteral("transaction_count"), 0},
                             {QStringLiteral("rev"), 1},
                             {QStringLiteral("actor_id"), actor.account.id},
                             {QStringLiteral("actor_device_id"), actor.deviceId},
                             {QStringLiteral("created_at"), now},
                             {QStringLiteral("updated_at"), now}}));
        client.insert(QStringLiteral("current_period_id"), fresh);
    } else if (closes) {
        // Closing leaves the period and its links alone. A later restore therefore only has to
        // flip the state, and the client carries on in the same period with the same transactions.
        client.insert(QStringLiteral("lifecycle_state"), QStringLiteral("Closed"));
        client.insert(QStringLiteral("closed_at"), now);
        client.insert(QStringLiteral("closure_reason"), reason.isEmpty() ? QVariant() : QVariant(reason));
        // The count and balances are kept beside the actor's names, since the client row has no
        // place for them. The entry is overwritten by the next closure and stays after a restore,
        // which does no harm because archiveList reads it only for closed and purged clients.
        QVariantMap closing = actorNames;
        closing.insert(QStringLiteral("transaction_count"), figures.liveCount);
        closing.insert(QStringLiteral("closing_balances"), figures.balances);
        ws.actors.insert(QStringLiteral("client/") + clientId, closing);
    } else if (action == QLatin1String("restore")) {
        // closed_at and closure_reason stay on the row as they were. Code that wants to know
        // whether an account is closed has to look at the state, not at these fields.
        client.insert(QStringLiteral("lifecycle_state"), QStringLiteral("Active"));
        client.insert(QStringLiteral("restored_at"), now);
    } else {
        // The restored period becomes the current one again. The period it replaces is set
        // aside like an archive, and left out of the archive list when it holds nothing.
        archiveCurrent(QVariant());
        // liveCount includes voided transactions, so a period with only voided ones still shows up
        // in the archive. Only a period with no undeleted transaction at all is hidden, and
        // PERIOD_NOT_FOUND is the answer to a later attempt to restore it.
        if (figures.liveCount == 0)
            ws.hiddenPeriods.insert(current);
        QVariantMap period = *restored;
        period.insert(QStringLiteral("status"), QStringLiteral("Active"));
        period.insert(QStringLiteral("restored_at"), now);
        period.insert(QStringLiteral("updated_at"), now);
        period.insert(QStringLiteral("rev"), rowRevision(period) + 1);
        record(ws, serverOp(wsId, QStringLiteral("client_account_period"), periodId,
                            QStringLiteral("update"), period));
        // Dropping the links returns the transactions to the default, which is periodId once the
        // client row names it. Restoring p1 while p2 is current turns {"t1|c": p1} into {"t9|c":
        // p2}: t9 was linked by archiveCurrent and t1 is unlisted again. erase() yields the next
        // iterator, so only the other branch may advance.
        for (auto it = ws.archivedLinks.begin(); it != ws.archivedLinks.end();) {
            if (*it == periodId)
                it = ws.archivedLinks.erase(it);
            else
                ++it;
        }
        // The period is no longer archived, so its record of who archived it goes. Archiving it
        // again writes a new one.
        ws.actors.remove(QStringLiteral("period/") + periodId);
        client.insert(QStringLiteral("current_period_id"), periodId);
    }

    client.insert(QStringLiteral("ws_id"), wsId);
    // The two counters move together here but differ in meaning: lifecycle_rev guards lifecycle
    // commands, rev orders versions of the row. Closing a client at lifecycle_rev 1 and rev 5
    // writes 2 and 6.
    client.insert(QStringLiteral("lifecycle_rev"), revision + 1);
    client.insert(QStringLiteral("rev"), rowRevision(client) + 1);
    client.insert(QStringLiteral("updated_at"), now);
    record(ws, serverOp(wsId, QStringLiteral("client"), clientId, QStringLiteral("update"), client));

    const QVariantMap data{{QStringLiteral("client_id"), clientId},
                           {QStringLiteral("lifecycle_state"), lifecycleState(client)},
                           {QStringLiteral("lifecycle_revision"), revision + 1},
                           {QStringLiteral("current_period_id"), client.value(QStringLiteral("current_period_id"))}};
    // Only accepted commands are remembered. A refused one can be sent again with the same id and
    // is judged afresh, for instance after the balances have been settled.
    ws.commands.insert(commandId, data);
    return done(data);
}

// ---------------------------------------------------------------------------------------
// Password reset

FakeReply FakeSyncLog::resetPassword(const RecordedRequest &request, const QString &clientId)
{
    const auto caller = callerOf(m_service, request);
    if (!caller)
        return FakeService::unauthorized();
    const QString wsId = caller->account.id;
    Workspace &ws = m_workspaces[wsId];
    const auto client = liveRow(ws.rowStates, rowKey(QStringLiteral("client"), clientId));
    const auto account = m_service.account(clientId);
    // A client may have a sign-in account in the service without a live row in the log, so either
    // one is enough. The account counts only if it is a client account tied to this accountant;
    // otherwise any account id could be passed in the path.
    const bool ownAccount = account && account->kind == QLatin1String("client") &&
                            account->accountantId == wsId;
    if ((!client && !ownAccount) ||
        (client && lifecycleState(*client) == QLatin1String("Purged")))
        return clientNotFound();
    if (client && lifecycleState(*client) == QLatin1String("Closed"))
        return refusal(409, QStringLiteral("CLIENT_ACCOUNT_CLOSED"),
                       QStringLiteral("The client account is closed."));

    const QVariantMap body = request.jsonObject();
    QString password;
    // Random generation needs a real JSON true. A string such as "true" or the number 1 falls
    // through to new_password and has to pass the length check there.
    if (body.value(QStringLiteral("use_random_password")).typeId() == QMetaType::Bool &&
        body.value(QStringLiteral("use_random_password")).toBool()) {
        password = randomText(10);
    } else {
        // Trimmed before it is measured, so six spaces do not pass, and the trimmed form is what
        // gets stored and returned.
        password = text(body.value(QStringLiteral("new_password"))).trimmed();
        if (password.size() < 6)
            return refusal(400, QStringLiteral("VALIDATION_ERROR"),
                           QStringLiteral("The password must contain at least 6 characters."));
    }
    // The account's existing login wins over the username in the ledger row. value_or covers the
    // case without a row, although the login is then taken from the account anyway.
    const QString login = ownAccount ? account->login : field(client.value_or(QVariantMap()), "username");
    m_service.setClientPassword(clientId, wsId, login, password);
    // The password goes back in the answer in both cases. For a random one this is how the
    // accountant learns it.
    return done({{QStringLiteral("new_password"), password}},
                QStringLiteral("Client password reset"));
}

void FakeService::setClientPassword(const QString &clientId, const QString &accountantId,
                                    const QString &login, const QString &password)
{
    // An existing account gets only the new password; its login, accountant and record stay as
    // they are, and the other arguments are ignored. Callers must therefore have checked that
    // clientId is a client of theirs, since nothing is compared here.
    if (FakeAccount *a = accountRef(clientId)) {
        a->password = password;
        return;
    }
    FakeAccount a;
    a.id = clientId;
    a.kind = QStringLiteral("client");
    a.login = login;
    a.password = password;
    a.accountantId = accountantId;
    // The record repeats the id, login and accountant so that code reading the record finds the
    // same values as code reading the account's own fields.
    a.record = {{QStringLiteral("id"), clientId},
                {QStringLiteral("username"), login},
                {QStringLiteral("accountant_id"), accountantId}};
    m_accounts.append(a);
}

// ---------------------------------------------------------------------------------------
// Permanent deletion

FakeReply FakeSyncLog::purgeGrant(const RecordedRequest &request, const QString &clientId)
{
    const auto caller = callerOf(m_service, request);
    if (!caller)
        return FakeService::unauthorized();
    const QString wsId = caller->account.id;
    Workspace &ws = m_workspaces[wsId];
    const auto client = liveRow(ws.rowStates, rowKey(QStringLiteral("client"), clientId));
    if (!client || lifecycleState(*client) == QLatin1String("Purged"))
        return clientNotFound();
    const QVariantMap body = request.jsonObject();
    // The signed-in session is not enough: the accountant's password is asked for again. It is
    // compared exactly as sent, without trimming, unlike the code and the name below.
    if (text(body.value(QStringLiteral("password"))) != caller->account.password)
        return refusal(403, QStringLiteral("INVALID_PASSWORD"),
                       QStringLiteral("Incorrect account password"));
    // The second factor of the account: a permanent deletion is not allowed without one.
    const QString code = text(body.value(QStringLiteral("two_factor_token"))).trimmed();
    const FakeAccount &a = caller->account;
    if (a.twoFactorCode.isEmpty() && a.twoFactorSecret.isEmpty())
        return refusal(403, QStringLiteral("TWO_FACTOR_REQUIRED"),
                       QStringLiteral("Turn on two-step sign-in before deleting a client permanently."));
    // Three kinds of code are accepted: a fixed one, a time-based one checked against the app's
    // Clock, so a test that sets the clock controls it, and a backup code. The last two require a
    // secret on the account.
    const bool byFixedCode = !a.twoFactorCode.isEmpty() && a.twoFactorCode.trimmed() == code;
    const bool byKey = !a.twoFactorSecret.isEmpty() &&
                       Totp::verify(a.twoFactorSecret, code, Clock::instance().nowUtc());
    const bool byBackup = !a.twoFactorSecret.isEmpty() && a.backupCodes.contains(code);
    if (code.isEmpty() || !(byFixedCode || byKey || byBackup))
        return refusal(403, QStringLiteral("INVALID_2FA_CODE"),
                       QStringLiteral("Invalid two-factor code"));
    // The typed name is matched with case, and only outer spaces are forgiven. The comparison uses
    // the name in the server's row, so a rename not yet pushed by a device does not count.
    if (text(body.value(QStringLiteral("client_name_confirmation"))).trimmed() !=
        field(*client, "full_name").trimmed())
        return refusal(400, QStringLiteral("CLIENT_NAME_MISMATCH"),
                       QStringLiteral("The typed name does not match the client's name."));
    const auto expected = ValueReaders::parseInt(body.value(QStringLiteral("expected_revision")));
    if (!expected || *expected != lifecycleRevision(*client))
        return refusal(409, QStringLiteral("LIFECYCLE_REVISION_CONFLICT"),
                       QStringLiteral("The client changed in the meantime; reload and try again."));
    if (lifecycleState(*client) != QLatin1String("Closed"))
        return refusal(409, QStringLiteral("CLIENT_NOT_CLOSED"),
                       QStringLiteral("Only a closed client account can be deleted."));
    // A backup code is used up only when it was the one thing that matched, and only here, after
    // every other check has passed. A wrong name or stale revision therefore does not cost the
    // accountant a code.
    if (byBackup && !byFixedCode && !byKey) {
        FakeAccount spent = a;
        spent.backupCodes.removeAll(code);
        m_service.enableTwoFactor(a.id, a.twoFactorSecret, spent.backupCodes);
    }
    const QString grant = randomText(40);
    // The grant ties together workspace, client and lifecycle revision. Any lifecycle change
    // before the purge, such as a restore, raises the revision and makes the grant useless even
    // within its 300 seconds.
    const QDateTime expires = Clock::instance().nowUtc().addSecs(300);
    m_purgeGrants.insert(grant, PurgeGrant{wsId, clientId, *expected, expires});
    return done({{QStringLiteral("purge_grant"), grant},
                 {QStringLiteral("expires_at"), IsoDateTime::toUtcStamp(expires)}});
}

FakeReply FakeSyncLog::purge(const RecordedRequest &request, const QString &clientId)
{
    const auto caller = callerOf(m_service, request);
    if (!caller)
        return FakeService::unauthorized();
    const QString wsId = caller->account.id;
    Workspace &ws = m_workspaces[wsId];
    const QVariantMap body = request.jsonObject();
    const QString commandId = text(body.value(QStringLiteral("command_id"))).trimmed();
    // This must come before the grant is looked at: the first attempt consumed it, so a retry
    // after a lost answer would otherwise be refused although the purge went through.
    if (!commandId.isEmpty() && ws.commands.contains(commandId))
        return done(ws.commands.value(commandId));
    // A grant is good once, for this workspace, client and revision, for five minutes.
    const PurgeGrant grant = m_purgeGrants.take(text(body.value(QStringLiteral("purge_grant"))));
    const auto expected = ValueReaders::parseInt(body.value(QStringLiteral("expected_revision")));
    // The caller's workspace is compared too, so a grant works only for the accountant who got it.
    // The expiry moment itself still counts as valid: at exactly 300 seconds the purge is
    // accepted.
    if (grant.wsId != wsId || grant.clientId != clientId || !expected ||
        *expected != grant.revision || Clock::instance().nowUtc() > grant.expiresAt)
        return refusal(403, QStringLiteral("PURGE_GRANT_INVALID"),
                       QStringLiteral("The deletion grant is missing, used or expired."));
    if (commandId.isEmpty())
        return refusal(400, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("command_id is required"));
    const auto clientRow = liveRow(ws.rowStates, rowKey(QStringLiteral("client"), clientId));
    if (!clientRow || lifecycleState(*clientRow) != QLatin1String("Closed"))
        return clientNotFound();
    // The grant proves which revision was confirmed, not that the client is still at it, so the
    // present row is compared once more.
    if (lifecycleRevision(*clientRow) != *expected)
        return refusal(409, QStringLiteral("LIFECYCLE_REVISION_CONFLICT"),
                       QStringLiteral("The client changed in the meantime; reload and try again."));

    // The identity and sign-in data go; the financial rows stay for audit.
    QVariantMap client = *clientRow;
    const QString now = IsoDateTime::nowStamp();
    client.insert(QStringLiteral("ws_id"), wsId);
    client.insert(QStringLiteral("lifecycle_state"), QStringLiteral("Purged"));
    client.insert(QStringLiteral("purged_at"), now);
    client.insert(QStringLiteral("full_name"), QStringLiteral("Deleted client"));
    // These keys stay in the row with a null value, so the update tells the devices explicitly to
    // blank them. The row itself is not marked deleted, which keeps it available to archiveList.
    for (const char *key : {"father_name", "national_id", "phone_number", "username", "address"})
        client.insert(QLatin1String(key), QVariant());
    client.remove(QStringLiteral("password_hash"));
    client.insert(QStringLiteral("lifecycle_rev"), *expected + 1);
    client.insert(QStringLiteral("rev"), rowRevision(client) + 1);
    client.insert(QStringLiteral("updated_at"), now);
    record(ws, serverOp(wsId, QStringLiteral("client"), clientId, QStringLiteral("update"), client));
    // A random password that is returned to nobody locks the old sign-in out. The account is
    // looked up first because setClientPassword would create one for a client that never had any.
    if (const auto account = m_service.account(clientId);
        account && account->kind == QLatin1String("client"))
        m_service.setClientPassword(clientId, wsId, account->login, randomText(40));

    const QVariantMap data{{QStringLiteral("client_id"), clientId},
                           {QStringLiteral("lifecycle_state"), QStringLiteral("Purged")},
                           {QStringLiteral("lifecycle_revision"), *expected + 1}};
    // Kept in the same table as the lifecycle commands, so command ids have to be unique across
    // both within a workspace.
    ws.commands.insert(commandId, data);
    return done(data);
}

// ---------------------------------------------------------------------------------------
// State across runs

QVariant FakeSyncLog::saveState() const
{
    // Revisions, encoded entries and row states are not written, because restoreState gets them by
    // recording the operations again. What is written besides the log is the bookkeeping that the
    // operations do not carry.
    QVariantMap workspaces;
    for (auto it = m_workspaces.cbegin(); it != m_workspaces.cend(); ++it) {
        QVariantList log;
        for (const Entry &entry : it->log)
            log << entry.op;
        QVariantMap acks;
        for (auto a = it->acks.cbegin(); a != it->acks.cend(); ++a)
            acks.insert(a.key(), a.value());
        QVariantMap links;
        for (auto l = it->archivedLinks.cbegin(); l != it->archivedLinks.cend(); ++l)
            links.insert(l.key(), l.value());
        QVariantMap actors;
        for (auto a = it->actors.cbegin(); a != it->actors.cend(); ++a)
            actors.insert(a.key(), a.value());
        QVariantMap commands;
        for (auto c = it->commands.cbegin(); c != it->commands.cend(); ++c)
            commands.insert(c.key(), c.value());
        workspaces.insert(it.key(),
                          QVariantMap{{QStringLiteral("log"), log},
                                      {QStringLiteral("acks"), acks},
                                      {QStringLiteral("archived_links"), links},
                                      {QStringLiteral("actors"), actors},
                                      {QStringLiteral("hidden_periods"), QStringList(it->hiddenPeriods.cbegin(), it->hiddenPeriods.cend())},
                                      {QStringLiteral("commands"), commands}});
    }
    return workspaces;
}

void FakeSyncLog::restoreState(const QVariant &state)
{
    // The saved state replaces everything, it is not merged. Outstanding grants go as well, since
    // they refer to clients of the state being dropped.
    m_workspaces.clear();
    m_purgeGrants.clear();
    const QVariantMap workspaces = state.toMap();
    for (auto it = workspaces.cbegin(); it != workspaces.cend(); ++it) {
        const QVariantMap saved = it->toMap();
        Workspace &ws = m_workspaces[it.key()];
        // Recording the log again rebuilds the revisions and row states in the same order.
        for (const QVariant &op : saved.value(QStringLiteral("log")).toList())
            record(ws, op.toMap());
        const QVariantMap acks = saved.value(QStringLiteral("acks")).toMap();
        // Numbers that have been through JSON may come back as doubles, hence the explicit
        // conversion to qlonglong.
        for (auto a = acks.cbegin(); a != acks.cend(); ++a)
            ws.acks.insert(a.key(), a->toLongLong());
        const QVariantMap links = saved.value(QStringLiteral("archived_links")).toMap();
        for (auto l = links.cbegin(); l != links.cend(); ++l)
            ws.archivedLinks.insert(l.key(), l->toString());
        const QVariantMap actors = saved.value(QStringLiteral("actors")).toMap();
        for (auto a = actors.cbegin(); a != actors.cend(); ++a)
            ws.actors.insert(a.key(), a->toMap());
        for (const QString &id : saved.value(QStringLiteral("hidden_periods")).toStringList())
            ws.hiddenPeriods.insert(id);
        const QVariantMap commands = saved.value(QStringLiteral("commands")).toMap();
        // Restoring the answers keeps retries working across a restart: a command accepted before
        // it is still answered from here and not applied a second time.
        for (auto c = commands.cbegin(); c != commands.cend(); ++c)
            ws.commands.insert(c.key(), c->toMap());
    }
}
