// Small helpers shared by the interface's files.
#pragma once

#include <cstdint>

#include "Game/PlayerManager.h"
#include "gui/Z_TextElement.h"

inline int32_t InterfaceLocalPlayer()
{
    return PlayerManager::GetLocalPlayer();
}

// The screen in pixels; 0 x 0 without a renderer.
inline void InterfaceScreenSize(uint32_t* w, uint32_t* h)
{
    *w = *h = 0;
    Z_GetScreenSize(w, h);
}
