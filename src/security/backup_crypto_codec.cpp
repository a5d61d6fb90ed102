#include "security/backup_crypto_codec.h"

#include "utils/background.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace {

const QString kUnsupported = QStringLiteral("Unsupported backup format");
const QString kAuthFailed =
    QStringLiteral("Authentication tag mismatch: wrong password or damaged backup");

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx newContext()
{
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        throw std::runtime_error("Cipher context could not be created");
    return ctx;
}

void check(int ok, const char *step)
{
    if (ok != 1)
        throw std::runtime_error(std::string("AES-GCM ") + step + " failed");
}

QByteArray randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        throw std::runtime_error("Secure random source failed");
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

// Wipes a key copy before its memory goes back to the allocator.
struct KeyGuard
{
    QByteArray &key;
    ~KeyGuard() { OPENSSL_cleanse(key.data(), size_t(key.size())); }
};

} // namespace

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

bool BackupCryptoCodec::hasMagic(const QByteArray &encoded)
{
    return encoded.size() >= kOverhead && encoded.startsWith(magic());
}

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
    check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr), "ivlen");
    check(EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, u(key.constData()), u(nonce.constData())),
          "key");
    int written = 0;
    if (!plaintext.isEmpty()) {
        check(EVP_EncryptUpdate(ctx.get(), u(p + kHeaderLength), &written, u(plaintext.constData()),
                                int(plaintext.size())),
              "update");
    }
    int tail = 0;
    check(EVP_EncryptFinal_ex(ctx.get(), u(p + kHeaderLength + written), &tail), "final");
    if (written + tail != plaintext.size())
        throw std::runtime_error("AES-GCM produced an unexpected length");
    check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLength,
                              p + kHeaderLength + plaintext.size()),
          "tag");
    return out;
}

} // namespace

QByteArray BackupCryptoCodec::encryptWith(const QByteArray &plaintext, const QString &password,
                                          const QByteArray &salt, const QByteArray &nonce)
{
    if (salt.size() != kSaltLength || nonce.size() != kNonceLength)
        throw std::invalid_argument("salt or nonce has the wrong length");
    QByteArray key = deriveKey(password, salt);
    KeyGuard guard{key};
    return seal(plaintext, key, salt, nonce);
}

QByteArray BackupCryptoCodec::decryptPayload(const QByteArray &encoded, const QString &password)
{
    if (!hasMagic(encoded))
        throw BackupFormatException(kUnsupported);
    const QByteArray salt = encoded.mid(kMagicLength, kSaltLength);
    const QByteArray nonce = encoded.mid(kMagicLength + kSaltLength, kNonceLength);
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
    if (!hasMagic(encoded))
        throw BackupFormatException(kUnsupported);
    auto job = [encoded = std::move(encoded), password = std::move(password)]() {
        return decryptPayload(encoded, password);
    };
    auto task = Background::run(std::move(job));
    co_return co_await std::move(task);
}
