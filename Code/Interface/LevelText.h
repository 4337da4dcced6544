// The display names of the levels: the text of the level's name id in the
// levels text table, else the name stored in the level, else the file name
// without folder and extension.
#pragma once

#include "z_standard/Z_String.h"

class LevelText
{
public:
    // The name shown for a level file (a bare name is looked for in the
    // start-up folder's Levels folder); false, out untouched, when the
    // level's header cannot be read.
    static bool GetLevelName(const Z_String& fileName, Z_String& out);
    // The same, with the file name without extension when the header cannot
    // be read.
    static Z_String GetLevelName(const Z_String& fileName);
};
