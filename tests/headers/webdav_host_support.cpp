// The peer of the VelquorWebDAV host, for its C side: apache2 with mod_dav
// and mod_dav_fs on 127.0.0.1, started by the WebDAV tests' server helper
// in a scratch folder of its own that goes with it, and the files of the
// collection it serves.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "web/dav/webdav_servers.h"

namespace {
velquor::peer_test::WebDavServerProcess* g_server = nullptr;
std::string g_text;
}  // namespace

extern "C" {

// Starts apache2; 1 once it accepts, else 0 (WebDAVPeerWhy tells why).
int WebDAVPeerStart(void) {
  if (g_server == nullptr) g_server = new velquor::peer_test::WebDavServerProcess;
  return g_server->Start(velquor::peer_test::DavServer::kApache) ? 1 : 0;
}

const char* WebDAVPeerWhy(void) {
  g_text = g_server != nullptr ? g_server->Failure() : "";
  return g_text.c_str();
}

// The server's URL of a path.
const char* WebDAVPeerUrl(const char* path) {
  g_text = g_server != nullptr ? g_server->Url(path) : "";
  return g_text.c_str();
}

// A file of the served collection ("" when it is not there).
const char* WebDAVPeerRead(const char* name) {
  g_text = g_server != nullptr ? g_server->Folder().Read(std::string("dav/") + name) : "";
  return g_text.c_str();
}

// Makes a sparse file of size bytes in the served collection; 1 on success.
int WebDAVPeerSparseFile(const char* name, long long size) {
  if (g_server == nullptr) return 0;
  const std::string path = g_server->Root() + "/" + name;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 0;
  const bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
  close(fd);
  return ok ? 1 : 0;
}

void WebDAVPeerStop(void) {
  delete g_server;
  g_server = nullptr;
}
}
