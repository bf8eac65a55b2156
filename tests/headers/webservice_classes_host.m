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
  WsPeersStop();
  [pool drain];
  return HostChecksDone("webservice_classes_host");
}
