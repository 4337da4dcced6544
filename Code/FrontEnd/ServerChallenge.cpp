/*
 * Computes the shared-key answer to a matchmaking challenge and draws fresh challenges; Answer
 * keys a 256-byte table, enciphers the bytes in place and encodes them, keeping no state between
 * calls.
 */
#include "FrontEnd/ServerChallenge.h"

#include <utility>

#include "Platform/PlatSocket.h"

std::string ServerChallenge::Answer(std::string_view challenge, std::string_view key)
{
    // The key schedule takes i modulo the key's length, so an empty key must leave here.
    if (key.empty())
        return std::string();
    uint8_t s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<uint8_t>(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<uint8_t>(j + static_cast<uint8_t>(key[i % key.size()]) + s[i]);
        std::swap(s[i], s[j]);
    }
    std::string bytes(challenge);
    uint8_t x = 0;
    uint8_t y = 0;
    for (char& c : bytes) {
        const uint8_t b = static_cast<uint8_t>(c);
        // The index moves by the plain byte, so later output depends on earlier input; b must be
        // read before c is overwritten.
        x = static_cast<uint8_t>(b + x + 1);
        y = static_cast<uint8_t>(y + s[x]);
        std::swap(s[x], s[y]);
        c = static_cast<char>(b ^ s[static_cast<uint8_t>(s[x] + s[y])]);
    }
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The zero fill pads a short group: the lone byte 255 encodes as "/wAA".
        uint8_t g[3] = {0, 0, 0};
        for (size_t k = 0; k < 3 && i + k < bytes.size(); ++k)
            g[k] = static_cast<uint8_t>(bytes[i + k]);
        out += kAlphabet[g[0] >> 2];
        out += kAlphabet[((g[0] & 3) << 4) | (g[1] >> 4)];
        out += kAlphabet[((g[1] & 15) << 2) | (g[2] >> 6)];
        out += kAlphabet[g[2] & 63];
    }
    return out;
}

std::string ServerChallenge::Make()
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint8_t raw[6];
    PlatSocket_SystemRandom(raw, sizeof raw);
    std::string out;
    for (uint8_t r : raw)
        out += kLetters[r % 62];
    return out;
}
