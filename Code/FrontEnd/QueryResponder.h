// The query responder of a hosted game: one UDP socket on the first free port
// from a base port, heartbeats to the list server ("\heartbeat\<port>
// \gamename\<name>", every 30 s until the server's first query or ten fast
// heartbeats, then every 300 s), and key/value answers to the status queries
// of browsing players ("\basic\", "\info\", "\rules\", "\players\",
// "\status\", "\packets\", "\echo\", "\secure\"), each datagram ending in
// "\queryid\<query>.<packet>" and the last reply in "\final\".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/PlatSocket.h"

// Fills the buffer (size bytes, the terminator included) with the keys of one
// reply kind.
typedef void (*QueryReplyCallback)(char* buffer, int size, int user);

constexpr uint32_t QUERY_REPLY_BUFFER = 1400;
constexpr uint32_t QUERY_RECEIVE_BUFFER = 255;
// Datagrams answered by one Process call: a flood of queries costs a frame no
// more than this many answers.
constexpr uint32_t QUERY_MAX_PER_PROCESS = 8;

class QueryResponder
{
public:
    // 0 started, 1 no socket, 2 no port from base to base + 99 could be bound
    // (base 0: the system's choice).
    static int Start(QueryResponder** out, const char* bindAddress, int basePort, const char* gameName,
                     const char* gameKey, QueryReplyCallback basic, QueryReplyCallback info, QueryReplyCallback rules,
                     QueryReplyCallback players, int user);
    // Heartbeat timing, then the waiting queries (at most
    // QUERY_MAX_PER_PROCESS of them).
    void Process();
    // A heartbeat that reports a state change.
    void SendStateChanged();
    // Closes the socket and frees the responder.
    void Shutdown();

    // Answers one query as if it had come from the address (fuzzing, tests).
    void Answer(const char* query, size_t length, const uint8_t ip[4], uint16_t port);
    // Replies and heartbeats go to the list instead of the network while it is
    // set (fuzzing, tests).
    void SetCapture(std::vector<std::string>* capture) { m_Capture = capture; }

    int GetQueryPort() const { return m_QueryPort; }
    int GetQueryCount() const { return m_QueryCount; }
    int GetFastHeartbeats() const { return m_FastHeartbeats; }
    uint32_t GetHeartbeatCount() const { return m_Heartbeats; }

private:
    QueryResponder() = default;
    void SendHeartbeat(int stateChanged);
    void AppendText(std::string_view text);
    void SendPacket();
    void SendDatagram(const std::string& data, const uint8_t ip[4], uint16_t port);

    std::string m_GameName;
    std::string m_GameKey;
    int m_QueryPort = 0;
    PlatSocketHandle m_Socket = PLAT_INVALID_SOCKET;
    bool m_HasMaster = false;
    uint8_t m_MasterIp[4] = {};
    uint16_t m_MasterPort = 0;
    bool m_HeartbeatSent = false;
    uint32_t m_LastHeartbeat = 0;
    uint32_t m_Heartbeats = 0;
    int m_QueryCount = 1;
    int m_PacketNumber = 0;
    int m_FastHeartbeats = 1;
    QueryReplyCallback m_Callbacks[4] = {};
    int m_User = 0;
    std::string m_Packet;
    uint8_t m_ReplyIp[4] = {};
    uint16_t m_ReplyPort = 0;
    std::vector<std::string>* m_Capture = nullptr;
};
