/*
 * Computes and checks time-based one-time codes and draws the QR image that an authenticator
 * application scans. Secrets travel as Base32 text while code() works on raw key bytes, so
 * codeNow() and verify() decode first. verify() takes the time from its caller, codeNow() from the
 * process clock.
 */
#include "support/totp.h"

#include "platform/clock.h"

#include <QBuffer>
#include <QImage>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUrl>
#include <QtEndian>

#include <cstring>

#include <qrencode.h>

#include <memory>
#include <optional>

namespace Totp {

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
}

// Bytes enter buffer at the low end and leave in groups of five from the top; leftover bits are
// padded with zeros on the right. The single byte 0xFF gives 31, then 111 padded to 11100, or 28:
// "74".
QString base32Encode(const QByteArray &bytes)
{
    QString out;
    quint32 buffer = 0;
    int bits = 0;
    for (const char c : bytes) {
        buffer = (buffer << 8) | quint8(c);
        bits += 8;
        while (bits >= 5) {
            out.append(QLatin1Char(kAlphabet[(buffer >> (bits - 5)) & 31]));
            bits -= 5;
        }
    }
    if (bits > 0)
        out.append(QLatin1Char(kAlphabet[(buffer << (5 - bits)) & 31]));
    return out;
}

std::optional<QByteArray> base32Decode(const QString &text)
{
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('=') || ch.isSpace())
            continue;
        const char upper = ch.toUpper().toLatin1();
        // toLatin1() gives 0 for a character outside Latin-1, and strchr would find that 0 at the
        // alphabet's terminator, so it is ruled out first.
        const char *at = upper ? std::strchr(kAlphabet, upper) : nullptr;
        if (!at)
            return std::nullopt;
        buffer = (buffer << 5) | quint32(at - kAlphabet);
        bits += 5;
        if (bits >= 8) {
            out.append(char((buffer >> (bits - 8)) & 0xFF));
            bits -= 8;
        }
    }
    // Fewer than eight remaining bits are padding and are dropped: "74" holds ten bits and yields
    // one byte.
    return out;
}

QString newSecret()
{
    QByteArray key(20, Qt::Uninitialized);
    for (char &c : key)
        c = char(QRandomGenerator::system()->bounded(256));
    return base32Encode(key);
}

QString code(const QByteArray &key, const QDateTime &at, int digits, int stepSeconds)
{
    // Whole steps since the epoch: second 59 with 30-second steps gives counter 1.
    const quint64 counter = quint64(at.toSecsSinceEpoch()) / quint64(stepSeconds);
    QByteArray message(8, Qt::Uninitialized);
    qToBigEndian(counter, message.data());
    const QByteArray mac = QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha1);
    // The offset is 0 to 15, so the four bytes read end at index 18 at the latest, inside the
    // 20-byte SHA-1 digest.
    const int offset = mac.at(mac.size() - 1) & 0x0F;
    const quint32 binary = (quint32(quint8(mac[offset]) & 0x7F) << 24) |
                           (quint32(quint8(mac[offset + 1])) << 16) |
                           (quint32(quint8(mac[offset + 2])) << 8) | quint32(quint8(mac[offset + 3]));
    quint32 modulo = 1;
    for (int i = 0; i < digits; ++i)
        modulo *= 10;
    // Leading zeros belong to the code: a remainder of 42 becomes "000042".
    return QString::number(binary % modulo).rightJustified(digits, QLatin1Char('0'));
}

QString codeNow(const QString &base32Secret)
{
    return code(base32Decode(base32Secret).value_or(QByteArray()), Clock::instance().nowUtc());
}

bool verify(const QString &base32Secret, const QString &given, const QDateTime &at)
{
    const auto key = base32Decode(base32Secret);
    if (!key || key->isEmpty() || given.size() != 6)
        return false;
    // At second 65 the codes of counters 1, 2 and 3 are accepted, which allows for clock drift and
    // typing time.
    for (int step = -1; step <= 1; ++step) {
        if (code(*key, at.addSecs(30 * step)) == given)
            return true;
    }
    return false;
}

QString otpauthUrl(const QString &issuer, const QString &account, const QString &base32Secret)
{
    const QString label = QString::fromUtf8(QUrl::toPercentEncoding(issuer + QLatin1Char(':') + account, ":"));
    // The three texts go in with one arg() call, so a "%20" in the encoded label is not taken for
    // a place marker.
    return QStringLiteral("otpauth://totp/%1?secret=%2&issuer=%3")
        .arg(label, base32Secret, QString::fromUtf8(QUrl::toPercentEncoding(issuer)));
}

QString qrPngDataUrl(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!qr)
        return {};
    const int quiet = 4;
    const int scale = 6;
    // The blank margin of four modules lets scanners find the symbol. A 21-module code gives (21 +
    // 8) * 6 = 174 pixels a side.
    const int side = (qr->width + 2 * quiet) * scale;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < qr->width; ++y) {
        for (int x = 0; x < qr->width; ++x) {
            // Only the lowest bit of a module's byte holds its colour, 1 for black.
            if (!(qr->data[y * qr->width + x] & 1))
                continue;
            for (int dy = 0; dy < scale; ++dy) {
                uchar *line = image.scanLine((y + quiet) * scale + dy);
                for (int dx = 0; dx < scale; ++dx)
                    line[(x + quiet) * scale + dx] = 0;
            }
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

} // namespace Totp
