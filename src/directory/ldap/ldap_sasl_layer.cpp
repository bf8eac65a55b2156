// The Kerberos binds (GSS-SPNEGO and GSSAPI) with the context kept in the
// engine's Kerberos client, and the SASL security layer that follows them:
// every LDAP message after the bind goes out as a 4-byte length and a GSS
// Wrap token, and comes in likewise.
#include <cstring>

#include "directory/ldap/ldap_client_engine.h"
#include "foundation/core/result_codes.h"
#include "kerberos/kerberos_token_provider.h"
#include "net/auth/security_context.h"

namespace velquor {

namespace {

constexpr uint8_t kLayerNone = 1, kLayerIntegrity = 2, kLayerPrivacy = 4;
constexpr char kBadOffer[] = "Invalid SASL security layer offer from the server";

int ReadLength(const uint8_t* p) {
  return static_cast<int>((static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                          (static_cast<uint32_t>(p[2]) << 8) | p[3]);
}

}  // namespace

int UnwrapSaslFrames(KerberosClient& context, ByteString& pending, const char* data, int length, ByteString& plain) {
  if (length > 0 && pending.AppendBytes(data, length) != kOk) return kOutOfMemory;
  int offset = 0;
  int rc = kOk;
  while (pending.Length() - offset >= 4) {
    const uint8_t* front = pending.Bytes() + offset;
    const int size = ReadLength(front);
    // The length's top bit set reads as negative: refused with the rest.
    if (size <= 0 || size > kSaslMaxIncomingToken) {
      context.SetLastErrorText("SASL security layer frame of an invalid size");
      rc = kLdapProtocolError;
      break;
    }
    if (pending.Length() - offset - 4 < size) break;
    ByteString message;
    bool sealed = false;
    rc = context.UnwrapMessage(reinterpret_cast<const char*>(front + 4), size, message, sealed);
    if (rc == kOk) rc = plain.AppendString(message);
    if (rc != kOk) break;
    offset += 4 + size;
  }
  if (rc != kOk) {
    pending.Clear();
    return rc;
  }
  if (offset > 0) pending.DropFront(offset);
  return kOk;
}

int LdapClientEngine::BuildKerberosCredentials() {
  ByteString in;
  int rc = in.CopyFrom(SaslCredentials);
  SaslCredentials.Clear();
  if (rc != kOk) return rc;
  switch (gssStep_) {
    case 0: {
      ResetSecurityLayer();
      ByteString principal;
      // The service is "ldap" at the server's host (RFC 4752 section 3.1).
      rc = !KerberosSPN.IsEmpty() ? principal.Assign(KerberosSPN.Data(), KerberosSPN.Length())
                                  : principal.Format("ldap/%s", GetRemoteHost());
      if (rc == kOk) rc = SetNtlmCredentials("Kerberos", DN.CStr(), Password.CStr());
      if (rc != kOk) return rc;
      const NtlmAuthenticator& credentials = *HeldNtlm();  // made by SetNtlmCredentials
      SecurityTokenRequest request;
      request.scheme = "Kerberos";
      request.server = GetRemoteHost();
      request.spn = principal.CStr();
      request.user = credentials.User.CStr();
      request.domain = credentials.Domain.CStr();
      request.password = credentials.Password.CStr();
      request.timeoutMillis = Timeout;
      rc = ProcessKerberosTokenProvider().PrepareClient(Kerberos, request);
      if (rc == kOk) rc = Kerberos.Authenticate();
      const char* token = nullptr;
      int length = 0;
      if (rc == kOk) rc = Kerberos.GetToken(token, length);
      if (rc == kOk) rc = SaslCredentials.Assign(token, length);
      if (rc != kOk) {
        SetLastErrorText(Kerberos.lastErrorText.CStr());
        return rc;
      }
      gssStep_ = 1;
      return kOk;
    }
    case 1:
      // The server's AP-REP; GSSAPI answers it with an empty response.
      if (!in.IsEmpty() && (rc = Kerberos.ReadApRep(in.Data(), in.Length())) != kOk) {
        SetLastErrorText(Kerberos.lastErrorText.CStr());
        return rc;
      }
      if (AuthMechanism != kLdapAuthGssapi) return SetError(kLdapProtocolError, kBadOffer);
      gssStep_ = 2;
      return kOk;
    case 2: {
      // The offer: the layers the server takes and its largest token; the
      // answer: no layer where it is offered, else privacy, else integrity,
      // and the largest token this side takes (none without a layer).
      ByteString offer;
      bool sealed = false;
      rc = Kerberos.UnwrapMessage(in.Data(), in.Length(), offer, sealed);
      if (rc != kOk) {
        SetLastErrorText(Kerberos.lastErrorText.CStr());
        return rc;
      }
      if (offer.Length() != 4) return SetError(kLdapProtocolError, kBadOffer);
      const uint8_t mask = offer.Bytes()[0];
      const uint8_t choice = (mask & kLayerNone) != 0        ? kLayerNone
                             : (mask & kLayerPrivacy) != 0   ? kLayerPrivacy
                             : (mask & kLayerIntegrity) != 0 ? kLayerIntegrity
                                                             : 0;
      if (choice == 0) return SetError(kLdapProtocolError, kBadOffer);
      pendingLayer_ = choice == kLayerPrivacy ? 2 : choice == kLayerIntegrity ? 1 : 0;
      PeerMaxToken = ReadLength(offer.Bytes()) & 0xFFFFFF;
      const uint32_t ours = choice == kLayerNone ? 0 : kSaslMaxIncomingToken;
      const char answer[4] = {static_cast<char>(choice), static_cast<char>(ours >> 16), static_cast<char>(ours >> 8),
                              static_cast<char>(ours)};
      rc = Kerberos.WrapIntegrity(answer, 4, SaslCredentials);
      if (rc != kOk) SetLastErrorText(Kerberos.lastErrorText.CStr());
      gssStep_ = 3;
      return rc;
    }
    default:
      return SetError(kLdapProtocolError, kBadOffer);
  }
}

int LdapClientEngine::FinishKerberosBind(bool success, const char* serverCredentials, int length) {
  const int step = gssStep_;
  gssStep_ = 0;
  if (!success) return kOk;
  if (AuthMechanism == kLdapAuthGssapi) {
    if (step != 3) return SetError(kLdapProtocolError, kBadOffer);
  } else {
    // GSS-SPNEGO: the AP-REP comes with the result, and the layer is the
    // context's: privacy, since the context asks for confidentiality.
    if (length > 0 && Kerberos.ReadApRep(serverCredentials, length) != kOk) {
      return SetError(kLdapProtocolError, Kerberos.lastErrorText.CStr());
    }
    pendingLayer_ = 2;
    PeerMaxToken = kSaslMaxIncomingToken;
  }
  layerStarting_ = pendingLayer_ != 0;
  return kOk;
}

void LdapClientEngine::ResetSecurityLayer() {
  SecurityLayer = 0;
  pendingLayer_ = 0;
  layerStarting_ = false;
  PeerMaxToken = 0;
  layerInput_.Clear();
}

int LdapClientEngine::StartSecurityLayer() {
  layerStarting_ = false;
  SecurityLayer = pendingLayer_;
  // Whatever came after the bind response is already protected.
  const int rest = receive_.Length() - readOffset_;
  ByteString tail;
  int rc = tail.Assign(receive_.Data() + readOffset_, rest);
  if (rc == kOk) rc = receive_.Resize(readOffset_);
  if (rc == kOk) rc = UnwrapSaslFrames(Kerberos, layerInput_, tail.Data(), tail.Length(), receive_);
  return rc;
}

int LdapClientEngine::SendProtected(const char* data, int length) {
  // Each token stays within the largest the server takes, less the
  // token's own header and checksum.
  constexpr int kOverhead = 64;
  const int limit = PeerMaxToken > kOverhead ? PeerMaxToken - kOverhead : kOverhead;
  for (int offset = 0; offset < length;) {
    const int piece = length - offset < limit ? length - offset : limit;
    ByteString token;
    int rc = SecurityLayer == 2 ? Kerberos.Wrap(data + offset, piece, token)
                                : Kerberos.WrapIntegrity(data + offset, piece, token);
    if (rc != kOk) return SetError(rc, Kerberos.lastErrorText.CStr());
    const uint32_t n = static_cast<uint32_t>(token.Length());
    const char prefix[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                            static_cast<char>(n)};
    ByteString frame;
    rc = frame.Assign(prefix, 4);
    if (rc == kOk) rc = frame.AppendString(token);
    if (rc != kOk) return rc;
    if ((rc = Send(frame.Data(), frame.Length(), false, 0)) != kOk) return rc;
    offset += piece;
  }
  return kOk;
}

}  // namespace velquor
