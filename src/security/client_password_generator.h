// First sign-in passwords of new clients: six characters drawn from a secure random source out
// of an alphabet that leaves out the look-alikes I, O, l, 0 and 1, every character equally
// likely.
#pragma once

#include <QString>

#include <functional>

class ClientPasswordGenerator
{
public:
    static constexpr int kLength = 6;
    // A-Z without I and O, a-z without l, 2-9: 57 characters.
    static const QString &alphabet();

    // Fills a buffer with random bytes; throws when no secure randomness is available.
    using RandomBytes = std::function<void(unsigned char *buffer, int size)>;

    // Over OpenSSL's RAND_bytes.
    static QString generate();
    // Over a given source (tests). Bytes of 228 and above are drawn again, so that each of the
    // 57 characters covers exactly four byte values.
    static QString generate(const RandomBytes &randomBytes);
};
