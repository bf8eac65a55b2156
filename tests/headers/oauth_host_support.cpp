// The peers of the VelquorOAuth host, for its C side: the mock authorization
// server of tests/peers (python3 with python3-jwt) on 127.0.0.1 in a scratch
// folder of its own that goes with it, a browser stand-in in that folder's
// bin/ (as "browser" and as "xdg-open", the component's own command) that
// records each URL it is given and keeps the page the redirect server
// answers, and openssl as the oracle of the folder's key and certificate.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "net/client/scripted_peer.h"
#include "web/logged_requests.h"

namespace {
struct Peers {
  velquor::peer_test::PeerFolder folder;
  velquor::peer_test::PeerProcess server;
};
Peers* g_peers = nullptr;
std::string g_text;

bool WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0600) {
  {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  return chmod(path.c_str(), mode) == 0;
}

// Follows the authorization server's redirect to the redirect URI with curl
// in the background, as a browser launcher returns at once; the page lands
// in page.out once curl has it all. curl's time limit bounds the request.
std::string BrowserScript(const std::string& dir) {
  return "#!/bin/sh\n"
         "printf '%s\\n' \"$1\" >> " + dir + "/launched\n"
         "( /usr/bin/curl -s -L --max-time 15 -o " + dir + "/page.tmp \"$1\"; mv " + dir + "/page.tmp " + dir +
         "/page.out ) >/dev/null 2>&1 &\n"
         "exit 0\n";
}

std::string LastRequest(const std::string& prefix, bool body) {
  if (g_peers == nullptr) return "";
  const auto list = velquor::peer_test::ParseRequestLog(g_peers->folder.Read("requests.log"));
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (it->target.rfind(prefix, 0) == 0) return body ? it->body : it->target;
  }
  return "";
}
}  // namespace

extern "C" {

// Starts the mock server; its port, or 0 when it did not start (OAuthPeerWhy
// tells why).
int OAuthPeerStart(void) {
  if (g_peers == nullptr) g_peers = new Peers;
  if (!g_peers->folder.ok() || access("/usr/bin/curl", X_OK) != 0) return 0;
  const std::string d = g_peers->folder.Path();
  if (mkdir((d + "/bin").c_str(), 0700) != 0 || !WriteFile(d + "/bin/browser", BrowserScript(d), 0700) ||
      !WriteFile(d + "/bin/xdg-open", BrowserScript(d), 0700)) {
    return 0;
  }
  // The certificate's public key stands in for the JWT key, which no case here uses.
  if (!g_peers->server.Start({"/usr/bin/python3", VELQUOR_OAUTH_PEER, d + "/requests.log", d + "/cert.pem", "120"},
                             d + "/peer.out")) {
    return 0;
  }
  const int port = g_peers->server.WaitForNumberAfter("PORT ");
  return port > 0 ? port : 0;
}

const char* OAuthPeerWhy(void) {
  g_text = g_peers == nullptr ? "" : access("/usr/bin/curl", X_OK) != 0 ? "curl is not installed"
                                                                        : g_peers->server.Why();
  return g_text.c_str();
}

// A path in the scratch folder.
const char* OAuthPeerFile(const char* name) {
  g_text = g_peers != nullptr ? g_peers->folder.File(name) : "";
  return g_text.c_str();
}

// A file of the scratch folder ("" when it is not there).
const char* OAuthPeerRead(const char* name) {
  g_text = g_peers != nullptr ? g_peers->folder.Read(name) : "";
  return g_text.c_str();
}

void OAuthPeerForget(const char* name) {
  if (g_peers != nullptr) unlink(g_peers->folder.File(name).c_str());
}

// The target, or the body, of the last request the mock server logged whose
// target starts with prefix ("" when there is none).
const char* OAuthPeerLastTarget(const char* prefix) {
  g_text = LastRequest(prefix, false);
  return g_text.c_str();
}
const char* OAuthPeerLastBody(const char* prefix) {
  g_text = LastRequest(prefix, true);
  return g_text.c_str();
}

// The certificate as DER (openssl x509), in g_text; its length.
int OAuthPeerCertificateDer(const char** bytes) {
  g_text.clear();
  if (g_peers != nullptr) {
    const std::string d = g_peers->folder.Path();
    if (std::system(("openssl x509 -in " + d + "/cert.pem -outform DER -out " + d + "/cert.der").c_str()) == 0) {
      g_text = g_peers->folder.Read("cert.der");
    }
  }
  *bytes = g_text.data();
  return static_cast<int>(g_text.size());
}

// 1 when pem is a private key whose public key openssl finds equal to that
// of the folder's key.pem.
int OAuthPeerIsFolderKey(const char* pem) {
  if (g_peers == nullptr || pem == nullptr || !WriteFile(g_peers->folder.File("given.pem"), pem)) return 0;
  const std::string d = g_peers->folder.Path();
  if (std::system(("openssl pkey -in " + d + "/given.pem -pubout -out " + d + "/given.pub 2>/dev/null && " +
                   "openssl pkey -in " + d + "/key.pem -pubout -out " + d + "/key.pub")
                      .c_str()) != 0) {
    return 0;
  }
  const std::string given = g_peers->folder.Read("given.pub");
  return !given.empty() && given == g_peers->folder.Read("key.pub") ? 1 : 0;
}

void OAuthPeerStop(void) {
  delete g_peers;
  g_peers = nullptr;
}
}
