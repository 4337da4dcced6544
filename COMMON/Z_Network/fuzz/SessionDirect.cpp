// Arbitrary connectionless payloads (searches, answers, direct messages,
// pings and their answers) into a listed host and into an idle session that
// is searching, as records of [length][flags][bytes]: flags bit 0 picks the
// receiver, bits 1..7 move the clock on by 50 ms steps. Every sender address
// is on 127.0.0.1. Nothing may crash, and what a session keeps is bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Platform/PlatTime.h"
#include "Z_Network/SessionPTP.h"

namespace {

struct Node {
    NetBufferPool pool;
    SessionPTP session;
    bool Create()
    {
        pool.Init(1024, 512, 0);
        SessionPTPParams p;
        p.bufferPool = &pool;
        p.socketMode = 2;
        p.port = 0;
        return session.Create(p);
    }
};

struct Fixture {
    Node host, searcher;
    Fixture()
    {
        PlatTime_InstallFakeClock(10000);
        if (!host.Create() || !searcher.Create() || !host.session.Host("Fuzz", 4, nullptr, 0, nullptr, 0))
            abort();
        host.session.SetListed(true);
        NetAddress nobody;
        nobody.SetIP(2, Z_String("127.0.0.1"), 1);
        searcher.session.StartDirectSearch(nobody);
        searcher.session.SendPing(nobody);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture* f = new Fixture();
    NetAddress from;
    from.SetIP(2, Z_String("127.0.0.1"), 1);
    size_t at = 0;
    while (at + 2 <= size) {
        const uint32_t n = data[at];
        const uint32_t flags = data[at + 1];
        at += 2;
        const uint32_t take = n < size - at ? n : static_cast<uint32_t>(size - at);
        if (take == 0)
            break;
        Node& to = (flags & 1) ? f->searcher : f->host;
        to.session.InjectDirect(from, data + at, take);
        at += take;
        f->host.session.Update(true);
        f->searcher.session.Update(true);
        PlatTime_FakeAdvance((flags >> 1) * 50);
    }
    for (Node* n : {&f->host, &f->searcher}) {
        for (NetBufferHandle b; (b = n->session.TakeDirectMessage()) != nullptr;)
            n->pool.Release(b);
        if (n->session.GetFoundCount() > SESSION_MAX_FOUND || n->pool.UsedCount() > 200)
            abort();
    }
    return 0;
}
