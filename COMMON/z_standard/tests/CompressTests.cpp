#include "z_standard/Z_Compress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Explode(const std::vector<uint8_t>& stream, size_t capacity, Z_ExplodeResult* result)
{
    std::string out(capacity, '\0');
    size_t written = 0;
    *result = Z_Explode(stream.data(), stream.size(), out.data(), out.size(), &written);
    out.resize(written);
    return out;
}

// Packs a text of '0'/'1' characters, first character into the lowest bit.
void AppendBits(std::vector<uint8_t>* bytes, unsigned* used, const std::string& bits)
{
    for (char c : bits) {
        if (*used % 8 == 0)
            bytes->push_back(0);
        if (c == '1')
            bytes->back() |= static_cast<uint8_t>(1u << (*used % 8));
        ++*used;
    }
}

std::string RawLiteral(uint8_t b)
{
    std::string s = "0";
    for (int i = 0; i < 8; ++i)
        s += ((b >> i) & 1) ? '1' : '0';
    return s;
}

}  // namespace

TEST(ExplodeTest, DecodesHandWrittenStreams)
{
    // Raw literals, 4 distance bits:
    //   'a' 'b' 'c'        0 10000110 | 0 01000110 | 0 11000110
    //   length 6, dist 3   1 0101 | distance code 0: 11 | low bits 2: 0100
    //   'X'                0 00011010
    //   end (length 519)   1 0000000 11111111
    const std::vector<uint8_t> v1 = {0x00, 0x04, 0xC2, 0x88, 0x19, 0xAB, 0x0B, 0xAC, 0x80, 0x7F};
    Z_ExplodeResult r;
    EXPECT_EQ(Explode(v1, 64, &r), "abcabcabcX");
    EXPECT_EQ(r, Z_EXPLODE_OK);

    // 6 distance bits; 'a', then length 13 (class 12..15: 00011, extra 1: 10),
    // distance 1 (code 11, low bits 000000), then the end code.
    const std::vector<uint8_t> v2 = {0x00, 0x06, 0xC2, 0xE2, 0x06, 0x02, 0xFE, 0x01};
    EXPECT_EQ(Explode(v2, 64, &r), std::string(14, 'a'));
    EXPECT_EQ(r, Z_EXPLODE_OK);

    // 4 distance bits: bytes 0..99 as raw literals, then length 3 at distance
    // 100 (11; distance - 1 = 99: code 6 = 10000, low bits 3 = 1100), then length 2
    // at distance 2 (101, code 0 = 11, low bits 1 = 10), then the end code.
    std::vector<uint8_t> v3 = {0x00, 0x04};
    unsigned used = 0;
    std::string expect;
    for (int i = 0; i < 100; ++i) {
        AppendBits(&v3, &used, RawLiteral(static_cast<uint8_t>(i)));
        expect += static_cast<char>(i);
    }
    AppendBits(&v3, &used, "1" "11" "10000" "1100");
    AppendBits(&v3, &used, "1" "101" "11" "10");
    AppendBits(&v3, &used, "1" "0000000" "11111111");
    expect += std::string("\x00\x01\x02", 3) + std::string("\x01\x02", 2);
    EXPECT_EQ(Explode(v3, 200, &r), expect);
    EXPECT_EQ(r, Z_EXPLODE_OK);

    // Coded literals: ' ' is the only 4-bit code (canonical 0000, sent
    // complemented: 1111); "  " then the end code.
    std::vector<uint8_t> v4 = {0x01, 0x04};
    used = 0;
    AppendBits(&v4, &used, "0" "1111" "0" "1111" "1" "0000000" "11111111");
    EXPECT_EQ(Explode(v4, 8, &r), "  ");
    EXPECT_EQ(r, Z_EXPLODE_OK);
}

TEST(ExplodeTest, RejectsMalformedStreams)
{
    const std::vector<uint8_t> good = {0x00, 0x04, 0xC2, 0x88, 0x19, 0xAB, 0x0B, 0xAC, 0x80, 0x7F};
    Z_ExplodeResult r;

    // Every proper prefix is cut short.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        Explode(cut, 64, &r);
        EXPECT_NE(r, Z_EXPLODE_OK) << n;
    }
    // A byte after the end code.
    std::vector<uint8_t> extra = good;
    extra.push_back(0);
    Explode(extra, 64, &r);
    EXPECT_EQ(r, Z_EXPLODE_TRAILING_DATA);
    // Unknown literal mode and dictionary sizes.
    for (auto hdr : {std::pair<int, int>{2, 4}, {0, 3}, {0, 7}, {1, 0}}) {
        std::vector<uint8_t> bad = good;
        bad[0] = static_cast<uint8_t>(hdr.first);
        bad[1] = static_cast<uint8_t>(hdr.second);
        Explode(bad, 64, &r);
        EXPECT_EQ(r, Z_EXPLODE_BAD_HEADER);
    }
    // Output capacity one short.
    Explode(good, 9, &r);
    EXPECT_EQ(r, Z_EXPLODE_OVERFLOW);
    // A match before any output: length 2, distance 1.
    std::vector<uint8_t> before = {0x00, 0x04};
    unsigned used = 0;
    AppendBits(&before, &used, "1" "101" "11" "00" "1" "0000000" "11111111");
    Explode(before, 64, &r);
    EXPECT_EQ(r, Z_EXPLODE_BAD_DISTANCE);
}

TEST(ImplodeTest, RoundTripsManySizesAndSettings)
{
    std::mt19937 rng(1234);
    const size_t sizes[] = {0, 1, 2, 3, 4, 7, 8, 15, 16, 17, 255, 256, 257, 518, 519, 520,
                            1023, 1024, 1025, 4095, 4096, 4097, 10000, 65536, 100003};
    for (int kind = 0; kind < 3; ++kind) {
        for (size_t n : sizes) {
            std::vector<uint8_t> data(n);
            for (size_t i = 0; i < n; ++i) {
                if (kind == 0)
                    data[i] = static_cast<uint8_t>(rng());  // incompressible
                else if (kind == 1)
                    data[i] = static_cast<uint8_t>("the quick brown fox "[rng() % 20]);  // text-like
                else
                    data[i] = static_cast<uint8_t>((i / 700) & 3);  // long runs
            }
            for (int literals : {Z_IMPLODE_BINARY, Z_IMPLODE_ASCII}) {
                for (int dict : {4, 5, 6}) {
                    std::vector<uint8_t> packed;
                    ASSERT_TRUE(Z_Implode(data.data(), n, &packed, literals, dict));
                    std::vector<uint8_t> back(n + 1);
                    size_t written = 0;
                    ASSERT_EQ(Z_Explode(packed.data(), packed.size(), back.data(), back.size(), &written),
                              Z_EXPLODE_OK)
                        << "kind " << kind << " size " << n << " lit " << literals << " dict " << dict;
                    ASSERT_EQ(written, n);
                    ASSERT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
                    if (kind == 2 && n >= 1000) {
                        EXPECT_LT(packed.size(), n / 20) << n;  // real matching, not only literals
                    }
                    if (kind == 1 && n >= 10000) {
                        EXPECT_LT(packed.size(), n * 3 / 4) << n;
                    }
                }
            }
        }
    }
}

TEST(Crc32Test, MatchesTheCommonCheckValue)
{
    EXPECT_EQ(Z_Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Z_Crc32(nullptr, 0), 0u);
}

TEST(UnpackTest, ChecksSizesCrcAndBuffers)
{
    std::vector<uint8_t> data(3000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i % 37);
    std::vector<uint8_t> block;
    ASSERT_TRUE(Z_PackBlock(data.data(), static_cast<uint32_t>(data.size()), &block));
    Z_BlockHeader h = Z_ReadBlockHeader(block.data());
    ASSERT_LT(h.m_PackedSize, h.m_UnpackedSize);
    const uint8_t* payload = block.data() + Z_BLOCK_HEADER_SIZE;
    std::vector<uint8_t> out(4000);

    EXPECT_EQ(Z_Unpack(payload, h.m_PackedSize, out.data(), 4000, h), 3000u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));

    // Capacity below the unpacked size; wrong unpacked size; CRC mismatch.
    EXPECT_EQ(Z_Unpack(payload, h.m_PackedSize, out.data(), 2999, h), 0u);
    Z_BlockHeader wrongSize = h;
    wrongSize.m_UnpackedSize = 2999;
    EXPECT_EQ(Z_Unpack(payload, h.m_PackedSize, out.data(), 4000, wrongSize), 0u);
    Z_BlockHeader wrongCrc = h;
    wrongCrc.m_Crc ^= 1;
    EXPECT_EQ(Z_Unpack(payload, h.m_PackedSize, out.data(), 4000, wrongCrc), 0u);

    // Packed data followed by more bytes in the given input.
    std::vector<uint8_t> longer(payload, payload + h.m_PackedSize);
    longer.push_back(0);
    EXPECT_EQ(Z_Unpack(longer.data(), static_cast<uint32_t>(longer.size()), out.data(), 4000, h), 0u);
    // Input shorter than the packed size; zero sizes; same buffer.
    EXPECT_EQ(Z_Unpack(payload, h.m_PackedSize - 1, out.data(), 4000, h), 0u);
    Z_BlockHeader zero = h;
    zero.m_PackedSize = 0;
    EXPECT_EQ(Z_Unpack(payload, h.m_PackedSize, out.data(), 4000, zero), 0u);
    EXPECT_EQ(Z_Unpack(out.data(), 100, out.data(), 4000, h), 0u);

    // Stored block: P = U, copy and CRC check.
    const char text[] = "stored text";
    Z_BlockHeader s{11, 11, Z_Crc32(text, 11)};
    EXPECT_EQ(Z_Unpack(text, 11, out.data(), 11, s), 11u);
    EXPECT_EQ(std::memcmp(out.data(), text, 11), 0);
    s.m_Crc ^= 0x80000000u;
    EXPECT_EQ(Z_Unpack(text, 11, out.data(), 11, s), 0u);
}
