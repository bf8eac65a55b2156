// The proxy replies the firewall tunnel reads: HTTP CONNECT, SOCKS 4/4A, the
// SOCKS 5 steps and the NTLM, Negotiate and Digest CONNECT exchanges, fed in
// pieces. The first byte picks the tunnel and its step, the second the piece
// size and whether sends succeed; the rest is the proxy's answer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/tcp_client_socket.h"

namespace {

// A connection without a socket: sends fail (which the tunnel must handle as
// it handles a refusal) or, when asked, are taken and dropped.
class Owner : public velquor::TcpClientSocket {
 public:
  Owner() { Reset(); }
  int SendData(const char*, int) override { return sendsSucceed ? 0 : 57; }
  int OnSocketConnected(int) override { return 0; }
  int OnSocketClosed(int) override { return 0; }
  int OnSocketData(char*, int, bool) override { return 0; }
  int ForwardError(int, const char*) override { return 0; }
  int OnSocketWritable() override { return 0; }
  int ReportConnectionStatus(const char*, int) override { return 0; }
  bool sendsSucceed = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const int kTypes[] = {1, 2, 3, 10, 4, 5, 6, 6};
  Owner owner;
  owner.sendsSucceed = (data[1] & 0x80) != 0;
  owner.RemoteHost.Assign((data[0] & 0x40) != 0 ? "*name.test" : "127.0.0.1");
  owner.RemotePort = 443;
  velquor::FirewallTunnel& tunnel = owner.tunnel;
  tunnel.FirewallType = static_cast<uint8_t>(kTypes[data[0] & 7]);
  tunnel.HandshakeState = static_cast<uint8_t>(1 + (data[0] >> 3) % 3);
  tunnel.AuthStep = (data[0] & 0x20) != 0 ? velquor::ProxyAuthStep::FinalStatus : velquor::ProxyAuthStep::StatusLine;
  tunnel.SetFirewallUser("joe");
  tunnel.SetFirewallPassword("secret");
  tunnel.Negotiating = true;
  const size_t piece = 1 + (data[1] & 0x7F) % 32;
  std::vector<char> copy(data + 2, data + size);
  for (size_t at = 0; at < copy.size() && tunnel.Negotiating; at += piece) {
    const size_t n = copy.size() - at < piece ? copy.size() - at : piece;
    tunnel.OnData(copy.data() + at, static_cast<int>(n), (data[0] & 0x80) != 0);
  }
  return 0;
}
