// The transport's hot paths on 127.0.0.1: the cost of one idle tick of a
// transport holding 8 connections, and reliable 200-byte messages per second
// between two transports (sender and receiver ticked in turn on one thread).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Z_Network/Pumper.h"

namespace {

// Connects transports within one process and measures them while they are ticked by hand. An
// Endpoint joins a buffer pool, a transport using it and the list of connections reported by the
// connected callback. Nothing advances by itself: handshakes and messages progress through Update
// calls, so both benchmarks tick all ends before timing starts. The pool is declared before the
// transport and so is destroyed after it.
struct Endpoint {
    NetBufferPool pool;
    Pumper transport;
    std::vector<PumperConnId> accepted;

    // The user pointer is the Endpoint itself, so an Endpoint must not change its address after
    // construction. The clients are held by unique_ptr, which keeps them in place when their
    // vector grows.
    static void OnConnected(const PumperEvent& e, void* user)
    {
        static_cast<Endpoint*>(user)->accepted.push_back(e.connection);
    }
    explicit Endpoint(uint32_t maxMessage = 256)
    {
        PumperConfig config;
        config.socketMode = 2;
        config.maxMessage = maxMessage;
        pool.Init(maxMessage + 64, 2048, 0);
        transport.Create(config, &pool, nullptr);
        transport.SetCallback(PUMPER_EVENT_CONNECTED, &Endpoint::OnConnected, this);
    }
    // The port isn't set in the configuration but asked from the transport, so this works only
    // after Create.
    NetAddress Address()
    {
        NetAddress a;
        a.SetIP(2, Z_String("127.0.0.1"), transport.GetPort());
        return a;
    }
};

// Going round the endpoints n times, rather than ticking one of them n times, lets an answer reach
// the other end between two updates.
void TickAll(std::vector<Endpoint*>& all, int n)
{
    for (int i = 0; i < n; ++i)
        for (Endpoint* e : all)
            e->transport.Update(1);
}

void BM_IdleUpdateWithEightConnections(benchmark::State& state)
{
    Endpoint server;
    std::vector<std::unique_ptr<Endpoint>> clients;
    std::vector<Endpoint*> all{&server};
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<Endpoint>());
        all.push_back(clients.back().get());
        PumperConnId id;
        clients.back()->transport.Connect(server.Address(), &id);
    }
    TickAll(all, 50);
    for (auto _ : state)
        server.transport.Update(1);
    // Reports the real count, so a handshake that didn't finish in the 50 rounds shows up as fewer
    // than 8.
    state.counters["connections"] = static_cast<double>(server.transport.GetActiveCount());
}
BENCHMARK(BM_IdleUpdateWithEightConnections);

void BM_ReliableMessagesOnLoopback(benchmark::State& state)
{
    Endpoint a, b;
    std::vector<Endpoint*> all{&a, &b};
    PumperConnId id = 0;
    a.transport.Connect(b.Address(), &id);
    TickAll(all, 20);
    if (b.accepted.empty()) {
        state.SkipWithError("no connection");
        return;
    }
    // The two ends name the connection separately: a sends with the id from Connect, b receives
    // with the id from its callback.
    const PumperConnId bid = b.accepted[0];
    const uint8_t message[200] = {1, 2, 3};
    int64_t delivered = 0;
    for (auto _ : state) {
        // Fill the window, then tick until the receiver has taken everything.
        int sent = 0;
        while (a.transport.Send(id, message, sizeof message, 1))
            ++sent;
        int got = 0;
        // The guard ends the wait after 10,000 rounds, so lost progress can't hang the benchmark.
        // Received buffers return to b's pool, which would otherwise run down. The rate counts
        // what arrived, not what was sent.
        for (int guard = 0; got < sent && guard < 10000; ++guard) {
            a.transport.Update(1);
            b.transport.Update(1);
            for (NetBufferHandle h; (h = b.transport.Receive(bid, 0)) != nullptr; ++got)
                b.pool.Release(h);
        }
        delivered += got;
    }
    state.SetItemsProcessed(delivered);
    state.counters["messages/s"] = benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReliableMessagesOnLoopback)->UseRealTime();

}  // namespace
