/*
 * Fills an array of texts from a little-endian block and finds them by index or binary search. The
 * block holds a u32 count, a u32 size, then zero-terminated 16-bit texts back to back. Loading
 * keeps their order, so the search relies on a block already sorted by Z_String::Compare with case
 * ignored.
 */
#include "z_standard/Z_StringArray.h"

#include "z_standard/Z_String.h"
#include "z_standard/Z_ByteOrder.h"

#include <cstring>
#include <new>
#include <vector>

Z_StringArray::~Z_StringArray()
{
    Free();
}

void Z_StringArray::Free()
{
    delete[] m_pStrings;
    m_pStrings = nullptr;
    m_Count = 0;
}

bool Z_StringArray::LoadFromBlock(const void* block, uint32_t size)
{
    Free();
    if (block == nullptr || size <= 7)
        return false;
    const uint8_t* p = static_cast<const uint8_t*>(block);
    const uint32_t count = Z_ReadLE32(p);
    const uint32_t storedSize = Z_ReadLE32(p + 4);
    if (storedSize > size)
        return false;
    // Every text takes at least its terminator, so the block bounds the count
    // before anything is allocated.
    const uint32_t maxChars = (size - 8) / 2;
    // A 14-byte block has room for 3 characters: a count of 3 can pass as three empty texts, 4 is
    // refused.
    if (count > maxChars)
        return false;
    if (count == 0)
        return true;
    m_pStrings = new (std::nothrow) Z_String[count];
    if (m_pStrings == nullptr)
        return false;
    // If a text runs past the block after this, the load returns false with the count set and the
    // remaining texts unassigned.
    m_Count = count;

    std::vector<char16_t> text;
    uint32_t at = 0;  // character index from offset 8
    for (uint32_t i = 0; i < count; ++i) {
        text.clear();
        for (;;) {
            if (at >= maxChars)
                return false;
            const uint8_t* c = p + 8 + 2 * static_cast<size_t>(at++);
            const char16_t ch = static_cast<char16_t>(c[0] | c[1] << 8);
            if (ch == 0)
                break;
            text.push_back(ch);
        }
        text.push_back(0);
        m_pStrings[i].Assign(text.data());
    }
    return true;
}

const Z_String* Z_StringArray::Get(uint32_t index) const
{
    return index < m_Count ? &m_pStrings[index] : nullptr;
}

bool Z_StringArray::FindSorted(const Z_String& text, uint32_t* index) const
{
    if (m_Count == 0)
        return false;
    // The case mode is global, so a hit leaves the loop by break to reach the restore below.
    const int32_t oldMode = Z_String::SetCaseSensitive(0);
    uint32_t lo = 0;
    uint32_t hi = m_Count - 1;
    bool found = false;
    uint32_t at = 0;
    // Bounds move onto mid, not past it, so the loop must stop at neighbours or it could repeat
    // forever. With 4 texts and the last one sought, lo goes 0, 1, 2 and the check after the loop
    // finds index 3.
    while (hi != lo && hi - lo != 1) {
        const uint32_t mid = lo + (hi - lo) / 2;
        const int32_t c = text.Compare(m_pStrings[mid]);
        if (c == 0) {
            found = true;
            at = mid;
            break;
        }
        if (c < 0)
            hi = mid;
        else
            lo = mid;
    }
    if (!found) {
        if (text.Compare(m_pStrings[lo]) == 0) {
            found = true;
            at = lo;
        } else if (text.Compare(m_pStrings[hi]) == 0) {
            found = true;
            at = hi;
        }
    }
    Z_String::SetCaseSensitive(oldMode);
    if (found && index != nullptr)
        *index = at;
    return found;
}
