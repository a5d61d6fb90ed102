/*
 * Builds identifiers as 16 bytes, sets their version and variant bits, and writes them as hex
 * text. Time-ordered ones combine the clock, a 12-bit counter and random bytes; the last
 * millisecond and counter are shared by the whole process behind a mutex. Random ones need no
 * shared state.
 */
#include "utils/uuid.h"

#include "platform/clock.h"

#include <QMutex>
#include <QMutexLocker>
#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace {

template <std::size_t N>
std::array<std::uint8_t, N> randomBytes()
{
    std::array<std::uint8_t, N> bytes{};
    // RAND_bytes reports success only with 1; anything else throws, so no identifier is made from
    // the zeroed array.
    if (RAND_bytes(bytes.data(), static_cast<int>(N)) != 1)
        throw std::runtime_error("Secure random source failed");
    return bytes;
}

QString format(const std::array<std::uint8_t, 16> &b)
{
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.append(QLatin1Char('-'));
        out.append(QLatin1Char(hex[b[i] >> 4]));
        out.append(QLatin1Char(hex[b[i] & 0x0f]));
    }
    return out;
}

QMutex g_mutex;
std::uint64_t g_lastMs = 0;
std::uint16_t g_lastCounter = 0; // 12-bit sequence in rand_a

} // namespace

namespace Uuid {

QString v7()
{
    std::uint64_t ms = static_cast<std::uint64_t>(Clock::instance().nowUtc().toMSecsSinceEpoch());
    auto random = randomBytes<10>();
    std::uint16_t counter;
    {
        // Comparing with the last pair and storing the new one must happen under one lock, or two
        // threads could take the same counter.
        QMutexLocker lock(&g_mutex);
        if (ms > g_lastMs) {
            // A fresh millisecond starts the sequence at a random point in its lower half,
            // leaving room to count up within the same millisecond.
            counter = static_cast<std::uint16_t>(((random[0] << 8) | random[1]) & 0x07ff);
        } else {
            // Same millisecond (or the clock stepped back): count on from the last value.
            ms = g_lastMs;
            counter = static_cast<std::uint16_t>(g_lastCounter + 1);
            // After 0x0fff the counter restarts at 0 in the next millisecond, so the stored time
            // may run ahead of the clock; later calls count on from it until the clock passes it.
            if (counter > 0x0fff) {
                ++ms;
                counter = 0;
            }
        }
        g_lastMs = ms;
        g_lastCounter = counter;
    }

    std::array<std::uint8_t, 16> b{};
    for (int i = 0; i < 6; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(ms >> (8 * (5 - i)));
    // Counter 0x5ab gives the bytes 0x75 and 0xab: version 7, then the counter's high and low
    // bits.
    b[6] = static_cast<std::uint8_t>(0x70 | ((counter >> 8) & 0x0f));
    b[7] = static_cast<std::uint8_t>(counter & 0xff);
    // Bytes 0 and 1 of random are kept for the counter's start, so the tail uses bytes 2 to 9.
    b[8] = static_cast<std::uint8_t>(0x80 | (random[2] & 0x3f));
    for (int i = 9; i < 16; ++i)
        b[static_cast<std::size_t>(i)] = random[static_cast<std::size_t>(i - 6)];
    return format(b);
}

QString v4()
{
    auto b = randomBytes<16>();
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);
    return format(b);
}

} // namespace Uuid
