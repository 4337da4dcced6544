// The network address: an address kind and a 16-byte socket address in the
// layout the socket layer uses, copied by value.
//
// Kinds: 0 none, 1 IPX, 2 and 3 IP (UDP; the two socket modes of the
// transport, which behave alike here).
//   IP:  u16 family 2, u16 port (network order), 4 address bytes, 8 zero bytes.
//   IPX: u16 family 6, 4-byte network, 6-byte node, u16 socket (network order).
// Text forms: IP dotted decimal ("10.0.0.5"); IPX the network and node bytes
// as hexadecimal pairs, "00-00-00-00,01-02-03-04-05-06".
// Serialised form: [byte kind] then IP [4 address bytes][u16 port] (7 bytes)
// or IPX [4 network][6 node][u16 socket] (13 bytes), as stored.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

constexpr uint32_t NET_ADDRESS_NONE = 0;
constexpr uint32_t NET_ADDRESS_IPX = 1;
constexpr uint32_t NET_ADDRESS_UDP = 2;
constexpr uint32_t NET_ADDRESS_UDP_OVERLAPPED = 3;
// The largest serialised address.
constexpr uint32_t NET_ADDRESS_MAX_SERIALIZED = 13;

class NetAddress
{
public:
    NetAddress() { Clear(); }
    // Kind 0 and all socket-address bytes 0.
    void Clear();
    // Clears, then reads the text for the kind: IP kinds a dotted IPv4
    // address (four decimal numbers 0..255), IPX the text form above (any one
    // separator character after each hexadecimal pair, digits of either
    // case). False for no text, a text that does not parse, another kind, and
    // the IP broadcast address, which stays stored.
    bool SetIP(uint32_t kind, const Z_String& text, uint16_t port);
    // IP: 255.255.255.255 with the port (true); IPX: every node byte ff with
    // network 0; other kinds false.
    bool SetBroadcast(uint32_t kind, uint16_t port);
    // IP or IPX kind: copies the 16 bytes and sets the kind; else false with
    // the address cleared.
    bool SetSockaddr(uint32_t kind, const uint8_t sockaddr[16]);
    // False when the kind is 0.
    bool GetSockaddr(uint8_t out[16]) const;
    // IP: the port; IPX: the socket number; in host order. 0 for kind 0.
    uint16_t GetPort() const;
    // The text form; false (and empty) for kind 0.
    bool ToText(Z_String& out) const;
    // Same kind and, for IP, the same family, port and address; for IPX the
    // same node and socket (the network number is not compared).
    bool Equals(const NetAddress& other) const;
    bool NotEquals(const NetAddress& other) const { return !Equals(other); }
    // IP: same address; IPX: same node; false for other kinds.
    bool SameHost(const NetAddress& other) const;
    // 7 for IP, 13 for IPX, 0 otherwise.
    uint32_t GetSerializedSize() const;
    // False when the capacity is below the size or the kind is neither.
    bool Serialize(uint8_t* out, uint32_t capacity) const;
    // Clears; false for empty data, data too short for its kind, or another
    // kind. Reads only the bytes of its kind (the rest of the data is the
    // caller's).
    bool Deserialize(const uint8_t* data, uint32_t length);

    bool IsSet() const { return m_Kind != 0; }
    uint32_t GetKind() const { return m_Kind; }
    bool IsIP() const { return m_Kind == NET_ADDRESS_UDP || m_Kind == NET_ADDRESS_UDP_OVERLAPPED; }
    // The four IPv4 address bytes in text order (IP kinds).
    const uint8_t* GetBytes() const { return m_Sockaddr + 4; }
    const uint8_t* GetSockaddrBytes() const { return m_Sockaddr; }

private:
    uint32_t m_Kind;
    uint8_t m_Sockaddr[16];
};

// The local machine's address number index as text for the kind: IP kinds
// the dotted text of the index-th local IPv4 address; IPX index 0 only, a
// node number from the system's random source with network 0. False (out
// emptied for other kinds) when there is no such address or the network
// layer cannot start.
bool GetLocalAddressText(uint32_t kind, Z_String& out, uint32_t index);
