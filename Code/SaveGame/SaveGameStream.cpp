/*
 * Turns typed values into a little-endian byte stream and back again. On the writing side the
 * typed methods end in Raw, which fills one block and lets Flush hand it to the file or to the
 * memory vector. On the reading side they go through Take, which checks the bounds and moves the
 * position; the bit array record alone moves it by itself. A reader made by Sub has its own
 * position, but the first error and the memory budget live in the root reader. Writer and reader
 * advance the same marker counter, so both must meet their markers in the same order.
 */
#include "SaveGame/SaveGameStream.h"

#include <cmath>
#include <cstring>
#include <new>

#include "ScriptHost/SaveMarkers.h"
#include "World/GameObject.h"
#include "z_standard/Z_BitArray.h"
#include "z_standard/Z_ByteOrder.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Vector.h"

// A class without a case here, such as SAVE_CLASS_MAGIC_OBJECT, gets 0. Used as a poolLimit, 0
// makes HandleWord refuse every real handle while the words for "none" still pass.
uint32_t SaveClassPoolLimit(int32_t objectClass)
{
    switch (objectClass) {
    case SAVE_CLASS_UNIT:
        return 2000;
    case SAVE_CLASS_BUILDING:
        return 500;
    case SAVE_CLASS_WORLD_OBJECT:
    case SAVE_CLASS_STATIC_OBJECT:
        return 4000;
    case SAVE_CLASS_EFFECT:
    case SAVE_CLASS_PROJECTILE:
    case SAVE_CLASS_DECAL:
    case SAVE_CLASS_VISUAL_BUILDING:
    case SAVE_CLASS_VISUAL_OBJECT:
    case SAVE_CLASS_MAGIC_ABILITY:
        return 2000;
    default:
        return 0;
    }
}

// --- Writer ------------------------------------------------------------------------

SaveGameWriter::SaveGameWriter(Z_File& file) : m_File(&file), m_Block(new uint8_t[SAVE_WRITE_BLOCK_BYTES])
{}

SaveGameWriter::SaveGameWriter() : m_Block(new uint8_t[SAVE_WRITE_BLOCK_BYTES]) {}

// Bytes still in the block are dropped here, so whoever owns a file writer has to call Flush
// before it goes away.
SaveGameWriter::~SaveGameWriter()
{
    delete[] m_Block;
}

// Between calls m_Used stays below the block size, because a block that fills up is flushed at
// once. The loop therefore has room on each pass. With 65530 bytes buffered, a write of 10 copies
// 6, flushes, then copies 4.
void SaveGameWriter::Raw(const void* data, uint32_t size)
{
    if (size == 0)
        return;
    // Counts accepted bytes, not written ones: the total goes on growing after a write to the file
    // has failed.
    m_Total += size;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (size <= SAVE_WRITE_BLOCK_BYTES - m_Used) {
        std::memcpy(m_Block + m_Used, p, size);
        m_Used += size;
        if (m_Used == SAVE_WRITE_BLOCK_BYTES)
            Flush();
        return;
    }
    while (size > 0) {
        const uint32_t room = SAVE_WRITE_BLOCK_BYTES - m_Used;
        const uint32_t n = size < room ? size : room;
        std::memcpy(m_Block + m_Used, p, n);
        m_Used += n;
        p += n;
        size -= n;
        if (m_Used == SAVE_WRITE_BLOCK_BYTES)
            Flush();
    }
}

// Feeds Raw from a fixed buffer of 256 zeros, so no memory is allocated: 600 bytes go out as 256,
// 256 and 88.
void SaveGameWriter::Zeros(uint32_t size)
{
    static const uint8_t kZeros[256] = {};
    while (size > 0) {
        const uint32_t n = size < sizeof kZeros ? size : static_cast<uint32_t>(sizeof kZeros);
        Raw(kZeros, n);
        size -= n;
    }
}

void SaveGameWriter::U8(uint8_t v)
{
    Raw(&v, 1);
}

void SaveGameWriter::I16(int16_t v)
{
    U16(static_cast<uint16_t>(v));
}

void SaveGameWriter::U16(uint16_t v)
{
    // Shifting the bytes out keeps the file's order the same on any machine: 0x1234 is stored as
    // 34 12.
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Raw(b, 2);
}

void SaveGameWriter::I32(int32_t v)
{
    U32(static_cast<uint32_t>(v));
}

void SaveGameWriter::U32(uint32_t v)
{
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    Raw(b, 4);
}

void SaveGameWriter::F32(float v)
{
    uint32_t bits;
    // The bit pattern is copied unchanged, NaN included; F32Raw is the reading side that accepts
    // such a value.
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

void SaveGameWriter::Vec3(const Z_Vector& v)
{
    F32(v.x);
    F32(v.y);
    F32(v.z);
}

void SaveGameWriter::Quat(const Z_Quaternion& q)
{
    F32(q.w);
    F32(q.x);
    F32(q.y);
    F32(q.z);
}

// The length counts the terminator, so "AB" becomes the flag 0, the length 3 and three 16-bit
// units, 11 bytes in all. An empty text is written with length 1.
void SaveGameWriter::String(const Z_String& text)
{
    const uint32_t units = text.GetLength();
    U8(0);
    U32(units + 1);
    const char16_t* p = text.GetWide();
    for (uint32_t i = 0; i < units; ++i)
        U16(static_cast<uint16_t>(p[i]));
    U16(0);
}

void SaveGameWriter::TextField(const Z_String& text)
{
    uint32_t units = text.GetLength();
    if (units > SAVE_TEXT_FIELD_UNITS)
        units = SAVE_TEXT_FIELD_UNITS;
    const char16_t* p = text.GetWide();
    for (uint32_t i = 0; i < units; ++i)
        U16(static_cast<uint16_t>(p[i]));
    // "Map" is followed by 252 spaces. Spaces at the end of the text itself look like this
    // padding, and the reader strips both.
    for (uint32_t i = units; i < SAVE_TEXT_FIELD_UNITS; ++i)
        U16(0x20);
    U16(0);
}

void SaveGameWriter::BitArray(const Z_BitArray& bits)
{
    U32(bits.GetSetCount());
    U32(bits.GetBitCount());
    // The record has one word more than whole words of bits: 64 bits take 3 words and 0 bits take
    // 1. Words the array does not have are written as zero.
    const uint32_t words = bits.GetBitCount() / 32 + 1;
    const uint32_t have = bits.GetWordCount();
    for (uint32_t i = 0; i < words; ++i)
        U32(i < have ? bits.GetWords()[i] : 0u);
}

void SaveGameWriter::Marker()
{
    // Logged before the marker goes out, so the offset is that of its letter G.
    if (m_MarkerLog != nullptr)
        m_MarkerLog->push_back(m_Total);
    const uint8_t marker[5] = {'G', 'O', 'O', 'D', static_cast<uint8_t>(AdvanceMarkerCounter() & 0xFF)};
    Raw(marker, 5);
}

void SaveGameWriter::HandleOrZero(const GameObject* object)
{
    U32(object != nullptr ? object->GetHandle() : 0u);
}

void SaveGameWriter::HandleOrMinusOne(const GameObject* object)
{
    U32(object != nullptr ? object->GetHandle() : 0xFFFFFFFFu);
}

// The block is emptied even when the write fails, so later calls still have room; their bytes are
// then dropped. The failure shows only in Ok() and in this result.
bool SaveGameWriter::Flush()
{
    if (m_Used > 0) {
        if (m_File == nullptr)
            m_Memory.insert(m_Memory.end(), m_Block, m_Block + m_Used);
        else if (m_Ok && !m_File->Write(m_Block, 1, m_Used))
            m_Ok = false;
        m_Used = 0;
    }
    return m_Ok;
}

const std::vector<uint8_t>& SaveGameWriter::Bytes()
{
    Flush();
    return m_Memory;
}

std::vector<uint8_t> SaveGameWriter::TakeBytes()
{
    Flush();
    std::vector<uint8_t> bytes = std::move(m_Memory);
    // A vector that was moved from has no specified content, so it is cleared before the writer
    // goes on. m_Total is kept, and Size() continues from the old count.
    m_Memory.clear();
    return bytes;
}

// --- Reader ------------------------------------------------------------------------

SaveGameReader::SaveGameReader(const uint8_t* data, uint32_t size, uint32_t version)
    : m_Data(data), m_Size(size), m_Version(version), m_Budget(kBudgetFactor * size + kBudgetConstant)
{}

SaveGameReader* SaveGameReader::Root()
{
    SaveGameReader* r = this;
    while (r->m_Parent != nullptr)
        r = r->m_Parent;
    return r;
}

const SaveGameReader* SaveGameReader::Root() const
{
    const SaveGameReader* r = this;
    while (r->m_Parent != nullptr)
        r = r->m_Parent;
    return r;
}

// The new reader keeps a pointer to this one, which must stay alive and in place while the other
// is used. The bytes are skipped here at once, whether or not the sub-reader consumes them.
SaveGameReader SaveGameReader::Sub(uint32_t size)
{
    const uint8_t* p = Take(size);
    SaveGameReader sub(p, p != nullptr ? size : 0, m_Version);
    // Charge draws on the root's budget, so a sub-reader brings none of its own.
    sub.m_Budget = 0;
    sub.m_Parent = this;
    return sub;
}

// Marks the root and this reader. Readers between them, and others under the same root, see the
// failure because Ok() asks the parents too.
bool SaveGameReader::Fail(const char* reason)
{
    SaveGameReader* root = Root();
    if (root->m_Ok)
        root->m_Error = reason != nullptr ? reason : "refused";
    root->m_Ok = false;
    m_Ok = false;
    return false;
}

const std::string& SaveGameReader::Error() const
{
    return Root()->m_Error;
}

const uint8_t* SaveGameReader::Take(uint32_t size)
{
    if (!Ok())
        return nullptr;
    // Compares with what is left instead of adding size to the position, since that sum could wrap
    // for a huge size. m_Position never passes m_Size, so the subtraction cannot wrap.
    if (size > m_Size - m_Position) {
        Fail("the file ends too early");
        return nullptr;
    }
    const uint8_t* p = m_Data + m_Position;
    m_Position += size;
    return p;
}

bool SaveGameReader::Raw(void* out, uint32_t size)
{
    const uint8_t* p = Take(size);
    if (p == nullptr) {
        // The target is cleared on failure, so a caller that tests Ok() later does not work on
        // undefined bytes.
        std::memset(out, 0, size);
        return false;
    }
    std::memcpy(out, p, size);
    return true;
}

bool SaveGameReader::Skip(uint32_t size)
{
    return Take(size) != nullptr;
}

uint8_t SaveGameReader::U8()
{
    const uint8_t* p = Take(1);
    return p != nullptr ? p[0] : 0;
}

int16_t SaveGameReader::I16()
{
    return static_cast<int16_t>(U16());
}

uint16_t SaveGameReader::U16()
{
    const uint8_t* p = Take(2);
    return p != nullptr ? Z_ReadLE16(p) : 0;
}

int32_t SaveGameReader::I32()
{
    return static_cast<int32_t>(U32());
}

uint32_t SaveGameReader::U32()
{
    const uint8_t* p = Take(4);
    return p != nullptr ? Z_ReadLE32(p) : 0;
}

float SaveGameReader::F32Raw()
{
    const uint8_t* p = Take(4);
    return p != nullptr ? Z_ReadLEFloat(p) : 0.0f;
}

float SaveGameReader::F32()
{
    const float f = F32Raw();
    if (!std::isfinite(f)) {
        Fail("a number is not finite");
        return 0.0f;
    }
    return f;
}

void SaveGameReader::Vec3(Z_Vector& v)
{
    v.x = F32();
    v.y = F32();
    v.z = F32();
}

void SaveGameReader::Quat(Z_Quaternion& q)
{
    q.w = F32();
    q.x = F32();
    q.y = F32();
    q.z = F32();
}

bool SaveGameReader::String(Z_String& text, uint32_t maxUnits)
{
    const uint8_t narrow = U8();
    const uint32_t length = U32();
    if (!Ok())
        return false;
    // Length 0 is let through first because length - 1 would wrap. maxUnits must stay below
    // 0x7FFFFFFF, or the doubled length below would not fit 32 bits.
    if (narrow > 1 || (length != 0 && length - 1 > maxUnits))
        return Fail("a text is too long");
    // An empty text may be stored without its terminator.
    if (length == 0) {
        text.Empty();
        return true;
    }
    const uint32_t unitBytes = narrow ? 1 : 2;
    const uint8_t* p = Take(length * unitBytes);
    // Narrow texts are charged two bytes per unit as well, because they are widened to UTF-16.
    if (p == nullptr || !Charge(uint64_t(length) * 2))
        return false;
    std::u16string s(length - 1, u'\0');
    for (uint32_t i = 0; i + 1 < length; ++i)
        s[i] = narrow ? static_cast<char16_t>(p[i]) : static_cast<char16_t>(Z_ReadLE16(p + 2 * i));
    const uint32_t last = narrow ? p[length - 1] : Z_ReadLE16(p + 2 * (length - 1));
    if (last != 0)
        return Fail("a text lacks its terminator");
    for (char16_t c : s)
        if (c == 0)
            return Fail("a text holds a zero");
    text.Assign(s.c_str(), length - 1);
    return true;
}

bool SaveGameReader::TextField(Z_String& text)
{
    const uint8_t* p = Take(SAVE_TEXT_FIELD_BYTES);
    if (p == nullptr)
        return false;
    if (Z_ReadLE16(p + SAVE_TEXT_FIELD_BYTES - 2) != 0)
        return Fail("a text field lacks its terminator");
    uint32_t n = 0;
    while (n < SAVE_TEXT_FIELD_UNITS && Z_ReadLE16(p + 2 * n) != 0)
        ++n;
    // A field of "Map" and its padding gives 255 units in the first loop and 3 after this one. A
    // text of spaces alone becomes empty.
    while (n > 0 && Z_ReadLE16(p + 2 * (n - 1)) == 0x20)
        --n;
    std::u16string s(n, u'\0');
    for (uint32_t i = 0; i < n; ++i)
        s[i] = static_cast<char16_t>(Z_ReadLE16(p + 2 * i));
    text.Assign(s.c_str(), n);
    return true;
}

bool SaveGameReader::BitArray(Z_BitArray& bits, uint32_t maxBits)
{
    if (!Ok())
        return false;
    // The two counts are looked at without moving the position, because Load has to see the record
    // from its start.
    const uint8_t* head = m_Data + m_Position;
    if (Remaining() < 8)
        return Fail("the file ends too early");
    const uint32_t setCount = Z_ReadLE32(head);
    const uint32_t bitCount = Z_ReadLE32(head + 4);
    if (bitCount > maxBits || setCount > bitCount)
        return Fail("a bit set is too large");
    // For 40 bits this is 8 + 2 * 4 = 16 bytes, matching what the writer puts out.
    const uint32_t bytes = 8 + (bitCount / 32 + 1) * 4;
    // When Charge refuses, it has already set its own reason, and Fail keeps the first one.
    if (bytes > Remaining() || !Charge(bytes))
        return Fail("the file ends too early");
    Z_File block;
    if (!block.OpenBlock(head, bytes) || !bits.Load(block))
        return Fail("a bit set is not valid");
    m_Position += bytes;
    return true;
}

bool SaveGameReader::Marker()
{
    const uint8_t* p = Take(5);
    if (p == nullptr)
        return false;
    if (p[0] != 'G' || p[1] != 'O' || p[2] != 'O' || p[3] != 'D')
        return Fail("a section marker is missing");
    const uint8_t expected = static_cast<uint8_t>(AdvanceMarkerCounter() & 0xFF);
    if (p[4] != expected)
        return Fail("a section marker is out of order");
    return true;
}

uint32_t SaveGameReader::Count(uint32_t max, uint32_t minBytes)
{
    const uint32_t n = U32();
    if (!Ok())
        return 0;
    if (n > max) {
        Fail("a count is above its limit");
        return 0;
    }
    // The product is taken in 64 bits so that a large count cannot wrap below the remaining size.
    // On failure 0 is returned, so loops over the count do not run.
    if (uint64_t(n) * minBytes > Remaining()) {
        Fail("a count is above what the file holds");
        return 0;
    }
    return n;
}

// The low 14 bits are the pool index and the two bits above them stay part of the handle. With a
// limit of 2000, 0x4005 passes as index 5 and 2000 itself is refused.
uint16_t SaveGameReader::HandleWord(uint32_t word, uint32_t poolLimit)
{
    if (!Ok() || word == 0xFFFFFFFFu || word == SAVE_NO_HANDLE)
        return SAVE_NO_HANDLE;
    if (word > 0xFFFFu || (word & 0x3FFFu) >= poolLimit) {
        Fail("a handle is out of range");
        return SAVE_NO_HANDLE;
    }
    return static_cast<uint16_t>(word);
}

uint16_t SaveGameReader::HandleOrZero(uint32_t poolLimit)
{
    const uint32_t word = U32();
    return word == 0 ? SAVE_NO_HANDLE : HandleWord(word, poolLimit);
}

uint16_t SaveGameReader::HandleOrMinusOne(uint32_t poolLimit)
{
    return HandleWord(U32(), poolLimit);
}

int32_t SaveGameReader::Version(std::initializer_list<int32_t> accepted, const char* what)
{
    const int32_t v = I32();
    if (!Ok())
        return 0;
    for (int32_t a : accepted)
        if (a == v)
            return v;
    Fail(what);
    return 0;
}

// The budget only goes down; nothing is returned when memory is freed. A file of 1 MiB may ask for
// 8 + 16 = 24 MiB in total.
bool SaveGameReader::Charge(uint64_t bytes)
{
    SaveGameReader* root = Root();
    if (!root->m_Ok)
        return false;
    if (bytes > root->m_Budget)
        return Fail("the file asks for more memory than its size allows");
    root->m_Budget -= bytes;
    return true;
}

bool SaveGameReader::CopySince(uint32_t start, std::vector<uint8_t>& out)
{
    // A start beyond the current position gives false without failing the reader, so the result
    // has to be tested, not just Ok().
    if (!Ok() || start > m_Position || !Charge(m_Position - start))
        return false;
    out.assign(m_Data + start, m_Data + m_Position);
    return true;
}
