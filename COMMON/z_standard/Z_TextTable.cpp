#include "z_standard/Z_TextTable.h"

#include "z_standard/Z_File.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

// An entry takes at least its id and an empty string record.
constexpr uint32_t kMinEntryBytes = 4 + 5;

char16_t gLanguageLetter = u'e';

// Loaded tables in load order. Destroyed at exit with the tables still loaded.
std::vector<std::unique_ptr<Z_TextTable>> gTables;

std::vector<std::unique_ptr<Z_TextTable>>::iterator FindTable(Z_TextTableHandle handle)
{
    return std::find_if(gTables.begin(), gTables.end(),
                        [handle](const std::unique_ptr<Z_TextTable>& t) { return t.get() == handle; });
}

}  // namespace

void Z_SetLanguageLetter(char16_t letter)
{
    gLanguageLetter = letter;
}

char16_t Z_GetLanguageLetter()
{
    return gLanguageLetter;
}

bool Z_ReadTextTableEntries(Z_File& file, std::vector<Z_TextTableEntry>& entries)
{
    entries.clear();
    uint32_t marker = 0;
    uint32_t count = 0;
    if (!file.Read(&marker, 4, 1) || marker == 0 || !file.Read(&count, 4, 1))
        return false;
    uint64_t size = 0;
    int64_t position = 0;
    if (!file.GetSize64(size) || !file.Tell(position) || static_cast<uint64_t>(position) > size)
        return false;
    // Reserve only what the bytes left can hold; running out of memory
    // refuses the table.
    const uint64_t fit = (size - static_cast<uint64_t>(position)) / kMinEntryBytes;
    try {
        entries.reserve(static_cast<size_t>(std::min<uint64_t>(count, fit)));
        for (uint32_t i = 0; i < count; ++i) {
            Z_TextTableEntry e;
            if (!file.Read(&e.m_Id, 4, 1) || !e.m_Text.Load(file))
                break;
            entries.push_back(std::move(e));
        }
    } catch (const std::bad_alloc&) {
        entries.clear();
        return false;
    }
    return true;
}

Z_TextTableHandle Z_LoadTextTable(const Z_String& path)
{
    Z_String name(path);
    name.RemoveExtension();
    Z_String extension;
    // The letter's low byte, as a character of the ANSI code page.
    extension.Format(".zt%c", static_cast<int>(gLanguageLetter & 0xFF));
    name.AddExtension(extension);

    for (const std::unique_ptr<Z_TextTable>& t : gTables) {
        if (t->m_Name.IsEqual(name)) {
            ++t->m_RefCount;
            return t.get();
        }
    }

    // One open: a compressed archive entry is unpacked each time it is opened.
    Z_File file;
    uint32_t size = 0;
    if (!file.OpenMemory(name) || !file.GetSize(size) || size == 0)
        return nullptr;
    auto table = std::make_unique<Z_TextTable>();
    const bool ok = Z_ReadTextTableEntries(file, table->m_Entries);
    file.Close();
    if (!ok)
        return nullptr;
    table->m_Name = name;
    table->m_RefCount = 1;
    gTables.push_back(std::move(table));
    return gTables.back().get();
}

Z_TextTable* Z_GetTextTable(Z_TextTableHandle handle)
{
    if (handle == nullptr)
        return nullptr;
    return FindTable(handle) != gTables.end() ? handle : nullptr;
}

bool Z_GetText(const Z_TextTable* table, Z_String& out, uint32_t id)
{
    if (table == nullptr)
        return false;
    for (const Z_TextTableEntry& e : table->m_Entries) {
        if (e.m_Id == id) {
            out = e.m_Text;
            return true;
        }
    }
    return false;
}

void Z_ReleaseTextTable(Z_TextTableHandle handle)
{
    if (handle == nullptr)
        return;
    auto it = FindTable(handle);
    if (it == gTables.end())
        return;
    if (--(*it)->m_RefCount == 0)
        gTables.erase(it);
}
