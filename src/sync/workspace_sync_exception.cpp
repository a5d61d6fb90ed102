/*
 * Builds the failure of a sync pass and sorts it by phase, status and code: the constructor stores
 * the parts and renders the text once through toString and diagnosticCode.
 */
#include "sync/workspace_sync_exception.h"

#include <QStringList>

WorkspaceSyncException::WorkspaceSyncException(QString phase, std::optional<int> httpStatus,
                                               std::optional<QString> code)
    : m_phase(std::move(phase)), m_httpStatus(httpStatus), m_code(std::move(code))
{
    // Kept as bytes in a member, because what() hands out a bare pointer that must stay valid as
    // long as the exception.
    m_what = toString().toUtf8();
}

QString WorkspaceSyncException::diagnosticCode() const
{
    const QString status = m_httpStatus ? QString::number(*m_httpStatus) : QStringLiteral("LOCAL");
    const QString code = m_code ? m_code->trimmed() : QString();
    return m_phase.toUpper() + QLatin1Char('-') + status + QLatin1Char('-') +
           (code.isEmpty() ? QStringLiteral("UNSPECIFIED") : code);
}

bool WorkspaceSyncException::isServerContractFailure() const
{
    // This phase stands for operations refused inside a 200 answer, so the status test below would
    // miss it.
    if (m_phase == QLatin1String("push_ops"))
        return true;
    if (m_httpStatus != 400 || !m_code)
        return false;
    static const QStringList contractCodes{
        QStringLiteral("INVALID_PAYLOAD"), QStringLiteral("VALIDATION_ERROR"),
        QStringLiteral("UNKNOWN_ENTITY"), QStringLiteral("UNSUPPORTED_OPERATION")};
    return contractCodes.contains(m_code->trimmed().toUpper());
}

bool WorkspaceSyncException::isDeviceApprovalFailure() const
{
    return m_code && m_code->trimmed().toUpper() == QLatin1String("DEVICE_ACCESS_DENIED");
}

QString WorkspaceSyncException::toString() const
{
    return QStringLiteral("WorkspaceSyncException(") + diagnosticCode() + QLatin1Char(')');
}
