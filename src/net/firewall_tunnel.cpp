// The tunnel's place in the connection's connect, receive and close paths.
#include "net/firewall_tunnel.h"

#include "net/tcp_client_socket.h"
#include "platform/sockets/name_resolution.h"

namespace velquor {
namespace {

constexpr int kMaxReplyLength = 65536;

constexpr int kMaxCredentialLength = 255;

template <int N>
int AssignCut(InlineString<N>& field, const char* text) {
  if (text == nullptr) text = "";
  int length = 0;
  while (length < kMaxCredentialLength && text[length] != 0) ++length;
  return field.Assign(text, length);
}

}  // namespace

int FirewallTunnel::OnConnected(int code) {
  ReplyBuffer.Clear();
  if (code != 0) {
    Negotiating = false;
    if (FirewallType != 0) Owner->ReportConnectionStatus("Firewall connection failed.", code);
    return Owner->OnSocketConnected(code);
  }
  if (FirewallType == 0) return Owner->OnSocketConnected(0);
  Negotiating = true;
  HandshakeState = 0;
  Owner->ReportConnectionStatus("Firewall connection complete.", 0);
  return StartHandshake();
}

int FirewallTunnel::OnData(char* data, int length, bool complete) {
  if (FirewallType == 0 || !Negotiating) return Owner->OnSocketData(data, length, complete);
  Owner->OnDataReceivedHook(data, length);
  if (length > 0 && ReplyBuffer.AppendBytes(data, length) != 0) return Fail(nullptr);
  int rc = 0;
  switch (FirewallType) {
    case 1: rc = HttpConnectReply(complete); break;
    case 2:
    case 10: rc = Socks4Reply(complete); break;
    case 3: rc = Socks5Step(complete); break;
    case 4:
    case 5:
    case 6: rc = AuthReply(); break;
    default: break;
  }
  // A proxy's answer is a few header lines at most: one that has not ended
  // within kMaxReplyLength is refused rather than held. The read that ends
  // it may carry any amount of the remote's data behind it, which is the
  // application's (one read holds at most the receive room).
  if (Negotiating && ReplyBuffer.Length() > kMaxReplyLength) return Fail("The firewall's reply is too long.");
  return rc;
}

int FirewallTunnel::OnDisconnected(int code) {
  Negotiating = false;
  ReplyBuffer.Clear();
  if (FirewallType != 0) Owner->ReportConnectionStatus("Firewall host disconnected.", code);
  return Owner->OnSocketClosed(code);
}

int FirewallTunnel::SetFirewallType(int type) {
  FirewallType = static_cast<uint8_t>(type);
  switch (FirewallType) {
    case 1: case 4: case 5: case 6:
      if (FirewallPort == 0) FirewallPort = 80;
      break;
    case 2: case 3: case 10:
      if (FirewallPort == 0) FirewallPort = 1080;
      break;
    default:
      FirewallPort = 0;
      break;
  }
  return 0;
}

int FirewallTunnel::SetFirewallHost(const char* text) {
  if (FirewallHost.Assign(text != nullptr ? text : "") != 0) return kOutOfMemory;
  FirewallAddress = 0;
  if (FirewallHost.IsEmpty()) return 0;
  if (platform::ParseIPv4Literal(FirewallHost.CStr(), FirewallAddress)) return 0;
  const int rc = platform::LookUpHostIPv4(FirewallHost.CStr(), FirewallAddress);
  if (rc != 0) FirewallAddress = 0;
  return rc;
}

const char* FirewallTunnel::GetFirewallHostAddress() {
  return FirewallAddress == 0 ? "" : Owner->FormatIPv4Address(FirewallAddress);
}

int FirewallTunnel::SetFirewallUser(const char* text) { return AssignCut(FirewallUser, text); }

int FirewallTunnel::SetFirewallPassword(const char* text) { return AssignCut(FirewallPassword, text); }

void FirewallTunnel::ClearFirewall() {
  FirewallType = 0;
  FirewallPort = 0;
  FirewallHost.Clear();
  FirewallAddress = 0;
}

}  // namespace velquor
