// libFuzzer target of the payload of a JWT access token, which an
// authorization server chooses: the input's first line is a path, the rest
// the payload's bytes. The token is built around the payload (Base64url,
// with a header and a signature the engine does not check), decoded into
// JWTPayload, and navigated with the path and every JWTX query, and with
// the paths of its members.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/strings/inline_string.h"
#include "web/oauth/oauth_client_engine.h"

using velquor::ByteString;
using velquor::OAuthClientEngine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 18)) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string path = newline == std::string::npos ? "/json" : input.substr(0, newline);
  const std::string payload = newline == std::string::npos ? input : input.substr(newline + 1);
  ByteString encoded;
  if (encoded.AppendText("eyJhbGciOiJub25lIn0.") != 0 ||
      encoded.AppendBase64(payload.data(), static_cast<int>(payload.size()), 0, 0, 1) != 0 ||
      encoded.AppendText(".c2ln") != 0) {
    return 0;
  }
  OAuthClientEngine engine;
  engine.AccessToken.Assign(encoded.CStr());
  engine.DecodeAccessTokenPayload();
  const char* result = "";
  static const char* const kQueries[] = {"JWTXText",         "JWTXChildCount",    "JWTXChildName[0]",
                                         "JWTXChildXText[0]", "JWTXChildName[7]", "JWTXElement",
                                         "JWTXParent",        "JWTXSubTree",       "JWTPayload"};
  for (const std::string& p : {path, std::string("/json"), std::string("/json/[1]"), std::string("..")}) {
    std::string setting = "JWTXPath=" + p;
    if (engine.Configure(setting.c_str(), result) != 0) continue;
    for (const char* query : kQueries) engine.Configure(query, result);
  }
  return 0;
}
