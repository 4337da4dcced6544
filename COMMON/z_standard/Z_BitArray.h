// A set of numbered flags packed into 32-bit words, with a count of the flags
// that are set.
//
// Bit i lives in word i / 32 at bit position i % 32. The array always holds
// bit count / 32 + 1 words (one for an empty array), and the record it saves
// and loads is: set count (u32), bit count B (u32), then B / 32 + 1 words, all
// little-endian.
#pragma once

#include <cstdint>

class Z_File;

class Z_BitArray
{
public:
    // The largest bit count a loaded record may have (64 Mi bits, 8 MB of words).
    static constexpr uint32_t kMaxLoadBits = 64u * 1024u * 1024u;

    Z_BitArray();
    ~Z_BitArray();
    Z_BitArray(const Z_BitArray& other);
    Z_BitArray& operator=(const Z_BitArray& other);

    // Frees the old words and allocates bits / 32 + 1 clear words.
    void Create(uint32_t bits);
    void ClearAll();
    // Every word all ones, including the spare bits of the last word.
    void SetAll();
    // Bits at or beyond the bit count are ignored (no bit exists there).
    void Set(uint32_t bit);
    void Clear(uint32_t bit);
    bool IsSet(uint32_t bit) const;
    // Takes over the other array's bits. An array with at least as many bits
    // keeps its words and only takes the smaller bit count; the words beyond the
    // copied ones stay as they were.
    void Assign(const Z_BitArray& other);
    void Free();

    // True only when every write succeeded.
    bool Save(Z_File& file) const;
    // True only when the whole record was read. The set count is taken from the
    // file. A record whose words run past the end of the file, whose bit count
    // exceeds kMaxLoadBits or whose set count exceeds its bit count is refused;
    // a failed load leaves the array empty.
    bool Load(Z_File& file);

    uint32_t GetSetCount() const { return m_SetCount; }
    uint32_t GetBitCount() const { return m_BitCount; }
    // bit count / 32 + 1 (0 after Free).
    uint32_t GetWordCount() const { return m_pWords ? WordsFor(m_BitCount) : 0; }
    const uint32_t* GetWords() const { return m_pWords; }

    static uint32_t WordsFor(uint32_t bits) { return bits / 32u + 1u; }

private:
    uint32_t m_SetCount;
    uint32_t m_BitCount;
    uint32_t* m_pWords;
};
