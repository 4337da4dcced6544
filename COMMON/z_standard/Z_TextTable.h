// Text tables: files that map numeric ids to texts, one per table and
// language. A table is named by a path without extension; the file read is
// that path with the extension ".zt" + the language letter. Tables are loaded
// on demand, shared by file path with a reference count and looked up by id.
//
// File (little-endian): a marker word (anything but 0), the entry count N,
// then N times an id word and a string record.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_String.h"

struct Z_TextTableEntry
{
    uint32_t m_Id = 0;
    Z_String m_Text;
};

struct Z_TextTable
{
    Z_String m_Name;                          // file path with the language extension
    uint32_t m_RefCount = 0;
    std::vector<Z_TextTableEntry> m_Entries;  // file order
};

// A loaded table; null means none.
typedef Z_TextTable* Z_TextTableHandle;

// The language letter (default 'e'); only its low 8 bits reach the file name.
// A change affects only tables loaded afterwards.
void Z_SetLanguageLetter(char16_t letter);
char16_t Z_GetLanguageLetter();

// Loads the table (any extension of the path is replaced) or, when the same
// file is loaded already, adds a reference to it. Null when the file is
// missing, unreadable or its marker is 0.
Z_TextTableHandle Z_LoadTextTable(const Z_String& path);
// The table of a handle when the handle is a loaded table, else null.
Z_TextTable* Z_GetTextTable(Z_TextTableHandle handle);
// True and the text of the first entry with the id; false and `out`
// unchanged when there is none.
bool Z_GetText(const Z_TextTable* table, Z_String& out, uint32_t id);
// Drops one reference; at zero the table is unloaded. Unknown handles are ignored.
void Z_ReleaseTextTable(Z_TextTableHandle handle);

// Reads the entries of a table image held in a file (memory or disk). A file
// that ends inside an entry keeps the entries before it. False when the
// marker is 0 or the first two words cannot be read.
bool Z_ReadTextTableEntries(Z_File& file, std::vector<Z_TextTableEntry>& entries);
