/* VelquorOAuth from an Objective-C host: its member numbers and the shared
 * blocks' numbers in the five web classes, which members have setters, the
 * param and cookie groups with their index errors, the certificate groups
 * (text and data forms, embedded NULs, the private key as PEM, the redirect
 * server over TLS), and, against the mock authorization server that the
 * host starts on 127.0.0.1, the code grant with PKCE through a browser
 * stand-in: the browser's URL and command by reference (an empty command
 * opens nothing, a changed URL is the one opened, no handler leaves the
 * component's own command), the redirect server's page written back even
 * when the handler throws, the other events, a refused grant, and the sink's
 * answer to the reserved id. Exits nonzero on failure. */
#import "VelquorOAuth.h"

#include <stdlib.h>

#include "velquor/web/odata.h"
#include "velquor/web/webdav.h"

#include "expected_blocks.h"
#include "objc_check.h"
#include "request_recorder.h"
#include "selector_checks.h"

int OAuthPeerStart(void);
const char* OAuthPeerWhy(void);
const char* OAuthPeerFile(const char* name);
const char* OAuthPeerRead(const char* name);
void OAuthPeerForget(const char* name);
const char* OAuthPeerLastTarget(const char* prefix);
const char* OAuthPeerLastBody(const char* prefix);
int OAuthPeerCertificateDer(const char** bytes);
int OAuthPeerIsFolderKey(const char* pem);
void OAuthPeerStop(void);

static NSString* Str(const char* text) { return [NSString stringWithUTF8String:text]; }
static BOOL Contains(NSString* text, NSString* part) {
  return text != nil && [text rangeOfString:part].location != NSNotFound;
}

/* ---- numbers ------------------------------------------------------------------------------ */

static void MemberNumbers(void) {
  static const ExpectedMember properties[] = {
      {"accessToken", 1, VELQUOR_OAUTH_PROP_ACCESSTOKEN},
      {"accessTokenExp", 2, VELQUOR_OAUTH_PROP_ACCESSTOKENEXP},
      {"authorizationCode", 3, VELQUOR_OAUTH_PROP_AUTHORIZATIONCODE},
      {"authorizationScope", 4, VELQUOR_OAUTH_PROP_AUTHORIZATIONSCOPE},
      {"clientId", 5, VELQUOR_OAUTH_PROP_CLIENTID},
      {"clientProfile", 6, VELQUOR_OAUTH_PROP_CLIENTPROFILE},
      {"clientSecret", 7, VELQUOR_OAUTH_PROP_CLIENTSECRET},
      {"connected", 8, VELQUOR_OAUTH_PROP_CONNECTED},
      EXPECTED_COOKIE_BLOCK(OAUTH, 9)
      EXPECTED_FIREWALL_BLOCK(OAUTH, 16)
      {"followRedirects", 22, VELQUOR_OAUTH_PROP_FOLLOWREDIRECTS},
      {"grantType", 23, VELQUOR_OAUTH_PROP_GRANTTYPE},
      {"idle", 24, VELQUOR_OAUTH_PROP_IDLE},
      {"localHost", 25, VELQUOR_OAUTH_PROP_LOCALHOST},
      {"otherHeaders", 26, VELQUOR_OAUTH_PROP_OTHERHEADERS},
      {"paramCount", 27, VELQUOR_OAUTH_PROP_PARAMCOUNT},
      {"paramName", 28, VELQUOR_OAUTH_PROP_PARAMNAME},
      {"paramValue", 29, VELQUOR_OAUTH_PROP_PARAMVALUE},
      EXPECTED_PROXY_BLOCK(OAUTH, 30)
      {"refreshToken", 37, VELQUOR_OAUTH_PROP_REFRESHTOKEN},
      {"returnURL", 38, VELQUOR_OAUTH_PROP_RETURNURL},
      {"serverAuthURL", 39, VELQUOR_OAUTH_PROP_SERVERAUTHURL},
      {"serverTokenURL", 40, VELQUOR_OAUTH_PROP_SERVERTOKENURL},
      EXPECTED_CERT_BLOCK(OAUTH, SSLAcceptServerCert, SSLACCEPTSERVERCERT, 41)
      EXPECTED_CERT_BLOCK(OAUTH, SSLCert, SSLCERT, 68)
      {"SSLProvider", 95, VELQUOR_OAUTH_PROP_SSLPROVIDER},
      EXPECTED_CERT_BLOCK(OAUTH, SSLServerCert, SSLSERVERCERT, 96)
      {"timeout", 123, VELQUOR_OAUTH_PROP_TIMEOUT},
      {"transferredData", 124, VELQUOR_OAUTH_PROP_TRANSFERREDDATA},
      {"transferredHeaders", 125, VELQUOR_OAUTH_PROP_TRANSFERREDHEADERS},
      {"usePKCE", 126, VELQUOR_OAUTH_PROP_USEPKCE},
      {"webServerPort", 127, VELQUOR_OAUTH_PROP_WEBSERVERPORT},
      EXPECTED_CERT_BLOCK(OAUTH, webServerSSLCert, WEBSERVERSSLCERT, 128)
      {"webServerSSLEnabled", 155, VELQUOR_OAUTH_PROP_WEBSERVERSSLENABLED},
  };
  static const ExpectedMember methods[] = {
      {"addCookie", 2, VELQUOR_OAUTH_METHOD_ADDCOOKIE},
      {"addParam", 3, VELQUOR_OAUTH_METHOD_ADDPARAM},
      {"config", 4, VELQUOR_OAUTH_METHOD_CONFIG},
      {"doEvents", 5, VELQUOR_OAUTH_METHOD_DOEVENTS},
      {"getAuthorization", 6, VELQUOR_OAUTH_METHOD_GETAUTHORIZATION},
      {"getAuthorizationURL", 7, VELQUOR_OAUTH_METHOD_GETAUTHORIZATIONURL},
      {"getParam", 8, VELQUOR_OAUTH_METHOD_GETPARAM},
      {"interrupt", 9, VELQUOR_OAUTH_METHOD_INTERRUPT},
      {"reset", 10, VELQUOR_OAUTH_METHOD_RESET},
      {"startWebServer", 11, VELQUOR_OAUTH_METHOD_STARTWEBSERVER},
      {"stopWebServer", 12, VELQUOR_OAUTH_METHOD_STOPWEBSERVER},
  };
  static const ExpectedMember events[] = {
      {"Connected", 1, VELQUOR_OAUTH_EVENT_CONNECTED},
      {"ConnectionStatus", 2, VELQUOR_OAUTH_EVENT_CONNECTIONSTATUS},
      {"Disconnected", 3, VELQUOR_OAUTH_EVENT_DISCONNECTED},
      {"EndTransfer", 4, VELQUOR_OAUTH_EVENT_ENDTRANSFER},
      {"Error", 5, VELQUOR_OAUTH_EVENT_ERROR},
      {"Header", 6, VELQUOR_OAUTH_EVENT_HEADER},
      {"LaunchBrowser", 7, VELQUOR_OAUTH_EVENT_LAUNCHBROWSER},
      {"Log", 8, VELQUOR_OAUTH_EVENT_LOG},
      {"Redirect", 9, VELQUOR_OAUTH_EVENT_REDIRECT},
      {"ReturnURL", 10, VELQUOR_OAUTH_EVENT_RETURNURL},
      {"SetCookie", 11, VELQUOR_OAUTH_EVENT_SETCOOKIE},
      {"SSLServerAuthentication", 12, VELQUOR_OAUTH_EVENT_SSLSERVERAUTHENTICATION},
      {"SSLStatus", 13, VELQUOR_OAUTH_EVENT_SSLSTATUS},
      {"StartTransfer", 14, VELQUOR_OAUTH_EVENT_STARTTRANSFER},
      {"Status", 15, VELQUOR_OAUTH_EVENT_STATUS},
      {"Transfer", 16, VELQUOR_OAUTH_EVENT_TRANSFER},
  };
  CHECK_MEMBER_NUMBERS("VelquorOAuth properties", VELQUOR_OAUTH_PROPERTIES, MEMBER_PROPERTY_ROW, properties);
  CHECK_MEMBER_NUMBERS("VelquorOAuth methods", VELQUOR_OAUTH_METHODS, MEMBER_METHOD_ROW, methods);
  CHECK_MEMBER_NUMBERS("VelquorOAuth events", VELQUOR_OAUTH_EVENTS, MEMBER_EVENT_ROW, events);
}

/* The first property number of each shared block in the five web classes,
 * with SSLProvider after SSLCert; -1 where a class has no such block. The
 * components that exist give their C numbers beside. */
typedef struct BlockBases {
  const char* name;
  int cookie, firewall, proxy, acceptCert, cert, provider, serverCert, webServerCert;
} BlockBases;

static void SharedBlockBases(void) {
  static const BlockBases documented[] = {
      {"OAuth", 9, 16, 30, 41, 68, 95, 96, 128},
      {"OData", 29, 56, 71, 136, 163, 190, 191, -1},
      {"WebDAV", 5, 13, 43, 59, 86, 113, 114, -1},
      {"CalDAV", 28, 45, 71, 96, 123, 150, 151, -1},
      {"CardDAV", 23, 39, 71, 83, 110, 137, 138, -1},
  };
  static const BlockBases c[] = {
      {"OAuth", VELQUOR_OAUTH_PROP_COOKIECOUNT, VELQUOR_OAUTH_PROP_FIREWALLAUTODETECT,
       VELQUOR_OAUTH_PROP_PROXYAUTHSCHEME, VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE,
       VELQUOR_OAUTH_PROP_SSLCERTEFFECTIVEDATE, VELQUOR_OAUTH_PROP_SSLPROVIDER,
       VELQUOR_OAUTH_PROP_SSLSERVERCERTEFFECTIVEDATE, VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTEFFECTIVEDATE},
      {"OData", VELQUOR_ODATA_PROP_COOKIECOUNT, VELQUOR_ODATA_PROP_FIREWALLAUTODETECT,
       VELQUOR_ODATA_PROP_PROXYAUTHSCHEME, VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE,
       VELQUOR_ODATA_PROP_SSLCERTEFFECTIVEDATE, VELQUOR_ODATA_PROP_SSLPROVIDER,
       VELQUOR_ODATA_PROP_SSLSERVERCERTEFFECTIVEDATE, -1},
      {"WebDAV", VELQUOR_WEBDAV_PROP_COOKIECOUNT, VELQUOR_WEBDAV_PROP_FIREWALLAUTODETECT,
       VELQUOR_WEBDAV_PROP_PROXYAUTHSCHEME, VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE,
       VELQUOR_WEBDAV_PROP_SSLCERTEFFECTIVEDATE, VELQUOR_WEBDAV_PROP_SSLPROVIDER,
       VELQUOR_WEBDAV_PROP_SSLSERVERCERTEFFECTIVEDATE, -1},
  };
  for (int i = 0; i < MEMBER_COUNT(documented); ++i) {
    const BlockBases* d = &documented[i];
    // The blocks follow each other in the order of their names, each whole,
    // and SSLProvider stands between SSLCert and SSLServerCert.
    CHECK(d->cookie + 7 <= d->firewall && d->firewall + 6 <= d->proxy && d->proxy + 7 <= d->acceptCert);
    CHECK(d->acceptCert + 27 == d->cert && d->cert + 27 == d->provider && d->provider + 1 == d->serverCert);
    CHECK(d->webServerCert < 0 || d->serverCert + 27 <= d->webServerCert);
    if (i < MEMBER_COUNT(c)) {
      CHECK(memcmp(&d->cookie, &c[i].cookie, sizeof(int) * 8) == 0);
      if (memcmp(&d->cookie, &c[i].cookie, sizeof(int) * 8) != 0) fprintf(stderr, "  in %s\n", d->name);
    }
  }
}

/* ---- frame, setters and groups, without a server --------------------------------------- */

static void Setters(void) {
  VelquorOAuth* o = [VelquorOAuth oauth];
  // Every certificate role: getters by the prefix, setters with it
  // capitalised, and none at all for the server's certificate.
  struct Role {
    NSString* getter;
    NSString* setter;
    BOOL writable;
  } roles[] = {{@"SSLAcceptServerCert", @"setSSLAcceptServerCert", YES},
               {@"SSLCert", @"setSSLCert", YES},
               {@"SSLServerCert", @"setSSLServerCert", NO},
               {@"webServerSSLCert", @"setWebServerSSLCert", YES}};
  for (int r = 0; r < 4; ++r) CheckCertificateSelectors(o, roles[r].getter, roles[r].setter, roles[r].writable);
  const char* readOnly[] = {"AccessTokenExp", "Connected", "Idle", "TransferredData", "TransferredDataB",
                            "TransferredHeaders", "CookieDomain:", "CookieExpiration:", "CookiePath:",
                            "CookieSecure:"};
  CheckNoSetters(o, readOnly, MEMBER_COUNT(readOnly));
  CHECK([o respondsToSelector:@selector(setParamName::)] && [o respondsToSelector:@selector(setCookieValue::)]);
  CHECK([o respondsToSelector:@selector(setWebServerSSLEnabled:)] && [o respondsToSelector:@selector(setUsePKCE:)]);
}

static void FrameAndGroups(void) {
  VelquorOAuth* o = [VelquorOAuth oauth];
  CHECK_NS(o.VERSION, @"VELQUOR_VERSION_24_0_9357");
  CHECK(o.raiseNSException && o.lastErrorCode == 0 && o.eventErrorCode == 0);
  CHECK_NS([[o config:@"ProcessIdleEvents"] lowercaseString], @"true");  // made in run-loop mode
  CHECK_NS([o config:@"BuildInfo"], @"24.0.9357");
  CHECK_RAISES([o config:@"NoSuchSetting=1"], @"Unknown config setting.");
  CHECK(o.timeout == 60 && o.grantType == 0 && !o.usePKCE && !o.webServerSSLEnabled && o.idle);

  // Parameters: a name in any case finds the value; unknown names give "".
  [o addParam:@"Audience" :@"api-1"];
  [o addParam:@"prompt" :@"none"];
  CHECK(o.paramCount == 2);
  CHECK_NS([o paramName:0], @"Audience");
  CHECK_NS([o getParam:@"AUDIENCE"], @"api-1");
  CHECK_NS([o getParam:@"nothing"], @"");
  [o setParamValue:1 :@"login"];
  CHECK_NS([o paramValue:1], @"login");
  CHECK_RAISES([o paramName:2], @"Invalid param index (out of range).");
  CHECK(o.lastErrorCode == 432);
  CHECK_RAISES([o setParamName:-1 :@"x"], @"Invalid param index (out of range).");
  CHECK_RAISES([o setParamValue:2 :@"x"], @"Invalid param index (out of range).");
  o.paramCount = 3;
  CHECK_NS([o paramName:2], @"");

  // Cookies: the index runs to cookieCount - 1.
  [o addCookie:@"session" :@"s1"];
  CHECK(o.cookieCount == 1);
  CHECK_NS([o cookieName:0], @"session");
  CHECK_NS([o cookieValue:0], @"s1");
  CHECK_RAISES([o cookieDomain:1], @"Invalid cookie index (out of range).");
  CHECK_RAISES([o setCookieName:1 :@"x"], @"Invalid cookie index (out of range).");
  o.cookieCount = 0;
  CHECK_RAISES([o cookieName:0], @"Invalid cookie index (out of range).");

  // With raising off the failures leave their code and give empty texts.
  o.raiseNSException = NO;
  CHECK_NS([o cookieDomain:0], @"");
  CHECK(o.lastErrorCode == 432);
  CHECK_NS([o paramValue:7], @"");
  CHECK(o.lastErrorCode == 432);
  CHECK_NS([o config:@"NoSuchSetting=1"], @"");
  CHECK(o.lastErrorCode == -1);
  // No client id: the grant fails and gives no header value.
  CHECK([o getAuthorization] == nil);
  CHECK(o.lastErrorCode != 0);
  o.raiseNSException = YES;
  CHECK_RAISES([o getAuthorization], nil);

  // The authorization URL from the client's settings (no parameters of the host's).
  o.paramCount = 0;
  o.clientId = @"cid";
  o.serverAuthURL = @"http://127.0.0.1:1/authorize";
  o.returnURL = @"http://localhost:1/cb";
  o.authorizationScope = @"a b";
  NSString* url = [o getAuthorizationURL];
  CHECK([url hasPrefix:@"http://127.0.0.1:1/authorize?client_id=cid&response_type=code&redirect_uri="]);
  CHECK(Contains(url, @"&scope=a+b") || Contains(url, @"&scope=a%20b"));
  o.usePKCE = YES;
  CHECK(Contains([o getAuthorizationURL], @"&code_challenge_method=S256"));
  [o reset];
  CHECK_NS(o.accessToken, @"");
  CHECK(o.paramCount == 0);

  // Read-only and write-protected certificate members.
  CHECK_RAISES([o setWebServerSSLCertStoreType:23], @"The SecurityKey store type is not supported for this operation.");
  CHECK(o.lastErrorCode == 278);
  // No server certificate yet: empty in both forms, and no raise from the text form.
  CHECK(o.SSLServerCertEncodedB != nil && [o.SSLServerCertEncodedB length] == 0);
  CHECK_NO_RAISE(CHECK_NS(o.SSLServerCertEncoded, @""));
}

/* The certificate groups with openssl's key and certificate of the scratch folder. */
static void Certificates(void) {
  VelquorOAuth* o = [VelquorOAuth oauth];
  NSString* pem = [Str(OAuthPeerRead("cert.pem")) stringByAppendingString:Str(OAuthPeerRead("key.pem"))];
  o.webServerSSLCertStoreType = 7;  // PEM bytes
  o.webServerSSLCertStore = pem;
  o.webServerSSLCertSubject = @"*";
  CHECK_NS(o.webServerSSLCertSubject, @"CN=localhost");
  // Text and data forms read the same bytes.
  CHECK_NS(o.webServerSSLCertStore, pem);
  CHECK([o.webServerSSLCertStoreB isEqualToData:[pem dataUsingEncoding:NSUTF8StringEncoding]]);
  const char* der = NULL;
  const int derLength = OAuthPeerCertificateDer(&der);
  CHECK(derLength > 0 && memchr(der, 0, (size_t)derLength) != NULL);
  NSData* derData = [NSData dataWithBytes:der length:(NSUInteger)derLength];
  // Encoded reads the certificate as PEM, the same bytes in both forms.
  CHECK([o.webServerSSLCertEncoded hasPrefix:@"-----BEGIN CERTIFICATE-----"]);
  CHECK([o.webServerSSLCertEncodedB isEqualToData:[o.webServerSSLCertEncoded dataUsingEncoding:NSASCIIStringEncoding]]);
  // The private key comes as PEM, the key openssl made.
  CHECK(o.webServerSSLCertPrivateKeyAvailable);
  NSString* key = o.webServerSSLCertPrivateKey;
  CHECK([key hasPrefix:@"-----BEGIN PRIVATE KEY-----"]);
  CHECK(OAuthPeerIsFolderKey([key UTF8String]) == 1);
  CHECK(o.webServerSSLCertPublicKeyLength == 256);

  // DER written as NSData reaches the component whole, NUL bytes and all.
  o.SSLCertEncodedB = derData;
  CHECK_NS(o.SSLCertSubject, @"CN=localhost");
  CHECK_NS(o.SSLCertEncoded, o.webServerSSLCertEncoded);
  CHECK(!o.SSLCertPrivateKeyAvailable);
  CHECK_NS(o.SSLCertPrivateKey, @"");

  // The redirect server speaks TLS with that certificate.
  o.webServerSSLEnabled = YES;
  [o startWebServer];
  CHECK(o.webServerPort > 0);
  NSString* https = [NSString stringWithFormat:@"https://localhost:%d", o.webServerPort];
  CHECK([o.returnURL hasPrefix:https]);
  CHECK_NS([o config:@"WebServerActive"], @"True");
  [o stopWebServer];
  CHECK_NS([o config:@"WebServerActive"], @"False");
}

/* ---- the flows against the mock server -------------------------------------------------- */

/* The request events come from RequestRecorder; events also holds the
 * browser, redirect and log notes. */
@interface OAuthRecorder : RequestRecorder <VelquorOAuthDelegate> {
 @public
  NSString* command;        // given as the browser command (nil: left alone)
  NSString* urlSuffix;      // appended to the URL to open
  NSString* page;           // given as the redirect server's body
  NSString* throwInReturnURL;
  NSString* seenUrl;
  NSString* seenCommand;
  NSString* seenQuery;
  NSString* seenHeaders;
  NSString* seenBody;
}
@end
@implementation OAuthRecorder
- (void)dealloc {
  [seenUrl release];
  [seenCommand release];
  [seenQuery release];
  [seenHeaders release];
  [seenBody release];
  [super dealloc];
}
- (void)note:(NSString*)line {
  [events addObject:line];
}
- (void)onLaunchBrowser:(NSString**)url :(NSString**)cmd {
  [self note:@"LaunchBrowser"];
  [seenUrl release];
  seenUrl = [*url copy];
  [seenCommand release];
  seenCommand = [*cmd copy];
  if (urlSuffix != nil) *url = [*url stringByAppendingString:urlSuffix];
  if (command != nil) *cmd = command;
}
- (void)onReturnURL:(NSString*)path :(NSString*)query :(NSString**)headers :(NSString**)body {
  [self note:[NSString stringWithFormat:@"ReturnURL %@", path]];
  [seenQuery release];
  seenQuery = [query copy];
  [seenHeaders release];
  seenHeaders = [*headers copy];
  [seenBody release];
  seenBody = [*body copy];
  if (page != nil) *body = page;
  if (throwInReturnURL != nil) [NSException raise:@"HostFailure" format:@"%@", throwInReturnURL];
}
- (void)onLog:(int)level :(NSString*)message :(NSString*)type {
  (void)level;
  (void)type;
  if (Contains(message, @"Launching a browser")) [self note:@"Log launch"];
}
@end

/* Implements only onError::. */
@interface ErrorsOnly : NSObject <VelquorOAuthDelegate> {
 @public
  int errors;
}
@end
@implementation ErrorsOnly
- (void)onError:(int)code :(NSString*)text {
  (void)code;
  (void)text;
  ++errors;
}
@end

static BOOL Has(NSArray* lines, NSString* line) { return [lines containsObject:line]; }
static BOOL HasPrefix(NSArray* lines, NSString* prefix) {
  for (NSString* l in lines) {
    if ([l hasPrefix:prefix]) return YES;
  }
  return NO;
}

static NSString* PeerUrl(int port, const char* path) {
  return [NSString stringWithFormat:@"http://127.0.0.1:%d%s", port, path];
}

static VelquorOAuth* Client(int port) {
  VelquorOAuth* o = [VelquorOAuth oauth];
  o.clientId = @"cid";
  o.serverAuthURL = PeerUrl(port, "/authorize");
  o.serverTokenURL = PeerUrl(port, "/token");
  [o config:@"BrowserResponseTimeout=20"];
  return o;
}

static int LaunchCount(void) {
  NSString* launched = Str(OAuthPeerRead("launched"));
  return (int)[[launched componentsSeparatedByString:@"\n"] count] - 1;
}

/* The code grant with PKCE: the browser stand-in given as the command, the
 * page replaced by a handler that then throws. */
static void CodeGrantWithPkce(int port) {
  VelquorOAuth* o = Client(port);
  OAuthRecorder* r = [[[OAuthRecorder alloc] init] autorelease];
  r->command = Str(OAuthPeerFile("bin/browser"));
  r->page = @"<p>granted, thank you</p>";
  r->throwInReturnURL = @"host bug";
  o.delegate = r;
  o.usePKCE = YES;
  OAuthPeerForget("page.out");

  NSString* header = nil;
  CHECK_NO_RAISE(header = [o getAuthorization]);
  CHECK([header hasPrefix:@"Bearer "]);
  CHECK_NS([header substringFromIndex:7], o.accessToken);
  CHECK_NS(o.refreshToken, @"refresh-2");
  CHECK(o.accessTokenExp == 3599);
  // LaunchBrowser had the URL with the challenge and the component's own
  // command; the stand-in got the URL.
  CHECK([r->seenUrl hasPrefix:[PeerUrl(port, "/authorize") stringByAppendingString:@"?client_id=cid&response_type=code"]]);
  CHECK(Contains(r->seenUrl, @"&code_challenge_method=S256"));
  CHECK_NS(r->seenCommand, @"xdg-open");
  CHECK_NS(Str(OAuthPeerRead("launched")), [r->seenUrl stringByAppendingString:@"\n"]);
  CHECK(Has(r->events, @"Log launch"));
  // The mock server checked the verifier against the challenge it was sent.
  NSString* tokenBody = Str(OAuthPeerLastBody("/token"));
  CHECK(Contains(tokenBody, @"code=code-") && Contains(tokenBody, @"&code_verifier=") &&
        Contains(tokenBody, @"grant_type=authorization_code"));
  // ReturnURL came once with the query, the component's page and headers;
  // the handler's body went to the browser though the handler threw.
  CHECK(Has(r->events, @"ReturnURL /"));
  CHECK(Contains(r->seenQuery, @"code=code-") && Contains(r->seenQuery, @"state="));
  CHECK(Contains(r->seenBody, @"Authorization Successful"));
  CHECK_NS(r->seenHeaders, @"Content-Type: text/html\r\n");
  CHECK(SPIN_UNTIL(OAuthPeerRead("page.out")[0] != 0, 15));
  CHECK_NS(Str(OAuthPeerRead("page.out")), r->page);
  // The exception became the event error and an Error event; the grant went on.
  NSString* report = @"Error -1 An unhandled error occurred in the ReturnURL event handler: host bug";
  CHECK(Has(r->events, report));
  CHECK(o.eventErrorCode == -1);
  // The reserved sink id answers 0 at once, while other ids without an
  // event answer that event error code.
  CHECK(OAuth_cSink(o, 2003, 2, NULL, NULL) == 0);
  CHECK(OAuth_cSink(o, 2004, 0, NULL, NULL) == -1);
  CHECK(OAuth_cSink(o, 17, 0, NULL, NULL) == -1);
  // The token request's events, its body as Transfer blocks.
  CHECK(HasPrefix(r->events, @"Connected 0") && Has(r->events, @"Status 200"));
  CHECK(Has(r->events, @"Header Content-Type: application/json"));
  CHECK(Has(r->events, @"StartTransfer 1") && Has(r->events, @"EndTransfer 1"));
  CHECK(!Has(r->events, @"Transfer without a count"));
  CHECK([r->received isEqualToData:o.transferredDataB]);
  CHECK_NS(o.transferredData, [[[NSString alloc] initWithData:o.transferredDataB encoding:NSUTF8StringEncoding] autorelease]);
  CHECK(Contains(o.transferredHeaders, @"Content-Type: application/json"));
  CHECK(o.paramCount > 0);
  CHECK_NS([o getParam:@"token_type"], @"bearer");
  CHECK(o.webServerPort > 0);  // kept listening for the next grant
  [o stopWebServer];

  o.delegate = nil;
}

/* Without a LaunchBrowser handler the component opens the URL with its own
 * command: the stand-in is first on PATH as xdg-open. */
static void OwnBrowserCommand(int port) {
  VelquorOAuth* o = Client(port);
  ErrorsOnly* d = [[[ErrorsOnly alloc] init] autorelease];
  o.delegate = d;
  OAuthPeerForget("launched");
  const char* path = getenv("PATH");
  NSString* saved = path != NULL ? Str(path) : @"/usr/bin:/bin";
  setenv("PATH", [[NSString stringWithFormat:@"%s:%@", OAuthPeerFile("bin"), saved] UTF8String], 1);
  NSString* header = nil;
  CHECK_NO_RAISE(header = [o getAuthorization]);
  setenv("PATH", [saved UTF8String], 1);
  CHECK([header hasPrefix:@"Bearer "]);
  CHECK(LaunchCount() == 1);
  CHECK([Str(OAuthPeerRead("launched")) hasPrefix:PeerUrl(port, "/authorize?client_id=cid")]);
  CHECK(d->errors == 0);
  [o stopWebServer];
}

/* A handler's URL is the one opened; an empty command opens nothing. */
static void ChangedUrlAndEmptyCommand(int port) {
  VelquorOAuth* o = Client(port);
  OAuthRecorder* r = [[[OAuthRecorder alloc] init] autorelease];
  r->command = Str(OAuthPeerFile("bin/browser"));
  r->urlSuffix = @"&host_mark=1";
  o.delegate = r;
  OAuthPeerForget("launched");
  CHECK_NO_RAISE([o getAuthorization]);
  CHECK([Str(OAuthPeerRead("launched")) hasSuffix:@"&host_mark=1\n"]);
  CHECK(Contains(Str(OAuthPeerLastTarget("/authorize")), @"&host_mark=1"));
  [o stopWebServer];

  VelquorOAuth* quiet = Client(port);
  OAuthRecorder* q = [[[OAuthRecorder alloc] init] autorelease];
  q->command = @"";
  quiet.delegate = q;
  [quiet config:@"BrowserResponseTimeout=1"];
  OAuthPeerForget("launched");
  NSString* before = Str(OAuthPeerLastTarget("/authorize"));
  CHECK_RAISES([quiet getAuthorization], @"Timeout.");
  CHECK(quiet.lastErrorCode == 301);
  CHECK(Has(q->events, @"LaunchBrowser") && !Has(q->events, @"Log launch"));
  CHECK(LaunchCount() == 0);
  CHECK_NS(Str(OAuthPeerLastTarget("/authorize")), before);
}

/* A token endpoint that refuses the code. */
static void RefusedGrant(int port) {
  VelquorOAuth* o = Client(port);
  o.authorizationCode = @"code-x";
  o.returnURL = @"http://localhost:1/cb";
  o.serverTokenURL = PeerUrl(port, "/token/error");
  NSString* reason = nil;
  RAISED_REASON([o getAuthorization], reason);
  CHECK(reason != nil && Contains(reason, @"invalid_grant"));
  CHECK(o.lastErrorCode == 811);
  CHECK_NS(reason, o.lastError);
  CHECK(Contains(Str(OAuthPeerLastBody("/token/error")), @"code=code-x"));
  o.raiseNSException = NO;
  CHECK([o getAuthorization] == nil);
  CHECK(o.lastErrorCode == 811);
  CHECK_NS(o.accessToken, @"");
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  MemberNumbers();
  SharedBlockBases();
  Setters();
  FrameAndGroups();
  const int port = OAuthPeerStart();
  if (port <= 0) {
    fprintf(stderr, "the mock authorization server did not start: %s\n", OAuthPeerWhy());
    ++g_failures;
  } else {
    Certificates();
    CodeGrantWithPkce(port);
    OwnBrowserCommand(port);
    ChangedUrlAndEmptyCommand(port);
    RefusedGrant(port);
  }
  OAuthPeerStop();
  [pool drain];
  return HostChecksDone("oauth_host");
}
