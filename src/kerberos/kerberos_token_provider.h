// The library's Kerberos as the security-context provider of the socket
// level: the first step of a "Kerberos" or "Negotiate" context runs the
// Kerberos client with the engine's credentials and hands back the GSS-API
// initial token for the engine's service principal (its setting, else a
// server text that is a principal, such as "XMPP/host", else "HTTP/" and
// the peer's host). The KDC is the one configured here or the realm's
// first KDC in krb5.conf, never the peer the token is meant for.
// Without a password the ticket-granting ticket comes from a credential
// cache. The process's provider is registered when the library is loaded.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "net/auth/security_context.h"

namespace velquor {

class KerberosClient;

class KerberosTokenProvider : public SecurityTokenProvider {
 public:
  // Step 0 of "Kerberos" or "Negotiate": the token, or the client's code
  // and text (202 "Invalid KDC host" without a configured KDC). Later steps
  // and "GSSAPI" answer 306.
  int Step(const SecurityTokenRequest& request, ByteString& out, ByteString& errorText) override;
  // Puts the request's credentials, service principal and these settings
  // into a client, for an engine that keeps the context itself. 0 or a code.
  int PrepareClient(KerberosClient& client, const SecurityTokenRequest& request) const;

  // Settings; empty texts take the environment's KRB5_CONFIG (else
  // /etc/krb5.conf) and KRB5CCNAME.
  ByteString Krb5ConfigPath;
  ByteString Kdc;  // host, or host:port
  ByteString CredentialsCacheFile;
  int32_t UseTcp = 0;
  int32_t Timeout = 60;  // seconds
};

// The provider registered for the process.
KerberosTokenProvider& ProcessKerberosTokenProvider();

}  // namespace velquor
