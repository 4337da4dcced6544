// Where the matchmaking services are: the list server (its host, its list and
// heartbeat ports), the game key that answers its challenges, the version
// check service and the target of the local-network game search. All come
// from the "Internet" section of the settings file; an empty host turns its
// service off, and nothing here has a built-in value for a key or a host.
#pragma once

#include <cstdint>
#include <string>

struct InternetSettings
{
    std::string masterServer;              // "MasterServer": host name or dotted address
    uint16_t masterListPort = 28900;       // "MasterListPort"
    uint16_t masterHeartbeatPort = 27900;  // "MasterHeartbeatPort"
    std::string gameKey;                   // "GameKey": six characters
    std::string versionServer;             // "VersionServer": host name or dotted address
    uint16_t versionPort = 80;             // "VersionPort"
    std::string lanTarget;                 // "LanSearchAddress": empty = broadcast
    int32_t queryPortBase = 7174;          // "QueryPort"

    // The settings in force: read from the settings file at first use.
    static const InternetSettings& Get();
    // Reads the settings file again (after it changed).
    static void Reload();
    // Tests and tools put their own settings in force.
    static void Set(const InternetSettings& settings);
};
