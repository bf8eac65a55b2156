// ICMP sockets of this platform. A raw socket (which the process may open with
// CAP_NET_RAW, as root) carries any ICMP type and, for IPv4, delivers each
// message with its IP header. Without that right, a datagram ICMP socket is
// the fallback where net.ipv4.ping_group_range admits the process's group: it
// carries echo requests only, the kernel owns the echo identifier, and
// messages arrive without an IP header. Results are library codes
// (platform/socket_errors.h); messages are sent and received with the
// datagram calls of platform/datagram_calls.h.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

namespace velquor {
namespace platform {

enum class IcmpSocketKind { kNone, kRaw, kDatagram };

// A non-blocking ICMP (AF_INET) or ICMPv6 (AF_INET6) socket into fd: raw
// when possible, else datagram. 0, or the code of the raw attempt when
// neither can be opened (1 or 13 when the process lacks the right to both).
int OpenIcmpSocket(int family, int& fd, IcmpSocketKind& kind);

// The error queue of a socket (IP_RECVERR, IPV6_RECVERR): a connected socket
// receives only its peer's messages, and the ICMP errors that routers send
// about its own messages arrive there instead. 0 or the code.
int EnableIcmpErrorQueue(int fd, int family);

// One ICMP error of the queue: its type and code, the router that sent it,
// and in buffer the start of the message of ours that it concerns (from its
// ICMP header on). The byte count, or -1 with error (the would-block code
// when the queue is empty); entries of other origins are skipped.
struct IcmpErrorReport {
  int type = 0;
  int code = 0;
  sockaddr_storage offender{};
};
long ReceiveIcmpError(int fd, void* buffer, size_t size, IcmpErrorReport& report, int& error);

// The text for a failed OpenIcmpSocket whose code says the right was missing;
// null for other codes.
const char* IcmpPermissionText(int code);

}  // namespace platform
}  // namespace velquor
