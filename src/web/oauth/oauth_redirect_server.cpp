// The local redirect web server of the browser grants is not part of this
// build: the grants that need it fail with a clear code instead of waiting.
#include "web/oauth/oauth_client_engine.h"

namespace velquor {

namespace {
constexpr char kNoWebServerText[] = "The local redirect web server is not available in this build.";
}  // namespace

int OAuthClientEngine::RunBrowserFlow(bool) { return SetError(oauth_codes::kNoWebServer, kNoWebServerText); }
int OAuthClientEngine::StartWebServer() { return SetError(oauth_codes::kNoWebServer, kNoWebServerText); }
int OAuthClientEngine::StopWebServer() { return kOk; }

}  // namespace velquor
