/* The members of the six web-service classes from an Objective-C host: each
 * class's tables against its documented member lists (numbers, the shared
 * blocks, the BOOL results), the connection, cookie and certificate
 * properties on every class, and each class's own members, offline and
 * against real peers the host starts itself on 127.0.0.1 (nginx, the spyne
 * SOAP service, the form echo service, the python3-grpcio service over h2c
 * and TLS, openssl s_server). Exits nonzero on failure. */
#import "VelquorGRPC.h"
#import "VelquorREST.h"
#import "VelquorRSS.h"
#import "VelquorSOAP.h"
#import "VelquorWebForm.h"
#import "VelquorWebUpload.h"

#include <stdio.h>
#include <unistd.h>

#include "objc_check.h"
#include "webservice_member_lists.h"

int WsNginxPort(void);
const char* WsNginxFile(const char* name);
const char* WsScratch(const char* name);
int WsTlsServerPort(void);
int WsSoapPort(void);
int WsFormPort(void);
int WsGrpcPort(int tls);
const char* WsPeerWhy(void);
void WsPeersStop(void);

#define CHECK_FOR(name, cond)                                                \
  do {                                                                       \
    if (!(cond)) {                                                           \
      fprintf(stderr, "%s:%d: [%s] %s\n", __FILE__, __LINE__, name, #cond);  \
      ++g_failures;                                                          \
    }                                                                        \
  } while (0)

static id Make(Class cls) { return [[[cls alloc] init] autorelease]; }
static const char* Name(id o) { return [NSStringFromClass([o class]) UTF8String]; }
static NSString* Text(const char* s) { return [NSString stringWithUTF8String:s]; }

/* ---- the tables against the documented lists ------------------------------------------ */

typedef struct Row {
  const char* name;
  int number;
} Row;

#define ROW_PROPERTY(K, A, name, Name, N) {#name, N}, ROW_TWIN_##K(name, N)
#define ROW_TWIN_STR(name, N)
#define ROW_TWIN_INT(name, N)
#define ROW_TWIN_BOOL(name, N)
#define ROW_TWIN_I64(name, N)
#define ROW_TWIN_BYTES(name, N) {#name "B", N},
#define ROW_METHOD(R, name, N, ...) {#name, N},
#define ROW_EVENT(Name, N, Role, ...) {#Name, N},

static NSDictionary* Documented(const char* list) {
  NSMutableDictionary* d = [NSMutableDictionary dictionary];
  for (NSString* item in [Text(list) componentsSeparatedByString:@" "]) {
    NSArray* parts = [item componentsSeparatedByString:@"="];
    if ([parts count] == 2) [d setObject:[parts objectAtIndex:1] forKey:[parts objectAtIndex:0]];
  }
  return d;
}

static void CompareRows(const char* what, const Row* rows, int count, const char* list) {
  NSDictionary* want = Documented(list);
  NSMutableSet* seen = [NSMutableSet set];
  for (int i = 0; i < count; ++i) {
    NSString* name = Text(rows[i].name);
    NSString* number = [want objectForKey:name];
    [seen addObject:name];
    if (number == nil || [number intValue] != rows[i].number) {
      fprintf(stderr, "%s: %s has %d, documented %s\n", what, rows[i].name, rows[i].number,
              number ? [number UTF8String] : "as no member");
      ++g_failures;
    }
  }
  for (NSString* name in want) {
    if (![seen containsObject:name]) {
      fprintf(stderr, "%s: %s is documented but missing\n", what, [name UTF8String]);
      ++g_failures;
    }
  }
}

#define COMPARE_CLASS(Comp, PROPERTIES, METHODS, EVENTS)                                    \
  do {                                                                                      \
    static const Row members_[] = {PROPERTIES(ROW_PROPERTY) METHODS(ROW_METHOD)};           \
    static const Row events_[] = {EVENTS(ROW_EVENT)};                                       \
    CompareRows(#Comp, members_, (int)(sizeof members_ / sizeof members_[0]), k##Comp##Members); \
    CompareRows(#Comp " events", events_, (int)(sizeof events_ / sizeof events_[0]), k##Comp##Events); \
  } while (0)

static char ReturnType(Class cls, SEL sel) {
  NSMethodSignature* s = [cls instanceMethodSignatureForSelector:sel];
  return s != nil ? [s methodReturnType][0] : '?';
}

static void TablesMatchTheDocumentation(void) {
  COMPARE_CLASS(GRPC, VELQUOR_GRPC_PROPERTIES, VELQUOR_GRPC_METHODS, VELQUOR_GRPC_EVENTS);
  COMPARE_CLASS(REST, VELQUOR_REST_PROPERTIES, VELQUOR_REST_METHODS, VELQUOR_REST_EVENTS);
  COMPARE_CLASS(RSS, VELQUOR_RSS_PROPERTIES, VELQUOR_RSS_METHODS, VELQUOR_RSS_EVENTS);
  COMPARE_CLASS(SOAP, VELQUOR_SOAP_PROPERTIES, VELQUOR_SOAP_METHODS, VELQUOR_SOAP_EVENTS);
  COMPARE_CLASS(WebForm, VELQUOR_WEBFORM_PROPERTIES, VELQUOR_WEBFORM_METHODS, VELQUOR_WEBFORM_EVENTS);
  COMPARE_CLASS(WebUpload, VELQUOR_WEBUPLOAD_PROPERTIES, VELQUOR_WEBUPLOAD_METHODS, VELQUOR_WEBUPLOAD_EVENTS);
  // Path tests and protobuf booleans answer BOOL, not int.
  const char boolType = @encode(BOOL)[0];
  Class paths[3] = {[VelquorREST class], [VelquorSOAP class], [VelquorGRPC class]};
  for (int i = 0; i < 3; ++i) {
    CHECK(ReturnType(paths[i], @selector(hasXPath:)) == boolType);
    CHECK(ReturnType(paths[i], @selector(tryXPath:)) == boolType);
  }
  CHECK(ReturnType([VelquorGRPC class], @selector(readBool)) == boolType);
  NSMethodSignature* write = [VelquorGRPC instanceMethodSignatureForSelector:@selector(writeBool:)];
  CHECK(write != nil && [write getArgumentTypeAtIndex:2][0] == boolType);
  // Read-only members have no setter; SOAP's Transfer has no text.
  CHECK(![VelquorREST instancesRespondToSelector:@selector(setConnected:)]);
  CHECK(![VelquorRSS instancesRespondToSelector:@selector(setIdle:)]);
  CHECK(![VelquorSOAP instancesRespondToSelector:@selector(setSSLServerCertStore:)]);
  CHECK(![VelquorGRPC instancesRespondToSelector:@selector(setMessageData:)]);
  CHECK(![VelquorGRPC instancesRespondToSelector:@selector(cookieCount)]);
  CHECK(![VelquorGRPC instancesRespondToSelector:@selector(localHost)]);
  CHECK([VelquorSOAP instancesRespondToSelector:@selector(onTransfer:::)]);
  CHECK(![VelquorSOAP instancesRespondToSelector:@selector(onTransfer::::)]);
}

/* ---- connection properties, on every class ---------------------------------------------- */

static Class kAll[6];
static Class kHttpForms[5];  // the classes with cookies

static void ConnectionProperties(void) {
  for (int i = 0; i < 6; ++i) {
    id o = Make(kAll[i]);
    const char* n = Name(o);
    CHECK_FOR(n, ![o connected] && [o idle] && [o timeout] == 60);
    CHECK_FOR(n, [o firewallPort] == 0 && [o proxyPort] == 80 && [o proxySSL] == 0 && [o SSLProvider] == 0);
    CHECK_FOR(n, [[o firewallHost] isEqualToString:@""] && [[o proxyServer] isEqualToString:@""]);
    // The port that a firewall type implies, only while none is set.
    [o setFirewallType:2];
    CHECK_FOR(n, [o firewallPort] == 1080);
    [o setFirewallType:1];
    CHECK_FOR(n, [o firewallPort] == 1080);
    [o setFirewallType:0];
    CHECK_FOR(n, [o firewallPort] == 0);
    [o setFirewallPort:8080];
    [o setFirewallType:3];
    CHECK_FOR(n, [o firewallPort] == 8080);
    [o setFirewallType:0];
    [o setFirewallType:257];  // one byte
    CHECK_FOR(n, [o firewallType] == 1 && [o firewallPort] == 80);
    // proxySSL 3 is a tunnel through the proxy.
    [o setFirewallType:0];
    [o setProxySSL:3];
    CHECK_FOR(n, [o firewallType] == 1 && [o firewallPort] == 80);
    [o setProxySSL:1];
    CHECK_FOR(n, [o firewallType] == 0 && [o firewallPort] == 0 && [o proxySSL] == 1);
    [o setTimeout:3000000];
    CHECK_FOR(n, [o timeout] == 2147483);
    [o setTimeout:0];
    CHECK_FOR(n, [o timeout] == 0);
    CHECK_NO_RAISE([o setFirewallAutoDetect:YES]);
    CHECK_FOR(n, ![o firewallAutoDetect]);
    NSString* long300 = [@"" stringByPaddingToLength:300 withString:@"u" startingAtIndex:0];
    [o setFirewallUser:long300];
    [o setFirewallPassword:long300];
    CHECK_FOR(n, [[o firewallUser] length] == 255 && [[o firewallPassword] length] == 255);
    [o setFirewallHost:@"10.1.2.3"];
    CHECK_NS([o firewallHost], @"10.1.2.3");
    [o setFirewallHost:@""];
    CHECK_NS([o firewallHost], @"");
    // SSLProvider takes 0 to 2 only; a refused value stays out.
    [o setSSLProvider:2];
    CHECK_RAISES([o setSSLProvider:3], @"Invalid value for SSLProvider");
    CHECK_RAISES([o setSSLProvider:-1], @"Invalid value for SSLProvider");
    CHECK_FOR(n, [o SSLProvider] == 2);
    [o setRaiseNSException:NO];
    [o setSSLProvider:7];
    CHECK_FOR(n, [o lastErrorCode] == 202 && [o SSLProvider] == 2);
    [o setRaiseNSException:YES];
    // Proxy detection and the None scheme.
    [o setProxyServer:@"proxy.test"];
    [o setProxyPort:3128];
    [o setProxyAutoDetect:NO];
    CHECK_FOR(n, [[o proxyServer] isEqualToString:@""] && [o proxyPort] == 80);
    [o setProxyUser:@"pu"];
    [o setProxyPassword:@"pp"];
    [o setProxyAuthScheme:3];
    CHECK_FOR(n, [[o proxyUser] isEqualToString:@""] && [[o proxyPassword] isEqualToString:@""]);
    [o setProxyUser:@"pu"];
    [o setProxyAuthScheme:3];  // the stored value again keeps them
    CHECK_FOR(n, [[o proxyUser] isEqualToString:@"pu"]);
    [o setProxyAuthScheme:260];
    CHECK_FOR(n, [o proxyAuthScheme] == 4);
  }
  // localHost reads the host name until an address is set.
  char host[256] = {0};
  gethostname(host, sizeof host - 1);
  VelquorREST* rest = [VelquorREST rest];
  CHECK_NS(rest.localHost, Text(host));
  rest.localHost = @"127.0.0.1";
  CHECK_NS(rest.localHost, @"127.0.0.1");
}

/* ---- cookies, on the five HTTP forms ------------------------------------------------------ */

static void CookieProperties(void) {
  for (int i = 0; i < 5; ++i) {
    id o = Make(kHttpForms[i]);
    const char* n = Name(o);
    CHECK_FOR(n, [o cookieCount] == 0);
    // Names are case-sensitive: SID and sid are two cookies; the same name
    // again updates in place.
    [o addCookie:@"SID" :@"1"];
    [o addCookie:@"sid" :@"2"];
    [o addCookie:@"SID" :@"3"];
    CHECK_FOR(n, [o cookieCount] == 2);
    CHECK_FOR(n, [[o cookieName:0] isEqualToString:@"SID"] && [[o cookieValue:0] isEqualToString:@"3"]);
    CHECK_FOR(n, [[o cookieName:1] isEqualToString:@"sid"] && [[o cookieValue:1] isEqualToString:@"2"]);
    [o addCookie:@"empty" :nil];
    [o addCookie:nil :@"v"];
    CHECK_FOR(n, [o cookieCount] == 4 && [[o cookieValue:2] isEqualToString:@""] &&
                     [[o cookieName:3] isEqualToString:@""]);
    // An index out of range: 432 with the text; cookieSecure: answers NO.
    CHECK_RAISES([o cookieDomain:4], @"Invalid cookie index (out of range).");
    CHECK_NO_RAISE(CHECK_FOR(n, ![o cookieSecure:4]));
    CHECK_RAISES([o setCookieValue:9 :@"x"], @"Invalid cookie index (out of range).");
    [o setRaiseNSException:NO];
    CHECK_FOR(n, [[o cookieDomain:4] isEqualToString:@""] && [o lastErrorCode] == 432);
    CHECK_FOR(n, ![o cookieSecure:-1] && [o lastErrorCode] == 0);
    [o setRaiseNSException:YES];
    // The count truncates and extends; -1 changes nothing.
    [o setCookieCount:-1];
    CHECK_FOR(n, [o cookieCount] == 4);
    [o setCookieCount:1];
    [o setCookieCount:3];
    CHECK_FOR(n, [o cookieCount] == 3 && [[o cookieName:2] isEqualToString:@""] && ![o cookieSecure:2]);
    [o setCookieName:2 :@"named"];
    CHECK_FOR(n, [[o cookieName:2] isEqualToString:@"named"] && [[o cookiePath:2] isEqualToString:@""]);
    CHECK_FOR(n, ![o respondsToSelector:@selector(setCookieDomain::)]);
    [o setCookieCount:0];
    CHECK_FOR(n, [o cookieCount] == 0);
  }
}

/* ---- certificate groups, on every class --------------------------------------------------- */

static NSString* FileText(const char* path) {
  return [NSString stringWithContentsOfFile:Text(path) encoding:NSASCIIStringEncoding error:NULL];
}

static void CertificateGroups(void) {
  NSString* certPem = FileText(WsScratch("cert.pem"));
  NSString* keyPem = FileText(WsScratch("key.pem"));
  CHECK(certPem != nil && keyPem != nil);
  if (certPem == nil || keyPem == nil) return;
  NSString* both = [certPem stringByAppendingString:keyPem];
  for (int i = 0; i < 6; ++i) {
    id o = Make(kAll[i]);
    const char* n = Name(o);
    // Nothing loaded yet.
    CHECK_FOR(n, [[o SSLServerCertSerialNumber] isEqualToString:@"00"] && [[o SSLServerCertSubject] isEqualToString:@""]);
    CHECK_FOR(n, [[o SSLServerCertEncodedB] length] == 0 && ![o SSLServerCertPrivateKeyAvailable]);
    CHECK_FOR(n, [o SSLCertPublicKeyLength] == 0 && [[o SSLCertPrivateKeyContainer] isEqualToString:@""]);
    // SecurityKey stores are refused for the client certificate only.
    [o setSSLCertStoreType:6];
    CHECK_RAISES([o setSSLCertStoreType:20], @"The SecurityKey store type is not supported for this operation.");
    CHECK_FOR(n, [o SSLCertStoreType] == 6);
    CHECK_NO_RAISE([o setSSLAcceptServerCertStoreType:20]);
    CHECK_FOR(n, [o SSLAcceptServerCertStoreType] == 20);
    // An encoded certificate loads the group; an empty one changes nothing.
    [o setSSLAcceptServerCertStoreType:0];
    CHECK_NO_RAISE([o setSSLAcceptServerCertEncoded:certPem]);
    CHECK_NS([o SSLAcceptServerCertStore], certPem);
    CHECK_NS([o SSLAcceptServerCertSubject], @"CN=localhost");
    CHECK_FOR(n, [[o SSLAcceptServerCertEncoded] hasPrefix:@"-----BEGIN CERTIFICATE-----"]);
    CHECK_FOR(n, [[o SSLAcceptServerCertPublicKeyAlgorithm] isEqualToString:@"IdEcPublicKey"]);
    CHECK_FOR(n, [o SSLAcceptServerCertPublicKeyLength] == 256 && [[o SSLAcceptServerCertVersion] isEqualToString:@"V3"]);
    CHECK_NO_RAISE([o setSSLAcceptServerCertEncoded:@""]);
    CHECK_NS([o SSLAcceptServerCertSubject], @"CN=localhost");
    // A PEM store with the key: Subject "*" selects it, with its key.
    [o setSSLCertStoreType:7];
    [o setSSLCertStore:both];
    [o setSSLCertStorePassword:@"unused"];
    CHECK_FOR(n, ![o SSLCertPrivateKeyAvailable] && [[o SSLCertStorePassword] isEqualToString:@""]);
    CHECK_NO_RAISE([o setSSLCertSubject:@"*"]);
    CHECK_NS([o SSLCertSubject], @"CN=localhost");
    CHECK_FOR(n, [o SSLCertPrivateKeyAvailable] && [[o SSLCertPrivateKey] hasPrefix:@"-----BEGIN"]);
    CHECK_RAISES([o setSSLCertSubject:@"CN=nobody"], @"Cannot find specified certificate.");
    CHECK_NS([o SSLCertSubject], @"");
    // The certificate without its key: Subject wants the private key,
    // Encoded loads it without.
    id bare = Make(kAll[i]);
    [bare setSSLCertStoreType:7];
    [bare setSSLCertStore:certPem];
    CHECK_RAISES([bare setSSLCertSubject:@"*"], @"SSLCert must have a private key.");
    [bare setRaiseNSException:NO];
    [bare setSSLCertSubject:@"*"];
    CHECK_FOR(n, [bare lastErrorCode] == 290);
    [bare setRaiseNSException:YES];
    id encoded = Make(kAll[i]);
    CHECK_NO_RAISE([encoded setSSLCertEncoded:certPem]);
    CHECK_NS([encoded SSLCertSubject], @"CN=localhost");
    // Only a file store type reads Store as a file name.
    id byName = Make(kAll[i]);
    [byName setSSLAcceptServerCertStoreType:6];
    [byName setSSLAcceptServerCertStore:Text(WsScratch("cert.pem"))];
    CHECK_NO_RAISE([byName setSSLAcceptServerCertSubject:@"*"]);
    CHECK_NS([byName SSLAcceptServerCertSubject], @"CN=localhost");
    id asContent = Make(kAll[i]);
    [asContent setSSLAcceptServerCertStoreType:7];
    [asContent setSSLAcceptServerCertStore:Text(WsScratch("cert.pem"))];
    CHECK_RAISES([asContent setSSLAcceptServerCertSubject:@"*"], nil);
    CHECK_NS([asContent SSLAcceptServerCertSerialNumber], @"00");
  }
  // Store lengths in bytes of the code page, not characters.
  VelquorREST* rest = [VelquorREST rest];
  rest.SSLCertStore = @"\u00e9t\u00e9";
  CHECK(rest.SSLCertStoreB.length == 5);
}

/* ---- REST against nginx --------------------------------------------------------------------- */

@interface Recorder : NSObject <VelquorRESTDelegate, VelquorRSSDelegate, VelquorWebFormDelegate,
                                VelquorWebUploadDelegate, VelquorGRPCDelegate> {
 @public
  NSMutableArray* log;
  id reenter;          // a request sent again from inside the first Status event
  int reenterCode;
  NSString* reenterReason;
}
@end
@implementation Recorder
- (id)init {
  self = [super init];
  log = [[NSMutableArray alloc] init];
  reenterCode = -2;
  return self;
}
- (void)dealloc {
  [log release];
  [reenterReason release];
  [super dealloc];
}
- (void)onCharacters:(NSString*)text {
  [log addObject:[@"Characters " stringByAppendingString:text]];
}
- (void)onStartElement:(NSString*)uri :(NSString*)name :(NSString*)qname :(BOOL)empty {
  (void)uri;
  (void)qname;
  (void)empty;
  [log addObject:[@"Start " stringByAppendingString:name]];
}
- (void)onOPMLHeader:(NSString*)field :(NSString*)value {
  [log addObject:[NSString stringWithFormat:@"Head %@=%@", field, value]];
}
- (void)onOPMLOutline:(int)level :(NSString*)text :(NSString*)type :(NSString*)title :(NSString*)url
                     :(NSString*)xmlUrl :(NSString*)htmlUrl :(NSString*)created :(NSString*)description
                     :(NSString*)other {
  (void)type;
  (void)url;
  (void)htmlUrl;
  (void)created;
  (void)description;
  [log addObject:[NSString stringWithFormat:@"Outline %d text=%@ title=%@ xmlUrl=%@ other=%@", level, text,
                                            title == nil ? @"(nil)" : title, xmlUrl, other]];
}
- (void)onUploadProgress:(int)percent {
  [log addObject:[NSString stringWithFormat:@"Progress %d", percent]];
}
- (void)onTransfer:(int)direction :(long long)bytes :(int)percent :(NSData*)text {
  (void)bytes;
  (void)percent;
  (void)text;
  [log addObject:[NSString stringWithFormat:@"Transfer %d", direction]];
}
- (void)onStatus:(NSString*)version :(int)code :(NSString*)description {
  (void)version;
  (void)code;
  (void)description;
  if (reenter == nil || reenterCode != -2) return;
  id again = reenter;
  reenter = nil;
  @try {
    if ([again respondsToSelector:@selector(upload)]) {
      [again upload];
    } else {
      [again submit];
    }
    reenterCode = 0;
  } @catch (NSException* e) {
    reenterCode = [again lastErrorCode];
    reenterReason = [[e reason] copy];
  }
}
- (void)onMessageIn:(BOOL)compressed :(int)length {
  (void)compressed;
  [log addObject:[NSString stringWithFormat:@"MessageIn %d", length]];
}
@end

static NSString* Url(int port, NSString* path) { return [NSString stringWithFormat:@"http://127.0.0.1:%d%@", port, path]; }

static void RestModes(int port) {
  Recorder* rec = [[[Recorder alloc] init] autorelease];
  VelquorREST* rest = [VelquorREST rest];
  rest.delegate = rec;
  rest.timeout = 10;
  // XML (a charset parameter does not matter): the navigation group.
  CHECK_NO_RAISE([rest get:Url(port, @"/items.xml")]);
  rest.XPath = @"/items";
  CHECK(rest.XChildCount == 2 && rest.attrCount == 1);
  CHECK_NS([rest attrName:0], @"a");
  CHECK_NS([rest attr:@"a"], @"1");
  CHECK_NS([rest attr:@"none"], @"");
  CHECK_NS([rest XChildName:1], @"item");
  CHECK_NS([rest XChildXText:1], @"two");
  CHECK([rest hasXPath:@"/items/item[2]"] && ![rest hasXPath:@"/items/nothing"]);
  CHECK_NS(rest.XElement, @"items");
  CHECK([rest tryXPath:@"/items/item[1]"]);
  CHECK_NS(rest.XText, @"one");
  CHECK_NS(rest.XParent, @"items");
  CHECK_NS(rest.XSubTree, @"<item id=\"x\">one</item>");
  CHECK(![rest tryXPath:@"/items/nothing"]);
  CHECK_NS(rest.XElement, @"item");
  CHECK_RAISES(rest.XPath = @"/items/nothing", nil);
  CHECK([rec->log containsObject:@"Start item"]);
  // delete: leaves the document as it was, even when it fails.
  rest.raiseNSException = NO;
  [rest delete:Url(port, @"/items.xml")];
  CHECK(rest.lastErrorCode != 0);
  rest.raiseNSException = YES;
  CHECK([rest tryXPath:@"/items/item[2]"]);
  CHECK_NS(rest.XText, @"two");
  // JSON: children, no attributes or namespaces.
  CHECK_NO_RAISE([rest get:Url(port, @"/items.json")]);
  rest.XPath = @"/json/items";
  CHECK(rest.XChildCount == 2 && rest.attrCount == 0 && rest.namespaceCount == 0);
  CHECK_NS(rest.XNamespace, @"");
  CHECK_RAISES([rest attrName:0], nil);
  rest.raiseNSException = NO;
  CHECK_NS([rest attrName:0], @"");
  CHECK(rest.lastErrorCode == 432);
  rest.raiseNSException = YES;
  rest.XPath = @"/json/count";
  CHECK_NS(rest.XText, @"2");
  // Neither: no document, the body as one Characters event.
  [rec->log removeAllObjects];
  CHECK_NO_RAISE([rest get:Url(port, @"/plain.txt")]);
  CHECK(rest.XChildCount == 0);
  NSPredicate* characters = [NSPredicate predicateWithFormat:@"SELF BEGINSWITH 'Characters'"];
  CHECK([[rec->log filteredArrayUsingPredicate:characters] isEqualToArray:[NSArray arrayWithObject:@"Characters just text"]]);
  // "xml" wins over "json"; a media type in capitals is the same type
  // (media types ignore case).
  CHECK_NO_RAISE([rest get:Url(port, @"/both.xml")]);
  CHECK([rest hasXPath:@"/items/item"]);
  CHECK_NO_RAISE([rest get:Url(port, @"/caps.json")]);
  CHECK([rest hasXPath:@"/json/items"]);
  // XErrorPath marks an error response: -1 with the element's text.
  rest.XErrorPath = @"/reply/error";
  CHECK_RAISES([rest get:Url(port, @"/error.xml")], @"quota exceeded");
  CHECK(rest.lastErrorCode == -1);
  CHECK_NS(rest.XElement, @"error");
  CHECK_NO_RAISE([rest get:Url(port, @"/items.xml")]);
  [rest reset];
  CHECK_NS(rest.XErrorPath, @"");
  CHECK_NS(rest.contentType, @"text/xml");
  // put: sends postData; a PUT target of nginx keeps it.
  rest.timeout = 10;
  rest.postData = @"<stored/>";
  CHECK_NO_RAISE([rest put:Url(port, @"/put/stored.xml")]);
  CHECK_NS(Text(WsNginxFile("put/stored.xml")), @"<stored/>");
  CHECK_NS(rest.URL, Url(port, @"/put/stored.xml"));
  // buildDOM and validate are coupled.
  rest.validate = NO;
  rest.buildDOM = YES;
  CHECK(rest.validate);
  rest.validate = NO;
  CHECK(!rest.buildDOM);
  rest.buildDOM = YES;
  // Server cookies: SID and sid are two, with the expiry text as sent.
  CHECK_NO_RAISE([rest get:Url(port, @"/cookie")]);
  CHECK(rest.cookieCount == 2);
  CHECK_NS([rest cookieName:0], @"SID");
  CHECK_NS([rest cookieExpiration:0], @"Wed, 09 Jun 2027 10:18:14 GMT");
  CHECK_NS([rest cookiePath:0], @"/");
  CHECK_NS([rest cookieName:1], @"sid");
  CHECK_NO_RAISE([rest get:Url(port, @"/cookie-echo")]);
  CHECK([rest.transferredData rangeOfString:@"SID=abc"].location != NSNotFound);
  CHECK([rest.transferredData rangeOfString:@"sid=low"].location != NSNotFound);
}

/* A POST body with a NUL byte goes out whole (the form echo reports its length). */
static void RestPostBytes(int formPort) {
  VelquorREST* rest = [VelquorREST rest];
  rest.timeout = 10;
  rest.contentType = @"application/octet-stream";
  rest.postDataB = [NSData dataWithBytes:"a\0b" length:3];
  CHECK_NO_RAISE([rest post:Url(formPort, @"/post")]);
  rest.XPath = @"/json/length";
  CHECK_NS(rest.XText, @"3");
  rest.XPath = @"/json/body";
  CHECK_NS(rest.XText, @"\"YQBi\"");  // a JSON string: Base64 of a, NUL, b
}

/* Another server drops the cookies servers set and keeps the host's, in order. */
static void CookiesAcrossServers(int nginxPort, int otherPort) {
  VelquorREST* rest = [VelquorREST rest];
  rest.timeout = 10;
  [rest addCookie:@"mine" :@"1"];
  CHECK_NO_RAISE([rest get:Url(nginxPort, @"/cookie")]);
  CHECK(rest.cookieCount == 3);
  rest.cookieCount = 5;  // two more, added by the host
  CHECK_NO_RAISE([rest get:Url(otherPort, @"/other")]);
  CHECK(rest.cookieCount == 3);
  CHECK_NS([rest cookieName:0], @"mine");
  CHECK_NS([rest cookieName:1], @"");
  VelquorREST* keep = [VelquorREST rest];
  keep.timeout = 10;
  [keep config:@"DontClearCookiesOnUrlChange=true"];
  CHECK_NO_RAISE([keep get:Url(nginxPort, @"/cookie")]);
  CHECK_NO_RAISE([keep get:Url(otherPort, @"/other")]);
  CHECK(keep.cookieCount == 2);
}

/* The certificate to accept pins a self-signed server. */
static void PinnedServer(int port) {
  NSString* url = [NSString stringWithFormat:@"https://127.0.0.1:%d/", port];
  VelquorREST* rest = [VelquorREST rest];
  rest.timeout = 10;
  CHECK_RAISES([rest get:url], nil);
  VelquorREST* pinned = [VelquorREST rest];
  pinned.timeout = 10;
  pinned.SSLAcceptServerCertEncoded = FileText(WsScratch("cert.pem"));
  CHECK_NO_RAISE([pinned get:url]);
  CHECK_NS(pinned.SSLServerCertSubject, @"CN=localhost");
  CHECK([pinned.SSLServerCertEncoded isEqualToString:pinned.SSLAcceptServerCertEncoded]);
  CHECK(pinned.SSLServerCertEncodedB.length > 0 && !pinned.SSLServerCertPrivateKeyAvailable);
}

/* ---- SOAP ----------------------------------------------------------------------------------- */

static void SoapOffline(void) {
  VelquorSOAP* soap = [VelquorSOAP soap];
  CHECK(soap.namespaceCount == 1 && soap.paramCount == 0 && soap.valueFormat == 1);
  CHECK_NS([soap namespacePrefix:0], @"SOAP-ENV");
  CHECK_NS([soap namespaceURI:0], @"http://schemas.xmlsoap.org/soap/envelope/");
  CHECK_NS(soap.SOAPEncoding, @"http://schemas.xmlsoap.org/soap/encoding/");
  soap.method = @"Add";
  CHECK_RAISES([soap buildPacket], @"No method URI. Please specify a valid MethodURI.");
  CHECK(soap.lastErrorCode == 172);
  soap.method = @"";
  CHECK_RAISES([soap buildPacket], @"No method name. Please specify a valid Method.");
  CHECK(soap.lastErrorCode == 171);
  // Parameters: a name twice is two parameters; value: ignores case.
  [soap addParam:@"a" :@"1"];
  [soap addParam:@"a" :@"2"];
  CHECK(soap.paramCount == 2);
  CHECK_NS([soap value:@"A"], @"1");
  CHECK_RAISES([soap value:@"none"], @"Parameter does not exist.");
  CHECK_RAISES([soap setParamName:2 :@"x"], @"Invalid param index (out of range).");
  CHECK_RAISES([soap namespaceURI:1], @"Invalid namespace index (out of range).");
  // valueFormat renders XText: 0 escaped, 1 as it is, 2 in its tags.
  soap.SOAPPacket = @"<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
                    @"<r><a>x &lt; \"y\"</a><e/></r></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  CHECK_NO_RAISE([soap evalPacket]);
  CHECK(soap.paramCount == 2);
  CHECK_NS([soap paramName:0], @"a");
  CHECK_NS(soap.returnValue, [soap paramValue:0]);
  soap.XPath = @"/Envelope/Body/r/a";
  struct {
    int format;
    NSString* text;
  } forms[] = {{0, @"x &lt; \"y\""}, {1, @"x < \"y\""}, {2, @"<a>x < \"y\"</a>"}, {258, @"<a>x < \"y\"</a>"}, {3, @""}};
  for (size_t i = 0; i < sizeof forms / sizeof forms[0]; ++i) {
    soap.valueFormat = forms[i].format;
    CHECK_NS(soap.XText, forms[i].text);
  }
  CHECK(soap.valueFormat == 3);
  soap.valueFormat = 2;
  soap.XPath = @"/Envelope/Body/r/e";
  CHECK_NS(soap.XText, @"<e/>");
  // tryXPath: moves without changing XPath.
  CHECK([soap tryXPath:@"/Envelope/Body/r/a"]);
  CHECK_NS(soap.XPath, @"/Envelope/Body/r/e");
  CHECK_NS(soap.XElement, @"a");
  CHECK(![soap hasXPath:@"/Envelope/Header"]);
  [soap reset];
  CHECK(soap.paramCount == 0 && soap.namespaceCount == 1);
  CHECK_NS(soap.SOAPPacket, @"");
}

static void SoapAgainstSpyne(int port) {
  VelquorSOAP* soap = [VelquorSOAP soap];
  soap.timeout = 20;
  soap.URL = Url(port, @"/");
  soap.methodURI = @"urn:calc";
  soap.method = @"Add";
  [soap addParam:@"a" :@"1"];
  [soap addParam:@"b" :@"2"];
  CHECK_NO_RAISE([soap sendRequest]);
  CHECK(soap.paramCount == 1);
  CHECK([[soap paramName:0] hasSuffix:@"AddResult"]);
  CHECK_NS(soap.returnValue, @"3");
  CHECK([soap.SOAPPacket rangeOfString:@"AddResponse"].location != NSNotFound);
  // A fault: 173, and the fault properties; reading one moves the element.
  VelquorSOAP* failing = [VelquorSOAP soap];
  failing.timeout = 20;
  failing.URL = Url(port, @"/");
  failing.methodURI = @"urn:calc";
  failing.method = @"Fail";
  [failing addParam:@"reason" :@"no"];
  CHECK_RAISES([failing sendRequest], @"SOAP Fault. See the FaultCode or FaultString property for details.");
  CHECK(failing.lastErrorCode == 173);
  CHECK_NS(failing.faultString, @"refused: no");
  CHECK_NS(failing.XElement, @"faultstring");
  CHECK([failing.faultCode hasSuffix:@"Client.Refused"]);
  CHECK_RAISES((void)failing.faultActor, nil);  // this fault names no actor
}

/* ---- RSS ------------------------------------------------------------------------------------ */

static void RssOffline(void) {
  VelquorRSS* rss = [VelquorRSS rss];
  CHECK(rss.RSSVersion == 3 && rss.itemCount == 0);
  CHECK_NS(rss.channelGenerator, @"Velquor Version 8.0 RSS Component");
  CHECK(rss.channelDocs.length > 0);
  CHECK_RAISES([rss itemTitle:0], @"Invalid Index");
  CHECK_RAISES([rss namespaceURI:-1], @"Invalid index.");
  CHECK(![rss itemGuidIsPermaLink:0]);
  CHECK_RAISES([rss setItemGuidIsPermaLink:0 :NO], @"Invalid Index");
  rss.raiseNSException = NO;
  CHECK_NS([rss itemTitle:0], @"");
  CHECK(rss.lastErrorCode == 432);
  rss.raiseNSException = YES;
  rss.itemCount = 2;
  CHECK([rss itemGuidIsPermaLink:0] && [rss itemGuidIsPermaLink:1]);
  CHECK_NS([rss itemTitle:1], @"");
  [rss setItemTitle:0 :@"old first"];
  [rss addItem:@"new" :@"d" :@"http://x/new"];
  CHECK(rss.itemCount == 3);
  CHECK_NS([rss itemTitle:0], @"new");
  CHECK_NS([rss itemTitle:1], @"old first");
  CHECK_NS([rss getProperty:@"item[1]/title"], @"new");
  CHECK_NS([rss getProperty:@"/rss/channel/item[2]/title"], @"old first");
  CHECK_RAISES([rss getProperty:@"item[0]/title"], @"Invalid XPath.");
  CHECK_RAISES([rss setProperty:@"item[1]/guid@isPermaLink" :@"maybe"], @"Invalid value for ItemGuidIsPermaLink");
  CHECK_NO_RAISE([rss setProperty:@"item[1]/guid@isPermaLink" :@"no"]);
  CHECK(![rss itemGuidIsPermaLink:0]);
  [rss setProperty:@"image@url" :@"http://x/logo.png"];
  CHECK_NS(rss.channelImageUrl, @"http://x/logo.png");
  CHECK_RAISES(rss.RSSVersion = 4, @"Invalid RSS version.");
  CHECK(rss.lastErrorCode == 230 && rss.RSSVersion == 3);
  // The version attribute of a parsed feed.
  struct {
    NSString* attribute;
    int version;
  } versions[] = {{@" version=\"0.91\"", 1}, {@" version=\"0.92\"", 2}, {@"", 0}, {@" version=\"1.5\"", 3}};
  for (size_t i = 0; i < sizeof versions / sizeof versions[0]; ++i) {
    rss.RSSData = [NSString stringWithFormat:@"<rss%@><channel><title>T</title></channel></rss>", versions[i].attribute];
    CHECK(rss.RSSVersion == versions[i].version);
    CHECK_NS(rss.channelTitle, @"T");
  }
  [rss reset];
  CHECK_NS(rss.channelGenerator, @"Velquor RSS Component");
  CHECK_NS(rss.channelDocs, @"");
  // A built feed holds what the properties hold, and a file keeps it.
  rss.channelTitle = @"Built";
  [rss addItem:@"one" :@"first" :@"http://x/1"];
  NSString* path = Text(WsScratch("built.xml"));
  CHECK_NO_RAISE([rss writeFile:path]);
  VelquorRSS* back = [VelquorRSS rss];
  CHECK_NO_RAISE([back readFile:path]);
  CHECK_NS(back.channelTitle, @"Built");
  CHECK(back.itemCount == 1 && [[back itemLink:0] isEqualToString:@"http://x/1"]);
  CHECK_RAISES([back readFile:Text(WsScratch("missing.xml"))], @"Can't open file for reading.");
  CHECK(back.lastErrorCode == 302);
  // OPML arrives as events (depth from 0 at the body's outlines); an
  // attribute left out is an empty string.
  NSString* opml = Text(WsScratch("list.opml"));
  [@"<opml version=\"2.0\"><head><title>Subscriptions</title></head><body>"
   @"<outline text=\"News\" xmlUrl=\"http://x/news.xml\" extra=\"1\"><outline text=\"Inner\" title=\"T\"/></outline>"
   @"</body></opml>" writeToFile:opml atomically:NO encoding:NSUTF8StringEncoding error:NULL];
  Recorder* rec = [[[Recorder alloc] init] autorelease];
  rss.delegate = rec;
  CHECK_NO_RAISE([rss readOPML:opml]);
  CHECK([rec->log containsObject:@"Head title=Subscriptions"]);
  CHECK([rec->log containsObject:@"Outline 0 text=News title= xmlUrl=http://x/news.xml other=extra"]);
  CHECK([rec->log containsObject:@"Outline 1 text=Inner title=T xmlUrl= other="]);
  NSString* notOpml = Text(WsScratch("not.opml"));
  [@"<html/>" writeToFile:notOpml atomically:NO encoding:NSUTF8StringEncoding error:NULL];
  CHECK_RAISES([rss readOPML:notOpml], @"Missing OPML root element.");
  CHECK(rss.lastErrorCode == 800);
}

static void RssAgainstNginx(int port) {
  VelquorRSS* rss = [VelquorRSS rss];
  rss.timeout = 10;
  CHECK_NO_RAISE([rss getFeed:Url(port, @"/feed.xml")]);
  CHECK(rss.timeout == 10);  // the host's timeout stays
  CHECK(rss.RSSVersion == 2 && rss.itemCount == 2);
  CHECK_NS(rss.channelTitle, @"Feed");
  CHECK_NS([rss itemTitle:1], @"Second");
  CHECK(![rss itemGuidIsPermaLink:1]);
  CHECK_NS([rss getProperty:@"item[2]/guid"], @"g2");
  // put: sends the feed as it stands, a change included.
  rss.channelTitle = @"Changed";
  CHECK_NO_RAISE([rss put:Url(port, @"/put/feed.xml")]);
  NSString* sent = Text(WsNginxFile("put/feed.xml"));
  CHECK([sent rangeOfString:@"<title>Changed</title>"].location != NSNotFound);
  CHECK([sent rangeOfString:@"<rss version=\"0.92\">"].location != NSNotFound);
  CHECK_NO_RAISE([rss getURL:Url(port, @"/feed-bad.xml")]);
  CHECK([rss.RSSData hasPrefix:@"<rss version=\"1.5\">"]);
}

/* ---- WebForm and WebUpload against the form echo service ----------------------------------------- */

static id Echoed(id o) {
  NSData* body = [o transferredDataB];
  return body.length > 0 ? [NSJSONSerialization JSONObjectWithData:body options:0 error:NULL] : nil;
}

/* A member of an echoed JSON object; nil for JSON null or a missing key. */
static id Field(id object, NSString* key) {
  id v = [object isKindOfClass:[NSDictionary class]] ? [object objectForKey:key] : nil;
  return v == [NSNull null] ? nil : v;
}

static id Part(NSArray* parts, NSUInteger i, NSString* key) { return i < parts.count ? Field([parts objectAtIndex:i], key) : nil; }

static NSString* Base64Text(NSString* b64) {
  if (b64 == nil) return nil;
  NSData* d = [[[NSData alloc] initWithBase64EncodedString:b64 options:0] autorelease];
  return d != nil ? [[[NSString alloc] initWithData:d encoding:NSUTF8StringEncoding] autorelease] : nil;
}

static void WebFormEncodings(int port) {
  VelquorWebForm* form = [VelquorWebForm webform];
  form.timeout = 10;
  CHECK_NS(form.contentType, @"application/x-www-form-urlencoded");
  form.encoding = 1;
  CHECK_NS(form.contentType, @"multipart/form-data");
  form.encoding = 2;
  CHECK_NS(form.contentType, @"");
  // The component refuses an encoding it cannot send (rather than keeping
  // the low byte and sending nothing).
  CHECK_RAISES(form.encoding = 258, @"Encoding takes 0 (URL-encoded), 1 (multipart) or 2 (query string).");
  CHECK(form.encoding == 2);
  form.encoding = 0;
  [form addFormVar:@"a b" :@"x&y"];
  [form addFormVar:@"a b" :@"2"];
  [form addFormVar:@"n" :nil];
  CHECK_NO_RAISE([form submitTo:Url(port, @"/form")]);
  NSDictionary* echo = Echoed(form);
  CHECK_NS(Field(echo, @"method"), @"POST");
  CHECK_NS(Base64Text(Field(echo, @"body")), @"a%20b=x%26y&a%20b=2&n=");
  // Multipart: one part per variable, each with its name alone.
  form.encoding = 1;
  CHECK_NO_RAISE([form submit]);
  echo = Echoed(form);
  NSArray* parts = Field(echo, @"parts");
  CHECK(parts.count == 3);
  if (parts.count == 3) {
    CHECK_NS(Part(parts, 0, @"name"), @"a b");
    CHECK_NS(Base64Text(Part(parts, 0, @"data")), @"x&y");
  }
  CHECK([form.contentType hasPrefix:@"multipart/form-data; boundary=\""]);
  // A query: appended to URL each time.
  VelquorWebForm* get = [VelquorWebForm webform];
  get.timeout = 10;
  get.encoding = 2;
  [get addFormVar:@"a" :@"1"];
  get.URL = Url(port, @"/p");
  CHECK_NO_RAISE([get submit]);
  CHECK_NS(Field(Echoed(get), @"target"), @"/p?a=1");
  CHECK([get.URL hasSuffix:@"/p?a=1"]);
  // A second submit sends the same query, not a second one after it.
  CHECK_NO_RAISE([get submit]);
  CHECK_NS(Field(Echoed(get), @"target"), @"/p?a=1");
  // Indexes and the count.
  CHECK_RAISES([get formVarValue:1], @"Invalid form variable index (out of range).");
  get.raiseNSException = NO;
  CHECK_NS([get formVarValue:1], @"");
  CHECK(get.lastErrorCode == 432);
  get.raiseNSException = YES;
  get.formVarCount = 2;
  CHECK_NS([get formVarName:1], @"");
  [get addCookie:@"c" :@"1"];
  [get reset];
  CHECK(get.formVarCount == 0 && get.encoding == 0);
  CHECK_NS(get.contentType, @"application/x-www-form-urlencoded");
  // A second submit from inside an event of the first: 143.
  Recorder* rec = [[[Recorder alloc] init] autorelease];
  VelquorWebForm* busy = [VelquorWebForm webform];
  busy.timeout = 10;
  busy.delegate = rec;
  rec->reenter = busy;
  CHECK_NO_RAISE([busy submitTo:Url(port, @"/busy")]);
  CHECK(rec->reenterCode == 143);
  CHECK_NS(rec->reenterReason, @"Busy performing current action.");
}

static void WebUploadParts(int port) {
  NSString* file = Text(WsScratch("report.TXT"));
  [@"file text" writeToFile:file atomically:NO encoding:NSUTF8StringEncoding error:NULL];
  Recorder* rec = [[[Recorder alloc] init] autorelease];
  VelquorWebUpload* up = [VelquorWebUpload webupload];
  up.timeout = 10;
  up.delegate = rec;
  [up addFileVar:@"doc" :file];
  CHECK_NS([up fileVarContentType:0], @"text/plain");
  [up addFileVar:@"blob" :@"/nowhere/data.zzq"];
  CHECK_NS([up fileVarContentType:1], @"application/binary");
  [up addFileVar:@"raw" :@"/nowhere/README"];
  CHECK_NS([up fileVarContentType:2], @"");
  [up setFileVarInputData:1 :@"\u00e9t\u00e9"];  // 5 bytes in UTF-8
  [up setFileVarInputDataB:2 :[NSData dataWithBytes:"r\0w" length:3]];
  CHECK([up fileVarInputData:1] == nil && [up fileVarInputDataB:2] == nil);
  [up addFormVar:@"after" :@"v"];  // added last, sent first
  CHECK_NO_RAISE([up uploadTo:Url(port, @"/upload")]);
  NSArray* parts = Field(Echoed(up), @"parts");
  CHECK(parts.count == 4);
  if (parts.count == 4) {
    CHECK_NS(Part(parts, 0, @"name"), @"after");
    CHECK_NS(Part(parts, 1, @"filename"), @"report.TXT");
    CHECK_NS(Base64Text(Part(parts, 1, @"data")), @"file text");
    CHECK_NS(Base64Text(Part(parts, 2, @"data")), @"\u00e9t\u00e9");
    CHECK_NS(Part(parts, 3, @"content_type"), @"application/octet-stream");
    CHECK_NS(Part(parts, 3, @"data"), @"cgB3");
  }
  // Progress from 0 before the body to 100 after it.
  NSMutableArray* progress = [NSMutableArray array];
  NSUInteger firstSend = NSNotFound, lastSend = NSNotFound;
  for (NSUInteger i = 0; i < rec->log.count; ++i) {
    NSString* e = [rec->log objectAtIndex:i];
    if ([e hasPrefix:@"Progress "]) [progress addObject:[NSNumber numberWithInt:[[e substringFromIndex:9] intValue]]];
    if ([e isEqualToString:@"Transfer 0"]) {
      if (firstSend == NSNotFound) firstSend = i;
      lastSend = i;
    }
  }
  CHECK(progress.count >= 2 && [[progress objectAtIndex:0] intValue] == 0 && [[progress lastObject] intValue] == 100);
  for (NSUInteger i = 1; i + 1 < progress.count; ++i) CHECK([[progress objectAtIndex:i] intValue] <= 99);
  CHECK(firstSend != NSNotFound && [rec->log indexOfObject:@"Progress 0"] < firstSend);
  CHECK(lastSend != NSNotFound && [rec->log indexOfObject:@"Progress 100"] > lastSend);
  // A file that does not exist: 283.
  VelquorWebUpload* missing = [VelquorWebUpload webupload];
  missing.timeout = 10;
  [missing addFileVar:@"f" :Text(WsScratch("absent.bin"))];
  NSString* reason = nil;
  RAISED_REASON([missing uploadTo:Url(port, @"/upload")], reason);
  CHECK(missing.lastErrorCode == 283 && [reason hasPrefix:@"File not found: "]);
  // A host content type keeps its type and gains the boundary.
  VelquorWebUpload* mixed = [VelquorWebUpload webupload];
  mixed.timeout = 10;
  mixed.contentType = @"multipart/mixed";
  [mixed addFormVar:@"a" :@"1"];
  CHECK_NO_RAISE([mixed uploadTo:Url(port, @"/upload")]);
  // The host's type goes out with the boundary and stays as the host set
  // it, so that a second upload does not send two boundaries.
  NSArray* sentTypes = Field(Echoed(mixed), @"content_types");
  CHECK(sentTypes.count == 1 && [[sentTypes objectAtIndex:0] hasPrefix:@"multipart/mixed; boundary="]);
  CHECK_NS(mixed.contentType, @"multipart/mixed");
  // Indexes, the count, and 143 from inside an event.
  CHECK_RAISES([mixed fileVarName:0], @"Invalid file index (out of range).");
  CHECK_RAISES([mixed setFileVarInputDataB:0 :[NSData data]], @"Invalid file index (out of range).");
  mixed.fileCount = -1;
  CHECK(mixed.fileCount == 0);
  Recorder* again = [[[Recorder alloc] init] autorelease];
  VelquorWebUpload* busy = [VelquorWebUpload webupload];
  busy.timeout = 10;
  busy.delegate = again;
  again->reenter = busy;
  [busy addFormVar:@"a" :@"1"];
  CHECK_NO_RAISE([busy uploadTo:Url(port, @"/busy")]);
  CHECK(again->reenterCode == 143);
  CHECK_NS(again->reenterReason, @"Busy performing current action.");
}

/* ---- GRPC ------------------------------------------------------------------------------------ */

static void GrpcOffline(void) {
  VelquorGRPC* rpc = [VelquorGRPC grpc];
  // A value without its field number is out of order: 1000.
  [rpc beginWriteMessage];
  CHECK_RAISES([rpc writeInt32:1], nil);
  CHECK(rpc.lastErrorCode == 1000);
  // 12 bytes of packed 32-bit elements are 3 elements.
  [rpc writeFieldNumber:4];
  [rpc beginWritePacked];
  for (int i = 1; i <= 3; ++i) [rpc writeFixed32:i];
  [rpc endWritePacked];
  [rpc writeFieldNumber:3];
  [rpc writeInt64:1099511627776LL];  // 2^40
  [rpc writeFieldNumber:13];
  [rpc writeBool:YES];
  [rpc writeFieldNumber:14];
  CHECK_RAISES([rpc writeDouble:@"abc"], @"Failed to Write double value 'abc'.");
  [rpc writeFieldNumber:14];  // a refused value drops its field: the field again
  [rpc writeDouble:@"2.5"];
  [rpc writeFieldNumber:5];
  [rpc beginWritePacked];  // 10 bytes: two 32-bit elements and a varint
  [rpc writeFixed32:1];
  [rpc writeFixed32:2];
  [rpc writeInt32:300];
  [rpc endWritePacked];
  [rpc endWriteMessage];
  [rpc beginReadMessage];
  CHECK([rpc readFieldNumber] == 4);
  CHECK([rpc beginReadPacked:5] == 3);
  for (int i = 1; i <= 3; ++i) CHECK([rpc readFixed32] == i);
  [rpc endReadPacked];
  CHECK([rpc readFieldNumber] == 3);
  CHECK([rpc readInt64] == 1099511627776LL);
  CHECK([rpc readFieldNumber] == 13);
  CHECK([rpc readBool] == YES);
  CHECK([rpc readFieldNumber] == 14);
  CHECK_NS([rpc readDouble], @"2.5");
  CHECK([rpc readFieldNumber] == 5);
  CHECK_RAISES([rpc beginReadPacked:5], @"Parse packed value length failed.");
  rpc.raiseNSException = NO;
  CHECK([rpc beginReadPacked:5] == -1);
  CHECK(rpc.lastErrorCode == 1001);
  rpc.raiseNSException = YES;
  // Paths: tryXPath: moves only to what exists; NULL is refused.
  CHECK([rpc hasXPath:@"/3"] && ![rpc hasXPath:@"/99"]);
  CHECK([rpc tryXPath:@"/3"]);
  CHECK_NS(rpc.XPath, @"/3");
  CHECK(rpc.XCount == 1);
  CHECK([rpc readInt64] == 1099511627776LL);
  CHECK(![rpc tryXPath:@"/99"]);
  CHECK_NS(rpc.XPath, @"/3");
  CHECK_RAISES(rpc.XPath = @"/99", nil);
  CHECK_NS(rpc.XPath, @"/3");
  // A path that cannot be parsed: 1002 (nil reaches the component as an
  // empty path, which names the top level).
  CHECK_RAISES(rpc.XPath = @"/a", nil);
  CHECK(rpc.lastErrorCode == 1002);
  CHECK_NS(rpc.XPath, @"/3");
  // A failed 64-bit read returns 0 without exceptions.
  rpc.raiseNSException = NO;
  [rpc reset];
  CHECK([rpc readInt64] == 0 && rpc.lastErrorCode == 1001);
}

static void WriteSample(VelquorGRPC* rpc, NSString* name) {
  [rpc beginWriteMessage];
  [rpc writeFieldNumber:1];
  [rpc writeString:name];
  [rpc writeFieldNumber:2];
  [rpc beginWriteMessage];
  [rpc writeFieldNumber:1];
  [rpc writeInt32:41];
  [rpc endWriteMessage];
  [rpc writeFieldNumber:3];
  [rpc writeInt64:1099511627776LL];
  [rpc writeFieldNumber:4];
  [rpc beginWritePacked];
  [rpc writeInt32:1];
  [rpc writeInt32:2];
  [rpc writeInt32:300];
  [rpc endWritePacked];
  [rpc writeFieldNumber:5];
  [rpc writeDouble:@"1.5"];
  [rpc writeFieldNumber:6];
  [rpc writeSint64:-5];
  [rpc writeFieldNumber:7];
  [rpc writeFixed32:7];
  [rpc writeFieldNumber:8];
  [rpc writeBytes:[NSData dataWithBytes:"\0\1" length:2]];
  [rpc writeFieldNumber:10];
  [rpc writeFloat:@"0.5"];
  [rpc writeFieldNumber:11];
  [rpc writeSint32:-3];
  [rpc writeFieldNumber:12];
  [rpc writeFixed64:8589934593LL];
  [rpc writeFieldNumber:13];
  [rpc writeBool:YES];
  [rpc endWriteMessage];
}

/* Reads the reply field by field; the note (field 9) comes back. */
static NSString* ReadReply(VelquorGRPC* rpc) {
  NSString* note = nil;
  int seen = 0;
  [rpc beginReadMessage];
  for (int field; (field = [rpc readFieldNumber]) != 0;) {
    seen |= 1 << field;
    switch (field) {
      case 1: CHECK_NS([rpc readString], @"hello x"); break;
      case 2:
        [rpc beginReadMessage];
        CHECK([rpc readFieldNumber] == 1 && [rpc readInt32] == 42);
        CHECK([rpc readFieldNumber] == 0);
        [rpc endReadMessage];
        break;
      case 3: CHECK([rpc readInt64] == 1099511627776LL); break;
      case 4: {
        CHECK([rpc beginReadPacked:0] == 3);
        int a = [rpc readInt32], b = [rpc readInt32], c = [rpc readInt32];
        CHECK(a == 300 && b == 2 && c == 1);  // reversed by the service
        [rpc endReadPacked];
        break;
      }
      case 5: CHECK_NS([rpc readDouble], @"3"); break;
      case 6: CHECK([rpc readSint64] == -6); break;
      case 7: CHECK([rpc readFixed32] == 7); break;
      case 8: CHECK([[rpc readBytes] isEqualToData:[NSData dataWithBytes:"\0\1" length:2]]); break;
      case 9: note = [rpc readString]; break;
      case 10: CHECK_NS([rpc readFloat], @"0.5"); break;
      case 11: CHECK([rpc readSint32] == -3); break;
      case 12: CHECK([rpc readFixed64] == 8589934593LL); break;
      case 13: CHECK([rpc readBool]); break;
      default: [rpc readSkip]; break;
    }
  }
  [rpc endReadMessage];
  CHECK(seen == 0x3ffe);  // fields 1 to 13
  return note;
}

static void GrpcAgainstGrpcio(int port, int tlsPort) {
  Recorder* rec = [[[Recorder alloc] init] autorelease];
  VelquorGRPC* rpc = [VelquorGRPC grpc];
  rpc.delegate = rec;
  rpc.timeout = 20;
  NSString* base = [NSString stringWithFormat:@"http://127.0.0.1:%d/vq.Echo/", port];
  WriteSample(rpc, @"x");
  rpc.GRPCTimeout = 30;
  CHECK_NO_RAISE([rpc post:[base stringByAppendingString:@"Say"]]);
  CHECK_NS(rpc.status, @"0");
  CHECK_NS(ReadReply(rpc), @"30");  // "grpc-timeout: 30S" reached the service
  NSString* messageIn = [NSString stringWithFormat:@"MessageIn %d", (int)rpc.messageDataB.length];
  CHECK([rec->log containsObject:messageIn]);
  // By path.
  CHECK([rpc tryXPath:@"/2/1"]);
  CHECK([rpc readInt32] == 42);
  CHECK([rpc tryXPath:@"/4#v"]);
  CHECK(rpc.XCount == 3);
  rpc.GRPCTimeout = 0;
  WriteSample(rpc, @"x");
  CHECK_NO_RAISE([rpc post:[base stringByAppendingString:@"Say"]]);
  CHECK_NS(ReadReply(rpc), @"none");
  // A status in the trailers.
  WriteSample(rpc, @"x");
  CHECK_NO_RAISE([rpc post:[base stringByAppendingString:@"Missing"]]);
  CHECK_NS(rpc.status, @"5");
  CHECK_NS(rpc.statusDescription, @"not found");
  // reset leaves run-loop mode and gives every socket source back (the
  // connection stays open after a call, its source on the run loop).
  CHECK(CFArrayGetCount(rpc->m_rNotifiers) > 0);
  [rpc reset];
  CHECK_NS([[rpc config:@"ProcessIdleEvents"] lowercaseString], @"false");
  CHECK(CFArrayGetCount(rpc->m_rNotifiers) == 0);
  rpc.timeout = 20;
  WriteSample(rpc, @"x");
  CHECK_NO_RAISE([rpc post:[base stringByAppendingString:@"Say"]]);
  CHECK(CFArrayGetCount(rpc->m_rNotifiers) == 0);  // not in run-loop mode any more
  CHECK_NS(ReadReply(rpc), @"none");
  // Over TLS, the service's certificate pinned.
  if (tlsPort == 0) return;
  VelquorGRPC* secure = [VelquorGRPC grpc];
  secure.timeout = 20;
  secure.SSLAcceptServerCertEncoded = FileText(WsScratch("cert.pem"));
  WriteSample(secure, @"x");
  NSString* secureUrl = [NSString stringWithFormat:@"https://127.0.0.1:%d/vq.Echo/Say", tlsPort];
  CHECK_NO_RAISE([secure post:secureUrl]);
  CHECK_NS(secure.status, @"0");
  CHECK_NS(ReadReply(secure), @"none");
  CHECK_NS(secure.SSLServerCertSubject, @"CN=localhost");
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  Class all[6] = {[VelquorGRPC class], [VelquorREST class], [VelquorRSS class],
                  [VelquorSOAP class], [VelquorWebForm class], [VelquorWebUpload class]};
  memcpy(kAll, all, sizeof all);
  memcpy(kHttpForms, all + 1, sizeof kHttpForms);
  TablesMatchTheDocumentation();
  ConnectionProperties();
  CookieProperties();
  CertificateGroups();
  const int nginx = WsNginxPort();
  CHECK(nginx != 0);
  if (nginx == 0) fprintf(stderr, "nginx: %s\n", WsPeerWhy());
  if (nginx != 0) RestModes(nginx);
  const int form = WsFormPort();
  CHECK(form != 0);
  if (form == 0) fprintf(stderr, "form echo: %s\n", WsPeerWhy());
  if (form != 0) {
    RestPostBytes(form);
    if (nginx != 0) CookiesAcrossServers(nginx, form);
    WebFormEncodings(form);
    WebUploadParts(form);
  }
  SoapOffline();
  const int soap = WsSoapPort();
  CHECK(soap != 0);
  if (soap == 0) fprintf(stderr, "spyne: %s\n", WsPeerWhy());
  if (soap != 0) SoapAgainstSpyne(soap);
  GrpcOffline();
  const int grpc = WsGrpcPort(0);
  CHECK(grpc != 0);
  if (grpc == 0) fprintf(stderr, "grpcio: %s\n", WsPeerWhy());
  const int grpcTls = grpc != 0 ? WsGrpcPort(1) : 0;
  CHECK(grpc == 0 || grpcTls != 0);
  if (grpc != 0 && grpcTls == 0) fprintf(stderr, "grpcio over TLS: %s\n", WsPeerWhy());
  if (grpc != 0) GrpcAgainstGrpcio(grpc, grpcTls);
  RssOffline();
  if (nginx != 0) RssAgainstNginx(nginx);
  const int tls = WsTlsServerPort();
  CHECK(tls != 0);
  if (tls == 0) fprintf(stderr, "s_server: %s\n", WsPeerWhy());
  if (tls != 0) PinnedServer(tls);
  WsPeersStop();
  [pool drain];
  return HostChecksDone("webservice_classes_host");
}
