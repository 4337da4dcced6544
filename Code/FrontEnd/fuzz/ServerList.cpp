// The list client's parsing of what a list server sends: the bytes are cut
// into receives at the lengths the first bytes give, then the tail is taken
// as one listed game's status answer. The caps must hold: at most
// SERVER_LIST_MAX_SERVERS servers, SERVER_LIST_MAX_KEYS keys per server.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "FrontEnd/MasterServerList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 65536)
        return 0;
    std::unique_ptr<MasterServerList> list(MasterServerList::Create("g", "g", "key", 1, nullptr, 0));
    const size_t cuts = data[0] & 7;
    size_t pos = 1;
    bool ended = false;
    for (size_t c = 0; c <= cuts && pos < size && !ended; ++c) {
        size_t n = c < cuts ? (data[pos++] * 16u) : size - pos;
        if (n > size - pos)
            n = size - pos;
        ended = list->TakeListBytes(data + pos, n);
        pos += n;
    }
    if (list->GetServerCount() > SERVER_LIST_MAX_SERVERS)
        abort();
    if (ListedServer* s = list->GetServer(0)) {
        s->AddAnswer(std::string_view(reinterpret_cast<const char*>(data), size));
        if (s->GetKeyCount() > SERVER_LIST_MAX_KEYS)
            abort();
        (void)s->GetInt("numplayers", 0);
        (void)s->GetText("hostname", "(NONE)");
    }
    return 0;
}
