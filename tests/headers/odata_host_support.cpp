// The peer of the VelquorOData host, for its C side: the OData tests'
// fixture service (peers/odata_fixture_peer.py, python3's http.server) on
// 127.0.0.1 with its request log in a scratch folder that goes with it.
#include <string>

#include "web/logged_requests.h"

namespace {
velquor::peer_test::LoggingService* g_service = nullptr;
std::string g_why;
std::string g_text;
}  // namespace

extern "C" {

// Starts the service; its port, or 0 when it did not start (ODataPeerWhy
// tells why).
int ODataPeerStart(void) {
  if (g_service == nullptr) g_service = new velquor::peer_test::LoggingService;
  g_why = g_service->Start(VELQUOR_ODATA_PEER, 100);
  return g_why.empty() ? g_service->Port() : 0;
}

const char* ODataPeerWhy(void) { return g_why.c_str(); }

// The method and target of the last request the service logged ("" when
// none), as "METHOD target".
const char* ODataPeerLastRequest(void) {
  const velquor::peer_test::LoggedRequest r = g_service != nullptr ? g_service->Last() : velquor::peer_test::LoggedRequest();
  g_text = r.method.empty() ? "" : r.method + " " + r.target;
  return g_text.c_str();
}

// The first value of a header of the last request ("" when it had none);
// present is set to whether it had one.
const char* ODataPeerLastHeader(const char* name, int* present) {
  const velquor::peer_test::LoggedRequest r = g_service != nullptr ? g_service->Last() : velquor::peer_test::LoggedRequest();
  *present = r.Has(name) ? 1 : 0;
  g_text = r.Header(name);
  return g_text.c_str();
}

// The number of requests logged so far.
int ODataPeerRequestCount(void) { return g_service != nullptr ? static_cast<int>(g_service->Requests().size()) : 0; }

void ODataPeerStop(void) {
  delete g_service;
  g_service = nullptr;
}
}
