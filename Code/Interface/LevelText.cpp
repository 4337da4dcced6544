/*
 * Picks a level's display name by reading just its header and trying the sources in turn, moving
 * on when one has nothing to give. The text table behind the first source is loaded on first need
 * and kept.
 */
#include "Interface/LevelText.h"

#include "World/Level.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_TextTable.h"

namespace {

// The levels text table, loaded once and shared for the run.
const Z_TextTable* LevelsTable()
{
    static Z_TextTableHandle sTable = nullptr;
    static bool sTried = false;
    // The flag is tested rather than the handle, so a table that failed to load is not tried
    // again.
    if (!sTried) {
        sTried = true;
        Z_String path(Z_GetStartupDirectory());
        path += u"\\Interface\\Text\\Levels";
        sTable = Z_LoadTextTable(path);
    }
    return Z_GetTextTable(sTable);
}

}  // namespace

bool LevelText::GetLevelName(const Z_String& fileName, Z_String& out)
{
    Level level;
    if (!level.ReadHeader(fileName))
        return false;
    const int32_t textId = level.m_HeaderValues[0];
    Z_String text;
    if (textId != 0 && Z_GetText(LevelsTable(), text, static_cast<uint32_t>(textId)))
        out = text;
    else if (!level.m_Name.IsEmpty())
        out = level.m_Name;
    else
        fileName.GetFileName(out, false);
    return true;
}

Z_String LevelText::GetLevelName(const Z_String& fileName)
{
    Z_String name;
    if (!GetLevelName(fileName, name))
        fileName.GetFileName(name, false);
    return name;
}
