/*
 * Plays the server side of synchronisation in memory, with one numbered log for each workspace. A
 * push checks its operations one at a time and appends the accepted ones; a pull streams the
 * entries after a given revision, and an acknowledgement notes how far a device has read.
 * Recording an operation also updates the latest state of its row, and that state feeds the
 * conflict checks, the lookups for tests, and the client sign-in and ledger views given to
 * FakeService as callbacks. Answers queued by a test for a path go out ahead of the log's own.
 */
#include "support/fake_sync_log.h"

#include "security/client_password_hasher.h"
#include "utils/json_codec.h"
#include "utils/value_readers.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

const QString kPush = QStringLiteral("/api/sync/push");
const QString kPull = QStringLiteral("/api/sync/pull");
const QString kAck = QStringLiteral("/api/sync/ack");
// About what a pull answer's next piece holds (a whole entry may take it over).
constexpr qsizetype kPullPieceBytes = 256 * 1024;

QVariantMap error(const QString &code, const QString &message)
{
    return QVariantMap{{QStringLiteral("success"), false},
                       {QStringLiteral("code"), code},
                       {QStringLiteral("message"), message}};
}

// Null turns into an empty string, so callers can test for a missing value with isEmpty() alone.
QString text(const QVariant &value)
{
    return ValueReaders::isNull(value) ? QString() : ValueReaders::textForm(value);
}

// What does not parse counts as 0. In push, an unreadable base_rev is therefore older than a row
// at any positive revision and ends as a conflict.
qlonglong integer(const QVariant &value)
{
    return ValueReaders::parseInt(value).value_or(0);
}

// Joins the two as "client/42". The scans below pick rows by such a prefix, slash included:
// "transaction/" does not match "transaction_group/7".
QString rowKey(const QString &entity, const QString &id)
{
    return entity + QLatin1Char('/') + id;
}

// A row is live while both deleted_at and voided_at are null; either one set takes it out of the
// lists and the uniqueness checks.
bool isLive(const QVariantMap &payload)
{
    return ValueReaders::isNull(payload.value(QStringLiteral("deleted_at"))) &&
           ValueReaders::isNull(payload.value(QStringLiteral("voided_at")));
}

} // namespace

// The callbacks hold this object's address, so they must not be called once it is gone; the
// destructor takes them back.
FakeSyncLog::FakeSyncLog(FakeService &service) : m_service(service)
{
    install();
    m_service.setClientLedger(
        {[this](const QString &userName, const QString &password) {
             return clientSignIn(userName, password);
         },
         [this](const FakeAccount &client) { return clientTransactions(client); },
         [this] { return ledgerClients(); }});
}

FakeSyncLog::~FakeSyncLog()
{
    // An empty ledger replaces the callbacks. This calls into the service, which therefore has to
    // be still alive when the log is destroyed.
    m_service.setClientLedger({});
}

// Looks through the client rows of all workspaces, skipping those deleted, voided or purged. The
// user name is trimmed and compared without regard to case, while the password is taken exactly as
// given. Nothing is returned for an empty name or password, an unknown name or a failed check.
std::optional<FakeAccount> FakeSyncLog::clientSignIn(const QString &userName,
                                                     const QString &password) const
{
    const QString wanted = userName.trimmed();
    if (wanted.isEmpty() || password.isEmpty())
        return std::nullopt;
    for (auto ws = m_workspaces.cbegin(); ws != m_workspaces.cend(); ++ws) {
        for (auto it = ws->rowStates.cbegin(); it != ws->rowStates.cend(); ++it) {
            if (!it.key().startsWith(QStringLiteral("client/")) || !isLive(*it) ||
                text(it->value(QStringLiteral("username"))).compare(wanted, Qt::CaseInsensitive) != 0 ||
                text(it->value(QStringLiteral("lifecycle_state"))) == QLatin1String("Purged"))
                continue;
            // Cuts the seven characters of "client/" off the key, so "client/42" gives "42".
            const QString id = it.key().mid(int(qstrlen("client/")));
            const QString verifier = ws->clientVerifiers.value(id);
            // The first row with the wanted name decides: with no verifier or a wrong password the
            // search ends here and does not go on to another row.
            if (verifier.isEmpty() || !ClientPasswordHasher::verify(password, verifier))
                return std::nullopt;
            FakeAccount client;
            client.id = id;
            client.kind = QStringLiteral("client");
            client.login = text(it->value(QStringLiteral("username")));
            client.accountantId = ws.key();
            client.record = {{QStringLiteral("id"), id},
                             {QStringLiteral("username"), client.login},
                             {QStringLiteral("accountant_id"), ws.key()}};
            // Only fields the row really has are copied, so a missing one is absent from the
            // record instead of null.
            for (const char *key : {"full_name", "father_name", "phone_number", "national_id", "address"}) {
                const QVariant value = it->value(QLatin1String(key));
                if (!ValueReaders::isNull(value))
                    client.record.insert(QLatin1String(key), value);
            }
            return client;
        }
    }
    return std::nullopt;
}

// Uses the same row filter as clientSignIn but asks for no verifier, so clients without a password
// are listed too. Every client listed costs a pass over all rows of its workspace for the totals.
QList<FakeAccount> FakeSyncLog::ledgerClients() const
{
    QList<FakeAccount> out;
    for (auto ws = m_workspaces.cbegin(); ws != m_workspaces.cend(); ++ws) {
        for (auto it = ws->rowStates.cbegin(); it != ws->rowStates.cend(); ++it) {
            if (!it.key().startsWith(QStringLiteral("client/")) || !isLive(*it) ||
                text(it->value(QStringLiteral("lifecycle_state"))) == QLatin1String("Purged"))
                continue;
            FakeAccount client;
            client.id = it.key().mid(int(qstrlen("client/")));
            client.kind = QStringLiteral("client");
            client.login = text(it->value(QStringLiteral("username")));
            client.accountantId = ws.key();
            client.record = {{QStringLiteral("id"), client.id},
                             {QStringLiteral("username"), client.login},
                             {QStringLiteral("accountant_id"), ws.key()}};
            for (const char *key :
                 {"full_name", "father_name", "phone_number", "national_id", "address", "created_at"}) {
                const QVariant value = it->value(QLatin1String(key));
                if (!ValueReaders::isNull(value))
                    client.record.insert(QLatin1String(key), value);
            }
            // What came in from the client (a deposit, the receiving leg) against what went out.
            qlonglong count = 0;
            double sent = 0, received = 0;
            for (auto tx = ws->rowStates.cbegin(); tx != ws->rowStates.cend(); ++tx) {
                if (!tx.key().startsWith(QStringLiteral("transaction/")) || !isLive(*tx))
                    continue;
                const bool isSender = text(tx->value(QStringLiteral("sender_id"))) == client.id;
                const bool isReceiver = text(tx->value(QStringLiteral("receiver_id"))) == client.id;
                if (!isSender && !isReceiver)
                    continue;
                ++count;
                const QString type = text(tx->value(QStringLiteral("type")));
                // The branches are exclusive, so a transaction adds to one total and to the count
                // once, even with the client on both sides. A client who is the sender of a
                // Deposit of 100 and of another type of 40, and the receiver of 25, ends with 125
                // received, 40 sent and a count of 3.
                if (isSender && type == QLatin1String("Deposit"))
                    received += tx->value(QStringLiteral("sender_amount")).toDouble();
                else if (isSender)
                    sent += tx->value(QStringLiteral("sender_amount")).toDouble();
                else
                    received += tx->value(QStringLiteral("receiver_amount")).toDouble();
            }
            client.record.insert(QStringLiteral("transaction_count"), count);
            client.record.insert(QStringLiteral("total_sent"), sent);
            client.record.insert(QStringLiteral("total_received"), received);
            out.append(client);
        }
    }
    return out;
}

// Nothing is returned when the workspace or the client's row is unknown; a known client without
// transactions gets an empty list. Callers can tell the two apart.
std::optional<QVariantList> FakeSyncLog::clientTransactions(const FakeAccount &client) const
{
    const auto ws = m_workspaces.constFind(client.accountantId);
    if (ws == m_workspaces.constEnd() ||
        !ws->rowStates.contains(rowKey(QStringLiteral("client"), client.id)))
        return std::nullopt;
    // Reads the name from the client's latest row, so a rename shows on old transactions as well.
    // An unknown id gives an empty name.
    const auto nameOf = [&ws](const QString &clientId) {
        return text(ws->rowStates.value(rowKey(QStringLiteral("client"), clientId))
                        .value(QStringLiteral("full_name")));
    };
    QList<QVariantMap> rows;
    for (auto it = ws->rowStates.cbegin(); it != ws->rowStates.cend(); ++it) {
        if (!it.key().startsWith(QStringLiteral("transaction/")) || !isLive(*it))
            continue;
        const QString sender = text(it->value(QStringLiteral("sender_id")));
        const QString receiver = text(it->value(QStringLiteral("receiver_id")));
        if (sender != client.id && receiver != client.id)
            continue;
        // A transfer is two legs, one in each client's account: a client sees his own leg
        // (the one whose sender he is), never the other client's.
        if (!text(it->value(QStringLiteral("transfer_group_id"))).isEmpty() && sender != client.id)
            continue;
        QVariantMap row;
        // The row's tx_id is handed out as "id", the name the sort below relies on for its
        // tie-break.
        row.insert(QStringLiteral("id"), it->value(QStringLiteral("tx_id")));
        for (const char *key :
             {"status", "type", "sender_id", "receiver_id", "sender_amount", "sender_currency",
              "receiver_amount", "receiver_currency", "date_time", "custom_receiver_name", "note",
              "receiver_phone_number", "commission_amount"}) {
            // The service leaves out what the row does not have, rather than sending null.
            const QVariant value = it->value(QLatin1String(key));
            if (!ValueReaders::isNull(value))
                row.insert(QLatin1String(key), value);
        }
        if (!sender.isEmpty())
            row.insert(QStringLiteral("sender_name"), nameOf(sender));
        if (!receiver.isEmpty())
            row.insert(QStringLiteral("receiver_name"), nameOf(receiver));
        rows << row;
    }
    // Newest first, as the service lists them.
    std::sort(rows.begin(), rows.end(), [](const QVariantMap &a, const QVariantMap &b) {
        const QString at = text(a.value(QStringLiteral("date_time")));
        const QString bt = text(b.value(QStringLiteral("date_time")));
        return at != bt ? at > bt : text(a.value(QStringLiteral("id"))) > text(b.value(QStringLiteral("id")));
    });
    QVariantList list;
    for (const QVariantMap &row : rows)
        list << row;
    return list;
}

// Each route asks for a scripted answer first. When there is one, the log's own handler does not
// run at all: the caller is not checked and nothing is recorded or acknowledged.
void FakeSyncLog::install()
{
    m_service.on("POST", kPush, [this](const RecordedRequest &r, const QStringList &) {
        if (auto reply = scripted(kPush))
            return *reply;
        return push(r);
    });
    m_service.on("POST", kPull, [this](const RecordedRequest &r, const QStringList &) {
        if (auto reply = scripted(kPull))
            return *reply;
        return pull(r);
    });
    m_service.on("POST", kAck, [this](const RecordedRequest &r, const QStringList &) {
        if (auto reply = scripted(kAck))
            return *reply;
        return ack(r);
    });
    installLifecycle();
}

// A pass-through of 0 makes the reply due as soon as it heads the path's queue. Replies for one
// path go out in the order they were added.
void FakeSyncLog::answerNext(const QString &path, const FakeReply &reply)
{
    m_scripted[path].append({0, reply});
}

// With answeredByTheLog at 2 and nothing queued before it, the log answers two requests on the
// path itself and the third gets the reply. Counting starts only when the entry reaches the head
// of the queue.
void FakeSyncLog::answerAfter(const QString &path, int answeredByTheLog, const FakeReply &reply)
{
    m_scripted[path].append({answeredByTheLog, reply});
}

// The rule sees each pushed operation that is well formed and returns the code to refuse it with,
// or an empty string to let it go on. An empty function removes the rule.
void FakeSyncLog::setRejection(std::function<QString(const QVariantMap &)> rule)
{
    m_rejection = std::move(rule);
}

// Looking up with value() keeps the query from creating a workspace; an unknown one reads as a
// freshly built Workspace.
qlonglong FakeSyncLog::serverRevision(const QString &wsId) const
{
    return m_workspaces.value(wsId).rev;
}

QList<FakeSyncLog::Entry> FakeSyncLog::entries(const QString &wsId) const
{
    return m_workspaces.value(wsId).log;
}

// Nothing means the device has not acknowledged yet, which differs from an acknowledged revision
// of 0.
std::optional<qlonglong> FakeSyncLog::acknowledged(const QString &wsId,
                                                   const QString &deviceId) const
{
    const Workspace ws = m_workspaces.value(wsId);
    if (!ws.acks.contains(deviceId))
        return std::nullopt;
    return ws.acks.value(deviceId);
}

// Records the operation directly, without the refusal, repeat and conflict checks of push, so the
// caller must pass a complete operation. The workspace is created on first use, and the revision
// returned is the new entry's.
qlonglong FakeSyncLog::append(const QString &wsId, const QVariantMap &op)
{
    Workspace &ws = m_workspaces[wsId];
    record(ws, op);
    return ws.rev;
}

// Gives a copy of the row's last recorded payload, deleted or voided rows included. Nothing is
// returned only when the workspace or the row is unknown.
std::optional<QVariantMap> FakeSyncLog::row(const QString &wsId, const QString &entity,
                                            const QString &id) const
{
    const auto ws = m_workspaces.constFind(wsId);
    if (ws == m_workspaces.constEnd())
        return std::nullopt;
    const auto it = ws->rowStates.constFind(rowKey(entity, id));
    if (it == ws->rowStates.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<FakeReply> FakeSyncLog::scripted(const QString &path)
{
    auto it = m_scripted.find(path);
    if (it == m_scripted.end() || it->isEmpty())
        return std::nullopt;
    // Only the head of the queue counts down. From 2 it goes to 1 and then 0 while the log
    // answers, and the third request falls through and takes the reply off the queue.
    if (it->first().passThrough > 0) {
        --it->first().passThrough;
        return std::nullopt;
    }
    return it->takeFirst().reply;
}

// A workspace carries the id of its accountant, so the two must be equal. An empty result lets the
// request go on. The handlers call this before they use m_workspaces[], so a refused request
// cannot create a workspace.
std::optional<FakeReply> FakeSyncLog::refuseCaller(const RecordedRequest &request,
                                                   const QString &wsId) const
{
    const auto account = m_service.authenticate(request);
    if (!account)
        return FakeService::unauthorized();
    if (account->kind != QLatin1String("accountant") || account->id != wsId)
        return FakeReply::json(
            error(QStringLiteral("WORKSPACE_FORBIDDEN"), QStringLiteral("Not your workspace")),
            403);
    return std::nullopt;
}

// Returns the code of the first check that fails, or an empty string when the operation may be
// recorded. The order matters: shape first, then the known entities and change types, then the
// test's own rule, and last the rules that compare with stored rows.
QString FakeSyncLog::refusalOf(const Workspace &ws, const QString &wsId,
                               const QVariant &value) const
{
    // The type is checked on the raw value, because toMap() would turn anything else into an empty
    // map and lose the difference.
    if (value.typeId() != QMetaType::QVariantMap)
        return QStringLiteral("INVALID_PAYLOAD");
    const QVariantMap op = value.toMap();
    static const QSet<QString> entities{QStringLiteral("client"),
                                        QStringLiteral("transaction"),
                                        QStringLiteral("transaction_group"),
                                        QStringLiteral("safe_entry"),
                                        QStringLiteral("safe_account"),
                                        QStringLiteral("client_account_period"),
                                        QStringLiteral("transaction_client_period"),
                                        QStringLiteral("local_notification"),
                                        QStringLiteral("app_setting")};
    static const QSet<QString> changeTypes{QStringLiteral("create"), QStringLiteral("update"),
                                           QStringLiteral("void"), QStringLiteral("restore")};
    if (text(op.value(QStringLiteral("op_id"))).isEmpty() ||
        op.value(QStringLiteral("payload")).typeId() != QMetaType::QVariantMap ||
        text(op.value(QStringLiteral("ws_id"))) != wsId ||
        text(op.value(QStringLiteral("entity_id"))).isEmpty())
        return QStringLiteral("INVALID_PAYLOAD");
    const QString entity = text(op.value(QStringLiteral("entity")));
    if (!entities.contains(entity))
        return QStringLiteral("UNKNOWN_ENTITY");
    const QString changeType = text(op.value(QStringLiteral("change_type")));
    if (!changeTypes.contains(changeType))
        return QStringLiteral("UNSUPPORTED_OPERATION");
    // Placed after the shape checks so the rule gets a usable operation, and before the built-in
    // rules so that its code wins over theirs.
    if (m_rejection) {
        const QString code = m_rejection(op);
        if (!code.isEmpty())
            return code;
    }

    const QVariantMap payload = op.value(QStringLiteral("payload")).toMap();
    if (entity == QLatin1String("client") && changeType == QLatin1String("create")) {
        const QString phone = text(payload.value(QStringLiteral("phone_number")));
        const QString id = text(op.value(QStringLiteral("entity_id")));
        if (!phone.isEmpty()) {
            for (auto it = ws.rowStates.cbegin(); it != ws.rowStates.cend(); ++it) {
                // The client's own key is left out, so creating the same client again does not
                // clash with itself. Deleted and voided clients free their number, and an empty
                // number is not compared.
                if (it.key().startsWith(QStringLiteral("client/")) &&
                    it.key() != rowKey(QStringLiteral("client"), id) && isLive(*it) &&
                    text(it->value(QStringLiteral("phone_number"))) == phone)
                    return QStringLiteral("CLIENT_PHONE_ALREADY_REGISTERED");
            }
        }
    }
    // One live opening is allowed per currency. Since push records each operation before checking
    // the next, a second opening for the same currency in one batch is refused as well.
    if (entity == QLatin1String("safe_entry") && changeType == QLatin1String("create") &&
        text(payload.value(QStringLiteral("kind"))) == QLatin1String("Opening") &&
        isLive(payload) && ws.openings.contains(text(payload.value(QStringLiteral("currency")))))
        return QStringLiteral("SAFE_OPENING_ALREADY_SET");
    return {};
}

// Appends the operation and brings everything derived from it up to date: known operation ids,
// verifiers, row revisions, row states and openings. It checks nothing itself. These must change
// together, because later pushes are judged by them.
void FakeSyncLog::record(Workspace &ws, const QVariantMap &op)
{
    const QString entity = text(op.value(QStringLiteral("entity")));
    const QVariantMap payload = op.value(QStringLiteral("payload")).toMap();
    const qlonglong clientRev = integer(op.value(QStringLiteral("client_rev")));

    Entry entry;
    // Raised before use, so each entry has a higher revision than the one before it. The search in
    // pull needs the log in this order.
    entry.rev = ++ws.rev;
    // Only these keys reach other devices; ws_id and base_rev, for example, are not kept.
    for (const QString &key :
         {QStringLiteral("op_id"), QStringLiteral("entity"), QStringLiteral("entity_id"),
          QStringLiteral("change_type"), QStringLiteral("device_id"), QStringLiteral("payload"),
          QStringLiteral("client_rev")})
        entry.op.insert(key, op.value(key));
    // Encoded once here, so pull can add up exact sizes beforehand and then send the same bytes.
    entry.wire = JsonCodec::encode(entry.op);
    ws.log.append(entry);
    ws.opIds.insert(text(op.value(QStringLiteral("op_id"))));

    const QString key = rowKey(entity, text(op.value(QStringLiteral("entity_id"))));
    // The verifier comes with the client's creation (and a new password); later rows of the
    // client do not carry it.
    if (entity == QLatin1String("client")) {
        const QString verifier = text(payload.value(QStringLiteral("password_hash"))).trimmed();
        if (!verifier.isEmpty())
            ws.clientVerifiers.insert(text(op.value(QStringLiteral("entity_id"))), verifier);
    }
    // This is the row's own revision as the client counts it, not the log's. The base_rev of a
    // later push is compared with it.
    ws.rowRevs.insert(key, clientRev);
    // The payload replaces the whole row and is not merged, so a field left out of it is gone from
    // the stored state.
    ws.rowStates.insert(key, payload);
    // The legs of a transfer are transactions of their own for later edits.
    if (entity == QLatin1String("transaction_group")) {
        for (const QVariant &leg : payload.value(QStringLiteral("transactions")).toList()) {
            const QVariantMap legRow = leg.toMap();
            const QString legKey =
                rowKey(QStringLiteral("transaction"), text(legRow.value(QStringLiteral("tx_id"))));
            // Each leg brings its own rev, which takes the place of the group's client_rev in
            // later conflict checks.
            ws.rowRevs.insert(legKey, integer(legRow.value(QStringLiteral("rev"))));
            ws.rowStates.insert(legKey, legRow);
        }
    }
    if (entity == QLatin1String("safe_entry") &&
        text(payload.value(QStringLiteral("kind"))) == QLatin1String("Opening")) {
        const QString currency = text(payload.value(QStringLiteral("currency")));
        // An opening that is voided or deleted releases its currency, and a new one may then be
        // created.
        if (isLive(payload) && op.value(QStringLiteral("change_type")) != QLatin1String("void"))
            ws.openings.insert(currency);
        else
            ws.openings.remove(currency);
    }
}

// Every operation ends in exactly one of the three lists, applied, failed or conflicts. The batch
// is not all-or-nothing: what was recorded before a refused operation stays, and the ones after it
// are still tried.
FakeReply FakeSyncLog::push(const RecordedRequest &request)
{
    const QVariantMap body = request.jsonObject();
    const QString wsId = text(body.value(QStringLiteral("ws_id")));
    if (auto refused = refuseCaller(request, wsId))
        return *refused;
    if (body.value(QStringLiteral("ops")).typeId() != QMetaType::QVariantList)
        return FakeReply::json(error(QStringLiteral("VALIDATION_ERROR"), QStringLiteral("ops")),
                               400);
    Workspace &ws = m_workspaces[wsId];

    QVariantList applied;
    QVariantList failed;
    QVariantList conflicts;
    for (const QVariant &value : body.value(QStringLiteral("ops")).toList()) {
        const QVariantMap op = value.toMap();
        const QString opId = text(op.value(QStringLiteral("op_id")));
        if (!opId.isEmpty() && ws.opIds.contains(opId)) {
            applied << opId; // a repeated push after a lost answer
            continue;
        }
        // Takes the raw value and not op, so an entry that is no map is reported as
        // INVALID_PAYLOAD, with an empty op_id.
        const QString code = refusalOf(ws, wsId, value);
        if (!code.isEmpty()) {
            failed << QVariantMap{{QStringLiteral("op_id"), opId}, {QStringLiteral("code"), code}};
            continue;
        }
        const QString key = rowKey(text(op.value(QStringLiteral("entity"))),
                                   text(op.value(QStringLiteral("entity_id"))));
        // With the row at revision 3, a base_rev of 2 is a conflict and returns the stored
        // payload, while 3 or more is recorded. A row not seen before cannot conflict.
        if (ws.rowRevs.contains(key) &&
            integer(op.value(QStringLiteral("base_rev"))) < ws.rowRevs.value(key)) {
            conflicts << QVariantMap{{QStringLiteral("op_id"), opId},
                                     {QStringLiteral("server_payload"), ws.rowStates.value(key)}};
            continue;
        }
        record(ws, op);
        applied << opId;
    }
    return FakeReply::json(QVariantMap{{QStringLiteral("server_rev"), ws.rev},
                                       {QStringLiteral("applied_ops"), applied},
                                       {QStringLiteral("failed_ops"), failed},
                                       {QStringLiteral("conflicts"), conflicts}});
}

FakeReply FakeSyncLog::pull(const RecordedRequest &request)
{
    const QVariantMap body = request.jsonObject();
    const QString wsId = text(body.value(QStringLiteral("ws_id")));
    if (auto refused = refuseCaller(request, wsId))
        return *refused;
    const qlonglong since = integer(body.value(QStringLiteral("last_server_rev")));
    const Workspace ws = m_workspaces.value(wsId);
    // Everything since the revision in one body, joined from each entry's encoding as the line
    // takes it: a new device of a busy workspace gets hundreds of megabytes, which built whole
    // (and copied and encrypted whole) would hold its first byte back for seconds. The pieces
    // read this answer's own copy of the log; entries recorded meanwhile are not in it.
    struct Pieces
    {
        QList<Entry> log;
        qsizetype next = 0;
        qsizetype first = 0;
        QByteArray head = "{\"ops\":[";
        QByteArray tail;
    };
    // Shared ownership keeps the log copy and the position alive after pull has returned, for as
    // long as the reply holds its callback.
    auto pieces = std::make_shared<Pieces>();
    pieces->log = ws.log;
    pieces->tail = "],\"server_rev\":" + QByteArray::number(ws.rev) + '}';
    // The log is in revision order.
    pieces->first = std::partition_point(pieces->log.cbegin(), pieces->log.cend(),
                                         [since](const Entry &e) { return e.rev <= since; }) -
                    pieces->log.cbegin();
    pieces->next = pieces->first;
    // The length is fixed before the first piece goes out, so it must match the pieces byte for
    // byte. Two entries add their own sizes plus one comma; any change to the joining below has to
    // be made here too.
    qint64 length = pieces->head.size() + pieces->tail.size();
    for (qsizetype i = pieces->first; i < pieces->log.size(); ++i)
        length += pieces->log.at(i).wire.size() + (i > pieces->first ? 1 : 0);
    return FakeReply::inPieces(length, [pieces]() {
        // Taking the head out leaves it empty, so it opens only the first piece.
        QByteArray piece = std::exchange(pieces->head, {});
        // The size is tested before an entry is added, so a piece grows past the limit by at most
        // its last entry and its comma.
        while (pieces->next < pieces->log.size() && piece.size() < kPullPieceBytes) {
            if (pieces->next > pieces->first)
                piece += ',';
            piece += pieces->log.at(pieces->next++).wire;
        }
        // The tail goes out with the last entry, or straight after the head when there is none. It
        // is then empty, and any further call returns an empty piece.
        if (pieces->next == pieces->log.size())
            piece += std::exchange(pieces->tail, {});
        return piece;
    });
}

// Stores the revision up to which a device has read; a later acknowledgement from the same device
// replaces the earlier one.
FakeReply FakeSyncLog::ack(const RecordedRequest &request)
{
    const QVariantMap body = request.jsonObject();
    const QString wsId = text(body.value(QStringLiteral("ws_id")));
    if (auto refused = refuseCaller(request, wsId))
        return *refused;
    const auto rev = ValueReaders::parseInt(body.value(QStringLiteral("server_rev")));
    Workspace &ws = m_workspaces[wsId];
    // With the log at 5, revisions 0 to 5 are accepted. A missing, unreadable or negative one, or
    // 6, is refused and leaves the stored value as it was.
    if (!rev || *rev < 0 || *rev > ws.rev)
        return FakeReply::json(
            error(QStringLiteral("VALIDATION_ERROR"), QStringLiteral("server_rev")), 400);
    ws.acks.insert(text(body.value(QStringLiteral("device_id"))), *rev);
    return FakeReply::json(QVariantMap{{QStringLiteral("success"), true}});
}
