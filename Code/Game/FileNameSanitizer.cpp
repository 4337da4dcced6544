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
    // Measured before the cut to the maximum length, so the result counts only the forbidden
    // characters.
    const uint32_t after = text.GetLength();
    if (after > SANITIZED_NAME_MAX)
        text.Left(static_cast<int32_t>(SANITIZED_NAME_MAX) - 1);
    return static_cast<int32_t>(before - after);
}

bool IsBareName(const Z_String& name, uint32_t maxChars)
{
    const uint32_t length = name.GetLength();
    if (length == 0 || length > maxChars)
        return false;
    const char16_t* wide = name.GetWide();
    // "." alone is the folder itself.
    if (length == 1 && wide[0] == u'.')
        return false;
    for (uint32_t i = 0; i < length; ++i) {
        const char16_t c = wide[i];
        if (c < 0x20 || c == 0x7F || c == u'\\' || c == u'/' || c == u':')
            return false;
        // Two dots in a row are refused anywhere, so "a..b" fails while "a.b" passes; the bound on
        // i + 1 keeps the look-ahead inside the name.
        if (c == u'.' && i + 1 < length && wide[i + 1] == u'.')
            return false;
    }
    return true;
}
