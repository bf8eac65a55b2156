// The peer of the VelquorPOP host, for its C side: Dovecot's POP3 server on
// 127.0.0.1 from a scratch folder of its own (tests/mail/dovecot_peer.h)
// with the user ann (password pw) and a Maildir of the three messages the
// host names, gone with the folder.
#include <string>

#include "mail/dovecot_peer.h"

namespace {
struct Peers {
  velquor::peer_test::PeerFolder folder;
  velquor::mail_test::DovecotPeer dovecot;
};
Peers* g_peers = nullptr;
std::string g_why;
}  // namespace

extern "C" {

// Starts dovecot with the messages (names[i], texts[i]); its plain POP3
// port, or 0 with PopPeerWhy() telling why it did not start.
int PopPeerStart(const char* const* names, const char* const* texts, int count) {
  if (g_peers == nullptr) g_peers = new Peers;
  std::vector<velquor::mail_test::MaildirMessage> messages;
  for (int i = 0; i < count; ++i) messages.push_back({names[i], texts[i]});
  g_why = g_peers->dovecot.Start(g_peers->folder, "pop3", messages, "plain login", "pop3_uidl_format = %f\n");
  return g_why.empty() ? g_peers->dovecot.plainPort : 0;
}

const char* PopPeerWhy(void) { return g_why.c_str(); }

// The port of POP3 over TLS from the start, and the server's certificate
// (PEM); valid until the next call.
int PopPeerTlsPort(void) { return g_peers != nullptr ? g_peers->dovecot.implicitPort : 0; }
const char* PopPeerCertificate(void) {
  g_why = g_peers != nullptr ? g_peers->folder.Read("cert.pem") : "";
  return g_why.c_str();
}

void PopPeerStop(void) {
  delete g_peers;
  g_peers = nullptr;
}
}
