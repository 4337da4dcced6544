// Datagram sockets of the platform layer: non-blocking POSIX UDP behind calls
// shaped like the Winsock ones the network library was designed against.
//
// Every failing call leaves a Winsock-numbered error code for
// PlatSocket_GetLastError (the errno of the calling thread mapped to the
// Winsock name that means the same), so callers log and compare the codes
// they know. Addresses are IPv4: four bytes in text order and a port in host
// order. IPX does not exist here: a socket of the IPX family refuses to open.
#pragma once

#include <cstddef>
#include <cstdint>

// Winsock-numbered error codes that callers compare against.
enum : int {
    PLAT_WSAEINTR = 10004,
    PLAT_WSAEBADF = 10009,
    PLAT_WSAEACCES = 10013,
    PLAT_WSAEFAULT = 10014,
    PLAT_WSAEINVAL = 10022,
    PLAT_WSAEMFILE = 10024,
    PLAT_WSAEWOULDBLOCK = 10035,
    PLAT_WSAENOTSOCK = 10038,
    PLAT_WSAEMSGSIZE = 10040,
    PLAT_WSAEPROTONOSUPPORT = 10043,
    PLAT_WSAEAFNOSUPPORT = 10047,
    PLAT_WSAEADDRINUSE = 10048,
    PLAT_WSAEADDRNOTAVAIL = 10049,
    PLAT_WSAENETDOWN = 10050,
    PLAT_WSAENETUNREACH = 10051,
    PLAT_WSAECONNRESET = 10054,
    PLAT_WSAENOBUFS = 10055,
    PLAT_WSAECONNREFUSED = 10061,
    PLAT_WSAEHOSTUNREACH = 10065,
    PLAT_WSANOTINITIALISED = 10093,
};

// Address families as the network library numbers them.
enum : int {
    PLAT_AF_INET = 2,
    PLAT_AF_IPX = 6,
};

typedef int PlatSocketHandle;
constexpr PlatSocketHandle PLAT_INVALID_SOCKET = -1;

// The process-wide start-up; true once it has succeeded (always, here).
bool PlatSocket_Startup();

// Opens a non-blocking datagram socket of the family. The IPX family is
// refused with PLAT_WSAEAFNOSUPPORT.
PlatSocketHandle PlatSocket_Open(int family);
// Binds to the port on every local address (0: the system chooses).
bool PlatSocket_Bind(PlatSocketHandle s, uint16_t port);
bool PlatSocket_SetBroadcast(PlatSocketHandle s, bool on);
// Send and receive buffer sizes; 0 leaves the system's choice.
bool PlatSocket_SetBufferSizes(PlatSocketHandle s, uint32_t sendBytes, uint32_t receiveBytes);
// The largest datagram payload the socket can carry.
uint32_t PlatSocket_MaxMessageSize(PlatSocketHandle s);
// The bound local port, 0 on failure.
uint16_t PlatSocket_GetSockPort(PlatSocketHandle s);
// Sends one datagram; the byte count sent or -1.
int PlatSocket_SendTo(PlatSocketHandle s, const void* data, size_t n, const uint8_t ip[4], uint16_t port);
// Receives one datagram of up to capacity bytes; the count or -1. A datagram
// longer than capacity is discarded and reported as PLAT_WSAEMSGSIZE.
int PlatSocket_RecvFrom(PlatSocketHandle s, void* data, size_t capacity, uint8_t ip[4], uint16_t* port);
// Whether a receive or a send would proceed now (a poll of zero wait).
void PlatSocket_Poll(PlatSocketHandle s, bool* readable, bool* writable);
// Stops both directions and closes.
void PlatSocket_Close(PlatSocketHandle s);
// The Winsock-numbered code of the calling thread's last failure.
int PlatSocket_GetLastError();
void PlatSocket_SetLastError(int code);

// The local IPv4 address number index (in the system's interface order); false
// past the last.
bool PlatSocket_GetLocalIPv4(uint32_t index, uint8_t ip[4]);

// n bytes from the system's random source (never a clock-seeded generator).
void PlatSocket_SystemRandom(void* out, size_t n);
