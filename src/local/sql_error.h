// The error of a failed SQL call: SQLite's extended result code and its message.
// The statement text is never part of it, because a keying statement carries the passphrase.
#pragma once

#include <QString>

#include <exception>

class SqlError : public std::exception
{
public:
    SqlError(int code, const QString &message);

    // SQLite's extended result code (SQLITE_CONSTRAINT_UNIQUE, ...); -1 for misuse of the wrapper.
    int code() const { return m_code; }
    // The primary result code (SQLITE_CONSTRAINT, SQLITE_BUSY, ...).
    int primaryCode() const { return m_code & 0xff; }
    QString message() const { return m_message; }
    // Whether the error says the file itself is damaged: a corrupt page, a file that is no
    // database, or the bare "SQL logic error" that the engine keeps answering inside a
    // transaction after it met a page that failed its check. Such an error is never about the
    // statement that got it.
    bool indicatesDamage() const;
    // Whether the storage refused: a full disk, an I/O error, a file that cannot be opened or
    // written. The file's contents are not in question.
    bool indicatesStorageFailure() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_code;
    QString m_message;
    QByteArray m_what;
};
