/*
 * Draws each password character by rejection sampling: random bytes come in blocks, unsuitable
 * ones are dropped and the rest pick a character by remainder, with the random source passed in as
 * a function.
 */
#include "security/client_password_generator.h"

#include <openssl/rand.h>

#include <stdexcept>

const QString &ClientPasswordGenerator::alphabet()
{
    static const QString letters = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ"
                                                  "abcdefghijkmnopqrstuvwxyz"
                                                  "23456789");
    return letters;
}

QString ClientPasswordGenerator::generate()
{
    return generate([](unsigned char *buffer, int size) {
        if (RAND_bytes(buffer, size) != 1)
            throw std::runtime_error("No secure random source is available.");
    });
}

QString ClientPasswordGenerator::generate(const RandomBytes &randomBytes)
{
    const QString &letters = alphabet();
    // With 57 characters, 256 / 57 gives 4 and the limit is 228: byte 227 still picks index 56,
    // the last character, while 228 would wrap round to index 0.
    const int count = int(letters.size());
    // The largest multiple of the alphabet's size that fits a byte: values above it would
    // favour the first characters.
    const int limit = (256 / count) * count;
    QString password;
    password.reserve(kLength);
    unsigned char buffer[16];
    // A block of 16 bytes usually covers the six characters; when fewer than six have passed,
    // another block is drawn.
    while (password.size() < kLength) {
        randomBytes(buffer, int(sizeof buffer));
        for (unsigned char byte : buffer) {
            if (byte >= limit)
                continue;
            password.append(letters.at(byte % count));
            if (password.size() == kLength)
                break;
        }
    }
    return password;
}
