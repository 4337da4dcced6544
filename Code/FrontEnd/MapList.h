// The list of multiplayer maps the set-up screens offer: every level file
// (".kdk") of the start-up folder's Levels folder and of the mounted
// multiplayer-levels archive whose header can be read, one display row each
// ("<max players> - <display name>"), kept sorted by row text with the file
// of each row beside it. A level both on disk and in the archive is listed
// twice.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_String.h"

class Z_Archive;
class Z_ListBox;

class MapList
{
public:
    // Builds the list again from the disk folder and the archive (null: the
    // game's multiplayer-levels archive).
    static void Scan(Z_Archive* archive = nullptr);
    // Offers one candidate name: listed when its extension is the level
    // extension and its header reads.
    static void Consider(const Z_String& fileName);
    static void Clear();
    static uint32_t GetCount();
    static const Z_String& GetRow(uint32_t row);
    // out = the file of the row; out stays as it is for a row outside the
    // list.
    static void GetFile(uint32_t row, Z_String& out);
    // The row of a file; -1 when it is not listed.
    static int32_t FindFile(const Z_String& fileName);
    // Appends every row, in order, to the list box; false for a missing box.
    static bool Fill(Z_ListBox* list);
};
