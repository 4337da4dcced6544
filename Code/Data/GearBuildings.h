// Where battle gear is fitted: each gear type ("Data_BattleGear" C4) is taken
// at one building kind. The unit code asks what a building offers, the
// computer player's planner what it must build, and the content check that
// every shipped gear can be had.
#pragma once

#include <cstdint>

// The building kind that fits gear of the type; -1 when no building does.
int32_t GearFittingBuilding(int32_t gearType);
// The gear type the building kind fits; -1 when it fits none.
int32_t GearTypeFittedAt(int32_t buildingKind);
