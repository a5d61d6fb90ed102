// Writes an exported PDF without overwriting an earlier one: "report.pdf", then
// "report (2).pdf", "report (3).pdf" and so on, each created exclusively. A name longer than
// the folder's file system takes is shortened before its last word (the date). The document
// is written to a temporary file beside it and takes its name only when it is whole.
#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

class PdfFileSaveError : public std::runtime_error
{
public:
    PdfFileSaveError(const QString &message, const QString &path)
        : std::runtime_error(message.toStdString()), m_message(message), m_path(path)
    {
    }
    QString message() const { return m_message; }
    QString path() const { return m_path; }

private:
    QString m_message;
    QString m_path;
};

class PdfFileSaveService
{
public:
    // The written file's path; the folder is made first when it is missing. Throws
    // PdfFileSaveError: when the folder cannot be made, the first attempt's error when the
    // folder cannot take a file, the write error (the half-written file removed), or
    // "No available PDF filename." after 9999 taken names. Never replaces an existing file.
    // A name too long for the folder loses whole characters before its last word, so the date,
    // the number and the extension stay ("گزارش <long name cut> 1403-01-05 (2).pdf").
    static QString writeUnique(const QByteArray &bytes, const QString &directory,
                               const QString &fileName);

    // base + ending in at most maxBytes bytes of UTF-8: the base's last word and the ending
    // kept, whole characters cut before them.
    static QString fitName(const QString &base, const QString &ending, int maxBytes);

    // A name made from outside text (a client's name) that stays one file inside the folder:
    // path separators, "..", control and directional formatting characters (which could show
    // "x\u202Efdp.exe" as "xexe.pdf") and characters Windows refuses are dropped,
    // trailing dots and blanks trimmed, and a reserved device name ("CON", "NUL", "COM1" ...)
    // gets a leading "_". Empty: "document".
    static QString safeFileName(const QString &name);
};

// Where documents are saved: the user's documents folder. Tests point it elsewhere.
class DocumentsLocation
{
public:
    static QString path();
    // For tests: an empty text restores the user's documents folder.
    static void setPathForTesting(const QString &path);
};
