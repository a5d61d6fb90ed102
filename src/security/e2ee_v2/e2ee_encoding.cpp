/*
 * Hashes bytes with Qt's SHA-256 and writes the digest as hexadecimal text.
 */
#include "security/e2ee_v2/e2ee_encoding.h"

#include <QCryptographicHash>

namespace E2eeEncoding {

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace E2eeEncoding
