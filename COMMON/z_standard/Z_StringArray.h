// String blocks: a counted list of zero-terminated 16-bit texts in one byte
// block (little-endian: count, byte size as written, then the texts without
// alignment). Z_StringArray loads one and searches it by name.
#pragma once

#include <cstdint>

class Z_String;

class Z_StringArray
{
public:
    Z_StringArray() = default;
    ~Z_StringArray();
    Z_StringArray(const Z_StringArray&) = delete;
    Z_StringArray& operator=(const Z_StringArray&) = delete;

    // Destroys the texts; count 0.
    void Free();

    // Replaces the contents with the texts of a string block; false on a
    // malformed block (the array may then hold the texts read so far).
    bool LoadFromBlock(const void* block, uint32_t size);

    // The text at the index, or null when the index is not below the count.
    const Z_String* Get(uint32_t index) const;
    uint32_t GetCount() const { return m_Count; }

    // Binary search in an array sorted without case; true and the index when
    // found. The global case mode is case-insensitive during the search and
    // restored afterwards.
    bool FindSorted(const Z_String& text, uint32_t* index) const;

private:
    Z_String* m_pStrings = nullptr;
    uint32_t m_Count = 0;
};
