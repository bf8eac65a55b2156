/* The web-service classes (VelquorREST, VelquorSOAP, VelquorRSS,
 * VelquorWebForm, VelquorWebUpload, VelquorGRPC) from an Objective-C host:
 * the frame's defaults and helpers on every class, the login and header
 * properties that the five HTTP-form classes share, and, against nginx on
 * 127.0.0.1 that the host starts itself, the Basic login, parsed headers,
 * body limits, localFile, the followRedirects rules with the delegate's
 * answer, and REST's by-reference entity text. Exits nonzero on failure. */
#import "VelquorGRPC.h"
#import "VelquorREST.h"
#import "VelquorRSS.h"
#import "VelquorSOAP.h"
#import "VelquorWebForm.h"
#import "VelquorWebUpload.h"

#include <stdio.h>

#include "objc_check.h"

int WebPeerStart(void);
const char* WebPeerWhy(void);
const char* WebPeerScratch(const char* name);
void WebPeersStop(void);

/* RFC 7617's example login. */
static NSString* const kUser = @"Aladdin";
static NSString* const kPassword = @"open sesame";
static NSString* const kBasic = @"Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==";

static void SendREST(id o, NSString* url) { [(VelquorREST*)o get:url]; }
static void SendRSS(id o, NSString* url) { [(VelquorRSS*)o getURL:url]; }
static void SendSOAP(id o, NSString* url) {
  [(VelquorSOAP*)o setURL:url];
  [(VelquorSOAP*)o sendPacket];
}
static void SendWebForm(id o, NSString* url) { [(VelquorWebForm*)o submitTo:url]; }
static void SendWebUpload(id o, NSString* url) {
  [(VelquorWebUpload*)o addFormVar:@"field" :@"value"];
  [(VelquorWebUpload*)o uploadTo:url];
}

typedef struct WebClass {
  const char* name;
  Class cls;
  NSString* contentType;  // the default, nil where the class has none
  void (*send)(id object, NSString* url);
} WebClass;

/* The five classes with the HTTP request properties; GRPC has the frame. */
static WebClass kHttpForms[5];
static void FillClasses(void) {
  WebClass forms[5] = {
      {"REST", [VelquorREST class], @"text/xml", SendREST},
      {"RSS", [VelquorRSS class], nil, SendRSS},
      {"SOAP", [VelquorSOAP class], @"", SendSOAP},
      {"WebForm", [VelquorWebForm class], @"application/x-www-form-urlencoded", SendWebForm},
      {"WebUpload", [VelquorWebUpload class], @"", SendWebUpload},
  };
  memcpy(kHttpForms, forms, sizeof forms);
}

static id Make(Class cls) { return [[[cls alloc] init] autorelease]; }

#define CHECK_FOR(name, cond)                                                \
  do {                                                                       \
    if (!(cond)) {                                                           \
      fprintf(stderr, "%s:%d: [%s] %s\n", __FILE__, __LINE__, name, #cond);  \
      ++g_failures;                                                          \
    }                                                                        \
  } while (0)

/* ---- the frame, on every class ---------------------------------------------------- */

static void FrameOfEveryClass(void) {
  Class all[6] = {[VelquorREST class], [VelquorRSS class], [VelquorSOAP class],
                  [VelquorWebForm class], [VelquorWebUpload class], [VelquorGRPC class]};
  for (int i = 0; i < 6; ++i) {
    const char* name = [NSStringFromClass(all[i]) UTF8String];
    id o = Make(all[i]);
    CHECK_FOR(name, [o raiseNSException]);
    CHECK_FOR(name, [o lastErrorCode] == 0);
    CHECK_FOR(name, [[o VERSION] isEqualToString:@"VELQUOR_VERSION_24_0_9357"]);
    // Created in run-loop mode.
    CHECK_FOR(name, [[[o config:@"ProcessIdleEvents"] lowercaseString] isEqualToString:@"true"]);
    // An unknown setting raises with the component's text as name and
    // reason; with the flag off the code stays for the host.
    NSString* reason = nil;
    RAISED_REASON([o config:@"NoSuchSetting=1"], reason);
    CHECK_FOR(name, [reason isEqualToString:@"Unknown config setting."]);
    [o setRaiseNSException:NO];
    CHECK_NO_RAISE([o config:@"NoSuchSetting=1"]);
    CHECK_FOR(name, [o lastErrorCode] != 0);
    // The date helpers count 100 ns ticks from 1601.
    NSDate* epoch = [o longLongToNSDate:116444736000000000LL];
    CHECK_FOR(name, [epoch timeIntervalSince1970] == 0.0);
    CHECK_FOR(name, [o nsdateToLongLong:epoch] == 116444736000000000LL);
    CHECK_FOR(name, [o nsdateToLongLong:[NSDate dateWithTimeIntervalSince1970:1.5]] == 116444736015000000LL);
  }
  // GRPC's reset restores the connection level, run-loop mode included.
  VelquorGRPC* grpc = [VelquorGRPC grpc];
  [grpc reset];
  CHECK_NS([[grpc config:@"ProcessIdleEvents"] lowercaseString], @"false");
  // A GRPC call has no login or request headers of the HTTP forms.
  CHECK(![grpc respondsToSelector:@selector(setUser:)]);
  CHECK(![grpc respondsToSelector:@selector(authScheme)]);
  CHECK(![[VelquorRSS rss] respondsToSelector:@selector(setURL:)]);
}

/* ---- request properties of the five HTTP forms, without a server ---------------------- */

static void RequestPropertiesOffline(void) {
  for (int i = 0; i < 5; ++i) {
    const WebClass* c = &kHttpForms[i];
    id o = Make(c->cls);
    CHECK_FOR(c->name, [o authScheme] == 0 && [o followRedirects] == 0);
    CHECK_FOR(c->name, [o transferredDataLimit] == 0 && [o parsedHeaderCount] == 0);
    CHECK_FOR(c->name, c->contentType == nil ? ![o respondsToSelector:@selector(contentType)]
                                             : [[o contentType] isEqualToString:c->contentType]);
    CHECK_FOR(c->name, [[o transferredDataB] length] == 0 && [[o transferredData] isEqualToString:@""]);
    // One byte each.
    [o setFollowRedirects:257];
    CHECK_FOR(c->name, [o followRedirects] == 1);
    [o setAuthScheme:260];
    CHECK_FOR(c->name, [o authScheme] == 4);
    CHECK_FOR(c->name, [[[o config:@"KeepAlive"] lowercaseString] isEqualToString:@"true"]);
    // Basic: the value follows user and password.
    [o setAuthScheme:0];
    [o setUser:kUser];
    [o setPassword:kPassword];
    CHECK_FOR(c->name, [[o authorization] isEqualToString:kBasic]);
    [o setAuthScheme:0];  // the stored value again keeps the login
    CHECK_FOR(c->name, [[o user] isEqualToString:kUser] && [[o authorization] isEqualToString:kBasic]);
    [o setAuthScheme:1];  // a change empties it
    CHECK_FOR(c->name, [[o user] isEqualToString:@""] && [[o password] isEqualToString:@""]);
    CHECK_FOR(c->name, [[o authorization] isEqualToString:@""]);
    // A host's authorization text makes the scheme Proprietary, and stays.
    [o setAuthScheme:0];
    [o setAuthorization:@"Bearer abc"];
    CHECK_FOR(c->name, [o authScheme] == 2);
    [o setUser:kUser];
    CHECK_FOR(c->name, [[o authorization] isEqualToString:@"Bearer abc"]);
    [o setAuthScheme:6];
    [o setAuthorization:@"Bearer xyz"];
    CHECK_FOR(c->name, [o authScheme] == 6);
    // nil reaches the component as an empty text.
    [o setUser:nil];
    CHECK_FOR(c->name, [[o user] isEqualToString:@""]);
    // The 64-bit limit whole both ways.
    long long limits[3] = {5000000000LL, -1, 0};
    for (int k = 0; k < 3; ++k) {
      [o setTransferredDataLimit:limits[k]];
      CHECK_FOR(c->name, [o transferredDataLimit] == limits[k]);
    }
    // No parsed header yet: 432, raised or left in the code.
    CHECK_RAISES([o parsedHeaderField:-1], nil);
    CHECK_FOR(c->name, [o lastErrorCode] == 432);
    CHECK_FOR(c->name, ![o respondsToSelector:@selector(setStatusLine:)] &&
                           ![o respondsToSelector:@selector(setTransferredData:)] &&
                           ![o respondsToSelector:@selector(setParsedHeaderCount:)]);
  }
}

/* ---- against nginx --------------------------------------------------------------------- */

@interface WebRecorder : NSObject <VelquorRESTDelegate> {
 @public
  VelquorREST* owner;
  NSMutableArray* events;
  int redirectAnswer;  // stored through accept when >= 0
  int redirectPreset;
  NSString* urlInRedirect;
  NSString* entityText;  // given for every entity (nil clears it)
  NSString* entitySeen;
}
@end
@implementation WebRecorder
- (id)init {
  self = [super init];
  events = [[NSMutableArray alloc] init];
  redirectAnswer = redirectPreset = -1;
  return self;
}
- (void)dealloc {
  [events release];
  [urlInRedirect release];
  [entitySeen release];
  [super dealloc];
}
- (void)onRedirect:(NSString*)location :(int*)accept {
  redirectPreset = *accept;
  [events addObject:[NSString stringWithFormat:@"Redirect %@", location]];
  [urlInRedirect release];
  urlInRedirect = [owner.URL copy];
  if (redirectAnswer >= 0) *accept = redirectAnswer;
}
- (void)onEvalEntity:(NSString*)entity :(NSString**)value {
  [entitySeen release];
  entitySeen = [[NSString alloc] initWithFormat:@"%@=%@", entity, *value];
  *value = entityText;
}
@end

static NSString* Url(int port, NSString* path) { return [NSString stringWithFormat:@"http://127.0.0.1:%d%@", port, path]; }

static void BasicLogin(int port) {
  VelquorREST* rest = [VelquorREST rest];
  rest.timeout = 10;
  CHECK_RAISES([rest get:Url(port, @"/login/ok.txt")], nil);
  CHECK(rest.lastErrorCode == 151);
  CHECK([rest.statusLine hasPrefix:@"HTTP/1.1 401"]);
  rest.user = kUser;
  rest.password = kPassword;
  CHECK_NO_RAISE([rest get:Url(port, @"/login/ok.txt")]);
  CHECK_NS(rest.transferredData, @"logged in\n");
  // What nginx received, and the host's extra header, through each class.
  for (int i = 0; i < 5; ++i) {
    const WebClass* c = &kHttpForms[i];
    id o = Make(c->cls);
    [o setTimeout:10];
    [o setUser:kUser];
    [o setPassword:kPassword];
    [o setOtherHeaders:@"X-Extra: yes\r\n\r\n"];
    NSString* reason = nil;
    RAISED_REASON(c->send(o, Url(port, @"/echo")), reason);
    CHECK_FOR(c->name, reason == nil);
    if (reason != nil) fprintf(stderr, "  [%s] %s\n", c->name, [reason UTF8String]);
    NSString* want = [NSString stringWithFormat:@"auth=%@ extra=yes", kBasic];
    CHECK_FOR(c->name, [[o transferredData] isEqualToString:want]);
    // The lines go out ended by one CR LF: the empty line is dropped.
    CHECK_FOR(c->name, [[o otherHeaders] isEqualToString:@"X-Extra: yes\r\n"]);
    // Parsed headers in arrival order, name and value at one index.
    const int count = [o parsedHeaderCount];
    int first = -1, second = -1;
    for (int k = 0; k < count; ++k) {
      if ([[o parsedHeaderField:k] isEqualToString:@"X-First"] && [[o parsedHeaderValue:k] isEqualToString:@"one"]) first = k;
      if ([[o parsedHeaderField:k] isEqualToString:@"X-Second"] && [[o parsedHeaderValue:k] isEqualToString:@"two"]) second = k;
    }
    CHECK_FOR(c->name, first >= 0 && second == first + 1);
    CHECK_FOR(c->name, [[o transferredHeaders] rangeOfString:@"X-First: one\r\n"].location != NSNotFound);
    CHECK_RAISES([o parsedHeaderValue:count], nil);
    [o setRaiseNSException:NO];
    CHECK_FOR(c->name, [[o parsedHeaderField:-1] isEqualToString:@""] && [o lastErrorCode] == 432);
    if ([o respondsToSelector:@selector(statusLine)]) {
      CHECK_FOR(c->name, [[o statusLine] isEqualToString:@"HTTP/1.1 200 OK"]);
    }
  }
}

static void BodyLimitsAndLocalFile(int port) {
  VelquorREST* rest = [VelquorREST rest];
  rest.timeout = 10;
  struct {
    long long limit;
    NSUInteger kept;
  } cases[] = {{10, 10}, {0, 25}, {-1, 0}, {25, 25}, {24, 24}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    rest.transferredDataLimit = cases[i].limit;
    if (cases[i].limit > 0 && cases[i].limit < 25) {
      // A body over the limit keeps the limit and fails the request.
      CHECK_RAISES([rest get:Url(port, @"/body25.txt")], @"The response body is larger than TransferredDataLimit.");
      CHECK([rest lastErrorCode] == VELQUOR_REST_ERR_BODY_TOO_LARGE);
    } else {
      CHECK_NO_RAISE([rest get:Url(port, @"/body25.txt")]);
    }
    NSString* want = [@"0123456789abcdefghijklmno" substringToIndex:cases[i].kept];
    CHECK_NS(rest.transferredData, want);
    CHECK([rest.transferredDataB isEqualToData:[want dataUsingEncoding:NSASCIIStringEncoding]]);
  }
  // NUL bytes: all of them in both forms.
  rest.transferredDataLimit = 0;
  CHECK_NO_RAISE([rest get:Url(port, @"/nul.bin")]);
  CHECK([rest.transferredDataB isEqualToData:[NSData dataWithBytes:"a\0b\0c" length:5]]);
  CHECK([rest.transferredData length] == 5);
  // localFile takes a 200 body; a 404 leaves the file alone.
  NSString* file = [NSString stringWithUTF8String:WebPeerScratch("saved.txt")];
  rest.localFile = file;
  CHECK_NO_RAISE([rest get:Url(port, @"/body25.txt")]);
  CHECK_NS(rest.transferredData, @"");
  CHECK_NS([NSString stringWithContentsOfFile:file encoding:NSASCIIStringEncoding error:NULL],
           @"0123456789abcdefghijklmno");
  rest.raiseNSException = NO;
  [rest get:Url(port, @"/missing")];
  CHECK(rest.lastErrorCode == 151);
  CHECK([rest.transferredData rangeOfString:@"404"].location != NSNotFound);
  CHECK_NS([NSString stringWithContentsOfFile:file encoding:NSASCIIStringEncoding error:NULL],
           @"0123456789abcdefghijklmno");
}

static void Redirects(int port) {
  WebRecorder* rec = [[[WebRecorder alloc] init] autorelease];
  VelquorREST* rest = [VelquorREST rest];
  rec->owner = rest;
  rest.delegate = rec;
  rest.timeout = 10;
  NSString* moved = Url(port, @"/moved");
  NSString* target = Url(port, @"/target");
  // 0: not followed, no event.
  CHECK_RAISES([rest get:moved], nil);
  CHECK(rest.lastErrorCode == 151);
  CHECK(rec->events.count == 0);
  CHECK_NS(rest.URL, moved);
  // 1, refused by the delegate: URL reads the location during the event and
  // the request's own URL again after it.
  rest.followRedirects = 1;
  rec->redirectAnswer = 0;
  CHECK_RAISES([rest get:moved], nil);
  CHECK(rest.lastErrorCode == 151);
  CHECK(rec->redirectPreset == 1);
  CHECK_NS(rec->urlInRedirect, target);
  CHECK_NS(rest.URL, moved);
  // 1, left alone: followed; URL is the new location.
  rec->redirectAnswer = -1;
  CHECK_NO_RAISE([rest get:moved]);
  CHECK_NS(rest.transferredData, @"moved here\n");
  CHECK_NS(rest.URL, target);
  // PUT is followed only with 1.
  int modes[3] = {1, 2, 3};
  for (int i = 0; i < 3; ++i) {
    rest.followRedirects = modes[i];
    [rec->events removeAllObjects];
    NSString* reason = nil;
    RAISED_REASON([rest put:moved], reason);
    if (modes[i] == 1) {
      CHECK(reason == nil);
      CHECK_NS(rest.transferredData, @"moved here\n");
    } else {
      CHECK(reason != nil && rest.lastErrorCode == 151);
      CHECK(rec->events.count == 0);
      CHECK_NS(rest.URL, moved);
    }
  }
  // 2 to another scheme: the preset is 0, and refused it stays refused.
  rest.followRedirects = 2;
  [rec->events removeAllObjects];
  CHECK_RAISES([rest get:Url(port, @"/to-https")], nil);
  CHECK(rest.lastErrorCode == 151);
  CHECK(rec->redirectPreset == 0);
  CHECK_NS(rest.URL, Url(port, @"/to-https"));
}

static void EntityByReference(int port) {
  WebRecorder* rec = [[[WebRecorder alloc] init] autorelease];
  VelquorREST* rest = [VelquorREST rest];
  rest.delegate = rec;
  rest.timeout = 10;
  NSString* answers[2] = {@"world \u00e9", nil};
  NSString* texts[2] = {@"hello world \u00e9", @"hello "};
  for (int i = 0; i < 2; ++i) {
    rec->entityText = answers[i];
    CHECK_NO_RAISE([rest get:Url(port, @"/entity.xml")]);
    CHECK(rec->entitySeen != nil && [rec->entitySeen hasPrefix:@"who="]);
    rest.XPath = @"/a";
    CHECK_NS(rest.XText, texts[i]);
  }
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  FillClasses();
  FrameOfEveryClass();
  RequestPropertiesOffline();
  const int port = WebPeerStart();
  if (port == 0) {
    printf("webservice_host: nginx did not start, the server cases are skipped: %s\n", WebPeerWhy());
  } else {
    BasicLogin(port);
    BodyLimitsAndLocalFile(port);
    Redirects(port);
    EntityByReference(port);
  }
  WebPeersStop();
  [pool drain];
  return HostChecksDone("webservice_host");
}
