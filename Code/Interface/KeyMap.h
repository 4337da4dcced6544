// The key map: its built-in default bindings.
#pragma once

#include <cstdint>

class KeyMap
{
public:
    // Gives the key map its built-in default bindings.
    static void SetDefaultBindings();
    static bool HasDefaults();
};
