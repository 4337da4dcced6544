// The lockstep command layer: the 256-byte buffer of the local player's
// command records for the current net turn, the builders that the interface
// calls for every action that changes the game, and the executor tables that
// the turn-packet parser dispatches to.
//
// Record form (buffer, turn packet and wire alike): little-endian and packed;
// a u16 id word (bits 0-14 the command id, bit 15 the queue flag, set only by
// the builders of ids 6 and 9) followed by a body of the id's fixed size. A
// record does not carry its length: the id says it.
//
// Builders write nothing before the net game manager is in its in-game
// command mode, nor when their own precondition fails. A record that does not
// fit the space left first sends the buffer as a turn packet of its own
// (NetGameManager::SendTurn), which empties it. Builders take object handles
// (and, where the record holds an object's position, that position) from the
// caller; NO_OBJECT_HANDLE stands for a missing or dead object.
//
// Executors run on every machine while a net turn is processed, with
// GetSender() naming the player whose packet is parsed. The subsystems that
// own the effects install them (SetExecutor); an id without an installed
// executor is accepted and does nothing.
#pragma once

#include <cstdint>

#include "Game/LockstepOutbox.h"

#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_String.h"

constexpr uint32_t NET_COMMAND_BUFFER_SIZE = 256;
// What one turn packet's records may take: the session's turn data (256 bytes
// with the session defaults) less the packet's header and checksum (22). A
// record that does not fit what is left sends the buffer first.
constexpr uint32_t NET_COMMAND_RECORD_SPACE = NET_COMMAND_BUFFER_SIZE - 22;
constexpr uint16_t NETCMD_QUEUE_FLAG = 0x8000;

// In-game command ids.
enum NetCommandType : uint16_t {
    NETCMD_SELECT_UNIT = 0,
    NETCMD_DESELECT_UNIT = 1,
    NETCMD_DESELECT_ALL_UNITS = 2,
    NETCMD_SELECT_BUILDING = 3,
    NETCMD_DESELECT_BUILDING = 4,
    NETCMD_DESTROY_BUILDING = 5,
    NETCMD_PLACE_BUILDING = 6,
    NETCMD_TARGET_STATIC_OBJECT = 7,
    NETCMD_WATER_RICE = 8,
    NETCMD_DISMOUNT = 9,
    NETCMD_ENTER_BUILDING = 10,
    NETCMD_GUARD_OBJECT = 11,
    NETCMD_GUARD_POSITION = 12,
    NETCMD_STOP = 13,
    NETCMD_STOP_AND_SCAN = 14,
    NETCMD_USE_ABILITY_ON = 15,
    NETCMD_START_TECHNIQUE = 16,
    NETCMD_TOGGLE_ABILITY = 17,
    NETCMD_REPAIR = 18,
    NETCMD_CANCEL_TRAINING = 19,
    NETCMD_CANCEL_TECHNIQUE = 20,
    NETCMD_SET_GROUP = 21,
    NETCMD_ADD_TO_GROUP = 22,
    NETCMD_SELECT_GROUP = 23,
    NETCMD_EJECT_WATCHTOWER = 24,
    NETCMD_TOGGLE_DESIGNATED = 25,
    NETCMD_START_HERO = 26,
    NETCMD_SUMMON_CRYPT_UNIT = 27,
    NETCMD_KEEP_UNIT = 28,
    NETCMD_BUY_POINT = 29,
    NETCMD_BUILDING_POWER = 30,
    NETCMD_LAUNCH_AT = 31,
    NETCMD_TOWER_POWER = 32,
    NETCMD_UNUSED_33 = 33,
    NETCMD_UNDOCK = 34,
    NETCMD_CAST_ABILITY = 35,
    NETCMD_MOVE = 36,
    NETCMD_TARGET_UNIT = 37,
    NETCMD_TARGET_BUILDING = 38,
    NETCMD_TARGET_WORLD_OBJECT = 39,
    NETCMD_GATHER_WATER_AT = 40,
    NETCMD_ATTACK_WORLD_OBJECT = 41,
    NETCMD_ATTACK_STATIC_OBJECT = 42,
    NETCMD_ATTACK_POSITION = 43,
    NETCMD_HOLD = 44,
    NETCMD_LOOK_HERE = 45,
    NETCMD_FIGHT_HERE = 46,
    NETCMD_IN_GAME_COUNT = 47,
};

// Pre-game (lobby) record ids: 0..27.
enum LobbyCommandType : uint16_t {
    LOBBYCMD_CHAT = 0,
    LOBBYCMD_SLOT_NAME = 1,
    LOBBYCMD_SLOT_LEVEL = 2,
    LOBBYCMD_SLOT_CLAN = 3,
    LOBBYCMD_MAP = 4,
    LOBBYCMD_START_GAME = 5,
    LOBBYCMD_SLOT_READY = 6,
    LOBBYCMD_SLOT_TEAM = 7,
    LOBBYCMD_SLOT_CLAN_GROUP = 8,
    LOBBYCMD_SLOT_COLOUR = 9,
    LOBBYCMD_OPTION_C0 = 10,
    LOBBYCMD_GAME_NAME = 11,
    LOBBYCMD_OPTION_C4 = 12,
    LOBBYCMD_OPTION_C6 = 13,
    LOBBYCMD_OPTION_C8 = 14,
    LOBBYCMD_OPTION_CA = 15,
    LOBBYCMD_START_RESOURCES = 16,
    LOBBYCMD_OPTION_CE = 17,
    LOBBYCMD_OPTION_D0 = 18,
    LOBBYCMD_RICE_WATERING = 19,
    LOBBYCMD_OPTION_D4 = 20,
    LOBBYCMD_SLOT_LEVELS = 21,
    LOBBYCMD_TEAM_STARTS = 22,
    LOBBYCMD_GAME_SPEED = 23,
    LOBBYCMD_SLOT_STATE = 24,
    LOBBYCMD_PLAYER_SYNCED = 25,
    LOBBYCMD_SLOT_AI_PROFILE = 26,
    LOBBYCMD_KICK = 27,
};
constexpr uint16_t LOBBYCMD_COUNT = 28;

// Out-of-band session messages: the first u16 word of a message.
enum NetMessageType : uint16_t {
    NETMSG_PING = 0,
    NETMSG_PING_ANSWER = 1,
    NETMSG_CHAT = 2,
    NETMSG_PASSWORD_REQUEST = 3,
    NETMSG_PASSWORD = 4,
    NETMSG_MAP_FILE = 5,
};

// Longest texts, in characters without the terminator.
constexpr uint32_t LOBBY_CHAT_MAX = 99;
constexpr uint32_t LOBBY_SLOT_NAME_MAX = 19;
constexpr uint32_t LOBBY_MAP_NAME_MAX = 39;
// The largest map file players send each other, in bytes.
constexpr uint32_t LOBBY_MAP_FILE_MAX = 32u << 20;
constexpr uint32_t LOBBY_GAME_NAME_MAX = 39;
constexpr uint32_t LOBBY_AI_PROFILE_NAME_MAX = 39;
constexpr uint32_t NET_CHAT_MAX = 100;

// Modifier word bits.
enum : uint16_t {
    NETKEY_LCTRL = 0x01,
    NETKEY_RCTRL = 0x02,
    NETKEY_LSHIFT = 0x04,
    NETKEY_RSHIFT = 0x08,
    NETKEY_LALT = 0x10,
    NETKEY_RALT = 0x20,
    NETKEY_CTRL_MASK = 0x03,
    NETKEY_SHIFT_MASK = 0x0C,
    NETKEY_ALT_MASK = 0x30,
};

// Fixed record size (id word included) of an in-game id; 0 for id 33 and ids
// past 46.
uint32_t NetCommandSize(uint32_t id);
// Fixed record size of a pre-game id; 0 for the variable-length ids (0, 1, 4,
// 11, 26) and ids past 27.
uint32_t LobbyCommandSize(uint32_t id);
// For the variable-length pre-game ids: the bytes that must be left before
// the executor runs and the longest record it may be given; false otherwise.
bool LobbyCommandVariableLimits(uint32_t id, uint32_t* minimum, uint32_t* maximum);

class NetCommandBuffer;

// An in-game executor: the record (id word first), its fixed size and the
// queue flag (passed only for ids 6, 9 and 18, else 0). Non-zero when the
// record was acceptable.
typedef int32_t (*NetCommandExecutor)(NetCommandBuffer& buffer, const uint8_t* record, uint32_t size,
                                      uint32_t queueFlag);
// A pre-game executor: fixed records get their size and return non-zero when
// acceptable; variable records get the longest length they may read and
// return the bytes consumed (0: malformed).
typedef uint32_t (*LobbyCommandExecutor)(NetCommandBuffer& buffer, const uint8_t* record, uint32_t size);

class NetCommandBuffer : public LockstepOutbox
{
public:
    NetCommandBuffer();
    ~NetCommandBuffer();
    NetCommandBuffer(const NetCommandBuffer&) = delete;
    NetCommandBuffer& operator=(const NetCommandBuffer&) = delete;

    // Empties the buffer (the net game manager, after every sent packet).
    void Reset();
    int32_t GetSender() const { return m_Sender; }
    void SetSender(int32_t sender) { m_Sender = sender; }
    // The records written so far and their size.
    const uint8_t* GetData(uint32_t* size) const;
    uint32_t GetWriteOffset() const { return m_WriteOffset; }
    uint32_t GetSpaceLeft() const { return m_SpaceLeft; }
    uint16_t NextPingSequence() { return m_PingSequence++; }

    // Executor tables. Installing null removes an executor.
    static void SetExecutor(uint32_t id, NetCommandExecutor executor);
    static NetCommandExecutor GetExecutor(uint32_t id);
    static void SetLobbyExecutor(uint32_t id, LobbyCommandExecutor executor);
    static LobbyCommandExecutor GetLobbyExecutor(uint32_t id);
    static void ClearExecutors();
    // Runs the in-game record at the head of `left` bytes with the current
    // sender, as a turn packet's records run: *size is set to the record's
    // fixed size. 0 when the record is malformed (an id without a record
    // form, fewer bytes left than its size) or its executor refuses it.
    static int32_t ExecuteInGameRecord(const uint8_t* record, uint32_t left, uint32_t* size);

    // --- Builders (one per in-game id that has one) ---------------------------
    void SendSelectUnit(uint16_t unit);
    void SendDeselectUnit(uint16_t unit);
    void SendDeselectAllUnits();
    void SendSelectBuilding(uint16_t building);
    void SendDeselectBuilding();
    void SendDestroyBuilding(uint16_t building, uint32_t cancel);
    // The footprint is the position's x and y minus and plus the half extents.
    void SendPlaceBuilding(uint16_t kind, float x, float y, float z, const Z_Quaternion& orientation, float halfWidth,
                           float halfDepth, int32_t queue, uint16_t keys);
    void SendDismount(int32_t queue);
    // category: 0 unit, 1 building.
    void SendGuardObject(uint16_t keys, uint16_t object, uint16_t category);
    void SendGuardPosition(uint16_t keys, float x, float y);
    void SendStop();
    void SendStopAndScan();
    void SendStartTechnique(uint16_t technique, uint16_t building);
    void SendToggleAbility(uint16_t unit);
    void SendCancelTraining(uint16_t value, uint16_t building);
    void SendCancelTechnique(uint16_t value, uint16_t building);
    void SendSetGroup(uint16_t group);
    void SendAddToGroup(uint16_t group);
    void SendSelectGroup(uint16_t group);
    void SendEjectWatchtower(uint16_t building);
    void SendToggleDesignated(uint16_t building);
    // Nothing when the slot is -1 or there is no keep.
    void SendStartHero(int32_t slot, uint16_t keep) override;
    void SendSummonCryptUnit(uint16_t kind) override;
    void SendKeepUnit() override;
    // The caller checks the price in rice first.
    void SendBuyPoint();
    void SendBuildingPower(uint16_t building) override;
    void SendLaunchAt(uint16_t building, float x, float y) override;
    void SendTowerPower(uint16_t building);
    void SendUndock(uint16_t slot);
    // type: 0 unit, 1 world object, 2 building, 3 point. Only the handle of
    // the type is written (the others 0xFFFF); x and y only for a point.
    // Nothing when the caster is missing.
    void SendCastAbility(uint16_t caster, uint16_t unit, uint32_t type, uint16_t building, uint16_t worldObject,
                         float x, float y);
    // Nothing when x or y is exactly 0.0 or not a number.
    void SendMove(uint16_t keys, float x, float y);
    // x and y: the target unit's position.
    void SendTargetUnit(uint16_t keys, uint16_t unit, float x, float y);
    // x and y: the click; repair: the interface's repair action is armed.
    void SendTargetBuilding(uint16_t keys, uint16_t building, float x, float y, uint16_t repair);
    // x and y: the object's position; water: the watering action is armed.
    void SendTargetWorldObject(uint16_t keys, uint16_t object, float x, float y, uint16_t water);
    void SendGatherWaterAt(uint16_t keys, uint16_t waterBody, float x, float y);
    void SendAttackWorldObject(uint16_t keys, uint16_t object, float x, float y);
    void SendAttackStaticObject(uint16_t keys, uint16_t object, float x, float y);
    void SendAttackPosition(uint16_t keys, float x, float y);
    void SendHold();
    // Minimap positions, 0..1.
    void SendLookHere(float x, float y);
    void SendFightHere(float x, float y);

    // --- Pre-game builders: they write whatever the command mode is --------
    // Nothing for an empty text; texts are cut to their longest.
    void SendLobbyChat(const Z_String& text);
    void SendSlotName(const Z_String& name, uint16_t slot);
    void SendSlotLevel(uint16_t level, uint16_t slot);
    void SendSlotClan(uint16_t clan, uint16_t slot, uint32_t random);
    // The clan list's random choice: 0-3 drawn from gRand, as clan 0, 3, 2, 5.
    static uint16_t DrawRandomClan();
    // The map's size is that of the file "Levels\<name>" under the start-up
    // directory (0 when there is none).
    void SendMap(const Z_String& name);
    // Host: the session stops answering searches and taking players; the
    // game starts 10 net turns after the sent net turn with a fresh seed.
    void SendStartGame();
    void SendSlotReady(uint32_t ready, uint16_t slot);
    void SendSlotTeam(uint16_t team, uint16_t slot);
    void SendSlotClanGroup(uint32_t value, uint16_t slot);
    void SendSlotColour(uint16_t colour, uint16_t slot);
    // Also stores the value in the local game set-up.
    void SendOptionC0(uint16_t value);
    void SendGameName(const Z_String& name);
    void SendOptionC4(uint16_t value);
    void SendOptionC6(uint16_t value);
    void SendOptionC8(uint16_t value);
    void SendOptionCA(uint16_t value);
    void SendStartResources(uint16_t value);
    void SendOptionCE(uint16_t value);
    void SendOptionD0(uint16_t value);
    void SendRiceWatering(uint16_t value);
    void SendOptionD4(uint16_t value);
    void SendSlotLevels(uint32_t on);
    void SendTeamStarts(uint32_t on);
    void SendGameSpeed(uint16_t speed);
    void SendSlotState(uint16_t state, uint16_t slot);
    void SendPlayerSynced(uint16_t player);
    // traits: the eleven personality traits of the computer player's profile.
    void SendSlotAiProfile(uint16_t slot, const Z_String& name, const float* traits, uint32_t value);
    void SendKick(uint16_t player);

    // --- Session messages ---------------------------------------------------
    // The latency probe; true when sent (the ping is then registered).
    bool SendPing(uint16_t player);
    void SendPingAnswer(uint16_t player, uint16_t sequence);
    void SendChatToAll(const Z_String& text);
    void SendChatToTeam(const Z_String& text);
    void SendChatToPlayer(const Z_String& text, uint32_t player);
    void SendChatToName(const Z_String& text, const Z_String& name);
    void SendPasswordRequest(uint16_t player);
    void SendPassword(const Z_String& text);

    // Appends a record assembled by a caller (the pre-game builders, the
    // harness's scripted records): flushes first when it does not fit. False
    // for an empty record or one longer than the buffer.
    bool AppendRecord(const uint8_t* record, uint32_t size);

private:
    void SendLobbyValue16(uint16_t id, uint16_t value);
    void SendLobbyValue32(uint16_t id, uint32_t value);
    void SendSlotValue16(uint16_t id, uint16_t slot, uint16_t value);
    void SendSlotValue32(uint16_t id, uint16_t slot, uint32_t value);
    void SendLobbyText(uint16_t id, const uint8_t* head, uint32_t headSize, const Z_String& text, uint32_t maxChars);
    void SendChatMessage(const Z_String& text, uint32_t recipients, uint32_t player);
    // Builder steps 1 and 3: false when in-game records are not accepted;
    // otherwise room for size bytes is made and the write position returned.
    uint8_t* BeginInGame(uint32_t size);
    void Commit(uint32_t size);

    int32_t m_Sender;
    uint32_t m_WriteOffset;
    uint32_t m_SpaceLeft;
    uint8_t* m_Data;
    uint16_t m_PingSequence;
};

extern NetCommandBuffer gNetCommandBuffer;

// Set at every level start: the game's command executors may run.
extern int32_t gCommandExecutorsEnabled;
