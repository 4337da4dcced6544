// The 29 sections of a saved game, in file order, and how each section's
// code plugs into the save and load driver.
//
// File: int32 version (10), int32 game mode, int32 local player, marker 0,
// the 8652-byte settings block, marker 1, sections 1..29 with no gap, then
// the trailing extension section (below). All numbers little-endian.
//
// Saving: SaveGameFile writes the head, then for each section in order the
// driver's marker before (when the table says so), the section's write, the
// driver's marker after; then the extension section.
//
// Loading runs in two phases, so a bad file never costs the running game:
//  1. OpenSavedGame reads the whole file into memory and calls, for every
//     section the file's version holds, the section's read, which decodes
//     and checks its bytes into the section's own staged copy and touches
//     nothing of the running game. Then the extension section, when present.
//     Any failure discards every staged copy and refuses the file: the
//     running game goes on as it was.
//  2. Only then is the reload requested; the level start of the reload calls
//     the Load* operations (SaveGameLoad.h), each of which applies its
//     section's staged copy to the freshly built level, and FinishLoadGame
//     discards what is left.
//
// Extension section (after section 29, read when bytes remain): marker,
// int32 version (1 or 2), int32 entry count e, then e entries of { int32 owner
// (0 the driver: random streams and clocks; 1..29 the section of that
// number), u32 byte count, the bytes }. It carries what the game needs to
// continue exactly like the uninterrupted game beyond the sections' own
// records. A file without it loads from the sections alone.
#pragma once

#include <cstdint>

class SaveGameReader;
class SaveGameWriter;

constexpr int32_t SAVE_FILE_VERSION = 10;
constexpr int32_t SAVE_SECTION_COUNT = 29;
constexpr uint32_t SAVE_SETTINGS_BLOCK_BYTES = 8652;
// The head: version, mode, local player, marker, block, marker.
constexpr uint32_t SAVE_HEAD_BYTES = 12 + 5 + SAVE_SETTINGS_BLOCK_BYTES + 5;
// Version 2 adds what the computer players' economy planners carry from
// one step to the next, the horse spawner's counts and timers (the driver's
// entry) and the abilities of dying casters; files of version 1 are still
// read.
constexpr int32_t SAVE_EXTENSION_VERSION = 2;
// A saved game larger than this is refused before it is read.
constexpr uint32_t SAVE_MAX_FILE_BYTES = 256u * 1024u * 1024u;

enum SaveSectionNumber : int32_t {
    SAVE_SECTION_MUSIC = 1,
    SAVE_SECTION_FOG = 2,
    SAVE_SECTION_GAME_CLOCK = 3,
    SAVE_SECTION_PATHS = 4,
    SAVE_SECTION_PATHING_GROUPS = 5,
    SAVE_SECTION_UNITS = 6,
    SAVE_SECTION_BUILDINGS = 7,
    SAVE_SECTION_VISUAL_BUILDINGS = 8,
    SAVE_SECTION_WORLD_OBJECTS = 9,
    SAVE_SECTION_STATIC_OBJECTS = 10,
    SAVE_SECTION_VISUAL_OBJECTS = 11,
    SAVE_SECTION_PEASANTS = 12,
    SAVE_SECTION_PLAYERS = 13,
    SAVE_SECTION_INTERFACE = 14,
    SAVE_SECTION_CAMERA = 15,
    SAVE_SECTION_SCRIPTS = 16,
    SAVE_SECTION_WEATHER = 17,
    SAVE_SECTION_PROJECTILES = 18,
    SAVE_SECTION_TURNS = 19,
    SAVE_SECTION_AI_PROFILES = 20,
    SAVE_SECTION_AI = 21,
    SAVE_SECTION_PARTICLES = 22,
    SAVE_SECTION_BATTLE_GEAR = 23,
    SAVE_SECTION_MAGIC_ABILITIES = 24,
    SAVE_SECTION_MAGIC_OBJECTS = 25,
    SAVE_SECTION_SERPENTS = 26,
    SAVE_SECTION_CRYPTS = 27,
    SAVE_SECTION_KEEP = 28,
    SAVE_SECTION_DOCKING = 29,
};

// What the driver knows of a section: its number, the names of its write
// and load operations, the oldest file version that holds it, the driver's
// markers around it and the message of a failed load.
struct SaveSectionInfo
{
    int32_t number;
    const char* writeName;
    const char* loadName;
    int32_t minVersion;
    bool markerBefore;
    bool markerAfter;
    const char* failure;
};

// The section of that number (1..29); a fatal error for any other.
const SaveSectionInfo& GetSaveSectionInfo(int32_t number);
// Whether a file of that version holds the section.
bool SaveFileHoldsSection(int32_t number, uint32_t fileVersion);
// The version of the extension section being read (for its entries' own
// version gates); 0 outside the read of one.
int32_t SaveExtensionVersionRead();

// A section's code. Every function returns true on success; read sees only
// the section's bytes (a failed read must leave the running game untouched),
// apply runs only after every section of the file was read successfully.
// Functions left empty mean: nothing to do (no bytes, nothing staged).
struct SaveSectionOps
{
    // Writes the section from the running game.
    bool (*write)(SaveGameWriter& out);
    // Decodes and checks the section into its staged copy (in.Version() is
    // the file version).
    bool (*read)(SaveGameReader& in);
    // Applies the staged copy to the running game (the reload's level start).
    bool (*apply)();
    // Drops the staged copy, the section's extension part included.
    void (*discard)();
    // The section's entry in the extension section: written after section
    // 29, read (into the staged copy) after every section was read; apply
    // uses it when it was present.
    bool (*writeExtension)(SaveGameWriter& out);
    bool (*readExtension)(SaveGameReader& in);
};

// The sections of the world's objects and movement: paths, pathing groups,
// units, visual buildings, world objects, static objects, visual objects and
// particles (no bytes). Empty for any other number.
const SaveSectionOps* CoreSectionOps(int32_t number);
// The other sections (players, turns, computer players, buildings, ...).
// Empty for a number they do not cover.
const SaveSectionOps* RestSectionOps(int32_t number);
