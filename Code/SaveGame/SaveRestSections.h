// The saved-game sections of the players, the turn state, the computer
// players, the buildings, the magic, the mission scripts and the single
// objects (music, clock, camera, weather, docked units, fog of war and the
// in-game interface).
//
// Each section has three operations:
//   Write<Section>(out)   writes the section (the driver writes the markers
//                         its table puts around some sections);
//   Read<Section>(in, s)  reads and checks it into the staging record s
//                         (the reader's version gives the gates); nothing
//                         of the running game changes; false (the reader
//                         failed) refuses the file;
//   Apply<Section>(s)     gives the running game the staged state (after
//                         every section of the file has been read and
//                         checked, in file order).
// The driver neither reads nor applies a section that the file's version is
// too old to hold; the game then keeps what the level start made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AI/AI.h"
#include "AI/AIPlayerProfileManager.h"
#include "AI/EconomyManager.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/GameClock.h"
#include "Game/GameFeedback.h"
#include "Game/PlayerManager.h"
#include "Game/TurnClock.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "World/Weather.h"
#include "z_standard/Z_BitArray.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

class SaveGameReader;
class SaveGameWriter;

// --- Format facts --------------------------------------------------------------------------

constexpr int32_t SAVE_MUSIC_VERSION = 100;
constexpr int32_t SAVE_FOG_VERSION = 101;
constexpr int32_t SAVE_INTERFACE_VERSION = 102;
constexpr int32_t SAVE_WEATHER_VERSION = 100;
constexpr int32_t SAVE_PLAYER_MANAGER_VERSION = 102;
constexpr int32_t SAVE_PLAYER_VERSION = 100;
constexpr int32_t SAVE_TURNS_VERSION = 100;
constexpr int32_t SAVE_PEASANTS_VERSION = 100;
constexpr int32_t SAVE_PROJECTILE_MANAGER_VERSION = 100;
constexpr int32_t SAVE_SERPENTS_VERSION = 101;
constexpr int32_t SAVE_CRYPTS_VERSION = 101;
constexpr int32_t SAVE_KEEP_VERSION = 101;
constexpr int32_t SAVE_BUILDING_MANAGER_VERSION = 100;
constexpr int32_t SAVE_AI_VERSION = 100;

// From this file version on, a docked unit's record carries its two labels.
constexpr uint32_t SAVE_GATE_DOCKING_LABELS = 7;

constexpr uint32_t SAVE_PLAYERS = 10;
// The largest technique bit count an interface record may carry.
constexpr uint32_t SAVE_MAX_TECHNIQUE_BITS = 4096;
// The most docked units a file may list (every unit of the pool).
constexpr uint32_t SAVE_MAX_DOCKED = 2000;

// The base world-object record as read.
struct SavedObjectBase
{
    Z_Quaternion orientation;
    Z_Vector position, velocity, box, footprint;
};

// --- Section 1: music ----------------------------------------------------------------------

struct MusicSection
{
    int32_t present = 0;
    MusicPlaylistState state;
};
void WriteMusicSection(SaveGameWriter& out);
bool ReadMusicSection(SaveGameReader& in, MusicSection& out);
void ApplyMusicSection(const MusicSection& in);

// --- Section 2: fog of war -----------------------------------------------------------------

struct FogSection
{
    int32_t present = 0;
    int32_t version = 0;
    int32_t enabled = 0;
    int32_t share[SAVE_PLAYERS][SAVE_PLAYERS] = {};
    // Extension: the state the fog's turns go on from (FogOfWar::TurnState,
    // the viewers as unit handle words).
    int32_t hasTurnState = 0;
    int32_t nextPlayer = 0, locked = 0;
    int32_t buildingDirty[SAVE_PLAYERS] = {}, unitDirty[SAVE_PLAYERS] = {};
    std::vector<uint32_t> maps[SAVE_PLAYERS][4];
    std::vector<int32_t> viewers;
};
void WriteFogSection(SaveGameWriter& out);
bool ReadFogSection(SaveGameReader& in, FogSection& out);
void WriteFogExtension(SaveGameWriter& out);
bool ReadFogExtension(SaveGameReader& in, FogSection& out);
void ApplyFogSection(const FogSection& in);

// --- Section 3: game clock -----------------------------------------------------------------

struct ClockSection
{
    uint32_t words[8] = {};
};
void WriteClockSection(SaveGameWriter& out);
bool ReadClockSection(SaveGameReader& in, ClockSection& out);
void ApplyClockSection(const ClockSection& in);

// --- Section 14: in-game interface ---------------------------------------------------------

struct InterfaceSection
{
    int32_t present = 0;
    int32_t version = 0;
    int32_t fadeMode = 0;
    int32_t hidden = 0;
    int32_t goal = -1;
    Z_BitArray techniques;
    int32_t demolish = 1;
    // Extension: the selections (unit and building handle words, -1 none),
    // the local one and each player's replicated one, in their order.
    int32_t hasSelections = 0;
    std::vector<int32_t> localUnits;
    int32_t localBuilding = -1;
    std::vector<int32_t> playerUnits[SAVE_PLAYERS];
    int32_t playerBuildings[SAVE_PLAYERS] = {};
};
void WriteInterfaceSection(SaveGameWriter& out);
bool ReadInterfaceSection(SaveGameReader& in, InterfaceSection& out);
void WriteInterfaceExtension(SaveGameWriter& out);
bool ReadInterfaceExtension(SaveGameReader& in, InterfaceSection& out);
void ApplyInterfaceSection(const InterfaceSection& in);

// --- Section 15: camera --------------------------------------------------------------------

struct CameraSection
{
    int32_t present = 0;
    float lookAtX = 0.0f, lookAtY = 0.0f, distance = 0.0f, pitch = 0.0f, viewWidth = 0.0f;
};
void WriteCameraSection(SaveGameWriter& out);
bool ReadCameraSection(SaveGameReader& in, CameraSection& out);
void ApplyCameraSection(const CameraSection& in);

// --- Section 17: weather -------------------------------------------------------------------

struct WeatherSection
{
    WeatherSavedRecord record;
    // Extension: the timers and the flash in progress.
    int32_t exact = 0;
    WeatherTurnState turn;
};
void WriteWeatherSection(SaveGameWriter& out);
bool ReadWeatherSection(SaveGameReader& in, WeatherSection& out);
void WriteWeatherExtension(SaveGameWriter& out);
bool ReadWeatherExtension(SaveGameReader& in, WeatherSection& out);
void ApplyWeatherSection(const WeatherSection& in);

// --- Section 29: docked units --------------------------------------------------------------

struct DockedEntry
{
    int32_t building = 0;  // handle, 0 none
    int32_t words[14] = {};
};
struct DockingSection
{
    int32_t present = 0;
    std::vector<DockedEntry> entries;
};
void WriteDockingSection(SaveGameWriter& out);
bool ReadDockingSection(SaveGameReader& in, DockingSection& out);
void ApplyDockingSection(const DockingSection& in);

// --- Section 13: players -------------------------------------------------------------------

// One player's record as read, field by field in the player's own order.
struct SavedPlayer
{
    int32_t index = 0, clan = 0;
    Z_String name;
    uint32_t statistics[27] = {};
    uint32_t truce = 0, ally = 0;
    int32_t colour = 0, inGame = 0, computer = 0, observer = 0;
    Z_Vector start;
    int32_t hadBuilding = 0, hasBuilding = 0, hasUnit = 0, startValue = 0;
    uint32_t rice = 0, water = 0, riceLimit = 0, waterLimit = 0;
    PlayerIncome riceIncome[PLAYER_INCOME_SLOTS] = {};
    PlayerIncome waterIncome[PLAYER_INCOME_SLOTS] = {};
    uint32_t incomeWords[8] = {};
    uint32_t yin = 0, yang = 0, committed = 0;
    float fraction = 0.0f, cost = 0.0f;
    int32_t clanFactor = 0;
    Z_Vector home;
    uint32_t homeHuts = 0;
    float homeReach = 0.0f;
    Z_BitArray learned, researching;
    Z_Vector bookmarks[PLAYER_CAMERA_BOOKMARKS];
    // Extension: the reveal state and its time, the reserved word.
    int32_t revealState = 0;
    uint32_t revealSince = 0;
    int32_t reserved = 0;
    // Extension, after every player's reveal words (files since the mission
    // scripts set them): the technology level and the unit limit.
    int32_t techLevel = -1;
    uint32_t maxUnits = 0;
};
struct PlayersSection
{
    int32_t version = 0;
    int32_t localPlayer = 0;
    int32_t buildChecks = 1;
    std::vector<SavedPlayer> players;
    int32_t hasScores = 0;
    int32_t scores[SAVE_PLAYERS][SCORE_COUNTERS] = {};
    int32_t exact = 0;
    int32_t hasLimits = 0;
};
void WritePlayersSection(SaveGameWriter& out);
bool ReadPlayersSection(SaveGameReader& in, PlayersSection& out);
void WritePlayersExtension(SaveGameWriter& out);
bool ReadPlayersExtension(SaveGameReader& in, PlayersSection& out);
void ApplyPlayersSection(const PlayersSection& in);

// --- Section 19: turn state ----------------------------------------------------------------

struct TurnsSection
{
    TurnClockSavedState state;
};
void WriteTurnsSection(SaveGameWriter& out);
bool ReadTurnsSection(SaveGameReader& in, TurnsSection& out);
void ApplyTurnsSection(const TurnsSection& in);

// --- Section 12: peasants ------------------------------------------------------------------

struct PeasantsSection
{
    PeasantSavedState state;
    // The extension held the exact due times: no rescheduling at load.
    int32_t exact = 0;
};
void WritePeasantsSection(SaveGameWriter& out);
bool ReadPeasantsSection(SaveGameReader& in, PeasantsSection& out);
void WritePeasantsExtension(SaveGameWriter& out);
bool ReadPeasantsExtension(SaveGameReader& in, PeasantsSection& out);
void ApplyPeasantsSection(const PeasantsSection& in);

// --- Section 26: serpents ------------------------------------------------------------------

struct SerpentsSection
{
    int32_t version = 0;
    int32_t bound[SAVE_PLAYERS][3] = {};
    int32_t raisers[SAVE_PLAYERS] = {};
    std::vector<int32_t> raised;
    int32_t exact = 0;
    uint32_t stepTime = 0, raiseCount = 0;
};
void WriteSerpentsSection(SaveGameWriter& out);
bool ReadSerpentsSection(SaveGameReader& in, SerpentsSection& out);
void WriteSerpentsExtension(SaveGameWriter& out);
bool ReadSerpentsExtension(SaveGameReader& in, SerpentsSection& out);
void ApplySerpentsSection(const SerpentsSection& in);

// --- Section 7: buildings ------------------------------------------------------------------

// A training entry as the file holds it: the unit reference (replaced on
// reading), kind, handle, progress, hit points, stamina, reservation, war
// party, mount handle and the two group words.
struct SavedTrainingEntry
{
    int32_t words[11] = {};
};
struct SavedBuilding
{
    int32_t kind = 0, owner = 0, handle = 0, complete = 0;
    int32_t version = 0;
    SavedObjectBase base;
    int32_t state = 0;
    uint32_t stateTime = 0;
    int32_t buildProgress = 0, hitPoints = 0, towerPower = 0;
    float fireLevel = 0.0f;
    int32_t w[23] = {};  // words W1..W22 at their numbers
    uint32_t region = 0;
    BuildingStableSlot stables[BUILDING_STABLE_SLOTS];
    int32_t garrison = 0xFFFF;
    Z_Vector rally;
    int32_t invincible = 0;
    std::vector<SavedTrainingEntry> queue;
    SavedTrainingEntry current;
    int32_t hasCurrent = 0;
    int32_t trainee[2] = {-1, 0};
    int32_t hasTrainee = 0;
    int32_t hasAnimation = 0;
    int32_t animation = -1;
    uint32_t animationTime = 0;
    // Extension: the words the record does not carry.
    int32_t towerAttack[9] = {};
    int32_t slotOccupants[BUILDING_SLOT_COUNT] = {};
    uint32_t sparkTime = 0, sparkInterval = 0;
};
struct BuildingsSection
{
    uint32_t burningCursor = 0;
    uint32_t hutFlags[SAVE_PLAYERS][BUILDING_KIND_COUNT] = {};
    std::vector<SavedBuilding> buildings;
    std::vector<int32_t> playerLists[SAVE_PLAYERS];
    // Extension.
    int32_t exact = 0;
    std::vector<uint32_t> freeList;
    std::vector<std::vector<int32_t>> kindLists;  // player-major, BUILDING_KIND_COUNT per player
    // The kind switches (in the extension of newer files).
    int32_t hasSwitches = 0;
    int32_t kindDisabled[BUILDING_KIND_COUNT] = {};
    int32_t kindCanTrain[BUILDING_KIND_COUNT] = {};
    int32_t aiLimits[SAVE_PLAYERS][BUILDING_KIND_COUNT] = {};
};
void WriteBuildingsSection(SaveGameWriter& out);
bool ReadBuildingsSection(SaveGameReader& in, BuildingsSection& out);
void WriteBuildingsExtension(SaveGameWriter& out);
bool ReadBuildingsExtension(SaveGameReader& in, BuildingsSection& out);
void ApplyBuildingsSection(const BuildingsSection& in);

// --- Section 27: crypts --------------------------------------------------------------------

struct CryptsSection
{
    int32_t version = 0;
    int32_t cryps[SAVE_PLAYERS] = {};
    int32_t firstGiven[SAVE_PLAYERS] = {};
    uint32_t deathStamp[SAVE_PLAYERS] = {};
    int32_t units[SAVE_PLAYERS][3] = {};
    int32_t kept[SAVE_PLAYERS][3] = {};
    int32_t requested[3] = {};
    struct Tracked
    {
        int32_t handle;
        int32_t values[2];
    };
    std::vector<Tracked> ravens;
    std::vector<Tracked> storms;
    // Extension: every strike time of the storms, the candidates and counters.
    int32_t exact = 0;
    std::vector<std::vector<uint32_t>> stormStrikes;
    std::vector<int32_t> stormCandidates;
    uint32_t stepTime = 0, strikeCount = 0;
};
void WriteCryptsSection(SaveGameWriter& out);
bool ReadCryptsSection(SaveGameReader& in, CryptsSection& out);
void WriteCryptsExtension(SaveGameWriter& out);
bool ReadCryptsExtension(SaveGameReader& in, CryptsSection& out);
void ApplyCryptsSection(const CryptsSection& in);

// --- Section 28: keep and heroes -----------------------------------------------------------

struct KeepSection
{
    int32_t version = 0;
    int32_t keeps[SAVE_PLAYERS] = {};
    int32_t words[SAVE_PLAYERS][5] = {};
    int32_t slots[SAVE_PLAYERS][6][5] = {};
    int32_t exact = 0;
    uint32_t stepTime = 0;
};
void WriteKeepSection(SaveGameWriter& out);
bool ReadKeepSection(SaveGameReader& in, KeepSection& out);
void WriteKeepExtension(SaveGameWriter& out);
bool ReadKeepExtension(SaveGameReader& in, KeepSection& out);
void ApplyKeepSection(const KeepSection& in);

// --- Section 20: computer-player profiles --------------------------------------------------

struct AIProfilesSection
{
    int32_t loaded = 0;
    std::vector<AIPlayerProfile> profiles;
};
void WriteAIProfilesSection(SaveGameWriter& out);
bool ReadAIProfilesSection(SaveGameReader& in, AIProfilesSection& out);
void ApplyAIProfilesSection(const AIProfilesSection& in);

// --- Section 21: computer players ----------------------------------------------------------

struct SavedWarPartyMember
{
    int32_t handle = -1;  // -1 none
    int32_t used = 0, entry = -1, assignment = -1, wantsHorse = 0;
};
struct SavedWarParty
{
    int32_t player = -1;
    int32_t id = 0;
    int32_t words[7] = {};  // mission, state, five target words
    int32_t leader = -1;    // handle, -1 none
    AIWarPartyOutcome outcome;
    Z_Vector candidates[9];
    std::vector<Z_Vector> route;
    Z_Vector destination, lookAhead;
    int32_t routePlanned = 0;
    uint32_t block[36] = {};  // the party's later words, in declaration order
    int32_t memberCount = 0;
    SavedWarPartyMember members[32];
};
struct SavedAI
{
    std::vector<AIWarPartyOutcome> outcomes;
    float weights[12] = {};
    uint32_t timers[16] = {};
    int32_t planning[6] = {};
    int32_t planned[7] = {};
    EconomySavedRecord economy;
    SavedWarParty home;
    SavedWarParty parties[8];
    // Extension: the two attack-planning counters and the statistics.
    int32_t exact = 0;
    uint32_t attackCounter = 0;
    int32_t allOut = 0;
    int32_t statistics[20] = {};
    int32_t tallies[7] = {};
    // The regions' scores, the group order, the unit lists, the outcomes and
    // every war party's whole state, checked when read.
    std::vector<uint8_t> exactBytes;
    // Extension version 2: the economy planner's queued requests and planned
    // unit kinds, checked when read.
    int32_t hasCarried = 0;
    EconomyCarriedState carried;
};
struct AISection
{
    uint32_t rotation = 0, lastStepTime = 0, startTime = 0;
    std::vector<SavedAI> ais;
};
void WriteAISection(SaveGameWriter& out);
bool ReadAISection(SaveGameReader& in, AISection& out);
void WriteAIExtension(SaveGameWriter& out);
bool ReadAIExtension(SaveGameReader& in, AISection& out);
void ApplyAISection(const AISection& in);

// --- Section 16: mission scripts -----------------------------------------------------------

// The section's bytes as read and checked; the script host reads them again
// when the section is applied (loading the named plug-in).
struct ScriptsSection
{
    Z_String name;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> markers;  // offsets of the markers in bytes
    int32_t firstMarker = 0;
    // Extension: the real time the scripts' system countdowns are measured
    // from (that of the saving game's last turn).
    int32_t hasRealTime = 0;
    uint32_t realTime = 0;
};
// The longest script name a file may give.
constexpr uint32_t SAVE_MAX_SCRIPT_NAME = 64;
void WriteScriptsSection(SaveGameWriter& out);
bool ReadScriptsSection(SaveGameReader& in, ScriptsSection& out);
void WriteScriptsExtension(SaveGameWriter& out);
bool ReadScriptsExtension(SaveGameReader& in, ScriptsSection& out);
void ApplyScriptsSection(const ScriptsSection& in);

// --- Section 18: projectiles ---------------------------------------------------------------

// An object reference of the class-and-handle form.
struct SavedReference
{
    int32_t objectClass = -1;
    int32_t handle = -1;
};
struct SavedProjectile
{
    int32_t handle = 0, owner = 0;
    int32_t version = 0;
    int32_t kind = 0, source = 0xFFFF, sourceClass = -1;
    SavedObjectBase base;
    std::vector<SavedReference> hits;
    std::vector<uint32_t> words;
    // Extension: the target and the object it is stuck in.
    SavedReference target, stuckIn;
};
struct ProjectilesSection
{
    std::vector<SavedProjectile> projectiles;
    int32_t exact = 0;
    std::vector<uint16_t> freeOrder;
};
void WriteProjectilesSection(SaveGameWriter& out);
bool ReadProjectilesSection(SaveGameReader& in, ProjectilesSection& out);
void WriteProjectilesExtension(SaveGameWriter& out);
bool ReadProjectilesExtension(SaveGameReader& in, ProjectilesSection& out);
void ApplyProjectilesSection(const ProjectilesSection& in);
