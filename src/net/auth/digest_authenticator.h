// DigestAuthenticator: the client side of HTTP Digest access authentication
// (MD5 and MD5-sess, qop auth and auth-int). It reads a challenge, holds the
// credentials and the request, and writes the value of an Authorization or
// Proxy-Authorization header; the owner adds the header name.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

// BuildAuthorization's refusals (unknown qop, unknown algorithm, a value
// with a line break); the text is in ErrorText.
constexpr int kDigestRefused = 1;

// Appends the 32 lower-case hexadecimal digits of MD5 over a ":" b.
int DigestHashPair(const void* a, int aLength, const void* b, int bLength, ByteString& out);

class DigestAuthenticator {
 public:
  DigestAuthenticator() { Clear(); }

  // ClearChallenge, then empties User, Password, Uri, Method, EntityBody, ErrorText.
  void Clear();
  // Empties Realm, Qop, Nonce, Cnonce and Opaque; Algorithm "md5", NonceCount 0.
  void ClearChallenge();
  // Reads the parameters of a challenge: the header value after "Digest ",
  // auth-params as RFC 7235 section 2.1 writes them (quoted-strings with
  // escapes, white space around "=" and the commas). The qop is the first of
  // the listed tokens that is auth or auth-int. A challenge with a qop gets a
  // new client nonce. 0 or 200.
  int ParseChallenge(const char* text);
  // Negative lengths count as 0.
  int SetCredentials(const char* user, int userLength, const char* password, int passwordLength);
  // Null texts read as empty; the body is empty for a length below 1.
  int SetRequest(const char* method, const char* uri, const void* body, int bodyLength);
  // Writes the header value into out. 0 (out unchanged when no challenge was
  // read or no user is set); 1 with ErrorText, the provider's code, or 200,
  // each with out empty and NonceCount as it was.
  int BuildAuthorization(ByteString& out, bool includeAlgorithm);
  // The request digest as 32 lower-case hexadecimal digits; out is replaced.
  // 0, 1 for an algorithm other than MD5 and MD5-sess, or the provider's code.
  int ComputeResponse(ByteString& out);

  ByteString Realm;
  ShortString Qop;
  ShortString Algorithm;
  ByteString Nonce;
  ShortString Cnonce;
  ByteString Opaque;
  uint32_t NonceCount = 0;
  ByteString User;
  WipingStringBuffer Password;
  ByteString Uri;
  ShortString Method;
  ByteString EntityBody;
  ByteString ErrorText;

 private:
  int Refuse(const char* text);
  template <int N>
  int AppendParameter(ByteString& out, const char* name, const InlineString<N>& value);
};

}  // namespace velquor
