// The security-context step behind the socket level's Kerberos, Negotiate
// and SASL GSSAPI token operations. This platform has no operating-system
// security interface: UnsupportedSecurityContext answers every step with 306.
// A token provider (the library's Kerberos client) may register itself; the
// steps then go to it.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

class NtlmAuthenticator;

constexpr int kSecurityNotAvailable = 306;
constexpr const char* kSecurityNotAvailableText = "This functionality is not currently available.";

// What one step of a security context is given: the scheme ("Kerberos",
// "Negotiate" or "GSSAPI"), the peer's host name, the service principal
// name the engine was given ("" for none), the engine's credentials (the
// user as given, the domain split from a "DOMAIN\user" text, the
// password), the step number, the peer's token (empty for the first step of
// an initiator) and the flags.
struct SecurityTokenRequest {
  const char* scheme = "";
  const char* server = "";
  const char* spn = "";
  const char* user = "";
  const char* domain = "";
  const char* password = "";
  int step = 0;
  const uint8_t* token = nullptr;
  int tokenLength = 0;
  int flags = 0;
  // The requesting engine's Timeout in milliseconds for the exchanges the
  // step needs (0 none); below 0 the provider's own.
  int32_t timeoutMillis = -1;
};

// A source of GSS-API tokens. On success out receives the token or data to
// send; on failure errorText holds the text. Returns 0 or a code.
class SecurityTokenProvider {
 public:
  virtual ~SecurityTokenProvider() = default;
  virtual int Step(const SecurityTokenRequest& request, ByteString& out, ByteString& errorText) = 0;
};

// Registers the provider (null: none) for every engine of the process; the
// caller keeps it alive while registered. Meant to be called once at start.
void RegisterSecurityTokenProvider(SecurityTokenProvider* provider);
SecurityTokenProvider* RegisteredSecurityTokenProvider();

class UnsupportedSecurityContext {
 public:
  // Sets the authenticator's ErrorText to "This functionality is not
  // currently available." and returns 306; out is unchanged.
  static int Step(NtlmAuthenticator& authenticator, int step, const uint8_t* token, int tokenLength, int flags,
                  ByteString& out);
};

// The registered provider's step, or UnsupportedSecurityContext's without one,
// with the authenticator's credentials; a failure's text lands in the
// authenticator's ErrorText. timeoutMillis: SecurityTokenRequest's.
int RunSecurityContextStep(NtlmAuthenticator& authenticator, const char* scheme, const char* server, const char* spn,
                           int step, const uint8_t* token, int tokenLength, int flags, ByteString& out,
                           int32_t timeoutMillis = -1);

}  // namespace velquor
