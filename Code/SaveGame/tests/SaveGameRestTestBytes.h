// Hand-made bytes of saved-game sections for the tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

inline void PutWords(std::vector<uint8_t>& b, std::initializer_list<int32_t> words)
{
    for (int32_t w : words)
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
}

// A marker with the counter byte it must carry.
inline void PutMarker(std::vector<uint8_t>& b, uint8_t counter)
{
    b.insert(b.end(), {'G', 'O', 'O', 'D', counter});
}

// A 16-bit string record of an ASCII text.
inline void PutText(std::vector<uint8_t>& b, const char* text)
{
    const uint32_t n = static_cast<uint32_t>(std::strlen(text));
    b.push_back(0);
    PutWords(b, {static_cast<int32_t>(n + 1)});
    for (uint32_t i = 0; i <= n; ++i) {
        b.push_back(static_cast<uint8_t>(text[i]));
        b.push_back(0);
    }
}
