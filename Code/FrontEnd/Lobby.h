// The lobby as the shell and the network call it: the local player's name,
// its pages, and what the lobby pages are told while players set up a
// multiplayer game (chat lines, slots and options to redraw, the map, the
// start refused, latency figures).
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

class Lobby
{
public:
    static void SetPlayerName(const Z_String& name);
    static void GetPlayerName(Z_String& out);
    // Builds the lobby pages.
    static void Enter();

    // A chat line; sender -1 is the system's own line.
    static void OnChatMessage(int32_t sender, const Z_String& text);
    // A slot or an option (its pre-game record id) to redraw.
    static void RefreshPlayerSlot(int32_t slot);
    static void RefreshOption(uint32_t recordId);
    // The start was refused (kind 1: a player is not ready or the teams do
    // not allow it).
    static void ShowCannotStart(int32_t kind);
    // A value of a slot's row changed (kind 0: round-trip time in ms; kind 2:
    // the slot became a computer player).
    static void OnSettingChanged(int32_t slot, int32_t value, int32_t kind);
    // The host room's flag: the local player hosts the staging room.
    static int32_t IsHostRoom();
    static void SetHostRoom(int32_t on);
    // A staging room is open (the latency display and the probes run).
    static bool HasStagingRoom();
    static void SetStagingRoom(bool open);
    static void OnMapChanged();
    static void SetMapPresent(int32_t present);
    static void OnFirstPlayerSynced();
    static void OnLocalPlayerJoined(int32_t player);

    // What the lobby was told (tests and the lobby tool).
    static uint32_t GetChatCount();
    static const Z_String& GetChatLine(uint32_t i);
    static int32_t GetChatSender(uint32_t i);
    static uint32_t GetCannotStartCount();
    static uint32_t GetSlotRefreshCount(int32_t slot);
    static int32_t GetLastSetting(int32_t slot, int32_t kind);
    static int32_t GetMapPresent();
    // Forgets what it was told.
    static void ResetRecords();
};
