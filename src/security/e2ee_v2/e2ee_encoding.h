// Encodings shared by the records of the (disabled) end-to-end encrypted features.
#pragma once

#include <QByteArray>
#include <QString>

namespace E2eeEncoding {

// Lower-case hexadecimal SHA-256 of the bytes, 64 characters.
QString sha256Hex(const QByteArray &bytes);

} // namespace E2eeEncoding
