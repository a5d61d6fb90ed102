// The password-encrypted container of every backup that leaves the computer:
//   "VBK1" | salt (16) | nonce (12) | AES-256-GCM ciphertext (n) | tag (16)
// The key is PBKDF2-HMAC-SHA-256 of the password's UTF-8 bytes (210000 iterations, 32 bytes);
// the associated data is empty. The codec knows nothing of workspaces or files; callers trim
// and check the password. Key derivation and the cipher run on a worker thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <string>

// A container too short or with another magic: nothing was decrypted.
class BackupFormatException : public std::exception
{
public:
    explicit BackupFormatException(QString message);
    const QString &message() const { return m_message; }
    // "BackupFormatException: " + message
    QString toString() const { return QString::fromStdString(m_what); }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

// The GCM tag did not verify: a wrong password, or any changed byte after the magic.
class BackupAuthenticationException : public std::exception
{
public:
    BackupAuthenticationException();
    QString message() const;
    // "BackupAuthenticationException: " + message
    QString toString() const { return QString::fromStdString(m_what); }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

// Seals a plaintext given piece by piece into one container, so the plaintext is never held
// whole. The key is wiped when the sealer goes.
class BackupSealer
{
public:
    BackupSealer(QByteArray key, const QByteArray &salt, const QByteArray &nonce);
    ~BackupSealer();
    BackupSealer(const BackupSealer &) = delete;
    BackupSealer &operator=(const BackupSealer &) = delete;

    void append(const char *data, qsizetype size);
    // The whole container; the sealer takes nothing more afterwards.
    QByteArray finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
    QByteArray m_out;
};

// Gives back the plaintext of a container piece by piece; finish() checks the tag once all of
// it was read and throws BackupAuthenticationException when it fails. The key is wiped when
// the opener goes.
class BackupOpener
{
public:
    // container: one that BackupCryptoCodec::hasMagic accepts.
    BackupOpener(QByteArray container, QByteArray key);
    ~BackupOpener();
    BackupOpener(const BackupOpener &) = delete;
    BackupOpener &operator=(const BackupOpener &) = delete;

    // Up to max bytes of plaintext into `into`; 0 once all was given.
    qsizetype read(char *into, qsizetype max);
    void finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
    QByteArray m_container;
    qsizetype m_offset = 0;
};

class BackupCryptoCodec
{
public:
    static constexpr int kMagicLength = 4;
    static constexpr int kSaltLength = 16;
    static constexpr int kNonceLength = 12;
    static constexpr int kTagLength = 16;
    static constexpr int kHeaderLength = kMagicLength + kSaltLength + kNonceLength; // 32
    static constexpr int kOverhead = kHeaderLength + kTagLength;                    // 48
    static constexpr int kIterations = 210000;
    static constexpr int kKeyLength = 32;
    static QByteArray magic() { return QByteArrayLiteral("VBK1"); }

    // The container of plaintext under password, made on a worker.
    QCoro::Task<QByteArray> encrypt(QByteArray plaintext, QString password) const;
    // The plaintext of a container. Throws BackupFormatException at once for a short or
    // foreign container, BackupAuthenticationException when the tag fails; never returns
    // partial plaintext.
    QCoro::Task<QByteArray> decrypt(QByteArray encoded, QString password) const;

    // A sealer under a fresh salt and nonce, its key derived on a worker.
    QCoro::Task<std::shared_ptr<BackupSealer>> sealer(QString password) const;
    // The key of a container under password, once its whole ciphertext was checked against its
    // tag on a worker, without keeping any plaintext. Throws as decrypt does. Open it with
    // BackupOpener.
    QCoro::Task<QByteArray> checkedKey(QByteArray encoded, QString password) const;

    // The worker jobs, callable directly (tests build containers from known salt and nonce).
    static QByteArray encryptWith(const QByteArray &plaintext, const QString &password,
                                  const QByteArray &salt, const QByteArray &nonce);
    static QByteArray decryptPayload(const QByteArray &encoded, const QString &password);
    static QByteArray deriveKey(const QString &password, const QByteArray &salt);
    static bool hasMagic(const QByteArray &encoded);
};
