// The peer of the VelquorHTTP host, for its C side: nginx over https on
// 127.0.0.1 with the folder's self-signed certificate for CN=localhost, in a
// scratch folder of its own that goes with it.
#include <cstdlib>
#include <fstream>
#include <string>

#include "host_nginx.h"
#include "loopback_ports.h"
#include "net/client/scripted_peer.h"

namespace {
struct Peers {
  velquor::peer_test::PeerFolder folder;
  velquor::peer_test::PeerProcess nginx;
};
Peers* g_peers = nullptr;
std::string g_text;
}  // namespace

extern "C" {

// Starts nginx with a file of bytes bytes under /files/big.bin; its https
// port, or 0 when it did not start (HttpPeerWhy tells why).
int HttpPeerStart(long long bytes) {
  if (g_peers == nullptr) g_peers = new Peers;
  if (!g_peers->folder.ok()) return 0;
  const std::string d = g_peers->folder.Path();
  if (std::system(("mkdir -p " + d + "/files").c_str()) != 0) return 0;
  // Each 16-byte line numbered, so that a lost or repeated block shows.
  {
    std::ofstream big(d + "/files/big.bin", std::ios::binary);
    char line[24];
    for (long long at = 0; at + 16 <= bytes; at += 16) {
      std::snprintf(line, sizeof line, "%015lld\n", at / 16);
      big.write(line, 16);
    }
  }
  const int port = velquor::loopback::FreePort();
  const std::string p = std::to_string(port);
  const std::string servers =
      "  keepalive_timeout 1s;\n  server {\n    listen 127.0.0.1:" + p + " ssl;\n    ssl_certificate " +
      g_peers->folder.File("cert.pem") + ";\n    ssl_certificate_key " + g_peers->folder.File("key.pem") + ";\n" +
      "    location /files/ { root " + d + "; default_type application/octet-stream; }\n" +
      "    location = /moved { return 302 https://127.0.0.1:" + p + "/target; }\n" +
      "    location = /target { default_type text/plain; return 200 \"moved here\\n\"; }\n" +
      "    location = /cookie { add_header Set-Cookie \"session=abc123; Path=/; Secure\"; default_type text/plain; "
      "return 200 \"cookie set\\n\"; }\n" +
      "    location / { default_type text/plain; return 200 \"hello from nginx\\n\"; }\n  }\n";
  if (!velquor::peer_test::StartNginx(g_peers->nginx, d, servers, {port})) return 0;
  return port;
}

const char* HttpPeerWhy(void) {
  g_text = g_peers != nullptr ? g_peers->nginx.Why() + " " + g_peers->folder.Read("error.log") : "";
  return g_text.c_str();
}

// The server's certificate as PEM text.
const char* HttpPeerCertificate(void) {
  g_text = g_peers != nullptr ? g_peers->folder.Read("cert.pem") : "";
  return g_text.c_str();
}

void PeersStop(void) {
  delete g_peers;
  g_peers = nullptr;
}
}
