// Address texts and serialised addresses from arbitrary bytes: the first
// byte picks the kind, the rest is the text (as 8-bit characters) and, at
// the same time, a serialised address. Whatever parses must print and
// serialise back to an equal address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Z_Network/NetAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 256)
        return 0;
    const uint32_t kind = data[0] & 3;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    NetAddress a;
    const bool parsed = a.SetIP(kind, Z_String(text.c_str()), 7175);
    if (parsed || a.IsSet()) {
        Z_String back;
        if (!a.ToText(back))
            abort();
        NetAddress again;
        again.SetIP(kind, back, 7175);
        if (!again.Equals(a))
            abort();
    }
    NetAddress b;
    if (b.Deserialize(data, static_cast<uint32_t>(size))) {
        uint8_t bytes[NET_ADDRESS_MAX_SERIALIZED];
        NetAddress c;
        if (!b.Serialize(bytes, sizeof bytes) || !c.Deserialize(bytes, b.GetSerializedSize()) || !c.Equals(b))
            abort();
    }
    return 0;
}
