// Little-endian byte order: every file format and packet of the game stores
// its integers and floats least significant byte first. Readers take a pointer
// to bytes the caller has already checked are there; the Put forms append to a
// byte vector (writers, tools, tests).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

inline uint16_t Z_ReadLE16(const uint8_t* p)
{
    // The bytes widen to int before the shift, so 34 12 in hex reads as 0x1234.
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t Z_ReadLE32(const uint8_t* p)
{
    // Each byte becomes unsigned before shifting; as a plain int, a top byte of 0x80 or more would
    // reach the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

inline uint64_t Z_ReadLE64(const uint8_t* p)
{
    // The low half comes first, so the high half starts four bytes on.
    return static_cast<uint64_t>(Z_ReadLE32(p)) | static_cast<uint64_t>(Z_ReadLE32(p + 4)) << 32;
}

inline float Z_ReadLEFloat(const uint8_t* p)
{
    const uint32_t bits = Z_ReadLE32(p);
    float f;
    // Copying the bytes keeps the exact bit pattern, where a cast would convert the number.
    std::memcpy(&f, &bits, 4);
    return f;
}

inline double Z_ReadLEDouble(const uint8_t* p)
{
    const uint64_t bits = Z_ReadLE64(p);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

inline void Z_WriteLE16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void Z_WriteLE32(uint8_t* p, uint32_t v)
{
    // Shifting the value makes the result independent of the host's byte order: 0x11223344 is
    // stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void Z_WriteLE64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uint32_t Z_FloatBits(float f)
{
    // The result is the stored pattern, not a rounded number: 1.0f gives 0x3F800000.
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

inline uint64_t Z_DoubleBits(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}

inline void Z_PutLE8(std::vector<uint8_t>& out, uint32_t v)
{
    // Only the low eight bits are kept, so 0x1FF appends 0xFF.
    out.push_back(static_cast<uint8_t>(v));
}

inline void Z_PutLE16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Z_PutLE32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void Z_PutLE64(std::vector<uint8_t>& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void Z_PutLEFloat(std::vector<uint8_t>& out, float f)
{
    Z_PutLE32(out, Z_FloatBits(f));
}

inline void Z_PutLEDouble(std::vector<uint8_t>& out, double d)
{
    Z_PutLE64(out, Z_DoubleBits(d));
}

inline void Z_PutBytes(std::vector<uint8_t>& out, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The source must not lie inside out itself, because the insertion may move the vector's
    // storage. A size of 0 appends nothing.
    out.insert(out.end(), p, p + size);
}
