// The peer of the VelquorS3 host, for its C side: the S3-compatible server
// of the storage tests (tests/web/s3/s3_fake_server.h) on 127.0.0.1, which
// checks every request's signature with botocore, gone with its folder.
#include <string>

#include "web/s3/s3_fake_server.h"

namespace {
velquor::s3_test::S3FakeServer* g_server = nullptr;
std::string g_why;
}  // namespace

extern "C" {

// Starts the server for the keys (access key and secret); its port, or 0
// with S3PeerWhy() telling why it did not start.
int S3PeerStart(const char* accessKey, const char* secret) {
  if (g_server == nullptr) g_server = new velquor::s3_test::S3FakeServer;
  g_why = g_server->Start(std::string(accessKey) + ":" + secret);
  return g_why.empty() ? g_server->port() : 0;
}

const char* S3PeerWhy(void) { return g_why.c_str(); }

void S3PeerStop(void) {
  delete g_server;
  g_server = nullptr;
}
}
