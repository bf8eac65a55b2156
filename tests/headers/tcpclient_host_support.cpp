// The TLS peer of the VelquorTCPClient host, for its C side: openssl
// s_server on 127.0.0.1 with a self-signed certificate for CN=localhost, one
// connection each, in a scratch folder of its own that goes with it.
#include <memory>
#include <string>
#include <vector>

#include "net/client/scripted_peer.h"

namespace {
struct Peers {
  velquor::peer_test::PeerFolder folder;
  std::vector<std::unique_ptr<velquor::peer_test::OpensslServer>> servers;
};
Peers* g_peers = nullptr;
}  // namespace

extern "C" {

// A new s_server for one connection (-rev: it answers each line reversed);
// its port, or 0.
int TlsPeerStart(void) {
  if (g_peers == nullptr) g_peers = new Peers;
  if (!g_peers->folder.ok()) return 0;
  g_peers->servers.push_back(std::make_unique<velquor::peer_test::OpensslServer>(
      g_peers->folder, std::vector<std::string>{"-rev"}));
  return g_peers->servers.back()->ok() ? g_peers->servers.back()->port() : 0;
}

void PeersStop(void) {
  delete g_peers;
  g_peers = nullptr;
}
}
