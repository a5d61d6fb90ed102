// Verifiers of client passwords (and of the app-lock PIN): PBKDF2-HMAC-SHA-256 with a fresh
// 16-byte salt, in one canonical text form "pbkdf2_sha256$210000$<salt>$<digest>" with
// unpadded base64url fields. The password itself is never stored or sent, only this text;
// parse() accepts nothing but the canonical form, so a verifier has exactly one spelling.
#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <stdexcept>

// A verifier text that is not in the canonical form; what() is the reason.
class ClientPasswordHashFormatException : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// A verifier taken apart.
class ParsedClientPasswordHash
{
public:
    ParsedClientPasswordHash(int iterations, QByteArray salt, QByteArray digest);

    int iterations() const { return m_iterations; }
    QByteArray salt() const { return m_salt; }
    QByteArray digest() const { return m_digest; }
    // The canonical text of this salt and digest.
    QString encoded() const;

private:
    int m_iterations;
    QByteArray m_salt;
    QByteArray m_digest;
};

class ClientPasswordHasher
{
public:
    static constexpr int kIterations = 210000;
    static constexpr int kSaltBytes = 16;
    static constexpr int kDigestBytes = 32;

    // A new verifier, derived on the calling thread (about a fifth of a second).
    // Throws std::invalid_argument for an empty password.
    static QString hash(const QString &password);
    // The same on the background pool, so the interface stays responsive.
    static QCoro::Task<QString> hashInBackground(const QString &password);

    // Throws ClientPasswordHashFormatException unless text is a canonical verifier.
    static ParsedClientPasswordHash parse(const QString &text);
    // The canonical text; throws std::invalid_argument for a salt other than 16 bytes or a
    // digest other than 32.
    static QString format(const QByteArray &digest, const QByteArray &salt);

    // True when candidate derives the verifier's digest. Compares in constant time; a
    // malformed verifier counts as a wrong candidate.
    static bool verify(const QString &candidate, const QString &encoded);

    // PBKDF2-HMAC-SHA-256 of password (UTF-8) and salt.
    static QByteArray derive(const QByteArray &password, const QByteArray &salt, int iterations,
                             int length);
};
