// The ICMP socket: activation, sending, receiving and the dispatch of its
// socket events.
#include "net/icmp/icmp_engine.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "net/icmp/icmp_message.h"
#include "platform/sockets/datagram_calls.h"
#include "platform/sockets/socket_calls.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {

int IcmpEngine::OpenSocket() {
  int fd = -1;
  const int family = UseIPv6 ? AF_INET6 : AF_INET;
  int rc = platform::OpenIcmpSocket(family, fd, socketKind);
  if (rc != 0) {
    const char* text = platform::IcmpPermissionText(rc);
    if (text != nullptr) {
      SetLastErrorText(text);
    } else {
      SetSystemErrorText(rc);
    }
    return rc;
  }
  socketHandle = fd;
  return 0;
}

int IcmpEngine::ApplyOpenOptions() {
  using platform::SocketOption;
  const int fd = socketHandle;
  const bool v6 = UseIPv6;
  int rc = 0;
  auto apply = [&](SocketOption option, int value) {
    if (rc == 0) rc = platform::SetOption(fd, option, value);
  };
  // Each buffer holds at least two messages of MaxPacketSize with their
  // headers: a smaller one refuses a large echo request with 55 "No buffer
  // space available", or drops its answer. 0 keeps the system's size.
  const int64_t least = 2 * (int64_t{MaxPacketSize} + kIcmpHeaderLength + kIcmpReceiveHeadroom);
  auto sized = [least](int64_t asked) { return static_cast<int>(asked > least ? asked : least); };
  if (InBufferSize != 0) apply(SocketOption::kReceiveBuffer, sized(InBufferSize));
  if (OutBufferSize != 0) apply(SocketOption::kSendBuffer, sized(OutBufferSize));
  if (!v6) apply(SocketOption::kDontRoute, DontRoute ? 1 : 0);
  if (TimeToLive != 0) apply(v6 ? SocketOption::kUnicastHopsV6 : SocketOption::kUnicastHops, TimeToLive);
  if (MulticastTTL != 0) {
    apply(v6 ? SocketOption::kMulticastHopsV6 : SocketOption::kMulticastHops, MulticastTTL);
  }
  if (QOSFlags != 0 && !v6) apply(SocketOption::kTypeOfService, QOSFlags);
  if (!v6) apply(SocketOption::kBroadcast, 1);
  apply(v6 ? SocketOption::kDontFragmentV6 : SocketOption::kDontFragment, DontFragment ? 1 : 0);
  // The destination of each datagram, for the ICMPv6 checksum check.
  if (v6) apply(SocketOption::kReceivePacketInfoV6, 1);
  return rc;
}

int IcmpEngine::SetActive(bool on) {
  if (!on) {
    CloseSocket();
    return 0;
  }
  ClearLastError();
  if (UseICMPDLL || UseIPHLPDLL) {
    if (UseIPv6 && UseICMPDLL && !UseIPHLPDLL) {
      return SetError(kIcmpIPv6WithIcmpDll,
                      "IPv6 is not supported when the UseICMPDLL configuration is set to true. Please set "
                      "UseIPHLPDLL instead.");
    }
    // This platform has no ICMP support library.
    return SetError(kIcmpNoHandle, "Can't create ICMP handle.");
  }
  if (IsActive()) return SetError(kIcmpAlreadyActive, "ICMPPort is already Active.");
  int rc = OpenSocket();
  if (rc != 0) return rc;
  auto fail = [this](int code) {
    platform::CloseDescriptor(socketHandle);
    socketHandle = -1;
    socketKind = platform::IcmpSocketKind::kNone;
    if (lastErrorText.IsEmpty()) SetSystemErrorText(code);
    return code;
  };
  rc = ApplyOpenOptions();
  if (rc != 0) return fail(rc);
  // A LocalHost that is set becomes the source address.
  if (UseIPv6 ? !IN6_IS_ADDR_UNSPECIFIED(&localIPv6.sin6_addr) : localIPv4 != 0) {
    sockaddr_in local4{};
    local4.sin_family = AF_INET;
    local4.sin_addr.s_addr = localIPv4;
    rc = UseIPv6 ? platform::Bind(socketHandle, reinterpret_cast<const sockaddr*>(&localIPv6), sizeof(localIPv6))
                 : platform::Bind(socketHandle, reinterpret_cast<const sockaddr*>(&local4), sizeof(local4));
    if (rc != 0) return fail(rc);
  }
  if (UseConnection) {
    socklen_t length = 0;
    const sockaddr* to = RemoteAddress(length);
    rc = to != nullptr ? platform::Connect(socketHandle, to, length) : kIcmpInvalidRemoteHost;
    if (rc == kIcmpInvalidRemoteHost) {
      SetLastErrorText("The RemoteHost address is invalid.");
      return fail(rc);
    }
    if (rc != 0 && rc != platform::kErrInProgress) return fail(rc);
    // Connected, the socket sees only its peer's messages: the errors routers
    // return for ours come through the error queue.
    if (socketKind == platform::IcmpSocketKind::kRaw) {
      errorQueue = platform::EnableIcmpErrorQueue(socketHandle, UseIPv6 ? AF_INET6 : AF_INET) == 0;
    }
  }
  closeAfterReceive = false;
  RegisterSocket(socketHandle, this, kIcmpSocketMessage, kSocketRead | kSocketWrite);
  return 0;
}

void IcmpEngine::CloseSocket() {
  if (socketHandle < 0) return;
  if (receiving) {
    closeAfterReceive = true;
    return;
  }
  const int fd = socketHandle;
  RegisterSocket(-1, this, 0, 0);
  socketHandle = -1;
  socketKind = platform::IcmpSocketKind::kNone;
  errorQueue = false;
  platform::CloseDescriptor(fd);
}

const sockaddr* IcmpEngine::RemoteAddress(socklen_t& length) const {
  if (!remoteSet) return nullptr;
  if (UseIPv6) {
    length = sizeof(remoteIPv6);
    return reinterpret_cast<const sockaddr*>(&remoteIPv6);
  }
  length = sizeof(remoteIPv4Address);
  return reinterpret_cast<const sockaddr*>(&remoteIPv4Address);
}

int IcmpEngine::Send(const char* data, int length) {
  if (data == nullptr || length < 0) length = 0;
  if (!remoteSet) return SetError(kIcmpInvalidRemoteHost, "The RemoteHost address is invalid.");
  if (!IsActive()) return SetError(kIcmpNotActive, "ICMPPort must be Active for this operation.");
  if (length > MaxPacketSize) return SetError(kIcmpMessageTooLong, "Message can't be longer than MaxMessageSize.");
  ByteString message;
  if (message.SetLengthZeroFill(kIcmpHeaderLength + length) != 0) return SetOutOfMemoryText(kOutOfMemory);
  uint8_t* m = reinterpret_cast<uint8_t*>(message.MutableData());
  m[0] = MessageType;
  m[1] = MessageSubType;
  if (length > 0) std::memcpy(m + kIcmpHeaderLength, data, static_cast<size_t>(length));
  uint16_t sum;
  if (UseIPv6) {
    uint8_t pseudo[kIPv6PseudoHeaderLength];
    BuildIcmpv6PseudoHeader(localIPv6.sin6_addr, remoteIPv6.sin6_addr,
                            static_cast<uint32_t>(kIcmpHeaderLength + length), pseudo);
    sum = IcmpChecksum(m, kIcmpHeaderLength + length, pseudo, sizeof(pseudo));
  } else {
    sum = IcmpChecksum(m, kIcmpHeaderLength + length, nullptr, 0);
  }
  m[2] = static_cast<uint8_t>(sum >> 8);
  m[3] = static_cast<uint8_t>(sum);
  int error = 0;
  long sent;
  if (UseConnection) {
    sent = platform::Send(socketHandle, m, static_cast<size_t>(message.Length()), 0, error);
    if (sent >= 0 && !AbsoluteTimeout) StartDeadline();
  } else {
    socklen_t toLength = 0;
    const sockaddr* to = RemoteAddress(toLength);
    sent = platform::SendTo(socketHandle, m, static_cast<size_t>(message.Length()), to, toLength, error);
  }
  if (sent < 0) {
    if (error != platform::kErrWouldBlock) SetSystemErrorText(error);
    return error;
  }
  return 0;
}

int IcmpEngine::DeliverDatagram(char* datagram, int length, const sockaddr_storage& from,
                                const in6_addr& destination) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(datagram);
  IcmpMessageView view;
  if (ParseIcmpDatagram(bytes, length, !UseIPv6, view) != 0) {
    FireError(kIcmpMessageTooShort, "Message too short.");
    return kIcmpMessageTooShort;
  }
  char sourceText[60] = {};
  const char* source = sourceText;
  int sourceLength = 0;
  in6_addr sender{};
  SourceOf(from, sourceText, source, sourceLength, sender);
  const uint8_t* message = bytes + view.messageOffset;
  bool valid;
  if (UseIPv6) {
    uint8_t pseudo[kIPv6PseudoHeaderLength];
    BuildIcmpv6PseudoHeader(sender, destination, static_cast<uint32_t>(view.messageLength), pseudo);
    valid = IcmpChecksumMatches(message, view.messageLength, pseudo, sizeof(pseudo));
  } else {
    valid = IcmpChecksumMatches(message, view.messageLength, nullptr, 0);
  }
  return OnIcmpPacket(view.type, view.code, datagram + view.bodyOffset, view.bodyLength, valid, source, sourceLength);
}

void IcmpEngine::NoteAnswer() {
  if (!AbsoluteTimeout) StartDeadline();
  replyReceived = true;
}

void IcmpEngine::SourceOf(const sockaddr_storage& from, char (&text)[60], const char*& source, int& sourceLength,
                          in6_addr& sender) {
  text[0] = 0;
  source = text;
  sourceLength = 0;
  if (from.ss_family == AF_INET6) {
    const sockaddr_in6& a = reinterpret_cast<const sockaddr_in6&>(from);
    sender = a.sin6_addr;
    if (binarySourceAddress) {
      source = reinterpret_cast<const char*>(a.sin6_addr.s6_addr);
      sourceLength = 16;
    } else {
      FormatIPv6Address(&a, text);
      sourceLength = static_cast<int>(std::strlen(text));
    }
  } else {
    const sockaddr_in& a = reinterpret_cast<const sockaddr_in&>(from);
    if (binarySourceAddress) {
      source = reinterpret_cast<const char*>(&a.sin_addr.s_addr);
      sourceLength = 4;
    } else {
      std::strcpy(text, FormatIPv4Address(a.sin_addr.s_addr));
      sourceLength = static_cast<int>(std::strlen(text));
    }
  }
}

int IcmpEngine::DeliverQueuedErrors() {
  const int headerLength = UseIPv6 ? 40 : kIPv4HeaderLength;
  const int prefix = 4 + headerLength;
  const uint32_t capacity = receiveBuffer.Capacity();
  if (capacity <= static_cast<uint32_t>(prefix) + 1) return 0;
  while (IsActive() && !closeAfterReceive) {
    receiveBuffer.Allocate(capacity);  // empties it
    char* space = nullptr;
    uint32_t size = capacity;
    receiveBuffer.GetWriteSpace(&space, &size);
    std::memset(space, 0, static_cast<size_t>(prefix));
    platform::IcmpErrorReport report;
    int error = 0;
    // One byte stays free for the NUL behind the delivered data.
    const long n = platform::ReceiveIcmpError(socketHandle, space + prefix, size - 1 - prefix, report, error);
    if (n < 0) return 0;
    char sourceText[60] = {};
    const char* source = sourceText;
    int sourceLength = 0;
    in6_addr sender{};
    SourceOf(report.offender, sourceText, source, sourceLength, sender);
    const int rc = OnIcmpPacket(report.type, report.code, space, prefix + static_cast<int>(n), true, source, sourceLength);
    if (rc != 0) return rc;
  }
  return 0;
}

int IcmpEngine::Receive(bool once) {
  if (receiving) return 0;
  receiving = true;
  int result = errorQueue && AcceptData ? DeliverQueuedErrors() : 0;
  const uint32_t capacity = receiveBuffer.Capacity();
  while (result == 0 && AcceptData && IsActive() && !closeAfterReceive && capacity > 1) {
    receiveBuffer.Allocate(capacity);  // empties it
    char* space = nullptr;
    uint32_t size = capacity;
    receiveBuffer.GetWriteSpace(&space, &size);
    sockaddr_storage from{};
    in6_addr destination = localIPv6.sin6_addr;
    int error = 0;
    // One byte stays free for the NUL behind the delivered data.
    long n;
    if (UseConnection) {
      n = platform::Receive(socketHandle, space, size - 1, error);
      socklen_t length = 0;
      const sockaddr* remote = RemoteAddress(length);
      if (remote != nullptr) std::memcpy(&from, remote, length);
    } else {
      if (UseIPv6) {
        platform::DatagramDestination to;
        n = platform::ReceiveWithDestination(socketHandle, space, size - 1, from, to, error);
        if (to.family == AF_INET6) destination = to.v6;
      } else {
        n = platform::ReceiveFrom(socketHandle, space, size - 1, from, error);
      }
    }
    if (n < 0) {
      if (error == platform::kErrWouldBlock || error == platform::kErrNotSocket) {
        result = error;
      } else {
        FireError(error, "Winsock error in recv()");
        result = error;
      }
      break;
    }
    if (n == 0) break;
    receiveBuffer.CommitWrite(static_cast<uint32_t>(n));
    result = DeliverDatagram(space, static_cast<int>(n), from, destination);
    if (result != 0 || once) break;
  }
  receiving = false;
  if (closeAfterReceive) {
    closeAfterReceive = false;
    CloseSocket();
  }
  return result;
}

int IcmpEngine::OnIcmpPacket(int, int, char*, int, bool, const char*, int) { return 0; }

int IcmpEngine::FireReadyToSend() { return 0; }

int IcmpEngine::HandleSocketMessage(int, unsigned long, long event) {
  switch (SocketEventKindOf(static_cast<uint32_t>(event))) {
    case kSocketRead:
      Receive(false);
      return 0;
    case kSocketWrite:
      return FireReadyToSend();
    case kSocketClose:
      CloseSocket();
      return 0;
    default:
      return 0;
  }
}

}  // namespace velquor
