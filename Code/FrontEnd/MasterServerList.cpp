/*
 * Fetches a list of game servers from a master server over TCP, then queries the servers with
 * datagrams, as a state machine advanced by repeated Process calls. Refresh connects, opens the
 * query slots and enters the receiving state; ProcessList does the handshake and TakeListBytes
 * turns the stream into entries. ProcessQueries then deals the servers out to the slots and
 * returns to idle when none is left. Slots refer to servers by index, so Reset empties m_Servers
 * only while idle. A halt or a failed list also passes through the querying state, where the slots
 * are closed.
 */
#include "FrontEnd/MasterServerList.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "FrontEnd/InternetSettings.h"
#include "FrontEnd/KeyValueText.h"
#include "FrontEnd/ServerChallenge.h"
#include "Platform/PlatTcp.h"
#include "Platform/PlatTime.h"

// --- ListedServer ------------------------------------------------------------------

bool ListedServer::NoCase::operator()(const std::string& a, const std::string& b) const
{
    // Over every byte (a key may hold a zero byte), ASCII case folded.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // tolower is defined only for unsigned char values and EOF, so a plain char above 127 must
        // be cast first.
        return tolower(static_cast<unsigned char>(x)) < tolower(static_cast<unsigned char>(y));
    });
}

ListedServer::ListedServer(const uint8_t ip[4], uint16_t queryPort) : m_QueryPort(queryPort)
{
    memcpy(m_Ip, ip, 4);
}

std::string ListedServer::GetAddressText() const
{
    char text[20];
    snprintf(text, sizeof text, "%u.%u.%u.%u", m_Ip[0], m_Ip[1], m_Ip[2], m_Ip[3]);
    return text;
}

std::string ListedServer::GetText(const std::string& key, const std::string& fallback) const
{
    // The address comes from the entry itself, so a key of this name in a server's answer has no
    // effect here. GetInt treats "ping" the same way.
    if (strcasecmp(key.c_str(), "hostaddr") == 0)
        return GetAddressText();
    const auto it = m_Keys.find(key);
    return it == m_Keys.end() ? fallback : it->second;
}

long ListedServer::GetInt(const std::string& key, long fallback) const
{
    if (strcasecmp(key.c_str(), "ping") == 0)
        return m_Ping;
    const auto it = m_Keys.find(key);
    return it == m_Keys.end() ? fallback : KeyValueText::ToInt(it->second);
}

// Merges one datagram into the keys; an answer may span several, and true marks the one that
// carries the end marker. Once the key limit is reached, known keys still take new values and only
// new ones are dropped.
bool ListedServer::AddAnswer(std::string_view answer)
{
    bool final = false;
    KeyValueText::ForEachPair(answer, [&](std::string_view key, std::string_view value) {
        if (key == "final") {
            final = true;
            return true;
        }
        if (key == "queryid")
            return true;
        std::string k(key);
        auto it = m_Keys.find(k);
        if (it != m_Keys.end())
            it->second.assign(value);
        else if (m_Keys.size() < SERVER_LIST_MAX_KEYS)
            m_Keys.emplace(std::move(k), std::string(value));
        return true;
    });
    // The marker counts whether it was parsed as a key or only appears in the raw text.
    return final || answer.find("\\final\\") != std::string_view::npos;
}

// --- MasterServerList --------------------------------------------------------------

MasterServerList* MasterServerList::Create(const char* gameName, const char* queryGameName, const char* gameKey,
                                           int slotCount, ServerListCallback callback, int user)
{
    PlatSocket_Startup();
    MasterServerList* list = new MasterServerList();
    // A null name becomes an empty one, since std::string must not be built from a null pointer.
    // The cut to 31 characters also bounds the text that ProcessList formats.
    list->m_GameName = std::string(gameName ? gameName : "").substr(0, 31);
    list->m_QueryGameName = std::string(queryGameName ? queryGameName : "").substr(0, 31);
    list->m_GameKey = std::string(gameKey ? gameKey : "").substr(0, 31);
    // At least one slot, because without one no server could be queried.
    list->m_SlotCount = slotCount < 1 ? 1 : slotCount;
    list->m_Callback = callback;
    list->m_User = user;
    return list;
}

MasterServerList::~MasterServerList()
{
    CloseList();
    CloseSlots();
}

// The callback runs inside this call, after the state has changed, so it already sees the new
// state.
void MasterServerList::SetState(int state)
{
    m_State = state;
    if (m_Callback)
        m_Callback(this, 1, m_User, nullptr, 0);
}

// May be called again once closed. Dropping the held bytes keeps a partial record of one
// connection from being joined to the next one's data.
void MasterServerList::CloseList()
{
    if (m_ListSocket != PLAT_INVALID_SOCKET)
        PlatSocket_Close(m_ListSocket);
    m_ListSocket = PLAT_INVALID_SOCKET;
    m_HeldCount = 0;
}

void MasterServerList::CloseSlots()
{
    for (QuerySlot& slot : m_Slots)
        if (slot.socket != PLAT_INVALID_SOCKET)
            PlatSocket_Close(slot.socket);
    m_Slots.clear();
}

int MasterServerList::Refresh(int async)
{
    if (m_State != SERVER_LIST_IDLE)
        return SERVER_LIST_BUSY;
    m_ListKind = 5;
    const InternetSettings& settings = InternetSettings::Get();
    uint8_t ip[4];
    if (!PlatSocket_ResolveIPv4(settings.masterServer.c_str(), ip))
        return SERVER_LIST_NO_HOST;
    m_ListSocket = PlatTcp_Connect(ip, settings.masterListPort);
    if (m_ListSocket == PLAT_INVALID_SOCKET)
        return PlatSocket_GetLastError() == PLAT_WSAECONNREFUSED ? SERVER_LIST_NETWORK : SERVER_LIST_NO_SOCKET;
    // Phase 0 waits for the connection, 1 for the challenge, and 2 reads server records. The
    // timeout runs from here and covers phases 0 and 1 together.
    m_Phase = 0;
    m_PhaseStart = PlatTime_GetTickCount();
    m_HeldCount = 0;
    SetState(SERVER_LIST_RECEIVING);
    for (int i = 0; i < m_SlotCount; ++i) {
        QuerySlot slot;
        slot.socket = PlatSocket_Open(PLAT_AF_INET);
        if (slot.socket == PLAT_INVALID_SOCKET) {
            // One socket is enough to run the queries, so only a failure on the first is an error;
            // a later one just leaves fewer slots.
            if (i == 0) {
                CloseList();
                m_State = SERVER_LIST_IDLE;
                return SERVER_LIST_NO_SOCKET;
            }
            break;
        }
        PlatSocket_Bind(slot.socket, 0);
        m_Slots.push_back(slot);
    }
    m_NextIndex = 0;
    m_Abort = 0;
    // Marks the entries kept from earlier passes, which TakeListBytes compares new records with.
    // They are queried again too, since m_NextIndex starts at 0.
    m_KnownCount = m_Servers.size();
    if (!async) {
        while (m_State != SERVER_LIST_IDLE) {
            const int result = Process();
            if (result != SERVER_LIST_OK)
                return result;
            PlatTime_Sleep(10);
        }
    }
    return SERVER_LIST_OK;
}

int MasterServerList::Process()
{
    if (m_State == SERVER_LIST_RECEIVING)
        return ProcessList();
    if (m_State == SERVER_LIST_QUERYING)
        return ProcessQueries();
    return SERVER_LIST_OK;
}

// Only raises the flag; the closing is left to Process. From the receiving state one call moves on
// to querying and the next one to idle.
void MasterServerList::Halt()
{
    if (m_State != SERVER_LIST_IDLE)
        m_Abort = 1;
}

int MasterServerList::Reset()
{
    if (m_State != SERVER_LIST_IDLE)
        return SERVER_LIST_BUSY;
    m_Servers.clear();
    m_KnownCount = 0;
    return SERVER_LIST_OK;
}

int MasterServerList::FailList(int result)
{
    // The pass goes on to its (empty) querying step, which ends it.
    CloseList();
    m_Abort = 1;
    SetState(SERVER_LIST_QUERYING);
    return result;
}

int MasterServerList::ProcessList()
{
    const uint32_t now = PlatTime_GetTickCount();
    if (m_Abort) {
        CloseList();
        SetState(SERVER_LIST_QUERYING);
        return SERVER_LIST_OK;
    }
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
    // is 32.
    if (m_Phase < 2 && now - m_PhaseStart > SERVER_LIST_CONNECT_TIMEOUT_MS) {
        return FailList(SERVER_LIST_NETWORK);
    }
    if (m_Phase == 0) {
        const int connected = PlatTcp_ConnectState(m_ListSocket);
        if (connected == 0)
            return SERVER_LIST_OK;
        if (connected < 0) {
            return FailList(SERVER_LIST_NETWORK);
        }
        m_Phase = 1;
    }
    bool readable = false;
    bool writable = false;
    PlatSocket_Poll(m_ListSocket, &readable, &writable);
    if (!readable)
        return SERVER_LIST_OK;
    if (m_Phase == 1) {
        char first[256];
        const int got = PlatTcp_Recv(m_ListSocket, first, 255);
        if (got < 0 && PlatSocket_GetLastError() == PLAT_WSAEWOULDBLOCK)
            return SERVER_LIST_OK;
        if (got <= 0) {
            return FailList(SERVER_LIST_NETWORK);
        }
        const std::string_view text(first, static_cast<size_t>(got));
        const size_t at = text.find("\\secure\\");
        if (at == std::string_view::npos) {
            return FailList(SERVER_LIST_NO_LIST);
        }
        // The marker is 8 characters long and the challenge is the 6 after it. In
        // "\basic\\secure\ABCDEF" the marker is at 7, so the challenge starts at 15.
        const std::string challenge(text.substr(at + 8, 6));
        char message[256];
        snprintf(message, sizeof message,
                 "\\gamename\\%s\\gamever\\%s\\location\\0\\validate\\%s\\final\\\\queryid\\1.1\\",
                 m_QueryGameName.c_str(), "1.6", ServerChallenge::Answer(challenge, m_GameKey.substr(0, 6)).c_str());
        char request[128];
        // At most 19 + 31 + 7 = 57 characters, well within the buffer.
        snprintf(request, sizeof request, "\\list\\%s\\gamename\\%s\\final\\", "cmp", m_GameName.c_str());
        const std::string both = std::string(message) + request;
        // A send that takes only part of the text counts as a failure; the rest is not retried.
        if (PlatTcp_Send(m_ListSocket, both.data(), both.size()) != static_cast<int>(both.size())) {
            return FailList(SERVER_LIST_NETWORK);
        }
        m_Phase = 2;
        return SERVER_LIST_OK;
    }
    uint8_t buffer[SERVER_LIST_BUFFER];
    // Asks for no more than TakeListBytes has room for beside the held bytes, so nothing received
    // is cut off there.
    const int got = PlatTcp_Recv(m_ListSocket, buffer, SERVER_LIST_BUFFER - 1 - m_HeldCount);
    if (got < 0 && PlatSocket_GetLastError() == PLAT_WSAEWOULDBLOCK)
        return SERVER_LIST_OK;
    if (got <= 0) {
        return FailList(SERVER_LIST_NETWORK);
    }
    if (TakeListBytes(buffer, static_cast<size_t>(got))) {
        CloseList();
        SetState(SERVER_LIST_QUERYING);
    }
    return SERVER_LIST_OK;
}

bool MasterServerList::TakeListBytes(const uint8_t* data, size_t size)
{
    const size_t room = SERVER_LIST_BUFFER - 1 - m_HeldCount;
    if (size > room)
        size = room;
    memcpy(m_Held + m_HeldCount, data, size);
    const size_t total = m_HeldCount + size;
    size_t pos = 0;
    while (total - pos >= 6) {
        if (m_Abort || (total - pos >= 7 && memcmp(m_Held + pos, "\\final\\", 7) == 0)) {
            m_HeldCount = 0;
            return true;
        }
        // The end marker cut after its sixth byte waits for the seventh.
        if (total - pos == 6 && memcmp(m_Held + pos, "\\final", 6) == 0)
            break;
        const uint8_t* record = m_Held + pos;
        const uint16_t port = static_cast<uint16_t>((record[4] << 8) | record[5]);
        bool known = false;
        for (size_t i = 0; i < m_KnownCount && i < m_Servers.size(); ++i)
            if (memcmp(m_Servers[i].m_Ip, record, 4) == 0 && m_Servers[i].m_QueryPort == port)
                known = true;
        if (!known && m_Servers.size() < SERVER_LIST_MAX_SERVERS)
            m_Servers.emplace_back(record, port);
        pos += 6;
    }
    m_HeldCount = static_cast<uint32_t>(total - pos);
    // memmove, because the source and target ranges may overlap.
    memmove(m_Held, m_Held + pos, m_HeldCount);
    return false;
}

// The order of the steps matters: answers are read first, then overdue slots are freed, then the
// end is tested, and only then are free slots given new servers.
int MasterServerList::ProcessQueries()
{
    const uint32_t now = PlatTime_GetTickCount();
    bool anyBusy = false;
    for (QuerySlot& slot : m_Slots) {
        if (slot.server < 0)
            continue;
        anyBusy = true;
        // At most four datagrams are read per slot and call, so one busy server cannot hold up the
        // others.
        for (int n = 0; n < 4 && slot.server >= 0; ++n) {
            bool readable = false;
            bool writable = false;
            PlatSocket_Poll(slot.socket, &readable, &writable);
            if (!readable)
                break;
            char answer[1500];
            uint8_t ip[4];
            uint16_t port = 0;
            const int got = PlatSocket_RecvFrom(slot.socket, answer, 1499, ip, &port);
            if (got < 0) {
                if (PlatSocket_GetLastError() == PLAT_WSAEWOULDBLOCK)
                    break;
                slot.server = -1;
                break;
            }
            // The socket is reused from server to server, so a late answer from an earlier one can
            // still arrive; it must not be stored under the current server.
            if (memcmp(ip, slot.ip, 4) != 0 || port != slot.port)
                continue;
            ListedServer& server = m_Servers[static_cast<size_t>(slot.server)];
            // 9999 stands for not yet measured. Only the first datagram sets the ping, so the
            // later parts of an answer do not lengthen it.
            if (server.m_Ping == 9999)
                server.m_Ping = static_cast<uint16_t>(now - slot.sentAt);
            if (server.AddAnswer(std::string_view(answer, static_cast<size_t>(got)))) {
                // Counts servers handed out, not answered: with 20 of 80 taken it gives 25. The
                // size cannot be 0 here, as the slot refers to an entry.
                const int progress = static_cast<int>(m_NextIndex * 100 / m_Servers.size());
                slot.server = -1;
                if (m_Callback)
                    m_Callback(this, 2, m_User, &server, progress);
            }
        }
    }
    // A server that does not finish in time stays in the list; its slot is freed without a
    // callback.
    for (QuerySlot& slot : m_Slots)
        if (slot.server >= 0 && now - slot.sentAt > SERVER_LIST_QUERY_TIMEOUT_MS)
            slot.server = -1;
    // anyBusy was set before answers and timeouts were handled, so the pass ends on the call after
    // the last slot was freed.
    if (m_Abort || (m_NextIndex >= m_Servers.size() && !anyBusy)) {
        CloseSlots();
        SetState(SERVER_LIST_IDLE);
        return SERVER_LIST_OK;
    }
    static const char* const kQueries[] = {"\\basic\\",   "\\info\\",          "\\rules\\",
                                           "\\players\\", "\\info\\\\rules\\", "\\status\\"};
    for (QuerySlot& slot : m_Slots) {
        if (slot.server >= 0 || m_NextIndex >= m_Servers.size())
            continue;
        ListedServer& server = m_Servers[m_NextIndex];
        // Taking the index and advancing it in one step gives each server to one slot only.
        slot.server = static_cast<int>(m_NextIndex++);
        memcpy(slot.ip, server.m_Ip, 4);
        slot.port = server.m_QueryPort;
        slot.sentAt = now;
        // A kind outside 0..5 falls back to 5, the "\status\" query, which also keeps the index
        // inside kQueries.
        const int kind = server.m_Kind >= 0 && server.m_Kind <= 5 ? server.m_Kind : 5;
        PlatSocket_SendTo(slot.socket, kQueries[kind], strlen(kQueries[kind]), slot.ip, slot.port);
    }
    return SERVER_LIST_OK;
}
