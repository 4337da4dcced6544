/*
 * Joins the sections for world objects and movement to the save and load driver through constant
 * tables of function pointers. CoreSectionOps turns a section number into one of these tables,
 * whose entries serve the phases in turn: write when saving, read to check and stage a file, apply
 * during the reload, discard to drop the staged copy. The tables hold no staged data themselves;
 * that belongs to the functions they point to.
 */
#include "SaveGame/SaveGameSections.h"

#include "SaveGame/SavePaths.h"
#include "SaveGame/UnitRecord.h"
#include "SaveGame/VisualRecords.h"
#include "SaveGame/WorldObjectRecords.h"

namespace {

// Entries are positional: write, read, apply, discard, writeExtension, readExtension. Write and
// writeExtension share a signature, as do read and readExtension, so swapping such a pair still
// compiles and would put the wrong bytes in the file.
const SaveSectionOps kPaths = {WritePathsSection,   ReadPathsSection, ApplyPathsSection,
                               DiscardPathsSection, WritePathsRecord, ReadPathsRecord};
const SaveSectionOps kGroups = {WriteGroupsSection,   ReadGroupsSection, ApplyGroupsSection,
                                DiscardGroupsSection, WriteGroupsRecord, ReadGroupsRecord};
const SaveSectionOps kUnits = {WriteUnitsSection,   ReadUnitsSection, ApplyUnitsSection,
                               DiscardUnitsSection, WriteUnitsRecord, ReadUnitsRecord};
const SaveSectionOps kWorldObjects = {WriteWorldObjectsSection,
                                      ReadWorldObjectsSection,
                                      ApplyWorldObjectsSection,
                                      DiscardWorldObjectsSection,
                                      WriteWorldObjectsExtension,
                                      ReadWorldObjectsExtension};
// Null in the last two places means no entry in the extension section, so those pointers must be
// tested before a call.
const SaveSectionOps kStaticObjects = {WriteStaticObjectsSection,
                                       ReadStaticObjectsSection,
                                       ApplyStaticObjectsSection,
                                       DiscardStaticObjectsSection,
                                       nullptr,
                                       nullptr};
const SaveSectionOps kVisualBuildings = {WriteVisualBuildingsSection,
                                         ReadVisualBuildingsSection,
                                         ApplyVisualBuildingsSection,
                                         DiscardVisualBuildingsSection,
                                         nullptr,
                                         nullptr};
const SaveSectionOps kVisualObjects = {WriteVisualObjectsSection,
                                       ReadVisualObjectsSection,
                                       ApplyVisualObjectsSection,
                                       DiscardVisualObjectsSection,
                                       nullptr,
                                       nullptr};
// The particles' section has no bytes either way.
const SaveSectionOps kParticles = {};

}  // namespace

const SaveSectionOps* CoreSectionOps(int32_t number)
{
    switch (number) {
    case SAVE_SECTION_PATHS:
        return &kPaths;
    case SAVE_SECTION_PATHING_GROUPS:
        return &kGroups;
    case SAVE_SECTION_UNITS:
        return &kUnits;
    case SAVE_SECTION_VISUAL_BUILDINGS:
        return &kVisualBuildings;
    case SAVE_SECTION_VISUAL_OBJECTS:
        return &kVisualObjects;
    case SAVE_SECTION_WORLD_OBJECTS:
        return &kWorldObjects;
    case SAVE_SECTION_STATIC_OBJECTS:
        return &kStaticObjects;
    case SAVE_SECTION_PARTICLES:
        return &kParticles;
    // Null says the number belongs to another group, unlike the particles' table, which is found
    // but holds only null entries.
    default:
        return nullptr;
    }
}
