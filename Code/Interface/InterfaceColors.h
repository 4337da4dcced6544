// The in-game interface's colour table: the colours that the world's
// drawing takes from the interface.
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
