// The peers of the VelquorSMTP host, for its C side: the aiosmtpd sink of
// tests/mail (smtp_sink.py) and openssl s_server, both on 127.0.0.1 in a
// scratch folder of their own that goes with them.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "net/client/scripted_peer.h"

namespace {
struct Peers {
  velquor::peer_test::PeerFolder folder;
  velquor::peer_test::PeerProcess sink;
  std::unique_ptr<velquor::peer_test::OpensslServer> tls;
  std::unique_ptr<velquor::peer_test::ScriptedPeer> refusing;
};
Peers* g_peers = nullptr;
std::string g_text;
}  // namespace

extern "C" {

// Starts aiosmtpd; its port, or 0 when it did not start.
int SmtpPeerStart(void) {
  if (g_peers == nullptr) g_peers = new Peers;
  if (!g_peers->folder.ok()) return 0;
  std::string script = std::string(VELQUOR_TEST_DATA) + "/../mail/smtp_sink.py";
  if (!g_peers->sink.Start({"/usr/bin/python3", script, g_peers->folder.Path(), "store", "100"},
                           g_peers->folder.File("sink.out")))
    return 0;
  int port = g_peers->sink.WaitForNumberAfter("PORT ");
  return port > 0 ? port : 0;
}

// openssl s_server for one connection (-rev: it reads no standard input); its
// port, or 0.
int TlsPeerStart(void) {
  if (g_peers == nullptr || !g_peers->folder.ok()) return 0;
  g_peers->tls = std::make_unique<velquor::peer_test::OpensslServer>(g_peers->folder, std::vector<std::string>{"-rev"});
  return g_peers->tls->ok() ? g_peers->tls->port() : 0;
}

// A scripted server that offers AUTH PLAIN and refuses every login, for one
// connection; its port, or 0.
int RefusingSmtpPeerStart(void) {
  if (g_peers == nullptr || !g_peers->folder.ok()) return 0;
  g_peers->refusing = std::make_unique<velquor::peer_test::ScriptedPeer>(g_peers->folder, R"PY(
c.sendall(b"220 refuser\r\n")
log(line()); c.sendall(b"250-refuser\r\n250 AUTH PLAIN\r\n")
log(line()); c.sendall(b"535 5.7.8 Authentication credentials invalid\r\n")
try:
    while True:
        l = line()
        if not l: break
        log(l); c.sendall(b"221 bye\r\n")
except Exception:
    pass
)PY");
  return g_peers->refusing->ok() ? g_peers->refusing->port() : 0;
}

// The scratch folder, and a file of it ("" when missing); valid until the next call.
const char* PeerFolderPath(void) {
  g_text = g_peers != nullptr ? g_peers->folder.Path() : "";
  return g_text.c_str();
}
const char* PeerFolderRead(const char* name) {
  g_text = g_peers != nullptr ? g_peers->folder.Read(name) : "";
  return g_text.c_str();
}
const char* SmtpPeerOutput(void) {
  g_text = g_peers != nullptr ? g_peers->sink.Output() : "";
  return g_text.c_str();
}

void PeersStop(void) {
  delete g_peers;
  g_peers = nullptr;
}
}
