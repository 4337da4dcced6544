/*
 * Gathers level files from disk and archive into one static pair of parallel arrays. Scan empties
 * the arrays, then feeds the disk names and after them the archive names through two small
 * callbacks to Consider, which filters each name and inserts its row and file at the same index.
 * The getters and Fill only read that shared state, so a row number holds until the next Scan,
 * Consider or Clear.
 */
#include "FrontEnd/MapList.h"

#include "Interface/LevelText.h"
#include "Interface/ApplicationView.h"
#include "World/Level.h"
#include "gui/Z_ListBox.h"
#include "z_standard/Z_Archive.h"
#include "z_standard/Z_File.h"

namespace {

// The level extension without its dot.
const char16_t kLevelExtension[] = u"kdk";

// names[i] and files[i] describe the same level, so both must change together and at the same
// index.
struct Maps
{
    std::vector<Z_String> names;
    std::vector<Z_String> files;
};

Maps& M()
{
    static Maps maps;
    return maps;
}

int ConsiderFound(const Z_String& path, void*, uint32_t)
{
    Z_String name;
    path.GetFileName(name, true);
    MapList::Consider(name);
    return 1;
}

void ConsiderEntry(const Z_String& path, void*)
{
    MapList::Consider(path);
}

}  // namespace

void MapList::Clear()
{
    M().names.clear();
    M().files.clear();
}

void MapList::Consider(const Z_String& fileName)
{
    const int32_t dot = fileName.ReverseFind(u'.');
    if (dot < 0)
        return;
    // For "arena.kdk" the last dot is at 5, so the text from 6 on, "kdk", is compared.
    Z_String extension(fileName);
    extension.RightFrom(dot + 1);
    if (!(extension == kLevelExtension))
        return;
    Level level;
    if (!level.ReadHeader(fileName))
        return;
    Z_String display;
    LevelText::GetLevelName(fileName, display);
    Z_String row("%d - %s", level.m_HeaderValues[2], display);
    Maps& m = M();
    // Stops at the first greater row, so an equal row goes in after those already there. The order
    // is by text, not by number: "10 - A" comes before "2 - B".
    size_t at = 0;
    while (at < m.names.size() && !(row < m.names[at]))
        ++at;
    m.names.insert(m.names.begin() + static_cast<std::ptrdiff_t>(at), row);
    m.files.insert(m.files.begin() + static_cast<std::ptrdiff_t>(at), fileName);
}

void MapList::Scan(Z_Archive* archive)
{
    Clear();
    Z_String pattern(Z_GetStartupDirectory());
    pattern += u"\\Levels\\*.";
    pattern += kLevelExtension;
    Z_EnumFolder(pattern, ConsiderFound, nullptr, Z_ENUM_FILES);
    if (archive == nullptr)
        archive = Application().MultiplayerLevelsArchive();
    if (archive != nullptr && archive->IsOpen())
        archive->EnumerateEntries(ConsiderEntry, nullptr, true);
}

uint32_t MapList::GetCount()
{
    return static_cast<uint32_t>(M().names.size());
}

const Z_String& MapList::GetRow(uint32_t row)
{
    // Static, so that the reference returned for a row outside the list stays valid after the
    // call.
    static const Z_String kNone;
    return row < M().names.size() ? M().names[row] : kNone;
}

void MapList::GetFile(uint32_t row, Z_String& out)
{
    if (row < M().files.size())
        out = M().files[row];
}

int32_t MapList::FindFile(const Z_String& fileName)
{
    for (size_t i = 0; i < M().files.size(); ++i)
        if (M().files[i] == fileName)
            return static_cast<int32_t>(i);
    return -1;
}

bool MapList::Fill(Z_ListBox* list)
{
    if (list == nullptr)
        return false;
    for (const Z_String& row : M().names)
        list->AddItem(row, 0);
    return true;
}
