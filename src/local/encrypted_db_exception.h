// The error of the encrypted database's own checks: the cipher probe, a migration version out
// of range, the backup export. Its text form is "EncryptedDbException: " and the message.
#pragma once

#include <QString>

#include <exception>

class EncryptedDbException : public std::exception
{
public:
    explicit EncryptedDbException(const QString &message)
        : m_message(message), m_what(("EncryptedDbException: " + message).toUtf8())
    {
    }

    QString message() const { return m_message; }
    QString toString() const { return QString::fromUtf8(m_what); }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};
