// Stand-in for the part of the in-game interface the game shell calls that
// is not built yet: the interface colours.
#include "Interface/InterfaceColors.h"

// The colour table: a ripe rice green.
Z_Color InterfaceColors::Get(uint32_t id)
{
    if (id == INTERFACE_COLOR_RICE)
        return Z_Color(0.72f, 0.86f, 0.38f, 1.0f);
    return Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
}
