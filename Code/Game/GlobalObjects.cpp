// The shell's global objects, defined here in their construction order; the
// runtime destroys them in the reverse order at exit. Their constructors only
// clear: the real set-up happens during start-up and at level start.
#include "Game/GlobalObjects.h"

#include "Data/DatLoader.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"

// --- Object-id ranges (plain integers: set before any constructor runs) ----------

uint32_t gUnitFirstId = 0, gUnitLastId = UNIT_POOL_SIZE - 1;
uint32_t gBuildingFirstId = gUnitLastId + 1, gBuildingLastId = gBuildingFirstId + BUILDING_POOL_SIZE - 1;
uint32_t gWorldObjectFirstId = gBuildingLastId + 1,
         gWorldObjectLastId = gWorldObjectFirstId + WORLD_OBJECT_POOL_SIZE - 1;
uint32_t gEffectFirstId = gWorldObjectLastId + 1, gEffectLastId = gEffectFirstId + EFFECT_POOL_SIZE - 1;
uint32_t gProjectileFirstId = gEffectLastId + 1,
         gProjectileLastId = gProjectileFirstId + PROJECTILE_POOL_SIZE - 1;
uint32_t gDecalFirstId = gProjectileLastId + 1, gDecalLastId = gDecalFirstId + DECAL_POOL_SIZE - 1;
uint32_t gHighestObjectId = gDecalLastId;

// --- Group 1: the options ------------------------------------------------------------

GameOptions gGameOptions;

// --- Group 2: shared scratch texts -------------------------------------------------

Z_String gScratchText1;
Z_String gScratchText2;

// --- Group 3: version, game data, clocks ----------------------------------------

Z_String gVersionText(u"0.99");
DatLoader gDatLoader;
Z_Timer gRealTimer;
GameClock gGameClock;

int32_t gCommandExecutorsEnabled = 0;

// --- Group 5: the game set-up ---------------------------------------------------------

GameSetup gGameSetup;

// --- Group 8: the console's colours -----------------------------------------------

const Z_Color gConsoleGreen(0.22f, 0.64f, 0.17f);
const Z_Color gConsoleRed(0.8f, 0.18f, 0.11f);
const Z_Color gConsoleYellow(0.85f, 0.82f, 0.08f);
const Z_Color gConsoleBlue(0.02f, 0.53f, 0.78f);
const Z_Color gConsoleWhite(1.0f, 1.0f, 1.0f);
const Z_Color gConsoleBlack(0.0f, 0.0f, 0.0f);
const Z_Color gConsoleShade(0.0f, 0.0f, 0.0f, 0.35f);
const Z_Color gConsoleGold(0.96f, 0.71f, 0.12f);
const Z_Color gConsoleOrange(1.0f, 0.5f, 0.0f, 1.0f);
const Z_Color gConsoleAqua(0.22f, 1.0f, 0.86f);

// --- Group 9: quick-save name, room name ------------------------------------------

Z_String gQuickSaveName;
Z_String gRoomName;

// --- Group 10: the first turn of a level ---------------------------------------------

int32_t gFirstTurnPending = 1;
int32_t gLevelMarker = -1;
