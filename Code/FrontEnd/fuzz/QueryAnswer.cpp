// The query responder's answer to one arbitrary query (as a hosted game
// receives it), with long reply callbacks: every datagram stays within the
// datagram limit and ends in a query id, and a query never gets more than
// the four packets of a "\packets\" reply plus the split of long texts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FrontEnd/QueryResponder.h"

namespace {

void LongReply(char* buffer, int size, int user)
{
    std::string s;
    for (int i = 0; static_cast<int>(s.size()) < size - 40; ++i)
        s += "\\k" + std::to_string(i + user) + "\\" + std::string(static_cast<size_t>(i % 90), 'v');
    snprintf(buffer, static_cast<size_t>(size), "%s", s.c_str());
}

void ShortReply(char* buffer, int size, int)
{
    snprintf(buffer, static_cast<size_t>(size), "\\a\\1");
}

QueryResponder* Responder()
{
    static QueryResponder* r = [] {
        QueryResponder* made = nullptr;
        if (QueryResponder::Start(&made, nullptr, 0, "orvanetessel", "Ab3dE6", ShortReply, LongReply, ShortReply,
                                  LongReply, 0) != 0)
            abort();
        return made;
    }();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > QUERY_RECEIVE_BUFFER)
        return 0;
    std::vector<std::string> sent;
    QueryResponder* r = Responder();
    r->SetCapture(&sent);
    const uint8_t ip[4] = {127, 0, 0, 1};
    r->Answer(reinterpret_cast<const char*>(data), size, ip, 9);
    r->SetCapture(nullptr);
    if (sent.size() > 16)
        abort();
    for (const std::string& d : sent)
        if (d.size() > 1400 || d.find("\\queryid\\") == std::string::npos)
            abort();
    return 0;
}
