// The game's window icon: our own emblem, drawn from shapes.
#pragma once

#include <cstdint>

constexpr uint32_t GAME_ICON_SIZE = 32;

// Fills GAME_ICON_SIZE x GAME_ICON_SIZE pixels, 32-bit ARGB, rows top to
// bottom: a gold diamond on a deep blue disc, transparent around it.
void GetGameIcon(uint32_t* argb);
