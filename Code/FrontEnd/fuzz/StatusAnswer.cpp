// A listed game's answer to the status query, as the list client stores it:
// key/value pairs, case-insensitive keys, at most SERVER_LIST_MAX_KEYS of
// them however many the answer holds; every key read back gives its value or
// the default (a backslash, which no stored value can hold).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FrontEnd/KeyValueText.h"
#include "FrontEnd/MasterServerList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1499)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const uint8_t ip[4] = {127, 0, 0, 1};
    ListedServer server(ip, 7174);
    server.AddAnswer(text);
    if (server.GetKeyCount() > SERVER_LIST_MAX_KEYS)
        abort();
    size_t pairs = 0;
    KeyValueText::ForEachPair(text, [&](std::string_view key, std::string_view value) {
        ++pairs;
        if (key.empty() || key.find('\\') != std::string_view::npos || value.find('\\') != std::string_view::npos)
            abort();
        if (key != "final" && key != "queryid" && server.GetKeyCount() < SERVER_LIST_MAX_KEYS &&
            server.GetText(std::string(key), "\\") == "\\")
            abort();
        return true;
    });
    if (pairs > size)
        abort();
    std::string value;
    KeyValueText::Find(text, "hostname", value);
    if (value.size() > 255)
        abort();
    return 0;
}
