// The datagram socket shared by CUDPPort and the multicast engine.
#include "net/datagram/datagram_socket_core.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "platform/sockets/name_resolution.h"
#include "platform/sockets/socket_calls.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {

int DatagramSocketCore::Reset(uint32_t capacity) {
  if (IsActive()) {
    socket_.RegisterSocket(-1, nullptr, kDatagramSocketMessage, 0);
    CloseNow();
  }
  AcceptData = true;
  inReceive = false;
  closePending = false;
  QOSFlags = 0;
  sourceText_[0] = 0;
  lastSource_ = sockaddr_storage{};
  receiveBuffer.Reset();
  return receiveBuffer.Allocate(capacity);
}

int DatagramSocketCore::OpenSocket(bool ipv6, bool shareLocalPort) {
  int fd = -1;
  const int rc = platform::OpenDatagramSocket(ipv6 ? AF_INET6 : AF_INET, fd);
  if (rc != 0) {
    socket_.SetSystemErrorText(rc);
    return rc;
  }
  socket_.socketHandle = fd;
  if (shareLocalPort) {
    platform::SetOption(fd, platform::SocketOption::kReuseAddress, 1);
    if (platform::ReusePortAvailable()) platform::SetOption(fd, platform::SocketOption::kReusePort, 1);
  }
  return 0;
}

int DatagramSocketCore::BindLocal(bool ipv6, int port) {
  if (ipv6) {
    sockaddr_in6 a = socket_.localIPv6;
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    return platform::Bind(socket_.socketHandle, reinterpret_cast<const sockaddr*>(&a), sizeof(a));
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = socket_.localIPv4;
  a.sin_port = htons(static_cast<uint16_t>(port));
  return platform::Bind(socket_.socketHandle, reinterpret_cast<const sockaddr*>(&a), sizeof(a));
}

int DatagramSocketCore::Register() {
  return socket_.RegisterSocket(socket_.socketHandle, nullptr, kDatagramSocketMessage,
                                wantWrite ? kSocketRead | kSocketWrite : kSocketRead);
}

int DatagramSocketCore::FailActivation(int code) {
  socket_.SetSystemErrorText(code);
  CloseNow();
  return code;
}

int DatagramSocketCore::CloseNow() {
  int rc = 0;
  if (socket_.socketHandle != -1) rc = platform::CloseDescriptor(socket_.socketHandle);
  socket_.socketHandle = -1;
  AcceptData = true;
  inReceive = false;
  return rc;
}

int DatagramSocketCore::Deactivate() {
  if (!IsActive()) {
    AcceptData = true;
    inReceive = false;
    return 0;
  }
  socket_.RegisterSocket(-1, nullptr, kDatagramSocketMessage, 0);
  if (inReceive) {
    closePending = true;
    return 0;
  }
  if (AcceptData) ReceiveDatagrams(true);
  return CloseNow();
}

int DatagramSocketCore::HandleSocketMessage(int message, unsigned long socket, long event) {
  if (message != static_cast<int>(kDatagramSocketMessage) || !IsActive() ||
      socket != static_cast<unsigned long>(socket_.socketHandle)) {
    return 0;
  }
  switch (SocketEventKindOf(static_cast<uint32_t>(event))) {
    case kSocketRead:
      DeliverQueued();
      break;
    case kSocketWrite:
      owner_.DeliverReadyToSend();
      break;
    default:
      break;
  }
  return 0;
}

void DatagramSocketCore::DeliverQueued() {
  if (!IsActive() || !AcceptData || inReceive) return;
  inReceive = true;
  ReceiveDatagrams(false);
  inReceive = false;
  if (closePending) Deactivate();
}

int DatagramSocketCore::ReceiveDatagrams(bool draining) {
  while (IsActive()) {
    if (!AcceptData) return 0;
    if (!draining && closePending) {
      inReceive = false;
      return Deactivate();
    }
    receiveBuffer.Allocate(receiveBuffer.Capacity());  // empties it
    char* room = nullptr;
    uint32_t size = 0;
    receiveBuffer.GetWriteSpace(&room, &size);
    sockaddr_storage from{};
    int error = 0;
    bool truncated = false;
    const long n = owner_.ReadDatagram(room, size, from, error, truncated);
    if (n < 0) {
      switch (error) {
        case platform::kErrWouldBlock:
        case platform::kErrNotSocket:
          return error;
        // An earlier datagram was refused by its destination (ICMP port
        // unreachable): BSD systems say reset, Linux and macOS refused.
        case platform::kErrConnectionReset:
        case platform::kErrConnectionRefused:
          owner_.DeliverReceiveError(error, kDestinationUnreachableText);
          return error;
        default:
          owner_.DeliverReceiveError(error, kReceiveErrorText);
          return error;
      }
    }
    // An empty datagram is a datagram too: it is delivered with length 0.
    const char* data = room;
    uint32_t length = 0;
    if (n > 0) {
      receiveBuffer.CommitWrite(static_cast<uint32_t>(n));
      receiveBuffer.ReadAvailable(&data, &length);
    }
    int port = 0;
    // Most traffic comes from one peer: its text is made once.
    if (std::memcmp(&from, &lastSource_, sizeof(from)) != 0 || sourceText_[0] == 0) {
      AddressText(from, sourceText_, port);
      lastSource_ = from;
    }
    port = from.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6&>(from).sin6_port)
                                      : ntohs(reinterpret_cast<const sockaddr_in&>(from).sin_port);
    const char* address = sourceText_;
    NoteTraffic();
    if (truncated) {
      // The system kept only what fits: the host must not take it for the whole.
      char text[192];
      std::snprintf(text, sizeof(text),
                    "A datagram from %s:%d was longer than MaxPacketSize (%u bytes): it was cut to that length.",
                    address, port, size);
      owner_.DeliverReceiveError(platform::kErrMessageTooLong, text);
      if (!IsActive()) return 0;
    }
    // The buffer holds one byte past its capacity, so the data may be
    // terminated for the event.
    const int stop = owner_.DeliverDatagram(const_cast<char*>(data), static_cast<int>(length), address, port);
    if (stop != 0) return stop;
  }
  return 0;
}

void DatagramSocketCore::SetAcceptData(bool on) {
  AcceptData = on;
  if (on && IsActive()) socket_.pendingRead = true;
}

int DatagramSocketCore::SetMaxPacketSize(int32_t n) {
  uint32_t capacity = static_cast<uint32_t>(n);
  if (capacity > kMaxDatagramBuffer) capacity = kMaxDatagramBuffer;
  return receiveBuffer.Allocate(capacity) != 0 ? 0 : kOutOfMemory;
}

int DatagramSocketCore::SetQOSFlags(int32_t value) {
  if (value == 0 && QOSFlags == 0) return 0;
  if (IsActive()) {
    const int rc = platform::SetOption(socket_.socketHandle, platform::SocketOption::kTypeOfService, value);
    if (rc != 0) return rc;
  }
  QOSFlags = value;
  return 0;
}

int32_t DatagramSocketCore::GetQOSFlags() {
  int value = 0;
  if (IsActive() && platform::GetOption(socket_.socketHandle, platform::SocketOption::kTypeOfService, value) == 0) {
    QOSFlags = value;
  }
  return QOSFlags;
}

int32_t DatagramSocketCore::BoundPort() const {
  sockaddr_storage a{};
  if (platform::LocalAddress(socket_.socketHandle, a) != 0) return 0;
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&a)->sin6_port);
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&a)->sin_port);
  return 0;
}

const char* DatagramSocketCore::BoundHost() {
  sockaddr_storage a{};
  if (platform::LocalAddress(socket_.socketHandle, a) != 0) return nullptr;
  int port = 0;
  const char* text = AddressText(a, localText_, port);
  return *text != 0 ? text : nullptr;
}

const char* DatagramSocketCore::AddressText(const sockaddr_storage& address, char (&text)[60], int& port) {
  text[0] = 0;
  port = 0;
  if (address.ss_family == AF_INET6) {
    const sockaddr_in6& a = reinterpret_cast<const sockaddr_in6&>(address);
    port = ntohs(a.sin6_port);
    return platform::FormatIPv6(a, text, sizeof(text));
  }
  if (address.ss_family == AF_INET) {
    const sockaddr_in& a = reinterpret_cast<const sockaddr_in&>(address);
    port = ntohs(a.sin_port);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&a.sin_addr.s_addr);
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  }
  return text;
}

void DatagramSocketCore::NoteTraffic() {
  if (!socket_.AbsoluteTimeout) socket_.StartDeadline();
}

}  // namespace velquor
