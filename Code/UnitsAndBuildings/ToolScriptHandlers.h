// The native handlers of the ToolScript commands that model animations and
// particle systems carry: showing and hiding parts of a model, decals, world
// objects and units, sounds and speech, abilities, healing, and the combat
// commands (ToolScriptCombatCommands.h).
#pragma once

#include <cstdint>

// Registers every native handler under its command index, after the level
// start has filled the registry (InitToolScriptExecutor); the indices
// without a handler of their own keep the no-op handler or none.
void RegisterToolScriptHandlers();

// The ToolScript command indices of the handlers below.
enum ToolScriptCommand : uint32_t {
    TOOLSCRIPT_HEAL_TARGET = 2,
    TOOLSCRIPT_DECAL = 3,
    TOOLSCRIPT_WORLD_OBJECT = 5,
    TOOLSCRIPT_SPAWN_UNIT = 6,
    TOOLSCRIPT_HIDE_ALL_ATTACHMENTS = 7,
    TOOLSCRIPT_HIDE_ATTACHMENT = 8,
    TOOLSCRIPT_MESH_OFF = 9,
    TOOLSCRIPT_GROUND_SOUND = 11,
    TOOLSCRIPT_SHOW_ALL_ATTACHMENTS = 12,
    TOOLSCRIPT_SHOW_ATTACHMENT = 13,
    TOOLSCRIPT_BATTLE_GEAR_GROUP = 14,
    TOOLSCRIPT_MESH_ON = 15,
    TOOLSCRIPT_DIE = 21,
    TOOLSCRIPT_TEXTURE_SET = 27,
    TOOLSCRIPT_REMOVE_EFFECT = 31,
    TOOLSCRIPT_HORSE_SOUND = 32,
    TOOLSCRIPT_TRIGGER_ABILITY = 33,
    TOOLSCRIPT_PLACE_ABILITY = 34,
    TOOLSCRIPT_EFFECT_AT_BONE = 38,
    TOOLSCRIPT_PARTICLE_SOUND = 39,
    TOOLSCRIPT_OBJECT_SOUND = 40,
    TOOLSCRIPT_SPEECH = 41,
    TOOLSCRIPT_KIND_SOUND = 42,
    TOOLSCRIPT_ENTRY_ATTACHMENT_MASK = 46,
    TOOLSCRIPT_ENTRY_EFFECT_MASK = 47,
    TOOLSCRIPT_TOGGLE_ATTACHMENT = 50,
    TOOLSCRIPT_TOGGLE_EFFECT = 52,
};
