// The socket calls of the connection layer. Every function returns library
// error codes (the BSD numbers of platform/socket_errors.h), never the native
// errno; options are named by what they do and mapped to the platform's own
// constants here.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

namespace velquor {
namespace platform {

// Readiness of one descriptor as one wait reports it (bits may combine).
enum SocketReadiness : unsigned {
  kReadable = 1,     // data, end of stream or a pending error: a read does not block
  kWritable = 2,     // room to send, or a pending error
  kException = 4,    // out-of-band data
  kInvalid = 8,      // the descriptor is not open
};

// Options by name; each maps to one (level, option) pair of the platform.
enum class SocketOption {
  kKeepAlive,          // SO_KEEPALIVE
  kKeepAliveIdle,      // seconds before the first probe (TCP_KEEPIDLE)
  kOobInline,          // SO_OOBINLINE
  kNoDelay,            // TCP_NODELAY
  kReuseAddress,       // SO_REUSEADDR
  kReusePort,          // SO_REUSEPORT
  kReceiveBuffer,      // SO_RCVBUF
  kSendBuffer,         // SO_SNDBUF
  kReceiveLowWater,    // SO_RCVLOWAT
  kBroadcast,          // SO_BROADCAST
  kDontRoute,          // SO_DONTROUTE
  kTypeOfService,      // IP_TOS
  kUnicastHops,        // IP_TTL
  kUnicastHopsV6,      // IPV6_UNICAST_HOPS
  kMulticastHops,      // IP_MULTICAST_TTL
  kMulticastHopsV6,    // IPV6_MULTICAST_HOPS
  kMulticastLoop,      // IP_MULTICAST_LOOP
  kMulticastLoopV6,    // IPV6_MULTICAST_LOOP
  kV6Only,             // IPV6_V6ONLY
  kReceivePacketInfo,  // IP_PKTINFO: each datagram's destination address
  kReceivePacketInfoV6,  // IPV6_RECVPKTINFO
  kDontFragment,       // IP_MTU_DISCOVER: 1 sets "do" (the DF bit), 0 "don't"
  kDontFragmentV6,     // IPV6_MTU_DISCOVER, as kDontFragment
};

// A new TCP socket of the family (AF_INET or AF_INET6) into fd. 0 or a code.
int OpenStreamSocket(int family, int& fd);
// A new UDP socket of the family into fd. 0 or a code.
int OpenDatagramSocket(int family, int& fd);
// close(); 0 or a code.
int CloseDescriptor(int fd);
// Adds O_NONBLOCK to the descriptor's status flags (O_NONBLOCK alone when they
// cannot be read). 0 or a code.
int SetNonBlocking(int fd);
int Bind(int fd, const sockaddr* address, socklen_t length);
// 0 when connected at once, 36 while in progress, else the code.
int Connect(int fd, const sockaddr* address, socklen_t length);
// Bytes sent, or -1 with error set. Never raises SIGPIPE.
long Send(int fd, const void* data, std::size_t length, int flags, int& error);
// Up to length bytes of the file fileFd from offset (its position is left
// as it is), sent by the kernel from the page cache without a copy through
// this process: bytes sent (0 at the file's end), or -1 with error set.
// Never raises SIGPIPE (blocked on this thread for the call, and a SIGPIPE
// the call raised is taken off again).
long SendFileBytes(int fd, int fileFd, int64_t offset, std::size_t length, int& error);
// Bytes received (0 at the end of the stream), or -1 with error set.
long Receive(int fd, void* buffer, std::size_t size, int& error);
// The pending error of the socket (SO_ERROR) into error. 0 or a code.
int PendingSocketError(int fd, int& error);
// 0 when the socket has a peer, else the code (57 when it has none).
int HasPeer(int fd);
// True when the peer of a stream socket has closed or reset the connection
// and nothing it sent is left unread (the next receive would give the end
// of the stream or an error).
bool PeerHasClosed(int fd);
int LocalAddress(int fd, sockaddr_storage& address);

int SetOption(int fd, SocketOption option, int value);
int GetOption(int fd, SocketOption option, int& value);
// SO_LINGER = {onoff, seconds}.
int SetLinger(int fd, int onoff, int seconds);
int GetLinger(int fd, int& onoff, int& seconds);

// False on Linux kernels older than 3.9, which lack SO_REUSEPORT.
bool ReusePortAvailable();

// Waits up to timeoutMillis (0: not at all) for one descriptor to become
// readable, or also writable when wantWrite is set; readiness gets the bits
// that hold. A negative descriptor only sleeps. Returns 1 when a bit is set,
// 0 when the time ran out, -1 with error set (4 when a signal interrupted it).
int WaitForSocket(int fd, bool wantWrite, int timeoutMillis, unsigned& readiness, int& error);

// Ignores SIGPIPE for the whole process, so that writing to a closed
// connection fails with EPIPE instead of ending it.
void IgnoreBrokenPipeSignal();

}  // namespace platform
}  // namespace velquor
