// Authentication of HttpClientEngine: the Authorization and
// Proxy-Authorization values for Basic, Digest, NTLM and Negotiate, the
// challenges of 401 and 407 replies, the retries of the completion step
// and the masking of the values in log texts.
#include <cstdlib>
#include <cstring>

#include "foundation/core/result_codes.h"
#include "http/engine/http_client_engine.h"

namespace velquor {

namespace {

// "Basic " + Base64 of user ':' password.
int BasicValue(const ShortString& user, const ShortString& password, ShortString& value) {
  // User and password are joined first because Base64 must run over the whole pair: "user:pw" is 7
  // bytes and becomes 12 characters, which differ from the two parts encoded one by one.
  ShortString pair;
  int code = pair.AppendString(user);
  if (code == 0) code = pair.AppendChar(':');
  if (code == 0) code = pair.AppendString(password);
  if (code == 0) code = value.AppendText("Basic ");
  if (code == 0) code = value.AppendBase64(pair.Data(), pair.Length(), 0, 0, 0);
  return code;
}

// The scheme word of a challenge and the text after its first blank.
void SplitChallenge(const char* value, ShortString& word, const char*& rest) {
  // For the text "Digest realm=x" the word is "Digest" and rest points at "realm=x" inside value,
  // so rest is valid only as long as value is. A bare "NTLM" gives an empty rest.
  const char* blank = std::strchr(value, ' ');
  word.Assign(value, blank != nullptr ? static_cast<int>(blank - value) : static_cast<int>(std::strlen(value)));
  rest = blank != nullptr ? blank + 1 : "";
}

// The mask of a value: its scheme word and a blank for the four schemes,
// then "******".
int MaskOf(const char* value, ByteString& mask) {
  static const char* const kWords[] = {"Basic ", "Digest ", "NTLM ", "Negotiate "};
  mask.Clear();
  for (const char* word : kWords) {
    // The comparison is by case and includes the blank, which matches how the build methods write
    // these words. A value with no such word shows nothing but the asterisks.
    if (std::strncmp(value, word, std::strlen(word)) == 0) {
      if (int code = mask.AppendText(word); code != 0) return code;
      break;
    }
  }
  return mask.AppendText("******");
}

// The answer names its algorithm only when it is not the default MD5: some
// servers (squid) refuse the lower-case name a challenge without one gives.
bool NamesAlgorithm(const DigestAuthenticator& digest) { return digest.Algorithm.EqualsIgnoreCase("MD5") == 0; }

}  // namespace

// Builds the Authorization value for the scheme in use. NTLM and Negotiate take several rounds: an
// empty ServerChallenge marks the first, and the text that ReadChallenge stored there drives the
// next one.
int HttpClientEngine::BuildAuthorization(bool log) {
  NegotiateKerberos = 0;
  // For these two schemes the value already in Authorization is left as it is, so this return must
  // come before the Clear below.
  if (AuthScheme == kAuthProprietary || AuthScheme == kAuthOAuth) return 0;
  Authorization.Clear();
  // After a redirect to another origin nothing of the host's credentials
  // is built.
  if (credentialsWithheld) return 0;
  // NTLM and Negotiate go on even with no user and no password; for the other schemes empty
  // credentials mean that no value is built.
  const bool multiLeg = AuthScheme == kAuthNtlm || AuthScheme == kAuthNegotiate;
  if (User.Length() == 0 && Password.Length() == 0 && !multiLeg) {
    if (log) LogVerbose("Authorization: ", "", "Info");
    return 0;
  }
  if (log && AuthScheme <= kAuthAutomatic && AuthScheme != kAuthNone) {
    LogVerbose("AuthScheme: ", AuthSchemeName(AuthScheme), "Info");
  }
  int code = 0;
  switch (AuthScheme) {
    case kAuthBasic: code = BasicValue(User, Password, Authorization); break;
    case kAuthDigest: {
      ServerDigest.SetCredentials(User.CStr(), User.Length(), Password.CStr(), Password.Length());
      const char* method = HTTPMethod.Length() > 0 ? HTTPMethod.CStr() : CurrentVerb.Length() > 0 ? CurrentVerb.CStr() : "GET";
      // The digest-uri is the request target as the request line has it.
      ByteString target;
      // The digest is computed over this target, so it has to be the same text that goes into the
      // request line, or the server's own computation gives another result.
      if (int rc = AppendRequestTarget(target); rc != 0) return rc;
      ServerDigest.SetRequest(method, target.CStr(), PostData.Data(), PostData.Length());
      ByteString value;
      if (ServerDigest.BuildAuthorization(value, NamesAlgorithm(ServerDigest)) != 0) {
        return SetError(kHttpProtocolError, ServerDigest.ErrorText.CStr());
      }
      code = Authorization.Assign(value.CStr());
      break;
    }
    case kAuthNtlm: {
      ByteString token;
      // Credentials are set only at the start of the exchange; the round that answers a challenge
      // builds on those set before.
      if (ServerChallenge.Length() == 0) code = SetNtlmCredentials("NTLM", User.CStr(), Password.CStr());
      if (code == 0) code = BuildNtlmToken(token, "NTLM", URLServer.CStr(), ServerChallenge.CStr());
      if (log && *NtlmTrace() != '\0') LogVerbose("", NtlmTrace(), "Info");
      // Leaving here keeps Authorization empty, so a failed token does not leave a bare "NTLM "
      // behind.
      if (code != 0) return code;
      code = Authorization.AppendText("NTLM ");
      if (code == 0) code = Authorization.AppendText(token.CStr());
      break;
    }
    case kAuthNegotiate: {
      ByteString spn, token;
      code = KerberosSPN.Length() > 0 ? spn.Assign(KerberosSPN.Data(), KerberosSPN.Length()) : spn.AppendFormat("HTTP/%s", URLServer.CStr());
      if (code != 0) return code;
      // Negotiate carries an NTLM token unless internal Kerberos is switched on or a ready
      // Kerberos token is configured.
      if (UseInternalKerberos == 0 && KerberosToken.Length() == 0) {
        if (ServerChallenge.Length() == 0) code = SetNtlmCredentials("Negotiate", User.CStr(), Password.CStr());
        if (code == 0) code = BuildNtlmToken(token, "Negotiate", spn.CStr(), ServerChallenge.CStr());
        if (log && *NtlmTrace() != '\0') LogVerbose("", NtlmTrace(), "Info");
      } else {
        code = BuildKerberosToken(spn.CStr(), token);
      }
      if (code != 0) return code;
      // Set from the token itself and not from the branch taken above, so it tells what the
      // request really carries.
      NegotiateKerberos = IsKerberosToken(token.CStr()) ? 1 : 0;
      code = Authorization.AppendText("Negotiate ");
      if (code == 0) code = Authorization.AppendText(token.CStr());
      if (code != 0) Authorization.Clear();
      break;
    }
    default: break;
  }
  if (code != 0) return code;
  if (log) {
    ByteString text;
    text.AppendText("Authorization: ");
    text.AppendText(Authorization.CStr());
    // This line does not start with a line break, so the header search in MaskAuthorization passes
    // it by, and the mask comes from the replacement of the whole stored value at its end.
    MaskAuthorization(text);
    LogVerbose("", text.CStr(), "Info");
  }
  return 0;
}

int HttpClientEngine::BuildKerberosToken(const char* spn, ByteString& token) {
  // A configured token stands for the whole exchange: no password, SPN or KDC.
  if (KerberosToken.Length() > 0) return token.CopyFrom(KerberosToken);
  int code = Kerberos.SetPassword(Password.CStr());
  if (code == 0) code = Kerberos.SetSpn(spn);
  if (code == 0) code = Kerberos.SetUser(User.CStr());
  // The KDC is the one configured (KerberosKDC, "host" or "host:port"),
  // else the realm's KDC of the krb5.conf in use: never the web server.
  if (code == 0 && KerberosKDC.Length() > 0) {
    ByteString host;
    host.CopyFrom(KerberosKDC);
    // First and last colon must be the same: "host:88" splits into port 88 and "host", while an
    // address with several colons, as in IPv6, stays whole. A colon at the very start is not taken
    // as a port separator.
    if (const int colon = host.LastIndexOf(":"); colon > 0 && host.IndexOf(":") == colon) {
      code = Kerberos.SetRemotePort(static_cast<int32_t>(std::strtol(host.CStr() + colon + 1, nullptr, 10)));
      host.Resize(colon);
    }
    if (code == 0) code = Kerberos.SetRemoteHost(host.CStr());
  } else if (code == 0 && Kerberos.Krb5Config.Path.Length() == 0) {
    code = Kerberos.LoadSystemKrb5Config();
  }
  // This and the time limit are set even when an earlier step failed, but they must stand before
  // Authenticate, which runs the exchange.
  Kerberos.EncodeAuthToken = 1;
  Kerberos.KeepTimeout(Timeout);  // a silent KDC ends the request within its Timeout
  if (code == 0) code = Kerberos.Authenticate();
  const char* data = nullptr;
  int length = 0;
  if (code == 0) code = Kerberos.GetToken(data, length);
  if (code != 0) {
    ByteString text;
    text.CopyFrom(Kerberos.lastErrorText);
    return SetError(code, text.CStr());
  }
  return token.Assign(data, length);
}

int HttpClientEngine::BuildProxyAuthorization(bool log) {
  // A proprietary value stays untouched; for the other schemes the old value is cleared first, so
  // an early return leaves none.
  if (ProxyAuthScheme == kAuthProprietary) return 0;
  ProxyAuthorization.Clear();
  if (log && (ProxyAuthScheme == kAuthBasic || ProxyAuthScheme == kAuthDigest || ProxyAuthScheme == kAuthNtlm)) {
    LogVerbose("Proxy AuthScheme: ", AuthSchemeName(ProxyAuthScheme), "Info");
  }
  int code = 0;
  switch (ProxyAuthScheme) {
    case kAuthBasic:
      // Basic without user and password sends no header, and this is not an error.
      if (ProxyUser.Length() == 0 && ProxyPassword.Length() == 0) return 0;
      code = BasicValue(ProxyUser, ProxyPassword, ProxyAuthorization);
      break;
    case kAuthDigest: {
      ProxyDigest.SetCredentials(ProxyUser.CStr(), ProxyUser.Length(), ProxyPassword.CStr(), ProxyPassword.Length());
      const char* method = HTTPMethod.Length() > 0 ? HTTPMethod.CStr() : CurrentVerb.Length() > 0 ? CurrentVerb.CStr() : "GET";
      // The proxy's digest covers the same request target as the request line, just like the
      // server's.
      ByteString target;
      if (int rc = AppendRequestTarget(target); rc != 0) return rc;
      ProxyDigest.SetRequest(method, target.CStr(), PostData.Data(), PostData.Length());
      ByteString value;
      if (ProxyDigest.BuildAuthorization(value, NamesAlgorithm(ProxyDigest)) != 0) {
        return SetError(kHttpProtocolError, ProxyDigest.ErrorText.CStr());
      }
      code = ProxyAuthorization.Assign(value.CStr());
      break;
    }
    case kAuthNtlm: {
      ByteString token;
      // As with the server, an empty ProxyChallenge means the first round, and only then are the
      // credentials set.
      if (ProxyChallenge.Length() == 0) code = SetNtlmCredentials("NTLM", ProxyUser.CStr(), ProxyPassword.CStr());
      if (code == 0) code = BuildNtlmToken(token, "NTLM", ProxyServer.CStr(), ProxyChallenge.CStr());
      if (code != 0) return code;
      code = ProxyAuthorization.AppendText("NTLM ");
      if (code == 0) code = ProxyAuthorization.AppendText(token.CStr());
      break;
    }
    default: break;
  }
  // A failure or an empty value writes no log lines.
  if (code != 0 || !log || ProxyAuthorization.Length() == 0) return code;
  ByteString mask, line;
  MaskOf(ProxyAuthorization.CStr(), mask);
  line.AppendFormat("Authorization: %s", mask.CStr());
  LogVerbose("", line.CStr(), "Info");
  line.Clear();
  line.AppendFormat("Authenticating to Proxy: Server '%s' on port %d with AuthScheme %s. User:'%s', Password:'******'",
                    ProxyServer.CStr(), ProxyPort, AuthSchemeName(ProxyAuthScheme), ProxyUser.CStr());
  LogVerbose("", line.CStr(), "Info");
  return 0;
}

// Stores what a 401 or 407 reply asks for, so that RetryAuthentication can have the next value
// built from it. The value just refused is cleared, unless its scheme is one whose value the build
// methods leave alone.
int HttpClientEngine::ReadChallenge(bool proxy, const char* value) {
  ShortString word;
  const char* rest = "";
  SplitChallenge(value != nullptr ? value : "", word, rest);
  if (!proxy) {
    if (AuthScheme != kAuthProprietary && AuthScheme != kAuthOAuth) Authorization.Clear();
    // The challenge is kept only when its scheme is the one configured; a server that offers NTLM
    // while Negotiate is set leaves ServerChallenge as it was.
    if ((word.EqualsIgnoreCase("NTLM") && AuthScheme == kAuthNtlm) ||
        (word.EqualsIgnoreCase("Negotiate") && AuthScheme == kAuthNegotiate)) {
      return ServerChallenge.Assign(rest);
    }
    // Digest parameters are parsed whatever scheme is configured; they have an effect only if
    // BuildAuthorization runs with the Digest scheme.
    if (word.EqualsIgnoreCase("Digest")) return ServerDigest.ParseChallenge(rest);
    return 0;
  }
  if (ProxyAuthScheme != kAuthProprietary) ProxyAuthorization.Clear();
  // The proxy's NTLM word is taken only as written in capitals.
  if (std::strcmp(word.CStr(), "NTLM") == 0) return ProxyChallenge.Assign(rest);
  if (word.EqualsIgnoreCase("Digest")) return ProxyDigest.ParseChallenge(rest);
  return 0;
}

// Returns false when the reply needs no further step here. True means the matter is settled and
// out holds the result: of the repeated request, or the error that ends it.
bool HttpClientEngine::RetryAuthentication(int& out) {
  // Read before Busy is set to 0 below, because the same action is then started again through
  // PerformAction.
  const int32_t action = Busy;
  const auto answered = [](uint8_t scheme) {
    // Basic is not among these: it answers no challenge, so a second try would send the same value
    // again.
    return scheme == kAuthDigest || scheme == kAuthNtlm || scheme == kAuthNegotiate;
  };
  if (StatusCode == 401 && answered(AuthScheme)) {
    // Credentials withheld after a redirect to another origin answer no
    // challenge of its server.
    if (credentialsWithheld) return false;
    // Digest and NTLM get one retry, and a second 401 in a row ends in an error. Negotiate may go
    // on while the server keeps sending challenge text: the counter passes at 0 to 4, which allows
    // five retries, and the next 401 fails.
    const bool again = AuthRetries == 0 ||
                       (AuthScheme == kAuthNegotiate && AuthRetries <= 4 && ServerChallenge.Length() > 0);
    if (!again) {
      // Back to 0 so that a later request starts with its full number of retries.
      AuthRetries = 0;
      out = kHttpProtocolError;
      return true;
    }
    Busy = 0;
    ++AuthRetries;
    const int code = BuildAuthorization(true);
    // Cleared only after the value was built from it. The test above then sees only a challenge
    // that came with the next reply, and not this one again.
    ServerChallenge.Clear();
    out = code != 0 ? code : PerformAction(action);
    return true;
  }
  if (StatusCode == 407 && answered(ProxyAuthScheme)) {
    // A proxy gets a single retry for every scheme; a second 407 is reported as a proxy error.
    if (ProxyAuthRetries != 0) {
      ProxyAuthRetries = 0;
      ByteString text;
      // The message goes through a copy, so SetError is not handed a pointer into lastErrorText
      // itself.
      text.CopyFrom(lastErrorText);
      out = SetError(kHttpProxyError, text.CStr());
      return true;
    }
    Busy = 0;
    ++ProxyAuthRetries;
    const int code = BuildProxyAuthorization(true);
    out = code != 0 ? code : PerformAction(action);
    return true;
  }
  return false;
}

// Works in two passes: first the header lines, found by name, so their values are masked even if
// they are not the ones stored here; then each place where a stored value stands elsewhere in the
// text.
int HttpClientEngine::MaskAuthorization(ByteString& logText) {
  // Header lines of a head: each value becomes its scheme word and
  // "******"; a value without a word is masked whole.
  static const char* const kNames[] = {"\nAuthorization: ", "\nProxy-Authorization: "};
  for (const char* name : kNames) {
    for (const char* at = std::strstr(logText.CStr(), name); at != nullptr;
         at = std::strstr(logText.CStr() + (at - logText.CStr()) + 1, name)) {
      const int start = static_cast<int>(at - logText.CStr()) + static_cast<int>(std::strlen(name));
      const char* value = logText.CStr() + start;
      const int valueLength = static_cast<int>(std::strcspn(value, "\r\n"));
      // For "Basic abc" the value is 9 long and the word 5, leaving "Basic ******". When both
      // lengths are equal there is no blank, the text could be a bare secret, and the word length
      // 0 masks all of it.
      int wordLength = static_cast<int>(std::strcspn(value, " \r\n"));
      if (wordLength == valueLength) wordLength = 0;
      ByteString masked;
      int code = masked.AppendBytes(logText.CStr(), start + wordLength);
      if (code == 0 && wordLength > 0) code = masked.AppendChar(' ');
      if (code == 0) code = masked.AppendText("******");
      // The value pointer still points into logText, so the rest of the text has to be copied
      // before the Assign below replaces it.
      if (code == 0) code = masked.AppendText(value + valueLength);
      if (code == 0) code = logText.Assign(masked.CStr());
      if (code != 0) return code;
      // Assign may have moved the text, so the position is computed anew from the offset. It is
      // set one before the value because the loop's step adds 1, and the search goes on from the
      // value's start.
      at = logText.CStr() + start - 1;
    }
  }
  // Anywhere else in a text the whole value is replaced by its mask.
  const ShortString* values[] = {&Authorization, &ProxyAuthorization};
  for (const ShortString* value : values) {
    // An empty value has nothing to hide and would be an empty search text for ReplaceAll.
    if (value->Length() == 0) continue;
    ByteString mask;
    if (int code = MaskOf(value->CStr(), mask); code != 0) return code;
    if (int code = logText.ReplaceAll(value->CStr(), mask.CStr()); code != 0) return code;
  }
  return 0;
}

}  // namespace velquor
