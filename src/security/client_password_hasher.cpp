/*
 * Turns passwords into verifier texts and checks candidates against them. Hashing draws a salt,
 * derives the digest and hands both to the formatter; checking parses the text back into salt and
 * digest, derives again from the candidate with that salt and compares the digests. The parser
 * formats what it has read and compares the result with its input, so the formatter alone defines
 * the accepted spelling. No state is kept between calls.
 */
#include "security/client_password_hasher.h"

#include "utils/background.h"

#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

const QString kScheme = QStringLiteral("pbkdf2_sha256");
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QString encodeField(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(kBase64Url));
}

// The label only names the field in the error text. The checks run before decoding, so that the
// decoder sees nothing but the URL alphabet and padding added here.
QByteArray decodeField(const QString &field, const char *label)
{
    const std::string prefix = std::string("PBKDF2 ") + label;
    if (field.isEmpty() || field.contains(QLatin1Char('=')))
        throw ClientPasswordHashFormatException(prefix + " is not canonical base64url.");
    // Checked on the UTF-16 units, before toLatin1(), which would replace characters outside
    // Latin-1 and so hide what the text really held.
    for (QChar c : field) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                        (u >= '0' && u <= '9') || u == '_' || u == '-';
        if (!ok)
            throw ClientPasswordHashFormatException(prefix + " is not valid base64url.");
    }
    // A single character left over after whole groups of four cannot come from any bytes.
    if (field.size() % 4 == 1)
        throw ClientPasswordHashFormatException(prefix + " is not valid base64url.");
    // Padding is put back up to a multiple of four: a 16-byte salt is 22 characters and gets two
    // signs, a 32-byte digest is 43 and gets one.
    QByteArray padded = field.toLatin1();
    while (padded.size() % 4 != 0)
        padded.append('=');
    const auto result = QByteArray::fromBase64Encoding(
        padded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        throw ClientPasswordHashFormatException(prefix + " is not valid base64url.");
    return *result;
}

QByteArray randomSalt()
{
    QByteArray salt(ClientPasswordHasher::kSaltBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), int(salt.size())) != 1)
        throw std::runtime_error("Secure random source failed");
    return salt;
}

} // namespace

// Sizes are not checked here; encoded() throws through format() when salt or digest has another
// length.
ParsedClientPasswordHash::ParsedClientPasswordHash(int iterations, QByteArray salt,
                                                   QByteArray digest)
    : m_iterations(iterations), m_salt(std::move(salt)), m_digest(std::move(digest))
{
}

QString ParsedClientPasswordHash::encoded() const
{
    // The text carries kIterations, not m_iterations; the two agree for everything parse()
    // returns, since it passes that constant.
    return ClientPasswordHasher::format(m_digest, m_salt);
}

QByteArray ClientPasswordHasher::derive(const QByteArray &password, const QByteArray &salt,
                                        int iterations, int length)
{
    QByteArray out(length, Qt::Uninitialized);
    // Lengths are passed explicitly, so zero bytes in the password or salt count like others and
    // do not end the input.
    const int ok = PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                                     reinterpret_cast<const unsigned char *>(salt.constData()),
                                     int(salt.size()), iterations, EVP_sha256(), length,
                                     reinterpret_cast<unsigned char *>(out.data()));
    if (ok != 1)
        throw std::runtime_error("PBKDF2 derivation failed");
    return out;
}

QString ClientPasswordHasher::hash(const QString &password)
{
    if (password.isEmpty())
        throw std::invalid_argument("Invalid argument (password): must not be empty");
    const QByteArray salt = randomSalt();
    if (salt.size() != kSaltBytes)
        throw std::invalid_argument("Invalid argument (salt): must contain exactly 16 bytes");
    // The salt goes into the text beside the digest, because verify() needs the same one to derive
    // the digest again. Two calls with one password therefore give different texts.
    return format(derive(password.toUtf8(), salt, kIterations, kDigestBytes), salt);
}

// The lambda holds its own copy of the password, so the worker does not depend on the caller's
// string staying alive.
QCoro::Task<QString> ClientPasswordHasher::hashInBackground(const QString &password)
{
    // Named first: GCC 12 destroys a capturing lambda written inside co_await twice.
    auto work = [password] { return hash(password); };
    co_return co_await Background::run(std::move(work));
}

QString ClientPasswordHasher::format(const QByteArray &digest, const QByteArray &salt)
{
    if (salt.size() != kSaltBytes)
        throw std::invalid_argument("PBKDF2 salt must contain exactly 16 bytes.");
    if (digest.size() != kDigestBytes)
        throw std::invalid_argument("PBKDF2 digest must contain exactly 32 bytes.");
    return kScheme + QLatin1Char('$') + QString::number(kIterations) + QLatin1Char('$') +
           encodeField(salt) + QLatin1Char('$') + encodeField(digest);
}

ParsedClientPasswordHash ClientPasswordHasher::parse(const QString &text)
{
    // Empty parts are kept: "pbkdf2_sha256$210000$$" still has four and is refused later for its
    // empty salt, while one more "$" makes five and is refused here.
    const QStringList parts = text.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != kScheme)
        throw ClientPasswordHashFormatException("Unsupported client password hash format.");
    if (parts.at(1) != QString::number(kIterations)) {
        // Only the integer itself counts; "+210000" or "0210000" are other spellings, which
        // the canonical check would refuse anyway.
        bool ok = false;
        const int n = parts.at(1).toInt(&ok);
        if (!ok || n != kIterations)
            throw ClientPasswordHashFormatException("Unsupported PBKDF2 iteration count.");
    }
    const QByteArray salt = decodeField(parts.at(2), "salt");
    const QByteArray digest = decodeField(parts.at(3), "digest");
    if (salt.size() != kSaltBytes || digest.size() != kDigestBytes)
        throw ClientPasswordHashFormatException("Invalid PBKDF2 credential dimensions.");
    ParsedClientPasswordHash parsed(kIterations, salt, digest);
    // Catches spellings that decode to the same bytes. The 22 salt characters carry 132 bits for
    // 128, so the last one has four spare bits; encoding again writes them as zero, and a text
    // with others set does not match.
    if (parsed.encoded() != text)
        throw ClientPasswordHashFormatException("Client password hash is not canonical.");
    return parsed;
}

bool ClientPasswordHasher::verify(const QString &candidate, const QString &encoded)
{
    try {
        const ParsedClientPasswordHash parsed = parse(encoded);
        const QByteArray expected = parsed.digest();
        const QByteArray actual =
            derive(candidate.toUtf8(), parsed.salt(), parsed.iterations(), kDigestBytes);
        // The sizes are compared first because CRYPTO_memcmp reads the given number of bytes from
        // both buffers.
        return actual.size() == expected.size() &&
               CRYPTO_memcmp(actual.constData(), expected.constData(), actual.size()) == 0;
    } catch (...) {
        // A failed derivation also ends here, so callers cannot tell it from a wrong password.
        return false;
    }
}
