// The peer of the VelquorHTMLMailer host, for its C side: the aiosmtpd sink
// of tests/mail (smtp_sink.py) on 127.0.0.1, in a scratch folder of its own
// that goes with it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "net/client/scripted_peer.h"

namespace {
struct Peers {
  velquor::peer_test::PeerFolder folder;
  velquor::peer_test::PeerProcess sink;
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
