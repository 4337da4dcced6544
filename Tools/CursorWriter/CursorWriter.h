// Writes cursor image files: version, size and hotspot, and the name of the
// cursor's UV animation.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/Z_Cursor.h"

std::vector<uint8_t> CursorFileEncode(const Z_CursorFileData& cursor);
