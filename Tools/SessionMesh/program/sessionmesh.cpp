// sessionmesh: peer-to-peer sessions in separate processes on 127.0.0.1.
//
//   sessionmesh --test [--loss P]
//     Runs the whole check and exits 0 when it holds: a host and two joiners
//     that find it by a direct search enter the turn stream at the turn the
//     host names (the first while the host holds at sent turn 41, so at turn
//     50) on every machine; all three hand out 100 complete net turns; the
//     second joiner is killed; the other two enter lag mode, vote it out,
//     relay what one of them lacks, release it at the same turn and hand
//     out 100 more turns; both hand out the same turns with the same players.
//     P is the transport's simulated loss of sent datagrams, in percent.
//   sessionmesh --node host|join [--port N] [--loss P] [--out FILE]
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
    "usage: sessionmesh --test [--loss P]\n"
    "       (the test starts its own nodes: sessionmesh --node host|join [--port N] [--loss P] [--out FILE])\n";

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

int RunNode(bool host, uint16_t port, uint32_t loss, const char* out)
{
    NetBufferPool pool;
    pool.Init(1024, 512, 128);
    SessionPTP session;
    SessionPTPParams params;
    params.bufferPool = &pool;
    params.socketMode = 2;
    params.port = 0;
    params.maxTurnDataSize = 278;
    params.transport.maxMessage = 512;
    // Lost handshake packets are sent again soon (the game waits longer).
    params.handshakeResendMs = 500;
    params.handshakeTimeoutMs = 30000;
    // Retransmission time-outs double with every packet sent again; on
    // 127.0.0.1 they are capped low so that a run under loss stays short.
    params.initialRoundTripMs = 50;
    params.transport.maxRetransmit = 300;
    if (!session.Create(params)) {
        fprintf(stderr, "sessionmesh: the session could not be created\n");
        return 2;
    }
    session.SetPacketLoss(loss, 0);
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

    std::map<uint32_t, uint32_t> handed;
    uint32_t full = 0, after = 0, badData = 0;
    bool saidFull = false, saidAfter = false, joinAsked = false, released = false;
    const uint32_t start = PlatTime_GetTickCount();
    uint32_t lastSend = 0;
    while (PlatTime_GetTickCount() - start < 120000) {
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
        const uint8_t local = static_cast<uint8_t>(session.GetLocalPlayerId());
        // A net turn every 40 ms at most, three turns ahead, as a game paces them.
        const uint32_t now = PlatTime_GetTickCount();
        if (now - lastSend >= 40 || holdAt != NET_TURN_NONE)
            lastSend = now;
        else
            sendBudget = 0;
        while (sendBudget-- > 0 && (holdAt == NET_TURN_NONE || session.GetSentNetTurn() != holdAt) &&
               (session.GetSentNetTurn() == NET_TURN_NONE ||
                SessionPTP::TurnBefore(session.GetSentNetTurn(), session.GetNetTurn() + 2))) {
            uint8_t data[5];
            data[0] = local;
            Z_WriteLE32(data + 1, SessionPTP::NextTurn(session.GetSentNetTurn()));
            const SessionGatherPiece piece{data, sizeof data};
            if (!session.SendToAll(&piece, 1))
                break;
        }
        NetBufferHandle b[SESSION_MAX_PLAYERS];
        while (session.Receive(b)) {
            const uint32_t turn = SessionPTP::PrevTurn(session.GetNetTurn());
            uint32_t mask = 0;
            for (uint32_t i = 0; i < SESSION_MAX_PLAYERS; ++i) {
                if (!b[i])
                    continue;
                uint32_t n = 0;
                const uint8_t* d = pool.GetData(b[i], &n);
                if (n != 5 || d[0] != i || Z_ReadLE32(d + 1) != turn) {
                    if (badData < 3)
                        fprintf(stderr, "bad data: turn %u player %u holds player %u turn %u (%u bytes)\n", turn, i,
                                n ? d[0] : 0u, n >= 5 ? Z_ReadLE32(d + 1) : 0u, n);
                    ++badData;
                }
                mask |= 1u << i;
                pool.Release(b[i]);
            }
            handed[turn] = mask;
            if (mask == 7u)
                ++full;
            if (released && mask == 3u)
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
                if (static_cast<int32_t>(p) != session.GetLocalPlayerId() && session.IsPlayerInTurn(p, 1) &&
                    session.GetSilence(p) > 2000)
                    session.GiveUpOnPlayer(p);
        PlatTime_Sleep(1);
    }
    if (out) {
        FILE* f = fopen(out, "w");
        if (f) {
            for (const auto& t : handed)
                fprintf(f, "%u %u\n", t.first, t.second);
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

std::map<uint32_t, uint32_t> ReadTurns(const std::string& path)
{
    std::map<uint32_t, uint32_t> turns;
    FILE* f = fopen(path.c_str(), "r");
    unsigned t, m;
    while (f && fscanf(f, "%u %u", &t, &m) == 2)
        turns[t] = m;
    if (f)
        fclose(f);
    return turns;
}

int RunCheck(uint32_t loss)
{
    signal(SIGPIPE, SIG_IGN);
    char dir[] = "/tmp/sessionmesh.XXXXXX";
    if (!mkdtemp(dir))
        return 2;
    const std::string hostOut = std::string(dir) + "/host.txt", joinOut = std::string(dir) + "/join1.txt";
    const std::string lossText = std::to_string(loss);
    Child host, j1, j2;
    host.name = "host";
    j1.name = "join1";
    j2.name = "join2";
    std::vector<Child*> all{&host, &j1, &j2};
    int result = 1;
    auto fail = [&](const char* what) {
        fprintf(stderr, "sessionmesh: %s\n", what);
        return 1;
    };
    do {
        std::vector<std::string> found;
        if (!SpawnChild(host, {"sessionmesh", "--node", "host", "--loss", lossText, "--out", hostOut}) ||
            !WaitFor({&host}, "PORT ", 10000, &found)) {
            result = fail("the host did not start");
            break;
        }
        const std::string port = found[0].substr(5);
        if (!SpawnChild(j1, {"sessionmesh", "--node", "join", "--port", port, "--loss", lossText, "--out", joinOut}) ||
            !WaitFor({&j1}, "ENTERED ", 60000, &found) || !WaitFor({&host}, "JOIN 1 ", 5000, nullptr)) {
            result = fail("the first joiner did not enter");
            break;
        }
        if (found[0] != "ENTERED 1 50") {
            result = fail("the first joiner did not enter at turn 50");
            break;
        }
        std::vector<std::string> hostSays;
        WaitFor({&host}, "JOIN 1 ", 100, &hostSays);
        if (hostSays[0] != "JOIN 1 50") {
            result = fail("the host does not let the first joiner in at turn 50");
            break;
        }
        if (!SpawnChild(j2, {"sessionmesh", "--node", "join", "--port", port, "--loss", lossText}) ||
            !WaitFor({&j2}, "ENTERED ", 60000, &found)) {
            result = fail("the second joiner did not enter");
            break;
        }
        const std::string turn2 = found[0].substr(strlen("ENTERED 2 "));
        if (found[0].compare(0, 10, "ENTERED 2 ") != 0 || !WaitFor({&host, &j1}, "JOIN 2 ", 30000, &found) ||
            found[0] != "JOIN 2 " + turn2 || found[1] != "JOIN 2 " + turn2) {
            result = fail("the machines do not agree on the second joiner's turn");
            break;
        }
        if (!WaitFor(all, "FULL100", 60000, nullptr)) {
            result = fail("the three players did not complete 100 net turns");
            break;
        }
        kill(j2.pid, SIGKILL);
        waitpid(j2.pid, nullptr, 0);
        j2.pid = -1;
        if (!WaitFor({&host, &j1}, "LAG", 10000, nullptr) ||
            !WaitFor({&host, &j1}, "GAVEUP 2 ", 30000, &found)) {
            result = fail("the killed player was not given up");
            break;
        }
        if (!WaitFor({&host, &j1}, "AFTER100", 60000, nullptr)) {
            result = fail("play did not go on for the other two");
            break;
        }
        for (Child* c : {&host, &j1})
            if (write(c->in, "q\n", 2) != 2)
                result = 2;
        if (!WaitFor({&host, &j1}, "BAD ", 10000, &found) || found[0] != "BAD 0" || found[1] != "BAD 0") {
            result = fail("turn data came out wrong");
            break;
        }
        // The killed player's turn data went from one survivor to the other.
        unsigned sent[2] = {0, 0}, queued[2] = {0, 0};
        if (!WaitFor({&host, &j1}, "RELAYS ", 1000, &found) ||
            sscanf(found[0].c_str(), "RELAYS %u %u", &sent[0], &queued[0]) != 2 ||
            sscanf(found[1].c_str(), "RELAYS %u %u", &sent[1], &queued[1]) != 2 || sent[0] + sent[1] == 0) {
            result = fail("no turn data of the killed player was relayed");
            break;
        }
        const std::map<uint32_t, uint32_t> a = ReadTurns(hostOut), b = ReadTurns(joinOut);
        uint32_t common = 0, differ = 0;
        for (const auto& t : a) {
            auto it = b.find(t.first);
            if (it == b.end())
                continue;
            ++common;
            differ += it->second != t.second ? 1 : 0;
        }
        printf("sessionmesh: %u turns handed out by both, %u differ\n", common, differ);
        if (differ != 0 || common < 200) {
            result = fail("the two players handed out different turns");
            break;
        }
        result = 0;
    } while (false);
    for (Child* c : all)
        if (c->pid > 0) {
            kill(c->pid, SIGKILL);
            waitpid(c->pid, nullptr, 0);
        }
    unlink(hostOut.c_str());
    unlink(joinOut.c_str());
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
    uint32_t loss = 0;
    uint16_t port = 0;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--test")
            test = true;
        else if (a == "--node" && i + 1 < argc)
            host = std::string(argv[++i]) == "host";
        else if (a == "--loss" && i + 1 < argc)
            loss = static_cast<uint32_t>(atoi(argv[++i]));
        else if (a == "--port" && i + 1 < argc)
            port = static_cast<uint16_t>(atoi(argv[++i]));
        else if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else
            return ToolBadCommandLine("sessionmesh", "unknown option '" + a + "'", kToolUsage);
        (void)next;
    }
    if (test)
        return RunCheck(loss);
    if (argc < 3) {
        return ToolBadCommandLine("sessionmesh", "", kToolUsage);
    }
    return RunNode(host, port, loss, out);
}
