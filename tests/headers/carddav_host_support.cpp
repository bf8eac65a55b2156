// The peer of the VelquorCardDAV host, for its C side: radicale on 127.0.0.1
// with its own configuration and collection root in a scratch folder that
// goes with it (tests/web/dav/dav_collection_servers.h).
#include <string>

#include "web/dav/dav_collection_servers.h"

namespace {
velquor::peer_test::CollectionServerProcess* g_server = nullptr;
std::string g_text;
}  // namespace

extern "C" {

// Starts radicale; 1, or 0 when it did not start (CardDAVPeerWhy tells why).
int CardDAVPeerStart(void) {
  if (g_server == nullptr) g_server = new velquor::peer_test::CollectionServerProcess;
  return g_server->Start(velquor::peer_test::CollectionServer::kRadicale) ? 1 : 0;
}

const char* CardDAVPeerWhy(void) {
  g_text = g_server == nullptr ? "" : g_server->Failure();
  return g_text.c_str();
}

// The server's URL of path.
const char* CardDAVPeerUrl(const char* path) {
  g_text = g_server == nullptr ? "" : g_server->Url(path);
  return g_text.c_str();
}

void CardDAVPeerStop(void) {
  delete g_server;
  g_server = nullptr;
}
}
