// Stream sockets and host-name look-up of the platform layer: non-blocking
// POSIX TCP for the matchmaking services (the server list, the version check
// and the list server tool). Handles are those of PlatSocket.h, so
// PlatSocket_Poll, PlatSocket_GetSockPort and PlatSocket_Close serve them too.
// Failures leave a Winsock-numbered code for PlatSocket_GetLastError.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/PlatSocket.h"

// Starts a non-blocking connection to the IPv4 address and port; the handle,
// or PLAT_INVALID_SOCKET when the socket cannot be made or the connection is
// refused at once.
PlatSocketHandle PlatTcp_Connect(const uint8_t ip[4], uint16_t port);
// The state of a connection started by PlatTcp_Connect: 0 still connecting,
// 1 connected, -1 failed.
int PlatTcp_ConnectState(PlatSocketHandle s);
// A listening socket on the address (null: every local address) and port
// (0: the system chooses); PLAT_INVALID_SOCKET on failure.
PlatSocketHandle PlatTcp_Listen(const uint8_t ip[4], uint16_t port);
// A waiting connection, non-blocking, with the peer's address; or
// PLAT_INVALID_SOCKET when none waits.
PlatSocketHandle PlatTcp_Accept(PlatSocketHandle s, uint8_t ip[4], uint16_t* port);
// Sends what the socket takes now: the byte count (0 when it would block), or
// -1 on an error.
int PlatTcp_Send(PlatSocketHandle s, const void* data, size_t n);
// Receives up to capacity bytes: the count, 0 when the peer closed, -1 on an
// error or when nothing waits (PLAT_WSAEWOULDBLOCK).
int PlatTcp_Recv(PlatSocketHandle s, void* data, size_t capacity);

// Binds a datagram socket to the address (null: every local address) and port.
bool PlatSocket_BindAddress(PlatSocketHandle s, const uint8_t ip[4], uint16_t port);

// The first IPv4 address of a host name or of dotted text; false when the
// name cannot be resolved. A dotted text never goes to the name service.
bool PlatSocket_ResolveIPv4(const char* name, uint8_t ip[4]);
