// Cursor image files of any content are read or refused, never crash.
#include <cstddef>
#include <cstdint>

#include "gui/Z_Cursor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > Z_CURSOR_MAX_FILE_BYTES)
        return 0;
    Z_CursorFileData file;
    if (Z_ParseCursorFile(data, size, file) == 0 && !file.animation.IsEmpty())
        __builtin_trap();
    return 0;
}
