/*
 * Keeps a table of game hosts that announce themselves over UDP and hands it out to clients over
 * TCP. A heartbeat adds or refreshes a host and may send it a challenge; the host is listed once
 * its reply matches the answer computed from its game's key. A TCP client is challenged too before
 * it gets the hosts of its game. Load fills the settings, Start opens both sockets, and the caller
 * must then keep calling Step, which does all receiving, expiry and sending. The tables have no
 * lock.
 */
#include "Tools/Master/MasterServer.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <strings.h>

#include "FrontEnd/KeyValueText.h"
#include "FrontEnd/ServerChallenge.h"
#include "Platform/PlatTcp.h"
#include "Platform/PlatTime.h"

namespace {

// Carriage returns go too, so a file with Windows line ends leaves no stray character on a value.
// Text of blanks alone comes back empty.
std::string Trim(const std::string& s)
{
    size_t a = 0;
    size_t b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r'))
        --b;
    return s.substr(a, b - a);
}

std::string AddressText(const uint8_t ip[4], uint16_t port)
{
    char text[32];
    snprintf(text, sizeof text, "%u.%u.%u.%u:%u", ip[0], ip[1], ip[2], ip[3], port);
    return text;
}

// Leaves port as it was when the number is out of range. The check has to come before the cast,
// which would turn 70000 into 4464. Zero is accepted.
bool ReadPort(const std::string& text, uint16_t& port)
{
    const long n = KeyValueText::ToInt(text);
    if (n < 0 || n > 65535)
        return false;
    port = static_cast<uint16_t>(n);
    return true;
}

}  // namespace

// Reads the file over the values already held: a setting the file does not name keeps its value.
// On failure error holds the reason, and the settings read up to that point stay changed.
bool MasterServerConfig::Load(const std::string& path, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the settings file " + path;
        return false;
    }
    std::string line;
    std::string section;
    size_t lines = 0;
    // The count bounds the work on a huge file: at most 9999 lines are used and the rest is
    // ignored without an error.
    while (std::getline(in, line) && ++lines < 10000) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // For "[Games]" the bracket is found at 6, so 5 characters from position 1 give
            // "Games". Without a closing bracket the rest of the line is the name.
            section =
                Trim(line.substr(1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1));
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        if (strcasecmp(section.c_str(), "Games") == 0) {
            // emplace does not overwrite, so the first of two lines for the same game wins. Keys
            // are cut to 31 characters.
            if (!key.empty() && !value.empty() && gameKeys.size() < 256)
                gameKeys.emplace(key, value.substr(0, 31));
        } else if (strcasecmp(section.c_str(), "Master") == 0) {
            // Unknown keys are passed over. HostTimeout is in seconds and kept in milliseconds,
            // with a floor of one second, so 0 gives 1000.
            bool ok = true;
            if (strcasecmp(key.c_str(), "Address") == 0)
                address = value;
            else if (strcasecmp(key.c_str(), "ListPort") == 0)
                ok = ReadPort(value, listPort);
            else if (strcasecmp(key.c_str(), "HeartbeatPort") == 0)
                ok = ReadPort(value, heartbeatPort);
            else if (strcasecmp(key.c_str(), "HostTimeout") == 0)
                hostTimeoutMs = static_cast<uint32_t>(std::max(1L, KeyValueText::ToInt(value))) * 1000u;
            if (!ok) {
                error = "bad port in " + path + ": " + line;
                return false;
            }
        }
    }
    // Heartbeats and list requests are both refused for a game without a key, so a server with
    // none could do nothing.
    if (gameKeys.empty()) {
        error = "the settings file " + path + " names no game and key in its [Games] section";
        return false;
    }
    return true;
}

// Can be called again on a running server, since it stops the old one first. When a socket cannot
// be opened or bound, Stop closes whatever was opened before it.
bool MasterServer::Start(const MasterServerConfig& config, std::string& error)
{
    Stop();
    m_Config = config;
    PlatSocket_Startup();
    uint8_t ip[4] = {};
    const uint8_t* at = nullptr;
    if (!config.address.empty()) {
        if (!PlatSocket_ResolveIPv4(config.address.c_str(), ip)) {
            error = "cannot resolve the address " + config.address;
            return false;
        }
        at = ip;
    }
    m_Udp = PlatSocket_Open(PLAT_AF_INET);
    if (m_Udp == PLAT_INVALID_SOCKET || !PlatSocket_BindAddress(m_Udp, at, config.heartbeatPort)) {
        error = "cannot bind the heartbeat port " + std::to_string(config.heartbeatPort);
        Stop();
        return false;
    }
    m_Listen = PlatTcp_Listen(at, config.listPort);
    if (m_Listen == PLAT_INVALID_SOCKET) {
        error = "cannot listen on the list port " + std::to_string(config.listPort);
        Stop();
        return false;
    }
    // Asked back from the sockets because a configured port of 0 lets the system choose one.
    m_HeartbeatPort = PlatSocket_GetSockPort(m_Udp);
    m_ListPort = PlatSocket_GetSockPort(m_Listen);
    return true;
}

// Safe to repeat: the handles are set back to invalid, which is also how Step knows that the
// server is not running. The hosts are forgotten, so after a restart each must send a heartbeat
// and validate again.
void MasterServer::Stop()
{
    for (Client& c : m_Clients)
        PlatSocket_Close(c.socket);
    m_Clients.clear();
    if (m_Udp != PLAT_INVALID_SOCKET)
        PlatSocket_Close(m_Udp);
    if (m_Listen != PLAT_INVALID_SOCKET)
        PlatSocket_Close(m_Listen);
    m_Udp = m_Listen = PLAT_INVALID_SOCKET;
    m_Hosts.clear();
}

void MasterServer::Say(const std::string& line)
{
    if (m_Log)
        m_Log(line);
}

// One round: wait, take datagrams, drop expired hosts, accept connections, serve clients. Expiry
// runs only after the wait, so waitMs also limits how late a timeout is noticed.
void MasterServer::Step(int waitMs)
{
    if (m_Udp == PLAT_INVALID_SOCKET)
        return;
    std::vector<pollfd> fds;
    fds.push_back({m_Udp, POLLIN, 0});
    fds.push_back({m_Listen, POLLIN, 0});
    // Writability is watched only while output is pending; an idle connection is nearly always
    // writable and would end the wait at once.
    for (const Client& c : m_Clients)
        fds.push_back({c.socket, static_cast<short>(POLLIN | (c.output.empty() ? 0 : POLLOUT)), 0});
    // The result is not needed, as every socket is tried below whether it was reported or not. A
    // negative wait becomes 0 because poll would take it as endless.
    poll(fds.data(), fds.size(), waitMs < 0 ? 0 : waitMs);

    // The bound keeps a steady stream of datagrams from holding up the clients and the expiry.
    for (uint32_t n = 0; n < MASTER_DATAGRAMS_PER_STEP; ++n) {
        char buffer[1500];
        uint8_t ip[4];
        uint16_t port = 0;
        const int got = PlatSocket_RecvFrom(m_Udp, buffer, sizeof buffer - 1, ip, &port);
        if (got < 0) {
            if (PlatSocket_GetLastError() == PLAT_WSAEWOULDBLOCK)
                break;
            // Another receive error concerns one datagram, so the loop goes on, but it still uses
            // up one of the tries.
            continue;
        }
        TakeDatagram(buffer, static_cast<size_t>(got), ip, port);
    }
    // Read after the datagrams are taken: a host stamped later than now would make the unsigned
    // difference below wrap to a huge value and be dropped at once.
    const uint32_t now = PlatTime_GetTickCount();
    m_Hosts.erase(std::remove_if(m_Hosts.begin(), m_Hosts.end(),
                                 [&](const Host& h) {
                                     // Two limits apply: silence since the last heartbeat for
                                     // every host, and time spent pending for one not validated.
                                     // Heartbeats alone therefore do not keep an unvalidated host
                                     // in the table.
                                     return now - h.lastHeartbeat > m_Config.hostTimeoutMs ||
                                            (!h.validated && now - h.pendingSince > MASTER_PROBE_TIMEOUT_MS);
                                 }),
                  m_Hosts.end());
    // Every connection waiting is taken, so the listening socket never stays
    // ready (which would turn the wait into a spin); past the limit the
    // oldest client that has not made its request gives way.
    for (;;) {
        Client c;
        c.socket = PlatTcp_Accept(m_Listen, c.ip, nullptr);
        if (c.socket == PLAT_INVALID_SOCKET)
            break;
        if (m_Clients.size() >= MASTER_MAX_CLIENTS) {
            auto oldest = m_Clients.end();
            for (auto it = m_Clients.begin(); it != m_Clients.end(); ++it)
                if (!it->answered && (oldest == m_Clients.end() || now - it->since > now - oldest->since))
                    oldest = it;
            // Every client has its answer and is just being sent it, so the newcomer is turned
            // away instead.
            if (oldest == m_Clients.end()) {
                PlatSocket_Close(c.socket);
                continue;
            }
            PlatSocket_Close(oldest->socket);
            m_Clients.erase(oldest);
        }
        // The challenge is kept with the client because HandleRequest computes the expected answer
        // from it.
        c.challenge = ServerChallenge::Make();
        c.output = "\\basic\\\\secure\\" + c.challenge;
        c.since = now;
        m_Clients.push_back(std::move(c));
    }
    ServeClients();
}

// Handles both kinds of datagram: a heartbeat, which may add a host, and a reply to a probe, which
// is matched to a host by sender address and port.
void MasterServer::TakeDatagram(const char* data, size_t size, const uint8_t ip[4], uint16_t port)
{
    const std::string_view text(data, size);
    std::string value;
    const uint32_t now = PlatTime_GetTickCount();
    if (KeyValueText::Find(text, "heartbeat", value)) {
        const long queryPort = KeyValueText::ToInt(value);
        std::string game;
        if (queryPort <= 0 || queryPort > 65535 || !KeyValueText::Find(text, "gamename", game, 63))
            return;
        if (m_Config.gameKeys.find(game) == m_Config.gameKeys.end()) {
            Say("refused heartbeat " + AddressText(ip, port) + " unknown game");
            return;
        }
        // Heartbeats come from the query socket itself: the host answers at
        // the address that sent them.
        auto it = std::find_if(m_Hosts.begin(), m_Hosts.end(),
                               [&](const Host& h) { return memcmp(h.ip, ip, 4) == 0 && h.queryPort == port; });
        if (it == m_Hosts.end()) {
            // A new address: the oldest of those not validated makes room
            // when they are at their bound (or the table is full).
            size_t pending = 0;
            // Only unvalidated hosts are candidates, so a newcomer never pushes out a validated
            // one. If the table is full of validated hosts, the heartbeat is dropped.
            auto oldest = m_Hosts.end();
            for (auto h = m_Hosts.begin(); h != m_Hosts.end(); ++h)
                if (!h->validated) {
                    ++pending;
                    if (oldest == m_Hosts.end() || now - h->pendingSince > now - oldest->pendingSince)
                        oldest = h;
                }
            if (pending >= MASTER_MAX_UNVALIDATED || m_Hosts.size() >= MASTER_MAX_HOSTS) {
                if (oldest == m_Hosts.end())
                    return;
                m_Hosts.erase(oldest);
            }
            Host h;
            memcpy(h.ip, ip, 4);
            h.queryPort = port;
            h.pendingSince = now;
            m_Hosts.push_back(h);
            // Erasing and adding both invalidate iterators of the table, so it is taken anew.
            it = m_Hosts.end() - 1;
        }
        it->game = game;
        it->lastHeartbeat = now;
        Say("heartbeat " + AddressText(ip, port) + " " + game + " reported port " + std::to_string(queryPort));
        // An address that has not answered is asked again only now and then.
        const bool changed = text.find("\\statechanged\\") != std::string_view::npos;
        // A validated host is probed again only when it reports a changed state; a plain heartbeat
        // just renews its time. A pending one is probed at once, then at most once per interval.
        if ((it->validated && changed) ||
            (!it->validated && (!it->probed || now - it->lastProbe >= MASTER_PROBE_INTERVAL_MS))) {
            it->probed = true;
            it->lastProbe = now;
            ProbeHost(*it);
        }
        return;
    }
    // An answer to a probe: from a known host only.
    auto it = std::find_if(m_Hosts.begin(), m_Hosts.end(),
                           [&](const Host& h) { return memcmp(h.ip, ip, 4) == 0 && h.queryPort == port; });
    if (it == m_Hosts.end())
        return;
    if (KeyValueText::Find(text, "validate", value) && !it->challenge.empty()) {
        // The game was checked against the table at the heartbeat, so this lookup finds an entry
        // and does not insert an empty key.
        const std::string& key = m_Config.gameKeys[it->game];
        const bool ok = value == ServerChallenge::Answer(it->challenge, key);
        // A challenge serves for one answer, right or wrong; a further answer is ignored until the
        // next probe.
        it->challenge.clear();
        if (ok && !it->validated)
            Say("validated " + AddressText(ip, port) + " " + it->game);
        else if (!ok)
            Say("refused " + AddressText(ip, port) + " " + it->game + ": wrong answer");
        // The pending time starts afresh here. The old one dates from the host's first heartbeat,
        // and the expiry in Step could remove the host in the same round.
        if (!ok && it->validated)
            it->pendingSince = now;
        it->validated = ok;
    }
    // The status keys of a validated host only, within their bounds.
    if (!it->validated) {
        it->keys.clear();
        return;
    }
    // Replies add to the keys already held, so the total is counted over the stored pairs first.
    size_t bytes = 0;
    for (const auto& kv : it->keys)
        bytes += kv.first.size() + kv.second.size();
    KeyValueText::ForEachPair(text, [&](std::string_view k, std::string_view v) {
        if (k == "final" || k == "queryid" || k == "validate" || k.size() > MASTER_KEY_CHARS ||
            v.size() > MASTER_VALUE_CHARS)
            return true;
        const std::string name(k);
        const auto old = it->keys.find(name);
        // A replaced pair gives back its bytes before the limit is tested. With 100 bytes held,
        // changing an 8-character key's value from 3 to 6 characters gives 100 - 11 + 14 = 103.
        const size_t before = old == it->keys.end() ? 0 : name.size() + old->second.size();
        if (bytes - before + k.size() + v.size() > MASTER_HOST_KEY_BYTES)
            return true;
        bytes = bytes - before + k.size() + v.size();
        it->keys[name] = std::string(v);
        return true;
    });
}

// Asks for status and validation in one datagram. The new challenge replaces any unanswered one,
// so a late reply to the earlier probe no longer matches.
void MasterServer::ProbeHost(Host& host)
{
    host.challenge = ServerChallenge::Make();
    const std::string probe = "\\status\\\\secure\\" + host.challenge + "\\";
    PlatSocket_SendTo(m_Udp, probe.data(), probe.size(), host.ip, host.queryPort);
}

// Returns false while the request is incomplete, so that ServeClients calls again after more
// input. True means it is settled, by a list or a refusal; a refusal adds no output.
bool MasterServer::HandleRequest(Client& client)
{
    // The answer to the challenge and the list request; both end in "\final\".
    const std::string& in = client.input;
    const size_t list = in.find("\\list\\");
    if (list == std::string::npos || in.find("\\final\\", list) == std::string::npos)
        return false;
    std::string game;
    std::string answer;
    // The input is split at the list request: the challenge answer is looked for before it, the
    // game name after it, so a game name sent along with the answer is not used.
    const std::string_view head(in.data(), list);
    const std::string_view request(in.data() + list, in.size() - list);
    KeyValueText::Find(request, "gamename", game, 63);
    KeyValueText::Find(head, "validate", answer, 64);
    const auto key = m_Config.gameKeys.find(game);
    if (key == m_Config.gameKeys.end() ||
        answer != ServerChallenge::Answer(client.challenge, std::string_view(key->second).substr(0, 6))) {
        // Nothing more is said to a client that cannot answer: its
        // connection just closes.
        Say("refused list " + AddressText(client.ip, 0) + " " + game);
        return true;
    }
    size_t count = 0;
    for (const Host& h : m_Hosts) {
        if (!h.validated || h.game != game)
            continue;
        // Six raw bytes for each host, address first, then the port with its high byte first: 7778
        // becomes 1E 62 in hex. The length is passed to append because a byte may be zero.
        const char record[6] = {static_cast<char>(h.ip[0]),          static_cast<char>(h.ip[1]),
                                static_cast<char>(h.ip[2]),          static_cast<char>(h.ip[3]),
                                static_cast<char>(h.queryPort >> 8), static_cast<char>(h.queryPort & 255)};
        client.output.append(record, 6);
        ++count;
    }
    client.output += "\\final\\";
    Say("list " + std::to_string(count) + " to " + AddressText(client.ip, 0) + " " + game);
    return true;
}

// Sends before it reads, so a list made in this pass goes out in the next one, where the pending
// output makes Step wait for writability.
void MasterServer::ServeClients()
{
    const uint32_t now = PlatTime_GetTickCount();
    for (Client& c : m_Clients) {
        if (!c.output.empty()) {
            const int sent = PlatTcp_Send(c.socket, c.output.data(), c.output.size());
            if (sent < 0) {
                // Dating the client back past its timeout marks it for the removal below, as
                // erasing here would break the loop over the table.
                c.since = now - MASTER_CLIENT_TIMEOUT_MS - 1;
                continue;
            }
            // A send may take only part of the output; the rest stays for the next pass.
            c.output.erase(0, static_cast<size_t>(sent));
        }
        if (!c.answered) {
            char buffer[512];
            const int got = PlatTcp_Recv(c.socket, buffer, sizeof buffer);
            if (got == 0 || (got < 0 && PlatSocket_GetLastError() != PLAT_WSAEWOULDBLOCK)) {
                c.since = now - MASTER_CLIENT_TIMEOUT_MS - 1;
                continue;
            }
            // Input is cut at its limit, so a client cannot make it grow without end. If the full
            // buffer still holds no complete request, the client is dropped.
            if (got > 0)
                c.input.append(buffer, std::min(static_cast<size_t>(got), MASTER_CLIENT_INPUT - c.input.size()));
            if (HandleRequest(c))
                c.answered = true;
            else if (c.input.size() >= MASTER_CLIENT_INPUT)
                c.since = now - MASTER_CLIENT_TIMEOUT_MS - 1;
        }
    }
    m_Clients.erase(std::remove_if(m_Clients.begin(), m_Clients.end(),
                                   [&](const Client& c) {
                                       // An answered client stays until its output has gone, but
                                       // no longer than the timeout, which runs from the time it
                                       // was accepted.
                                       const bool done =
                                           (c.answered && c.output.empty()) || now - c.since > MASTER_CLIENT_TIMEOUT_MS;
                                       if (done)
                                           PlatSocket_Close(c.socket);
                                       return done;
                                   }),
                    m_Clients.end());
}
