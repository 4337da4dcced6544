// Little-endian reading and writing for the model file formats.
//
// Single values go through the base library's byte-order helpers; arrays of
// floats and words are read as stored, which the static assertion below
// allows.
//
// The readers take values from a Z_File (disk, archive entry or memory) and
// check every count against the bytes that remain before they allocate, so a
// damaged or hostile file is refused and never makes the loader allocate more
// than a small multiple of its own size. ModelByteWriter builds the same
// records in memory for the model writer and for tests.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "z_standard/Z_ByteOrder.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

class Z_File;
class Z_BitArray;

static_assert(std::endian::native == std::endian::little, "the model formats are little-endian");
static_assert(sizeof(Z_Vector) == 12 && sizeof(Z_Quaternion) == 16, "vectors are read as stored records");

// --- Reading ----------------------------------------------------------------------

bool ModelReadU32(Z_File& file, uint32_t& value);
bool ModelReadI32(Z_File& file, int32_t& value);
bool ModelReadF32(Z_File& file, float& value);
// count u32 values into out; all or nothing.
bool ModelReadU32s(Z_File& file, uint32_t* out, uint32_t count);
bool ModelReadVector(Z_File& file, Z_Vector& value);
// Four floats in the order w, x, y, z.
bool ModelReadQuaternion(Z_File& file, Z_Quaternion& value);
bool ModelReadString(Z_File& file, Z_String& value);
// Bytes between the position and the end (0 when closed).
uint64_t ModelBytesLeft(Z_File& file);
// True when count records of at least bytesEach bytes can still follow.
bool ModelCountFits(Z_File& file, uint64_t count, uint64_t bytesEach);
// Reads count records of size bytes into a vector that is sized first; the
// count is checked against the bytes that remain.
template <class T>
bool ModelReadArray(Z_File& file, std::vector<T>& out, uint32_t count);
// An optional bit set: a u32 presence word, then (when it is not 0) the set
// in its stored form. With presence 0 the set is left empty. A set whose set
// count is not the number of its set bits is refused.
bool ModelReadOptionalBits(Z_File& file, Z_BitArray& bits);

// --- Writing ----------------------------------------------------------------------

class ModelByteWriter
{
public:
    void U32(uint32_t v) { Z_PutLE32(bytes, v); }
    void I32(int32_t v) { Z_PutLE32(bytes, static_cast<uint32_t>(v)); }
    void F32(float v) { Z_PutLEFloat(bytes, v); }
    void U16(uint16_t v) { Z_PutLE16(bytes, v); }
    void Vector(const Z_Vector& v)
    {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Quaternion(const Z_Quaternion& q)
    {
        F32(q.w);
        F32(q.x);
        F32(q.y);
        F32(q.z);
    }
    // The 16-bit form of the string record (flag 0); an empty text is
    // written with length 0 and no characters.
    void String(const std::string& text);
    // The 8-bit form (flag 1), for tests of the narrow record.
    void NarrowString(const std::string& text);
    // A presence word, then the set: set count, bit count, bits / 32 + 1
    // words. An empty list of bits with present = false writes only the 0.
    void OptionalBits(bool present, uint32_t bitCount, const std::vector<uint32_t>& setBits);
    void Raw(const void* data, size_t size) { Z_PutBytes(bytes, data, size); }
    size_t Size() const { return bytes.size(); }

    std::vector<uint8_t> bytes;
};

// --- Template implementation -------------------------------------------------

bool ModelReadRaw(Z_File& file, void* out, uint64_t bytes);

template <class T>
bool ModelReadArray(Z_File& file, std::vector<T>& out, uint32_t count)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if (!ModelCountFits(file, count, sizeof(T)))
        return false;
    out.resize(count);
    return count == 0 || ModelReadRaw(file, out.data(), static_cast<uint64_t>(count) * sizeof(T));
}
