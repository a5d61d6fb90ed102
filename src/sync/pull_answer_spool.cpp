/*
 * Encrypts an answer block by block into a file, then decrypts it block by block through a
 * std::istream. The constructor makes the key, the nonce and the file, and append() feeds one
 * running AES-GCM stream. Making a Reader ends that stream, stores its tag and rewinds the file,
 * so append() takes nothing more from then on. The Reader works on the spool's own file, key,
 * nonce and tag, so the spool must outlive it.
 */
#include "sync/pull_answer_spool.h"

#include <QDir>
#include <QFileInfo>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kKeyLength = 32;
constexpr int kNonceLength = 12;
constexpr int kTagLength = 16;
// Read back in blocks of this size: the decoded lot, not the answer, is what the pull holds.
constexpr qint64 kReadBlock = 256 * 1024;
const QByteArray kOperationMark = QByteArrayLiteral("\"op_id\":");

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx newContext()
{
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        throw PullAnswerSpool::Failure("cipher context could not be created", false);
    return ctx;
}

// OpenSSL reports success as exactly 1 here; 0 and negative results both count as failures.
void check(int ok, const char *step)
{
    if (ok != 1)
        throw PullAnswerSpool::Failure(std::string("AES-GCM ") + step + " failed", false);
}

QByteArray randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        throw PullAnswerSpool::Failure("secure random source failed", false);
    return out;
}

const unsigned char *u(const char *p)
{
    return reinterpret_cast<const unsigned char *>(p);
}
unsigned char *u(char *p)
{
    return reinterpret_cast<unsigned char *>(p);
}

// For "/data/ledger.db" this gives "/data/ledger.db.pull-". The constructor adds a random ending
// and leftovers() matches whatever follows, so both must build the name here.
QString spoolPrefix(const QString &ledgerPath)
{
    const QFileInfo ledger(ledgerPath.isEmpty() ? QDir::temp().filePath(QStringLiteral("ledger"))
                                                : ledgerPath);
    return ledger.absoluteDir().filePath(ledger.fileName() + QStringLiteral(".pull-"));
}

// The operating system's word for a failed write: a full disk is named as such.
bool diskFull(const QFile &file)
{
    // errno keeps its value from earlier calls, so it has to be set to 0 before the file operation
    // being judged.
    return errno == ENOSPC || file.error() == QFileDevice::ResourceError;
}

} // namespace

struct PullAnswerSpool::Cipher
{
    CipherCtx ctx = newContext();
};

PullAnswerSpool::PullAnswerSpool(const QString &ledgerPath)
{
    // This runs before the new file is made, since that file's name would match too. For the same
    // reason a second spool for the same ledger must not be made while the first is in use.
    for (const QString &left : leftovers(ledgerPath))
        QFile::remove(left); // unreadable without the key that went with its process
    // GCM must never use one nonce twice under the same key; a fresh pair for each spool keeps
    // that rule.
    m_key = randomBytes(kKeyLength);
    m_nonce = randomBytes(kNonceLength);
    m_file.setFileName(spoolPrefix(ledgerPath) + QString::fromLatin1(randomBytes(8).toHex()));
    errno = 0;
    // NewOnly makes an existing name an error instead of overwriting it. Unbuffered lets a full
    // disk show at the append() that hit it, not at some later flush.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        const bool full = diskFull(m_file);
        throw Failure("the pull answer's file could not be made: " +
                          m_file.errorString().toStdString(),
                      full);
    }
    m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_seal = std::make_unique<Cipher>();
    // The order matters: the cipher is chosen first, then the nonce length, and only then are the
    // key and the nonce given. The Reader's Buffer repeats the same three steps for decryption.
    check(EVP_EncryptInit_ex(m_seal->ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr),
          "init");
    check(EVP_CIPHER_CTX_ctrl(m_seal->ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr),
          "ivlen");
    check(EVP_EncryptInit_ex(m_seal->ctx.get(), nullptr, nullptr, u(m_key.constData()),
                             u(m_nonce.constData())),
          "key");
}

PullAnswerSpool::~PullAnswerSpool()
{
    OPENSSL_cleanse(m_key.data(), size_t(m_key.size()));
    m_file.close();
    m_file.remove();
}

bool PullAnswerSpool::append(QByteArrayView bytes)
{
    // After one failure each later block is refused, because the stream would have a gap. The
    // first reason stays in m_failure.
    if (m_failure || !m_seal)
        return false;
    if (bytes.isEmpty())
        return true;
    // An operation's mark split between this block and the last.
    const QByteArray seam =
        m_tail + bytes.first(qMin(bytes.size(), kOperationMark.size() - 1)).toByteArray();
    // Each side of the seam has at most 7 bytes of the 8-byte mark, so a mark lying whole in one
    // block is not counted twice. With a last block ending in "op_ and this one starting with id":
    // the seam counts 1 and the block itself 0.
    m_operations += seam.count(kOperationMark) + bytes.count(kOperationMark);
    // The old tail is joined in so that a mark spread over three tiny blocks is still found.
    m_tail = (m_tail + bytes.last(qMin(bytes.size(), kOperationMark.size() - 1)).toByteArray())
                 .right(kOperationMark.size() - 1);

    // GCM adds no padding: a block's sealed form is exactly as long as its plain text.
    m_sealed.resize(bytes.size());
    int written = 0;
    if (EVP_EncryptUpdate(m_seal->ctx.get(), u(m_sealed.data()), &written, u(bytes.data()),
                          int(bytes.size())) != 1 ||
        written != bytes.size()) {
        m_failure.emplace("AES-GCM update failed", false);
        return false;
    }
    errno = 0;
    if (m_file.write(m_sealed.constData(), written) != written) {
        const bool full = diskFull(m_file);
        m_failure.emplace("the pull answer could not be written: " +
                              m_file.errorString().toStdString(),
                          full);
        return false;
    }
    m_size += bytes.size();
    return true;
}

// Called by each new Reader. Once sealed it returns at once; after a failed append it throws the
// kept failure, so a partial answer is not handed out as a complete one.
void PullAnswerSpool::finishSealing()
{
    if (!m_seal)
        return;
    if (m_failure)
        throw *m_failure;
    // GCM writes no bytes in its final step, so the small buffer only satisfies the call. The tag
    // can be fetched only after it.
    int tail = 0;
    char none[16];
    check(EVP_EncryptFinal_ex(m_seal->ctx.get(), u(none), &tail), "final");
    m_tag.resize(kTagLength);
    check(EVP_CIPHER_CTX_ctrl(m_seal->ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLength, m_tag.data()),
          "tag");
    m_seal.reset();
    if (!m_file.flush())
        throw Failure("the pull answer could not be written: " + m_file.errorString().toStdString(),
                      diskFull(m_file));
}

QStringList PullAnswerSpool::leftovers(const QString &ledgerPath)
{
    const QFileInfo prefix(spoolPrefix(ledgerPath));
    QStringList files;
    const QDir folder = prefix.absoluteDir();
    for (const QString &name :
         folder.entryList({prefix.fileName() + QLatin1Char('*')}, QDir::Files | QDir::Hidden))
        files << folder.filePath(name);
    return files;
}

// Opens the sealed file from its start and hands out its plain text a block at a time.
class PullAnswerSpool::Reader::Buffer : public std::streambuf
{
public:
    explicit Buffer(PullAnswerSpool &spool) : m_spool(spool)
    {
        spool.finishSealing();
        if (!spool.m_file.seek(0))
            throw Failure("the pull answer could not be read: " +
                              spool.m_file.errorString().toStdString(),
                          false);
        check(EVP_DecryptInit_ex(m_open.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr),
              "init");
        check(EVP_CIPHER_CTX_ctrl(m_open.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr),
              "ivlen");
        check(EVP_DecryptInit_ex(m_open.get(), nullptr, nullptr, u(spool.m_key.constData()),
                                 u(spool.m_nonce.constData())),
              "key");
        m_sealed.resize(kReadBlock);
        m_plain.resize(kReadBlock);
    }

    ~Buffer() override { OPENSSL_cleanse(m_plain.data(), size_t(m_plain.size())); }

    void verifyToEnd()
    {
        // Emptying the get area makes the next underflow() decrypt another block instead of
        // returning the same character again.
        while (underflow() != traits_type::eof())
            setg(egptr(), egptr(), egptr());
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (m_ended)
            return traits_type::eof();
        const qint64 read = m_spool.m_file.read(m_sealed.data(), kReadBlock);
        if (read < 0)
            throw Failure("the pull answer could not be read: " +
                              m_spool.m_file.errorString().toStdString(),
                          false);
        if (read == 0) {
            end();
            return traits_type::eof();
        }
        int written = 0;
        check(EVP_DecryptUpdate(m_open.get(), u(m_plain.data()), &written, u(m_sealed.constData()),
                                int(read)),
              "update");
        setg(m_plain.data(), m_plain.data(), m_plain.data() + written);
        // An empty get area has no character to return, so the next block is tried.
        if (written == 0)
            return underflow();
        return traits_type::to_int_type(*gptr());
    }

private:
    // The whole file has been read: the seal must hold.
    void end()
    {
        m_ended = true;
        // The expected tag must be set before the final step, which compares it with the one
        // computed over all the bytes read. A file cut short fails here as well.
        check(EVP_CIPHER_CTX_ctrl(m_open.get(), EVP_CTRL_GCM_SET_TAG, kTagLength,
                                  m_spool.m_tag.data()),
              "tag");
        int tail = 0;
        char none[16];
        if (EVP_DecryptFinal_ex(m_open.get(), u(none), &tail) != 1)
            throw std::invalid_argument("the kept pull answer was altered");
    }

    PullAnswerSpool &m_spool;
    CipherCtx m_open = newContext();
    QByteArray m_sealed;
    QByteArray m_plain;
    bool m_ended = false;
};

PullAnswerSpool::Reader::Reader(PullAnswerSpool &spool)
    : std::istream(nullptr), m_buffer(std::make_unique<Buffer>(spool))
{
    // The base class is built before m_buffer exists, so it starts with a null buffer, which sets
    // badbit. rdbuf() installs the real buffer and clears that state.
    rdbuf(m_buffer.get());
}

PullAnswerSpool::Reader::~Reader() = default;

void PullAnswerSpool::Reader::verifyToEnd()
{
    // Calling the buffer directly lets its exceptions reach the caller; the input functions of
    // std::istream catch them and set badbit.
    m_buffer->verifyToEnd();
}
