// The accountant's activity log and device list in the test service: log pages with an
// "event_type" filter, the log's statistics and event types, and the device list with its
// allowance ("max_devices", "approved_count"), approval, renaming and removal. Every call
// needs the accountant's own token and touches only that accountant's rows.
#include "support/fake_service.h"

#include "platform/clock.h"

#include <QSet>

#include <algorithm>

namespace {

// Keys of the JSON envelope shared by the two reply builders here: refusal sends "success" false
// with a "message", and the ok lambda further down sends "success" true with "data" and sometimes
// a "message".
const QString kSuccess = QStringLiteral("success");
const QString kMessage = QStringLiteral("message");
const QString kData = QStringLiteral("data");

// Times go out in UTC with milliseconds. An unset time becomes an empty string, which the restore
// code parses back into an invalid QDateTime, so "not set" survives a save and a restore.
QString stamp(const QDateTime &t)
{
    return t.isValid() ? t.toUTC().toString(Qt::ISODateWithMs) : QString();
}

// The HTTP status and the "success" flag are set together, so a client may check either. "code" is
// left out of the body when empty; it is there for refusals a client has to tell apart, such as
// the device limit.
FakeReply refusal(const QString &message, int status, const QString &code = {})
{
    QVariantMap body{{kSuccess, false}, {kMessage, message}};
    if (!code.isEmpty())
        body.insert(QStringLiteral("code"), code);
    return FakeReply::json(body, status);
}

// Display names of the event types the service knows.
QString eventTypeName(const QString &code)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("login"), QStringLiteral("Sign-in")},
        {QStringLiteral("logout"), QStringLiteral("Sign-out")},
        {QStringLiteral("failed_login"), QStringLiteral("Failed sign-in")},
        {QStringLiteral("profile_update"), QStringLiteral("Profile update")},
        {QStringLiteral("password_change"), QStringLiteral("Password change")},
        {QStringLiteral("2fa_setup"), QStringLiteral("Two-factor set-up")},
        {QStringLiteral("2fa_disable"), QStringLiteral("Two-factor switched off")},
        {QStringLiteral("backup_code_used"), QStringLiteral("Backup code used")},
    };
    // A code missing from the table is its own display name: "login" gives "Sign-in", while an
    // unlisted "export" gives "export".
    return names.value(code, code);
}

// Used both for the answers and for the saved state, so a key renamed here must also be renamed in
// the restore function of the "devices" part. The owner is not included; the save function adds
// "account_id" itself.
QVariantMap deviceJson(const FakeDevice &d)
{
    QVariantMap row{{QStringLiteral("id"), d.id},
                    {QStringLiteral("device_id"), d.deviceId},
                    {QStringLiteral("device_name"), d.deviceName},
                    {QStringLiteral("is_approved"), d.approved},
                    {QStringLiteral("created_at"), stamp(d.createdAt)}};
    // A pending row has no "approved_at" key at all, rather than an empty one.
    if (d.approved)
        row.insert(QStringLiteral("approved_at"), stamp(d.approvedAt));
    if (d.lastSeenAt.isValid())
        row.insert(QStringLiteral("last_seen_at"), stamp(d.lastSeenAt));
    return row;
}

// Reads a paging parameter. An absent one arrives as empty text, which fails to parse and gives
// the fallback; so do "abc", "0", "-3" and a number too large for int. Callers can therefore
// divide by the result.
int positive(const QString &text, int fallback)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n > 0 ? n : fallback;
}

} // namespace

// Takes the entry by value, so the filled-in fields do not reach the caller's map. A given "id" or
// "created_at" is kept as it is, and a given id uses up no number of the counter.
void FakeService::addAuditEntry(const QString &accountId, QVariantMap entry)
{
    if (!entry.contains(QStringLiteral("id")))
        entry.insert(QStringLiteral("id"), QStringLiteral("log-%1").arg(m_nextId++));
    if (!entry.contains(QStringLiteral("created_at")))
        entry.insert(QStringLiteral("created_at"), stamp(Clock::instance().nowUtc()));
    // Newest first means last added first: the list is not sorted by "created_at", so a test that
    // supplies its own times must add the entries oldest first. The paging relies on this order.
    m_auditLogs[accountId].prepend(entry);
}

QVariantList FakeService::auditEntries(const QString &accountId) const
{
    // value() answers an empty list for an account with no log, without creating an entry for it
    // as operator[] would.
    return m_auditLogs.value(accountId);
}

// Appends a row without looking for an existing one with the same device id and without checking
// the allowance, so a test can set up a list that is already full. Answers the row's own id
// ("dev-7"), which the approve, rename and remove routes take; the device id is a separate value.
QString FakeService::addDevice(const QString &accountId, const QString &deviceId,
                               const QString &name, bool approved)
{
    FakeDevice d;
    d.id = QStringLiteral("dev-%1").arg(m_nextId++);
    d.accountId = accountId;
    d.deviceId = deviceId;
    d.deviceName = name;
    d.approved = approved;
    d.createdAt = Clock::instance().nowUtc();
    // A row approved from the start carries the same time for creation and approval; a pending one
    // keeps an invalid approvedAt.
    if (approved)
        d.approvedAt = d.createdAt;
    m_devices.append(d);
    return d.id;
}

// Answers copies in the order the rows were added, pending ones included; changing them does not
// change the service.
QList<FakeDevice> FakeService::devices(const QString &accountId) const
{
    QList<FakeDevice> out;
    for (const auto &d : m_devices) {
        if (d.accountId == accountId)
            out.append(d);
    }
    return out;
}

// Approvals already given stay when the allowance drops below their number. It is compared when a
// further device is to be approved, so 0 blocks each new approval.
void FakeService::setMaxDevices(const QString &accountId, int maxDevices)
{
    m_maxDevices.insert(accountId, maxDevices);
}

// Registers the routes and the two saved-state parts. It is meant to run once per service: a
// second run would append every route again and register the state names "audit_logs" and
// "devices" twice.
void FakeService::installAccountActivityRoutes()
{
    auto add = [this](const QByteArray &method, const QString &pattern, Handler h) {
        // The pattern is stored as segments. The leading slash yields an empty first one: "/api/x"
        // becomes "", "api", "x".
        m_builtIn.append(Route{method, pattern.split(QLatin1Char('/')), std::move(h)});
    };
    // Gives a copy of the account, or nothing for a missing or inactive token or one of a client.
    // A route that changes the account must fetch the stored one with accountRef, as changes to
    // this copy are lost.
    auto accountant = [this](const RecordedRequest &r) {
        return authenticate(r, QStringLiteral("accountant"));
    };
    auto ok = [](const QVariant &data, const QString &message = {}) {
        QVariantMap body{{kSuccess, true}, {kData, data}};
        if (!message.isEmpty())
            body.insert(kMessage, message);
        return FakeReply::json(body);
    };

    // --- Activity log ---------------------------------------------------------------------

    add("GET", QStringLiteral("/api/accountant/audit-logs"),
        [this, accountant, ok](const RecordedRequest &r, const QStringList &) {
            const auto a = accountant(r);
            if (!a)
                return unauthorized();
            const QString type = r.query.queryItemValue(QStringLiteral("event_type"));
            QVariantList matching;
            for (const QVariant &e : m_auditLogs.value(a->id)) {
                // Without a filter every entry passes, also one that has no "event_type"; with a
                // filter the type must match exactly, including case.
                if (type.isEmpty() ||
                    e.toMap().value(QStringLiteral("event_type")).toString() == type)
                    matching.append(e);
            }
            const int limit = positive(r.query.queryItemValue(QStringLiteral("limit")), 20);
            const int page = positive(r.query.queryItemValue(QStringLiteral("page")), 1);
            // Counted after filtering, so the page figures describe the filtered list and not the
            // whole log.
            const int total = matching.size();
            // Division rounded up, with at least one page even for an empty log. With 45 entries
            // and a limit of 20, (45 + 19) / 20 gives 3 pages; with none, 19 / 20 gives 0, raised
            // to 1.
            const int pages = std::max(1, (total + limit - 1) / limit);
            // Pages count from 1. Page 3 with a limit of 20 starts at index 40 and, of 45 entries,
            // holds the last 5. A page past the end is an empty list, not an error.
            const QVariantList logs = matching.mid((page - 1) * limit, limit);
            return ok(QVariantMap{
                {QStringLiteral("logs"), logs},
                {QStringLiteral("pagination"),
                 QVariantMap{{QStringLiteral("current_page"), page},
                             {QStringLiteral("total_pages"), pages},
                             {QStringLiteral("total"), total},
                             {QStringLiteral("limit"), limit}}}});
        });

    add("GET", QStringLiteral("/api/accountant/audit-logs/stats"),
        [this, accountant, ok](const RecordedRequest &r, const QStringList &) {
            const auto a = accountant(r);
            if (!a)
                return unauthorized();
            // The set folds repeats: two "login" entries and one "logout" give 3 events and 2
            // types.
            QSet<QString> types;
            const QVariantList entries = m_auditLogs.value(a->id);
            for (const QVariant &e : entries)
                types.insert(e.toMap().value(QStringLiteral("event_type")).toString());
            return ok(QVariantMap{
                {QStringLiteral("stats"),
                 QVariantMap{{QStringLiteral("total_events"), entries.size()},
                             {QStringLiteral("unique_event_types"), types.size()}}}});
        });

    add("GET", QStringLiteral("/api/accountant/audit-logs/event-types"),
        [this, accountant, ok](const RecordedRequest &r, const QStringList &) {
            const auto a = accountant(r);
            if (!a)
                return unauthorized();
            // Keyed by code, so each type appears once however often it was logged. The types come
            // from this accountant's own log, not from the table of known names.
            QVariantMap types;
            for (const QVariant &e : m_auditLogs.value(a->id)) {
                const QString code = e.toMap().value(QStringLiteral("event_type")).toString();
                if (!code.isEmpty())
                    types.insert(code, eventTypeName(code));
            }
            return ok(QVariantMap{{QStringLiteral("event_types"), types}});
        });

    // --- Device list -----------------------------------------------------------------------

    auto deviceRow = [this](const QString &accountId, const QString &id) -> FakeDevice * {
        // Looks for the row under both the account and the row id, so another accountant's row is
        // answered like one that does not exist. The pointer leads into m_devices and holds only
        // until a row is added or removed.
        for (auto &d : m_devices) {
            if (d.accountId == accountId && d.id == id)
                return &d;
        }
        return nullptr;
    };
    // Counted afresh from the rows on each call, so approving or removing a device needs no
    // separate counter kept in step. Pending rows take up no place in the allowance.
    auto approvedCount = [this](const QString &accountId) {
        return static_cast<int>(std::count_if(m_devices.cbegin(), m_devices.cend(),
                                              [&](const FakeDevice &d) {
                                                  return d.accountId == accountId && d.approved;
                                              }));
    };
    auto maxDevices = [this](const QString &accountId) {
        return m_maxDevices.value(accountId, 3);
    };

    add("GET", QStringLiteral("/api/accountant/profile/devices"),
        [this, accountant, ok, approvedCount, maxDevices](const RecordedRequest &r,
                                                          const QStringList &) {
            const auto a = accountant(r);
            if (!a)
                return unauthorized();
            QVariantList rows;
            // Lists pending rows next to approved ones; "approved_count" may therefore be smaller
            // than the number of rows.
            for (const auto &d : m_devices) {
                if (d.accountId == a->id)
                    rows.append(deviceJson(d));
            }
            return ok(QVariantMap{{QStringLiteral("devices"), rows},
                                  {QStringLiteral("max_devices"), maxDevices(a->id)},
                                  {QStringLiteral("approved_count"), approvedCount(a->id)}});
        });

    add("POST", QStringLiteral("/api/accountant/profile/devices/approve-current"),
        [this, accountant, ok, approvedCount, maxDevices](const RecordedRequest &r,
                                                          const QStringList &) {
            const auto a = accountant(r);
            if (!a)
                return unauthorized();
            const QVariantMap body = r.jsonObject();
            const QString deviceId = body.value(QStringLiteral("device_id")).toString().trimmed();
            // Checked after trimming, so an identifier of nothing but spaces is refused as well.
            if (deviceId.isEmpty())
                return refusal(QStringLiteral("Device id is required"), 400);
            FakeDevice *row = nullptr;
            for (auto &d : m_devices) {
                if (d.accountId == a->id && d.deviceId == deviceId)
                    row = &d;
            }
            // Comes before the limit check so that repeating the call succeeds even when the
            // allowance is full, and the first approval time stays.
            if (row && row->approved)
                return ok(deviceJson(*row), QStringLiteral("Device already approved"));
            // Checked before a row is added, so a refused call leaves no pending row behind. With
            // an allowance of 3, two approved devices let this one in as the third; three refuse
            // it.
            if (approvedCount(a->id) >= maxDevices(a->id))
                return refusal(QStringLiteral("Device limit reached"), 409,
                               QStringLiteral("DEVICE_LIMIT_REACHED"));
            if (!row) {
                addDevice(a->id, deviceId, body.value(QStringLiteral("device_name")).toString(),
                          false);
                // addDevice appends, so the new row is the last one. The pointer has to be taken
                // after the append, which may move the rows in memory. The row is added as pending
                // and then approved by the lines below, the same ones an existing pending row goes
                // through.
                row = &m_devices.last();
            }
            row->approved = true;
            row->approvedAt = Clock::instance().nowUtc();
            return ok(deviceJson(*row), QStringLiteral("Device approved"));
        });

    add("POST", QStringLiteral("/api/accountant/profile/devices/{id}/approve"),
        [accountant, ok, deviceRow, approvedCount, maxDevices](const RecordedRequest &r,
                                                               const QStringList &captures) {
            const auto a = accountant(r);
            if (!a)
                return unauthorized();
            FakeDevice *row = deviceRow(a->id, captures.value(0));
            if (!row)
                return refusal(QStringLiteral("Device not found"), 404);
            // An already approved row skips the limit, as approving it again takes no further
            // place; it is answered with success and its old approval time.
            if (!row->approved && approvedCount(a->id) >= maxDevices(a->id))
                return refusal(QStringLiteral("Device limit reached"), 409,
                               QStringLiteral("DEVICE_LIMIT_REACHED"));
            if (!row->approved) {
                row->approved = true;
                row->approvedAt = Clock::instance().nowUtc();
            }
            return ok(deviceJson(*row), QStringLiteral("Device approved"));
        });

    add("PATCH", QStringLiteral("/api/accountant/profile/devices/{id}"),
        [accountant, ok, deviceRow](const RecordedRequest &r, const QStringList &captures) {
            const auto a = accountant(r);
            if (!a)
                return unauthorized();
            FakeDevice *row = deviceRow(a->id, captures.value(0));
            if (!row)
                return refusal(QStringLiteral("Device not found"), 404);
            // The name is stored trimmed, and a blank one is refused before the row is touched.
            // Renaming leaves the approval as it is and works for pending rows too.
            const QString name =
                r.jsonObject().value(QStringLiteral("device_name")).toString().trimmed();
            if (name.isEmpty())
                return refusal(QStringLiteral("Device name is required"), 400);
            row->deviceName = name;
            return ok(deviceJson(*row), QStringLiteral("Device renamed"));
        });

    add("DELETE", QStringLiteral("/api/accountant/profile/devices/{id}"),
        [this, accountant, ok](const RecordedRequest &r, const QStringList &captures) {
            const auto a = accountant(r);
            if (!a)
                return unauthorized();
            // Walks by index because removeAt needs the position. The loop returns right after the
            // removal, so neither the index nor the reference d is used once the list has changed.
            for (qsizetype i = 0; i < m_devices.size(); ++i) {
                const FakeDevice &d = m_devices.at(i);
                if (d.accountId != a->id || d.id != captures.value(0))
                    continue;
                // The installation that asks cannot take itself off the list.
                if (d.deviceId == QString::fromUtf8(r.header("x-accountant-device-id")))
                    return refusal(QStringLiteral("The current device cannot be removed"), 400);
                // Removing an approved row frees its place in the allowance at once, since
                // approvals are counted from the rows. Just the row goes; sessions and device
                // bindings are not changed here.
                m_devices.removeAt(i);
                return ok(QVariantMap{}, QStringLiteral("Device removed"));
            }
            return refusal(QStringLiteral("Device not found"), 404);
        });

    // --- Profile: details, password, receipt unit -------------------------------------------

    add("PUT", QStringLiteral("/api/accountant/profile"),
        [this, ok](const RecordedRequest &r, const QStringList &) {
            const auto a = authenticate(r, QStringLiteral("accountant"));
            if (!a)
                return unauthorized();
            FakeAccount *account = accountRef(a->id);
            const QVariantMap body = r.jsonObject();
            // The only fields a client can change here; any other key in the body is ignored
            // without an error. A field left out keeps its value, while one that is sent empty
            // overwrites the old value.
            for (const char *key : {"full_name", "father_name", "national_id", "shop_name", "address",
                                    "province"}) {
                const QString k = QString::fromLatin1(key);
                if (body.contains(k))
                    account->record.insert(k, body.value(k));
            }
            return ok(QVariantMap{{QStringLiteral("accountant"), account->record}},
                      QStringLiteral("Profile updated"));
        });

    add("POST", QStringLiteral("/api/accountant/change-password"),
        [this, ok](const RecordedRequest &r, const QStringList &) {
            const auto a = authenticate(r, QStringLiteral("accountant"));
            if (!a)
                return unauthorized();
            const QVariantMap body = r.jsonObject();
            // Compared with the copy taken at authentication, which still holds the old password.
            // A missing "current_password" reads as empty text and is refused unless the stored
            // password is empty too.
            if (body.value(QStringLiteral("current_password")).toString() != a->password)
                return refusal(QStringLiteral("Current password is incorrect"), 400,
                               QStringLiteral("INVALID_PASSWORD"));
            const QString next = body.value(QStringLiteral("new_password")).toString();
            // The new password is not trimmed, so spaces count towards the six characters.
            if (next.size() < 6)
                return refusal(QStringLiteral("Password too short"), 400);
            accountRef(a->id)->password = next;
            return ok(QVariantMap{}, QStringLiteral("Password changed"));
        });

    add("PUT", QStringLiteral("/api/accountant/profile/receipt-settings"),
        [this, ok](const RecordedRequest &r, const QStringList &) {
            const auto a = authenticate(r, QStringLiteral("accountant"));
            if (!a)
                return unauthorized();
            const QVariant unit = r.jsonObject().value(QStringLiteral("toman_receipt_scale"));
            // A missing or non-numeric value converts to 0 and is refused here. The text "1000"
            // passes as well, and is stored below as a number.
            if (unit.toLongLong() != 1000 && unit.toLongLong() != 1000000)
                return refusal(QStringLiteral("Unsupported unit"), 400);
            FakeAccount *account = accountRef(a->id);
            account->record.insert(QStringLiteral("toman_receipt_scale"), unit.toLongLong());
            return ok(QVariantMap{{QStringLiteral("accountant"), account->record}},
                      QStringLiteral("Receipt settings saved"));
        });

    // --- Kept across runs of the development service ---------------------------------------

    addStatePart(
        QStringLiteral("audit_logs"),
        [this] {
            QVariantMap out;
            // Each account's list is saved in its stored order, so the log is still newest first
            // after a restore.
            for (auto it = m_auditLogs.cbegin(); it != m_auditLogs.cend(); ++it)
                out.insert(it.key(), it.value());
            return QVariant(out);
        },
        [this](const QVariant &saved) {
            // A restore replaces the logs rather than adding to them; saved data without this
            // part's content leaves them empty.
            m_auditLogs.clear();
            const QVariantMap map = saved.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                m_auditLogs.insert(it.key(), it.value().toList());
        });
    addStatePart(
        QStringLiteral("devices"),
        [this] {
            QVariantList rows;
            for (const auto &d : m_devices) {
                QVariantMap row = deviceJson(d);
                // Adds the owner, which deviceJson leaves out; without it a restored row would
                // belong to no account and show up in no list.
                row.insert(QStringLiteral("account_id"), d.accountId);
                rows.append(row);
            }
            QVariantMap limits;
            for (auto it = m_maxDevices.cbegin(); it != m_maxDevices.cend(); ++it)
                limits.insert(it.key(), it.value());
            // Rows and allowances are saved under separate keys because an account can have an
            // allowance set without any device, or devices with the default allowance.
            return QVariant(QVariantMap{{QStringLiteral("rows"), rows},
                                        {QStringLiteral("max_devices"), limits}});
        },
        [this](const QVariant &saved) {
            m_devices.clear();
            m_maxDevices.clear();
            const QVariantMap map = saved.toMap();
            for (const QVariant &v : map.value(QStringLiteral("rows")).toList()) {
                const QVariantMap row = v.toMap();
                // Built field by field instead of through addDevice, which would give the row a
                // new id and a new creation time.
                FakeDevice d;
                d.id = row.value(QStringLiteral("id")).toString();
                d.accountId = row.value(QStringLiteral("account_id")).toString();
                d.deviceId = row.value(QStringLiteral("device_id")).toString();
                d.deviceName = row.value(QStringLiteral("device_name")).toString();
                d.approved = row.value(QStringLiteral("is_approved")).toBool();
                d.createdAt = QDateTime::fromString(row.value(QStringLiteral("created_at")).toString(),
                                                    Qt::ISODateWithMs);
                // A pending row was saved without this key; the empty text parses to an invalid
                // time, the same state addDevice leaves. The last-seen time below works the same
                // way.
                d.approvedAt = QDateTime::fromString(
                    row.value(QStringLiteral("approved_at")).toString(), Qt::ISODateWithMs);
                d.lastSeenAt = QDateTime::fromString(
                    row.value(QStringLiteral("last_seen_at")).toString(), Qt::ISODateWithMs);
                m_devices.append(d);
            }
            const QVariantMap limits = map.value(QStringLiteral("max_devices")).toMap();
            // Only allowances that were set explicitly are restored; the other accounts go on
            // using the default of 3.
            for (auto it = limits.cbegin(); it != limits.cend(); ++it)
                m_maxDevices.insert(it.key(), it.value().toInt());
        });
}
