// Challenges from a peer: HTTP Digest challenge text (header value after the
// scheme) and SASL DIGEST-MD5 server messages, both steps. A Digest header
// that is refused leaves nothing written and nothing counted; one that is
// written counts once and names a qop the client knows.
#include <cstdlib>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/auth/digest_authenticator.h"
#include "net/auth/sasl_authenticator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquor;
  if (size > 16384) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated copy

  DigestAuthenticator digest;
  digest.ParseChallenge(text.c_str());
  digest.SetCredentials("alice", 5, "pw", 2);
  digest.SetRequest("POST", "/x", "body", 4);
  ByteString header;
  header.Assign("old");
  const int rc = digest.BuildAuthorization(header, size % 2 == 0);
  if (rc != kOk && (header.Length() != 0 || digest.NonceCount != 0)) abort();
  if (rc == kOk && !digest.Nonce.IsEmpty()) {
    const bool known = digest.Qop.IsEmpty() || std::strcmp(digest.Qop.CStr(), "auth") == 0 ||
                       std::strcmp(digest.Qop.CStr(), "auth-int") == 0;
    if (!known || digest.NonceCount != (digest.Qop.IsEmpty() ? 0u : 1u) || header.Length() == 0) abort();
  }

  ByteString base64;
  base64.AppendBase64(data, static_cast<int>(size), 0, 0, 0);
  SaslAuthenticator sasl;
  sasl.SetDigestUri("imap/host");
  sasl.ParseDigestChallenge(base64.CStr());
  ByteString response;
  sasl.BuildDigestResponse("alice", "pw", size % 3 == 0 ? "admin" : nullptr, response);
  sasl.ParseDigestChallenge(base64.CStr());
  ByteString plain;
  plain.Assign(text.c_str());
  ByteString value;
  SaslAuthenticator::GetDirective(plain, "rspauth", value);
  SaslCramMd5 cram;
  cram.Respond(base64.CStr(), "alice", "pw");
  return 0;
}
