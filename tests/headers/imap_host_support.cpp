// The peer of the VelquorIMAP host, for its C side: Dovecot's IMAP server on
// 127.0.0.1 from a scratch folder of its own (tests/mail/dovecot_peer.h)
// with the user ann (password pw), access rights kept per mailbox, and a
// Maildir of the messages the host names, gone with the folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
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

// Starts dovecot with the messages (names[i], texts[i]); its plain IMAP
// port, or 0 with ImapPeerWhy() telling why it did not start.
int ImapPeerStart(const char* const* names, const char* const* texts, int count) {
  if (g_peers == nullptr) g_peers = new Peers;
  std::vector<velquor::mail_test::MaildirMessage> messages;
  for (int i = 0; i < count; ++i) messages.push_back({names[i], texts[i]});
  g_why = g_peers->dovecot.Start(
      g_peers->folder, "imap", messages, "plain login",
      "mail_plugins = acl\nprotocol imap {\n  mail_plugins = $mail_plugins imap_acl\n}\nplugin {\n  acl = vfile\n}\n");
  return g_why.empty() ? g_peers->dovecot.plainPort : 0;
}

const char* ImapPeerWhy(void) { return g_why.c_str(); }

// Delivers a message into the mailbox as Maildir wants it: written in tmp/,
// then moved into new/. 0 when it is there.
int ImapPeerDeliver(const char* name, const char* text) {
  if (g_peers == nullptr) return -1;
  const std::string box = g_peers->dovecot.maildir;
  const std::string temporary = box + "/tmp/" + name;
  std::ofstream(temporary) << text;
  if (chown(temporary.c_str(), 65534, 65534) != 0) return -1;
  return rename(temporary.c_str(), (box + "/new/" + name).c_str());
}

void ImapPeerStop(void) {
  delete g_peers;
  g_peers = nullptr;
}
}
