/*
 * Converts network addresses between text, a 16-byte socket address and a compact byte form, and
 * compares them. The setters clear the stored address first, write its bytes at fixed offsets and
 * set the kind last, so a failed parse leaves kind 0. The kind then tells the readers, comparisons
 * and serialiser which offsets apply. Ports stay in network order both in storage and in the
 * serialised form; GetPort turns them into host order. GetLocalAddressText builds a temporary
 * address from the socket layer's data and formats it through ToText.
 */
#include "Z_Network/NetAddress.h"

#include <cstdio>
#include <cstring>

#include "Platform/PlatSocket.h"
#include "Z_Network/DGramSocket.h"

namespace {

constexpr uint16_t kFamilyIP = 2;
constexpr uint16_t kFamilyIPX = 6;

bool IsIPKind(uint32_t kind)
{
    return kind == NET_ADDRESS_UDP || kind == NET_ADDRESS_UDP_OVERLAPPED;
}

// The family goes low byte first, unlike the port: 2 is stored as 02 00 whatever the byte order of
// the machine.
void PutFamily(uint8_t* s, uint16_t family)
{
    s[0] = static_cast<uint8_t>(family & 0xFF);
    s[1] = static_cast<uint8_t>(family >> 8);
}

// High byte first: port 8080 (0x1F90) is stored as 1F 90.
void PutNetworkOrder(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v & 0xFF);
}

uint16_t GetNetworkOrder(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Reads count hexadecimal pairs from text at *at, each followed by one
// separator character (the last one may be the end of the text).
bool ReadHexPairs(const Z_String& text, uint32_t length, uint32_t* at, uint8_t* out, uint32_t count)
{
    // Each pair advances three positions, so four pairs start at 0, 3, 6 and 9. The bound covers
    // just the two digits, which lets the last pair end the text. The digits "fa" give 15 * 16 +
    // 10 = 250.
    for (uint32_t i = 0; i < count; ++i) {
        if (*at + 2 > length)
            return false;
        const int hi = HexDigit(text[static_cast<int32_t>(*at)]);
        const int lo = HexDigit(text[static_cast<int32_t>(*at + 1)]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = static_cast<uint8_t>(hi * 16 + lo);
        *at += 3;
    }
    return true;
}

}  // namespace

void NetAddress::Clear()
{
    m_Kind = NET_ADDRESS_NONE;
    memset(m_Sockaddr, 0, sizeof m_Sockaddr);
}

bool NetAddress::SetIP(uint32_t kind, const Z_String& text, uint16_t port)
{
    Clear();
    const uint32_t n = text.GetLength();
    if (n == 0)
        return false;
    if (IsIPKind(kind)) {
        uint32_t part = 0, value = 0, digits = 0;
        uint8_t bytes[4] = {};
        for (uint32_t i = 0; i <= n; ++i) {
            const char16_t c = i < n ? text[static_cast<int32_t>(i)] : u'.';
            if (c >= u'0' && c <= u'9') {
                value = value * 10 + static_cast<uint32_t>(c - u'0');
                if (++digits > 3 || value > 255)
                    return false;
            } else if (c == u'.' && digits > 0 && part < 4) {
                bytes[part++] = static_cast<uint8_t>(value);
                value = 0;
                digits = 0;
            } else {
                return false;
            }
        }
        // Catches too few numbers: "10.0.5" leaves part at 3. A fifth number has already failed in
        // the loop.
        if (part != 4)
            return false;
        PutFamily(m_Sockaddr, kFamilyIP);
        PutNetworkOrder(m_Sockaddr + 2, port);
        memcpy(m_Sockaddr + 4, bytes, 4);
        m_Kind = kind;
        // Broadcast is refused by the result alone: kind and bytes are already stored, and
        // SetBroadcast relies on that when it ignores this result.
        return !(bytes[0] == 255 && bytes[1] == 255 && bytes[2] == 255 && bytes[3] == 255);
    }
    if (kind == NET_ADDRESS_IPX) {
        uint32_t comma = n;
        for (uint32_t i = 0; i < n; ++i)
            if (text[static_cast<int32_t>(i)] == u',') {
                comma = i;
                break;
            }
        if (comma == n)
            return false;
        uint8_t network[4], node[6];
        uint32_t at = 0;
        // The bound keeps the network pairs from running into the node. With the comma at 11, the
        // last pair starts at 9, and 9 + 2 fits within 12.
        if (!ReadHexPairs(text, comma + 1, &at, network, 4))
            return false;
        at = comma + 1;
        if (!ReadHexPairs(text, n, &at, node, 6))
            return false;
        PutFamily(m_Sockaddr, kFamilyIPX);
        memcpy(m_Sockaddr + 2, network, 4);
        memcpy(m_Sockaddr + 6, node, 6);
        PutNetworkOrder(m_Sockaddr + 12, port);
        m_Kind = kind;
        return true;
    }
    return false;
}

bool NetAddress::SetBroadcast(uint32_t kind, uint16_t port)
{
    if (IsIPKind(kind)) {
        SetIP(kind, Z_String("255.255.255.255"), port);
        return true;
    }
    if (kind == NET_ADDRESS_IPX)
        return SetIP(kind, Z_String("00-00-00-00,ff-ff-ff-ff-ff-ff"), port);
    Clear();
    return false;
}

bool NetAddress::SetSockaddr(uint32_t kind, const uint8_t sockaddr[16])
{
    Clear();
    if (!IsIPKind(kind) && kind != NET_ADDRESS_IPX)
        return false;
    // The bytes are taken as given; their family is not checked against the kind, so the caller
    // must pass a matching pair.
    memcpy(m_Sockaddr, sockaddr, sizeof m_Sockaddr);
    m_Kind = kind;
    return true;
}

bool NetAddress::GetSockaddr(uint8_t out[16]) const
{
    if (m_Kind == NET_ADDRESS_NONE)
        return false;
    memcpy(out, m_Sockaddr, sizeof m_Sockaddr);
    return true;
}

uint16_t NetAddress::GetPort() const
{
    if (IsIPKind(m_Kind))
        return GetNetworkOrder(m_Sockaddr + 2);
    if (m_Kind == NET_ADDRESS_IPX)
        return GetNetworkOrder(m_Sockaddr + 12);
    return 0;
}

bool NetAddress::ToText(Z_String& out) const
{
    char text[64];
    const uint8_t* s = m_Sockaddr;
    if (IsIPKind(m_Kind)) {
        snprintf(text, sizeof text, "%u.%u.%u.%u", s[4], s[5], s[6], s[7]);
    } else if (m_Kind == NET_ADDRESS_IPX) {
        // Ten pairs and nine separators make 29 characters, which fit the buffer with the
        // terminator.
        snprintf(text, sizeof text, "%.2x-%.2x-%.2x-%.2x,%.2x-%.2x-%.2x-%.2x-%.2x-%.2x", s[2], s[3], s[4], s[5], s[6],
                 s[7], s[8], s[9], s[10], s[11]);
    } else {
        out.Empty();
        return false;
    }
    out = text;
    return true;
}

bool NetAddress::Equals(const NetAddress& other) const
{
    if (m_Kind != other.m_Kind)
        return false;
    // Eight bytes cover family, port and address but not the padding, so differing bytes there do
    // not make two addresses unequal.
    if (IsIPKind(m_Kind))
        return memcmp(m_Sockaddr, other.m_Sockaddr, 8) == 0;
    if (m_Kind == NET_ADDRESS_IPX)
        return memcmp(m_Sockaddr + 6, other.m_Sockaddr + 6, 8) == 0;
    // Both kinds are 0 here, and two unset addresses count as equal.
    return true;
}

// Tests this address's kind only. Kinds 2 and 3 therefore match on the same IP, where Equals would
// refuse them; the other address must use the same layout for the answer to mean anything.
bool NetAddress::SameHost(const NetAddress& other) const
{
    if (IsIPKind(m_Kind))
        return memcmp(m_Sockaddr + 4, other.m_Sockaddr + 4, 4) == 0;
    if (m_Kind == NET_ADDRESS_IPX)
        return memcmp(m_Sockaddr + 6, other.m_Sockaddr + 6, 6) == 0;
    return false;
}

uint32_t NetAddress::GetSerializedSize() const
{
    if (IsIPKind(m_Kind))
        return 7;
    if (m_Kind == NET_ADDRESS_IPX)
        return 13;
    return 0;
}

bool NetAddress::Serialize(uint8_t* out, uint32_t capacity) const
{
    const uint32_t size = GetSerializedSize();
    if (size == 0 || capacity < size || out == nullptr)
        return false;
    out[0] = static_cast<uint8_t>(m_Kind);
    if (IsIPKind(m_Kind)) {
        memcpy(out + 1, m_Sockaddr + 4, 4);
        memcpy(out + 5, m_Sockaddr + 2, 2);
    } else {
        // Network, node and socket lie side by side (4 + 6 + 2 bytes), so one copy takes them all.
        memcpy(out + 1, m_Sockaddr + 2, 12);
    }
    return true;
}

bool NetAddress::Deserialize(const uint8_t* data, uint32_t length)
{
    Clear();
    if (data == nullptr || length == 0)
        return false;
    const uint32_t kind = data[0];
    if (IsIPKind(kind)) {
        if (length < 7)
            return false;
        // The family is not part of the serialised form and is rebuilt from the kind; without it
        // Equals would fail against an address made by SetIP.
        PutFamily(m_Sockaddr, kFamilyIP);
        memcpy(m_Sockaddr + 4, data + 1, 4);
        memcpy(m_Sockaddr + 2, data + 5, 2);
    } else if (kind == NET_ADDRESS_IPX) {
        if (length < 13)
            return false;
        PutFamily(m_Sockaddr, kFamilyIPX);
        memcpy(m_Sockaddr + 2, data + 1, 12);
    } else {
        return false;
    }
    m_Kind = kind;
    return true;
}

bool GetLocalAddressText(uint32_t kind, Z_String& out, uint32_t index)
{
    if (!IsIPKind(kind) && kind != NET_ADDRESS_IPX) {
        out.Empty();
        return false;
    }
    if (!WinsockStartup())
        return false;
    if (IsIPKind(kind)) {
        uint8_t ip[4];
        if (!PlatSocket_GetLocalIPv4(index, ip))
            return false;
        NetAddress a;
        uint8_t s[16] = {};
        PutFamily(s, kFamilyIP);
        memcpy(s + 4, ip, 4);
        a.SetSockaddr(kind, s);
        return a.ToText(out);
    }
    if (index != 0)
        return false;
    uint8_t uuid[16];
    // The node is the last 6 of these 16 random bytes, drawn anew on each call, so a caller that
    // needs a stable node must keep the text.
    PlatSocket_SystemRandom(uuid, sizeof uuid);
    uint8_t s[16] = {};
    PutFamily(s, kFamilyIPX);
    memcpy(s + 6, uuid + 10, 6);
    NetAddress a;
    a.SetSockaddr(kind, s);
    return a.ToText(out);
}
