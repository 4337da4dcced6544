// The input binding sets: their set-up and the current input mode.
#pragma once

#include <cstdint>

class InputBindings
{
public:
    static void Setup();
    static void SetMode(int32_t mode);
    static int32_t GetMode();
    // Activates a mode on top of the current one.
    static void PushMode(int32_t mode);
    // Removes the mode pushed last.
    static void PopMode();
};
