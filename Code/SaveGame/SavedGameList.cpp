/*
 * Gathers the saved games for the load lists: ListSavedGames passes its vector through the untyped
 * user pointer of Z_EnumFolder to AddSavedGame, which appends an entry for each ot1 file, and the
 * finished list is then sorted by file time.
 */
#include "SaveGame/SavedGameList.h"

#include <algorithm>

#include "SaveGame/SavedGameFiles.h"
#include "z_standard/Z_DateTime.h"
#include "z_standard/Z_File.h"

namespace {

int AddSavedGame(const Z_String& path, void* user, uint32_t attributes)
{
    if (attributes & Z_FILE_ATTRIBUTE_DIRECTORY)
        return 1;
    Z_String extension;
    path.GetExtension(extension);
    if (extension.Compare(Z_String("ot1")) != 0)
        return 1;
    SavedGameEntry e;
    path.GetFileName(e.name, false);
    e.time = Z_GetFileTime(path);
    // The locale's numeric date and its clock (format 0 has no text).
    const int32_t dateFormat = Z_GetLocaleDateFormat();
    Z_GetFileDateText(path, dateFormat != 0 ? dateFormat : 9, e.date);
    Z_GetFileTimeText(path, Z_Uses24HourClock() ? 4 : 1, e.clock);
    static_cast<std::vector<SavedGameEntry>*>(user)->push_back(e);
    return 1;
}

}  // namespace

void ListSavedGames(std::vector<SavedGameEntry>& out)
{
    out.clear();
    Z_String pattern = SavedGamesFolder();
    pattern += "*";
    Z_EnumFolder(pattern, AddSavedGame, &out, Z_ENUM_FILES);
    // Comparing with > puts the newer file first; the stable sort leaves files of equal time in
    // the order the enumeration gave them.
    std::stable_sort(out.begin(), out.end(),
                     [](const SavedGameEntry& a, const SavedGameEntry& b) { return a.time > b.time; });
}
