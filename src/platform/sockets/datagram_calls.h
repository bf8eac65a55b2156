// The datagram calls of the connection layer: sending and receiving single
// datagrams (with the destination address of each, or from a chosen source
// address), and multicast group membership. Results are library error codes
// (platform/socket_errors.h), as in socket_calls.h.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

namespace velquor {
namespace platform {

// Bytes sent, or -1 with error set.
long SendTo(int fd, const void* data, std::size_t length, const sockaddr* to, socklen_t toLength, int& error);
// One datagram into buffer (cut to size), its sender into from; bytes read,
// or -1 with error set. truncated, when given, tells whether the datagram
// was longer than size (the system's MSG_TRUNC) and lost its rest.
long ReceiveFrom(int fd, void* buffer, std::size_t size, sockaddr_storage& from, int& error,
                 bool* truncated = nullptr);

// Where a datagram was sent to, from the packet information the system adds
// when kReceivePacketInfo(V6) is on.
struct DatagramDestination {
  int family = 0;  // AF_INET, AF_INET6, or 0 when the datagram carried none
  in_addr v4{};
  in6_addr v6{};
};

// Reads the packet information out of a control buffer as recvmsg() returned
// it (control, the returned control length). Walks the messages with the
// system's CMSG macros and only takes one whose length covers its data.
// Returns the last IPv4 or IPv6 destination found.
DatagramDestination ParseDestinationInfo(const void* control, std::size_t controlLength);

// One datagram with recvmsg(): like ReceiveFrom, and destination gets the
// packet information that came with it.
long ReceiveWithDestination(int fd, void* buffer, std::size_t size, sockaddr_storage& from,
                            DatagramDestination& destination, int& error, bool* truncated = nullptr);

// One datagram to an IPv4 destination, sent from the given local address
// (IP_PKTINFO on sendmsg()). Bytes sent, or -1 with error set.
long SendFromSource(int fd, const void* data, std::size_t length, in_addr source, const sockaddr_in& to,
                    int& error);

// IPv4 group membership on the interface with address `interfaceAddress`
// (0: the system's choice). 0 or a code.
int ChangeGroupV4(int fd, bool join, in_addr group, in_addr interfaceAddress);
// IPv6 group membership on the interface of the index (0: the system's choice).
int ChangeGroupV6(int fd, bool join, const in6_addr& group, unsigned interfaceIndex);
// The interface (by its IPv4 address) for outgoing IPv4 multicast.
int SetMulticastInterfaceV4(int fd, in_addr interfaceAddress);

}  // namespace platform
}  // namespace velquor
