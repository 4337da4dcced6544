// The display names of the levels.
#pragma once

#include "z_standard/Z_String.h"

class LevelText
{
public:
    // The name shown for a level file name.
    static Z_String GetLevelName(const Z_String& fileName);
};
