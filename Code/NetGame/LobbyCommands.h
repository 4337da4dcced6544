// The pre-game records: before a multiplayer game starts, every machine of
// the lobby keeps one shared game set-up (map, name, options, eight player
// slots) identical by executing the same records in the same net turn. Most
// records change one field of the set-up, have the lobby redraw it and, on
// the host, refresh the settings string and the server-list report. The
// start-game record fixes the start net turn and the seed and loads the level
// on every machine at once.
//
// Who may send what: records that change the game (map, name, options, slot
// states, computer players, synchronisation, kicks, the start) count only
// from the session's host; slot records count only from the host or from the
// player whose slot it is; chat from anyone. A record that fails this check
// executes nothing and is logged, on every machine alike, and the parse goes
// on. A record with a slot outside 0..7, a level above 4 or an unknown clan
// is malformed: its sender is dropped.
//
// Setting records that arrive after the start are consumed and change
// nothing; a kick still counts.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

// Installs the executors of every pre-game record (the net game manager does
// this when it opens a session).
void InstallLobbyExecutors();

// The colour itself when no used slot of 0-7 other than the slot has it;
// otherwise the lowest colour that no used slot other than the slot has.
uint16_t FindFreeSlotValue(uint16_t colour, uint16_t slot);
// The local player announces its own slot (name, level, clan, colour, team 0,
// ready as the host room says) from the profile named like the lobby's
// player: the host with its slot's state first and the profile's chat sound,
// a joining client with a random clan drawn when its profile asks for one.
void AnnounceOwnSlot(uint16_t player, bool host);
// The system chat line that a slot's player was removed.
void AnnounceKick(uint16_t slot);

// Handles a received session message of the command buffer's sender.
void HandleSessionMessage(const uint8_t* data, uint32_t length);

// Records refused for their sender since the program started.
uint32_t GetRefusedLobbyRecords();

// A text of the front end's table (empty when there is none).
Z_String LobbyText(uint32_t id);
// Where a map of that name lies: the Levels folder of the start-up folder.
Z_String LobbyMapPath(const Z_String& name);
