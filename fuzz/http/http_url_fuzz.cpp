// The URL split of the HTTP engine on arbitrary text (a redirect's Location
// comes from the server), absolute and relative, with and without
// percent-encoding, then the request head built from the parts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "http/engine/http_client_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static velquor::HttpClientEngine* engine = [] {
    auto* e = new velquor::HttpClientEngine;
    e->Reset();
    return e;
  }();
  const uint8_t mode = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  engine->EncodeURL = mode & 1;
  engine->EncodeRedirectLocation = (mode >> 1) & 1;
  engine->EncodeQueryString = (mode >> 2) & 1;
  velquor::ByteString scheme, server, path, user, password;
  scheme.Assign("http");
  server.Assign("base.test");
  path.Assign("/dir/page");
  int32_t port = 80;
  engine->SplitUrl(text.c_str(), scheme, server, path, port, user, password, (mode >> 3) & 1);
  if (engine->SetUrl(text.c_str(), 0) == 0) {
    velquor::ByteString head;
    engine->BuildRequestText("GET", false, 1, head);
    engine->MaskAuthorization(head);
  }
  return 0;
}
