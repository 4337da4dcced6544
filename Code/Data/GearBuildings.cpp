/*
 * Answers the gear-to-building pairing in both directions by scanning one constant table, so the
 * two look-ups cannot disagree.
 */
#include "Data/GearBuildings.h"

namespace {

struct GearFitting
{
    int32_t type, building;
};

// Types and buildings each occur once here, so the first match is the only one: type 9 gives
// building 42.
constexpr GearFitting kGearFittings[] = {
    {0, 4}, {1, 9}, {9, 42}, {10, 44}, {11, 51}, {12, 30}, {13, 37}, {14, 56}, {16, 63},
};

}  // namespace

int32_t GearFittingBuilding(int32_t gearType)
{
    for (const GearFitting& f : kGearFittings)
        if (f.type == gearType)
            return f.building;
    return -1;
}

int32_t GearTypeFittedAt(int32_t buildingKind)
{
    for (const GearFitting& f : kGearFittings)
        if (f.building == buildingKind)
            return f.type;
    return -1;
}
