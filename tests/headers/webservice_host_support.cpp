// The peer of the web-service classes' host, for its C side: nginx over
// plain http on 127.0.0.1 in a scratch folder of its own that goes with it,
// with a Basic login (user "Aladdin", password "open sesame"), fixed bodies,
// redirects and a header echo.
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

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
}  // namespace

extern "C" {

// Starts nginx; its port, or 0 when it did not start (WebPeerWhy tells why).
int WebPeerStart(void) {
  if (g_peers == nullptr) g_peers = new Peers;
  if (!g_peers->folder.ok()) return 0;
  const std::string d = g_peers->folder.Path();
  if (std::system(("mkdir -p " + d + "/www/login").c_str()) != 0) return 0;
  if (!WriteFile(d + "/www/body25.txt", "0123456789abcdefghijklmno") ||
      !WriteFile(d + "/www/nul.bin", std::string("a\0b\0c", 5)) ||
      !WriteFile(d + "/www/entity.xml", "<a>hello &who;</a>") ||
      !WriteFile(d + "/www/login/ok.txt", "logged in\n") ||
      !WriteFile(d + "/users", "Aladdin:{PLAIN}open sesame\n")) {
    return 0;
  }
  const int port = velquor::loopback::FreePort();
  const std::string p = std::to_string(port);
  const std::string servers =
      "  server {\n    listen 127.0.0.1:" + p + ";\n    root " + d + "/www;\n" +
      "    location /login/ { auth_basic \"velquor\"; auth_basic_user_file " + d + "/users; }\n" +
      "    location = /moved { return 302 http://127.0.0.1:" + p + "/target; }\n" +
      "    location = /to-https { return 302 https://127.0.0.1:" + p + "/target; }\n" +
      "    location = /target { default_type text/plain; return 200 \"moved here\\n\"; }\n" +
      "    location = /echo { add_header X-First one; add_header X-Second two; default_type text/plain; "
      "return 200 \"auth=$http_authorization extra=$http_x_extra\"; }\n" +
      "    location = /entity.xml { default_type text/xml; }\n  }\n";
  if (!velquor::peer_test::StartNginx(g_peers->nginx, d, servers, {port})) return 0;
  return port;
}

const char* WebPeerWhy(void) {
  g_text = g_peers != nullptr ? g_peers->nginx.Why() + " " + g_peers->folder.Read("error.log") : "";
  return g_text.c_str();
}

// A path in the peer's scratch folder, for the host's local files.
const char* WebPeerScratch(const char* name) {
  g_text = g_peers != nullptr ? g_peers->folder.Path() + "/" + name : "";
  return g_text.c_str();
}

void WebPeersStop(void) {
  delete g_peers;
  g_peers = nullptr;
}
}
