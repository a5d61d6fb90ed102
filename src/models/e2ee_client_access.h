// The locally stored enrolment of the encrypted client access, a feature switched off in
// this system. Installations may still hold one from earlier; it is only ever read to be
// erased, so reading is strict: a record that breaks any rule counts as damaged.
#pragma once

#include "utils/json_ordered_object.h"
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

enum class E2eeClientEnrollmentStatus { pendingApproval, approved, revoked, error };

// The stored text of a status (at most 16 characters).
QString e2eeClientEnrollmentStatusWire(E2eeClientEnrollmentStatus status);
// Exact match of a stored text; throws FormatException("Unknown client status.") otherwise.
E2eeClientEnrollmentStatus e2eeClientEnrollmentStatusFromWire(const QString &text);

class E2eeClientEnrollment
{
public:
    // Checks the identifiers (FormatException), the revision and the error code
    // (std::invalid_argument naming "lastProjectionRevision" or "errorCode").
    E2eeClientEnrollment(QString workspaceId, QString principalId, QString deviceId,
                         E2eeClientEnrollmentStatus status, QDateTime updatedAt,
                         std::optional<QDateTime> lastUpdatedAt, qint64 lastProjectionRevision,
                         bool syncPaused, std::optional<QString> errorCode);

    // Exactly the nine keys of the stored form; throws FormatException or
    // std::invalid_argument on any break.
    static E2eeClientEnrollment fromJson(const QVariantMap &json);
    JsonCodec::OrderedObject toJson() const;

    // sha256 hex of workspace id, U+0000 and principal id: names the record's entries.
    QString scope() const;

    const QString &workspaceId() const { return m_workspaceId; }
    const QString &principalId() const { return m_principalId; }
    const QString &deviceId() const { return m_deviceId; }
    E2eeClientEnrollmentStatus status() const { return m_status; }
    const QDateTime &updatedAt() const { return m_updatedAt; }
    const std::optional<QDateTime> &lastUpdatedAt() const { return m_lastUpdatedAt; }
    qint64 lastProjectionRevision() const { return m_lastProjectionRevision; }
    bool syncPaused() const { return m_syncPaused; }
    const std::optional<QString> &errorCode() const { return m_errorCode; }

private:
    QString m_workspaceId;
    QString m_principalId;
    QString m_deviceId;
    E2eeClientEnrollmentStatus m_status;
    QDateTime m_updatedAt;
    std::optional<QDateTime> m_lastUpdatedAt;
    qint64 m_lastProjectionRevision;
    bool m_syncPaused;
    std::optional<QString> m_errorCode;
};
