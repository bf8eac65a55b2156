// FirewallTunnel: the proxy or firewall traversal of one TCP connection. Every
// connect result, received block and close of the connection passes through
// it. With FirewallType 0 it stays out of the way and hands everything to its
// owner unchanged; with a tunnel type the connection is opened to
// FirewallHost:FirewallPort and the tunnel runs the proxy's handshake before
// the owner is told that the connection stands (Negotiating while it runs).
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

class TcpClientSocket;

// Every failure of a proxy exchange ends the connection attempt with this code.
constexpr int kFirewallError = 118;

class FirewallTunnel {
 public:
  explicit FirewallTunnel(TcpClientSocket* owner) : Owner(owner) {}
  FirewallTunnel(const FirewallTunnel&) = delete;
  FirewallTunnel& operator=(const FirewallTunnel&) = delete;

  // The TCP connect to the proxy (or, with type 0, to the remote host) ended:
  // 0 or the system error number.
  int OnConnected(int code);
  // A block of received bytes; complete when it is a whole line (or all that
  // was buffered without a delimiter).
  int OnData(char* data, int length, bool complete);
  // A connected socket has closed: 0 or the system error number.
  int OnDisconnected(int code);
  // True when host:port bypasses the proxy (the exception list); no host does
  // while no list is kept.
  bool MatchesProxyException(const char* host, int port) const;
  // Stops tunnelling: type 0, no proxy.
  void ClearFirewall();

  // ---- Settings (kept across connections until set again) ------------------
  // Stores the low 8 bits. With FirewallPort 0, types 1, 4, 5 and 6 set it
  // to 80 and types 2, 3 and 10 to 1080; any other type sets it to 0. 0.
  int SetFirewallType(int type);
  // Stores the name and resolves it to FirewallAddress (a dotted IPv4
  // address, else the host database's first IPv4 address). 0, or the
  // resolver's code with the address 0; no error text is set.
  int SetFirewallHost(const char* text);
  // FirewallAddress as a dotted quad ("" for 0), in the owner's text buffer.
  const char* GetFirewallHostAddress();
  // Store the text cut to its first 255 bytes (null as ""). 0 or 200. The
  // password is kept in a buffer that is wiped on release, is answered only
  // to the application, and never reaches a log or a recording.
  int SetFirewallUser(const char* text);
  int SetFirewallPassword(const char* text);

  TcpClientSocket* Owner;
  int32_t FirewallPort = 0;
  uint8_t FirewallType = 0;
  bool Negotiating = false;
  ByteString FirewallHost;
  uint32_t FirewallAddress = 0;  // FirewallHost resolved, network order; 0 = unresolved
  ByteString FirewallUser;
  WipingStringBuffer FirewallPassword;
  ByteString DigestAuthUri;  // the URI of the Digest tunnel's authorization
};

}  // namespace velquor
