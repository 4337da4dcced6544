// The game's global objects that the shell defines, in one source file so that
// they are constructed in a fixed order before the entry point (and destroyed
// in the reverse order at exit); the pool sizes and object-id ranges by which
// saved games refer to game objects (an object's id: World/GameObject.h); the
// console's colour constants.
#pragma once

#include <cstdint>

#include "z_standard/Z_Color.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Timer.h"

class DatLoader;

// --- Object id ranges (classes and ids: World/GameObject.h) ---------------------------

// Pool sizes of the classes that have ids.
constexpr uint32_t UNIT_POOL_SIZE = 2000;
constexpr uint32_t BUILDING_POOL_SIZE = 500;
constexpr uint32_t WORLD_OBJECT_POOL_SIZE = 4000;
constexpr uint32_t EFFECT_POOL_SIZE = 400;
constexpr uint32_t PROJECTILE_POOL_SIZE = 1000;
constexpr uint32_t DECAL_POOL_SIZE = 300;
constexpr uint32_t STATIC_OBJECT_POOL_SIZE = 4000;

// The first and last id of each class and the highest id, computed before the
// entry point, each class following the previous one.
extern uint32_t gUnitFirstId, gUnitLastId;
extern uint32_t gBuildingFirstId, gBuildingLastId;
extern uint32_t gWorldObjectFirstId, gWorldObjectLastId;
extern uint32_t gEffectFirstId, gEffectLastId;
extern uint32_t gProjectileFirstId, gProjectileLastId;
extern uint32_t gDecalFirstId, gDecalLastId;
extern uint32_t gHighestObjectId;

constexpr uint16_t NO_OBJECT_ID = 0xFFFF;

// --- Global objects -------------------------------------------------------------

// The game's version text "0.99".
extern Z_String gVersionText;
// The game data tables.
extern DatLoader gDatLoader;
// The shell's real-time clock; every real-time stamp of the game clock is one
// of its readings.
extern Z_Timer gRealTimer;
// Scratch texts for building messages (player labels, numbers, settings).
extern Z_String gScratchText1, gScratchText2;
// The name of a game that the front end hosts for a command-line launch.
extern Z_String gRoomName;
// The name under which a quick save is written.
extern Z_String gQuickSaveName;
// While set no frame of the world is drawn (1 at program start, set when a
// level starts, cleared by the first game turn).
extern int32_t gFirstTurnPending;
// 0 while a level is loaded (from the level start's seeding of the streams to
// the level's end), -1 otherwise: the end-of-game checks run only then.
extern int32_t gLevelMarker;

// --- Colour constants of the console ------------------------------------------

extern const Z_Color gConsoleGreen;      // (0.22, 0.64, 0.17)
extern const Z_Color gConsoleRed;        // (0.8, 0.18, 0.11)
extern const Z_Color gConsoleYellow;     // (0.85, 0.82, 0.08)
extern const Z_Color gConsoleBlue;       // (0.02, 0.53, 0.78)
extern const Z_Color gConsoleWhite;      // (1, 1, 1)
extern const Z_Color gConsoleBlack;      // (0, 0, 0)
extern const Z_Color gConsoleShade;      // (0, 0, 0, 0.35)
extern const Z_Color gConsoleGold;       // (0.96, 0.71, 0.12)
extern const Z_Color gConsoleOrange;     // (1, 0.5, 0, 1)
extern const Z_Color gConsoleAqua;       // (0.22, 1, 0.86)
