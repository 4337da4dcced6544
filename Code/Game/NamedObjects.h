// NamedObjects: the level's named units, buildings, world objects, static
// objects and effects, in the order they were created, so that the mission
// scripts can find them by name. The world registers each named object as it
// is placed; the scripts' manager looks them up, clears the list with the
// level and saves it with the script state.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_String.h"

struct NamedObject {
    uint32_t id;
    Z_String name;
};

class NamedObjects
{
public:
    static void Add(const Z_String& name, uint32_t id);
    // The first object of that name; id is left as it is when none has it.
    static void Find(const Z_String& name, uint32_t& id);
    static void Clear();
    static const std::vector<NamedObject>& All();
    // Puts a saved list back in place of the present one.
    static void Replace(std::vector<NamedObject>&& objects);
};
