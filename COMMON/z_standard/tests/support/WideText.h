// The 16-bit text of a string as a std::u16string (empty for no buffer), so
// tests compare it exactly, case included.
#pragma once

#include <string>

#include "z_standard/Z_String.h"

inline std::u16string W(const Z_String& s)
{
    return s.GetWide() != nullptr ? std::u16string(s.GetWide()) : std::u16string();
}
