// The peers of the VelquorCalDAV and VelquorCardDAV hosts, for their C side:
// radicale and xandikos on 127.0.0.1, each with its own configuration and
// collection root in a scratch folder that goes with it
// (tests/web/dav/dav_collection_servers.h). Included once, by the host's
// support file.
#include <string>

#include "web/dav/dav_collection_servers.h"

namespace {
// [0] radicale, [1] xandikos.
velquor::peer_test::CollectionServerProcess* g_servers[2] = {nullptr, nullptr};
std::string g_text;
}  // namespace

extern "C" {

// Starts radicale (server 0) or xandikos (server 1); 1, or 0 when it did
// not start (DavPeerWhy tells why).
int DavPeerStart(int server) {
  if (g_servers[server] == nullptr) g_servers[server] = new velquor::peer_test::CollectionServerProcess;
  using velquor::peer_test::CollectionServer;
  return g_servers[server]->Start(server == 0 ? CollectionServer::kRadicale : CollectionServer::kXandikos) ? 1 : 0;
}

const char* DavPeerWhy(int server) {
  g_text = g_servers[server] == nullptr ? "" : g_servers[server]->Failure();
  return g_text.c_str();
}

// The server's URL of path.
const char* DavPeerUrl(int server, const char* path) {
  g_text = g_servers[server] == nullptr ? "" : g_servers[server]->Url(path);
  return g_text.c_str();
}

void DavPeerStop(void) {
  for (auto*& server : g_servers) {
    delete server;
    server = nullptr;
  }
}
}
