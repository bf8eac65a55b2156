// The token endpoint: one form POST per grant, the client authenticated in
// the body, in a Basic header or by a signed assertion, and the JSON answer
// read back into the engine.
#include <climits>
#include <cstring>

#include "foundation/strings/text_utils.h"
#include "web/oauth/oauth_client_engine.h"

namespace velquor {

namespace {

constexpr char kJwtBearerGrant[] = "urn:ietf:params:oauth:grant-type:jwt-bearer";
constexpr char kJwtAssertionType[] = "urn:ietf:params:oauth:client-assertion-type:jwt-bearer";

}  // namespace

int OAuthClientEngine::AppendPair(ByteString& out, const char* name, const char* value) {
  if (out.Length() > 0 && out.AppendChar('&') != kOk) return kOutOfMemory;
  if (out.AppendBytes(name, static_cast<int>(std::strlen(name))) != kOk || out.AppendChar('=') != kOk) return kOutOfMemory;
  return AppendFormEncoded(out, value);
}

int OAuthClientEngine::AppendFormVars(ByteString& out) const {
  for (int i = 0; i < FormVarNames.Count(); ++i) {
    const char* name = FormVarNames.GetItem(i);
    if (out.AppendChar('&') != kOk || out.AppendBytes(name, static_cast<int>(std::strlen(name))) != kOk ||
        out.AppendChar('=') != kOk) {
      return kOutOfMemory;
    }
    const int rc = AppendFormEncoded(out, i < FormVarValues.Count() ? FormVarValues.GetItem(i) : "");
    if (rc != kOk) return rc;
  }
  return kOk;
}

int OAuthClientEngine::ApplyOffice365Resource() {
  if (!Office365ServiceCapability.IsEmpty() && !Office365ServiceAPIVersion.IsEmpty() && *GetOffice365Resource() == 0) {
    return SetOffice365Resource(Office365DiscoveryResource.CStr());
  }
  return kOk;
}

void OAuthClientEngine::ClearHttpCredentials() {
  SetUser("");
  SetPassword("");
}

int OAuthClientEngine::RequestToken(int refresh) {
  if (ClientProfile != kProfileJwt) {
    if (ClientId.IsEmpty()) {
      return SetError(oauth_codes::kNoClientId, "The ClientId property must be set before calling this method.");
    }
    if (refresh == 0 && AuthorizationCode.IsEmpty()) {
      return SetError(oauth_codes::kNoCode, "No AuthorizationCode specified.");
    }
  }
  if (ServerTokenURL.IsEmpty()) {
    return SetError(oauth_codes::kNoTokenUrl, "The ServerTokenURL property must be set before calling this method.");
  }
  ByteString body;
  int rc = kOk;
  bool basic = false;
  if (ClientProfile == kProfileJwt) {
    if (JWTServiceProvider == 0) {
      rc = AppendPair(body, "assertion", JwtAssertion.CStr());
      if (rc == kOk && !HasGrantTypeFormVar()) rc = AppendPair(body, "grant_type", kJwtBearerGrant);
    } else if (JWTServiceProvider == 1) {
      // The scope pair comes first, also when empty.
      rc = body.AppendBytes("scope=", 6) == kOk ? AppendFormEncoded(body, AuthorizationScope.CStr()) : kOutOfMemory;
      if (rc == kOk) rc = AppendPair(body, "client_id", ClientId.CStr());
      if (rc == kOk) rc = AppendPair(body, "client_assertion_type", kJwtAssertionType);
      if (rc == kOk) rc = AppendPair(body, "client_assertion", JwtAssertion.CStr());
      if (rc == kOk && !HasGrantTypeFormVar()) rc = AppendPair(body, "grant_type", "client_credentials");
    }
  } else {
    if (refresh != 0) {
      rc = AppendPair(body, "refresh_token", RefreshToken.CStr());
    } else {
      rc = AppendPair(body, "code", AuthorizationCode.CStr());
      if (rc == kOk && (!ReturnURL.IsEmpty() || IncludeEmptyRedirectURI != 0)) {
        rc = AppendPair(body, "redirect_uri", ReturnURL.CStr());
      }
    }
    if (rc == kOk) rc = AuthenticateClient(body, basic);
    if (rc == kOk && !basic && ClientSecret.IsEmpty() && JWTServiceProvider == 1 && !JWTCertStore.IsEmpty()) {
      // A client that authenticates by assertion and has none is not sent
      // on without it: the request would go out unauthenticated.
      rc = BuildJwtAssertion(JwtAssertion);
      if (rc != kOk) return rc;
      rc = AppendPair(body, "client_assertion_type", kJwtAssertionType);
      if (rc == kOk) rc = AppendPair(body, "client_assertion", JwtAssertion.CStr());
    }
    if (rc == kOk && refresh == 0 && GrantType == kGrantAuthorizationCode && CodeChallengeMethod != 0) {
      rc = AppendPair(body, "code_verifier", PKCEVerifier.CStr());
    }
    if (rc == kOk && !HasGrantTypeFormVar()) {
      rc = AppendPair(body, "grant_type", refresh != 0 ? "refresh_token" : "authorization_code");
    }
  }
  if (rc == kOk) rc = ApplyOffice365Resource();
  if (rc == kOk) rc = AppendFormVars(body);
  if (rc != kOk) return SetError(kOutOfMemory, "Out of memory.");
  if (basic) rc = SetBasicClientLogin();
  if (rc == kOk) rc = PostTokenRequest(ServerTokenURL.CStr(), body.CStr(), 1);
  ClearHttpCredentials();
  if (rc != kOk) return rc;
  if (refresh == 0 && !AccessToken.IsEmpty() && !Office365ServiceCapability.IsEmpty() &&
      !Office365ServiceAPIVersion.IsEmpty()) {
    return DiscoverOffice365Service();
  }
  return kOk;
}

int OAuthClientEngine::SetBasicClientLogin() {
  ByteString id, secret;
  if (AppendFormEncoded(id, ClientId.CStr()) != kOk || AppendFormEncoded(secret, ClientSecret.CStr()) != kOk) {
    return kOutOfMemory;
  }
  SetAuthScheme(kAuthBasic);
  const int rc = SetUser(id.CStr());
  return rc == kOk ? SetPassword(secret.CStr()) : rc;
}

int OAuthClientEngine::AuthenticateClient(ByteString& body, bool& basic) {
  basic = AuthMethod == 1;
  if (basic) return kOk;
  int rc = AppendPair(body, "client_id", ClientId.CStr());
  if (rc == kOk && !ClientSecret.IsEmpty()) rc = AppendPair(body, "client_secret", ClientSecret.CStr());
  return rc;
}

int OAuthClientEngine::RequestPasswordToken() {
  // The owner's login goes in the body (RFC 6749 section 4.3.2); the client
  // authenticates apart from it, as in the other grants.
  ByteString body;
  bool basic = false;
  int rc = AppendPair(body, "username", !Username.IsEmpty() ? Username.CStr() : ClientId.CStr());
  if (rc == kOk) rc = AppendPair(body, "password", OwnerPassword.CStr());
  if (rc == kOk && !AuthorizationScope.IsEmpty()) rc = AppendPair(body, "scope", AuthorizationScope.CStr());
  if (rc == kOk && !HasGrantTypeFormVar()) rc = AppendPair(body, "grant_type", "password");
  if (rc == kOk) rc = AuthenticateClient(body, basic);
  if (rc == kOk) rc = AppendFormVars(body);
  if (rc != kOk) return SetError(kOutOfMemory, "Out of memory.");
  if (basic) rc = SetBasicClientLogin();
  if (rc == kOk) rc = PostTokenRequest(ServerTokenURL.CStr(), body.CStr(), 1);
  ClearHttpCredentials();
  return rc;
}

int OAuthClientEngine::RequestClientCredentialsToken() {
  ByteString body;
  int rc = kOk;
  if (!HasGrantTypeFormVar()) rc = AppendPair(body, "grant_type", "client_credentials");
  if (rc == kOk && !AuthorizationScope.IsEmpty()) rc = AppendPair(body, "scope", AuthorizationScope.CStr());
  // Form variables with a separator only between pairs.
  for (int i = 0; rc == kOk && i < FormVarNames.Count(); ++i) {
    const char* name = FormVarNames.GetItem(i);
    if (body.Length() > 0 && body.AppendChar('&') != kOk) rc = kOutOfMemory;
    if (rc == kOk && (body.AppendBytes(name, static_cast<int>(std::strlen(name))) != kOk || body.AppendChar('=') != kOk)) {
      rc = kOutOfMemory;
    }
    if (rc == kOk) rc = AppendFormEncoded(body, i < FormVarValues.Count() ? FormVarValues.GetItem(i) : "");
  }
  if (rc == kOk && IncludeClientCredsInBody != 0) {
    if (body.AppendBytes("&client_id=", 11) != kOk || AppendFormEncoded(body, ClientId.CStr()) != kOk ||
        body.AppendBytes("&client_secret=", 15) != kOk || AppendFormEncoded(body, ClientSecret.CStr()) != kOk) {
      rc = kOutOfMemory;
    }
  } else if (rc == kOk) {
    rc = SetBasicClientLogin();
  }
  if (rc == kOk) rc = PostTokenRequest(ServerTokenURL.CStr(), body.CStr(), 1);
  ClearHttpCredentials();
  return rc;
}

int OAuthClientEngine::RequestTokenWithSuppliedCode() {
  if (!AccessToken.IsEmpty()) return kOk;
  if (!AuthorizationCode.IsEmpty()) return RequestToken(0);
  if (AuthorizationUrlIsDerived != 0) {
    ByteString url;
    const int rc = GetAuthorizationURL(url);
    if (rc != kOk) return rc;
    if (AuthorizationURL.CopyFrom(url) != kOk) return kOutOfMemory;
  }
  AuthorizationUrlIsDerived = 1;
  return SetError(oauth_codes::kNoCode, "The AuthorizationCode property must be set before calling this method.");
}

int OAuthClientEngine::PostTokenRequest(const char* url, const char* body, int reportServerError) {
  if (PostData.Assign(body != nullptr ? body : "") != kOk || SetContentType("application/x-www-form-urlencoded") != kOk) {
    return SetError(kOutOfMemory, "Out of memory.");
  }
  int posted = SetUrl(url, 0);
  if (posted == kOk) posted = PerformAction(kHttpPost);
  ByteString postError;
  if (posted != kOk) {
    postError.CopyFrom(lastErrorText);
    if (TransferredData.Length() == 0) {
      SetLastErrorText(postError.CStr());
      return posted;
    }
  }
  int rc = ReadTokenResponse();
  if (rc != kOk) {
    // An error page that is no JSON object: the POST's own failure.
    if (posted == kOk) return rc;
    SetLastErrorText(postError.CStr());
    return posted;
  }
  if (reportServerError == 0) return kOk;
  const char* error = GetResponseParam("error");
  if (posted != kOk) {
    // An error answer (RFC 6749 section 5.2) names what went wrong.
    if (*error == 0) {
      SetLastErrorText(postError.CStr());
    } else if (SetTokenErrorText(postError.CStr(), error) != kOk) {
      return SetError(kOutOfMemory, "Out of memory.");
    }
    return posted;
  }
  if (*error != 0) {
    if (SetTokenErrorText("", error) != kOk) return SetError(kOutOfMemory, "Out of memory.");
    return oauth_codes::kServerError;
  }
  return kOk;
}

int OAuthClientEngine::SetTokenErrorText(const char* prefix, const char* error) {
  ByteString text;
  const char* description = GetResponseParam("error_description");
  int rc = text.AppendText(prefix);
  if (rc == kOk && *prefix != 0) rc = text.AppendChar(' ');
  if (rc == kOk) rc = text.AppendText("Error: ");
  if (rc == kOk) rc = text.AppendText(error);
  if (rc == kOk && *description != 0) rc = text.AppendText(", description: ");
  if (rc == kOk) rc = text.AppendText(description);
  if (rc == kOk) SetLastErrorText(text.CStr());
  return rc;
}

int OAuthClientEngine::ParseResponseBody() {
  // Read where it was received, past leading white space and control bytes.
  const char* text = TransferredData.Data();
  int length = TransferredData.Length();
  while (length > 0 && static_cast<unsigned char>(*text) <= 0x20) ++text, --length;
  ResponseParser.ResetParser();
  ResponseParser.BuildDOM = 1;
  // A whole JSON object or nothing: members read before a syntax error are
  // no answer of the server's (RFC 6749 section 5.1).
  bool object = length > 0 && text[0] == '{';
  if (object) {
    object = ResponseParser.ParseChunk(text, length) == kOk && ResponseParser.FinishParse() == kOk &&
             ResponseParser.Root() != nullptr && ResponseParser.Root()->Type() == kJsonObject;
  }
  if (!object) {
    ResponseParser.ResetParser();
    SetLastErrorText("Unexpected response: ", TransferredData.CStr(), "", "");
    return oauth_codes::kServerError;
  }
  return kOk;
}

namespace {

// A count of seconds: decimal digits alone, at most 2^31 - 1.
bool ParseSeconds(const JsonTextView& text, int32_t& out) {
  if (text.length < 1 || text.length > 10) return false;
  int64_t value = 0;
  for (int32_t i = 0; i < text.length; ++i) {
    const char c = text.data[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > INT32_MAX) return false;
  out = static_cast<int32_t>(value);
  return true;
}

}  // namespace

int OAuthClientEngine::ApplyTokenMember(const JsonNode& member, bool check) {
  const char* name = ResponseParser.NameText(&member);
  const char* value = ResponseParser.ValueText(&member);
  const JsonTextView stored = ResponseParser.ValueView(&member);
  if (CompareNoCase(name, "access_token") == 0) {
    if (check) {
      const bool text = member.Type() == kJsonString && stored.length > 0 &&
                        std::strlen(value) == static_cast<size_t>(stored.length);
      if (!text) return SetError(oauth_codes::kServerError, "The token answer's access_token is not a string.");
      return kOk;
    }
    if (Store(AccessToken, value) != kOk) return kOutOfMemory;
    return DecodeAccessTokenPayload();
  }
  if (CompareNoCase(name, "expires_in") == 0 && stored.length > 0) {
    int32_t seconds = 0;
    const bool counted =
        (member.Type() == kJsonNumber || member.Type() == kJsonString) && ParseSeconds(stored, seconds);
    if (check) {
      if (!counted) {
        SetLastErrorText("The token answer's expires_in is not a number of seconds: ", value, "", "");
        return oauth_codes::kServerError;
      }
      return kOk;
    }
    AccessTokenExp = seconds;
    return kOk;
  }
  if (check) return kOk;
  if (CompareNoCase(name, "refresh_token") == 0) return Store(RefreshToken, value) != kOk ? kOutOfMemory : kOk;
  if (CompareNoCase(name, "token_type") == 0) {
    if (CompareNoCase(value, "Bearer") == 0) AuthorizationTokenType = 0;
    if (CompareNoCase(value, "MAC") == 0) AuthorizationTokenType = 1;
  }
  return kOk;
}

int OAuthClientEngine::ReadTokenResponse() {
  const int rc = SetParamCount(0);
  if (rc != kOk) return rc;
  const int parsed = ParseResponseBody();
  if (parsed != kOk) return parsed;
  // The members once each, in document order: checked, listed, then used.
  const JsonNode* root = ResponseParser.Root();
  for (const JsonNode& m : ResponseParser.Children(root)) {
    if (int checked = ApplyTokenMember(m, true); checked != kOk) return checked;
  }
  for (const JsonNode& m : ResponseParser.Children(root)) {
    if (ParamNames.AppendText(ResponseParser.NameText(&m)) != kOk ||
        ParamValues.AppendText(ResponseParser.ValueText(&m)) != kOk ||
        ParamOrigins.AppendChar(0) != kOk) {
      return SetError(kOutOfMemory, "Out of memory.");
    }
  }
  for (const JsonNode& m : ResponseParser.Children(root)) {
    if (int applied = ApplyTokenMember(m, false); applied != kOk) return applied;
  }
  return kOk;
}

const char* OAuthClientEngine::GetResponseJsonValue(const char* path) {
  if (path == nullptr || ResponseParser.PathExists(path) == 0) return "";
  if (ResponseParser.SetXPath(path) != kOk) return "";
  const char* value = ResponseParser.GetCurrentValueText();
  if (Store(LogBuffer, value) != kOk) return "";
  ResponseParser.SetXPath("..");
  return LogBuffer.CStr();
}

int OAuthClientEngine::ResetComponent() {
  Timeout = TimeoutInMilliseconds ? 60 : 60000;
  AccessToken.Clear();
  AuthorizationCode.Clear();
  AuthorizationScope.Clear();
  AuthorizationURL.Clear();
  AuthorizationUrlIsDerived = 1;
  int rc = SetParamCount(0);
  if (rc != kOk) return rc;
  RefreshToken.Clear();
  ReturnURL.Clear();
  returnUrlIsDerived = false;
  Interrupted = 0;
  PostData.Clear();
  OtherHeaders.Clear();
  rc = PerformAction(kHttpResetRequest);
  if (rc != kOk) return rc;
  BrowserResponseTimeout = 0;
  browserDeadline = 0;
  TokenInfoFieldName.Clear();
  TokenInfoFieldValue.Clear();
  ClearJwtSettings();
  FormVarNames.Clear();
  FormVarValues.Clear();
  Office365ServiceCapability.Clear();
  Office365ServiceAPIVersion.Clear();
  Office365ServiceEndpoint.Clear();
  ResponseMode.Clear();
  CodeChallengeMethod = 0;
  PKCEVerifier.Clear();
  return kOk;
}

}  // namespace velquor
