// The byte streams of a saved game: a buffered little-endian writer and a
// bounded reader over the bytes of a whole file.
//
// Both keep the file's marker counter (SaveGameFile.h): a marker is the
// letters G, O, O, D and the counter's low byte before it advances, so a
// reader must meet exactly the markers the writer wrote, in the same order.
//
// Records never hold addresses: a reference to another object is written as
// its 16-bit handle in a 32-bit word (Handle*Word below), in one of three
// forms: handle or 0, handle or -1, or class id followed by handle or -1.
//
// The reader never fails half-way in a way a caller can miss: the first
// failure (short read, bad marker, count above its bound, a check the caller
// makes with Fail) is kept with its reason, every later read gives zeros, and
// Ok() stays false. Counts are checked against a fixed maximum and against
// the bytes that remain (each entry needs at least minBytes), and every
// allocation a reader makes for what it reads is charged against a budget
// proportional to the file's size, so no file can make the loader allocate
// much more than its own size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "z_standard/Z_String.h"

class GameObject;
class Z_BitArray;
class Z_File;
struct Z_Quaternion;
struct Z_Vector;

// A handle word that names no object once read.
constexpr uint16_t SAVE_NO_HANDLE = 0xFFFF;

// The size of a text field of the settings block: 256 UTF-16 code units,
// the text padded with spaces to 255 units and one terminating zero.
constexpr uint32_t SAVE_TEXT_FIELD_BYTES = 512;
constexpr uint32_t SAVE_TEXT_FIELD_UNITS = 255;
// The writer hands its bytes to the file in blocks of this size.
constexpr uint32_t SAVE_WRITE_BLOCK_BYTES = 64u * 1024u;

// Object classes as records name them (the low bits of an object word).
enum SaveObjectClass : int32_t {
    SAVE_CLASS_UNIT = 0,
    SAVE_CLASS_BUILDING = 1,
    SAVE_CLASS_WORLD_OBJECT = 2,
    SAVE_CLASS_STATIC_OBJECT = 3,
    SAVE_CLASS_EFFECT = 4,
    SAVE_CLASS_PROJECTILE = 5,
    SAVE_CLASS_DECAL = 6,
    SAVE_CLASS_VISUAL_BUILDING = 8,
    SAVE_CLASS_VISUAL_OBJECT = 9,
    SAVE_CLASS_MAGIC_ABILITY = 10,
    SAVE_CLASS_MAGIC_OBJECT = 11,
};

// The pool size against which a reference of the class is resolved (0 for
// a class no reference can name).
uint32_t SaveClassPoolLimit(int32_t objectClass);

class SaveGameWriter
{
public:
    // Writes into the file (opened for writing) in blocks of
    // SAVE_WRITE_BLOCK_BYTES: at most one write call per block. A memory
    // writer collects its bytes in the same blocks.
    explicit SaveGameWriter(Z_File& file);
    // Collects the bytes in memory (Bytes() gives them).
    SaveGameWriter();
    ~SaveGameWriter();
    SaveGameWriter(const SaveGameWriter&) = delete;
    SaveGameWriter& operator=(const SaveGameWriter&) = delete;

    void Raw(const void* data, uint32_t size);
    void Zeros(uint32_t size);
    void U8(uint8_t v);
    void I16(int16_t v);
    void U16(uint16_t v);
    void I32(int32_t v);
    void U32(uint32_t v);
    void F32(float v);
    void Vec3(const Z_Vector& v);
    // w, x, y, z.
    void Quat(const Z_Quaternion& q);
    // A Z_String record: 1-byte narrow flag 0, u32 length with the
    // terminator, then the UTF-16 code units and the terminating zero.
    void String(const Z_String& text);
    // A 512-byte text field; a text above 255 units is cut to 255.
    void TextField(const Z_String& text);
    // A Z_BitArray record: u32 set count, u32 bit count, bits/32 + 1 words.
    void BitArray(const Z_BitArray& bits);
    // A marker (advances the file's marker counter).
    void Marker();

    // Reference forms. HandleOrZero: the handle, or 0 for no object or a
    // dead one. HandleOrMinusOne: the handle, or -1. The object is taken as
    // given: the caller decides what counts as dead for its record.
    void HandleOrZero(const GameObject* object);
    void HandleOrMinusOne(const GameObject* object);

    // Bytes written so far.
    uint64_t Size() const { return m_Total; }
    // The collected bytes of a memory writer (what is buffered is handed on
    // first); TakeBytes moves them out and leaves the writer empty.
    const std::vector<uint8_t>& Bytes();
    std::vector<uint8_t> TakeBytes();
    // Hands the buffered bytes on; false once any write to the file failed.
    bool Flush();
    bool Ok() const { return m_Ok; }
    // Marks the stream as failed (a record could not be written).
    void Fail() { m_Ok = false; }
    // Keeps the offset of every marker written from now on (tools that
    // rewrite a file's markers).
    void LogMarkers(std::vector<uint64_t>* offsets) { m_MarkerLog = offsets; }

private:
    Z_File* m_File = nullptr;
    std::vector<uint8_t> m_Memory;
    uint8_t* m_Block = nullptr;
    uint32_t m_Used = 0;
    uint64_t m_Total = 0;
    bool m_Ok = true;
    std::vector<uint64_t>* m_MarkerLog = nullptr;
};

class SaveGameReader
{
public:
    // Reads the size bytes at data (kept alive by the caller). The
    // allocation budget is factor * size + constant bytes.
    SaveGameReader(const uint8_t* data, uint32_t size, uint32_t version = 0);
    // A reader over the next size bytes of this one (which skips them); it
    // shares the marker counter and charges this reader's budget. A size
    // above what remains fails this reader and gives an empty one.
    SaveGameReader Sub(uint32_t size);

    // The file version, for the sections' version gates.
    uint32_t Version() const { return m_Version; }
    void SetVersion(uint32_t version) { m_Version = version; }

    bool Raw(void* out, uint32_t size);
    bool Skip(uint32_t size);
    uint8_t U8();
    int16_t I16();
    uint16_t U16();
    int32_t I32();
    uint32_t U32();
    // A float; a value that is not finite fails the reader.
    float F32();
    // A float taken as stored (NaN and infinities allowed).
    float F32Raw();
    void Vec3(Z_Vector& v);
    void Quat(Z_Quaternion& q);
    // A Z_String record of at most maxUnits code units (terminator not
    // counted); the narrow form is accepted too.
    bool String(Z_String& text, uint32_t maxUnits);
    // A 512-byte text field: the text up to its first zero, trailing spaces
    // removed. A field without its terminating zero fails.
    bool TextField(Z_String& text);
    // A Z_BitArray record of at most maxBits bits.
    bool BitArray(Z_BitArray& bits, uint32_t maxBits);
    // Checks a marker; false (and the reader failed) when it does not match.
    bool Marker();
    // Reads a count: fails when it is above max or when count * minBytes
    // bytes do not remain.
    uint32_t Count(uint32_t max, uint32_t minBytes);
    // A handle word of reference form 1 (0 for none) or 2 (-1 for none):
    // SAVE_NO_HANDLE for none, else the handle, whose pool index must lie
    // below poolLimit. A word above 16 bits (other than -1) fails.
    uint16_t HandleOrZero(uint32_t poolLimit);
    uint16_t HandleOrMinusOne(uint32_t poolLimit);
    // A version word that must be one of the accepted ones.
    int32_t Version(std::initializer_list<int32_t> accepted, const char* what);

    // Charges bytes that the caller is about to allocate for what it reads;
    // false (and the reader failed) when the budget would be passed.
    bool Charge(uint64_t bytes);

    // Fails the reader with a reason (the first reason is kept). Returns
    // false, for `return in.Fail("...")`.
    bool Fail(const char* reason);
    bool Ok() const { return m_Ok && (m_Parent == nullptr || m_Parent->Ok()); }
    const std::string& Error() const;
    uint32_t Remaining() const { return m_Ok ? m_Size - m_Position : 0; }
    uint32_t Position() const { return m_Position; }
    bool AtEnd() const { return m_Position == m_Size; }
    // Copies the bytes from position start (not past the current one) up to
    // the current position, charged to the budget; false (the reader
    // failed) when the budget would be passed.
    bool CopySince(uint32_t start, std::vector<uint8_t>& out);

    // The budget of every reader: factor * file size + constant.
    static constexpr uint64_t kBudgetFactor = 8;
    static constexpr uint64_t kBudgetConstant = 16u * 1024u * 1024u;

private:
    const uint8_t* m_Data;
    uint32_t m_Size;
    uint32_t m_Position = 0;
    uint32_t m_Version;
    bool m_Ok = true;
    std::string m_Error;
    uint64_t m_Budget;
    SaveGameReader* m_Parent = nullptr;

    const uint8_t* Take(uint32_t size);
    uint16_t HandleWord(uint32_t word, uint32_t poolLimit);
    SaveGameReader* Root();
    const SaveGameReader* Root() const;
};
