// Arbitrary payloads into sessions on 127.0.0.1, as records of
// [length][flags][bytes]: flags bits 0..1 pick the receiver and sender
// (0 the host from its joined player, 1 that player from the host, 2 a
// client still joining from its host connection, 3 the host from a
// connection that is no player's), bits 2..7 move the clock on by 50 ms
// steps. Addresses in player lists are pointed at 127.0.0.1, so fuzzing
// never sends to other machines. The joined player accepts every file
// offered to it into a folder of this process (at most four files of at most
// 64 KiB). The sessions must neither crash nor keep more pool buffers than
// their queues allow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/PlatTime.h"
#include "Z_Network/SessionPTP.h"

namespace {

struct Node {
    NetBufferPool pool;
    SessionPTP session;
    bool Create()
    {
        pool.Init(1024, 1024, 0);
        SessionPTPParams p;
        p.bufferPool = &pool;
        p.socketMode = 2;
        p.port = 0;
        p.handshakeTimeoutMs = 10000;
        p.handshakeResendMs = 200;
        p.initialRoundTripMs = 50;
        p.maxFileSize = 1u << 16;
        return session.Create(p);
    }
    void Update()
    {
        session.Update(true);
        for (uint32_t player; NetBufferHandle b = session.TakeMessage(&player);)
            pool.Release(b);
        for (NetBufferHandle b; (b = session.TakeDirectMessage()) != nullptr;)
            pool.Release(b);
        NetBufferHandle turn[SESSION_MAX_PLAYERS];
        while (session.Receive(turn))
            for (NetBufferHandle b : turn)
                if (b)
                    pool.Release(b);
    }
};

std::string sFolder;

struct Fixture {
    Node host, player, joining;
    std::string folder;
    uint32_t accepted = 0;
    Fixture()
    {
        PlatTime_InstallFakeClock(10000);
        char dir[] = "/tmp/fuzz-session-files-XXXXXX";
        if (mkdtemp(dir) == nullptr)
            abort();
        folder = dir;
        sFolder = folder;
        atexit([] { std::filesystem::remove_all(sFolder); });
    }
    void AcceptOffers()
    {
        std::vector<uint32_t> ids;
        player.session.EnumerateOffers(
            [](const SessionTransfer& t, void* u) {
                if (!t.outgoing)
                    static_cast<std::vector<uint32_t>*>(u)->push_back(t.id);
            },
            &ids);
        for (uint32_t id : ids) {
            const std::string path = folder + "/f" + std::to_string(accepted++ % 4);
            player.session.AcceptFile(id, Z_String(path.c_str()));
        }
    }
    void Tick(uint32_t ms)
    {
        host.Update();
        player.Update();
        joining.Update();
        PlatTime_FakeAdvance(ms);
    }
    NetAddress HostAddress()
    {
        NetAddress a;
        a.SetIP(2, Z_String("127.0.0.1"), host.session.GetPort());
        return a;
    }
    // A host with one joined player, and a client joining a port nobody answers.
    void Ensure()
    {
        if (!host.session.IsActive() || host.session.GetPeerState(1) != PEER_ACTIVE || !player.session.IsActive()) {
            host.session.Destroy();
            player.session.Destroy();
            if (!host.Create() || !player.Create() || !host.session.Host("Fuzz", 4, "data", 4, "host", 4))
                abort();
            host.session.SetOpen(true);
            player.session.Join(HostAddress(), host.session.GetSessionId(), "player", 6);
            for (int i = 0; i < 400 && !player.session.IsActive(); ++i)
                Tick(5);
        }
        if (joining.session.GetState() != SESSION_JOINING) {
            joining.session.Destroy();
            if (!joining.Create())
                abort();
            NetAddress nobody;
            nobody.SetIP(2, Z_String("127.0.0.1"), 1);
            joining.session.Join(nobody, 7, "late", 4);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture* f = new Fixture();
    f->Ensure();
    uint8_t payload[600];
    size_t at = 0;
    while (at + 2 <= size) {
        const uint32_t n = data[at] + (data[at + 1] & 0x3u) * 256u;
        const uint32_t flags = data[at + 1] >> 2;
        at += 2;
        const uint32_t take = n < size - at ? n : static_cast<uint32_t>(size - at);
        if (take == 0 || take > sizeof payload)
            break;
        memcpy(payload, data + at, take);
        at += take;
        if (payload[0] == SESSION_MSG_PLAYER_LIST)
            for (uint32_t e = 5; e + 9 <= take; e += 9) {
                payload[e + 2] = 2;
                payload[e + 3] = 127;
                payload[e + 4] = 0;
                payload[e + 5] = 0;
                payload[e + 6] = 1;
            }
        switch (flags & 3) {
        case 0:
            f->host.session.InjectPayload(1, payload, take);
            break;
        case 1:
            f->player.session.InjectPayload(0, payload, take);
            f->AcceptOffers();
            break;
        case 2:
            f->joining.session.InjectPayload(SESSION_INJECT_FROM_HOST, payload, take);
            break;
        default:
            f->host.session.InjectPayload(9, payload, take);
            break;
        }
        if (flags >> 2)
            f->Tick((flags >> 2) * 50);
    }
    f->Tick(10);
    // Queues are bounded: what the sessions hold stays well inside the pools.
    for (Node* n : {&f->host, &f->player, &f->joining})
        if (n->pool.UsedCount() > 600)
            abort();
    return 0;
}
