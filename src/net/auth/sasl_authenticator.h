// SaslAuthenticator: the client messages of the SASL mechanisms DIGEST-MD5
// (with its two server messages), PLAIN and XOAUTH2, and SaslCramMd5 for
// CRAM-MD5. Messages in and out are Base64 text; the engines carry them in
// their own protocol and read the server's verdict.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

// ParseDigestChallenge: the server's rspauth is not the expected value.
constexpr int kSaslResponseAuthMismatch = 1;
// BuildDigestResponse: a value holds a line break.
constexpr int kSaslValueRefused = 2;

class SaslAuthenticator {
 public:
  SaslAuthenticator() { Clear(); }

  // Step 1, NonceCount 1, every text empty. 0.
  int Clear();
  int SetDigestUri(const char* text);
  // Reads the server's next DIGEST-MD5 message (Base64). Step 1 takes the
  // challenge, step 2 checks rspauth. 0 (also for an empty challenge, which
  // changes nothing), the decoder's code, or kSaslResponseAuthMismatch.
  int ParseDigestChallenge(const char* challenge);
  // Appends the Base64 DIGEST-MD5 response. 0, kSaslValueRefused, the
  // provider's code or 200.
  int BuildDigestResponse(const char* user, const char* password, const char* authzid, ByteString& out);
  // out = the value of directive name in the decoded challenge text.
  static int GetDirective(const ByteString& text, const char* name, ByteString& out);
  // out = the Base64 PLAIN message (authzid NUL user NUL password).
  static int BuildPlain(const char* user, const char* password, const char* authzid, ByteString& out);
  // out = the Base64 XOAUTH2 message.
  static int BuildXoauth2(const char* user, const char* token, ByteString& out);

  int32_t Step = 1;
  int32_t NonceCount = 1;
  ByteString DigestUri;
  ShortString Qop;
  ShortString Algorithm;
  ByteString Realm;
  ByteString Nonce;
  ShortString Cnonce;
  ByteString ResponseAuth;

 private:
  // The response over HA1 with nc and A2 = prefix ":" digest-uri [":" 32 zeros].
  int ComputeResponse(const char* a2Prefix, uint32_t nonceCount, ByteString& out) const;

  // Hexadecimal MD5 of A1 of the last response, for checking rspauth.
  WipingStringBuffer ha1_;
};

// CRAM-MD5: the object becomes the Base64 response to a challenge.
class SaslCramMd5 : public ByteString {
 public:
  // user, a space and the hexadecimal HMAC-MD5 of the decoded challenge
  // keyed with the password, Base64-encoded. 0 or the failing step's code.
  int Respond(const char* challenge, const char* user, const char* password);
};

}  // namespace velquor
