// Reads string records from arbitrary bytes until one fails.
#include "z_standard/Z_File.h"
#include "z_standard/Z_String.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) {
        return 0;
    }
    Z_File file;
    if (!file.OpenBlock(data, static_cast<uint32_t>(size))) {
        return 0;
    }
    Z_String previous;
    Z_String s;
    while (s.Load(file)) {
        // Use what was read: the narrow copy, a search and a comparison.
        const char* narrow = s.GetNarrow();
        if (narrow != nullptr && s.GetLength() > 0 && narrow[s.GetStoredLength() - 1] != 0) {
            __builtin_trap();
        }
        (void)s.Find(u'\\');
        (void)s.Compare(previous);
        previous = s;
    }
    return 0;
}
