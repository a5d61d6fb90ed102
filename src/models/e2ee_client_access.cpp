/*
 * Converts one enrolment record between its stored key-value form and a checked object. Reading
 * goes from the key check through the typed field readers to the constructor, which validates
 * again, so an object built directly obeys the same rules as one read from storage. Writing
 * produces the same nine keys in a fixed order, with null for absent optionals. Nothing changes
 * after construction, so the checks are made once per object.
 */
#include "models/e2ee_client_access.h"

#include "models/sync_v2_wire.h"
#include "security/e2ee_v2/e2ee_encoding.h"
#include "utils/format_exception.h"
#include "utils/value_readers.h"

#include <QRegularExpression>

#include <stdexcept>

namespace {

// The full key set that fromJson demands. A key added here must also be added to both the map and
// the order list in toJson, or the class could no longer read what it writes.
const QStringList kKeys{QStringLiteral("workspace_id"),
                        QStringLiteral("principal_id"),
                        QStringLiteral("device_id"),
                        QStringLiteral("status"),
                        QStringLiteral("updated_at"),
                        QStringLiteral("last_updated_at"),
                        QStringLiteral("last_projection_revision"),
                        QStringLiteral("sync_paused"),
                        QStringLiteral("error_code")};

} // namespace

// The single source of the status texts: the reverse lookup calls this function instead of keeping
// its own table.
QString e2eeClientEnrollmentStatusWire(E2eeClientEnrollmentStatus status)
{
    switch (status) {
    case E2eeClientEnrollmentStatus::pendingApproval:
        return QStringLiteral("pending_approval");
    case E2eeClientEnrollmentStatus::approved:
        return QStringLiteral("approved");
    case E2eeClientEnrollmentStatus::revoked:
        return QStringLiteral("revoked");
    case E2eeClientEnrollmentStatus::error:
        return QStringLiteral("error");
    }
    // Reached only by a value outside the four enumerators, such as one cast from an integer.
    return QStringLiteral("error");
}

E2eeClientEnrollmentStatus e2eeClientEnrollmentStatusFromWire(const QString &text)
{
    // Tries each status through the writing function, so the two directions cannot disagree. A new
    // status must be added to this list as well as to the switch, or it could be written but not
    // read back.
    for (auto s : {E2eeClientEnrollmentStatus::pendingApproval, E2eeClientEnrollmentStatus::approved,
                   E2eeClientEnrollmentStatus::revoked, E2eeClientEnrollmentStatus::error}) {
        if (e2eeClientEnrollmentStatusWire(s) == text)
            return s;
    }
    throw FormatException(QStringLiteral("Unknown client status."));
}

// The identifiers are checked in the initialiser list, before the body runs, so a bad identifier
// is reported ahead of a bad revision or error code. Both times are converted to UTC here, which
// toJson relies on for its stamps.
E2eeClientEnrollment::E2eeClientEnrollment(QString workspaceId, QString principalId,
                                           QString deviceId, E2eeClientEnrollmentStatus status,
                                           QDateTime updatedAt,
                                           std::optional<QDateTime> lastUpdatedAt,
                                           qint64 lastProjectionRevision, bool syncPaused,
                                           std::optional<QString> errorCode)
    : m_workspaceId(SyncV2Wire::workspaceId(workspaceId)),
      m_principalId(SyncV2Wire::uuid(principalId)), m_deviceId(SyncV2Wire::hex64(deviceId)),
      m_status(status), m_updatedAt(updatedAt.toUTC()),
      m_lastUpdatedAt(lastUpdatedAt ? std::optional<QDateTime>(lastUpdatedAt->toUTC())
                                    : std::nullopt),
      m_lastProjectionRevision(lastProjectionRevision), m_syncPaused(syncPaused),
      m_errorCode(std::move(errorCode))
{
    // Both ends are allowed: 0 and kMaxSafeInteger pass, -1 does not.
    if (m_lastProjectionRevision < 0 || m_lastProjectionRevision > SyncV2Wire::kMaxSafeInteger)
        throw std::invalid_argument(
            "Invalid argument (lastProjectionRevision): must be a safe non-negative integer");
    // One capital letter, then up to 63 capitals, digits or underscores: "E42" passes, "e42" and
    // "4E" do not. The \z anchor also refuses a trailing newline, which $ would let through. Being
    // static, the pattern is built once.
    static const QRegularExpression stableCode(QStringLiteral("\\A(?:[A-Z][A-Z0-9_]{0,63})\\z"));
    if (m_errorCode && !stableCode.match(*m_errorCode).hasMatch())
        throw std::invalid_argument("Invalid argument (errorCode): must be a stable code");
}

E2eeClientEnrollment E2eeClientEnrollment::fromJson(const QVariantMap &json)
{
    using namespace SyncV2Wire;
    // Runs before any field is read, so a record with a wrong key set fails here whatever its
    // values are.
    exactKeys(json, kKeys);
    // The identifiers go through the same checks again in the constructor, so those checks must
    // accept their own results.
    const QString ws = SyncV2Wire::workspaceId(string(json, QStringLiteral("workspace_id"), 128));
    const QString principal = uuid(string(json, QStringLiteral("principal_id"), 36));
    const QString device = hex64(string(json, QStringLiteral("device_id"), 64));
    // The limit of 16 is exactly the length of "pending_approval", the longest status; a longer
    // one would need a larger limit.
    const E2eeClientEnrollmentStatus status =
        e2eeClientEnrollmentStatusFromWire(string(json, QStringLiteral("status"), 16));
    const QDateTime updated = timestamp(json, QStringLiteral("updated_at"));
    const std::optional<QDateTime> lastUpdated =
        optionalTimestamp(json, QStringLiteral("last_updated_at"));
    const qint64 revision = integer(json, QStringLiteral("last_projection_revision"));
    const bool paused = boolean(json, QStringLiteral("sync_paused"));
    std::optional<QString> errorCode;
    // Null means no error code. An empty text is not the same thing: the constructor's pattern
    // needs at least one character.
    if (!ValueReaders::isNull(json.value(QStringLiteral("error_code"))))
        errorCode = string(json, QStringLiteral("error_code"), 64);
    return E2eeClientEnrollment(ws, principal, device, status, updated, lastUpdated, revision,
                                paused, errorCode);
}

JsonCodec::OrderedObject E2eeClientEnrollment::toJson() const
{
    // Absent optionals are written as null instead of being left out, because fromJson requires
    // all nine keys.
    const QVariantMap m{
        {QStringLiteral("workspace_id"), m_workspaceId},
        {QStringLiteral("principal_id"), m_principalId},
        {QStringLiteral("device_id"), m_deviceId},
        {QStringLiteral("status"), e2eeClientEnrollmentStatusWire(m_status)},
        {QStringLiteral("updated_at"), SyncV2Wire::canonicalTimestamp(m_updatedAt)},
        {QStringLiteral("last_updated_at"),
         m_lastUpdatedAt ? QVariant(SyncV2Wire::canonicalTimestamp(*m_lastUpdatedAt)) : QVariant()},
        {QStringLiteral("last_projection_revision"), m_lastProjectionRevision},
        {QStringLiteral("sync_paused"), m_syncPaused},
        {QStringLiteral("error_code"), m_errorCode ? QVariant(*m_errorCode) : QVariant()}};
    // A QVariantMap sorts its keys, which would put device_id first, so the stored order is
    // spelled out.
    return JsonCodec::ordered(
        m, {QStringLiteral("workspace_id"), QStringLiteral("principal_id"),
            QStringLiteral("device_id"), QStringLiteral("status"), QStringLiteral("updated_at"),
            QStringLiteral("last_updated_at"), QStringLiteral("last_projection_revision"),
            QStringLiteral("sync_paused"), QStringLiteral("error_code")});
}

QString E2eeClientEnrollment::scope() const
{
    // The separator keeps the two ids apart: without it "ab" with "c" and "a" with "bc" would give
    // the same hash. Changing it would change the name under which existing entries are looked up.
    return E2eeEncoding::sha256Hex((m_workspaceId + QChar(u'\0') + m_principalId).toUtf8());
}
