// The data behind the game browser: the games found on the local network or
// through the list server, gathered as entries in an incoming list, placed
// into rows sorted by host address at each refresh, coloured by fullness, and
// the round-trip times measured for Internet games (a ping queue served round
// robin and a running average per host).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "Z_Network/NetAddress.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_String.h"

class ListedServer;

// Indexes of GameListEntry::settings.
enum GameListSetting : int32_t {
    GAME_SETTING_MATCH_TYPE,
    GAME_SETTING_ARMY_SIZE,
    GAME_SETTING_TOWN_SIZE,
    GAME_SETTING_RESOURCES,
    GAME_SETTING_HORSES,
    GAME_SETTING_PEASANT_CAP,
    GAME_SETTING_RICE_REGROW,
    GAME_SETTING_TIME_LIMIT,
    GAME_SETTING_YIN_YANG,
    GAME_SETTING_GAME_SPEED,
    GAME_SETTING_COUNT,
};

struct GameListEntry
{
    Z_String address;  // dotted IPv4 text
    int32_t queryPort = 0;
    int32_t passwordProtected = 0;
    int32_t taken = 0;
    Z_String name;
    Z_String players;  // "%d / %d"
    Z_String mapFile;
    Z_String mapName;
    Z_String version;
    int32_t settings[GAME_SETTING_COUNT];
    Z_Color rowColour;

    GameListEntry() { Reset(); }
    // Empty texts, zero numbers, the first nine settings -1, game speed 4,
    // white row.
    void Reset();
};

// The capacities of the lists.
constexpr uint32_t GAME_LIST_CAPACITY = 50;
// The game port every listed game is joined and pinged at.
constexpr uint16_t GAME_LIST_GAME_PORT = 7175;

class GameList
{
public:
    // A game found on the local network: its address and the host's settings
    // string (fields split at the character 30). A settings string whose flag
    // is 0 (hosted for direct-address play) is not listed; false then, and
    // for a string without its fields.
    static bool ReadLanEntry(const Z_String& address, uint16_t port, const Z_String& settings);
    static bool ParseSettingsString(const Z_String& settings, GameListEntry& entry);
    // A game that answered the server list's query.
    static void ReadServerEntry(const ListedServer& server);
    // The row colour of a "n / m" players text: white with two or more places
    // left, yellow with one, red when full.
    static Z_Color FullnessColour(const Z_String& players);

    // Moves the incoming entries into the displayed list, sorted by address
    // (case-insensitive; ties keep their order), then empties the incoming
    // list and queues the displayed games for pings.
    static void PlaceIncoming();
    static uint32_t GetIncomingCount();
    static void ClearIncoming();
    static uint32_t GetDisplayedCount();
    // Copies the entry of a row; false for an index outside the list.
    static bool GetDisplayedEntry(int32_t index, GameListEntry& out);
    static void ClearDisplayed();

    // The ping queue and records.
    static bool NextPingAddress(NetAddress& address);
    // The average round trip to the host in seconds after the answer; the
    // count of answers so far.
    static uint32_t OnPingResult(const NetAddress& address, float seconds, float* average);
    // The ping column text of a displayed row: " " until a host's second
    // answer, then the average in hundredths of a second ("%5.0f").
    static Z_String PingText(const Z_String& address);
    static void ClearPings();

private:
    friend class GameBrowser;
    static void Append(const GameListEntry& entry);
};
