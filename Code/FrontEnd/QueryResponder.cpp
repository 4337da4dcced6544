/*
 * Answers game queries on a datagram socket and announces the game to the list server with
 * heartbeats. Start opens and binds the socket and creates the object; Process, called repeatedly,
 * sends a heartbeat when due and passes waiting queries to Answer. Answer gathers the callbacks'
 * texts through AppendText in m_Packet, which SendPacket numbers and sends whenever it is full or
 * the reply ends. Shutdown closes the socket and deletes the object, so it must be the last call.
 */
#include "FrontEnd/QueryResponder.h"

#include <cstdio>
#include <cstring>

#include "FrontEnd/InternetSettings.h"
#include "FrontEnd/KeyValueText.h"
#include "FrontEnd/ServerChallenge.h"
#include "Platform/PlatTcp.h"
#include "Platform/PlatTime.h"

namespace {

constexpr uint32_t kSlowHeartbeatMs = 300000;
constexpr uint32_t kFastHeartbeatMs = 30000;
constexpr size_t kPacketLimit = 1349;
constexpr size_t kTextLimit = 1350;
constexpr size_t kChallengeLimit = 128;

// The value after "\word\" in the query, if the word is there.
bool QueryWord(std::string_view query, std::string_view word, std::string& value)
{
    return KeyValueText::Find(query, word, value, QUERY_RECEIVE_BUFFER);
}

std::string CallReply(QueryReplyCallback callback, int user)
{
    char buffer[QUERY_REPLY_BUFFER];
    // The callbacks append to what the buffer holds, so it must start as an empty string. It also
    // makes a null callback yield empty text.
    buffer[0] = 0;
    if (callback)
        callback(buffer, static_cast<int>(sizeof buffer), user);
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

// The last key start (a backslash with an even number of backslashes before
// it in the text) within the first limit characters; 0 when only the start.
size_t LastKeyStart(std::string_view text, size_t limit)
{
    // In "\a\1\b\2" the backslashes at 0 and 4 start keys, those at 2 and 6 start values; a limit
    // of 8 gives 4, a limit of 4 gives 0. The count relies on values without backslashes, as a
    // stray one would swap keys and values from there on.
    size_t best = 0;
    size_t slashes = 0;
    for (size_t i = 0; i < text.size() && i < limit; ++i) {
        if (text[i] != '\\')
            continue;
        if (slashes % 2 == 0)
            best = i;
        ++slashes;
    }
    return best;
}

}  // namespace

// Returns 0 with the new responder in out, 1 when no socket could be opened, 2 when no port could
// be bound; out is null after a failure.
int QueryResponder::Start(QueryResponder** out, const char* bindAddress, int basePort, const char* gameName,
                          const char* gameKey, QueryReplyCallback basic, QueryReplyCallback info,
                          QueryReplyCallback rules, QueryReplyCallback players, int user)
{
    *out = nullptr;
    PlatSocket_Startup();
    const PlatSocketHandle s = PlatSocket_Open(PLAT_AF_INET);
    if (s == PLAT_INVALID_SOCKET)
        return 1;
    uint8_t bindIp[4] = {};
    const uint8_t* bindAt = nullptr;
    if (bindAddress && *bindAddress && strcmp(bindAddress, "127.0.0.1") != 0 &&
        PlatSocket_ResolveIPv4(bindAddress, bindIp))
        bindAt = bindIp;
    int port = 0;
    // Base port 0 lets the system choose and then reads the choice back. Otherwise up to 100 ports
    // are tried in turn, 7174 to 7273 for a base of 7174, so several programs on one machine can
    // each find one.
    if (basePort == 0) {
        if (PlatSocket_BindAddress(s, bindAt, 0))
            port = PlatSocket_GetSockPort(s);
    } else {
        for (int p = basePort; p < basePort + 100 && p < 65536; ++p) {
            if (PlatSocket_BindAddress(s, bindAt, static_cast<uint16_t>(p))) {
                port = p;
                break;
            }
        }
    }
    if (port == 0) {
        PlatSocket_Close(s);
        return 2;
    }
    QueryResponder* r = new QueryResponder();
    r->m_Socket = s;
    r->m_QueryPort = port;
    // The cut to 63 characters keeps the longest heartbeat, about 104 characters with a five-digit
    // port and the state-change part, well within its 160-byte buffer.
    r->m_GameName = gameName ? std::string(gameName).substr(0, 63) : std::string();
    r->m_GameKey = gameKey ? gameKey : "";
    r->m_Callbacks[0] = basic;
    r->m_Callbacks[1] = info;
    r->m_Callbacks[2] = rules;
    r->m_Callbacks[3] = players;
    r->m_User = user;
    const InternetSettings& settings = InternetSettings::Get();
    // Resolved once, here. If it fails, queries are still answered but no heartbeat goes out.
    r->m_HasMaster = PlatSocket_ResolveIPv4(settings.masterServer.c_str(), r->m_MasterIp);
    r->m_MasterPort = settings.masterHeartbeatPort;
    *out = r;
    return 0;
}

void QueryResponder::Process()
{
    if (m_Socket == PLAT_INVALID_SOCKET)
        return;
    const uint32_t now = PlatTime_GetTickCount();
    const uint32_t since = now - m_LastHeartbeat;
    // Due at first, after more than 300 s, or when the tick count has fallen below the last one
    // because the counter wrapped.
    if (!m_HeartbeatSent || since > kSlowHeartbeatMs || now < m_LastHeartbeat) {
        SendHeartbeat(0);
    } else if (m_FastHeartbeats > 0 && since > kFastHeartbeatMs) {
        SendHeartbeat(0);
        // The count moves only on fast heartbeats: starting from 1, ten of them are sent before it
        // passes 10 and drops to 0, leaving the slow interval. A query arriving ends this earlier,
        // in Answer.
        if (++m_FastHeartbeats > 10)
            m_FastHeartbeats = 0;
    }
    // The cap keeps a flood of queries from holding up the caller; what is left waits in the
    // socket for the next call.
    for (uint32_t n = 0; n < QUERY_MAX_PER_PROCESS; ++n) {
        bool readable = false;
        bool writable = false;
        PlatSocket_Poll(m_Socket, &readable, &writable);
        if (!readable)
            break;
        char buffer[QUERY_RECEIVE_BUFFER + 1];
        uint8_t ip[4];
        uint16_t port = 0;
        const int got = PlatSocket_RecvFrom(m_Socket, buffer, QUERY_RECEIVE_BUFFER, ip, &port);
        // An empty socket ends the loop, while another error uses up one turn and the next
        // datagram is tried.
        if (got < 0) {
            if (PlatSocket_GetLastError() == PLAT_WSAEWOULDBLOCK)
                break;
            continue;
        }
        Answer(buffer, static_cast<size_t>(got), ip, port);
    }
}

void QueryResponder::SendStateChanged()
{
    SendHeartbeat(1);
}

void QueryResponder::SendHeartbeat(int stateChanged)
{
    char text[160];
    snprintf(text, sizeof text, "\\heartbeat\\%d\\gamename\\%s%s", m_QueryPort, m_GameName.c_str(),
             stateChanged ? "\\statechanged\\1" : "");
    if (m_HasMaster || m_Capture)
        SendDatagram(text, m_MasterIp, m_MasterPort);
    // Noted even when nothing was sent, so a missing list server does not bring a new attempt at
    // every step. A state-change heartbeat likewise restarts the interval.
    m_HeartbeatSent = true;
    m_LastHeartbeat = PlatTime_GetTickCount();
    ++m_Heartbeats;
}

void QueryResponder::Answer(const char* query, size_t length, const uint8_t ip[4], uint16_t port)
{
    const std::string_view q(query, length > QUERY_RECEIVE_BUFFER ? QUERY_RECEIVE_BUFFER : length);
    // Kept in members because AppendText may send a full packet long before the answer is
    // complete.
    memcpy(m_ReplyIp, ip, 4);
    m_ReplyPort = port;
    ++m_QueryCount;
    m_PacketNumber = 0;
    if (m_FastHeartbeats > 0)
        m_FastHeartbeats = 0;
    m_Packet.clear();
    std::string value;
    std::string challenge;
    bool hasChallenge = false;
    static const char* const kWords[] = {"basic", "info", "rules", "players", "status", "packets", "echo", "secure"};
    // Replies follow the order of the table, not that of the query, and one query may hold several
    // of the words.
    for (int w = 0; w < 8; ++w) {
        if (!QueryWord(q, kWords[w], value))
            continue;
        switch (w) {
        case 0:
        case 1:
        case 2:
        case 3:
            AppendText(CallReply(m_Callbacks[w], m_User));
            break;
        case 4:
            for (int k = 0; k < 4; ++k)
                AppendText(CallReply(m_Callbacks[k], m_User));
            break;
        case 5:
            // Sends the first three replies apart and leaves the players' text for the closing
            // packet. If each is non-empty and fits one packet, query 5 gives ids 5.1, 5.2, 5.3
            // and 5.4, the last with the final mark.
            for (int k = 0; k < 3; ++k) {
                AppendText(CallReply(m_Callbacks[k], m_User));
                SendPacket();
            }
            AppendText(CallReply(m_Callbacks[3], m_User));
            break;
        case 6:
            if (value.size() <= kTextLimit)
                AppendText("\\echo\\" + value);
            break;
        default:
            challenge = value;
            hasChallenge = true;
            break;
        }
    }
    if (hasChallenge) {
        // An overlong challenge ends the answer without a final mark; packets sent before this
        // point stay sent.
        if (challenge.size() > kChallengeLimit) {
            m_Packet.clear();
            return;
        }
        AppendText("\\validate\\" + ServerChallenge::Answer(challenge, m_GameKey));
    }
    // Added even when no word matched, so an unknown query still gets a short reply.
    AppendText("\\final\\");
    SendPacket();
}

void QueryResponder::AppendText(std::string_view text)
{
    if (m_Packet.size() + text.size() <= kPacketLimit) {
        m_Packet.append(text);
        return;
    }
    // Text that fits a packet of its own is not split: the gathered packet goes out first and the
    // text begins the next one.
    if (text.size() < kTextLimit + 1) {
        SendPacket();
        m_Packet.assign(text);
        return;
    }
    // Longer text is cut at a key start, so no key is parted from its value. Both pieces come back
    // through this method, the rest being cut again if needed; a cut of 0 would never shrink the
    // text, so that text is dropped.
    const size_t cut = LastKeyStart(text, kTextLimit);
    if (cut == 0)
        return;
    AppendText(text.substr(0, cut));
    AppendText(text.substr(cut));
}

void QueryResponder::SendPacket()
{
    // An empty packet uses up no number, so the ids of one answer run without gaps.
    if (m_Packet.empty())
        return;
    ++m_PacketNumber;
    char id[40];
    snprintf(id, sizeof id, "\\queryid\\%d.%d", m_QueryCount, m_PacketNumber);
    // The id comes on top of the size limit that AppendText keeps.
    m_Packet += id;
    SendDatagram(m_Packet, m_ReplyIp, m_ReplyPort);
    m_Packet.clear();
}

void QueryResponder::SendDatagram(const std::string& data, const uint8_t ip[4], uint16_t port)
{
    // With a capture list set, datagrams are collected there and the socket is not used.
    if (m_Capture) {
        m_Capture->push_back(data);
        return;
    }
    if (m_Socket != PLAT_INVALID_SOCKET)
        PlatSocket_SendTo(m_Socket, data.data(), data.size(), ip, port);
}

void QueryResponder::Shutdown()
{
    if (m_Socket != PLAT_INVALID_SOCKET)
        PlatSocket_Close(m_Socket);
    m_Socket = PLAT_INVALID_SOCKET;
    m_QueryPort = 0;
    m_LastHeartbeat = 0;
    // The object must come from new, as in Start, and no member may be touched after this.
    delete this;
}
