/*
 * Wraps non-blocking IPv4 UDP sockets in a Winsock-like interface, down to its error codes. A
 * socket is opened, given its options, bound, then used to send and receive datagrams and finally
 * closed. System calls that fail go through Fail, which translates errno and stores the code for
 * PlatSocket_GetLastError. That code is kept per thread and is not reset by success, so it means
 * something only right after a failure. Listing local addresses and filling a buffer with random
 * bytes stand apart from the sockets.
 */
#include "Platform/PlatSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

thread_local int sLastError = 0;

int MapErrno(int e)
{
    switch (e) {
    // Where the two constants are equal, as on Linux, a second case label with the same value
    // would not compile.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
        return PLAT_WSAEWOULDBLOCK;
    case EINTR:
        return PLAT_WSAEINTR;
    case EBADF:
        return PLAT_WSAEBADF;
    case EACCES:
    case EPERM:
        return PLAT_WSAEACCES;
    case EFAULT:
        return PLAT_WSAEFAULT;
    case EMFILE:
    case ENFILE:
        return PLAT_WSAEMFILE;
    case ENOTSOCK:
        return PLAT_WSAENOTSOCK;
    case EMSGSIZE:
        return PLAT_WSAEMSGSIZE;
    case EPROTONOSUPPORT:
        return PLAT_WSAEPROTONOSUPPORT;
    case EAFNOSUPPORT:
        return PLAT_WSAEAFNOSUPPORT;
    case EADDRINUSE:
        return PLAT_WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return PLAT_WSAEADDRNOTAVAIL;
    case ENETDOWN:
        return PLAT_WSAENETDOWN;
    case ENETUNREACH:
        return PLAT_WSAENETUNREACH;
    case ECONNRESET:
        return PLAT_WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
        return PLAT_WSAENOBUFS;
    case ECONNREFUSED:
        return PLAT_WSAECONNREFUSED;
    case EHOSTUNREACH:
        return PLAT_WSAEHOSTUNREACH;
    default:
        // Codes without an entry of their own are reported as an invalid argument.
        return PLAT_WSAEINVAL;
    }
}

// Must run directly after the failing call, before anything else can change errno. It returns -1,
// so "Fail() == 0" in the bool functions records the error and yields false.
int Fail()
{
    sLastError = MapErrno(errno);
    return -1;
}

}  // namespace

bool PlatSocket_Startup()
{
    return true;
}

PlatSocketHandle PlatSocket_Open(int family)
{
    if (family != PLAT_AF_INET) {
        sLastError = PLAT_WSAEAFNOSUPPORT;
        return PLAT_INVALID_SOCKET;
    }
    // Because the socket never blocks, a receive with nothing waiting fails with
    // PLAT_WSAEWOULDBLOCK, which callers should treat as "try later".
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (s < 0)
        return Fail();
    return s;
}

bool PlatSocket_Bind(PlatSocketHandle s, uint16_t port)
{
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return Fail() == 0;
    return true;
}

bool PlatSocket_SetBroadcast(PlatSocketHandle s, bool on)
{
    int v = on ? 1 : 0;
    if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, &v, sizeof v) != 0)
        return Fail() == 0;
    return true;
}

bool PlatSocket_SetBufferSizes(PlatSocketHandle s, uint32_t sendBytes, uint32_t receiveBytes)
{
    int v = static_cast<int>(sendBytes);
    // A size of 0 leaves that buffer as it is. The send size is applied first and stays in force
    // if setting the receive size then fails.
    if (sendBytes && setsockopt(s, SOL_SOCKET, SO_SNDBUF, &v, sizeof v) != 0)
        return Fail() == 0;
    v = static_cast<int>(receiveBytes);
    if (receiveBytes && setsockopt(s, SOL_SOCKET, SO_RCVBUF, &v, sizeof v) != 0)
        return Fail() == 0;
    return true;
}

uint32_t PlatSocket_MaxMessageSize(PlatSocketHandle)
{
    // The largest IPv4 packet, 65535 bytes, less 20 for the IP header and 8 for the UDP header.
    return 65507u;
}

uint16_t PlatSocket_GetSockPort(PlatSocketHandle s)
{
    sockaddr_in a;
    socklen_t n = sizeof a;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        Fail();
        return 0;
    }
    // A socket that has no port yet also gives 0, so 0 alone does not prove a failure.
    return ntohs(a.sin_port);
}

int PlatSocket_SendTo(PlatSocketHandle s, const void* data, size_t n, const uint8_t ip[4], uint16_t port)
{
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    // The four bytes are already in network order, first octet first, so they are copied without
    // htonl.
    memcpy(&a.sin_addr.s_addr, ip, 4);
    ssize_t r = sendto(s, data, n, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (r < 0)
        return Fail();
    return static_cast<int>(r);
}

int PlatSocket_RecvFrom(PlatSocketHandle s, void* data, size_t capacity, uint8_t ip[4], uint16_t* port)
{
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    socklen_t n = sizeof a;
    // MSG_TRUNC makes recvfrom return the datagram's real length even when it was cut. With a
    // capacity of 512 and a datagram of 700 bytes, r is 700 and the check below catches it. A
    // result of 0 is an empty datagram, not a closed connection.
    ssize_t r = recvfrom(s, data, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&a), &n);
    if (r < 0)
        return Fail();
    if (static_cast<size_t>(r) > capacity) {
        // The datagram did not fit; like Winsock, it is gone.
        sLastError = PLAT_WSAEMSGSIZE;
        return -1;
    }
    memcpy(ip, &a.sin_addr.s_addr, 4);
    *port = ntohs(a.sin_port);
    return static_cast<int>(r);
}

void PlatSocket_Poll(PlatSocketHandle s, bool* readable, bool* writable)
{
    pollfd p;
    p.fd = s;
    p.events = POLLIN | POLLOUT;
    p.revents = 0;
    *readable = *writable = false;
    // The zero timeout makes this a pure check. A pending socket error counts as readable, so that
    // the next receive picks it up; if poll fails, both answers stay false.
    if (poll(&p, 1, 0) > 0) {
        *readable = (p.revents & (POLLIN | POLLERR)) != 0;
        *writable = (p.revents & POLLOUT) != 0;
    }
}

void PlatSocket_Close(PlatSocketHandle s)
{
    if (s < 0)
        return;
    shutdown(s, SHUT_RDWR);
    close(s);
}

int PlatSocket_GetLastError()
{
    return sLastError;
}
void PlatSocket_SetLastError(int code)
{
    sLastError = code;
}

bool PlatSocket_GetLocalIPv4(uint32_t index, uint8_t ip[4])
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return Fail() == 0;
    bool found = false;
    uint32_t i = 0;
    for (ifaddrs* p = list; p; p = p->ifa_next) {
        // An interface may have no address at all, so the pointer is tested before its family is
        // read.
        if (!p->ifa_addr || p->ifa_addr->sa_family != AF_INET)
            continue;
        // The index counts IPv4 addresses only, loopback included, in the order the system lists
        // them. An index past the last one returns false without setting the error code.
        if (i++ == index) {
            memcpy(ip, &reinterpret_cast<sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr, 4);
            found = true;
            break;
        }
    }
    freeifaddrs(list);
    return found;
}

void PlatSocket_SystemRandom(void* out, size_t n)
{
    uint8_t* p = static_cast<uint8_t*>(out);
    while (n > 0) {
        ssize_t r = getrandom(p, n, 0);
        if (r <= 0) {
            // A signal that interrupts the call is not a failure; the same request is made again.
            if (r < 0 && errno == EINTR)
                continue;
            // No kernel source: /dev/urandom.
            int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                r = read(fd, p, n);
                close(fd);
            }
            if (r <= 0)
                return;
        }
        // One call may deliver less than was asked for: if 256 of 300 bytes arrive, p moves on by
        // 256 and the next pass asks for the other 44.
        p += r;
        n -= static_cast<size_t>(r);
    }
}
