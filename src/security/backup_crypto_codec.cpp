/*
 * Encrypts backups under a password with AES-256-GCM and opens them again. A container is magic,
 * salt, nonce, ciphertext and tag, in that order, and its key is derived from the password and the
 * stored salt. The layout is written in one piece by seal() or gradually by BackupSealer, with
 * append() as often as needed and then finish() once. It is read in one piece by decryptPayload()
 * or gradually by BackupOpener, whose output counts as genuine only after its finish() has
 * returned. The coroutine methods move the slow derivation and the cipher work into a Background
 * job.
 */
#include "security/backup_crypto_codec.h"

#include "utils/background.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

const QString kUnsupported = QStringLiteral("Unsupported backup format");
// One text for both causes, because a failed GCM tag looks the same for a wrong key and for
// altered data.
const QString kAuthFailed =
    QStringLiteral("Authentication tag mismatch: wrong password or damaged backup");

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The returned owner frees the context on every way out, so check() may throw in the middle of a
// set-up without leaking it.
CipherCtx newContext()
{
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        throw std::runtime_error("Cipher context could not be created");
    return ctx;
}

// OpenSSL reports success here as exactly 1; comparing with 1 catches both zero and negative
// results. The step ends up in the text, as in "AES-GCM init failed".
void check(int ok, const char *step)
{
    if (ok != 1)
        throw std::runtime_error(std::string("AES-GCM ") + step + " failed");
}

// Throws when the generator fails, so the uninitialised buffer is never handed out as a salt or
// nonce.
QByteArray randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        throw std::runtime_error("Secure random source failed");
    return out;
}

// QByteArray deals in char and OpenSSL in unsigned char; the two overloads keep const data const.
const unsigned char *u(const char *p)
{
    return reinterpret_cast<const unsigned char *>(p);
}
unsigned char *u(char *p)
{
    return reinterpret_cast<unsigned char *>(p);
}

// Wipes a key copy before its memory goes back to the allocator.
struct KeyGuard
{
    // A reference, so the guard must be declared after the key and die before it. The key must not
    // be shared at that moment: data() would detach and the wipe would hit a fresh copy.
    QByteArray &key;
    ~KeyGuard() { OPENSSL_cleanse(key.data(), size_t(key.size())); }
};

} // namespace

// m_what is built from m_message because the parameter has already been moved from; m_message must
// therefore be declared before it.
BackupFormatException::BackupFormatException(QString message)
    : m_message(std::move(message)), m_what(("BackupFormatException: " + m_message).toStdString())
{
}

BackupAuthenticationException::BackupAuthenticationException()
    : m_what(("BackupAuthenticationException: " + kAuthFailed).toStdString())
{
}

QString BackupAuthenticationException::message() const
{
    return kAuthFailed;
}

// The length test lets callers cut out salt, nonce and tag without going out of range. An empty
// payload is valid: its container is exactly kOverhead bytes long.
bool BackupCryptoCodec::hasMagic(const QByteArray &encoded)
{
    return encoded.size() >= kOverhead && encoded.startsWith(magic());
}

// PBKDF2 with HMAC-SHA256 over the UTF-8 password. The iteration count is not stored in the
// container, so changing kIterations would make existing backups fail their tag check.
QByteArray BackupCryptoCodec::deriveKey(const QString &password, const QByteArray &salt)
{
    const QByteArray secret = password.toUtf8();
    QByteArray key(kKeyLength, Qt::Uninitialized);
    const int ok =
        PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()), u(salt.constData()),
                          int(salt.size()), kIterations, EVP_sha256(), kKeyLength, u(key.data()));
    if (ok != 1)
        throw std::runtime_error("PBKDF2 derivation failed");
    return key;
}

namespace {

// Builds a whole container. The header is not passed to GCM as additional data, but an altered
// salt or nonce gives another key or IV and fails the tag, while the magic is compared by
// hasMagic().
QByteArray seal(const QByteArray &plaintext, const QByteArray &key, const QByteArray &salt,
                const QByteArray &nonce)
{
    using C = BackupCryptoCodec;
    constexpr int kMagicLength = C::kMagicLength, kSaltLength = C::kSaltLength,
                  kNonceLength = C::kNonceLength, kHeaderLength = C::kHeaderLength,
                  kTagLength = C::kTagLength;
    // One allocation of the final size; the cipher writes straight into it.
    QByteArray out(plaintext.size() + C::kOverhead, Qt::Uninitialized);
    char *p = out.data();
    memcpy(p, C::magic().constData(), kMagicLength);
    memcpy(p + kMagicLength, salt.constData(), kSaltLength);
    memcpy(p + kMagicLength + kSaltLength, nonce.constData(), kNonceLength);

    CipherCtx ctx = newContext();
    check(EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr), "init");
    // The IV length can be set only once the cipher is chosen and must be set before the IV
    // itself, hence the initialisation in two steps.
    check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr), "ivlen");
    check(EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, u(key.constData()), u(nonce.constData())),
          "key");
    int written = 0;
    // An empty plaintext skips the update; the final step still yields a tag, so an empty backup
    // is authenticated as well.
    if (!plaintext.isEmpty()) {
        check(EVP_EncryptUpdate(ctx.get(), u(p + kHeaderLength), &written, u(plaintext.constData()),
                                int(plaintext.size())),
              "update");
    }
    int tail = 0;
    check(EVP_EncryptFinal_ex(ctx.get(), u(p + kHeaderLength + written), &tail), "final");
    if (written + tail != plaintext.size())
        throw std::runtime_error("AES-GCM produced an unexpected length");
    // The tag exists only after the final step, and it goes right behind the ciphertext.
    check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLength,
                              p + kHeaderLength + plaintext.size()),
          "tag");
    return out;
}

} // namespace

struct BackupSealer::State
{
    CipherCtx ctx = newContext();
    // Kept beyond the set-up so that the destructor can wipe it.
    QByteArray key;
    bool finished = false;
};

BackupSealer::BackupSealer(QByteArray key, const QByteArray &salt, const QByteArray &nonce)
    : m_state(std::make_unique<State>())
{
    using C = BackupCryptoCodec;
    // Moved first, so the length check below has to look at the stored key and not at the emptied
    // parameter.
    m_state->key = std::move(key);
    if (salt.size() != C::kSaltLength || nonce.size() != C::kNonceLength ||
        m_state->key.size() != C::kKeyLength)
        throw std::invalid_argument("salt, nonce or key has the wrong length");
    EVP_CIPHER_CTX *ctx = m_state->ctx.get();
    check(EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr), "init");
    check(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, C::kNonceLength, nullptr), "ivlen");
    check(EVP_EncryptInit_ex(ctx, nullptr, nullptr, u(m_state->key.constData()),
                             u(nonce.constData())),
          "key");
    // The output starts with the header, so append() and finish() only ever add at the end. A
    // nonce must not be used twice with the same key, or GCM loses its protection.
    m_out = C::magic() + salt + nonce;
}

BackupSealer::~BackupSealer()
{
    // A copy still shared with the caller is the caller's to wipe.
    if (m_state->key.isDetached())
        OPENSSL_cleanse(m_state->key.data(), size_t(m_state->key.size()));
}

void BackupSealer::append(const char *data, qsizetype size)
{
    if (m_state->finished)
        throw std::logic_error("the container is already sealed");
    // In slices an int can count; GCM gives out exactly what it takes.
    constexpr qsizetype kSlice = 1 << 30;
    // For 2.5 GiB this makes three rounds: two of 1 GiB and one of half that. A size of zero adds
    // nothing.
    while (size > 0) {
        const int n = int(std::min(size, kSlice));
        // Kept as an offset, not a pointer, because resize() may move the buffer.
        const qsizetype at = m_out.size();
        m_out.resize(at + n);
        int written = 0;
        check(EVP_EncryptUpdate(m_state->ctx.get(), u(m_out.data() + at), &written, u(data), n),
              "update");
        if (written != n)
            throw std::runtime_error("AES-GCM produced an unexpected length");
        data += n;
        size -= n;
    }
}

QByteArray BackupSealer::finish()
{
    if (m_state->finished)
        throw std::logic_error("the container is already sealed");
    // Set before the cipher calls, so a failure in them closes the sealer too and neither append()
    // nor finish() can be called again.
    m_state->finished = true;
    unsigned char tail[16];
    int none = 0;
    check(EVP_EncryptFinal_ex(m_state->ctx.get(), tail, &none), "final");
    const qsizetype at = m_out.size();
    m_out.resize(at + BackupCryptoCodec::kTagLength);
    check(EVP_CIPHER_CTX_ctrl(m_state->ctx.get(), EVP_CTRL_GCM_GET_TAG,
                              BackupCryptoCodec::kTagLength, m_out.data() + at),
          "tag");
    // Hands the container over and leaves the sealer with an empty buffer.
    return std::exchange(m_out, QByteArray());
}

struct BackupOpener::State
{
    CipherCtx ctx = newContext();
    QByteArray key;
};

BackupOpener::BackupOpener(QByteArray container, QByteArray key)
    : m_state(std::make_unique<State>()), m_container(std::move(container))
{
    using C = BackupCryptoCodec;
    m_state->key = std::move(key);
    // Checked before any offset into the container is used, since the nonce is read straight from
    // it below.
    if (!C::hasMagic(m_container))
        throw BackupFormatException(kUnsupported);
    EVP_CIPHER_CTX *ctx = m_state->ctx.get();
    check(EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr), "init");
    check(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, C::kNonceLength, nullptr), "ivlen");
    check(EVP_DecryptInit_ex(ctx, nullptr, nullptr, u(m_state->key.constData()),
                             u(m_container.constData() + C::kMagicLength + C::kSaltLength)),
          "key");
    m_offset = C::kHeaderLength;
}

BackupOpener::~BackupOpener()
{
    // A copy still shared with the caller is the caller's to wipe.
    if (m_state->key.isDetached())
        OPENSSL_cleanse(m_state->key.data(), size_t(m_state->key.size()));
}

// Decrypts the next piece and returns its length, or 0 at the end. A payload of 10 bytes read with
// max 4 gives 4, 4, 2 and then 0. The bytes are not authenticated yet, so the caller must not act
// on them before finish() succeeds.
qsizetype BackupOpener::read(char *into, qsizetype max)
{
    // The tag is no ciphertext and must stay out of the decryption.
    const qsizetype end = m_container.size() - BackupCryptoCodec::kTagLength;
    const int n = int(std::min({max, end - m_offset, qsizetype(1) << 30}));
    if (n <= 0)
        return 0;
    int written = 0;
    check(EVP_DecryptUpdate(m_state->ctx.get(), u(into), &written,
                            u(m_container.constData() + m_offset), n),
          "update");
    m_offset += n;
    return written;
}

void BackupOpener::finish()
{
    // The rest is read and dropped, so the tag covers every byte whatever the reader took.
    char scratch[4096];
    while (read(scratch, sizeof scratch) > 0) {
    }
    // The scratch buffer held plaintext.
    OPENSSL_cleanse(scratch, sizeof scratch);
    QByteArray tag = m_container.right(BackupCryptoCodec::kTagLength);
    // The expected tag has to be in place before the final step, which does the comparison.
    check(EVP_CIPHER_CTX_ctrl(m_state->ctx.get(), EVP_CTRL_GCM_SET_TAG,
                              BackupCryptoCodec::kTagLength, tag.data()),
          "tag");
    unsigned char tail[16];
    int none = 0;
    if (EVP_DecryptFinal_ex(m_state->ctx.get(), tail, &none) != 1)
        throw BackupAuthenticationException();
}

// With salt and nonce given by the caller, equal input gives an equal container. The same pair
// must not serve two different plaintexts under one password.
QByteArray BackupCryptoCodec::encryptWith(const QByteArray &plaintext, const QString &password,
                                          const QByteArray &salt, const QByteArray &nonce)
{
    if (salt.size() != kSaltLength || nonce.size() != kNonceLength)
        throw std::invalid_argument("salt or nonce has the wrong length");
    QByteArray key = deriveKey(password, salt);
    KeyGuard guard{key};
    return seal(plaintext, key, salt, nonce);
}

// Does the whole work on the calling thread, derivation included; decrypt() wraps it in a job.
QByteArray BackupCryptoCodec::decryptPayload(const QByteArray &encoded, const QString &password)
{
    if (!hasMagic(encoded))
        throw BackupFormatException(kUnsupported);
    const QByteArray salt = encoded.mid(kMagicLength, kSaltLength);
    const QByteArray nonce = encoded.mid(kMagicLength + kSaltLength, kNonceLength);
    // Cannot be negative, because hasMagic() has ensured at least kOverhead bytes.
    const qsizetype n = encoded.size() - kOverhead;
    const char *cipher = encoded.constData() + kHeaderLength;
    QByteArray tag = encoded.right(kTagLength);

    QByteArray key = deriveKey(password, salt);
    KeyGuard guard{key};

    CipherCtx ctx = newContext();
    check(EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr), "init");
    check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr), "ivlen");
    check(EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, u(key.constData()), u(nonce.constData())),
          "key");
    QByteArray plain(n, Qt::Uninitialized);
    int written = 0;
    if (n > 0)
        check(EVP_DecryptUpdate(ctx.get(), u(plain.data()), &written, u(cipher), int(n)), "update");
    check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLength, tag.data()), "tag");
    int tail = 0;
    if (EVP_DecryptFinal_ex(ctx.get(), u(plain.data() + written), &tail) != 1) {
        // Nothing of an unauthenticated plaintext may leave this function.
        OPENSSL_cleanse(plain.data(), size_t(plain.size()));
        throw BackupAuthenticationException();
    }
    return plain;
}

QCoro::Task<QByteArray> BackupCryptoCodec::encrypt(QByteArray plaintext, QString password) const
{
    // The job owns its copies; nothing is shared with the caller while it runs.
    auto job = [plaintext = std::move(plaintext), password = std::move(password)]() {
        // Fresh for every call, so the same plaintext and password give a different container each
        // time.
        const QByteArray salt = randomBytes(kSaltLength);
        QByteArray key = deriveKey(password, salt);
        KeyGuard guard{key};
        const QByteArray nonce = randomBytes(kNonceLength);
        return seal(plaintext, key, salt, nonce);
    };
    auto task = Background::run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<QByteArray> BackupCryptoCodec::decrypt(QByteArray encoded, QString password) const
{
    // Refuses a foreign file before a job is started or a key derived.
    if (!hasMagic(encoded))
        throw BackupFormatException(kUnsupported);
    auto job = [encoded = std::move(encoded), password = std::move(password)]() {
        return decryptPayload(encoded, password);
    };
    auto task = Background::run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<std::shared_ptr<BackupSealer>> BackupCryptoCodec::sealer(QString password) const
{
    auto job = [password = std::move(password)]() {
        const QByteArray salt = randomBytes(kSaltLength);
        const QByteArray nonce = randomBytes(kNonceLength);
        // The derived key is a temporary that moves into the sealer, so no copy stays shared and
        // the sealer's destructor does wipe it.
        return std::make_shared<BackupSealer>(deriveKey(password, salt), salt, nonce);
    };
    auto task = Background::run(std::move(job));
    co_return co_await std::move(task);
}

// Returns the key only after the whole container has passed its tag check; a wrong password ends
// in BackupAuthenticationException. The caller can then open the container with BackupOpener
// without a second derivation.
QCoro::Task<QByteArray> BackupCryptoCodec::checkedKey(QByteArray encoded, QString password) const
{
    if (!hasMagic(encoded))
        throw BackupFormatException(kUnsupported);
    auto job = [encoded = std::move(encoded), password = std::move(password)]() {
        const QByteArray key = deriveKey(password, encoded.mid(kMagicLength, kSaltLength));
        // The opener wipes its own copy; this one goes back to the caller.
        BackupOpener opener(encoded, key);
        // Decrypts the full payload and drops it, so the cost grows with the size of the backup.
        opener.finish();
        return key;
    };
    auto task = Background::run(std::move(job));
    co_return co_await std::move(task);
}
