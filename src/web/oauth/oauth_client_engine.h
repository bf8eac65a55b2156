// OAuthClientEngine: the engine of the OAuth component. An OAuth 2.0 client
// on the HTTP engine that obtains an access token and hands it back as the
// value of an Authorization header. Every request of its own (token, device
// and validation requests, discovery) goes through the HTTP level, so the
// HTTP, proxy, firewall, TLS and cookie settings apply to them.
//
// The files: oauth_client_engine.cpp (the data model, the settings, the
// parameter list, event forwarding and log masking), oauth_jwt.cpp (signed
// assertions, service-account keys, the access token's payload),
// oauth_token_requests.cpp (the token endpoint's requests and answers, the
// component reset).
#pragma once

#include <cstdint>

#include "foundation/frame/component_event.h"
#include "foundation/json/json_parser.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "http/engine/http_client_engine.h"
#include "http/engine/http_component_events.h"
#include "pki/store/certificate_handle.h"
#include "velquor/web/oauth.h"
#include "web/oauth/oauth_redirect_server.h"

namespace velquor {

// The component's events, numbered in the order of their names.
struct OAuthEvents {
  using TextRef = event_arg::TextRef;
  using Text = event_arg::Text;
  VELQUOR_HTTP_COMMON_EVENT(OAUTH, CONNECTED, Connected);
  VELQUOR_HTTP_COMMON_EVENT(OAUTH, CONNECTIONSTATUS, ConnectionStatus);
  VELQUOR_HTTP_COMMON_EVENT(OAUTH, DISCONNECTED, Disconnected);
  VELQUOR_HTTP_COMMON_EVENT(OAUTH, ENDTRANSFER, EndTransfer);
  VELQUOR_HTTP_COMMON_EVENT(OAUTH, ERROR, Error);
  VELQUOR_HTTP_COMMON_EVENT(OAUTH, HEADER, Header);
  static constexpr Event<TextRef, TextRef> kLaunchBrowser{VELQUOR_EVENT(OAUTH, LAUNCHBROWSER, "LaunchBrowser")};
  VELQUOR_HTTP_COMMON_EVENT(OAUTH, LOG, Log);
  VELQUOR_HTTP_COMMON_EVENT(OAUTH, REDIRECT, Redirect);
  static constexpr Event<Text, Text, TextRef, TextRef> kReturnURL{VELQUOR_EVENT(OAUTH, RETURNURL, "ReturnURL")};
  VELQUOR_HTTP_COMMON_EVENT(OAUTH, SETCOOKIE, SetCookie);
  VELQUOR_HTTP_COMMON_EVENT(OAUTH, SSLSERVERAUTHENTICATION, SSLServerAuthentication);
  VELQUOR_HTTP_COMMON_EVENT(OAUTH, SSLSTATUS, SSLStatus);
  VELQUOR_HTTP_COMMON_EVENT(OAUTH, STARTTRANSFER, StartTransfer);
  VELQUOR_HTTP_COMMON_EVENT(OAUTH, STATUS, Status);
  VELQUOR_HTTP_COMMON_EVENT(OAUTH, TRANSFER, Transfer);
  static constexpr EventInfo kAll[] = {
      kConnected.Info(),    kConnectionStatus.Info(), kDisconnected.Info(), kEndTransfer.Info(),
      kError.Info(),        kHeader.Info(),           kLaunchBrowser.Info(), kLog.Info(),
      kRedirect.Info(),     kReturnURL.Info(),        kSetCookie.Info(),    kSSLServerAuthentication.Info(),
      kSSLStatus.Info(),    kStartTransfer.Info(),    kStatus.Info(),       kTransfer.Info()};
};

// Result codes of the OAuth level.
namespace oauth_codes {
constexpr int kNoToken = VELQUOR_OAUTH_ERR_NO_TOKEN;                 // 801
constexpr int kNoAuthUrl = VELQUOR_OAUTH_ERR_NO_AUTH_URL;            // 802
constexpr int kNoClientId = VELQUOR_OAUTH_ERR_NO_CLIENT_ID;          // 803
constexpr int kWrongTokenType = VELQUOR_OAUTH_ERR_TOKEN_TYPE;        // 806
constexpr int kNoCode = VELQUOR_OAUTH_ERR_NO_CODE;                   // 809
constexpr int kNoTokenUrl = VELQUOR_OAUTH_ERR_NO_TOKEN_URL;          // 810
constexpr int kServerError = VELQUOR_OAUTH_ERR_SERVER;               // 811
constexpr int kDiscovery = VELQUOR_OAUTH_ERR_DISCOVERY;              // 812
constexpr int kTimeout = 301;
constexpr int kBadAlgorithm = VELQUOR_OAUTH_ERR_JWT_ALGORITHM;       // 814
constexpr int kSigningFailed = VELQUOR_OAUTH_ERR_JWT_SIGNING;        // 815
constexpr int kNoRsaKey = VELQUOR_OAUTH_ERR_JWT_KEY;                 // 202
constexpr int kParamIndex = VELQUOR_OAUTH_ERR_PARAM_INDEX_ENGINE;    // 169
constexpr int kIndexRequired = VELQUOR_OAUTH_ERR_INDEX;              // 432
// The text of a parameter index outside the list, from the engine (169) and
// from the component's ParamName and ParamValue (432).
inline constexpr char kParamIndexText[] = "Invalid param index (out of range).";
}  // namespace oauth_codes

// The grant types and client profiles.
enum OAuthGrantType : int32_t {
  kGrantAuthorizationCode = 0,
  kGrantImplicit = 1,
  kGrantPassword = 2,
  kGrantClientCredentials = 3,
  kGrantAdminConsent = 4,
};
enum OAuthClientProfile : int32_t {
  kProfileApplication = 0,
  kProfileWebServer = 1,
  kProfileDevice = 2,
  kProfileBrowser = 3,
  kProfileJwt = 4,
};

// The form encoding of the token requests: letters, digits and * - . _ ~
// stay, every other byte becomes %XX (upper-case hex). 0 or 200.
int AppendFormEncoded(ByteString& out, const char* value);

class OAuthClientEngine : public HttpEventRaisers<HttpClientEngine, OAuthEvents> {
 public:
  OAuthClientEngine();
  OAuthClientEngine(const OAuthClientEngine&) = delete;
  OAuthClientEngine& operator=(const OAuthClientEngine&) = delete;

  // The HTTP level's reset, the parsers, then every default of the OAuth
  // level. false when a base level fails.
  bool Reset();
  // The component's Reset: tokens, codes and request state cleared, the
  // client settings kept. 0 or 200.
  int ResetComponent() override;
  // The OAuth settings; other names go on to the HTTP level.
  int Config(ConfigSetting* setting, const char*& result) override;
  int Interrupt() override;
  // A wait step of the engine's own requests also serves the redirect
  // server, which keeps answering the browser while a token request runs.
  int Wait(int millis, void* target) override;
  // Socket routing: the engine's own socket is the HTTP connection; every
  // other socket is the redirect server's (its listening socket or a
  // browser connection). Method 2002 of the component lands here.
  int HandleSocketMessage(int messageId, unsigned long socket, long event) override;
  int ProcessSocketEvents(long socket) override;
  // Run-loop mode for the engine and its redirect server together.
  int SetProcessIdleEvents(bool on) override;
  // Log lines, masked before they go on.
  int LogInfo(const char* prefix, const char* text, const char* type) override;
  int LogVerbose(const char* prefix, const char* text, const char* type) override;
  int LogDebug(const char* text, const char* type) override;

  // ---- Property setters ------------------------------------------------------------
  int SetAccessToken(const char* v) { return Store(AccessToken, v); }
  int SetAuthorizationCode(const char* v) { return Store(AuthorizationCode, v); }
  int SetAuthorizationScope(const char* v) { return Store(AuthorizationScope, v); }
  int SetClientId(const char* v) { return Store(ClientId, v); }
  int SetClientSecret(const char* v) { return Store(ClientSecret, v); }
  int SetRefreshToken(const char* v) { return Store(RefreshToken, v); }
  int SetServerAuthURL(const char* v) { return Store(ServerAuthURL, v); }
  int SetServerTokenURL(const char* v) { return Store(ServerTokenURL, v); }
  int SetReturnURL(const char* v) {
    returnUrlIsDerived = false;
    return Store(ReturnURL, v);
  }
  int SetPkceVerifier(const char* v) { return Store(PKCEVerifier, v); }
  int SetGrantType(int32_t v) {
    GrantType = v >= 0 && v <= kGrantAdminConsent ? v : 0;
    return 0;
  }

  // ---- The parameter list ----------------------------------------------------------
  int ParamCount() const { return ParamNames.Count(); }
  // Empties the last error text; 0, or 169 for an index outside the list.
  int CheckParamIndex(int i);
  const char* GetParamName(int i);
  const char* GetParamValue(int i);
  int IsRequestParam(int i) const;
  int SetParamName(int i, const char* name);
  int SetParamValue(int i, const char* value);
  // Resizes the list; new entries are request parameters. A negative n
  // changes nothing. 0, 169 or 200.
  int SetParamCount(int n);
  // The first index with that origin (-1: either) whose name matches
  // (ASCII case ignored), or -1.
  int FindParam(const char* name, int origin) const;
  const char* GetResponseParam(const char* name) const;
  // Appends a request parameter unless one of that name exists or the
  // value is empty. 0 or 200.
  int AddRequestParam(const char* name, const char* value);
  // Replaces a request parameter's value, or appends one. 0 or 200.
  int AddParam(const char* name, const char* value);
  // The value of the first parameter of either origin with that name; "".
  const char* GetParam(const char* name) const;

  // ---- Form variables --------------------------------------------------------------
  int HasGrantTypeFormVar() const;
  const char* GetOffice365Resource() const;
  int SetOffice365Resource(const char* value);

  // ---- Token requests (oauth_token_requests.cpp) ---------------------------------
  int RequestToken(int refresh);
  int RequestPasswordToken();
  int RequestClientCredentialsToken();
  int RequestTokenWithSuppliedCode();
  // Posts a form body and reads the JSON answer into the engine. 0, 811,
  // the HTTP level's code, or 200.
  int PostTokenRequest(const char* url, const char* body, int reportServerError);
  const char* GetResponseJsonValue(const char* path);
  // TransferredData as a token endpoint's answer: its members become the
  // response parameters and fill the token fields. 0, 811 for a body that is
  // no JSON object, an access_token that is no string (or holds a NUL) and
  // an expires_in that is no count of seconds up to 2^31 - 1, the payload
  // decoder's code or 200. Nothing is stored from a refused answer.
  int ReadTokenResponse();
  // TransferredData, trimmed, into ResponseParser. 0, or 811 "Unexpected
  // response: " and the body when it is no JSON object.
  int ParseResponseBody();

  // ---- Authorization (oauth_authorization.cpp) ----------------------------------
  // Runs the missing grant; result points to AuthorizationValue. 0, 801,
  // 806 or the grant's code.
  int GetAuthorization(const char*& result);
  // url = the authorization URL (for the device profile the verification
  // URL of a device request). 0, 802, 803, the device request's code or 200.
  virtual int GetAuthorizationURL(ByteString& url);
  // A fresh PKCEVerifier; challenge = what "code_challenge" carries. 0 or 200.
  int MakePkceChallenge(ByteString& challenge);
  int RunCodeFlow();
  int RunJwtBearerProfile();
  int RunAdminConsentFlow();
  // The browser step of the interactive grants: the redirect server ready,
  // LaunchBrowser, the browser command, the wait for the redirect. 0, 1, 301,
  // 809, 812, the command's status, or the server's code.
  int RunBrowserFlow(bool implicitGrant, bool forceLocalServer);
  // LaunchBrowser; the host may replace both texts. 0 or 200.
  virtual int FireLaunchBrowser(ByteString& url, ByteString& command);
  int ValidateToken();
  int DiscoverOffice365Service();
  // ---- The device flow (oauth_device_flow.cpp) -------------------------------------
  int RequestDeviceAuthorization();
  int RequestTokenWithDeviceCode();
  int PollDeviceToken();
  // ---- The redirect server (oauth_redirect_server.cpp) -----------------------------
  // Listens on loopback and sets ReturnURL. 0 or the server's code.
  int StartWebServer();
  int StopWebServer();
  bool WebServerListening() const;
  bool WebServerSslEnabled() const;
  // ReturnURL = scheme://WebServerHost:port. 0 or 200.
  int BuildReturnUrl();
  // One browser request: its fields into the parameter list and the engine,
  // ReturnURL raised, the page sent. 0 or the send's code.
  int HandleRedirectRequest(int id, const char* path, const char* body);
  int ReplyFragmentResolver(int id);
  // ---- Result pages (oauth_result_pages.cpp) ----------------------------------------
  int BuildResultPage(const char* heading, const char* message, ByteString& out);
  // An image as markup: a link's img, an SVG file's text, another file as a
  // PNG data address; "" for a file that does not exist. 0 or the file's code.
  int BuildImageMarkup(const char* source, ByteString& out);

  // ---- JWT (oauth_jwt.cpp) ----------------------------------------------------------
  // out = the signed token. 0, 814, 202, 815, the store's code or 200.
  int BuildJwtAssertion(ByteString& out);
  // Appends the RS256 signature of input. 0 or a code with its text.
  int SignJwt(const char* input, ByteString& out);
  int LoadJwtCertificate(CertificateHandle& handle);
  int SetJwtSignatureAlgorithm(const char* text);
  const char* GetJwtSignatureAlgorithm() const;
  // Reads a service-account key (a file path or JSON text). 0 or the JSON
  // parser's code.
  int SetJwtJsonKey(const char* value);
  // JWTPayload and its parser from the access token when it is a JWT. 0 or
  // the parser's code.
  int DecodeAccessTokenPayload();

  // ---- Log masking -------------------------------------------------------------------
  // Masks the secrets of a log line of the given type in place. 0 or 200.
  static int MaskLogText(ByteString& line, const char* type);
  static int MaskFormField(ByteString& line, const char* name);
  static int MaskJsonField(ByteString& line, const char* name);
  static int MaskHeaderField(ByteString& line, const char* name);

  // ---- Fields (defaults are Reset's) ---------------------------------------------
  ByteString AccessToken;
  int32_t AccessTokenExp = 1000;
  ByteString AuthorizationCode;
  ByteString AuthorizationScope;
  ByteString ClientId;
  ByteString ClientSecret;
  int32_t ClientProfile = 0;
  int32_t GrantType = 0;
  ByteString RefreshToken;
  ByteString ReturnURL;
  // ReturnURL was made from the local redirect server's address, not set by
  // the host: a later flow makes it again from the server it starts.
  bool returnUrlIsDerived = false;
  ByteString ServerAuthURL;
  ByteString ServerTokenURL;
  ByteString AuthorizationURL;
  int32_t AuthorizationUrlIsDerived = 1;
  ByteString Username;
  // The resource owner's password of the password grant ("PasswordGrantPassword").
  ByteString OwnerPassword;
  int32_t AuthorizationTokenType = 0;
  int32_t EncodeBearerToken = 1;
  int32_t IncludeEmptyRedirectURI = 1;
  int32_t IncludeClientCredsInBody = 0;
  int32_t AuthMethod = 0;
  int32_t CodeChallengeMethod = 0;
  ByteString PKCEVerifier;
  ByteString ResponseMode;
  ByteString DeviceGrantType;
  int32_t PollingInterval = 5;
  int32_t BrowserResponseTimeout = 0;
  int64_t browserDeadline = 0;
  int32_t Interrupted = 0;
  ByteString AuthorizationValue;
  ByteString AuthorizationUrlText;
  ByteString PkceChallenge;
  // The state the redirect must carry back.
  ByteString ExpectedState;
  // The request parameters the last authorization URL added itself.
  PackedStringList EngineParamNames;

  PackedStringList ParamNames;
  PackedStringList ParamValues;
  ByteString ParamOrigins;

  ByteString WebServerHost;
  int32_t ReUseWebServer = 1;
  ByteString SuccessResponsePage;
  ByteString FailureResponsePage;
  ByteString ResponseSuccessHeading;
  ByteString ResponseSuccessMessage;
  ByteString ResponseFailureHeading;
  ByteString ResponseFailureMessage;
  ByteString ResponseHelpURL;
  ByteString ResponseLicenseURL;
  ByteString ResponseProductURL;
  ByteString ResponseCompanyURL;
  ByteString ResponseProductImage;
  ByteString ResponseCompanyImage;

  ByteString TokenInfoURL;
  PackedStringList TokenInfoFieldName;
  PackedStringList TokenInfoFieldValue;

  int32_t JWTCertStoreType = 0;
  ByteString JWTCertStore;
  ByteString JWTCertStorePassword;
  ByteString JWTCertSubject;
  ByteString JWTIssuer;
  ByteString JWTAudience;
  ByteString JWTSubject;
  ByteString JwtSignatureAlgorithm;
  ByteString JWTJSONKey;
  ByteString JWTPayload;
  int32_t JWTValidityTime = 3600;
  int32_t JWTServiceProvider = 0;
  ByteString JwtAssertion;

  PackedStringList FormVarNames;
  PackedStringList FormVarValues;

  ByteString Office365ServiceCapability;
  ByteString Office365ServiceAPIVersion;
  ByteString Office365ServiceEndpoint;
  // The public endpoints of the Office 365 discovery and the administrator
  // consent, settings so that a host (or a test) can point them elsewhere.
  ByteString Office365DiscoveryURL;
  ByteString Office365DiscoveryResource;
  ByteString AdminConsentURL;
  ByteString Microsoft365AdminConsentTenant;
  ByteString Microsoft365AdminConsentError;
  ByteString Microsoft365AdminConsentErrorDesc;

  OAuthRedirectWebServer RedirectServer{this};
  ByteString RedirectError;
  ByteString RedirectErrorDescription;

  JsonParser ResponseParser;
  JsonParser JwtPayloadParser;
  ByteString LogBuffer;

  // The clock of "iat" (seconds since 1970); tests set a fixed one.
  int64_t (*clock)() = nullptr;

 protected:
  static int Store(ByteString& field, const char* v) { return field.Assign(v != nullptr ? v : "") == 0 ? 0 : 200; }
  // The JWT store, claims and algorithm settings and the last assertion and
  // payload back to their defaults (the key file and provider stay).
  void ClearJwtSettings();
  // Rebuilds the result pages on their next use.
  void DropPages(bool success, bool failure);
  // A masked log line passed on at level.
  int LogMasked(int level, const char* prefix, const char* text, const char* type);
  // Appends "&" unless out is empty, then name "=" and the encoded value.
  static int AppendPair(ByteString& out, const char* name, const char* value);
  // Appends every form variable as "&name=value".
  int AppendFormVars(ByteString& out) const;
  // The Office 365 resource of a discovery request, when both settings ask
  // for one.
  int ApplyOffice365Resource();
  // The HTTP user and password emptied after a request with credentials.
  void ClearHttpCredentials();
  // The client's Basic login: ClientId and ClientSecret form-encoded (RFC
  // 6749 section 2.3.1), so that a ":" in the id is not taken as the end of
  // it. 0 or 200.
  int SetBasicClientLogin();
  // The client's authentication of a token request by AuthMethod: 1 the
  // Basic login, else client_id (and client_secret when set) in body.
  // basic is set for the Basic login. 0 or 200.
  int AuthenticateClient(ByteString& body, bool& basic);
  // The text of an RFC 6749 section 5.2 error answer: "Error: " and the
  // error, then ", description: " and its description when there is one,
  // after prefix (with a space) when prefix is not empty. 0 or 200.
  int SetTokenErrorText(const char* prefix, const char* error);
  // The token fields from one member of a token answer, checked before
  // anything is stored (check) or stored (!check). 0, 811 or the payload
  // decoder's code.
  int ApplyTokenMember(const JsonNode& member, bool check);
  int64_t NowSeconds() const;
  // The navigation settings over JwtPayloadParser.
  int ConfigJwtNavigation(ConfigSetting* setting, const char*& result, bool& handled);
  int DropEngineParams();
  int AddEngineParam(const char* name, const char* value);
  int AddStateParam();
  // Appends every request parameter as "name=value&", then drops the last
  // byte. 0 or 200.
  int AppendRequestQuery(ByteString& out);
  // got: the GET's code. 0 with the body in ResponseParser, 811, or the
  // GET's code when it failed without a body.
  int ReadJsonAnswer(int got, ByteString& getError);
  // Wait steps of 10 ms for that many seconds; an interrupt ends them. 0 or 1.
  int WaitSeconds(int seconds);
  int ConfigFormVar(ConfigSetting* setting, const char*& result, PackedStringList& list);
};

}  // namespace velquor
