// The SASL credentials of each bind leg.
#include "directory/ldap/ldap_client_engine.h"
#include "foundation/core/result_codes.h"

namespace velquor {

// Turns the server's last SASL challenge, held in SaslCredentials, into the client's next
// credentials in the same field. An empty field means the first leg. The NTLM and digest builders
// work with base64 text, so the challenge is encoded on the way in and the token decoded on the
// way out. Mechanisms 3 and 6 go to BuildKerberosCredentials, and those without a case leave the
// field empty.
int LdapClientEngine::BuildBindCredentials() {
  ByteString challenge, token;
  int rc = challenge.AppendBase64(SaslCredentials.Data(), SaslCredentials.Length(), 0, 0, 0);
  if (rc != kOk) return rc;
  switch (AuthMechanism) {
    case 3:
    case 6:
      return BuildKerberosCredentials();
    case 2: {
      ByteString principal;
      if (!KerberosSPN.IsEmpty()) {
        rc = principal.Assign(KerberosSPN.Data(), KerberosSPN.Length());
      } else {
        rc = principal.Format("LDAP/%s", GetRemoteHost());
      }
      if (rc == kOk && challenge.IsEmpty()) rc = SetNtlmCredentials("NTLM", DN.CStr(), Password.CStr());
      if (rc == kOk) rc = BuildNtlmToken(token, "NTLM", principal.CStr(), challenge.CStr());
      break;
    }
    case 1:
      // First leg: the server's challenge; second: its rspauth, answered
      // with an empty response.
      if (challenge.IsEmpty()) {
        // No token is built here, so the first digest bind goes out with empty credentials to ask
        // for the challenge.
        Sasl.Clear();
        break;
      }
      if (Sasl.Step == 1) {
        ByteString uri;
        rc = uri.Format("ldap/%s", GetRemoteHost());
        if (rc == kOk) rc = Sasl.SetDigestUri(uri.CStr());
        if (rc == kOk) rc = Sasl.ParseDigestChallenge(challenge.CStr());
        ByteString authzid;
        if (rc == kOk) rc = authzid.Format("u:%s", DN.CStr());
        if (rc == kOk) rc = Sasl.BuildDigestResponse(DN.CStr(), Password.CStr(), authzid.CStr(), token);
      } else {
        rc = Sasl.ParseDigestChallenge(challenge.CStr());
      }
      break;
    default:
      break;
  }
  // Cleared before the early return, so the server's challenge is not left behind as the client's
  // answer.
  SaslCredentials.Clear();
  if (rc != kOk || token.IsEmpty()) return rc;
  if (token.DecodeBase64(0, 0, 1) != kOk) return kDerMalformed;
  return SaslCredentials.CopyFrom(token);
}

}  // namespace velquor
