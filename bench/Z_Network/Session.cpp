// The session's cost per net turn with 8 players on 127.0.0.1, all in one
// thread: every player sends its turn data (a 40-byte block) and every
// session is updated until each has handed out that net turn. One iteration
// is one net turn of all 8 machines; the counter per_player is the share of
// one machine. The fake clock moves 50 ms per net turn, so no time-out or
// lag vote fires.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Platform/PlatTime.h"
#include "Z_Network/SessionPTP.h"

namespace {

struct Player {
    NetBufferPool pool;
    SessionPTP session;
    Player()
    {
        pool.Init(1024, 1024, 0);
        SessionPTPParams p;
        p.bufferPool = &pool;
        p.socketMode = 2;
        p.port = 0;
        p.handshakeResendMs = 200;
        p.initialRoundTripMs = 20;
        session.Create(p);
    }
    // Hands out every complete net turn; how many.
    int Drain()
    {
        int n = 0;
        NetBufferHandle b[SESSION_MAX_PLAYERS];
        while (session.Receive(b)) {
            for (NetBufferHandle h : b)
                if (h)
                    pool.Release(h);
            ++n;
        }
        return n;
    }
};

void UpdateAll(std::vector<std::unique_ptr<Player>>& players)
{
    for (auto& p : players)
        p->session.Update(true);
}

void BM_SessionNetTurnEightPlayers(benchmark::State& state)
{
    PlatFakeClockScope clock(1000);
    std::vector<std::unique_ptr<Player>> players;
    for (int i = 0; i < 8; ++i)
        players.push_back(std::make_unique<Player>());
    players[0]->session.Host("Bench", 5, nullptr, 0, nullptr, 0);
    players[0]->session.SetOpen(true);
    NetAddress host;
    host.SetIP(2, Z_String("127.0.0.1"), players[0]->session.GetPort());
    uint8_t block[40] = {};
    const SessionGatherPiece piece{block, sizeof block};
    for (int i = 1; i < 8; ++i) {
        players[i]->session.Join(host, players[0]->session.GetSessionId(), nullptr, 0);
        for (int k = 0; k < 2000 && !players[i]->session.IsActive(); ++k) {
            UpdateAll(players);
            for (auto& p : players)
                if (p->session.IsActive()) {
                    while (SessionPTP::TurnBefore(p->session.GetSentNetTurn(), p->session.GetNetTurn() + 2) ||
                           p->session.GetSentNetTurn() == NET_TURN_NONE)
                        if (!p->session.SendToAll(&piece, 1))
                            break;
                    p->Drain();
                }
            PlatTime_FakeAdvance(5);
        }
    }
    // Everybody in step: sent three turns ahead of the turn to hand out.
    for (int k = 0; k < 400; ++k) {
        UpdateAll(players);
        for (auto& p : players) {
            while (SessionPTP::TurnBefore(p->session.GetSentNetTurn(), p->session.GetNetTurn() + 2))
                if (!p->session.SendToAll(&piece, 1))
                    break;
            p->Drain();
        }
        PlatTime_FakeAdvance(5);
    }
    int64_t turns = 0;
    for (auto _ : state) {
        for (auto& p : players)
            p->session.SendToAll(&piece, 1);
        int left = static_cast<int>(players.size());
        std::vector<int> got(players.size(), 0);
        for (int guard = 0; left > 0 && guard < 100000; ++guard) {
            for (size_t i = 0; i < players.size(); ++i) {
                players[i]->session.Update(true);
                if (!got[i] && players[i]->Drain() > 0) {
                    got[i] = 1;
                    --left;
                }
            }
        }
        PlatTime_FakeAdvance(50);
        ++turns;
    }
    uint32_t active = 0;
    for (auto& p : players)
        active += p->session.IsActive() ? 1u : 0u;
    state.counters["players"] = active;
    state.counters["per_player"] =
        benchmark::Counter(static_cast<double>(turns) * 8, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SessionNetTurnEightPlayers)->Unit(benchmark::kMicrosecond);

}  // namespace
