// The tunnel's place in the connection's connect, receive and close paths.
#include "net/firewall_tunnel.h"

#include "net/tcp_client_socket.h"

namespace velquor {

int FirewallTunnel::OnConnected(int code) {
  if (code != 0) {
    Negotiating = false;
    if (FirewallType != 0) Owner->ReportConnectionStatus("Firewall connection failed.", code);
    return Owner->OnSocketConnected(code);
  }
  if (FirewallType == 0) return Owner->OnSocketConnected(0);
  // No proxy exchange is built for this type: the attempt fails rather than
  // talking to the proxy as if it were the remote host.
  ByteString text;
  text.Format("Firewall type %d is not supported.", FirewallType);
  Owner->ForwardError(kFirewallError, text.Data());
  Negotiating = false;
  Owner->SetLastErrorText(text.Data());
  Owner->OnSocketConnected(kFirewallError);
  Owner->SetConnected(false);
  return kFirewallError;
}

int FirewallTunnel::OnData(char* data, int length, bool complete) {
  if (FirewallType == 0 || !Negotiating) return Owner->OnSocketData(data, length, complete);
  Owner->OnDataReceivedHook(data, length);
  return 0;
}

int FirewallTunnel::OnDisconnected(int code) {
  Negotiating = false;
  if (FirewallType != 0) Owner->ReportConnectionStatus("Firewall host disconnected.", code);
  return Owner->OnSocketClosed(code);
}

bool FirewallTunnel::MatchesProxyException(const char*, int) const { return false; }

void FirewallTunnel::ClearFirewall() {
  FirewallType = 0;
  FirewallPort = 0;
  FirewallHost.Clear();
  FirewallAddress = 0;
}

}  // namespace velquor
