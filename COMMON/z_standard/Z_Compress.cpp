/*
 * Decodes and encodes the implode bit stream and frames payloads as checksummed blocks. The code
 * tables are built at compile time and shared by both directions, so a changed table alters
 * decoder and encoder together. Unpacking checks the sizes, copies a stored payload or decodes
 * tokens through a bit reader, and compares the CRC-32 last. Packing follows chains of earlier
 * positions to find matches, weighs their bit cost against literals and emits tokens through a bit
 * writer; the block is stored when that saves nothing. All working state is local to one call.
 */
#include "z_standard/Z_Compress.h"
#include "z_standard/Z_ByteOrder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

// The implode stream
// ------------------
// Two header bytes: the literal mode (0 raw bytes, 1 coded) and the number of
// low distance bits (4, 5 or 6). Then a bit stream, least significant bit of
// each byte first. Each token starts with one flag bit:
//   0: a literal: 8 raw bits, or a prefix code from the literal table;
//   1: a match: a length-class code and its extra bits, then (unless the
//      length is the end marker 519) a distance code for the high distance
//      bits and the low distance bits as they are (2 low bits for length 2,
//      otherwise the header's count). The distance is that value plus 1.
// Prefix codes are canonical codes from the code lengths below, sent most
// significant bit first and with every bit complemented.

namespace {

struct Code
{
    uint16_t m_Bits = 0;  // the code in stream order: first bit sent in bit 0
    uint8_t m_Length = 0;
};

constexpr int kMaxMatch = 518;
// Class 15 starts at 264 and has 8 extra bits, so it reaches 264 + 255 = 519. That top value is
// taken by the end marker, which is why a real match stops at 518.
constexpr int kEndLength = 519;

// Match-length classes, by length: first length, extra bits and the code as it
// appears in the stream.
constexpr uint16_t kLengthBase[16] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
// Each class covers base to base + 2^extra - 1 and the next base follows directly, so a length
// from 2 to 519 has exactly one class. Class 10, with base 16 and 3 extra bits, covers 16 to 23.
constexpr uint8_t kLengthExtra[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr const char* kLengthWire[16] = {"101",    "11",     "100",    "011",     "0101",   "0100",
                                         "0011",   "00101",  "00100",  "00011",   "00010",  "000011",
                                         "000010", "000001", "0000001", "0000000"};

// Code lengths of the 64 distance codes (high distance bits 0..63).
constexpr std::array<uint8_t, 64> kDistanceLengths = {
    2, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

// Code lengths of the 256 coded literals (byte values 0..255).
constexpr std::array<uint8_t, 256> kLiteralLengths = {
    11, 12, 12, 12, 12, 12, 12, 12, 12, 8,  7,  12, 12, 7,  12, 12,  // 0x00
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12,  // 0x10
    4,  10, 8,  12, 10, 12, 10, 8,  7,  7,  8,  9,  7,  6,  7,  8,   // 0x20
    7,  6,  7,  7,  7,  7,  8,  7,  7,  8,  8,  12, 11, 7,  9,  11,  // 0x30
    12, 6,  7,  6,  6,  5,  7,  8,  8,  6,  11, 9,  6,  7,  6,  6,   // 0x40
    7,  11, 6,  6,  6,  7,  9,  8,  9,  9,  11, 8,  11, 9,  12, 8,   // 0x50
    12, 5,  6,  6,  6,  5,  6,  6,  6,  5,  11, 7,  5,  6,  5,  5,   // 0x60
    6,  10, 5,  5,  5,  5,  8,  7,  8,  8,  10, 11, 11, 12, 12, 12,  // 0x70
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0x80
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0x90
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0xA0
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // 0xB0
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // 0xC0
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // 0xD0
    13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13,  // 0xE0
    13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0xF0
};

// Moves bit i to bit count - 1 - i, so a code whose first sent bit is on top ends with that bit in
// bit 0, where reader and writer expect it. With count 4, 1011 becomes 1101. The result holds 16
// bits, so count must not exceed 16.
constexpr uint16_t ReverseBits(uint32_t value, int count)
{
    uint32_t r = 0;
    for (int i = 0; i < count; ++i)
        r |= ((value >> i) & 1u) << (count - 1 - i);
    return static_cast<uint16_t>(r);
}

// Canonical codes: shorter codes first, equal lengths in symbol order; then
// complemented and turned into stream order.
template <size_t N>
constexpr std::array<Code, N> CanonicalCodes(const std::array<uint8_t, N>& lengths)
{
    std::array<Code, N> codes{};
    int count[17] = {};
    for (uint8_t l : lengths)
        ++count[l];
    // Symbols of length 0 have no code; counting them would push up the first code of the longer
    // lengths.
    count[0] = 0;
    int next[17] = {};
    int code = 0;
    // The first code of a length is the one after the last code of the previous length, with a
    // zero bit appended. The distance table has one 2-bit and no 3-bit code, so the first codes
    // are 0 for 2 bits, (0 + 1) << 1 = 2 for 3 bits and (2 + 0) << 1 = 4 for 4 bits.
    for (int len = 1; len <= 16; ++len) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    for (size_t s = 0; s < N; ++s) {
        int len = lengths[s];
        uint32_t c = static_cast<uint32_t>(next[len]++);
        // Distance symbol 1 has canonical code 0100; its complement is 1011, stored reversed as
        // 1101.
        uint32_t wire = ~c & ((1u << len) - 1u);
        codes[s].m_Bits = ReverseBits(wire, len);
        codes[s].m_Length = static_cast<uint8_t>(len);
    }
    return codes;
}

// Character n of the text sets bit n, so "011" becomes binary 110 with length 3. The text is
// already in wire form, so nothing is complemented or reversed here.
constexpr std::array<Code, 16> LengthCodes()
{
    std::array<Code, 16> codes{};
    for (int s = 0; s < 16; ++s) {
        const char* w = kLengthWire[s];
        int len = 0;
        uint32_t bits = 0;
        for (; w[len] != 0; ++len)
            if (w[len] == '1')
                bits |= 1u << len;
        codes[s].m_Bits = static_cast<uint16_t>(bits);
        codes[s].m_Length = static_cast<uint8_t>(len);
    }
    return codes;
}

constexpr std::array<Code, 16> kLengthCodes = LengthCodes();
constexpr std::array<Code, 64> kDistanceCodes = CanonicalCodes(kDistanceLengths);
constexpr std::array<Code, 256> kLiteralCodes = CanonicalCodes(kLiteralLengths);

// Decoding tables indexed by the next `Bits` stream bits: symbol in the low
// byte, code length in the high byte.
template <int Bits, size_t N>
constexpr std::array<uint16_t, (1u << Bits)> DecodeTable(const std::array<Code, N>& codes)
{
    // A code fills every index whose low bits equal it, whatever follows. Length class 1 is code 3
    // in 2 bits, so it takes 3, 7, 11 up to 127 in the 7-bit table, each entry being 1 | 2 << 8.
    // `Bits` must cover the longest code, and each symbol needs a length above 0.
    std::array<uint16_t, (1u << Bits)> table{};
    for (size_t s = 0; s < N; ++s)
        for (uint32_t i = codes[s].m_Bits; i < (1u << Bits); i += 1u << codes[s].m_Length)
            table[i] = static_cast<uint16_t>(s | (codes[s].m_Length << 8));
    return table;
}

// All three codes are complete: every index gives a symbol with a non-zero length, so the decoder
// has no case for an invalid code. New code lengths must keep this true.
constexpr auto kLengthDecode = DecodeTable<7>(kLengthCodes);
constexpr auto kDistanceDecode = DecodeTable<8>(kDistanceCodes);
constexpr auto kLiteralDecode = DecodeTable<13>(kLiteralCodes);

// The next stream bit is in bit 0 of m_Buffer, and m_Count says how many bits may be used. Further
// stream bits can already sit above m_Count, so availability must be judged by the count and not
// by the buffer. m_Next is the first byte not yet counted.
struct BitReader
{
    const uint8_t* m_Start;
    const uint8_t* m_Next;
    const uint8_t* m_End;
    uint64_t m_Buffer = 0;
    unsigned m_Count = 0;

    // Leaves at least 56 counted bits unless the input ends first. The longest token needs 1 + 7 +
    // 8 + 8 + 6 = 30 bits, so one call per token is enough.
    void Refill()
    {
        if (m_End - m_Next >= 8) {
            uint64_t v;
            std::memcpy(&v, m_Next, 8);
            // The load relies on a little-endian host to put the first stream byte lowest. Bytes
            // that were not counted are loaded again next time; OR-ing them in twice is harmless
            // because the same bits land in the same places.
            m_Buffer |= v << m_Count;
            // With m_Count 10, (63 - 10) >> 3 = 6 bytes are taken, and 10 | 56 = 58 = 10 + 48. The
            // count never passes 63, which keeps the shift by m_Count defined.
            m_Next += (63 - m_Count) >> 3;
            m_Count |= 56;
        } else {
            // With fewer than 8 bytes left, a full load would read past the end, so bytes are
            // added singly.
            while (m_Count <= 56 && m_Next < m_End) {
                m_Buffer |= static_cast<uint64_t>(*m_Next++) << m_Count;
                m_Count += 8;
            }
        }
    }
    // n must not exceed m_Count, or the unsigned count wraps.
    void Drop(unsigned n)
    {
        m_Buffer >>= n;
        m_Count -= n;
    }
    // Counts from m_Start, so the two header bytes are included, and a partly used byte counts as
    // used: 5 bytes taken with 11 bits left are 29 bits, hence 4 bytes.
    size_t BytesUsed() const
    {
        size_t bits = static_cast<size_t>(m_Next - m_Start) * 8 - m_Count;
        return (bits + 7) / 8;
    }
};

}  // namespace

Z_BlockHeader Z_ReadBlockHeader(const uint8_t* p)
{
    Z_BlockHeader h;
    h.m_PackedSize = Z_ReadLE32(p);
    h.m_UnpackedSize = Z_ReadLE32(p + 4);
    h.m_Crc = Z_ReadLE32(p + 8);
    return h;
}

// Shifting puts the low byte first on any host. p needs room for 12 bytes.
void Z_WriteBlockHeader(const Z_BlockHeader& header, uint8_t* p)
{
    const uint32_t words[3] = {header.m_PackedSize, header.m_UnpackedSize, header.m_Crc};
    for (int w = 0; w < 3; ++w)
        for (int b = 0; b < 4; ++b)
            p[w * 4 + b] = static_cast<uint8_t>(words[w] >> (8 * b));
}

// Null data or length 0 yields zlib's starting value, 0.
uint32_t Z_Crc32(const void* data, uint32_t length)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    if (data != nullptr && length != 0)
        crc = crc32(crc, static_cast<const Bytef*>(data), length);
    return static_cast<uint32_t>(crc);
}

// Handles one token per turn of the loop. Matches copy from output already written, so the output
// doubles as the dictionary. Failures inside the loop leave through `break`, so `written` still
// reports what was produced.
Z_ExplodeResult Z_Explode(const void* input, size_t inputLength, void* output, size_t capacity,
                          size_t* written)
{
    size_t o = 0;
    if (written != nullptr)
        *written = 0;
    if (input == nullptr || inputLength < 2)
        return Z_EXPLODE_TRUNCATED;
    const uint8_t* in = static_cast<const uint8_t*>(input);
    uint8_t* out = static_cast<uint8_t*>(output);
    // With no output buffer, the first literal or match fails before `out` is touched; a stream of
    // just the end code still succeeds.
    if (out == nullptr)
        capacity = 0;
    const unsigned literalMode = in[0];
    const unsigned dictBits = in[1];
    if (literalMode > 1 || dictBits < 4 || dictBits > 6)
        return Z_EXPLODE_BAD_HEADER;

    BitReader br{in, in + 2, in + inputLength};
    Z_ExplodeResult result = Z_EXPLODE_OK;
    for (;;) {
        br.Refill();
        if (br.m_Count < 1) {
            result = Z_EXPLODE_TRUNCATED;
            break;
        }
        const unsigned flag = static_cast<unsigned>(br.m_Buffer & 1u);
        br.Drop(1);
        if (flag == 0) {
            unsigned value;
            if (literalMode == 0) {
                if (br.m_Count < 8) {
                    result = Z_EXPLODE_TRUNCATED;
                    break;
                }
                value = static_cast<unsigned>(br.m_Buffer & 0xFFu);
                br.Drop(8);
            } else {
                const unsigned e = kLiteralDecode[br.m_Buffer & 0x1FFFu];
                // Past the end of the input the buffer reads as zero bits, which can look like a
                // code. A code longer than the bits left therefore means truncation.
                if ((e >> 8) > br.m_Count) {
                    result = Z_EXPLODE_TRUNCATED;
                    break;
                }
                value = e & 0xFFu;
                br.Drop(e >> 8);
            }
            if (o >= capacity) {
                result = Z_EXPLODE_OVERFLOW;
                break;
            }
            out[o++] = static_cast<uint8_t>(value);
            continue;
        }

        unsigned e = kLengthDecode[br.m_Buffer & 0x7Fu];
        if ((e >> 8) > br.m_Count) {
            result = Z_EXPLODE_TRUNCATED;
            break;
        }
        br.Drop(e >> 8);
        const unsigned lengthClass = e & 0xFFu;
        const unsigned extra = kLengthExtra[lengthClass];
        if (extra > br.m_Count) {
            result = Z_EXPLODE_TRUNCATED;
            break;
        }
        const size_t length =
            kLengthBase[lengthClass] + static_cast<unsigned>(br.m_Buffer & ((1u << extra) - 1u));
        br.Drop(extra);
        // No distance follows the end marker, so this test must come before the distance is read.
        if (length == kEndLength)
            break;

        e = kDistanceDecode[br.m_Buffer & 0xFFu];
        if ((e >> 8) > br.m_Count) {
            result = Z_EXPLODE_TRUNCATED;
            break;
        }
        br.Drop(e >> 8);
        // Two low bits limit a length-2 match to distance 63 * 4 + 3 + 1 = 256; six allow 63 * 64
        // + 63 + 1 = 4096.
        const unsigned lowBits = length == 2 ? 2u : dictBits;
        if (lowBits > br.m_Count) {
            result = Z_EXPLODE_TRUNCATED;
            break;
        }
        const size_t distance =
            ((static_cast<size_t>(e & 0xFFu) << lowBits) |
             static_cast<size_t>(br.m_Buffer & ((1u << lowBits) - 1u))) +
            1;
        br.Drop(lowBits);
        if (distance > o) {
            result = Z_EXPLODE_BAD_DISTANCE;
            break;
        }
        // o never exceeds capacity, so the subtraction cannot wrap.
        if (length > capacity - o) {
            result = Z_EXPLODE_OVERFLOW;
            break;
        }
        uint8_t* dst = out + o;
        const uint8_t* src = dst - distance;
        // A match may overlap its own output: distance 3 and length 7 after "abc" gives "abcabca".
        // One memcpy is valid only when the distance covers the whole length. From distance 8 on,
        // each 8-byte piece reads finished bytes; below that, only a bytewise copy repeats the
        // pattern correctly.
        if (distance >= length) {
            std::memcpy(dst, src, length);
        } else if (distance >= 8) {
            size_t done = 0;
            for (; done + 8 <= length; done += 8)
                std::memcpy(dst + done, src + done, 8);
            for (; done < length; ++done)
                dst[done] = src[done];
        } else {
            for (size_t k = 0; k < length; ++k)
                dst[k] = src[k];
        }
        o += length;
    }

    // Spare bits in the last byte are ignored, but a whole further byte is an error.
    if (result == Z_EXPLODE_OK && br.BytesUsed() != inputLength)
        result = Z_EXPLODE_TRAILING_DATA;
    if (written != nullptr)
        *written = o;
    return result;
}

// The CRC is compared after the output is written, so a return of 0 can leave partial or wrong
// data in `output`.
uint32_t Z_Unpack(const void* input, uint32_t inputLength, void* output, uint32_t capacity,
                  const Z_BlockHeader& header)
{
    if (input == nullptr || output == nullptr || inputLength == 0 || capacity == 0)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(input);
    uint8_t* out = static_cast<uint8_t*>(output);
    // Overlapping buffers (not only identical ones) cannot work either way.
    if (in < out + capacity && out < in + inputLength)
        return 0;
    const uint32_t packed = header.m_PackedSize;
    const uint32_t unpacked = header.m_UnpackedSize;
    if (packed == 0 || unpacked == 0 || inputLength < packed || capacity < unpacked)
        return 0;

    // Equal sizes are the only mark of a stored payload. Input beyond `packed` bytes is ignored on
    // this path.
    if (packed == unpacked) {
        std::memcpy(out, in, unpacked);
        return Z_Crc32(out, unpacked) == header.m_Crc ? unpacked : 0;
    }

    size_t written = 0;
    // The decoder gets all of the input, not just `packed` bytes, so here the stream must end in
    // the last input byte. It may fill up to `capacity`; comparing `written` then rejects any size
    // but the header's.
    const Z_ExplodeResult r = Z_Explode(in, inputLength, out, capacity, &written);
    if (r != Z_EXPLODE_OK || written != unpacked)
        return 0;
    return Z_Crc32(out, unpacked) == header.m_Crc ? unpacked : 0;
}

// ---- Encoder -----------------------------------------------------------------

namespace {

// Equals 64 distance codes times 2^6 low-bit values. It must stay a power of two, because
// positions are masked with kWindow - 1.
constexpr int kWindow = 4096;     // the largest dictionary
constexpr int kMaxChain = 96;     // candidates tried per position
constexpr int kLazyLimit = 64;    // matches shorter than this try the next position

// Fewer than 8 bits are pending between calls. `bits` must be zero above bit n - 1, or the excess
// is OR-ed into the next code; n may be 0, as for classes without extra bits.
struct BitWriter
{
    std::vector<uint8_t>* m_Out;
    uint64_t m_Buffer = 0;
    unsigned m_Count = 0;

    void Put(uint32_t bits, unsigned n)
    {
        m_Buffer |= static_cast<uint64_t>(bits) << m_Count;
        m_Count += n;
        while (m_Count >= 8) {
            m_Out->push_back(static_cast<uint8_t>(m_Buffer));
            m_Buffer >>= 8;
            m_Count -= 8;
        }
    }
    void Flush()
    {
        if (m_Count > 0)
            m_Out->push_back(static_cast<uint8_t>(m_Buffer));
        m_Buffer = 0;
        m_Count = 0;
    }
};

// Searching from the top finds the largest base not above the length: 20 gives class 10. Entries 0
// and 1 are placeholders, since no match is that short.
constexpr std::array<uint8_t, kMaxMatch + 2> LengthClassTable()
{
    std::array<uint8_t, kMaxMatch + 2> t{};
    for (int len = 2; len <= kEndLength; ++len) {
        int c = 15;
        while (kLengthBase[c] > len)
            --c;
        t[len] = static_cast<uint8_t>(c);
    }
    return t;
}
constexpr auto kLengthClassOf = LengthClassTable();

struct Match
{
    int m_Length = 0;
    int m_Distance = 0;
};

// Positions that start with the same two bytes form a chain: m_Head holds the newest, and m_Prev
// links each to the one before, with -1 as the end.
class Imploder
{
public:
    Imploder(const uint8_t* in, size_t n, std::vector<uint8_t>* out, int literals, int dictBits)
        : m_In(in), m_N(n), m_Literals(literals), m_DictBits(dictBits),
          m_MaxDistance(64 << dictBits), m_Head(65536, -1), m_Prev(kWindow, -1)
    {
        m_Writer.m_Out = out;
    }

    // A position must be searched before it is inserted, or the search would find itself at
    // distance 0. Positions inside a match are inserted too, so later matches can start there.
    // Empty input gives the header and end code, 4 bytes.
    void Run()
    {
        m_Writer.m_Out->push_back(static_cast<uint8_t>(m_Literals));
        m_Writer.m_Out->push_back(static_cast<uint8_t>(m_DictBits));
        size_t i = 0;
        Match cur = Find(i);
        while (i < m_N) {
            if (!Worth(cur, i)) {
                PutLiteral(m_In[i]);
                Insert(i);
                ++i;
                cur = Find(i);
                continue;
            }
            Insert(i);
            // A short match can hide a longer one that starts a byte later. In that case this byte
            // goes out as a literal and the later match is judged the same way. Position i is
            // already inserted, so the search at i + 1 can use distance 1.
            if (cur.m_Length < kLazyLimit && i + 1 < m_N) {
                Match next = Find(i + 1);
                if (next.m_Length > cur.m_Length && Worth(next, i + 1)) {
                    PutLiteral(m_In[i]);
                    ++i;
                    cur = next;
                    continue;
                }
            }
            PutMatch(cur);
            for (int k = 1; k < cur.m_Length; ++k)
                Insert(i + static_cast<size_t>(k));
            i += static_cast<size_t>(cur.m_Length);
            cur = Find(i);
        }
        // End of stream: the largest length class with all extra bits set.
        m_Writer.Put(1, 1);
        m_Writer.Put(kLengthCodes[15].m_Bits, kLengthCodes[15].m_Length);
        m_Writer.Put(0xFF, 8);
        m_Writer.Flush();
    }

private:
    unsigned LiteralCost(uint8_t b) const
    {
        return 1u + (m_Literals == Z_IMPLODE_BINARY ? 8u : kLiteralCodes[b].m_Length);
    }
    // Must add up exactly the bits PutMatch writes, or Worth decides on wrong costs.
    unsigned MatchCost(const Match& m) const
    {
        const unsigned c = kLengthClassOf[m.m_Length];
        const unsigned d = static_cast<unsigned>(m.m_Distance - 1);
        const unsigned low = m.m_Length == 2 ? 2u : static_cast<unsigned>(m_DictBits);
        return 1u + kLengthCodes[c].m_Length + kLengthExtra[c] + kDistanceCodes[d >> low].m_Length + low;
    }
    // For two spaces in ASCII mode the literals cost 2 * (1 + 4) = 10 bits. A match at distance 1
    // costs 1 + 3 + 2 + 2 = 8 and is used; at distance 5 it costs 1 + 3 + 4 + 2 = 10, and a tie
    // goes to the literals.
    bool Worth(const Match& m, size_t at) const
    {
        if (m.m_Length < 2)
            return false;
        unsigned literalBits = 0;
        // A match costs at most 30 bits, so adding can stop once the literals pass 32.
        for (int k = 0; k < m.m_Length && literalBits <= 32; ++k)
            literalBits += LiteralCost(m_In[at + static_cast<size_t>(k)]);
        return MatchCost(m) < literalBits;
    }

    // Reads two bytes, so i + 1 must be below m_N; Insert and Find both check this first.
    uint32_t Key(size_t i) const { return m_In[i] | (static_cast<uint32_t>(m_In[i + 1]) << 8); }

    void Insert(size_t i)
    {
        if (i + 1 >= m_N)
            return;
        const uint32_t key = Key(i);
        m_Prev[i & (kWindow - 1)] = m_Head[key];
        m_Head[key] = static_cast<int32_t>(i);
    }

    // Walks from the newest candidate to the oldest, so distances grow and the first one out of
    // range ends the search. Only a strictly longer match replaces the best, which keeps the
    // nearest of equal lengths and so the distance code that is no longer than the others.
    Match Find(size_t i) const
    {
        Match best;
        if (i + 1 >= m_N)
            return best;
        const size_t maxLen = std::min<size_t>(kMaxMatch, m_N - i);
        int32_t cand = m_Head[Key(i)];
        int steps = kMaxChain;
        const uint8_t* cur = m_In + i;
        while (cand >= 0 && steps-- > 0) {
            const size_t distance = i - static_cast<size_t>(cand);
            if (distance > static_cast<size_t>(m_MaxDistance))
                break;
            const uint8_t* p = m_In + cand;
            const size_t have = static_cast<size_t>(best.m_Length);
            // To beat the best match, a candidate must also agree at index `have`; this one
            // comparison skips most of the full ones.
            if (have < maxLen && p[have] == cur[have]) {
                // The shared key already proves the first two bytes equal.
                size_t len = 2;
                while (len < maxLen && p[len] == cur[len])
                    ++len;
                // A two-byte match beyond distance 256 cannot be encoded with its 2 low bits.
                if (len > have && (len > 2 || distance <= 256)) {
                    best.m_Length = static_cast<int>(len);
                    best.m_Distance = static_cast<int>(distance);
                    if (len == maxLen)
                        break;
                }
            }
            const int32_t next = m_Prev[static_cast<size_t>(cand) & (kWindow - 1)];
            if (next >= cand)
                break;
            cand = next;
        }
        return best;
    }

    void PutLiteral(uint8_t b)
    {
        m_Writer.Put(0, 1);
        if (m_Literals == Z_IMPLODE_BINARY)
            m_Writer.Put(b, 8);
        else
            m_Writer.Put(kLiteralCodes[b].m_Bits, kLiteralCodes[b].m_Length);
    }

    // Length 20 at distance 300 with 6 low bits: class 10 with extra value 4, then d = 299, sent
    // as distance code 4 and low bits 43. Z_Explode rebuilds 4 * 64 + 43 + 1 = 300.
    void PutMatch(const Match& m)
    {
        const unsigned c = kLengthClassOf[m.m_Length];
        m_Writer.Put(1, 1);
        m_Writer.Put(kLengthCodes[c].m_Bits, kLengthCodes[c].m_Length);
        m_Writer.Put(static_cast<uint32_t>(m.m_Length) - kLengthBase[c], kLengthExtra[c]);
        const unsigned d = static_cast<unsigned>(m.m_Distance - 1);
        const unsigned low = m.m_Length == 2 ? 2u : static_cast<unsigned>(m_DictBits);
        const Code& dc = kDistanceCodes[d >> low];
        m_Writer.Put(dc.m_Bits, dc.m_Length);
        m_Writer.Put(d & ((1u << low) - 1u), low);
    }

    const uint8_t* m_In;
    size_t m_N;
    int m_Literals;
    int m_DictBits;
    int m_MaxDistance;
    std::vector<int32_t> m_Head;
    // A ring indexed by position modulo kWindow; a link is overwritten 4096 positions later, when
    // its position is out of reach.
    std::vector<int32_t> m_Prev;
    BitWriter m_Writer;
};

}  // namespace

bool Z_Implode(const void* input, size_t length, std::vector<uint8_t>* out, int literals,
               int dictionaryBits)
{
    if (out == nullptr || (input == nullptr && length != 0))
        return false;
    if (literals != Z_IMPLODE_BINARY && literals != Z_IMPLODE_ASCII)
        return false;
    if (dictionaryBits < 4 || dictionaryBits > 6)
        return false;
    // Cleared only after the parameter checks, so a false return leaves the vector as it was.
    out->clear();
    out->reserve(length / 2 + 16);
    Imploder imp(static_cast<const uint8_t*>(input), length, out, literals, dictionaryBits);
    imp.Run();
    return true;
}

bool Z_PackBlock(const void* data, uint32_t length, std::vector<uint8_t>* block, bool pack,
                 int literals, int dictionaryBits)
{
    if (block == nullptr || data == nullptr || length == 0)
        return false;
    Z_BlockHeader h;
    h.m_UnpackedSize = length;
    h.m_Crc = Z_Crc32(data, length);
    std::vector<uint8_t> packed;
    // Must be strictly smaller, because equal sizes would be read back as stored. Bad encoder
    // parameters also end in a stored block, not in a failure.
    if (pack && Z_Implode(data, length, &packed, literals, dictionaryBits) && packed.size() < length) {
        h.m_PackedSize = static_cast<uint32_t>(packed.size());
    } else {
        h.m_PackedSize = length;
        packed.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    }
    // `data` has been read in full by now, so it may point into `*block`.
    block->resize(Z_BLOCK_HEADER_SIZE + packed.size());
    Z_WriteBlockHeader(h, block->data());
    std::memcpy(block->data() + Z_BLOCK_HEADER_SIZE, packed.data(), packed.size());
    return true;
}
