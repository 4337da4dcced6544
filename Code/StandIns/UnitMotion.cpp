// Stand-in for the unit's motion state until it is built: no unit is badly
// wounded, and a unit's steering maximum speed is its walking speed.
#include "Units/Unit.h"
#include "Units/UnitManager.h"

int32_t Unit::IsBadlyWounded() const { return 0; }
float Unit::GetSteerMaxSpeed() const { return UnitManager::GetWalkSpeed(this); }
