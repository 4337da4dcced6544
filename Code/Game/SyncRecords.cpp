#include "Game/SyncRecords.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

SyncRecordWriter* sSyncRecordWriter = nullptr;

// The sums of the low and of the high little-endian halves of `words` words
// (below 32768 of them: no lane below carries).
void SumHalves(const uint8_t* p, uint32_t words, uint64_t* lowsOut, uint64_t* highsOut)
{
    if constexpr (std::endian::native == std::endian::little) {
        // Two little-endian words at a time: their low halves summed in the
        // two 32-bit lanes of one sum, their high halves in another (a lane
        // sums at most 16384 halves, far below its carry).
        uint64_t lows = 0, highs = 0;
        uint32_t i = 0;
#if defined(__SSE2__)
        // Four words at a time in the four 32-bit lanes of two vector sums
        // (a lane sums at most 8192 halves); a short record skips the lanes.
        if (words >= 8) {
            const __m128i halfMask = _mm_set1_epi32(0xFFFF);
            __m128i lowSum = _mm_setzero_si128(), highSum = _mm_setzero_si128();
            for (; i + 4 <= words; i += 4) {
                const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * i));
                lowSum = _mm_add_epi32(lowSum, _mm_and_si128(w, halfMask));
                highSum = _mm_add_epi32(highSum, _mm_srli_epi32(w, 16));
            }
            uint32_t lanes[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), lowSum);
            lows = static_cast<uint64_t>(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), highSum);
            highs = static_cast<uint64_t>(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
        }
#endif
        for (; i + 2 <= words; i += 2) {
            uint64_t w;
            std::memcpy(&w, p + 4 * i, 8);
            lows += w & 0x0000FFFF0000FFFFull;
            highs += (w >> 16) & 0x0000FFFF0000FFFFull;
        }
        uint64_t lowTotal = (lows & 0xFFFFFFFFull) + (lows >> 32);
        uint64_t highTotal = (highs & 0xFFFFFFFFull) + (highs >> 32);
        if (i < words) {
            uint32_t w;
            std::memcpy(&w, p + 4 * i, 4);
            lowTotal += w & 0xFFFFu;
            highTotal += w >> 16;
        }
        *lowsOut = lowTotal;
        *highsOut = highTotal;
    } else {
        uint64_t lows = 0, highs = 0;
        for (uint32_t i = 0; i < words; ++i) {
            const uint8_t* w = p + 4 * i;
            lows += static_cast<uint32_t>(w[0] | (w[1] << 8));
            highs += static_cast<uint32_t>(w[2] | (w[3] << 8));
        }
        *lowsOut = lows;
        *highsOut = highs;
    }
}

}  // namespace

uint32_t ComputeSyncChecksum(const void* bytes, uint32_t length, uint32_t seed)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    uint32_t a = seed >> 16;
    uint32_t b = seed & 0xFFFFu;
    uint64_t lows = 0, highs = 0;
    SumHalves(p, (length / 4) % 32768u, &lows, &highs);
    a += static_cast<uint32_t>(lows);
    b += static_cast<uint32_t>(highs);
    const uint32_t tail = length % 4;
    const uint8_t* t = p + 4 * (length / 4);
    if (tail >= 1)
        a += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(t[0])) * 256);
    if (tail >= 2)
        a += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(t[1])));
    if (tail >= 3)
        b += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(t[2])) * 256);
    while (a >= 0x10000u || b >= 0x10000u) {
        const uint32_t na = (a & 0xFFFFu) + (b >> 16);
        const uint32_t nb = (b & 0xFFFFu) + (a >> 16);
        a = na;
        b = nb;
    }
    return (a << 16) + b;
}

void SyncChecksumSums::Add(const void* bytes, uint32_t length)
{
    uint64_t lows = 0, highs = 0;
    SumHalves(static_cast<const uint8_t*>(bytes), length / 4, &lows, &highs);
    m_Lows += lows;
    m_Highs += highs;
}

uint32_t SyncChecksumSums::Result(uint32_t seed) const
{
    const uint64_t total = static_cast<uint64_t>(seed) + (m_Lows << 16) + m_Highs;
    return total == 0 ? 0u : static_cast<uint32_t>((total - 1) % 0xFFFFFFFFull + 1);
}

void InstallSyncRecordWriter(SyncRecordWriter* writer)
{
    sSyncRecordWriter = writer;
}

void WriteSyncRecord(uint32_t type, const void* bytes, uint32_t length)
{
    if (sSyncRecordWriter != nullptr)
        sSyncRecordWriter->WriteRecord(type, bytes, length);
}
