// The area effect: one damage package applied to every unit, building,
// world object, magic object and static object within its radius of a
// point, weakened by distance unless it strikes at full strength.
#pragma once

#include "UnitsAndBuildings/DamagePackage.h"
#include "z_standard/Z_Vector.h"

class GameObject;

// excluded: the object struck directly, spared by the unit part only; the
// attacker (a unit, a building or null) decides whose allies are spared.
// Callers run it only for a package with an area radius.
void AreaEffect(const Z_Vector& centre, GameObject* excluded, GameObject* attacker, const DamagePackage& package);
