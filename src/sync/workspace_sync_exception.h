// The one failure of a sync pass: the phase in which it stopped, the HTTP status where a
// request failed (200 for operations the server rejected) and a code (the server's, a local
// failure code, or an apply code). Screens show diagnosticCode and choose their next-step
// text from the two classifications; the message for people comes from the catalogue.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

class WorkspaceSyncException : public std::exception
{
public:
    WorkspaceSyncException(QString phase, std::optional<int> httpStatus,
                           std::optional<QString> code);

    const QString &phase() const { return m_phase; }
    const std::optional<int> &httpStatus() const { return m_httpStatus; }
    const std::optional<QString> &code() const { return m_code; }

    // PHASE-STATUS-CODE, e.g. "PULL-503-UNSPECIFIED", "OPEN_DB-LOCAL-SECURE_STORE".
    QString diagnosticCode() const;
    // The server refused what was sent: its contract and ours disagree.
    bool isServerContractFailure() const;
    // The service has not approved this device.
    bool isDeviceApprovalFailure() const;

    // "WorkspaceSyncException(" + diagnosticCode + ")"
    QString toString() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_phase;
    std::optional<int> m_httpStatus;
    std::optional<QString> m_code;
    QByteArray m_what;
};
