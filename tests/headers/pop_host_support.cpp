// The peer of the VelquorPOP host, for its C side: Dovecot's POP3 server of
// tests/mail (dovecot_peer.h) on 127.0.0.1 with the user ann (password pw)
// and three messages, in a scratch folder of its own that goes with it.
#include <string>

#include "mail/dovecot_peer.h"
#include "net/client/scripted_peer.h"

namespace {
struct Peers {
  velquor::peer_test::PeerFolder folder;
  velquor::mail_test::DovecotPeer dovecot;
};
Peers* g_peers = nullptr;
std::string g_text;
}  // namespace

extern "C" {

// Starts Dovecot; its plain POP3 port, or 0 with the reason in PopPeerWhy.
int PopPeerStart(void) {
  if (g_peers == nullptr) g_peers = new Peers;
  g_text = g_peers->dovecot.Start(
      g_peers->folder, "pop3",
      {{"1.m1:2,", "From: \"Ann\" <ann@x.example>\nTo: bo@y.example, \"Cy\" <cy@y.example>\n"
                   "Subject: Hello\nDate: Tue, 14 Nov 2023 22:13:20 +0000\n\nline one\nline two\nline three\n"},
       {"2.m2:2,", "Subject: second\n\nbody two\n"},
       {"3.m3:2,", "Subject: third\n\nbody three\n"}},
      "plain login", "pop3_uidl_format = %f\n");
  return g_text.empty() ? g_peers->dovecot.plainPort : 0;
}

const char* PopPeerWhy(void) { return g_text.c_str(); }

void PopPeerStop(void) {
  delete g_peers;
  g_peers = nullptr;
}
}
