// The base record every saved object record embeds (68 bytes): version 100,
// rotation (w, x, y, z), position, velocity, extent vector, half-extents.
#pragma once

#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Vector.h"

class GameObject;
class SaveGameReader;
class SaveGameWriter;

struct BaseObjectRecord
{
    Z_Quaternion rotation;
    Z_Vector position, velocity, extents, halfExtents;
};

void WriteBaseObjectRecord(SaveGameWriter& out, const GameObject& object);
// Reads and checks a base record (version 100, finite numbers).
bool ReadBaseObjectRecord(SaveGameReader& in, BaseObjectRecord& record);
void ApplyBaseObjectRecord(GameObject& object, const BaseObjectRecord& record);
