// The list client of the matchmaking service: proves itself to the list
// server by answering its "\secure\" challenge with the game key, receives
// the hosted games as 6-byte records (address, query port; network order)
// ending in "\final\", then asks each listed game for its keys with a UDP
// status query through a few parallel query slots, reporting each answer to
// its owner. Nothing blocks: the owner calls Process once per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/PlatSocket.h"

// One listed game and the keys of its answer.
class ListedServer
{
public:
    ListedServer(const uint8_t ip[4], uint16_t queryPort);
    // "hostaddr" gives the dotted address; else the key's value or the default.
    std::string GetText(const std::string& key, const std::string& fallback) const;
    // "ping" gives the ping; else the key's value read as a decimal number, or
    // the default.
    long GetInt(const std::string& key, long fallback) const;
    std::string GetAddressText() const;
    uint16_t GetQueryPort() const { return m_QueryPort; }
    uint16_t GetPing() const { return m_Ping; }
    const uint8_t* GetAddress() const { return m_Ip; }
    size_t GetKeyCount() const { return m_Keys.size(); }
    // Adds the pairs of an answer (keys "queryid" and "final" skipped); false
    // when the text holds "\final\".
    bool AddAnswer(std::string_view answer);

private:
    friend class MasterServerList;
    struct NoCase
    {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    uint8_t m_Ip[4];
    uint16_t m_QueryPort;
    uint16_t m_Ping = 9999;
    int m_Kind = 5;
    std::map<std::string, std::string, NoCase> m_Keys;
};

class MasterServerList;
// Events: 1 state changed (read GetState), 2 a server answered (with the
// server and the progress in percent).
typedef void (*ServerListCallback)(MasterServerList* list, int event, int user, ListedServer* server, int progress);

// Result codes.
enum : int {
    SERVER_LIST_OK = 0,
    SERVER_LIST_NO_SOCKET = 1,
    SERVER_LIST_NO_HOST = 2,
    SERVER_LIST_NETWORK = 3,
    SERVER_LIST_BUSY = 4,
    SERVER_LIST_NO_LIST = 5,
};
// States.
enum : int {
    SERVER_LIST_IDLE = 0,
    SERVER_LIST_RECEIVING = 1,
    SERVER_LIST_QUERYING = 3,
};
// Bounds of one pass: servers a list may name, keys one answer may add.
constexpr size_t SERVER_LIST_MAX_SERVERS = 1024;
constexpr size_t SERVER_LIST_MAX_KEYS = 96;
constexpr uint32_t SERVER_LIST_BUFFER = 2048;
constexpr uint32_t SERVER_LIST_QUERY_TIMEOUT_MS = 3000;
// A list server that neither connects nor challenges within this time fails
// the pass.
constexpr uint32_t SERVER_LIST_CONNECT_TIMEOUT_MS = 10000;

class MasterServerList
{
public:
    static MasterServerList* Create(const char* gameName, const char* queryGameName, const char* gameKey, int slotCount,
                                    ServerListCallback callback, int user);
    ~MasterServerList();
    // Starts a pass; with async 0 steps it to its end (10 ms sleeps).
    int Refresh(int async);
    // One step of the current state.
    int Process();
    void Halt();
    // 4 while a pass runs; else forgets every server.
    int Reset();
    int GetState() const { return m_State; }
    size_t GetServerCount() const { return m_Servers.size(); }
    ListedServer* GetServer(size_t i) { return i < m_Servers.size() ? &m_Servers[i] : nullptr; }
    int GetSlotCount() const { return static_cast<int>(m_Slots.size()); }

    // The list transfer's parsing of received bytes (also fed by fuzzing):
    // appends what fits behind the held bytes; returns true when the list has
    // ended ("\final\" or abort).
    bool TakeListBytes(const uint8_t* data, size_t size);

private:
    MasterServerList() = default;
    struct QuerySlot
    {
        PlatSocketHandle socket = PLAT_INVALID_SOCKET;
        int server = -1;
        uint32_t sentAt = 0;
        uint8_t ip[4] = {};
        uint16_t port = 0;
    };
    void SetState(int state);
    int ProcessList();
    int FailList(int result);
    int ProcessQueries();
    void CloseList();
    void CloseSlots();

    int m_State = SERVER_LIST_IDLE;
    std::vector<ListedServer> m_Servers;
    std::vector<QuerySlot> m_Slots;
    int m_SlotCount = 0;
    std::string m_GameName;
    std::string m_GameKey;
    std::string m_QueryGameName;
    PlatSocketHandle m_ListSocket = PLAT_INVALID_SOCKET;
    int m_Phase = 0;  // receiving: 0 connecting, 1 waiting for the challenge, 2 list records
    uint32_t m_PhaseStart = 0;
    int m_ListKind = 5;
    size_t m_KnownCount = 0;
    size_t m_NextIndex = 0;
    int m_Abort = 0;
    ServerListCallback m_Callback = nullptr;
    int m_User = 0;
    uint8_t m_Held[SERVER_LIST_BUFFER];
    uint32_t m_HeldCount = 0;
};
