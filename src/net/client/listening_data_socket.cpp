#include "net/client/listening_data_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "platform/sockets/listening_socket_calls.h"
#include "platform/sockets/socket_calls.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {
namespace {

constexpr int kErrAccessDenied = 13;  // EACCES: a port below 1024, or a forbidden one
// Room for the allowed peer's connection behind a few that will be refused:
// with room for one or two, anyone's connections hold it off (its SYN is
// dropped until one of theirs is taken).
constexpr int kListenBacklog = 8;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The decimal number at text[pos..end), saturated at 65535; pos moves past it.
int ReadPort(const char* text, int end, int& pos) {
  int value = 0;
  while (pos < end && IsDigit(text[pos])) {
    value = value * 10 + (text[pos] - '0');
    if (value > 65535) value = 65535;
    ++pos;
  }
  return value;
}

uint16_t PortOf(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  return 0;
}

}  // namespace

ListeningDataSocket::~ListeningDataSocket() { CloseListening(); }

int ListeningDataSocket::Reset() {
  CloseListening();
  lastRangePort = 0;
  allowedPeer = sockaddr_storage{};
  return TlsClientSocket::Reset();
}

void ListeningDataSocket::CloseListening() {
  if (listeningSocket < 0) return;
  if (registeredSocket == listeningSocket) RegisterSocket(-1, this, kConnectionSocketMessage, 0);
  platform::CloseDescriptor(listeningSocket);
  listeningSocket = -1;
}

int ListeningDataSocket::Listen(uint16_t port, const char* portRange) {
  CloseListening();
  const int family = UseIPv6 ? AF_INET6 : AF_INET;
  int fd = -1;
  int rc = platform::OpenStreamSocket(family, fd);
  if (rc != 0) {
    SetSystemErrorText(rc);
    return rc;
  }
  platform::SetOption(fd, platform::SocketOption::kReuseAddress, 1);
  const bool ranged = portRange != nullptr && *portRange != 0;
  int first = -1;
  int bindError = 0;
  for (;;) {
    const int candidate = ranged ? NextPortInRange(portRange, lastRangePort) : port;
    if (ranged && candidate <= 0) break;
    if (ranged) lastRangePort = static_cast<uint16_t>(candidate);
    if (first < 0) {
      first = candidate;
    } else if (candidate == first) {
      break;  // the walk came round
    }
    if (family == AF_INET6) {
      sockaddr_in6 local{};
      local.sin6_family = AF_INET6;
      local.sin6_addr = in6addr_any;
      local.sin6_port = htons(static_cast<uint16_t>(candidate));
      rc = platform::Bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local));
    } else {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      local.sin_addr.s_addr = htonl(INADDR_ANY);
      local.sin_port = htons(static_cast<uint16_t>(candidate));
      rc = platform::Bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local));
    }
    if (rc == 0) {
      rc = platform::Listen(fd, kListenBacklog);
      if (rc == 0) {
        listeningSocket = fd;
        RegisterSocket(fd, this, kConnectionSocketMessage, kSocketAccept);
        return 0;
      }
      bindError = rc;
      break;
    }
    bindError = rc;
    if (!ranged || (rc != kErrAccessDenied && rc != platform::kErrAddressInUse)) break;
  }
  platform::CloseDescriptor(fd);
  if (bindError == 0) bindError = platform::LastSystemError();
  SetSystemErrorText(bindError);
  return bindError;
}

uint16_t ListeningDataSocket::GetListeningPort() {
  sockaddr_storage a{};
  if (listeningSocket < 0 || platform::LocalAddress(listeningSocket, a) != 0) return 0;
  return PortOf(a);
}

int ListeningDataSocket::GetPortArgument(ByteString& out, int controlSocket) {
  const int port = GetListeningPort();
  if (port == 0) return platform::LastSystemError();
  sockaddr_storage a{};
  const int rc = platform::LocalAddress(controlSocket, a);
  if (rc != 0) return rc;
  if (a.ss_family != AF_INET) return platform::kErrNotSocket;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&reinterpret_cast<sockaddr_in&>(a).sin_addr.s_addr);
  return out.Format("%d,%d,%d,%d,%d,%d", b[0], b[1], b[2], b[3], port / 256, port % 256);
}

int ListeningDataSocket::NextPortInRange(const char* rangeText, int lastPort) {
  if (rangeText == nullptr) return -1;
  const int length = static_cast<int>(std::strlen(rangeText));
  int firstStart = -1;
  int pieceStart = 0;
  while (pieceStart <= length) {
    const char* comma = static_cast<const char*>(std::memchr(rangeText + pieceStart, ',', length - pieceStart));
    const int pieceEnd = comma != nullptr ? static_cast<int>(comma - rangeText) : length;
    int pos = pieceStart;
    while (pos < pieceEnd && IsBlank(rangeText[pos])) ++pos;
    if (pos < pieceEnd) {
      const int start = ReadPort(rangeText, pieceEnd, pos);
      while (pos < pieceEnd && IsBlank(rangeText[pos])) ++pos;
      bool hasEnd = false;
      int end = 0;
      if (pos < pieceEnd && rangeText[pos] == '-') {
        ++pos;
        while (pos < pieceEnd && IsBlank(rangeText[pos])) ++pos;
        hasEnd = true;
        end = ReadPort(rangeText, pieceEnd, pos);
      }
      if (firstStart < 0) firstStart = start;
      if (start > lastPort) return start;
      if (hasEnd && end > lastPort) return lastPort + 1;
    }
    pieceStart = pieceEnd + 1;
  }
  return firstStart;
}

int ListeningDataSocket::AllowPeerOf(int connectedSocket) {
  allowedPeer = sockaddr_storage{};
  return platform::PeerAddress(connectedSocket, allowedPeer);
}

bool ListeningDataSocket::FromAllowedPeer(int fd, ByteString& peerText) {
  sockaddr_storage peer{};
  if (platform::PeerAddress(fd, peer) != 0) {
    peerText.Assign("an unknown address");
    return false;
  }
  char text[INET6_ADDRSTRLEN] = {};
  if (peer.ss_family == AF_INET6) {
    const auto& p = reinterpret_cast<const sockaddr_in6&>(peer);
    inet_ntop(AF_INET6, &p.sin6_addr, text, sizeof(text));
    peerText.Assign(text);
    const auto& a = reinterpret_cast<const sockaddr_in6&>(allowedPeer);
    return allowedPeer.ss_family == AF_INET6 && std::memcmp(&p.sin6_addr, &a.sin6_addr, sizeof(in6_addr)) == 0;
  }
  const auto& p = reinterpret_cast<const sockaddr_in&>(peer);
  inet_ntop(AF_INET, &p.sin_addr, text, sizeof(text));
  peerText.Assign(text);
  const auto& a = reinterpret_cast<const sockaddr_in&>(allowedPeer);
  return peer.ss_family == AF_INET && allowedPeer.ss_family == AF_INET && p.sin_addr.s_addr == a.sin_addr.s_addr;
}

void ListeningDataSocket::AcceptConnection() {
  int fd = -1;
  const int rc = platform::Accept(listeningSocket, fd);
  if (rc == platform::kErrWouldBlock) return;
  if (rc != 0) {
    CloseListening();
    FireError(kAcceptFailed, kAcceptFailedText);
    return;
  }
  ByteString peer;
  if (!FromAllowedPeer(fd, peer)) {
    // Not the server: the connection goes, the server may still come.
    platform::CloseDescriptor(fd);
    ByteString text;
    text.Format("Refused a data connection from %s: not the server's address.", peer.CStr());
    FireError(kAcceptFailed, text.CStr());
    return;
  }
  if (socketHandle >= 0) CloseSocket();
  CloseListening();
  socketHandle = fd;
  connected = true;
  connecting = false;
  closePending = false;
  SetInBufferSize(InBufferSize);
  SetOutBufferSize(OutBufferSize);
  if (RegisterSocket(fd, this, kConnectionSocketMessage, kSocketRead | kSocketWrite | kSocketClose) != 0) {
    FireError(kAcceptRegistrationFailed, "Error calling WSAAsyncSelect on new socket.");
  }
  StartRecording();
  FireConnected(0, "OK");
}

int ListeningDataSocket::HandleSocketMessage(int messageId, unsigned long socket, long event) {
  if (static_cast<uint32_t>(messageId) != kConnectionSocketMessage) return 0;
  if (listeningSocket >= 0 && static_cast<int>(socket) == listeningSocket) {
    if (SocketEventKindOf(static_cast<uint32_t>(event)) == kSocketAccept) AcceptConnection();
    return 0;
  }
  return TlsClientSocket::HandleSocketMessage(messageId, socket, event);
}

}  // namespace velquor
