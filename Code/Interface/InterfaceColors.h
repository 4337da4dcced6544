// The in-game interface's colour table: the colours that the world's
// drawing takes from the interface, and the colours that the console and the
// meters share.
#pragma once

#include <cstdint>

#include "z_standard/Z_Color.h"

enum InterfaceColorId : uint32_t {
    INTERFACE_COLOR_RICE = 0,  // the rice quads of the paddies
    INTERFACE_COLOR_COUNT
};

class InterfaceColors
{
public:
    // The colour of an entry; opaque white for an id outside the table.
    static Z_Color Get(uint32_t id);
};

// Shared by the console and the meters.
constexpr Z_Color COLOR_GOOD(0.22f, 0.64f, 0.17f, 1.0f);
constexpr Z_Color COLOR_FAIR(0.85f, 0.82f, 0.08f, 1.0f);
constexpr Z_Color COLOR_POOR(0.8f, 0.18f, 0.11f, 1.0f);
constexpr Z_Color COLOR_PROGRESS(0.02f, 0.53f, 0.78f, 1.0f);
constexpr Z_Color COLOR_TECHNIQUE(0.22f, 1.0f, 0.86f, 1.0f);
constexpr Z_Color COLOR_AFFLICTED(1.0f, 0.5f, 0.0f, 1.0f);
constexpr Z_Color COLOR_HIGHLIGHT(0.96f, 0.71f, 0.12f, 1.0f);
constexpr Z_Color COLOR_SHADOW(0.0f, 0.0f, 0.0f, 0.35f);
