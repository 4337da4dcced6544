/*
 * Keeps numbered flags in a heap block of 32-bit words, beside a running count of the set ones.
 * Create is the one place that allocates and Free the one that releases; Assign and Load go
 * through them, so a null word pointer marks an array that holds nothing. Set and Clear adjust the
 * count only when a bit really changes, and Save and Load move the count, the size and the raw
 * words.
 */
#include "z_standard/Z_BitArray.h"

#include "z_standard/Z_File.h"
#include "z_standard/Z_Memory.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the bit-array record is little-endian");

Z_BitArray::Z_BitArray() : m_SetCount(0), m_BitCount(0), m_pWords(nullptr) {}

Z_BitArray::~Z_BitArray()
{
    Free();
}

Z_BitArray::Z_BitArray(const Z_BitArray& other) : m_SetCount(0), m_BitCount(0), m_pWords(nullptr)
{
    // The members must already be null and zero here, because Assign may call Create, which first
    // frees m_pWords.
    Assign(other);
}

Z_BitArray& Z_BitArray::operator=(const Z_BitArray& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

void Z_BitArray::Create(uint32_t bits)
{
    Free();
    const uint32_t words = WordsFor(bits);
    m_pWords = static_cast<uint32_t*>(Z_Alloc(size_t(words) * sizeof(uint32_t)));
    std::memset(m_pWords, 0, size_t(words) * sizeof(uint32_t));
    m_BitCount = bits;
    m_SetCount = 0;
}

void Z_BitArray::ClearAll()
{
    if (m_pWords)
        std::memset(m_pWords, 0, size_t(WordsFor(m_BitCount)) * sizeof(uint32_t));
    m_SetCount = 0;
}

void Z_BitArray::SetAll()
{
    if (!m_pWords)
        return;
    // The count is the number of valid bits, not of ones in memory: 40 bits fill two words with 64
    // ones, yet the count becomes 40.
    std::memset(m_pWords, 0xFF, size_t(WordsFor(m_BitCount)) * sizeof(uint32_t));
    m_SetCount = m_BitCount;
}

void Z_BitArray::Set(uint32_t bit)
{
    if (bit >= m_BitCount || !m_pWords)
        return;
    // Bit 37 lies in word 1 under mask 1 << 5.
    uint32_t& word = m_pWords[bit / 32u];
    const uint32_t mask = 1u << (bit % 32u);
    if (!(word & mask))
    {
        word |= mask;
        ++m_SetCount;
    }
}

void Z_BitArray::Clear(uint32_t bit)
{
    if (bit >= m_BitCount || !m_pWords)
        return;
    uint32_t& word = m_pWords[bit / 32u];
    const uint32_t mask = 1u << (bit % 32u);
    if (word & mask)
    {
        word &= ~mask;
        --m_SetCount;
    }
}

bool Z_BitArray::IsSet(uint32_t bit) const
{
    if (bit >= m_BitCount || !m_pWords)
        return false;
    return (m_pWords[bit / 32u] >> (bit % 32u)) & 1u;
}

void Z_BitArray::Assign(const Z_BitArray& other)
{
    if (this == &other)
        return;
    // Shrinking lowers m_BitCount and so forgets the spare room: a 100-bit array that takes 40
    // bits allocates again for the next 100-bit source.
    if (m_BitCount < other.m_BitCount || (!m_pWords && other.m_pWords))
        Create(other.m_BitCount);
    else
        m_BitCount = other.m_BitCount;
    if (other.m_BitCount != 0 && other.m_pWords)
        std::memcpy(m_pWords, other.m_pWords, size_t(WordsFor(other.m_BitCount)) * sizeof(uint32_t));
    m_SetCount = other.m_SetCount;
}

void Z_BitArray::Free()
{
    Z_Free(m_pWords);
    m_pWords = nullptr;
    m_BitCount = 0;
    m_SetCount = 0;
}

bool Z_BitArray::Save(Z_File& file) const
{
    const uint32_t header[2] = {m_SetCount, m_BitCount};
    if (!file.Write(header, sizeof(uint32_t), 2, false))
        return false;
    if (!m_pWords)
    {
        // A freed array is saved as the empty record: one clear word.
        const uint32_t zero = 0;
        return file.Write(&zero, sizeof zero, 1, false);
    }
    return file.Write(m_pWords, sizeof(uint32_t), WordsFor(m_BitCount), false);
}

bool Z_BitArray::Load(Z_File& file)
{
    Free();
    uint32_t header[2] = {0, 0};
    if (!file.Read(header, sizeof(uint32_t), 2))
        return false;
    const uint32_t setCount = header[0];
    const uint32_t bits = header[1];
    if (bits > kMaxLoadBits || setCount > bits)
        return false;
    const uint64_t bytes = uint64_t(WordsFor(bits)) * sizeof(uint32_t);
    uint64_t size = 0;
    int64_t position = 0;
    // The size is checked before Create, so a damaged bit count fails without a large allocation.
    // The position is compared with the size first, since the unsigned subtraction would otherwise
    // wrap.
    if (!file.GetSize64(size) || !file.Tell(position) || position < 0 || uint64_t(position) > size ||
        bytes > size - uint64_t(position))
        return false;
    Create(bits);
    if (!file.Read(m_pWords, sizeof(uint32_t), WordsFor(bits)))
    {
        Free();
        return false;
    }
    m_SetCount = setCount;
    return true;
}
