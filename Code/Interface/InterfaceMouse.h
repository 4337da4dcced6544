// The interface mouse: enabled with the window's activation.
#pragma once

#include <cstdint>

class InterfaceMouse
{
public:
    static void Enable(int32_t on);
    static int32_t IsEnabled();
};
