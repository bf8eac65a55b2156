// GetAuthorization (the grant that is missing, then the Authorization
// value), the authorization URL with PKCE, token validation and the Office
// 365 service discovery.
#include <cstring>

#include "crypto/provider/crypto_provider.h"
#include "foundation/strings/text_utils.h"
#include "pki/formats/certificate_formats.h"
#include "web/oauth/oauth_client_engine.h"

namespace velquor {

namespace {


int AppendUrlSafeRandom(ByteString& out, int bytes) {
  ByteString random;
  if (CertificateFormats::RandomBytes(bytes, random) != kOk) return kFailed;
  return out.AppendBase64(random.Data(), random.Length(), 0, 0, 1) == kOk ? kOk : kOutOfMemory;
}

}  // namespace

int OAuthClientEngine::MakePkceChallenge(ByteString& challenge) {
  challenge.Clear();
  PKCEVerifier.Clear();
  PkceChallenge.Clear();
  if (AppendUrlSafeRandom(PKCEVerifier, 32) != kOk) {
    PKCEVerifier.Clear();
    return kOk;
  }
  if (CodeChallengeMethod == 1) return challenge.CopyFrom(PKCEVerifier);
  if (CodeChallengeMethod != 2) return kOk;
  ByteString digest;
  if (CryptoProvider::ComputeHash(CryptoProvider::HashIdFromName("SHA256"), PKCEVerifier.Bytes(),
                                  PKCEVerifier.Length(), digest) != kOk ||
      PkceChallenge.AppendBase64(digest.Data(), digest.Length(), 0, 0, 1) != kOk) {
    PkceChallenge.Clear();
    return kOk;
  }
  return challenge.CopyFrom(PkceChallenge);
}

int OAuthClientEngine::DropEngineParams() {
  // The request parameters the engine added on an earlier call: a second
  // call sends this call's scope and challenge, not the first one's.
  for (int k = 0; k < EngineParamNames.Count(); ++k) {
    const int i = FindParam(EngineParamNames.GetItem(k), 1);
    if (i < 0) continue;
    if (ParamNames.RemoveAt(i) != kOk || ParamValues.RemoveAt(i) != kOk) return kOutOfMemory;
    ByteString origins;
    if (origins.Assign(ParamOrigins.Data(), i) != kOk ||
        origins.AppendBytes(ParamOrigins.Data() + i + 1, ParamOrigins.Length() - i - 1) != kOk ||
        ParamOrigins.CopyFrom(origins) != kOk) {
      return kOutOfMemory;
    }
  }
  return EngineParamNames.Clear();
}

int OAuthClientEngine::AddEngineParam(const char* name, const char* value) {
  if (FindParam(name, 1) >= 0 || value == nullptr || *value == 0) return kOk;
  if (AddRequestParam(name, value) != kOk || EngineParamNames.AppendText(name) != kOk) return kOutOfMemory;
  return kOk;
}

int OAuthClientEngine::AppendRequestQuery(ByteString& out) {
  for (int i = 0; i < ParamCount(); ++i) {
    if (!IsRequestParam(i)) continue;
    if (AppendFormEncoded(out, ParamNames.GetItem(i)) != kOk || out.AppendChar('=') != kOk ||
        AppendFormEncoded(out, ParamValues.GetItem(i)) != kOk || out.AppendChar('&') != kOk) {
      return kOutOfMemory;
    }
  }
  return out.Resize(out.Length() - 1) == kOk ? kOk : kOutOfMemory;
}

int OAuthClientEngine::GetAuthorizationURL(ByteString& url) {
  url.Clear();
  AuthorizationUrlText.Clear();
  if (ClientId.IsEmpty()) {
    return SetError(oauth_codes::kNoClientId, "The ClientId property must be set before calling this method.");
  }
  int rc = DropEngineParams();
  if (rc != kOk) return rc;
  if (GrantType == kGrantAdminConsent) {
    rc = AuthorizationUrlText.CopyFrom(AdminConsentURL);
    if (rc == kOk) rc = AuthorizationUrlText.AppendChar(std::strchr(AdminConsentURL.CStr(), '?') != nullptr ? '&' : '?');
    if (rc == kOk) rc = AddEngineParam("client_id", ClientId.CStr());
    if (rc == kOk) rc = AddEngineParam("redirect_uri", ReturnURL.CStr());
    if (rc == kOk) rc = AddStateParam();
    if (rc == kOk) rc = AppendRequestQuery(AuthorizationUrlText);
    if (rc != kOk) return SetError(rc, "Out of memory.");
    return url.CopyFrom(AuthorizationUrlText);
  }
  if (ServerAuthURL.IsEmpty()) {
    return SetError(oauth_codes::kNoAuthUrl, "The ServerAuthURL property must be set before calling this method.");
  }
  if (ClientProfile == kProfileDevice) {
    rc = RequestDeviceAuthorization();
    if (rc != kOk) return rc;
    const char* verification = GetResponseParam("verification_url");
    if (*verification == 0) verification = GetResponseParam("verification_uri");
    if (AuthorizationUrlText.Assign(verification) != kOk) return kOutOfMemory;
    return url.CopyFrom(AuthorizationUrlText);
  }
  rc = AuthorizationUrlText.CopyFrom(ServerAuthURL);
  if (rc == kOk) rc = AuthorizationUrlText.AppendChar(std::strchr(ServerAuthURL.CStr(), '?') != nullptr ? '&' : '?');
  const bool implicit = GrantType == kGrantImplicit && (ClientProfile == kProfileApplication || ClientProfile == kProfileBrowser);
  if (rc == kOk) rc = AddEngineParam("client_id", ClientId.CStr());
  if (rc == kOk) rc = AddEngineParam("response_type", implicit ? "token" : "code");
  if (rc == kOk) rc = AddEngineParam("redirect_uri", ReturnURL.CStr());
  if (rc == kOk) rc = AddEngineParam("scope", AuthorizationScope.CStr());
  if (rc == kOk) rc = AddEngineParam("response_mode", ResponseMode.CStr());
  if (rc == kOk && GrantType == kGrantAuthorizationCode && CodeChallengeMethod != 0) {
    ByteString challenge;
    rc = MakePkceChallenge(challenge);
    if (rc == kOk) rc = AddEngineParam("code_challenge", challenge.CStr());
    if (rc == kOk && CodeChallengeMethod == 2) rc = AddEngineParam("code_challenge_method", "S256");
  }
  if (rc == kOk) rc = AddStateParam();
  if (rc == kOk) rc = AppendRequestQuery(AuthorizationUrlText);
  if (rc != kOk) return SetError(rc, "Out of memory.");
  return url.CopyFrom(AuthorizationUrlText);
}

int OAuthClientEngine::AddStateParam() {
  // A state the redirect must carry back (RFC 6749 10.12): the host's own
  // "state" parameter, else a fresh random one.
  const int own = FindParam("state", 1);
  if (own >= 0) return ExpectedState.Assign(ParamValues.GetItem(own)) == kOk ? kOk : kOutOfMemory;
  ExpectedState.Clear();
  if (AppendUrlSafeRandom(ExpectedState, 16) != kOk) return kOutOfMemory;
  return AddEngineParam("state", ExpectedState.CStr());
}

int OAuthClientEngine::RunJwtBearerProfile() {
  if (!AccessToken.IsEmpty()) return kOk;
  const int rc = BuildJwtAssertion(JwtAssertion);
  if (rc != kOk) return rc;
  return RequestToken(0);
}

int OAuthClientEngine::GetAuthorization(const char*& result) {
  result = "";
  Interrupted = 0;
  AuthorizationValue.Clear();
  int rc = kOk;
  if (!RefreshToken.IsEmpty()) {
    rc = RequestToken(1);
  } else {
    switch (ClientProfile) {
      case kProfileApplication:
      case kProfileBrowser:
        switch (GrantType) {
          case kGrantAuthorizationCode: rc = RunCodeFlow(); break;
          case kGrantImplicit: rc = AccessToken.IsEmpty() ? RunBrowserFlow(true, false) : kOk; break;
          case kGrantPassword: rc = RequestPasswordToken(); break;
          case kGrantClientCredentials: rc = RequestClientCredentialsToken(); break;
          default: return RunAdminConsentFlow();
        }
        break;
      case kProfileWebServer: rc = RequestTokenWithSuppliedCode(); break;
      case kProfileDevice: rc = RequestTokenWithDeviceCode(); break;
      case kProfileJwt: rc = RunJwtBearerProfile(); break;
      default: break;
    }
  }
  if (rc != kOk) return rc;
  if (AccessToken.IsEmpty()) return SetError(oauth_codes::kNoToken, "The server did not return an access token.");
  if (AuthorizationTokenType != 0) {
    return SetError(oauth_codes::kWrongTokenType, "Unsupported token type. Only the Bearer token type is allowed.");
  }
  if (AuthorizationValue.Assign("Bearer ") != kOk) return kOutOfMemory;
  rc = EncodeBearerToken != 0 ? AppendFormEncoded(AuthorizationValue, AccessToken.CStr())
                              : AuthorizationValue.AppendBytes(AccessToken.Data(), AccessToken.Length());
  if (rc != kOk) return SetError(kOutOfMemory, "Out of memory.");
  result = AuthorizationValue.CStr();
  return kOk;
}

int OAuthClientEngine::RunCodeFlow() {
  if (!AccessToken.IsEmpty()) return kOk;
  if (AuthorizationCode.IsEmpty()) {
    const int rc = RunBrowserFlow(false, false);
    if (rc != kOk) return rc;
  }
  return RequestToken(0);
}

int OAuthClientEngine::RunAdminConsentFlow() {
  // The local server is forced for this flow: it listens before the URL is
  // built, so that the URL carries its redirect_uri.
  int rc = kOk;
  if (!WebServerListening()) {
    rc = RedirectServer.StartListening(WebServerHost.CStr());
    if (rc != kOk) return SetError(rc, RedirectServer.lastErrorText.CStr());
  }
  if (ReturnURL.IsEmpty() || returnUrlIsDerived) {
    rc = BuildReturnUrl();
    if (rc != kOk) return rc;
  }
  ByteString url;
  rc = GetAuthorizationURL(url);
  if (rc != kOk) return rc;
  if (AuthorizationURL.CopyFrom(url) != kOk) return kOutOfMemory;
  const int32_t derived = AuthorizationUrlIsDerived;
  AuthorizationUrlIsDerived = 0;
  rc = RunBrowserFlow(false, true);
  AuthorizationUrlIsDerived = derived;
  if (rc != kOk) return rc;
  if (Microsoft365AdminConsentTenant.IsEmpty()) return SetError(oauth_codes::kDiscovery, "Failed to get tenant");
  return kOk;
}

// The body of a JSON answer after a GET: 0 with the body parsed into
// ResponseParser, 811 for a body that is no object, or the GET's failure.
int OAuthClientEngine::ReadJsonAnswer(int got, ByteString& getError) {
  if (got != kOk) {
    getError.CopyFrom(lastErrorText);
    if (TransferredData.Length() == 0) {
      SetLastErrorText(getError.CStr());
      return got;
    }
  }
  return ParseResponseBody();
}

int OAuthClientEngine::ValidateToken() {
  TokenInfoFieldName.Clear();
  TokenInfoFieldValue.Clear();
  // The token is encoded, and a URL that has a query already goes on
  // with "&": a token with "&" or "#" would otherwise change the request.
  ByteString url;
  int rc = url.CopyFrom(TokenInfoURL);
  if (rc == kOk) rc = url.AppendChar(std::strchr(TokenInfoURL.CStr(), '?') != nullptr ? '&' : '?');
  if (rc == kOk) rc = url.AppendBytes("access_token=", 13);
  if (rc == kOk) rc = AppendFormEncoded(url, AccessToken.CStr());
  if (rc != kOk) return SetError(kOutOfMemory, "Out of memory.");
  PostData.Clear();
  rc = SetUrl(url.CStr(), 0);
  if (rc != kOk) return rc;
  const int got = PerformAction(kHttpGet);
  ByteString kept;
  rc = ReadJsonAnswer(got, kept);
  if (rc != kOk) return rc;
  if (ResponseParser.Root() != nullptr) {
    for (const JsonNode& member : ResponseParser.Children(ResponseParser.Root())) {
      const JsonNode* m = &member;
      ByteString name;
      if (name.Assign(ResponseParser.NameText(m)) != kOk) return kOutOfMemory;
      for (int k = 0; k < name.Length(); ++k) {
        char& c = name.MutableData()[k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      }
      const char* value = ResponseParser.ValueText(m);
      if (std::strcmp(name.CStr(), "error") == 0) kept.Assign(value);
      if (TokenInfoFieldName.AppendText(name.CStr()) != kOk || TokenInfoFieldValue.AppendText(value) != kOk) {
        return kOutOfMemory;
      }
    }
  }
  if (got != kOk) {
    SetLastErrorText(kept.CStr());
    return got;
  }
  return kOk;
}

int OAuthClientEngine::DiscoverOffice365Service() {
  ByteString bearer;
  if (bearer.Assign("Bearer ") != kOk || AppendFormEncoded(bearer, AccessToken.CStr()) != kOk) return kOutOfMemory;
  ByteString keptAuthorization;
  keptAuthorization.Assign(Authorization.CStr());
  const uint8_t keptScheme = AuthScheme;
  PerformAction(kHttpResetRequest);
  SetAuthorization(bearer.CStr());
  int got = SetUrl(Office365DiscoveryURL.CStr(), 0);
  if (got == kOk) got = PerformAction(kHttpGet);
  SetAuthorization(keptAuthorization.CStr());
  AuthScheme = keptScheme;
  ByteString getError;
  int rc = ReadJsonAnswer(got, getError);
  if (rc != kOk) return rc;
  ByteString resource;
  if (ResponseParser.TrySetXPath("/json/value") != 0 && ResponseParser.Current() != nullptr) {
    const int count = ResponseParser.Current()->ChildCount();
    for (int i = 1; i <= count; ++i) {
      ByteString path;
      path.AppendFormat("/json/value/[%d]", i);
      ByteString capability, version;
      ByteString member;
      member.AppendFormat("%s/capability", path.CStr());
      capability.Assign(GetResponseJsonValue(member.CStr()));
      member.Clear();
      member.AppendFormat("%s/serviceApiVersion", path.CStr());
      version.Assign(GetResponseJsonValue(member.CStr()));
      if (CompareNoCase(capability.CStr(), Office365ServiceCapability.CStr()) == 0 &&
          CompareNoCase(version.CStr(), Office365ServiceAPIVersion.CStr()) == 0) {
        member.Clear();
        member.AppendFormat("%s/serviceEndpointUri", path.CStr());
        Office365ServiceEndpoint.Assign(GetResponseJsonValue(member.CStr()));
        member.Clear();
        member.AppendFormat("%s/serviceResourceId", path.CStr());
        resource.Assign(GetResponseJsonValue(member.CStr()));
        break;
      }
    }
  }
  if (got != kOk) {
    SetLastErrorText(getError.CStr());
    return got;
  }
  if (resource.IsEmpty()) {
    return SetError(oauth_codes::kDiscovery,
                    "An Office 365 service matching the specified capability and API version could not be found.");
  }
  rc = SetOffice365Resource(resource.CStr());
  if (rc != kOk) return rc;
  return RequestToken(1);
}

}  // namespace velquor
