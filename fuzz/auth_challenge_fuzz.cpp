// Challenges from a peer: HTTP Digest challenge text (header value after the
// scheme) and SASL DIGEST-MD5 server messages, both steps.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/auth/digest_authenticator.h"
#include "net/auth/sasl_authenticator.h"

// Runs one input through both authenticators: the digest side gets it as text, the SASL side as
// Base64 of the same bytes. Parse results are ignored, so each reply is built from whatever state
// the challenge left, even a rejected one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquor;
  if (size > 16384) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated copy

  DigestAuthenticator digest;
  digest.ParseChallenge(text.c_str());
  digest.SetCredentials("alice", 5, "pw", 2);
  digest.SetRequest("POST", "/x", "body", 4);
  ByteString header;
  // The input size picks the variants: 6 passes true here and "admin" below, 7 passes false and
  // nullptr.
  digest.BuildAuthorization(header, size % 2 == 0);

  ByteString base64;
  base64.AppendBase64(data, static_cast<int>(size), 0, 0, 0);
  SaslAuthenticator sasl;
  sasl.SetDigestUri("imap/host");
  sasl.ParseDigestChallenge(base64.CStr());
  ByteString response;
  sasl.BuildDigestResponse("alice", "pw", size % 3 == 0 ? "admin" : nullptr, response);
  // Parsed again on the same object, so the second message meets the state left by the response.
  sasl.ParseDigestChallenge(base64.CStr());
  ByteString plain;
  plain.Assign(text.c_str());
  ByteString value;
  SaslAuthenticator::GetDirective(plain, "rspauth", value);
  SaslCramMd5 cram;
  cram.Respond(base64.CStr(), "alice", "pw");
  return 0;
}
