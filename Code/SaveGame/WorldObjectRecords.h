// The world-object section (the world objects in use with their records) and
// the static-object section (the records of the level's static objects) of a
// saved game.
#pragma once

#include <cstdint>

class SaveGameReader;
class SaveGameWriter;

bool WriteWorldObjectsSection(SaveGameWriter& out);
bool ReadWorldObjectsSection(SaveGameReader& in);
bool ApplyWorldObjectsSection();
void DiscardWorldObjectsSection();
// The extension entry: what a world object's record does not carry.
bool WriteWorldObjectsExtension(SaveGameWriter& out);
bool ReadWorldObjectsExtension(SaveGameReader& in);

bool WriteStaticObjectsSection(SaveGameWriter& out);
bool ReadStaticObjectsSection(SaveGameReader& in);
bool ApplyStaticObjectsSection();
// Whether every static-object record read names a slot below the pool that
// the saved game's level makes (checked before the running game is torn
// down); false with the reason.
bool StaticObjectsFitPool(uint32_t capacity, const char** why);
void DiscardStaticObjectsSection();
