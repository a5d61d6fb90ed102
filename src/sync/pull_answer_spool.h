// The pull answer on its way to the ledger, kept in a file beside the ledger instead of in
// memory: a new device's answer is the office's whole history (hundreds of megabytes), and
// holding it whole while it is decoded would double what the pull needs. The file is sealed
// under a key that exists only in this object (AES-256-GCM), so the ledger's rows never lie on
// disk in clear and a file left by a killed process can be read by nobody; the next spool of the
// same ledger removes such files. The tag is checked when the answer has been read to its end,
// inside the pass's transaction, so an altered file undoes what it brought.
//
// Written on the thread that receives the answer (append, in blocks as they come), then read once
// from the start on the database thread (reader); never both at once.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringList>

#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <streambuf>

class PullAnswerSpool
{
public:
    // A failure to keep or read back the answer (the file could not be made, written or read).
    class Failure : public std::runtime_error
    {
    public:
        Failure(const std::string &what, bool diskFull) : std::runtime_error(what), m_diskFull(diskFull) {}
        bool diskFull() const { return m_diskFull; }

    private:
        bool m_diskFull;
    };

    // A new empty spool beside the ledger file at ledgerPath (in the temporary folder when it
    // names none). Throws Failure.
    explicit PullAnswerSpool(const QString &ledgerPath);
    ~PullAnswerSpool();
    PullAnswerSpool(const PullAnswerSpool &) = delete;
    PullAnswerSpool &operator=(const PullAnswerSpool &) = delete;

    // Seals and writes a block of the answer; false (and failure() says why) when it could not.
    bool append(QByteArrayView bytes);
    // Why the last append failed.
    const std::optional<Failure> &failure() const { return m_failure; }
    // Answer bytes kept so far.
    qint64 size() const { return m_size; }
    // About how many operations the answer holds (each has one "op_id"), counted as it came:
    // for showing progress only.
    qint64 operationCount() const { return m_operations; }

    // The answer from its start, once it is complete. Reading it to its end checks the seal:
    // an altered file ends the read with std::invalid_argument. Throws Failure when the file
    // cannot be read.
    class Reader : public std::istream
    {
    public:
        explicit Reader(PullAnswerSpool &spool);
        ~Reader() override;
        // Reads what is left and checks the seal (std::invalid_argument when it fails).
        void verifyToEnd();

    private:
        class Buffer;
        std::unique_ptr<Buffer> m_buffer;
    };

    // The spool files of the ledger at ledgerPath (left by a process that ended mid-pull).
    static QStringList leftovers(const QString &ledgerPath);

private:
    void finishSealing();

    QFile m_file;
    QByteArray m_key;
    QByteArray m_nonce;
    struct Cipher;
    std::unique_ptr<Cipher> m_seal;
    QByteArray m_tag;
    QByteArray m_sealed; // a block's sealed form, reused
    QByteArray m_tail;   // the end of the last block, for an "op_id" across two blocks
    qint64 m_size = 0;
    qint64 m_operations = 0;
    std::optional<Failure> m_failure;
};
