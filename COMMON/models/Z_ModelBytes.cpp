/*
 * Reads numbers, vectors, strings and bit sets for the model loaders and appends matching records
 * to a byte vector for writing. Readers report failure by returning false, and the caller should
 * stop there, since the file position may already have moved. Counts go through ModelCountFits
 * before ModelReadArray sizes its vector. ModelReadOptionalBits and OptionalBits share the
 * presence word and the rule on the set count, so they must change together.
 */
#include "models/Z_ModelBytes.h"

#include "z_standard/Z_BitArray.h"
#include "z_standard/Z_File.h"

bool ModelReadRaw(Z_File& file, void* out, uint64_t bytes)
{
    // The cast below would cut a larger size short: 0x100000004 would read only 4 bytes.
    if (bytes > 0xFFFFFFFFull)
        return false;
    return file.Read(out, 1, static_cast<uint32_t>(bytes));
}

bool ModelReadU32(Z_File& file, uint32_t& value)
{
    return Z_FileReadLE32(file, value);
}

bool ModelReadU32s(Z_File& file, uint32_t* out, uint32_t count)
{
    uint8_t b[64];
    while (count > 0) {
        // Words go through the small buffer in batches of up to 16, so 40 words are read as 16, 16
        // and 8.
        const uint32_t n = count < 16 ? count : 16;
        if (!file.Read(b, 4, n))
            return false;
        for (uint32_t i = 0; i < n; ++i)
            out[i] = Z_ReadLE32(b + 4 * i);
        out += n;
        count -= n;
    }
    return true;
}

bool ModelReadI32(Z_File& file, int32_t& value)
{
    uint32_t v = 0;
    if (!ModelReadU32(file, v))
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool ModelReadF32(Z_File& file, float& value)
{
    uint8_t b[4];
    if (!file.Read(b, 1, 4))
        return false;
    value = Z_ReadLEFloat(b);
    return true;
}

bool ModelReadVector(Z_File& file, Z_Vector& value)
{
    uint8_t b[12];
    // All twelve bytes must arrive before value is set, so a short read leaves it unchanged.
    if (!file.Read(b, 1, 12))
        return false;
    value.Set(Z_ReadLEFloat(b), Z_ReadLEFloat(b + 4), Z_ReadLEFloat(b + 8));
    return true;
}

bool ModelReadQuaternion(Z_File& file, Z_Quaternion& value)
{
    uint8_t b[16];
    if (!file.Read(b, 1, 16))
        return false;
    value.Set(Z_ReadLEFloat(b), Z_ReadLEFloat(b + 4), Z_ReadLEFloat(b + 8), Z_ReadLEFloat(b + 12));
    return true;
}

bool ModelReadString(Z_File& file, Z_String& value)
{
    return value.Load(file);
}

uint64_t ModelBytesLeft(Z_File& file)
{
    return Z_FileBytesLeft(file);
}

bool ModelCountFits(Z_File& file, uint64_t count, uint64_t bytesEach)
{
    if (count == 0)
        return true;
    const uint64_t left = ModelBytesLeft(file);
    // Records of size 0 are counted as one byte each, which avoids dividing by zero and still
    // bounds the count.
    if (bytesEach == 0)
        return count <= left;
    // Dividing cannot overflow as count * bytesEach could. With 100 bytes left and 12 each, 8
    // records fit.
    return count <= left / bytesEach;
}

bool ModelReadOptionalBits(Z_File& file, Z_BitArray& bits)
{
    uint32_t present = 0;
    if (!ModelReadU32(file, present))
        return false;
    if (present == 0) {
        bits.Free();
        return true;
    }
    if (!bits.Load(file))
        return false;
    // A model's sets are looked up by bit and by count: the two must agree
    // (only the bits below the bit count matter).
    uint32_t counted = 0;
    const uint32_t n = bits.GetBitCount();
    const uint32_t* words = bits.GetWords();
    for (uint32_t w = 0; w < n / 32u; ++w)
        counted += static_cast<uint32_t>(std::popcount(words[w]));
    // For 40 bits, one full word is counted above and the low 8 bits of the second here.
    if (n % 32u != 0)
        counted += static_cast<uint32_t>(std::popcount(words[n / 32u] & ((1u << (n % 32u)) - 1u)));
    if (counted != bits.GetSetCount()) {
        bits.Free();
        return false;
    }
    return true;
}

void ModelByteWriter::String(const std::string& text)
{
    bytes.push_back(0);
    if (text.empty()) {
        U32(0);
        return;
    }
    // The length counts the terminator: "ab" is stored with length 3 and takes 1 + 4 + 6 = 11
    // bytes.
    U32(static_cast<uint32_t>(text.size() + 1));
    for (unsigned char c : text)
        U16(c);
    U16(0);
}

void ModelByteWriter::NarrowString(const std::string& text)
{
    bytes.push_back(1);
    if (text.empty()) {
        U32(0);
        return;
    }
    U32(static_cast<uint32_t>(text.size() + 1));
    Raw(text.data(), text.size());
    bytes.push_back(0);
}

void ModelByteWriter::OptionalBits(bool present, uint32_t bitCount, const std::vector<uint32_t>& setBits)
{
    if (!present) {
        U32(0);
        return;
    }
    U32(1);
    // A multiple of 32 still gets the extra word: 64 bits take three words, the last one zero.
    std::vector<uint32_t> words(bitCount / 32u + 1u, 0u);
    uint32_t setCount = 0;
    for (uint32_t b : setBits) {
        if (b >= bitCount)
            continue;
        // A repeated index is counted once, so the set count equals the number of set bits, as
        // ModelReadOptionalBits demands.
        if (!(words[b / 32u] & (1u << (b % 32u)))) {
            words[b / 32u] |= 1u << (b % 32u);
            ++setCount;
        }
    }
    U32(setCount);
    U32(bitCount);
    for (uint32_t w : words)
        U32(w);
}
