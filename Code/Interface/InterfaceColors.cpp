// The interface colour table.
#include "Interface/InterfaceColors.h"

namespace {

// Indexed by InterfaceColorId.
constexpr Z_Color kTable[INTERFACE_COLOR_COUNT] = {
    Z_Color(0.72f, 0.86f, 0.38f, 1.0f),  // rice: a ripe rice green
};

}  // namespace

Z_Color InterfaceColors::Get(uint32_t id)
{
    return id < INTERFACE_COLOR_COUNT ? kTable[id] : Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
}
