// Which workspace is signed in: the accountant record that sign-in keeps in the preference
// "accountant". Every ledger row belongs to that workspace; without one nothing is touched.
#pragma once

#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <string>

class WorkspaceIdentityException : public std::exception
{
public:
    explicit WorkspaceIdentityException(QString message);
    const QString &message() const { return m_message; }
    // "WorkspaceIdentityException: " + message
    QString toString() const;
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

class WorkspaceIdentity
{
public:
    WorkspaceIdentity(QString wsId, QVariantMap record);

    // The signed-in workspace; throws WorkspaceIdentityException when none can be told.
    static QCoro::Task<WorkspaceIdentity> requireFromPreferences();
    // The same, without awaiting (the preference store answers at once).
    static WorkspaceIdentity readFromPreferences();

    // "id", then "accountant_id", then "ws_id": the first non-empty text that is not "null".
    static QString extractWorkspaceId(const QVariantMap &record);

    const QString &wsId() const { return m_wsId; }
    const QVariantMap &record() const { return m_record; }
    QString displayName() const;
    std::optional<QString> phone() const;

private:
    QString m_wsId;
    QVariantMap m_record;
};
