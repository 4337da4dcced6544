// The game set-up record: the one global description of the next (or
// current) game: level, mission script, saved game to restore, name, password,
// options and the ten player slots. The command line, the front end, the
// lobby's pre-game records, the saved-game reader and the scripts write it
// field by field; the level start, the players, the computer players and the
// lockstep read it. A saved game stores it in its settings block.
#pragma once

#include <cstdint>

#include "Z_Network/NetAddress.h"
#include "z_standard/Z_String.h"

// Player slot states.
enum SlotState : uint32_t {
    SLOT_STATE_OPEN = 0,
    SLOT_STATE_COMPUTER = 1,
    SLOT_STATE_CLOSED = 2,
    SLOT_STATE_HUMAN = 3,
};

// Game types.
enum : int32_t {
    GAME_TYPE_NONE = -1,
    GAME_TYPE_SINGLE_PLAYER = 0,
    GAME_TYPE_HOST = 1,
    GAME_TYPE_JOIN = 2,
};

constexpr uint32_t GAME_SETUP_SLOTS = 10;

struct GameSetupSlot {
    uint32_t m_bUsed;            // the slot takes part
    uint32_t m_bReady;           // ready flag of the lobby
    Z_String m_Name;             // player name
    uint32_t m_EffectiveLevel;   // 2 at reset
    uint32_t m_RequestedLevel;   // 2 at reset
    uint32_t m_Clan;             // clan code 0, 2, 3 or 5
    uint32_t m_bClanWasRandom;
    uint16_t m_Team;             // 0 = none
    uint32_t m_bClanGroup;
    uint16_t m_Colour;           // colour index
    uint32_t m_SlotState;        // SlotState
    uint32_t m_AiProfileIndex;
    uint32_t m_AiProfileValue;
};

class GameSetup
{
public:
    GameSetup();

    // Empty names and paths, option defaults, loading texts -1, the seed from
    // the system tick count, single player, no host address, every slot reset
    // with its slot value 10.
    void Reset();
    // The option words' defaults (speed 4, army level 1, town level 0, ...).
    void ResetOptions();
    // One slot back to open and unused, both levels 2. Nothing for a slot
    // number outside 0..9.
    void ResetSlot(uint32_t slot);
    // Slots 0 to 7 whose state is human or computer.
    uint32_t CountPlayers() const;

    Z_String m_MapName;          // level file name (without folder)
    Z_String m_ScriptName;       // mission-script name; empty for none
    Z_String m_GameName;         // name of a network game
    uint32_t m_LateJoinFlag;     // host brings late players up to date (password set)
    Z_String m_Password;         // password of a network game
    Z_String m_SavedGamePath;    // saved game to restore at the next level start
    int32_t GameType;            // -1 none, 0 single player, 1 host, 2 join
    NetAddress m_HostAddress;    // address to join
    uint32_t m_bInternetGame;    // the multiplayer pages came from the internet browser
    int32_t m_MissionIndex;      // tutorial mission chosen in the front end; -1 at reset
    uint32_t m_FreshStart;       // 1 unless a saved game was restored
    uint32_t m_LobbyOption;      // a lobby check box
    int32_t m_LoadingText1;      // first text id of the loading screen; -1: the logo screen
    int32_t m_LoadingText2;      // second text id of the loading screen
    uint32_t m_SyncedPlayers;    // players that entered the turn stream
    uint32_t m_PlayerCount;      // CountPlayers at level start
    uint32_t m_PlaceLevelObjects;  // 1: the level's own units and buildings are created
    uint32_t m_GameSeed;         // seed of every random stream at level start
    uint32_t m_StartNetTurn;     // net turn at which the game starts; 0 until started
    uint32_t m_StartMode;        // option 0xC0: how players start and lose
    uint16_t m_OptionC4;         // option 0xC4: carried, not read by the shell
    uint16_t m_TimeLimit;        // option 0xC6: units of 10 minutes of game time, 0 none
    uint16_t m_ArmyLevel;        // option 0xC8: starting army level 0..3
    uint16_t m_TownLevel;        // option 0xCA: starting town level
    uint16_t m_StartResources;   // option 0xCC
    uint16_t m_OptionCE;         // option 0xCE: read by the wild-horse spawner
    uint16_t m_OptionD0;         // option 0xD0: read by the peasant manager
    uint16_t m_RiceWatering;     // option 0xD2: rice watering on when non-zero
    uint16_t m_OptionD4;         // option 0xD4: carried, not read by the shell
    uint32_t m_GameSpeed;        // option 0xD8: speed index at the start of a game
    uint32_t m_SlotLevels;       // option 0xDC: per-slot levels on
    uint32_t m_TeamStarts;       // option 0xE0: team start positions
    uint32_t m_ChatSound;        // option 0xE4: sound on incoming chat
    uint32_t m_SlotValue[GAME_SETUP_SLOTS];
    GameSetupSlot m_Slots[GAME_SETUP_SLOTS];
};

extern GameSetup gGameSetup;
