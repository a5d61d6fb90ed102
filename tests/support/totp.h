// Time-based one-time codes (RFC 6238 over HMAC-SHA1, RFC 4226) and the QR image of an
// otpauth address, for the test service's two-factor endpoints and for tests that play the
// authenticator application.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace Totp {

// RFC 4648 Base32 without padding (the form authenticator applications read).
QString base32Encode(const QByteArray &bytes);
// Letters of either case, blanks and padding ignored; nothing on another character.
std::optional<QByteArray> base32Decode(const QString &text);

// A fresh random key of 20 bytes in Base32.
QString newSecret();
// The code of key at the given time (30-second steps from the Unix epoch).
QString code(const QByteArray &key, const QDateTime &at, int digits = 6, int stepSeconds = 30);
// The code of a Base32 key at the process clock's time.
QString codeNow(const QString &base32Secret);
// True when code matches the key within one step either side of the given time.
bool verify(const QString &base32Secret, const QString &code, const QDateTime &at);

// "otpauth://totp/<issuer>:<account>?secret=...&issuer=..."
QString otpauthUrl(const QString &issuer, const QString &account, const QString &base32Secret);
// The QR image of text as a PNG data URL ("data:image/png;base64,...").
QString qrPngDataUrl(const QString &text);

} // namespace Totp
