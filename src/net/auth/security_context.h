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

// A source of GSS-API tokens. Step: one step of the context for the scheme
// ("Kerberos", "Negotiate" or "GSSAPI") with the peer's host name; token is
// the peer's token (empty for the first step of an initiator); on success out
// receives the token or data to send; on failure errorText holds the text.
// Returns 0 or a code.
class SecurityTokenProvider {
 public:
  virtual ~SecurityTokenProvider() = default;
  virtual int Step(const char* scheme, const char* server, int step, const uint8_t* token, int tokenLength,
                   int flags, ByteString& out, ByteString& errorText) = 0;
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

// The registered provider's step, or UnsupportedSecurityContext's without one;
// a failure's text lands in the authenticator's ErrorText.
int RunSecurityContextStep(NtlmAuthenticator& authenticator, const char* scheme, const char* server, int step,
                           const uint8_t* token, int tokenLength, int flags, ByteString& out);

}  // namespace velquor
