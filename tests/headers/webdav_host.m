/* VelquorWebDAV from an Objective-C host: its member numbers, which members
 * have setters and which component methods it leaves unbound, the index
 * errors and texts of its groups, the property items and getProperty:
 * without a server, and, against apache2 with mod_dav that the host starts
 * on 127.0.0.1: a listing with a sparse file above 2 GiB (the 64-bit content
 * length in resourceContentLength: and onDirList::::::), put, get, copy,
 * move, delete, checkFileExists:, lock and unlock, the properties found and
 * patched, a failed request, and the sink's answers to the stream and the
 * reserved ids. Exits nonzero on failure. */
#import "VelquorWebDAV.h"

#include <stdlib.h>

#include "expected_blocks.h"
#include "objc_check.h"
#include "selector_checks.h"

int WebDAVPeerStart(void);
const char* WebDAVPeerWhy(void);
const char* WebDAVPeerUrl(const char* path);
const char* WebDAVPeerRead(const char* name);
int WebDAVPeerSparseFile(const char* name, long long size);
void WebDAVPeerStop(void);

static NSString* Str(const char* text) { return [NSString stringWithUTF8String:text]; }
static NSString* Url(const char* path) { return Str(WebDAVPeerUrl(path)); }
static BOOL Contains(NSString* text, NSString* part) {
  return text != nil && [text rangeOfString:part].location != NSNotFound;
}

/* ---- numbers ------------------------------------------------------------------------------ */

static void MemberNumbers(void) {
  static const ExpectedMember properties[] = {
      {"accept", 1, VELQUOR_WEBDAV_PROP_ACCEPT},
      {"authorization", 2, VELQUOR_WEBDAV_PROP_AUTHORIZATION},
      {"authScheme", 3, VELQUOR_WEBDAV_PROP_AUTHSCHEME},
      {"connected", 4, VELQUOR_WEBDAV_PROP_CONNECTED},
      EXPECTED_COOKIE_BLOCK(WEBDAV, 5)
      {"depth", 12, VELQUOR_WEBDAV_PROP_DEPTH},
      EXPECTED_FIREWALL_BLOCK(WEBDAV, 13)
      {"followRedirects", 19, VELQUOR_WEBDAV_PROP_FOLLOWREDIRECTS},
      {"idle", 20, VELQUOR_WEBDAV_PROP_IDLE},
      {"localFile", 21, VELQUOR_WEBDAV_PROP_LOCALFILE},
      {"localHost", 22, VELQUOR_WEBDAV_PROP_LOCALHOST},
      {"lockOwner", 23, VELQUOR_WEBDAV_PROP_LOCKOWNER},
      {"lockScope", 24, VELQUOR_WEBDAV_PROP_LOCKSCOPE},
      {"lockTimeout", 25, VELQUOR_WEBDAV_PROP_LOCKTIMEOUT},
      {"lockToken", 26, VELQUOR_WEBDAV_PROP_LOCKTOKEN},
      {"lockType", 27, VELQUOR_WEBDAV_PROP_LOCKTYPE},
      {"namespaceCount", 28, VELQUOR_WEBDAV_PROP_NAMESPACECOUNT},
      {"namespacePrefix", 29, VELQUOR_WEBDAV_PROP_NAMESPACEPREFIX},
      {"namespaceURI", 30, VELQUOR_WEBDAV_PROP_NAMESPACEURI},
      {"otherHeaders", 31, VELQUOR_WEBDAV_PROP_OTHERHEADERS},
      {"parsedHeaderCount", 32, VELQUOR_WEBDAV_PROP_PARSEDHEADERCOUNT},
      {"parsedHeaderField", 33, VELQUOR_WEBDAV_PROP_PARSEDHEADERFIELD},
      {"parsedHeaderValue", 34, VELQUOR_WEBDAV_PROP_PARSEDHEADERVALUE},
      {"password", 35, VELQUOR_WEBDAV_PROP_PASSWORD},
      {"propertyCount", 36, VELQUOR_WEBDAV_PROP_PROPERTYCOUNT},
      {"propertyAttr", 37, VELQUOR_WEBDAV_PROP_PROPERTYATTR},
      {"propertyName", 38, VELQUOR_WEBDAV_PROP_PROPERTYNAME},
      {"propertyNamespaceURI", 39, VELQUOR_WEBDAV_PROP_PROPERTYNAMESPACEURI},
      {"propertyOperation", 40, VELQUOR_WEBDAV_PROP_PROPERTYOPERATION},
      {"propertyStatus", 41, VELQUOR_WEBDAV_PROP_PROPERTYSTATUS},
      {"propertyValue", 42, VELQUOR_WEBDAV_PROP_PROPERTYVALUE},
      EXPECTED_PROXY_BLOCK(WEBDAV, 43)
      {"referer", 50, VELQUOR_WEBDAV_PROP_REFERER},
      {"resourceData", 51, VELQUOR_WEBDAV_PROP_RESOURCEDATA},
      {"resourceCount", 52, VELQUOR_WEBDAV_PROP_RESOURCECOUNT},
      {"resourceContentLanguage", 53, VELQUOR_WEBDAV_PROP_RESOURCECONTENTLANGUAGE},
      {"resourceContentLength", 54, VELQUOR_WEBDAV_PROP_RESOURCECONTENTLENGTH},
      {"resourceContentType", 55, VELQUOR_WEBDAV_PROP_RESOURCECONTENTTYPE},
      {"resourceDisplayName", 56, VELQUOR_WEBDAV_PROP_RESOURCEDISPLAYNAME},
      {"resourceLastModified", 57, VELQUOR_WEBDAV_PROP_RESOURCELASTMODIFIED},
      {"resourceURI", 58, VELQUOR_WEBDAV_PROP_RESOURCEURI},
      EXPECTED_CERT_BLOCK(WEBDAV, SSLAcceptServerCert, SSLACCEPTSERVERCERT, 59)
      EXPECTED_CERT_BLOCK(WEBDAV, SSLCert, SSLCERT, 86)
      {"SSLProvider", 113, VELQUOR_WEBDAV_PROP_SSLPROVIDER},
      EXPECTED_CERT_BLOCK(WEBDAV, SSLServerCert, SSLSERVERCERT, 114)
      {"statusLine", 141, VELQUOR_WEBDAV_PROP_STATUSLINE},
      {"timeout", 142, VELQUOR_WEBDAV_PROP_TIMEOUT},
      {"transferredData", 143, VELQUOR_WEBDAV_PROP_TRANSFERREDDATA},
      {"transferredHeaders", 144, VELQUOR_WEBDAV_PROP_TRANSFERREDHEADERS},
      {"user", 145, VELQUOR_WEBDAV_PROP_USER},
  };
  static const ExpectedMember methods[] = {
      {"addCookie", 2, VELQUOR_WEBDAV_METHOD_ADDCOOKIE},
      {"addNamespace", 3, VELQUOR_WEBDAV_METHOD_ADDNAMESPACE},
      {"checkFileExists", 4, VELQUOR_WEBDAV_METHOD_CHECKFILEEXISTS},
      {"config", 5, VELQUOR_WEBDAV_METHOD_CONFIG},
      {"copyResource", 6, VELQUOR_WEBDAV_METHOD_COPYRESOURCE},
      {"deleteResource", 7, VELQUOR_WEBDAV_METHOD_DELETERESOURCE},
      {"doEvents", 8, VELQUOR_WEBDAV_METHOD_DOEVENTS},
      {"findProperties", 9, VELQUOR_WEBDAV_METHOD_FINDPROPERTIES},
      {"findPropertyNames", 10, VELQUOR_WEBDAV_METHOD_FINDPROPERTYNAMES},
      {"getProperty", 11, VELQUOR_WEBDAV_METHOD_GETPROPERTY},
      {"getResource", 12, VELQUOR_WEBDAV_METHOD_GETRESOURCE},
      {"interrupt", 13, VELQUOR_WEBDAV_METHOD_INTERRUPT},
      {"listDirectory", 14, VELQUOR_WEBDAV_METHOD_LISTDIRECTORY},
      {"lockResource", 15, VELQUOR_WEBDAV_METHOD_LOCKRESOURCE},
      {"makeDirectory", 16, VELQUOR_WEBDAV_METHOD_MAKEDIRECTORY},
      {"moveResource", 17, VELQUOR_WEBDAV_METHOD_MOVERESOURCE},
      {"patchProperties", 18, VELQUOR_WEBDAV_METHOD_PATCHPROPERTIES},
      {"postToResource", 19, VELQUOR_WEBDAV_METHOD_POSTTORESOURCE},
      {"putResource", 20, VELQUOR_WEBDAV_METHOD_PUTRESOURCE},
      {"reset", 21, VELQUOR_WEBDAV_METHOD_RESET},
      {"sendCustomRequest", 22, VELQUOR_WEBDAV_METHOD_SENDCUSTOMREQUEST},
      {"setProperty", 24, VELQUOR_WEBDAV_METHOD_SETPROPERTY},
      {"unLockResource", 26, VELQUOR_WEBDAV_METHOD_UNLOCKRESOURCE},
  };
  static const ExpectedMember events[] = {
      {"Connected", 1, VELQUOR_WEBDAV_EVENT_CONNECTED},
      {"ConnectionStatus", 2, VELQUOR_WEBDAV_EVENT_CONNECTIONSTATUS},
      {"DirList", 3, VELQUOR_WEBDAV_EVENT_DIRLIST},
      {"Disconnected", 4, VELQUOR_WEBDAV_EVENT_DISCONNECTED},
      {"EndTransfer", 5, VELQUOR_WEBDAV_EVENT_ENDTRANSFER},
      {"Error", 6, VELQUOR_WEBDAV_EVENT_ERROR},
      {"Header", 7, VELQUOR_WEBDAV_EVENT_HEADER},
      {"Log", 8, VELQUOR_WEBDAV_EVENT_LOG},
      {"Redirect", 9, VELQUOR_WEBDAV_EVENT_REDIRECT},
      {"ResourceProperties", 10, VELQUOR_WEBDAV_EVENT_RESOURCEPROPERTIES},
      {"SetCookie", 11, VELQUOR_WEBDAV_EVENT_SETCOOKIE},
      {"SSLServerAuthentication", 12, VELQUOR_WEBDAV_EVENT_SSLSERVERAUTHENTICATION},
      {"SSLStatus", 13, VELQUOR_WEBDAV_EVENT_SSLSTATUS},
      {"StartTransfer", 14, VELQUOR_WEBDAV_EVENT_STARTTRANSFER},
      {"Status", 15, VELQUOR_WEBDAV_EVENT_STATUS},
      {"Transfer", 16, VELQUOR_WEBDAV_EVENT_TRANSFER},
  };
  CHECK_MEMBER_NUMBERS("VelquorWebDAV properties", VELQUOR_WEBDAV_PROPERTIES, MEMBER_PROPERTY_ROW, properties);
  CHECK_MEMBER_NUMBERS("VelquorWebDAV methods", VELQUOR_WEBDAV_METHODS, MEMBER_METHOD_ROW, methods);
  CHECK_MEMBER_NUMBERS("VelquorWebDAV events", VELQUOR_WEBDAV_EVENTS, MEMBER_EVENT_ROW, events);
  // The two stream methods stay unbound.
  CHECK(VELQUOR_WEBDAV_METHOD_SETDOWNLOADSTREAM == 23 && VELQUOR_WEBDAV_METHOD_SETUPLOADSTREAM == 25);
}

/* ---- selectors, groups and failures without a server ------------------------------------- */

static void Selectors(void) {
  VelquorWebDAV* o = [VelquorWebDAV webdav];
  CheckCertificateSelectors(o, @"SSLAcceptServerCert", @"setSSLAcceptServerCert", YES);
  CheckCertificateSelectors(o, @"SSLCert", @"setSSLCert", YES);
  CheckCertificateSelectors(o, @"SSLServerCert", @"setSSLServerCert", NO);
  static const char* const readOnly[] = {
      "Connected", "Idle", "ParsedHeaderCount", "ResourceCount", "StatusLine", "TransferredData",
      "TransferredDataB", "TransferredHeaders", "ParsedHeaderField:", "ParsedHeaderValue:", "PropertyStatus:",
      "ResourceContentLanguage:", "ResourceContentLength:", "ResourceContentType:", "ResourceDisplayName:",
      "ResourceLastModified:", "ResourceURI:", "CookieDomain:", "CookieSecure:"};
  CheckNoSetters(o, readOnly, MEMBER_COUNT(readOnly));
  CHECK([o respondsToSelector:@selector(setResourceData:)] && [o respondsToSelector:@selector(setResourceDataB:)]);
  CHECK([o respondsToSelector:@selector(setPropertyOperation::)] && [o respondsToSelector:@selector(setNamespaceURI::)]);
  // No selector for the component's stream methods.
  CHECK(![o respondsToSelector:NSSelectorFromString(@"setDownloadStream:")] &&
        ![o respondsToSelector:NSSelectorFromString(@"setUploadStream:")]);
}

static void WithoutServer(void) {
  VelquorWebDAV* o = [VelquorWebDAV webdav];
  CHECK_NS(o.VERSION, @"VELQUOR_VERSION_24_0_9357");
  CHECK_NS([o config:@"BuildInfo"], @"24.0.9357");
  CHECK_NS([[o config:@"ProcessIdleEvents"] lowercaseString], @"true");  // made in run-loop mode
  CHECK_NO_RAISE([o doEvents]);
  CHECK(o.idle && !o.connected && o.resourceCount == 0);

  // Each group with its own text outside its range, read and write.
  [o addNamespace:@"z" :@"urn:velquor:test"];
  CHECK(o.namespaceCount == 1);
  CHECK_NS([o namespacePrefix:0], @"z");
  CHECK_NS([o namespaceURI:0], @"urn:velquor:test");
  CHECK_RAISES([o namespacePrefix:1], @"Invalid array index.");
  CHECK_RAISES([o setNamespaceURI:1 :@"x"], @"Invalid array index.");
  CHECK_RAISES([o cookieValue:0], @"Invalid cookie index (out of range).");
  CHECK_RAISES([o resourceURI:0], @"Invalid Resource Index.");
  CHECK(o.lastErrorCode == 432);
  CHECK_RAISES([o propertyStatus:0], @"Invalid property index.");
  CHECK_RAISES([o setPropertyValue:0 :@"x"], @"Invalid property index.");
  CHECK_RAISES([o parsedHeaderField:0], nil);
  CHECK(o.lastErrorCode == 432);

  // Property items: setProperty:: fills them, getProperty: finds a name
  // exactly (case and all).
  [o setProperty:@"z:color" :@"red"];
  [o setProperty:@"z:size" :@"9"];
  CHECK(o.propertyCount == 2);
  CHECK_NS([o getProperty:@"z:color"], @"red");
  [o setProperty:@"z:color" :@"blue"];
  CHECK(o.propertyCount == 2);
  CHECK_NS([o getProperty:@"z:color"], @"blue");
  CHECK_RAISES([o getProperty:@"Z:COLOR"], @"No such property.");
  CHECK(o.lastErrorCode == 472);
  // Whatever failed before, a name an item has answers without raising.
  CHECK_NO_RAISE(CHECK_NS([o getProperty:@"z:size"], @"9"));
  // The operation of an item: 0, 1 or 2.
  [o setPropertyOperation:1 :2];
  CHECK([o propertyOperation:1] == 2);
  CHECK_RAISES([o setPropertyOperation:1 :3], @"Invalid property operation: operation not supported.");
  CHECK(o.lastErrorCode == 475 && [o propertyOperation:1] == 2);
  CHECK_RAISES([o setPropertyOperation:5 :1], @"Invalid property index.");

  // The resource data: the text form passes its bytes in the code page.
  NSString* text = @"gr\u00fc\u00dfe \u00e9t\u00e9";
  o.resourceData = text;
  CHECK([o.resourceDataB isEqualToData:[text dataUsingEncoding:NSUTF8StringEncoding]]);
  CHECK([o.resourceDataB length] > [text length]);
  CHECK_NS(o.resourceData, text);
  const char bytes[] = {'a', 0, 'b', (char)0xff};
  o.resourceDataB = [NSData dataWithBytes:bytes length:4];
  CHECK([o.resourceDataB length] == 4 && memcmp([o.resourceDataB bytes], bytes, 4) == 0);
  o.resourceDataB = [NSData data];
  CHECK(o.resourceDataB != nil && [o.resourceDataB length] == 0);

  // Three reads answer an index outside their group themselves, without an
  // error code, so they do not raise: the secure flag NO, the operation -1
  // (with the group's text), the content length 0.
  int operation = 0;
  CHECK_NO_RAISE(operation = [o propertyOperation:7]);
  CHECK(operation == -1 && o.lastErrorCode == 0);
  CHECK_NS(o.lastError, @"Invalid property index.");
  long long length = -1;
  CHECK_NO_RAISE(length = [o resourceContentLength:-1]);
  CHECK(length == 0 && o.lastErrorCode == 0);
  BOOL secure = YES;
  CHECK_NO_RAISE(secure = [o cookieSecure:3]);
  CHECK(!secure);

  // Raising off: what the component gives for a failed read.
  o.raiseNSException = NO;
  CHECK_NS([o resourceURI:0], @"");
  CHECK(o.lastErrorCode == 432);
  CHECK([o getProperty:@"nothing"] == nil);
  CHECK(o.lastErrorCode == 472);
  o.raiseNSException = YES;
  CHECK_RAISES(o.SSLCertStoreType = 23, @"The SecurityKey store type is not supported for this operation.");
  [o reset];
  CHECK(o.propertyCount == 0 && o.namespaceCount == 0);
}

/* ---- against apache2 ---------------------------------------------------------------------- */

@interface WebDAVRecorder : NSObject <VelquorWebDAVDelegate> {
 @public
  NSMutableArray* events;
  NSMutableDictionary* lengths;  // DirList: URI to content length
}
@end
@implementation WebDAVRecorder
- (id)init {
  self = [super init];
  events = [[NSMutableArray alloc] init];
  lengths = [[NSMutableDictionary alloc] init];
  return self;
}
- (void)dealloc {
  [events release];
  [lengths release];
  [super dealloc];
}
- (void)onDirList:(NSString*)uri :(NSString*)name :(NSString*)language :(long long)length :(NSString*)type
                 :(NSString*)modified {
  (void)language;
  (void)type;
  (void)modified;
  [lengths setObject:[NSNumber numberWithLongLong:length] forKey:uri];
  [events addObject:[NSString stringWithFormat:@"DirList %@ %@", uri, name]];
}
- (void)onResourceProperties:(NSString*)uri :(NSString*)xml {
  [events addObject:[NSString stringWithFormat:@"ResourceProperties %@%@", uri, Contains(xml, @"response") ? @" xml" : @""]];
}
- (void)onStatus:(NSString*)version :(int)code :(NSString*)text {
  (void)version;
  (void)text;
  [events addObject:[NSString stringWithFormat:@"Status %d", code]];
}
- (void)onError:(int)code :(NSString*)text {
  [events addObject:[NSString stringWithFormat:@"Error %d %@", code, text]];
}
@end

static void Resources(void) {
  WebDAVRecorder* r = [[[WebDAVRecorder alloc] init] autorelease];
  VelquorWebDAV* o = [VelquorWebDAV webdav];
  o.delegate = r;
  o.timeout = 20;
  const long long big = 3LL << 30;  // 3 GiB, above what an int holds
  CHECK(WebDAVPeerSparseFile("big.bin", big) == 1);
  CHECK_NO_RAISE([o makeDirectory:Url("/col/")]);
  o.resourceData = @"twelve bytes";
  CHECK_NO_RAISE([o putResource:Url("/col/a.txt")]);
  CHECK_NS(Str(WebDAVPeerRead("col/a.txt")), @"twelve bytes");
  CHECK([o checkFileExists:Url("/col/a.txt")]);
  BOOL exists = YES;
  CHECK_NO_RAISE(exists = [o checkFileExists:Url("/col/missing.txt")]);
  CHECK(!exists);

  // The listing, the 3 GiB file's length whole in both places.
  o.depth = 2;  // "Depth: 1": the collection and its members
  CHECK_NO_RAISE([o listDirectory:Url("/")]);
  int at = -1;
  for (int i = 0; i < o.resourceCount; ++i) {
    CHECK_NO_RAISE([o resourceURI:i]);
    CHECK_NO_RAISE([o resourceContentType:i]);
    CHECK_NO_RAISE([o resourceDisplayName:i]);
    CHECK_NO_RAISE([o resourceContentLanguage:i]);
    if ([[o resourceURI:i] isEqualToString:@"/big.bin"]) at = i;
  }
  CHECK(at >= 0);
  if (at >= 0) {
    CHECK([o resourceContentLength:at] == big);
    CHECK(![[o resourceLastModified:at] isEqualToString:@""]);
  }
  CHECK([[r->lengths objectForKey:@"/big.bin"] longLongValue] == big);
  CHECK(Contains([r->events componentsJoinedByString:@"\n"], @"DirList /col/"));
  CHECK_RAISES([o resourceURI:o.resourceCount], @"Invalid Resource Index.");
  o.depth = 0;

  // Get, copy, move, delete.
  o.resourceData = @"";
  CHECK_NO_RAISE([o getResource:Url("/col/a.txt")]);
  CHECK_NS(o.resourceData, @"twelve bytes");
  CHECK_NS(o.statusLine, @"HTTP/1.1 200 OK");
  CHECK(Contains(o.transferredHeaders, @"Content-Length: 12"));
  CHECK_NO_RAISE([o copyResource:Url("/col/a.txt") :Url("/col/b.txt")]);
  CHECK_NO_RAISE([o moveResource:Url("/col/a.txt") :Url("/col/c.txt")]);
  CHECK_NS(Str(WebDAVPeerRead("col/b.txt")), @"twelve bytes");
  CHECK_NS(Str(WebDAVPeerRead("col/c.txt")), @"twelve bytes");
  CHECK(![o checkFileExists:Url("/col/a.txt")]);
  CHECK_NO_RAISE([o deleteResource:Url("/col/b.txt")]);
  CHECK(![o checkFileExists:Url("/col/b.txt")]);
  // A request that fails raises with the status in the component's text.
  NSString* reason = nil;
  RAISED_REASON([o getResource:Url("/col/b.txt")], reason);
  CHECK(Contains(reason, @"404"));
  CHECK(o.lastErrorCode == 151);
  o.raiseNSException = NO;
  [o getResource:Url("/col/b.txt")];
  CHECK(o.lastErrorCode == 151);
  o.raiseNSException = YES;

  // Lock and unlock: another object without the token is refused meanwhile.
  o.lockScope = @"exclusive";
  o.lockOwner = @"objc host";
  o.lockTimeout = 60;
  CHECK_NO_RAISE([o lockResource:Url("/col/c.txt")]);
  CHECK(![o.lockToken isEqualToString:@""]);
  VelquorWebDAV* other = [VelquorWebDAV webdav];
  other.resourceData = @"v2";
  CHECK_RAISES([other putResource:Url("/col/c.txt")], nil);
  CHECK(Contains(other.lastError, @"423"));
  CHECK_NO_RAISE([o unLockResource:Url("/col/c.txt")]);
  CHECK_NO_RAISE([other putResource:Url("/col/c.txt")]);
  CHECK_NS(Str(WebDAVPeerRead("col/c.txt")), @"v2");

  // A property set with PROPPATCH and found again with PROPFIND.
  [o reset];
  o.delegate = r;
  [o addNamespace:@"z" :@"urn:velquor:test"];
  [o setProperty:@"z:color" :@"red"];
  [o setPropertyOperation:0 :1];
  CHECK_NO_RAISE([o patchProperties:Url("/col/c.txt")]);
  CHECK_NO_RAISE([o findProperties:Url("/col/c.txt")]);
  CHECK([r->events containsObject:@"ResourceProperties /col/c.txt xml"]);
  BOOL found = NO;
  for (int i = 0; i < o.propertyCount; ++i) {
    if ([[o propertyNamespaceURI:i] isEqualToString:@"urn:velquor:test"]) {
      found = [[o propertyValue:i] isEqualToString:@"red"];
      CHECK_NS([o getProperty:[o propertyName:i]], @"red");
    }
    CHECK_NO_RAISE([o propertyStatus:i]);
  }
  CHECK(found);
  CHECK_RAISES([o propertyAttr:o.propertyCount], @"Invalid property index.");
  CHECK_NO_RAISE([o findPropertyNames:Url("/col/c.txt")]);
  CHECK(o.propertyCount > 0);
  // A custom request goes out with the method given.
  CHECK_NO_RAISE([o sendCustomRequest:@"DELETE" :Url("/col/c.txt") :@""]);
  CHECK(![o checkFileExists:Url("/col/c.txt")]);

  // The stream ids and the other ids without an event reach no delegate
  // method; the reserved id answers 0 at once.
  const NSUInteger before = [r->events count];
  for (int id = 500; id <= 509; ++id) CHECK(WebDAV_cSink(o, id, 0, NULL, NULL) == o.eventErrorCode);
  CHECK([r->events count] == before);
  CHECK(WebDAV_cSink(o, 2003, 2, NULL, NULL) == 0);
  o.delegate = nil;
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  MemberNumbers();
  Selectors();
  WithoutServer();
  if (WebDAVPeerStart() != 1) {
    fprintf(stderr, "apache2 with mod_dav did not start: %s\n", WebDAVPeerWhy());
    ++g_failures;
  } else {
    Resources();
  }
  WebDAVPeerStop();
  [pool drain];
  return HostChecksDone("webdav_host");
}
