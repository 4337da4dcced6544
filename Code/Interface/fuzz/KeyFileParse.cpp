// Key files of any content are read or refused, never crash, and never write
// past the key map's table.
#include <cstddef>
#include <cstdint>

#include "Interface/KeyFileFormat.h"
#include "Interface/KeyMap.h"
#include "z_standard/Z_ByteOrder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KeyBinding table[KEY_MAP_BINDINGS];
    Z_String reason;
    const int32_t ok = KeyMap::ParseFile(data, size, table, &reason);
    if (ok == 1) {
        const uint32_t count = Z_ReadLE32(data);
        if (count > KEY_FILE_MAX_ENTRIES || size < KEY_FILE_HEADER_BYTES + KEY_FILE_ENTRY_BYTES * size_t{count})
            __builtin_trap();
    } else if (reason.IsEmpty()) {
        __builtin_trap();
    }
    return 0;
}
