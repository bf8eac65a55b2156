// The SASL exchanges of the XMPP login and the authentication identity.
#include <strings.h>

#include <cstring>

#include "messaging/xmpp/xmpp_client_engine.h"
#include "messaging/xmpp/xmpp_stanza_texts.h"
#include "net/auth/sasl_authenticator.h"

namespace velquor {
namespace {

constexpr const char kSasl[] = "urn:ietf:params:xml:ns:xmpp-sasl";
constexpr const char* kDone[] = {"success", "failure"};
constexpr const char* kNext[] = {"success", "challenge", "failure"};
constexpr const char* kSaslUris[] = {kSasl, kSasl, kSasl};

// "<response xmlns='...'>" + payload + "</response>".
ByteString Response(const char* payload) {
  ByteString text("<response xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>");
  text.AppendText(payload);
  text.AppendText("</response>");
  return text;
}

// "<auth xmlns='...' mechanism='" mechanism "'>" + payload + "</auth>", or
// the empty element without a payload.
ByteString Auth(const char* mechanism, const char* payload) {
  ByteString text("<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='");
  text.AppendText(mechanism);
  if (payload == nullptr) {
    text.AppendText("'/>");
  } else {
    text.AppendText("'>");
    text.AppendText(payload);
    text.AppendText("</auth>");
  }
  return text;
}

}  // namespace

int XmppClientEngine::AppendAuthenticationId(ByteString& out) {
  int rc = out.AppendText(jid.GetNode(1));
  const char* domain = "";
  if (!AuthDomain.IsEmpty()) {
    domain = AuthDomain.CStr();
  } else {
    const char* user = UserDomain.IsEmpty() ? jid.domain.CStr() : UserDomain.CStr();
    if (strcasecmp(user, EffectiveServerDomain()) != 0) {
      domain = user;
    } else if (strcasecmp(ServerDomain.CStr(), IMServer.CStr()) != 0) {
      domain = ServerDomain.CStr();
    }
  }
  if (rc == 0 && *domain != '\0') {
    rc = out.AppendChar('@');
    if (rc == 0) rc = out.AppendText(domain);
  }
  return rc;
}

int XmppClientEngine::DoSasl(int index) {
  const char* mechanism = XmppSaslMechanismName(index);
  if (mechanism == nullptr) {
    return SetErrorParts(kXmppAuthFailed, "Internal error: Invalid authMethod in doSASL.", nullptr, nullptr);
  }
  ByteString trail("Authenticating using SASL/");
  trail.AppendText(mechanism);
  trail.AppendChar('.');
  Trail(trail.CStr());
  // The outcome is judged by the last stanza received, not by the code.
  lastStanza.Clear();
  const int mechanismCode = [&] {
    switch (index) {
      case kXmppAuthSaslPlain: return AuthPlain();
      case kXmppAuthSaslDigestMd5: return AuthDigestMd5();
      case kXmppAuthSaslNtlm: return AuthNtlm();
      case kXmppAuthSaslGssapi: return AuthGssapi();
      case kXmppAuthSaslFacebookPlatform: return AuthFacebookPlatform();
      case kXmppAuthMessengerOauth2: return AuthMessengerOauth2();
      case kXmppAuthSaslExternal: return AuthExternal();
      default: return AuthCramMd5();
    }
  }();
  const bool answered = !lastStanza.IsEmpty() && stanza.Load(lastStanza) == 0;
  if (answered && mechanismCode != kXmppAuthFailed && stanza.IsCurrentElement("success", kSasl)) {
    Trail("SASL negotiation succeeded. Reopening XML streams.");
    ResetStreamState();
    return OpenStream();
  }
  // A server stream that could not be read is reported as such.
  ByteString parseText;
  if (parseErrorCode != 0) parseText.CopyFrom(lastErrorText);
  ProtocolClient::Disconnect();
  if (parseErrorCode != 0) return SetErrorParts(parseErrorCode, parseText.CStr(), nullptr, nullptr);
  if (mechanismCode == kXmppAuthFailed || (answered && stanza.IsCurrentElement("failure", kSasl))) {
    return SetErrorParts(kXmppAuthFailed, "SASL authentication failed.", nullptr, nullptr);
  }
  return SetErrorParts(kXmppSaslInvalidResponse, "Invalid server response during SASL negotiation.", nullptr,
                       nullptr);
}

int XmppClientEngine::AuthPlain() {
  ByteString id;
  AppendAuthenticationId(id);
  ByteString payload;
  int rc = SaslAuthenticator::BuildPlain(id.CStr(), Password.CStr(), AuthorizationIdentity.CStr(), payload);
  if (rc != 0) return rc;
  return SendAndWait(Auth("PLAIN", payload.CStr()).CStr(), kDone, kSaslUris, 2);
}

int XmppClientEngine::AuthDigestMd5() {
  int rc = SendAndWait(Auth("DIGEST-MD5", nullptr).CStr(), "challenge", kSasl);
  if (rc != 0) return rc;
  SaslAuthenticator sasl;
  ByteString uri("xmpp/");
  uri.AppendText(EffectiveServerDomain());
  sasl.SetDigestUri(uri.CStr());
  ByteString challenge;
  challenge.Assign(stanza.parser.Document().GetText());
  rc = sasl.ParseDigestChallenge(challenge.CStr());
  if (rc != 0) return rc;
  ByteString response;
  ByteString node;
  node.Assign(jid.GetNode(0));
  rc = sasl.BuildDigestResponse(node.CStr(), Password.CStr(), AuthorizationIdentity.CStr(), response);
  if (rc != 0) return rc;
  rc = SendAndWait(Response(response.CStr()).CStr(), kNext, kSaslUris, 3);
  if (rc != 0) return rc;
  // The server must prove that it knows the password (rspauth) before its
  // success counts: a success at once is a failed authentication.
  if (!stanza.IsCurrentElement("challenge", kSasl)) return kXmppAuthFailed;
  challenge.Assign(stanza.parser.Document().GetText());
  if (sasl.ParseDigestChallenge(challenge.CStr()) != 0 || sasl.ResponseAuth.IsEmpty()) return kXmppAuthFailed;
  return SendAndWait("<response xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>", kNext, kSaslUris, 3);
}

int XmppClientEngine::AuthNtlm() {
  int rc = SendAndWait(Auth("NTLM", nullptr).CStr(), "challenge", kSasl);
  if (rc != 0) return rc;
  ByteString node;
  node.Assign(jid.GetNode(0));
  rc = SetNtlmCredentials("NTLM", node.CStr(), Password.CStr());
  if (rc != 0) return rc;
  while (stanza.IsCurrentElement("challenge", kSasl)) {
    ByteString challenge;
    challenge.Assign(stanza.parser.Document().GetText());
    ByteString token;
    rc = BuildNtlmToken(token, "NTLM", EffectiveServerDomain(), challenge.CStr());
    if (rc != 0) return rc;
    rc = SendAndWait(Response(token.CStr()).CStr(), kNext, kSaslUris, 3);
    if (rc != 0) return rc;
  }
  return 0;
}

int XmppClientEngine::AuthGssapi() {
  ByteString principal;
  principal.Assign(KerberosSPN.Data(), KerberosSPN.Length());
  if (principal.IsEmpty()) {
    principal.Assign("XMPP/");
    principal.AppendText(GetRemoteHost());
  }
  ByteString node;
  node.Assign(jid.GetNode(0));
  ByteString token;
  int rc = SetNtlmCredentials("Kerberos", node.CStr(), Password.CStr());
  if (rc == 0) rc = BuildNtlmToken(token, "Kerberos", principal.CStr(), "");
  if (rc != 0) {
    FireError(rc, lastErrorText.CStr());
    return rc;
  }
  rc = SendAndWait(Auth("GSSAPI", token.CStr()).CStr(), "challenge", kSasl);
  if (rc != 0 || !stanza.IsCurrentElement("challenge", kSasl)) return rc;
  rc = SendAndWait("<response xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>=</response>", kNext, kSaslUris, 3);
  if (rc != 0 || !stanza.IsCurrentElement("challenge", kSasl)) return rc;
  // The security-layer offer: unwrapped and answered by the security
  // context (306 where it has no per-message tokens).
  ByteString challenge;
  challenge.Assign(stanza.parser.Document().GetText());
  rc = MakeSaslGssapiToken(token, challenge.CStr(), node.CStr());
  if (rc != 0) {
    FireError(rc, lastErrorText.CStr());
    return rc;
  }
  return SendAndWait(Response(token.CStr()).CStr(), kNext, kSaslUris, 3);
}

int XmppClientEngine::AuthFacebookPlatform() {
  int rc = SendAndWait(Auth("X-FACEBOOK-PLATFORM", nullptr).CStr(), "challenge", kSasl);
  if (rc != 0) return rc;
  // Unreserved characters of URIs kept, every other byte percent-encoded.
  static const unsigned char kKeep[96] = {
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0,  // 0x20: '*' '-' '.'
      1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0,  // digits
      0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // upper case
      1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1,  // '_'
      0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // lower case
      1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0,  // '~'
  };
  WipingStringBuffer text;
  text.Assign(stanza.parser.Document().GetText());
  text.DecodeBase64(0, 0, 0);
  text.TrimChar('&');
  text.AppendText("&access_token=");
  text.AppendPercentEncoded(AccessToken.CStr(), kKeep);
  text.AppendText("&api_key=");
  text.AppendPercentEncoded(ClientId.CStr(), kKeep);
  WipingStringBuffer payload;
  payload.AppendBase64(text.Data(), text.Length(), 0, 0, 0);
  return SendAndWait(Response(payload.CStr()).CStr(), kDone, kSaslUris, 2, true);
}

int XmppClientEngine::AuthMessengerOauth2() {
  return SendAndWait(Auth("X-MESSENGER-OAUTH2", AccessToken.CStr()).CStr(), kDone, kSaslUris, 2);
}

int XmppClientEngine::AuthExternal() {
  ByteString id;
  AppendAuthenticationId(id);
  ByteString payload;
  payload.AppendBase64(id.Data(), id.Length(), 1, 64, 0);
  return SendAndWait(Auth("EXTERNAL", payload.CStr()).CStr(), kDone, kSaslUris, 2);
}

int XmppClientEngine::AuthCramMd5() {
  int rc = SendAndWait(Auth("CRAM-MD5", nullptr).CStr(), "challenge", kSasl);
  if (rc != 0) return rc;
  ByteString node;
  node.Assign(jid.GetNode(0));
  while (stanza.IsCurrentElement("challenge", kSasl)) {
    SaslCramMd5 answer;
    rc = answer.Respond(stanza.parser.Document().GetText(), node.CStr(), Password.CStr());
    if (rc != 0) return rc;
    rc = SendAndWait(Response(answer.CStr()).CStr(), kNext, kSaslUris, 3);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace velquor
