// A refused text or record: its shape breaks a rule of the format it claims to be.
// The message says which rule, in English, for logs and tests; users never see it.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

class FormatException : public std::exception
{
public:
    explicit FormatException(QString message)
        : m_message(std::move(message)), m_what(("FormatException: " + m_message).toUtf8())
    {
    }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};
