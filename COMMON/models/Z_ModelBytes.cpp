#include "models/Z_ModelBytes.h"

#include "z_standard/Z_BitArray.h"
#include "z_standard/Z_File.h"

bool ModelReadRaw(Z_File& file, void* out, uint64_t bytes)
{
    if (bytes > 0xFFFFFFFFull)
        return false;
    return file.Read(out, 1, static_cast<uint32_t>(bytes));
}

bool ModelReadU32(Z_File& file, uint32_t& value)
{
    return file.Read(&value, 4, 1);
}

bool ModelReadI32(Z_File& file, int32_t& value)
{
    return file.Read(&value, 4, 1);
}

bool ModelReadF32(Z_File& file, float& value)
{
    return file.Read(&value, 4, 1);
}

bool ModelReadVector(Z_File& file, Z_Vector& value)
{
    float v[3];
    if (!file.Read(v, 4, 3))
        return false;
    value.Set(v[0], v[1], v[2]);
    return true;
}

bool ModelReadQuaternion(Z_File& file, Z_Quaternion& value)
{
    float v[4];
    if (!file.Read(v, 4, 4))
        return false;
    value.Set(v[0], v[1], v[2], v[3]);
    return true;
}

bool ModelReadString(Z_File& file, Z_String& value)
{
    return value.Load(file);
}

uint64_t ModelBytesLeft(Z_File& file)
{
    int64_t position = 0;
    uint64_t size = 0;
    if (!file.Tell(position) || !file.GetSize64(size) || position < 0 || static_cast<uint64_t>(position) > size)
        return 0;
    return size - static_cast<uint64_t>(position);
}

bool ModelCountFits(Z_File& file, uint64_t count, uint64_t bytesEach)
{
    if (count == 0)
        return true;
    const uint64_t left = ModelBytesLeft(file);
    if (bytesEach == 0)
        return count <= left;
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
    return bits.Load(file);
}

void ModelByteWriter::String(const std::string& text)
{
    bytes.push_back(0);
    if (text.empty()) {
        U32(0);
        return;
    }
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
    std::vector<uint32_t> words(bitCount / 32u + 1u, 0u);
    uint32_t setCount = 0;
    for (uint32_t b : setBits) {
        if (b >= bitCount)
            continue;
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
