#include "web/oauth/oauth_client_engine.h"

#include <cstring>
#include <ctime>

#include "foundation/frame/config_setting.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

namespace {

constexpr char kDefaultTokenInfoUrl[] = "https://www.googleapis.com/oauth2/v1/tokeninfo";
constexpr char kDefaultDeviceGrantType[] = "urn:ietf:params:oauth:grant-type:device_code";
constexpr char kDefaultDiscoveryUrl[] = "https://api.office.com/discovery/v2.0/me/services";
constexpr char kDefaultDiscoveryResource[] = "https://api.office.com/discovery/";
constexpr char kDefaultAdminConsentUrl[] = "https://login.microsoftonline.com/common/adminconsent";
constexpr char kSuccessHeading[] = "Authorization Successful";
constexpr char kSuccessMessage[] =
    "Access to your account was successfully authorized. You may now close this window.";
constexpr char kFailureHeading[] = "Authorization Failed";
constexpr char kFailureMessage[] =
    "Access to your account could not be authorized. Please check your user and connection details and try again.";

// Letters, digits and * - . _ ~ (bit set: written unchanged).
constexpr auto kFormLiterals = [] {
  struct Table {
    unsigned char bits[96] = {};
  } t;
  for (int c = 0x20; c < 0x80; ++c) {
    const bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*' ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    t.bits[c - 0x20] = keep ? 1 : 0;
  }
  return t;
}();

// Whether byte c ends a form field's value in a log line.
bool EndsFormValue(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '&' || c == ','; }

// Replaces every occurrence of needle (of length n > 0) in line by mask.
int ReplaceAll(ByteString& line, const char* needle, int n, const char* mask) {
  if (n <= 0) return kOk;
  ByteString out;
  const char* text = line.CStr();
  const int length = line.Length();
  const int maskLength = static_cast<int>(std::strlen(mask));
  int i = 0;
  int rc = kOk;
  while (i < length && rc == kOk) {
    if (i + n <= length && std::memcmp(text + i, needle, n) == 0) {
      rc = out.AppendBytes(mask, maskLength);
      i += n;
    } else {
      rc = out.AppendBytes(text + i, 1);
      ++i;
    }
  }
  if (rc != kOk) return kOutOfMemory;
  return line.CopyFrom(out) == kOk ? kOk : kOutOfMemory;
}

bool NameIsBool(const char* v) {
  return CompareNoCase(v, "TRUE") == 0 || CompareNoCase(v, "yes") == 0 || std::strcmp(v, "1") == 0;
}

}  // namespace

int AppendFormEncoded(ByteString& out, const char* value) {
  return out.AppendPercentEncoded(value != nullptr ? value : "", kFormLiterals.bits) == kOk ? kOk : kOutOfMemory;
}

// ---- Construction and reset -----------------------------------------------------------

OAuthClientEngine::OAuthClientEngine() { Reset(); }

bool OAuthClientEngine::Reset() {
  if (!HttpClientEngine::Reset()) return false;
  RedirectServer.StopListening();
  // A browser opens a connection or two: a few slots bound what a local
  // client can make the server hold.
  if (RedirectServer.Reset() != 1 || RedirectServer.SetMaxConnections(16) != 0) return false;
  RedirectServer.engine = this;
  RedirectServer.SetProcessIdleEvents(ProcessIdleEvents);
  ResponseParser.ResetParser();
  ResponseParser.BuildDOM = 1;
  JwtPayloadParser.ResetParser();
  JwtPayloadParser.BuildDOM = 1;
  // Values are read as their text: quotes off, escapes decoded.
  ResponseParser.StringProcessingOptions = 3;
  JwtPayloadParser.StringProcessingOptions = 3;
  FollowRedirects = 1;
  AuthorizationUrlIsDerived = 1;
  WebServerHost.Assign("localhost");
  ReUseWebServer = 1;
  PollingInterval = 5;
  AccessTokenExp = 1000;
  Interrupted = 0;
  BrowserResponseTimeout = 0;
  browserDeadline = 0;
  TokenInfoURL.Assign(kDefaultTokenInfoUrl);
  DeviceGrantType.Assign(kDefaultDeviceGrantType);
  TokenInfoFieldName.Clear();
  TokenInfoFieldValue.Clear();
  ClearJwtSettings();
  JWTJSONKey.Clear();
  JWTServiceProvider = 0;
  FormVarNames.Clear();
  FormVarValues.Clear();
  Office365ServiceCapability.Clear();
  Office365ServiceAPIVersion.Clear();
  Office365ServiceEndpoint.Clear();
  Office365DiscoveryURL.Assign(kDefaultDiscoveryUrl);
  Office365DiscoveryResource.Assign(kDefaultDiscoveryResource);
  AdminConsentURL.Assign(kDefaultAdminConsentUrl);
  Microsoft365AdminConsentTenant.Clear();
  Microsoft365AdminConsentError.Clear();
  Microsoft365AdminConsentErrorDesc.Clear();
  IncludeEmptyRedirectURI = 1;
  AuthMethod = 0;
  CodeChallengeMethod = 0;
  EncodeBearerToken = 1;
  IncludeClientCredsInBody = 0;
  ResponseSuccessHeading.Assign(kSuccessHeading);
  ResponseSuccessMessage.Assign(kSuccessMessage);
  ResponseFailureHeading.Assign(kFailureHeading);
  ResponseFailureMessage.Assign(kFailureMessage);
  ResponseHelpURL.Clear();
  ResponseLicenseURL.Clear();
  ResponseProductURL.Clear();
  ResponseCompanyURL.Clear();
  ResponseProductImage.Clear();
  ResponseCompanyImage.Clear();
  DropPages(true, true);
  return true;
}

void OAuthClientEngine::ClearJwtSettings() {
  JWTCertStoreType = 0;
  JWTCertStore.Clear();
  JWTCertStorePassword.Clear();
  JWTCertSubject.Clear();
  JWTIssuer.Clear();
  JWTAudience.Clear();
  JWTSubject.Clear();
  JWTPayload.Clear();
  JwtSignatureAlgorithm.Assign("RS256");
  JWTValidityTime = 3600;
  JwtAssertion.Clear();
}

void OAuthClientEngine::DropPages(bool success, bool failure) {
  if (success) SuccessResponsePage.Clear();
  if (failure) FailureResponsePage.Clear();
}

int64_t OAuthClientEngine::NowSeconds() const { return clock != nullptr ? clock() : static_cast<int64_t>(std::time(nullptr)); }

int OAuthClientEngine::Wait(int millis, void* target) {
  if (RedirectServer.IsListening()) {
    RedirectServer.deadline = 0;
    RedirectServer.Wait(0, &RedirectServer);
  }
  return HttpClientEngine::Wait(millis, target);
}

int OAuthClientEngine::HandleSocketMessage(int messageId, unsigned long socket, long event) {
  if (socketHandle >= 0 && static_cast<int>(socket) == socketHandle) {
    if (static_cast<uint32_t>(messageId) != kConnectionSocketMessage) return 0;
    return HttpClientEngine::HandleSocketMessage(messageId, socket, event);
  }
  return RedirectServer.HandleSocketMessage(messageId, socket, event);
}

int OAuthClientEngine::ProcessSocketEvents(long socket) {
  if (socketHandle >= 0 && socket == socketHandle) return DispatchSocketEvents(0, messageId);
  return RedirectServer.ProcessSocketEvents(socket);
}

int OAuthClientEngine::SetProcessIdleEvents(bool on) {
  RedirectServer.SetProcessIdleEvents(on);
  return HttpClientEngine::SetProcessIdleEvents(on);
}

int OAuthClientEngine::Interrupt() {
  Interrupted = 1;
  return PerformAction(kHttpInterrupt);
}

// ---- The parameter list ------------------------------------------------------------------

int OAuthClientEngine::CheckParamIndex(int i) {
  ClearLastError();
  if (i >= 0 && i < ParamCount()) return kOk;
  return SetError(oauth_codes::kParamIndex, oauth_codes::kParamIndexText);
}

const char* OAuthClientEngine::GetParamName(int i) { return CheckParamIndex(i) == kOk ? ParamNames.GetItem(i) : ""; }
const char* OAuthClientEngine::GetParamValue(int i) {
  return CheckParamIndex(i) == kOk ? ParamValues.GetItem(i) : "";
}

int OAuthClientEngine::IsRequestParam(int i) const {
  return i >= 0 && i < ParamCount() && i < ParamOrigins.Length() && ParamOrigins[i] == 1 ? 1 : 0;
}

int OAuthClientEngine::SetParamName(int i, const char* name) {
  const int rc = CheckParamIndex(i);
  if (rc != kOk) return rc;
  return ParamNames.SetItemText(i, name != nullptr ? name : "") == kOk ? kOk : kOutOfMemory;
}

int OAuthClientEngine::SetParamValue(int i, const char* value) {
  const int rc = CheckParamIndex(i);
  if (rc != kOk) return rc;
  return ParamValues.SetItemText(i, value != nullptr ? value : "") == kOk ? kOk : kOutOfMemory;
}

int OAuthClientEngine::SetParamCount(int n) {
  if (n < 0) return kOk;
  const int old = ParamCount();
  if (ParamNames.Resize(n) != kOk || ParamValues.Resize(n) != kOk || ParamOrigins.Resize(n) != kOk) {
    return kOutOfMemory;
  }
  for (int i = old; i < n; ++i) {
    const int rc = CheckParamIndex(i);
    if (rc != kOk) return rc;
    ParamOrigins.MutableData()[i] = 1;
  }
  return kOk;
}

int OAuthClientEngine::FindParam(const char* name, int origin) const {
  if (name == nullptr) return -1;
  // One walk over the packed names, not a walk from the first per item.
  const char* item = nullptr;
  int length = 0;
  int i = 0;
  for (int at = ParamNames.NextItem(0, item, length); at >= 0; at = ParamNames.NextItem(at, item, length), ++i) {
    const int itemOrigin = i < ParamOrigins.Length() ? ParamOrigins[i] : 0;
    if (origin >= 0 && itemOrigin != origin) continue;
    if (CompareNoCase(item, name) == 0) return i;
  }
  return -1;
}

const char* OAuthClientEngine::GetResponseParam(const char* name) const {
  const int i = FindParam(name, 0);
  return i >= 0 ? ParamValues.GetItem(i) : "";
}

int OAuthClientEngine::AddRequestParam(const char* name, const char* value) {
  if (FindParam(name, 1) >= 0 || value == nullptr || *value == 0) return kOk;
  if (ParamNames.AppendText(name) != kOk || ParamValues.AppendText(value) != kOk || ParamOrigins.AppendChar(1) != kOk) {
    return kOutOfMemory;
  }
  return kOk;
}

int OAuthClientEngine::AddParam(const char* name, const char* value) {
  const int i = FindParam(name, 1);
  if (i >= 0) {
    // The host's value from now on: the next authorization URL keeps it.
    for (int k = EngineParamNames.Count() - 1; k >= 0; --k) {
      if (CompareNoCase(EngineParamNames.GetItem(k), name) == 0) EngineParamNames.RemoveAt(k);
    }
    return SetParamValue(i, value);
  }
  if (ParamNames.AppendText(name != nullptr ? name : "") != kOk ||
      ParamValues.AppendText(value != nullptr ? value : "") != kOk || ParamOrigins.AppendChar(1) != kOk) {
    return kOutOfMemory;
  }
  return kOk;
}

const char* OAuthClientEngine::GetParam(const char* name) const {
  const int i = FindParam(name, -1);
  return i >= 0 ? ParamValues.GetItem(i) : "";
}

// ---- Form variables ---------------------------------------------------------------------

int OAuthClientEngine::HasGrantTypeFormVar() const {
  for (int i = 0; i < FormVarNames.Count(); ++i) {
    if (std::strcmp(FormVarNames.GetItem(i), "grant_type") == 0) return 1;
  }
  return 0;
}

const char* OAuthClientEngine::GetOffice365Resource() const {
  for (int i = 0; i < FormVarNames.Count(); ++i) {
    if (std::strcmp(FormVarNames.GetItem(i), "resource") == 0) return i < FormVarValues.Count() ? FormVarValues.GetItem(i) : "";
  }
  return "";
}

int OAuthClientEngine::SetOffice365Resource(const char* value) {
  const char* v = value != nullptr ? value : "";
  for (int i = 0; i < FormVarNames.Count(); ++i) {
    if (std::strcmp(FormVarNames.GetItem(i), "resource") == 0) {
      if (i >= FormVarValues.Count() && FormVarValues.Resize(i + 1) != kOk) return kOutOfMemory;
      return FormVarValues.SetItemText(i, v) == kOk ? kOk : kOutOfMemory;
    }
  }
  if (FormVarValues.Resize(FormVarNames.Count()) != kOk || FormVarNames.AppendText("resource") != kOk ||
      FormVarValues.AppendText(v) != kOk) {
    return kOutOfMemory;
  }
  return kOk;
}

// ---- Settings ----------------------------------------------------------------------------

int OAuthClientEngine::ConfigFormVar(ConfigSetting* setting, const char*& result, PackedStringList& list) {
  const int i = setting->index;
  if (setting->isQuery) return ReturnConfigValue(result, i >= 0 && i < list.Count() ? list.GetItem(i) : "");
  if (i < 0) return SetError(oauth_codes::kIndexRequired, "An index is required for this setting.");
  if (i >= list.Count()) return kOk;
  return list.SetItemText(i, setting->value.CStr()) == kOk ? kOk : kOutOfMemory;
}

int OAuthClientEngine::ConfigJwtNavigation(ConfigSetting* setting, const char*& result, bool& handled) {
  handled = true;
  const bool query = setting->isQuery;
  JsonParser& p = JwtPayloadParser;
  const JsonNode* node = p.Current();
  if (setting->NameIs("JWTXPath")) {
    if (query) return ReturnConfigValue(result, p.XPathText().CStr());
    const int rc = p.SetXPath(setting->value.CStr());
    if (rc != kOk) SetLastErrorText(p.lastErrorText.CStr());
    return rc;
  }
  // The rest are read only: an assignment changes nothing.
  const int i = setting->index;
  const bool childOk = node != nullptr && i >= 0 && i < node->ChildCount();
  if (setting->NameIs("JWTXText")) return query ? ReturnConfigValue(result, node != nullptr ? p.GetCurrentValueText() : "") : kOk;
  if (setting->NameIs("JWTXChildCount")) return query ? ReturnConfigValue(result, node != nullptr ? node->ChildCount() : 0) : kOk;
  if (setting->NameIs("JWTXChildName")) return query ? ReturnConfigValue(result, childOk ? p.GetChildName(i) : "") : kOk;
  if (setting->NameIs("JWTXChildXText")) return query ? ReturnConfigValue(result, childOk ? p.GetChildValue(i) : "") : kOk;
  if (setting->NameIs("JWTXElement")) return query ? ReturnConfigValue(result, p.NameText(node)) : kOk;
  if (setting->NameIs("JWTXParent")) {
    return query ? ReturnConfigValue(result, p.NameText(node != nullptr ? node->Parent() : nullptr)) : kOk;
  }
  if (setting->NameIs("JWTXSubTree")) return query ? ReturnConfigValue(result, node != nullptr ? p.GetCurrentJson() : "") : kOk;
  handled = false;
  return kOk;
}

int OAuthClientEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  const char* v = setting->value.CStr();
  auto text = [&](ByteString& field) { return query ? ReturnConfigValue(result, field.CStr()) : Store(field, v); };
  auto number = [&](int32_t& field) {
    if (query) return ReturnConfigValue(result, field);
    field = setting->GetIntValue();
    return int{kOk};
  };
  auto flag = [&](int32_t& field) {
    if (query) return ReturnConfigValue(result, field != 0 ? "True" : "False");
    field = NameIsBool(v) ? 1 : 0;
    return int{kOk};
  };
  auto readOnly = [&](const char* value) { return query ? ReturnConfigValue(result, value) : int{kOk}; };
  // Texts of the result pages: the pages are built again on their next use.
  auto pageText = [&](ByteString& field, bool success, bool failure) {
    if (query) return ReturnConfigValue(result, field.CStr());
    const int rc = Store(field, v);
    DropPages(success, failure);
    return rc;
  };

  if (setting->NameIs("AuthorizationURL")) {
    if (query) return ReturnConfigValue(result, AuthorizationURL.CStr());
    AuthorizationUrlIsDerived = *v == 0 ? 1 : 0;
    return Store(AuthorizationURL, v);
  }
  if (setting->NameIs("WebServerHost")) return text(WebServerHost);
  if (setting->NameIs("ReUseWebServer")) {
    if (query) return ReturnConfigValue(result, ReUseWebServer != 0 ? "1" : "0");
    ReUseWebServer = NameIsBool(v) ? 1 : 0;
    return kOk;
  }
  if (setting->NameIs("AuthorizationTokenType")) {
    if (query) {
      return ReturnConfigValue(result, AuthorizationTokenType == 0   ? "Bearer"
                                       : AuthorizationTokenType == 1 ? "MAC"
                                                                     : "Unknown");
    }
    if (CompareNoCase(v, "Bearer") == 0) AuthorizationTokenType = 0;
    if (CompareNoCase(v, "MAC") == 0) AuthorizationTokenType = 1;
    return kOk;
  }
  if (setting->NameIs("WebServerResponse")) return text(SuccessResponsePage);
  if (setting->NameIs("WebServerFailedResponse")) return text(FailureResponsePage);
  if (setting->NameIs("WebServerActive")) {
    if (query) return ReturnConfigValue(result, WebServerListening() ? "True" : "False");
    return NameIsBool(v) ? StartWebServer() : StopWebServer();
  }
  if (setting->NameIs("PollingInterval")) return number(PollingInterval);
  if (setting->NameIs("BrowserResponseTimeout")) return number(BrowserResponseTimeout);
  if (setting->NameIs("DeviceUserCode") && query) return ReturnConfigValue(result, GetResponseParam("user_code"));
  if (setting->NameIs("TokenInfoURL")) return text(TokenInfoURL);
  if (setting->NameIs("ValidateToken")) {
    const int rc = ValidateToken();
    if (query) ReturnConfigValue(result, "");
    return rc;
  }
  if (setting->NameIs("TokenInfoFieldCount")) return query ? ReturnConfigValue(result, TokenInfoFieldName.Count()) : kOk;
  if (setting->NameIs("TokenInfoFieldName") || setting->NameIs("TokenInfoFieldValue")) {
    const PackedStringList& list = setting->NameIs("TokenInfoFieldName") ? TokenInfoFieldName : TokenInfoFieldValue;
    const int i = setting->index;
    return readOnly(i >= 0 && i < list.Count() ? list.GetItem(i) : "");
  }
  if (setting->NameIs("JWTCertStoreType")) return number(JWTCertStoreType);
  if (setting->NameIs("JWTCertStore")) return text(JWTCertStore);
  if (setting->NameIs("JWTCertStorePassword")) return text(JWTCertStorePassword);
  if (setting->NameIs("JWTCertSubject")) return text(JWTCertSubject);
  if (setting->NameIs("JWTIssuer")) return text(JWTIssuer);
  if (setting->NameIs("JWTAudience")) return text(JWTAudience);
  if (setting->NameIs("JWTSubject")) return text(JWTSubject);
  if (setting->NameIs("JWTSignatureAlgorithm")) {
    return query ? ReturnConfigValue(result, GetJwtSignatureAlgorithm()) : SetJwtSignatureAlgorithm(v);
  }
  if (setting->NameIs("JWTValidityTime")) return number(JWTValidityTime);
  if (setting->NameIs("JWTJSONKey")) return query ? ReturnConfigValue(result, JWTJSONKey.CStr()) : SetJwtJsonKey(v);
  if (setting->NameIs("JWTServiceProvider")) return number(JWTServiceProvider);
  if (setting->NameIs("JWTPayload")) return readOnly(JWTPayload.CStr());
  bool handled = false;
  const int navigation = ConfigJwtNavigation(setting, result, handled);
  if (handled) return navigation;
  if (setting->NameIs("FormVarCount")) {
    if (query) return ReturnConfigValue(result, FormVarNames.Count());
    const int32_t n = setting->GetIntValue();
    if (n < 0) return kOk;
    return FormVarNames.Resize(n) == kOk && FormVarValues.Resize(n) == kOk ? kOk : kOutOfMemory;
  }
  if (setting->NameIs("FormVarName")) return ConfigFormVar(setting, result, FormVarNames);
  if (setting->NameIs("FormVarValue")) return ConfigFormVar(setting, result, FormVarValues);
  if (setting->NameIs("Office365Resource")) {
    return query ? ReturnConfigValue(result, GetOffice365Resource()) : SetOffice365Resource(v);
  }
  if (setting->NameIs("Office365ServiceCapability")) return text(Office365ServiceCapability);
  if (setting->NameIs("Office365ServiceAPIVersion")) return text(Office365ServiceAPIVersion);
  if (setting->NameIs("Office365ServiceEndpoint")) return readOnly(Office365ServiceEndpoint.CStr());
  if (setting->NameIs("Office365DiscoveryURL")) return text(Office365DiscoveryURL);
  if (setting->NameIs("Office365DiscoveryResource")) return text(Office365DiscoveryResource);
  if (setting->NameIs("AdminConsentURL")) return text(AdminConsentURL);
  if (setting->NameIs("IncludeEmptyRedirectURI")) return flag(IncludeEmptyRedirectURI);
  if (setting->NameIs("AccessTokenExp") && query) return ReturnConfigValue(result, AccessTokenExp);
  if (setting->NameIs("AuthMethod")) return number(AuthMethod);
  if (setting->NameIs("CodeChallengeMethod") || setting->NameIs("PKCEChallengeEncoding")) {
    return number(CodeChallengeMethod);
  }
  if (setting->NameIs("DeviceGrantType")) return text(DeviceGrantType);
  if (setting->NameIs("EncodeBearerToken")) return flag(EncodeBearerToken);
  if (setting->NameIs("Microsoft365AdminConsentTenant") && query) {
    return ReturnConfigValue(result, Microsoft365AdminConsentTenant.CStr());
  }
  if (setting->NameIs("Microsoft365AdminConsentError") && query) {
    return ReturnConfigValue(result, Microsoft365AdminConsentError.CStr());
  }
  if (setting->NameIs("Microsoft365AdminConsentErrorDesc") && query) {
    return ReturnConfigValue(result, Microsoft365AdminConsentErrorDesc.CStr());
  }
  if (setting->NameIs("ResponseSuccessHeading")) return pageText(ResponseSuccessHeading, true, false);
  if (setting->NameIs("ResponseSuccessMessage")) return pageText(ResponseSuccessMessage, true, false);
  if (setting->NameIs("ResponseFailureHeading")) return pageText(ResponseFailureHeading, false, true);
  if (setting->NameIs("ResponseFailureMessage")) return pageText(ResponseFailureMessage, false, true);
  if (setting->NameIs("ResponseHelpURL")) return pageText(ResponseHelpURL, true, true);
  if (setting->NameIs("ResponseLicenseURL")) return pageText(ResponseLicenseURL, true, true);
  if (setting->NameIs("ResponseCompanyURL")) return pageText(ResponseCompanyURL, true, true);
  if (setting->NameIs("ResponseProductURL")) return pageText(ResponseProductURL, true, true);
  if (setting->NameIs("ResponseProductImage")) return pageText(ResponseProductImage, true, true);
  if (setting->NameIs("ResponseCompanyImage")) return pageText(ResponseCompanyImage, true, true);
  if (setting->NameIs("Username") || setting->NameIs("PasswordGrantUsername")) return text(Username);
  if (setting->NameIs("PasswordGrantPassword")) return text(OwnerPassword);
  if (setting->NameIs("IncludeClientCredsInBody")) return flag(IncludeClientCredsInBody);
  if (setting->NameIs("PKCEVerifier")) return text(PKCEVerifier);
  if (setting->NameIs("ResponseMode")) return text(ResponseMode);
  return HttpClientEngine::Config(setting, result);
}

// ---- Log masking -------------------------------------------------------------------------

int OAuthClientEngine::MaskFormField(ByteString& line, const char* name) {
  // Every field of that name: a body can repeat a field, and a value masked
  // only once would still stand in the log.
  ByteString key;
  if (key.Assign(name) != kOk || key.AppendChar('=') != kOk) return kOutOfMemory;
  int from = 0;
  while (from < line.Length()) {
    const char* text = line.CStr();
    const char* found = std::strstr(text + from, key.CStr());
    if (found == nullptr) break;
    const int start = static_cast<int>(found - text) + key.Length();
    int end = start;
    while (end < line.Length() && !EndsFormValue(text[end])) ++end;
    // A separator that is the line's last byte belongs to the value.
    if (end == line.Length() - 1) end = line.Length();
    if (end == start) {
      from = start;
      continue;
    }
    ByteString value;
    if (value.Assign(text + start, end - start) != kOk) return kOutOfMemory;
    const int rc = ReplaceAll(line, value.CStr(), value.Length(), "******");
    if (rc != kOk) return rc;
    from = start + 6;
  }
  return kOk;
}

int OAuthClientEngine::MaskJsonField(ByteString& line, const char* name) {
  ByteString key;
  if (key.AppendChar('"') != kOk || key.AppendBytes(name, static_cast<int>(std::strlen(name))) != kOk ||
      key.AppendBytes("\":", 2) != kOk) {
    return kOutOfMemory;
  }
  int from = 0;
  while (from < line.Length()) {
    const char* text = line.CStr();
    const char* found = std::strstr(text + from, key.CStr());
    if (found == nullptr) break;
    const char* open = std::strchr(found + key.Length(), '"');
    if (open == nullptr) break;
    const char* close = std::strchr(open + 1, '"');
    if (close == nullptr) break;
    const int next = static_cast<int>(open - text);
    if (close == open + 1) {
      from = next + 2;
      continue;
    }
    ByteString value;
    if (value.Assign(open, static_cast<int>(close - open) + 1) != kOk) return kOutOfMemory;
    const int rc = ReplaceAll(line, value.CStr(), value.Length(), "\"******\"");
    if (rc != kOk) return rc;
    from = next + 8;
  }
  return kOk;
}

int OAuthClientEngine::MaskHeaderField(ByteString& line, const char* name) {
  // "Name: scheme value" at a line start: the scheme word stays.
  const int n = static_cast<int>(std::strlen(name));
  int at = 0;
  while (at < line.Length()) {
    const char* text = line.CStr();
    const bool lineStart = at == 0 || text[at - 1] == '\n';
    if (lineStart && at + n < line.Length() && CompareNoCaseN(text + at, name, n) == 0 && text[at + n] == ':') {
      int start = at + n + 1;
      while (start < line.Length() && text[start] == ' ') ++start;
      int end = start;
      while (end < line.Length() && text[end] != '\r' && text[end] != '\n') ++end;
      int word = start;
      while (word < end && text[word] != ' ') ++word;
      const int valueStart = word < end ? word + 1 : start;
      if (valueStart < end) {
        ByteString out;
        if (out.Assign(text, valueStart) != kOk || out.AppendBytes("******", 6) != kOk ||
            out.AppendBytes(text + end, line.Length() - end) != kOk || line.CopyFrom(out) != kOk) {
          return kOutOfMemory;
        }
        end = valueStart + 6;
      }
      at = end;
      continue;
    }
    ++at;
  }
  return kOk;
}

int OAuthClientEngine::MaskLogText(ByteString& line, const char* type) {
  static const char* const kFormFields[] = {"client_secret", "access_token", "id_token",         "refresh_token",
                                            "password",      "code",         "code_verifier",    "assertion",
                                            "client_assertion", "device_code"};
  static const char* const kJsonFields[] = {"access_token", "refresh_token", "id_token", "device_code"};
  if (type == nullptr) return kOk;
  if (std::strcmp(type, "RequestHeaders") == 0 || std::strcmp(type, "RequestBody") == 0 ||
      std::strcmp(type, "Info") == 0) {
    for (const char* name : kFormFields) {
      const int rc = MaskFormField(line, name);
      if (rc != kOk) return rc;
    }
    if (std::strcmp(type, "RequestHeaders") == 0) return MaskHeaderField(line, "Authorization");
    return kOk;
  }
  if (std::strcmp(type, "ResponseBody") == 0) {
    for (const char* name : kJsonFields) {
      const int rc = MaskJsonField(line, name);
      if (rc != kOk) return rc;
    }
  }
  return kOk;
}

int OAuthClientEngine::LogMasked(int level, const char* prefix, const char* text, const char* type) {
  if (LogLevel < level) return kOk;
  if (LogBuffer.Assign(prefix != nullptr ? prefix : "") != kOk ||
      LogBuffer.AppendBytes(text != nullptr ? text : "", text != nullptr ? static_cast<int>(std::strlen(text)) : 0) != kOk) {
    return kOutOfMemory;
  }
  const int rc = MaskLogText(LogBuffer, type);
  if (rc != kOk) return rc;
  return FireLog(level, LogBuffer.CStr(), type != nullptr ? type : "");
}

int OAuthClientEngine::LogInfo(const char* prefix, const char* text, const char* type) {
  return LogMasked(1, prefix, text, type);
}
int OAuthClientEngine::LogVerbose(const char* prefix, const char* text, const char* type) {
  return LogMasked(2, prefix, text, type);
}
int OAuthClientEngine::LogDebug(const char* text, const char* type) { return LogMasked(3, "", text, type); }

}  // namespace velquor
