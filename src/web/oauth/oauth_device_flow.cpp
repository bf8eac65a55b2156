// The device authorization grant (RFC 8628): the device request that gives
// the user code and verification URL, then the polls of the token endpoint.
#include <cstring>
#include <ctime>

#include "foundation/strings/text_utils.h"
#include "web/oauth/oauth_client_engine.h"

namespace velquor {

namespace {

// Runs the device grant in two stages that share engine fields. RequestDeviceAuthorization keeps
// the device code in AuthorizationCode, its lifetime in AccessTokenExp and the pause in
// PollingInterval. PollDeviceToken then spends that lifetime, one token request per pause, until a
// token or a final error comes. RequestTokenWithDeviceCode picks the way from which of the fields
// are filled.
constexpr char kDraftDeviceGrantType[] = "http://oauth.net/grant_type/device/1.0";

}  // namespace

int OAuthClientEngine::RequestDeviceAuthorization() {
  if (ClientId.IsEmpty()) {
    return SetError(oauth_codes::kNoClientId, "The ClientId property must be set before calling this method");
  }
  if (ServerAuthURL.IsEmpty()) {
    return SetError(oauth_codes::kNoAuthUrl, "The ServerAuthURL property must be set before calling this method.");
  }
  ByteString body;
  int rc = AppendPair(body, "client_id", ClientId.CStr());
  if (rc == kOk && !AuthorizationScope.IsEmpty()) rc = AppendPair(body, "scope", AuthorizationScope.CStr());
  if (rc != kOk) return SetError(kOutOfMemory, "Out of memory.");
  rc = PostTokenRequest(ServerAuthURL.CStr(), body.CStr(), 1);
  if (rc != kOk) return rc;
  if (Store(AuthorizationCode, GetResponseParam("device_code")) != kOk) return kOutOfMemory;
  const char* expires = GetResponseParam("expires_in");
  // Until a token arrives, AccessTokenExp counts the seconds left for the device code. A missing
  // or empty member keeps the former value, and the same holds for the interval.
  if (*expires != 0) AccessTokenExp = ParseInt32(expires);
  const char* interval = GetResponseParam("interval");
  if (*interval != 0) PollingInterval = ParseInt32(interval);
  return kOk;
}

// A token already held ends the call at once, and a stored code goes straight to polling. With
// neither, the URL is fetched and the call still ends with kNoCode, because the user has to act
// before polling can succeed.
int OAuthClientEngine::RequestTokenWithDeviceCode() {
  if (!AccessToken.IsEmpty()) return kOk;
  if (!AuthorizationCode.IsEmpty()) return PollDeviceToken();
  ByteString url;
  const int rc = GetAuthorizationURL(url);
  if (rc != kOk) return rc;
  if (AuthorizationURL.CopyFrom(url) != kOk) return kOutOfMemory;
  return SetError(oauth_codes::kNoCode, "DeviceUserCode must be set before calling this method.");
}

// Waits in slices, so that an interrupt is noticed between them. The result is kOk when the time
// is up or Interrupted is set, and 1 when Wait fails without an interrupt. A negative count is
// taken as 0.
int OAuthClientEngine::WaitSeconds(int seconds) {
  const time_t end = std::time(nullptr) + (seconds > 0 ? seconds : 0);
  // No request runs: an operation deadline left by the last one does not
  // end this wait.
  deadline = 0;
  while (Interrupted == 0 && std::time(nullptr) < end) {
    if (Wait(10, nullptr) == 0) return Interrupted != 0 ? kOk : 1;
  }
  return kOk;
}

int OAuthClientEngine::PollDeviceToken() {
  if (ClientId.IsEmpty()) {
    return SetError(oauth_codes::kNoClientId, "The ClientId property must be set before calling this method.");
  }
  if (ServerTokenURL.IsEmpty()) {
    return SetError(oauth_codes::kNoTokenUrl, "The ServerTokenURL property must be set before calling this method.");
  }
  if (AuthorizationCode.IsEmpty()) {
    return SetError(oauth_codes::kNoCode,
                    "No AuthorizationCode specified. Call GetAuthorizationURL first to populate AuthorizationCode "
                    "automatically.");
  }
  // RFC 8628 section 3.4 names the code device_code; the draft grant type
  // that a host may still set named it code.
  const bool draft = std::strcmp(DeviceGrantType.CStr(), kDraftDeviceGrantType) == 0;
  ByteString body;
  int rc = AppendPair(body, draft ? "code" : "device_code", AuthorizationCode.CStr());
  if (rc == kOk) rc = AppendPair(body, "client_id", ClientId.CStr());
  if (rc == kOk && !ClientSecret.IsEmpty()) rc = AppendPair(body, "client_secret", ClientSecret.CStr());
  // The grant type bypasses AppendPair and goes out exactly as it is stored. The literal "&" is
  // right because client_id always stands before it.
  if (rc == kOk && (body.AppendBytes("&grant_type=", 12) != kOk ||
                    body.AppendBytes(DeviceGrantType.Data(), DeviceGrantType.Length()) != kOk)) {
    rc = kOutOfMemory;
  }
  if (rc != kOk) return SetError(kOutOfMemory, "Out of memory.");
  ByteString error;
  // This seed makes the first pass look like a pending answer, so one interval is waited before
  // the first request.
  error.Assign("authorization_pending");
  while (Interrupted == 0 && AccessTokenExp >= 1) {
    if (!AccessToken.IsEmpty()) break;
    // slow_down asks for a longer interval (RFC 8628 3.5): 5 s more, and
    // the polling goes on.
    const bool slowDown = CompareNoCase(error.CStr(), "slow_down") == 0;
    if (slowDown) PollingInterval += 5;
    if (!slowDown && CompareNoCase(error.CStr(), "authorization_pending") != 0) break;
    if (WaitSeconds(PollingInterval) != kOk) return 1;
    // With 900 s left and an interval of 5, a pass leaves 895; after one slow_down the interval is
    // 10 for that pass and the later ones, and the lifetime shrinks by 10 each time.
    AccessTokenExp -= PollingInterval;
    rc = PostTokenRequest(ServerTokenURL.CStr(), body.CStr(), 0);
    if (rc != kOk) return rc;
    if (error.Assign(GetResponseParam("error")) != kOk) return kOutOfMemory;
  }
  // When the lifetime runs out, the text is still authorization_pending and is reported in the
  // same way as a refusal by the server.
  if (!error.IsEmpty() && AccessToken.IsEmpty()) {
    SetLastErrorText("Error: ", error.CStr(), "", "");
    return oauth_codes::kServerError;
  }
  return kOk;
}

}  // namespace velquor
