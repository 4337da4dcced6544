/*
 * Opens, connects, accepts and uses non-blocking IPv4 stream sockets, and resolves host names. A
 * client calls PlatTcp_Connect, repeats PlatTcp_ConnectState until it is no longer 0, then sends
 * and receives; a server calls PlatTcp_Listen and then PlatTcp_Accept for each connection. TcpFail
 * translates errno into the shared error code, so it has to run before any other call can change
 * errno.
 */
#include "Platform/PlatTcp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Any errno not listed becomes PLAT_WSAEINVAL. The constant -1 lets the send and receive calls
// return this result directly.
int TcpFail()
{
    PlatSocket_SetLastError(errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS
                                ? PLAT_WSAEWOULDBLOCK
                                : (errno == ECONNREFUSED ? PLAT_WSAECONNREFUSED
                                   : errno == ECONNRESET ? PLAT_WSAECONNRESET
                                   : errno == EADDRINUSE ? PLAT_WSAEADDRINUSE
                                                         : PLAT_WSAEINVAL));
    return -1;
}

// The address bytes are already in network order and are copied as they are; only the port needs
// swapping.
sockaddr_in TcpAddress(const uint8_t ip[4], uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (ip)
        memcpy(&a.sin_addr, ip, 4);
    else
        a.sin_addr.s_addr = htonl(INADDR_ANY);
    return a;
}

// Also marks the descriptor close-on-exec, so programs started by this process do not inherit it.
bool MakeNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

int OpenStream()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        TcpFail();
        return -1;
    }
    if (!MakeNonBlocking(fd)) {
        // Comes before close, which may overwrite errno.
        TcpFail();
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

PlatSocketHandle PlatTcp_Connect(const uint8_t ip[4], uint16_t port)
{
    const int fd = OpenStream();
    if (fd < 0)
        return PLAT_INVALID_SOCKET;
    const int one = 1;
    // Turns off Nagle's delay so small messages leave at once. The result is ignored because the
    // connection works without it.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const sockaddr_in a = TcpAddress(ip, port);
    // EINPROGRESS is the usual answer on a non-blocking socket: the attempt goes on and
    // PlatTcp_ConnectState reports its end.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        TcpFail();
        close(fd);
        return PLAT_INVALID_SOCKET;
    }
    return fd;
}

int PlatTcp_ConnectState(PlatSocketHandle s)
{
    pollfd p{s, POLLOUT, 0};
    const int n = poll(&p, 1, 0);
    if (n < 0)
        return -1;
    if (n == 0)
        return 0;
    int error = 0;
    socklen_t len = sizeof error;
    // A failed attempt also makes the socket ready, so only SO_ERROR tells the outcomes apart.
    // Reading it clears it, so the caller must treat the first -1 as final.
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0)
        return -1;
    return 1;
}

PlatSocketHandle PlatTcp_Listen(const uint8_t ip[4], uint16_t port)
{
    const int fd = OpenStream();
    if (fd < 0)
        return PLAT_INVALID_SOCKET;
    const int one = 1;
    // Has to be set before bind; it lets a restarted server take its port again while old
    // connections are still timing out.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in a = TcpAddress(ip, port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0) {
        TcpFail();
        close(fd);
        return PLAT_INVALID_SOCKET;
    }
    return fd;
}

PlatSocketHandle PlatTcp_Accept(PlatSocketHandle s, uint8_t ip[4], uint16_t* port)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    const int fd = accept(s, reinterpret_cast<sockaddr*>(&a), &len);
    if (fd < 0) {
        TcpFail();
        return PLAT_INVALID_SOCKET;
    }
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so it is set
    // again.
    if (!MakeNonBlocking(fd)) {
        close(fd);
        return PLAT_INVALID_SOCKET;
    }
    if (ip)
        memcpy(ip, &a.sin_addr, 4);
    if (port)
        *port = ntohs(a.sin_port);
    return fd;
}

// May take fewer than n bytes, and the caller must send the rest later. MSG_NOSIGNAL turns a
// closed peer into an error return instead of a SIGPIPE, which would end the process by default.
int PlatTcp_Send(PlatSocketHandle s, const void* data, size_t n)
{
    const ssize_t r = send(s, data, n, MSG_NOSIGNAL);
    if (r < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : TcpFail();
    return static_cast<int>(r);
}

// capacity must be above 0, or a result of 0 could not be told from a closed connection.
int PlatTcp_Recv(PlatSocketHandle s, void* data, size_t capacity)
{
    const ssize_t r = recv(s, data, capacity, 0);
    if (r < 0)
        return TcpFail();
    return static_cast<int>(r);
}

bool PlatSocket_BindAddress(PlatSocketHandle s, const uint8_t ip[4], uint16_t port)
{
    const sockaddr_in a = TcpAddress(ip, port);
    if (bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        TcpFail();
        return false;
    }
    return true;
}

// Writes ip only on success. Unlike the socket calls here, looking up a name can block the calling
// thread.
bool PlatSocket_ResolveIPv4(const char* name, uint8_t ip[4])
{
    if (!name || !*name)
        return false;
    in_addr a{};
    if (inet_pton(AF_INET, name, &a) == 1) {
        memcpy(ip, &a, 4);
        return true;
    }
    addrinfo hints{};
    // Restricting the results to IPv4 is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found)
        return false;
    memcpy(ip, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, 4);
    freeaddrinfo(found);
    return true;
}
