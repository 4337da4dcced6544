// The interface mouse: enabled with the window's activation.
#pragma once

#include <cstdint>

class InterfaceMouse
{
public:
    static void Enable(int32_t on);
    static int32_t IsEnabled();
    // The mouse handling of a frame (the front end's idle tick as well).
    static void Update();
    // The placement and selection feedback under the mouse.
    static void Render();
    static uint32_t GetUpdateCount();
    // Sets up the mouse handling for the screen (level start).
    static void Init();
    // Level end: drops the handling's state.
    static void Reset();
    // Arms an order for the next click (0: none).
    static void ArmOrder(int32_t order);
};
