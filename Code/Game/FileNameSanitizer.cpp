// The file-name sanitiser.
#include "Game/FileNameSanitizer.h"

int32_t SanitizeFileName(Z_String& text)
{
    if (text.IsEmpty())
        return 0;
    static const char16_t kRemoved[] = u"\"*./:<>?\\|";
    const uint32_t before = text.GetLength();
    for (const char16_t* c = kRemoved; *c; ++c) {
        // Removal by index: the string class's case rule plays no part here.
        uint32_t n = text.GetLength();
        for (uint32_t i = 0; i < n;) {
            if (text[static_cast<int32_t>(i)] == *c) {
                text.Remove(static_cast<int32_t>(i), 1);
                --n;
            } else {
                ++i;
            }
        }
    }
    const uint32_t after = text.GetLength();
    if (after > SANITIZED_NAME_MAX)
        text.Left(static_cast<int32_t>(SANITIZED_NAME_MAX) - 1);
    return static_cast<int32_t>(before - after);
}
