// sessionmesh: peer-to-peer sessions in separate processes on 127.0.0.1.
//
//   sessionmesh --test [--players N] [--loss P] [--delay MIN,MAX] [--dup P]
//     Runs the whole check and exits 0 when it holds: a host and N - 1
//     joiners (N = 3 by default, at most 8) that find it by a direct search
//     enter the turn stream at the turn the host names (the first while the
//     host holds at sent turn 41, so at turn 50) on every machine; all hand
//     out 100 complete net turns; the last joiner is killed; the others enter
//     lag mode, vote it out, relay what some of them lack, release it at the
//     same turn and hand out 100 more turns. Every player checks the bytes of
//     every turn it hands out and writes a digest of each turn (the players
//     in it and all their bytes); the digests of every pair of survivors
//     must match turn for turn. The transport's simulated faults: P percent
//     of sent datagrams lost, each held MIN..MAX ms (so they overtake one
//     another), P percent sent twice.
//   sessionmesh --node host|join [--port N] [--players N] [--loss P]
//               [--delay MIN,MAX] [--dup P] [--out FILE]
//     One player of that check (started by --test), talking on stdin/stdout.
//
// Every wait is bounded; the check fails when a step does not happen in time.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Platform/PlatTime.h"
#include "Tools/ChildProcess/ChildProcess.h"
#include "Tools/ToolArgs/ToolArgs.h"
#include "Z_Network/SessionPTP.h"
#include "z_standard/Z_ByteOrder.h"

const char kToolUsage[] =
    "usage: sessionmesh --test [--players N] [--loss P] [--delay MIN,MAX] [--dup P]\n"
    "       (the test starts its own nodes: sessionmesh --node host|join [--port N] [--players N]\n"
    "        [--loss P] [--delay MIN,MAX] [--dup P] [--out FILE])\n";

// The simulated faults of the transport.
struct Faults {
    uint32_t loss = 0, minDelay = 0, maxDelay = 0, duplicate = 0;
};

namespace {

// --- One player -------------------------------------------------------------------------

struct NodeState {
    SessionPTP* session = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> events;
};

void OnEvent(uint32_t code, uint32_t value, void* user)
{
    static_cast<NodeState*>(user)->events.push_back({code, value});
}

void Say(const char* format, uint32_t a = 0, uint32_t b = 0)
{
    printf(format, a, b);
    printf("\n");
    fflush(stdout);
}

bool StdinSaysQuit()
{
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0)
        return false;
    char buffer[64];
    const ssize_t n = read(0, buffer, sizeof buffer);
    return n <= 0 || memchr(buffer, 'q', static_cast<size_t>(n)) != nullptr;
}

// The bytes a player sends for a turn: its index, the turn, then 0..22
// bytes that follow from both, so that every receiver can check them all
// (relayed ones included) and the digests cover more than the player set.
std::vector<uint8_t> TurnBytes(uint32_t player, uint32_t turn)
{
    std::vector<uint8_t> d(5 + turn % 23);
    d[0] = static_cast<uint8_t>(player);
    Z_WriteLE32(d.data() + 1, turn);
    uint32_t x = player * 2654435761u ^ turn * 40503u;
    for (size_t i = 5; i < d.size(); ++i) {
        x = x * 1103515245u + 12345u;
        d[i] = static_cast<uint8_t>(x >> 16);
    }
    return d;
}

uint32_t Digest(uint32_t h, const uint8_t* p, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 16777619u;
    return h;
}

int RunNode(bool host, uint16_t port, uint32_t players, const Faults& faults, const char* out)
{
    NetBufferPool pool;
    pool.Init(1024, 1024, 256);
    SessionPTP session;
    SessionPTPParams params;
    params.bufferPool = &pool;
    params.socketMode = 2;
    params.port = 0;
    // Lost handshake packets are sent again soon (the game waits longer).
    params.handshakeResendMs = 500;
    params.handshakeTimeoutMs = 30000;
    params.initialRoundTripMs = 50;
    if (!session.Create(params)) {
        fprintf(stderr, "sessionmesh: the session could not be created\n");
        return 2;
    }
    session.SetPacketLoss(faults.loss, 0);
    session.SetPacketFaults(faults.minDelay, faults.maxDelay, faults.duplicate);
    session.SetLagThreshold(1000);
    NodeState state;
    state.session = &session;
    for (uint32_t code = 0; code < SESSION_EVENT_COUNT; ++code)
        session.SetEventCallback(code, OnEvent, &state);

    uint32_t holdAt = NET_TURN_NONE;
    if (host) {
        if (!session.Host("Mesh", 4, "data", 4, "host", 4))
            return 2;
        session.SetOpen(true);
        session.SetListed(true);
        holdAt = 41;
        Say("PORT %u", session.GetPort());
    } else {
        NetAddress address;
        address.SetIP(2, Z_String("127.0.0.1"), port);
        session.StartDirectSearch(address);
    }

    const uint32_t everyone = (1u << players) - 1;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> handed;  // turn -> players, digest
    uint32_t full = 0, after = 0, badData = 0;
    bool saidFull = false, saidAfter = false, saidHolding = false, joinAsked = false, released = false;
    const uint32_t start = PlatTime_GetTickCount();
    uint32_t lastSend = 0;
    while (PlatTime_GetTickCount() - start < 240000) {
        int32_t sendBudget = host && holdAt != NET_TURN_NONE ? 64 : 1;
        if (StdinSaysQuit())
            break;
        session.Update(true);
        if (!host && !joinAsked && session.GetFoundCount() > 0) {
            uint32_t id = NET_TURN_NONE;
            session.EnumerateSessions(
                [](const SessionFound& f, void* u) { *static_cast<uint32_t*>(u) = f.sessionId; }, &id);
            NetAddress address;
            address.SetIP(2, Z_String("127.0.0.1"), port);
            joinAsked = session.Join(address, id, "join", 4);
        }
        for (const auto& e : state.events) {
            if (e.first == SESSION_EVENT_LOCAL_PLAYER_JOINED)
                Say("ENTERED %u %u", e.second, session.GetJoinTurn(e.second));
            else if (e.first == SESSION_EVENT_PLAYER_ADDED && static_cast<int32_t>(e.second) != session.GetLocalPlayerId())
                Say("JOIN %u %u", e.second, session.GetJoinTurn(e.second));
            else if (e.first == SESSION_EVENT_LAG_STARTED)
                Say("LAG");
            else if (e.first == SESSION_EVENT_PLAYER_LEFT_TURNS && static_cast<int32_t>(e.second) != session.GetLocalPlayerId()) {
                Say("GAVEUP %u %u", e.second, session.GetNetTurn());
                released = true;
            }
            if (host && e.first == SESSION_EVENT_PLAYER_ADDED && e.second == 1)
                holdAt = NET_TURN_NONE;
        }
        state.events.clear();
        if (!session.IsActive()) {
            PlatTime_Sleep(1);
            continue;
        }
        const uint32_t local = static_cast<uint32_t>(session.GetLocalPlayerId());
        // A net turn every 40 ms at most, three turns ahead, as a game paces them.
        const uint32_t now = PlatTime_GetTickCount();
        if (now - lastSend >= 40 || holdAt != NET_TURN_NONE)
            lastSend = now;
        else
            sendBudget = 0;
        while (sendBudget-- > 0 && (holdAt == NET_TURN_NONE || session.GetSentNetTurn() != holdAt) &&
               (session.GetSentNetTurn() == NET_TURN_NONE ||
                SessionPTP::TurnBefore(session.GetSentNetTurn(), session.GetNetTurn() + 2))) {
            const std::vector<uint8_t> data = TurnBytes(local, SessionPTP::NextTurn(session.GetSentNetTurn()));
            const SessionGatherPiece piece{data.data(), static_cast<uint32_t>(data.size())};
            if (!session.SendToAll(&piece, 1))
                break;
        }
        if (holdAt != NET_TURN_NONE && !saidHolding && session.GetSentNetTurn() == holdAt) {
            Say("HOLDING %u", holdAt);
            saidHolding = true;
        }
        NetBufferHandle b[SESSION_MAX_PLAYERS];
        while (session.Receive(b)) {
            const uint32_t turn = SessionPTP::PrevTurn(session.GetNetTurn());
            uint32_t mask = 0, digest = 2166136261u;
            for (uint32_t i = 0; i < SESSION_MAX_PLAYERS; ++i) {
                if (!b[i])
                    continue;
                uint32_t n = 0;
                const uint8_t* d = pool.GetData(b[i], &n);
                if (TurnBytes(i, turn) != std::vector<uint8_t>(d, d + n)) {
                    if (badData < 3)
                        fprintf(stderr, "bad data: turn %u player %u holds player %u turn %u (%u bytes)\n", turn, i,
                                n ? d[0] : 0u, n >= 5 ? Z_ReadLE32(d + 1) : 0u, n);
                    ++badData;
                }
                const uint8_t who = static_cast<uint8_t>(i);
                digest = Digest(Digest(digest, &who, 1), d, n);
                mask |= 1u << i;
                pool.Release(b[i]);
            }
            handed[turn] = {mask, digest};
            if (mask == everyone)
                ++full;
            if (released)
                ++after;
        }
        if (full >= 100 && !saidFull) {
            Say("FULL100");
            saidFull = true;
        }
        if (after >= 100 && !saidAfter) {
            Say("AFTER100");
            saidAfter = true;
        }
        // The game's lag monitor, with a shorter patience.
        if (session.IsInLagMode())
            for (uint32_t p = 0; p < 8; ++p)
                if (p != local && session.IsPlayerInTurn(p, 1) && session.GetSilence(p) > 2000)
                    session.GiveUpOnPlayer(p);
        PlatTime_Sleep(1);
    }
    if (out) {
        FILE* f = fopen(out, "w");
        if (f) {
            for (const auto& t : handed)
                fprintf(f, "%u %u %u\n", t.first, t.second.first, t.second.second);
            fclose(f);
        }
    }
    Say("RELAYS %u %u", session.GetRelaysSent(), session.GetRelaysQueued());
    Say("BAD %u", badData);
    session.Destroy();
    return 0;
}

// --- The check --------------------------------------------------------------------------

typedef ChildProcess Child;

// Waits until every child in the list printed a line starting with prefix.
bool WaitFor(std::vector<Child*> children, const std::string& prefix, uint32_t ms, std::vector<std::string>* found)
{
    const uint32_t start = PlatTime_GetTickCount();
    while (PlatTime_GetTickCount() - start < ms) {
        bool all = true;
        if (found)
            found->clear();
        for (Child* c : children) {
            DrainChild(*c);
            bool has = false;
            for (const std::string& l : c->lines)
                if (l.compare(0, prefix.size(), prefix) == 0) {
                    has = true;
                    if (found)
                        found->push_back(l);
                    break;
                }
            all = all && has;
        }
        if (all)
            return true;
        PlatTime_Sleep(5);
    }
    fprintf(stderr, "sessionmesh: timed out waiting for \"%s\"\n", prefix.c_str());
    return false;
}

// Turn -> "players digest" of one player's file.
std::map<uint32_t, std::string> ReadTurns(const std::string& path)
{
    std::map<uint32_t, std::string> turns;
    FILE* f = fopen(path.c_str(), "r");
    unsigned t, m, d;
    while (f && fscanf(f, "%u %u %u", &t, &m, &d) == 3)
        turns[t] = std::to_string(m) + " " + std::to_string(d);
    if (f)
        fclose(f);
    return turns;
}

std::vector<std::string> FaultArgs(const Faults& f)
{
    return {"--loss", std::to_string(f.loss), "--delay",
            std::to_string(f.minDelay) + "," + std::to_string(f.maxDelay), "--dup", std::to_string(f.duplicate)};
}

int RunCheck(uint32_t players, const Faults& faults)
{
    signal(SIGPIPE, SIG_IGN);
    char dir[] = "/tmp/sessionmesh.XXXXXX";
    if (!mkdtemp(dir))
        return 2;
    std::vector<Child> nodes(players);
    std::vector<std::string> outs(players);
    std::vector<Child*> all;
    std::vector<std::string> names(players);
    for (uint32_t i = 0; i < players; ++i) {
        names[i] = i == 0 ? "host" : "join" + std::to_string(i);
        nodes[i].name = names[i].c_str();
        outs[i] = std::string(dir) + "/" + names[i] + ".txt";
        all.push_back(&nodes[i]);
    }
    const std::string playersText = std::to_string(players);
    int result = 1;
    auto fail = [&](const std::string& what) {
        fprintf(stderr, "sessionmesh: %s\n", what.c_str());
        return 1;
    };
    auto args = [&](uint32_t i, const std::string& port) {
        std::vector<std::string> a{"sessionmesh", "--node", i == 0 ? "host" : "join", "--players", playersText,
                                   "--out", outs[i]};
        if (i > 0) {
            a.push_back("--port");
            a.push_back(port);
        }
        for (const std::string& f : FaultArgs(faults))
            a.push_back(f);
        return a;
    };
    do {
        std::vector<std::string> found;
        if (!SpawnChild(nodes[0], args(0, "")) || !WaitFor({&nodes[0]}, "PORT ", 10000, &found)) {
            result = fail("the host did not start");
            break;
        }
        const std::string port = found[0].substr(5);
        // The first joiner comes once the host holds, so that the turn it
        // enters at does not depend on how fast the host got there.
        if (!WaitFor({&nodes[0]}, "HOLDING ", 30000, nullptr)) {
            result = fail("the host did not reach the turn it holds at");
            break;
        }
        bool joined = true;
        for (uint32_t i = 1; i < players && joined; ++i) {
            const std::string entered = "ENTERED " + std::to_string(i) + " ";
            if (!SpawnChild(nodes[i], args(i, port)) || !WaitFor({&nodes[i]}, "ENTERED ", 60000, &found) ||
                found[0].compare(0, entered.size(), entered) != 0) {
                result = fail(names[i] + " did not enter");
                joined = false;
                break;
            }
            const std::string turn = found[0].substr(entered.size());
            if (i == 1 && turn != "50") {
                result = fail("the first joiner did not enter at turn 50");
                joined = false;
                break;
            }
            std::vector<Child*> before(all.begin(), all.begin() + i);
            const std::string join = "JOIN " + std::to_string(i) + " ";
            if (!WaitFor(before, join, 30000, &found)) {
                result = fail("the players did not all see " + names[i] + " join");
                joined = false;
                break;
            }
            for (const std::string& line : found)
                if (line != join + turn) {
                    result = fail("the machines do not agree on the turn " + names[i] + " enters");
                    joined = false;
                }
        }
        if (!joined)
            break;
        if (!WaitFor(all, "FULL100", 90000, nullptr)) {
            result = fail("the players did not complete 100 net turns together");
            break;
        }
        Child& victim = nodes[players - 1];
        kill(victim.pid, SIGKILL);
        waitpid(victim.pid, nullptr, 0);
        victim.pid = -1;
        std::vector<Child*> survivors(all.begin(), all.end() - 1);
        const std::string gaveUp = "GAVEUP " + std::to_string(players - 1) + " ";
        if (!WaitFor(survivors, "LAG", 20000, nullptr) || !WaitFor(survivors, gaveUp, 60000, &found)) {
            result = fail("the killed player was not given up");
            break;
        }
        if (!WaitFor(survivors, "AFTER100", 90000, nullptr)) {
            result = fail("play did not go on for the others");
            break;
        }
        for (Child* c : survivors)
            if (write(c->in, "q\n", 2) != 2)
                result = 2;
        if (!WaitFor(survivors, "BAD ", 10000, &found)) {
            result = fail("the survivors did not finish");
            break;
        }
        bool bad = false;
        for (const std::string& line : found)
            bad = bad || line != "BAD 0";
        if (bad) {
            result = fail("turn data came out wrong");
            break;
        }
        unsigned relayed = 0;
        WaitFor(survivors, "RELAYS ", 1000, &found);
        for (const std::string& line : found) {
            unsigned sent = 0, queued = 0;
            if (sscanf(line.c_str(), "RELAYS %u %u", &sent, &queued) == 2)
                relayed += sent;
        }
        // Every pair of survivors handed out the same turns: the same players
        // with the same bytes.
        std::vector<std::map<uint32_t, std::string>> turns;
        for (uint32_t i = 0; i + 1 < players; ++i)
            turns.push_back(ReadTurns(outs[i]));
        uint32_t fewest = 0xFFFFFFFFu, differ = 0;
        for (size_t i = 0; i < turns.size(); ++i)
            for (size_t j = i + 1; j < turns.size(); ++j) {
                uint32_t common = 0;
                for (const auto& t : turns[i]) {
                    auto it = turns[j].find(t.first);
                    if (it == turns[j].end())
                        continue;
                    ++common;
                    differ += it->second != t.second ? 1 : 0;
                }
                fewest = common < fewest ? common : fewest;
            }
        printf("sessionmesh: %u players, the fewest turns two survivors share %u, %u differ, %u relays sent\n",
               players, fewest, differ, relayed);
        if (differ != 0 || fewest < 200) {
            result = fail("the survivors handed out different turns");
            break;
        }
        result = 0;
    } while (false);
    for (Child& c : nodes)
        if (c.pid > 0) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, nullptr, 0);
        }
    for (const std::string& o : outs)
        unlink(o.c_str());
    rmdir(dir);
    printf("sessionmesh: %s\n", result == 0 ? "passed" : "FAILED");
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (ToolAsksForHelp(argc, argv, kToolUsage))
        return 0;
    bool test = false, host = false;
    uint32_t players = 3;
    Faults faults;
    uint16_t port = 0;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--test")
            test = true;
        else if (a == "--node" && i + 1 < argc)
            host = std::string(argv[++i]) == "host";
        else if (a == "--players" && i + 1 < argc)
            players = static_cast<uint32_t>(atoi(argv[++i]));
        else if (a == "--loss" && i + 1 < argc)
            faults.loss = static_cast<uint32_t>(atoi(argv[++i]));
        else if (a == "--dup" && i + 1 < argc)
            faults.duplicate = static_cast<uint32_t>(atoi(argv[++i]));
        else if (a == "--delay" && i + 1 < argc) {
            unsigned lo = 0, hi = 0;
            if (sscanf(argv[++i], "%u,%u", &lo, &hi) != 2 || lo > hi || hi > 1000)
                return ToolBadCommandLine("sessionmesh", "--delay wants MIN,MAX in ms (at most 1000)", kToolUsage);
            faults.minDelay = lo;
            faults.maxDelay = hi;
        } else if (a == "--port" && i + 1 < argc)
            port = static_cast<uint16_t>(atoi(argv[++i]));
        else if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else
            return ToolBadCommandLine("sessionmesh", "unknown option '" + a + "'", kToolUsage);
    }
    if (players < 3 || players > 8)
        return ToolBadCommandLine("sessionmesh", "--players wants 3 to 8", kToolUsage);
    if (faults.loss > 50 || faults.duplicate > 50)
        return ToolBadCommandLine("sessionmesh", "--loss and --dup take at most 50 percent", kToolUsage);
    if (test)
        return RunCheck(players, faults);
    if (argc < 3)
        return ToolBadCommandLine("sessionmesh", "", kToolUsage);
    return RunNode(host, port, players, faults, out);
}
