// The coded error of the store's client writes: a snake-case code, the Persian message shown to
// the user, and the error it was made from. Its text form names only the code:
// "OfflineWriteException(" + code + ")".
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

class OfflineWriteException : public std::exception
{
public:
    OfflineWriteException(QString code, QString message, std::exception_ptr cause = nullptr);

    QString code() const { return m_code; }
    QString message() const { return m_message; }
    std::exception_ptr cause() const { return m_cause; }
    QString toString() const { return QString::fromUtf8(m_what); }
    const char *what() const noexcept override { return m_what.constData(); }

    // Classifies any error: an OfflineWriteException is returned as it is; secure storage and
    // encrypted-database errors, a missing workspace, a full disk and a damaged schema get their
    // own codes; everything else is "offline_client_write_failed".
    static OfflineWriteException fromCause(std::exception_ptr cause);

    // The fixed errors of the client rules.
    static OfflineWriteException clientValidation();
    static OfflineWriteException clientUsernameExhausted();
    static OfflineWriteException clientPhoneAlreadyInWorkspace();
    static OfflineWriteException clientPhoneRequiresUsername();
    static OfflineWriteException clientPhoneCollisionHasTransactions();
    static OfflineWriteException clientPhoneCollisionNotResolvable();

private:
    QString m_code;
    QString m_message;
    std::exception_ptr m_cause;
    QByteArray m_what;
};
