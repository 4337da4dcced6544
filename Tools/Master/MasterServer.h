// The list server of our matchmaking service ("otmaster"): it keeps the
// heartbeats of hosted games (UDP), checks each host with a status query
// carrying a "\secure\" challenge that only a holder of the game's key can
// answer, and gives list clients (TCP), once they have answered their own
// challenge, the 6-byte records (address, query port) of the checked hosts
// of their game, ending in "\final\". The game keys come from its settings
// file; none is built in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/PlatSocket.h"

struct MasterServerConfig
{
    std::string address;                          // "Address": empty = every local address
    uint16_t listPort = 28900;                    // "ListPort" (0: the system chooses)
    uint16_t heartbeatPort = 27900;               // "HeartbeatPort" (0: the system chooses)
    uint32_t hostTimeoutMs = 360000;              // "HostTimeout": a host without heartbeat is dropped
    std::map<std::string, std::string> gameKeys;  // section "Games": name = key

    // Reads the settings file: section "Master" and section "Games". False
    // with a message when the file cannot be read or names no game.
    bool Load(const std::string& path, std::string& error);
};

// Bounds of what the outside can make the server hold. A heartbeat costs
// nothing until its host answers the secure probe: an address that has not
// is kept MASTER_PROBE_TIMEOUT_MS at most, probed at most once every
// MASTER_PROBE_INTERVAL_MS, and at most MASTER_MAX_UNVALIDATED of them are
// kept (a new one pushes out the oldest), so a flood of heartbeats from
// addresses that never answer neither fills the table nor keeps a real host
// from being probed. Only a validated host keeps status keys, at most
// MASTER_HOST_KEY_BYTES of them (keys and values bounded too). Past
// MASTER_MAX_CLIENTS list connections a new one is still accepted and the
// oldest that has not made its request is closed.
constexpr size_t MASTER_MAX_HOSTS = 4096;
constexpr size_t MASTER_MAX_UNVALIDATED = 256;
constexpr uint32_t MASTER_PROBE_TIMEOUT_MS = 15000;
constexpr uint32_t MASTER_PROBE_INTERVAL_MS = 2000;
constexpr size_t MASTER_HOST_KEY_BYTES = 4096;
constexpr size_t MASTER_KEY_CHARS = 64;
constexpr size_t MASTER_VALUE_CHARS = 256;
constexpr size_t MASTER_MAX_CLIENTS = 64;
constexpr size_t MASTER_CLIENT_INPUT = 1024;
constexpr uint32_t MASTER_CLIENT_TIMEOUT_MS = 10000;
constexpr uint32_t MASTER_DATAGRAMS_PER_STEP = 64;

class MasterServer
{
public:
    struct Host
    {
        uint8_t ip[4] = {};
        uint16_t queryPort = 0;
        std::string game;
        uint32_t lastHeartbeat = 0;
        bool validated = false;
        uint32_t pendingSince = 0;  // when it was last heard without being validated
        uint32_t lastProbe = 0;
        bool probed = false;
        std::string challenge;
        std::map<std::string, std::string> keys;  // the last validated status answer
    };

    ~MasterServer() { Stop(); }
    bool Start(const MasterServerConfig& config, std::string& error);
    // One round: waits up to waitMs for traffic, then handles it.
    void Step(int waitMs);
    void Stop();

    uint16_t GetListPort() const { return m_ListPort; }
    uint16_t GetHeartbeatPort() const { return m_HeartbeatPort; }
    const std::vector<Host>& GetHosts() const { return m_Hosts; }
    size_t GetClientCount() const { return m_Clients.size(); }
    // Every event as one line ("heartbeat 127.0.0.1:7174 orvanetessel").
    void SetLog(std::function<void(const std::string&)> log) { m_Log = std::move(log); }

    // One datagram as if received from the address (fuzzing, tests).
    void TakeDatagram(const char* data, size_t size, const uint8_t ip[4], uint16_t port);

private:
    struct Client
    {
        PlatSocketHandle socket = PLAT_INVALID_SOCKET;
        uint8_t ip[4] = {};
        std::string challenge;
        std::string input;
        std::string output;
        uint32_t since = 0;
        bool answered = false;
    };
    void Say(const std::string& line);
    void ProbeHost(Host& host);
    void ServeClients();
    bool HandleRequest(Client& client);

    MasterServerConfig m_Config;
    PlatSocketHandle m_Udp = PLAT_INVALID_SOCKET;
    PlatSocketHandle m_Listen = PLAT_INVALID_SOCKET;
    uint16_t m_ListPort = 0;
    uint16_t m_HeartbeatPort = 0;
    std::vector<Host> m_Hosts;
    std::vector<Client> m_Clients;
    std::function<void(const std::string&)> m_Log;
};
