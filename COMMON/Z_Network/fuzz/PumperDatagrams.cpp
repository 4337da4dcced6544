// Arbitrary datagrams into a connected transport: records of
// [length][flags][bytes]. flags bit 0 writes the connection's id into bytes
// 1..4 so the datagram reaches the connection, bit 1 sends it from the peer's
// address (else from a stranger), bits 2..7 move the clock on by 50 ms steps.
// The transport must neither crash nor hold more pool buffers than its
// records and blocks account for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Platform/PlatTime.h"
#include "Z_Network/Pumper.h"

namespace {

struct Fixture {
    NetBufferPool poolA, poolB;
    Pumper a, b;
    PumperConnId idA = 0, idB = PUMPER_NO_ID;

    static void OnConnected(const PumperEvent& e, void* user)
    {
        static_cast<Fixture*>(user)->idB = e.connection;
    }

    Fixture()
    {
        PlatTime_InstallFakeClock(10000);
        PumperConfig config;
        config.socketMode = 2;
        poolA.Init(config.maxMessage + 64, 512, 0);
        poolB.Init(config.maxMessage + 64, 512, 0);
        if (!a.Create(config, &poolA, nullptr) || !b.Create(config, &poolB, nullptr))
            abort();
        b.SetCallback(PUMPER_EVENT_CONNECTED, &Fixture::OnConnected, this);
    }
    NetAddress AddressOf(Pumper& p)
    {
        NetAddress n;
        n.SetIP(2, Z_String("127.0.0.1"), p.GetPort());
        return n;
    }
    void Tick(uint32_t ms)
    {
        a.Update(1);
        b.Update(1);
        PlatTime_FakeAdvance(ms);
    }
    void EnsureConnected()
    {
        if (a.IsConnected(idA) && idB != PUMPER_NO_ID && b.IsConnected(idB))
            return;
        if (idB != PUMPER_NO_ID)
            b.Disconnect(idB, 0, 0);
        a.Disconnect(idA, 0, 0);
        idB = PUMPER_NO_ID;
        a.Connect(AddressOf(b), &idA);
        for (int i = 0; i < 20 && !(a.IsConnected(idA) && idB != PUMPER_NO_ID); ++i)
            Tick(1);
    }
    void Drain()
    {
        for (NetBufferHandle h; (h = b.Receive(idB, 0)) != nullptr;)
            poolB.Release(h);
        for (NetBufferHandle h; (h = a.Receive(idA, 0)) != nullptr;)
            poolA.Release(h);
        for (NetBufferHandle h; (h = b.ReceiveDirect(0)) != nullptr;)
            poolB.Release(h);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture* f = new Fixture();
    f->EnsureConnected();
    const NetAddress peer = f->AddressOf(f->a);
    NetAddress stranger;
    stranger.SetIP(2, Z_String("127.0.0.1"), 1);
    uint8_t packet[512];
    size_t at = 0;
    while (at + 2 <= size) {
        const uint32_t n = data[at];
        const uint32_t flags = data[at + 1];
        at += 2;
        const uint32_t take = n < size - at ? n : static_cast<uint32_t>(size - at);
        memcpy(packet, data + at, take);
        at += take;
        if ((flags & 1) && take >= 5) {
            packet[1] = static_cast<uint8_t>(f->idB);
            packet[2] = static_cast<uint8_t>(f->idB >> 8);
            packet[3] = static_cast<uint8_t>(f->idB >> 16);
            packet[4] = static_cast<uint8_t>(f->idB >> 24);
        }
        f->b.InjectDatagram((flags & 2) ? peer : stranger, packet, take);
        f->Tick((flags >> 2) * 50);
        f->Drain();
    }
    for (int i = 0; i < 4; ++i)
        f->Tick(10);
    f->Drain();
    // Everything B holds is accounted for by its records and connection blocks.
    if (f->poolB.UsedCount() > 64 + 64 * 8)
        abort();
    return 0;
}
