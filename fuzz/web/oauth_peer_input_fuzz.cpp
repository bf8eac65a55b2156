// libFuzzer target of what an authorization server sends the OAuth engine.
// The first byte chooses the reader: a token endpoint's answer (with the
// payload of a JWT access token it carries, navigated by a path from the
// input), a log line masked for each log type, a service-account key, or a
// browser's request to the redirect server (its target or posted body).
#include <cstddef>
#include <cstdint>
#include <string>

#include "web/oauth/oauth_client_engine.h"

using velquor::ByteString;
using velquor::OAuthClientEngine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 18)) return 0;
  const uint8_t control = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  OAuthClientEngine engine;
  const char* result = "";
  switch (control % 4) {
    case 0: {
      engine.TransferredData.Assign(text.data(), static_cast<int>(text.size()));
      engine.ReadTokenResponse();
      for (int i = 0; i < engine.ParamCount(); ++i) {
        (void)engine.GetParamName(i);
        (void)engine.GetParamValue(i);
      }
      (void)engine.GetResponseJsonValue("/json/access_token");
      (void)engine.GetResponseJsonValue(text.substr(0, text.find('\n')).c_str());
      engine.Configure("JWTXPath=/json/sub", result);
      for (const char* name : {"JWTXText", "JWTXChildCount", "JWTXChildName[0]", "JWTXChildXText[1]", "JWTXElement",
                               "JWTXParent", "JWTXSubTree"}) {
        engine.Configure(name, result);
      }
      break;
    }
    case 1:
      for (const char* type : {"RequestHeaders", "RequestBody", "Info", "ResponseBody"}) {
        ByteString line;
        line.Assign(text.data(), static_cast<int>(text.size()));
        OAuthClientEngine::MaskLogText(line, type);
      }
      break;
    case 2:
      engine.SetJwtJsonKey(text.c_str());
      break;
    default: {
      // No connection 1 exists: the answer is built and its send refused.
      engine.GrantType = (control >> 2) % 5;
      engine.ExpectedState.Assign((control & 0x80) != 0 ? "s" : "");
      const bool posted = (control & 0x40) != 0;
      engine.HandleRedirectRequest(1, posted ? "/" : text.c_str(), posted ? text.c_str() : "");
      break;
    }
  }
  return 0;
}
