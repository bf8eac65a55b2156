// The tunnel's place in the connection's connect, receive and close paths.
#include "net/firewall_tunnel.h"

#include "net/tcp_client_socket.h"
#include "platform/sockets/name_resolution.h"

namespace velquor {
namespace {

constexpr int kMaxReplyLength = 65536;

constexpr int kMaxCredentialLength = 255;

int AssignCut(ByteString& field, const char* text) {
  if (text == nullptr) text = "";
  int length = 0;
  while (length < kMaxCredentialLength && text[length] != 0) ++length;
  return field.Assign(text, length);
}

}  // namespace

const FirewallTunnel::Texts& FirewallTunnel::Read() const {
  static const Texts kNone;
  return texts_.Exists() ? *texts_ : kNone;
}

int FirewallTunnel::SetText(ByteString Texts::*field, const char* text) {
  if (text == nullptr) text = "";
  // An empty text needs no storage while none is made.
  if (*text == 0 && !texts_.Exists()) return 0;
  Texts* texts = texts_.Make();
  return texts != nullptr ? (texts->*field).Assign(text) : static_cast<int>(kOutOfMemory);
}

int FirewallTunnel::OnConnected(int code) {
  if (texts_.Exists()) Reply().Clear();
  if (code != 0) {
    Negotiating = false;
    if (FirewallType != 0) Owner->ReportConnectionStatus("Firewall connection failed.", code);
    return Owner->OnSocketConnected(code);
  }
  if (FirewallType == 0) return Owner->OnSocketConnected(0);
  if (texts_.Make() == nullptr) return Fail(nullptr);
  Negotiating = true;
  HandshakeState = 0;
  Owner->ReportConnectionStatus("Firewall connection complete.", 0);
  return StartHandshake();
}

int FirewallTunnel::OnData(char* data, int length, bool complete) {
  if (FirewallType == 0 || !Negotiating) return Owner->OnSocketData(data, length, complete);
  Owner->OnDataReceivedHook(data, length);
  if (length > 0 && Reply().AppendBytes(data, length) != 0) return Fail(nullptr);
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
  if (Negotiating && Reply().Length() > kMaxReplyLength) return Fail("The firewall's reply is too long.");
  return rc;
}

int FirewallTunnel::OnDisconnected(int code) {
  Negotiating = false;
  if (texts_.Exists()) Reply().Clear();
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
  if (SetText(&Texts::FirewallHost, text) != 0) return kOutOfMemory;
  FirewallAddress = 0;
  const ByteString& host = Read().FirewallHost;
  if (host.IsEmpty()) return 0;
  if (platform::ParseIPv4Literal(host.CStr(), FirewallAddress)) return 0;
  const int rc = platform::LookUpHostIPv4(host.CStr(), FirewallAddress);
  if (rc != 0) FirewallAddress = 0;
  return rc;
}

const char* FirewallTunnel::GetFirewallHostAddress() {
  return FirewallAddress == 0 ? "" : Owner->FormatIPv4Address(FirewallAddress);
}

int FirewallTunnel::SetFirewallUser(const char* text) {
  if ((text == nullptr || *text == 0) && !texts_.Exists()) return 0;
  Texts* texts = texts_.Make();
  return texts != nullptr ? AssignCut(texts->FirewallUser, text) : static_cast<int>(kOutOfMemory);
}

int FirewallTunnel::SetFirewallPassword(const char* text) {
  if ((text == nullptr || *text == 0) && !texts_.Exists()) return 0;
  Texts* texts = texts_.Make();
  return texts != nullptr ? AssignCut(texts->FirewallPassword, text) : static_cast<int>(kOutOfMemory);
}

void FirewallTunnel::ClearFirewall() {
  FirewallType = 0;
  FirewallPort = 0;
  if (texts_.Exists()) texts_->FirewallHost.Clear();
  FirewallAddress = 0;
}

}  // namespace velquor
