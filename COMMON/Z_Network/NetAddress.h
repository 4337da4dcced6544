// The network address: an address kind (1 IPX, 2 or 3 UDP) with an IPv4
// address and a port. Until the socket layer exists this holds only what the
// command line sets for a game to join: kind 2 with a dotted IPv4 text.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

class NetAddress
{
public:
    NetAddress() { Clear(); }
    // No address: kind 0, port 0.
    void Clear();
    // Clears, then stores the kind, the port and the address of a dotted IPv4
    // text. False for no text, a text that is not such an address, or the
    // broadcast address (which stays stored).
    bool SetIP(uint32_t kind, const Z_String& text, uint16_t port);
    bool IsSet() const { return m_Kind != 0; }
    uint32_t GetKind() const { return m_Kind; }
    uint16_t GetPort() const { return m_Port; }
    // The four address bytes in text order.
    const uint8_t* GetBytes() const { return m_Bytes; }

private:
    uint32_t m_Kind;
    uint16_t m_Port;
    uint8_t m_Bytes[4];
};
