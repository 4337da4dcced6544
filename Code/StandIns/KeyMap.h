// Stand-in for the key map and the input binding sets of the in-game
// interface: the built-in default bindings and the set-up of the binding sets.
#pragma once

#include <cstdint>

class KeyMap
{
public:
    // Gives the key map its built-in default bindings.
    static void SetDefaultBindings();
    static bool HasDefaults();
};

class InputBindings
{
public:
    static void Setup();
    static void SetMode(int32_t mode);
    static int32_t GetMode();
};
