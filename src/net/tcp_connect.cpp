// Opening a TCP connection: the target, the attempt, and the IPv6-then-IPv4
// fallback of address-family mode 3.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "net/tcp_client_socket.h"
#include "platform/sockets/name_resolution.h"
#include "platform/sockets/socket_calls.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {

int TcpClientSocket::SetConnected(bool on) {
  if (!on) return Disconnect(0);
  ClearLastError();
  closeReason = 0;
  if (socketHandle >= 0) {
    return SetError(104, "Already connected. If you want to reconnect, close the current connection first.");
  }
  closePending = false;
  receiveQueue.Allocate(receiveQueue.Capacity());
  if (tunnel.FirewallType != 0 &&
      FirewallTunnel::MatchesProxyException(ProxyExceptionsList.Data(), ProxyExceptionsList.Length(), RemoteHost.CStr(),
                                            RemotePort, nullptr) == 1) {
    tunnel.ClearFirewall();
    if (!RemoteHost.IsEmpty()) SetRemoteHost(RemoteHost.Data());
  }
  ConnectTarget target{RemoteHost.Data(), remoteIPv4, RemotePort, false};
  if (tunnel.FirewallType != 0) {
    target = ConnectTarget{tunnel.Read().FirewallHost.Data(), tunnel.FirewallAddress, tunnel.FirewallPort, true};
  }
  if (UseIPv6Int == kIPv6ConnectFallback) return ConnectWithFallback(target);
  return ConnectAttempt(target.viaFirewall ? UseIPv6 : RemoteIsIPv6(), target);
}

int TcpClientSocket::ConnectAttempt(bool ipv6, const ConnectTarget& target) {
  const bool noAddress = ipv6 ? IN6_IS_ADDR_UNSPECIFIED(&remoteIPv6.sin6_addr) : target.address == 0;
  if (noAddress) {
    connected = false;
    if (ipv6) {
      return SetError(102, target.viaFirewall ? "The FirewallHost address is invalid (::)."
                                              : "The RemoteHost address is invalid (::).");
    }
    return SetError(102, target.viaFirewall ? "The FirewallHost address is invalid (0.0.0.0)."
                                            : "The RemoteHost address is invalid (0.0.0.0).");
  }
  if (target.port == 0) {
    connected = false;
    return SetError(116, target.viaFirewall ? "The FirewallPort is invalid (0)."
                                            : "RemotePort can't be zero. Please specify a valid service port number.");
  }
  int fd = -1;
  int rc = platform::OpenStreamSocket(ipv6 ? AF_INET6 : AF_INET, fd);
  if (rc != 0) return rc;
  socketHandle = fd;
  if (ipv6) {
    if (BindIPv6Address) {
      sockaddr_in6 local = localIPv6;
      local.sin6_family = AF_INET6;
      local.sin6_port = htons(static_cast<uint16_t>(LocalPort));
      if (ShareLocalPort) SetShareLocalPort(true);
      rc = platform::Bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local));
    }
  } else {
    if (ShareLocalPort) SetShareLocalPort(true);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(LocalPort));
    local.sin_addr.s_addr = localIPv4;
    rc = platform::Bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local));
  }
  if (rc != 0) {
    CloseSocket();
    return rc;
  }
  SetKeepAlive(TCPKeepAlive);
  SetLinger(Linger);
  SetInBufferSize(InBufferSize);
  SetOutBufferSize(OutBufferSize);
  SetOobInline(true);
  if (TcpNoDelay) SetTcpNoDelay(true);
  RegisterSocket(fd, this, kConnectionSocketMessage, kConnectingSocketMask);
  connecting = true;
  if (ipv6) {
    sockaddr_in6 remote = remoteIPv6;
    remote.sin6_family = AF_INET6;
    remote.sin6_port = htons(static_cast<uint16_t>(target.port));
    rc = platform::Connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof(remote));
  } else {
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(target.port));
    remote.sin_addr.s_addr = target.address;
    rc = platform::Connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof(remote));
  }
  // Connected at once or under way: the CONNECT event finishes the connection.
  if (rc == 0 || rc == platform::kErrInProgress) return 0;
  connecting = false;
  CloseSocket();
  return rc;
}

bool TcpClientSocket::LooksLikeIPv6Literal(const char* text) {
  return text == nullptr || *text == 0 || platform::IsIPv6Literal(text);
}

int TcpClientSocket::PrepareHappyEyeballs(const char* localText, const char* remoteText) {
  if (happyEyeballs_.Make() == nullptr) return kOutOfMemory;
  ConnectionSettingsRecord& he = HappyEyeballs();
  if (localText == nullptr) localText = "";
  if (remoteText == nullptr) remoteText = "";
  Notice("HappyEyeballs: Local Address: %s, Remote Address: %s", localText, remoteText);
  if (he.haveDecision && he.localText.EqualsBytes(localText, static_cast<int>(std::strlen(localText))) &&
      he.remoteText.EqualsBytes(remoteText, static_cast<int>(std::strlen(remoteText)))) {
    Notice("HappyEyeballs: Local Address and Remote Addesss are not changed, reuse the previous result");
  } else {
    he.localText.Assign(localText);
    he.remoteText.Assign(remoteText);
    he.haveDecision = true;
    uint32_t ignored = 0;
    const bool local4 = platform::ParseIPv4Literal(localText, ignored);
    const bool remote4 = platform::ParseIPv4Literal(remoteText, ignored);
    const bool local6 = LooksLikeIPv6Literal(localText);
    const bool remote6 = LooksLikeIPv6Literal(remoteText);
    if (*localText != 0) {
      // A literal on either side fixes the family: IPv6 only when both are IPv6.
      const bool literal = local4 || local6 || remote4 || remote6;
      he.decided = literal ? 1 : 0;
      he.ipv6First = literal ? (local6 && remote6 ? 1 : 0) : 1;
    } else if (!remote4 && !remote6) {
      he.decided = 0;
      he.ipv6First = 1;
    } else {
      he.decided = 1;
      he.ipv6First = remote6 ? 1 : 0;
    }
  }
  he.savedTimeout = GetTimeout();
  he.savedDeadline = deadline;
  he.savedTimeoutInMilliseconds = TimeoutInMilliseconds ? 1 : 0;
  TimeoutInMilliseconds = true;
  SetTimeout(he.attemptDelay, true);
  return 0;
}

void TcpClientSocket::EndHappyEyeballs(bool wasConnected) {
  ConnectionSettingsRecord& he = HappyEyeballs();
  TimeoutInMilliseconds = he.savedTimeoutInMilliseconds != 0;
  SetTimeout(he.savedTimeout, false);
  if (AbsoluteTimeout) {
    deadline = he.savedDeadline;
  } else {
    // The attempt's own short deadline must not outlive it: an operation that
    // was running goes on with a fresh one.
    deadline = he.savedDeadline != 0 ? StartDeadline() : 0;
  }
  if (!wasConnected) ForgetHappyEyeballsDecision();
}

void TcpClientSocket::ResolveFallbackAddresses(bool ipv6, ConnectTarget& target) {
  const ConnectionSettingsRecord& he = HappyEyeballs();
  if (ipv6) {
    str2ipv6addr(he.localText.Data(), &localIPv6, 0, 0);
    str2ipv6addr(he.remoteText.Data(), &remoteIPv6, 0, 0);
    return;
  }
  ResolveIPv4(he.localText.Data(), &localIPv4, 0, 0);
  uint32_t address = 0;
  ResolveIPv4(he.remoteText.Data(), &address, 0, 0);
  target.address = address;
  if (!target.viaFirewall) remoteIPv4 = address;
}

int TcpClientSocket::ConnectWithFallback(ConnectTarget& target) {
  if (const int rc = PrepareHappyEyeballs(LocalHostText.Data(), target.host); rc != 0) return rc;
  ConnectionSettingsRecord& he = HappyEyeballs();
  const bool ipv6 = he.ipv6First != 0;
  Notice(ipv6 ? "HappyEyeballs: Try to connect with IPv6 addresses" : "HappyEyeballs: Try to connect with IPv4 addresses");
  ResolveFallbackAddresses(ipv6, target);
  if (he.decided != 0) {
    const int rc = ConnectAttempt(ipv6, target);
    EndHappyEyeballs(rc == 0);
    return rc;
  }
  he.decided = 1;
  fallbackProbe_ = true;
  int rc = ConnectAttempt(ipv6, target);
  if (rc == 0) {
    StartDeadline();
    for (;;) {
      if (connected && !tunnel.Negotiating) {
        Notice("HappyEyeballs: Connected to remote host with %s", ipv6 ? "IPv6" : "IPv4");
        break;
      }
      // A refused attempt has closed its socket: no need to wait any longer.
      if (socketHandle < 0 || Wait(SelectWaitMillis, this) == 0) {
        Notice("HappyEyeballs: Connected failed: %s", lastErrorText.Data());
        break;
      }
    }
  } else {
    Notice("HappyEyeballs: Connected failed: %d", rc);
  }
  fallbackProbe_ = false;
  if (connected && !tunnel.Negotiating) {
    EndHappyEyeballs(true);
    return 0;
  }
  const bool wasInterrupted = lastErrorText.EqualsBytes("Interrupted.", 12) != 0;
  if (socketHandle >= 0) CloseSocket();
  connecting = false;
  if (wasInterrupted) {
    // The caller stopped the connect: no further attempt.
    EndHappyEyeballs(false);
    return SetError(kInterrupted, "Interrupted.");
  }
  he.ipv6First = 0;
  ClearLastError();
  ResolveFallbackAddresses(false, target);
  Notice("HappyEyeballs: Try to connect with IPv4 addresses");
  rc = ConnectAttempt(false, target);
  EndHappyEyeballs(rc == 0);
  return rc;
}

}  // namespace velquor
