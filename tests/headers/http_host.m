/* VelquorHTTP from an Objective-C host against nginx over https on
 * 127.0.0.1, which the host starts itself: the certificate answer and the
 * redirect answer through the delegate's int*, the body as NSData blocks of
 * onTransfer::::, cookies and their index errors, a kept connection closed
 * by the server and seen from the run loop, and the class's failures as
 * exceptions or codes. Exits nonzero on failure. */
#import "VelquorHTTP.h"

#include "objc_check.h"

int HttpPeerStart(long long bytes);
const char* HttpPeerWhy(void);
const char* HttpPeerCertificate(void);
void PeersStop(void);

static const long long kBigBytes = 1 << 20;

@interface HttpRecorder : NSObject <VelquorHTTPDelegate> {
 @public
  NSMutableArray* events;  // "Name args" per event
  NSMutableData* body;     // the Transfer blocks
  int certAnswer;          // stored through the accept pointer when >= 0
  int certPreset;          // the value found there
  int redirectAnswer;
  int redirectPreset;
  int transfers;
}
@end
@implementation HttpRecorder
- (id)init {
  self = [super init];
  events = [[NSMutableArray alloc] init];
  body = [[NSMutableData alloc] init];
  certAnswer = redirectAnswer = certPreset = redirectPreset = -1;
  return self;
}
- (void)dealloc {
  [events release];
  [body release];
  [super dealloc];
}
- (void)onSSLServerAuthentication:(NSData*)cert :(NSString*)subject :(NSString*)issuer :(NSString*)status
                                 :(int*)accept {
  (void)issuer;
  (void)status;
  certPreset = *accept;
  [events addObject:[NSString stringWithFormat:@"SSLServerAuthentication %lu %@", (unsigned long)[cert length],
                                               subject]];
  if (certAnswer >= 0) *accept = certAnswer;
}
- (void)onRedirect:(NSString*)location :(int*)accept {
  redirectPreset = *accept;
  [events addObject:[NSString stringWithFormat:@"Redirect %@", location]];
  if (redirectAnswer >= 0) *accept = redirectAnswer;
}
- (void)onSetCookie:(NSString*)name :(NSString*)value :(NSString*)expires :(NSString*)domain :(NSString*)path
                   :(BOOL)secure {
  (void)expires;
  (void)domain;
  [events addObject:[NSString stringWithFormat:@"SetCookie %@=%@ %@ %d", name, value, path, secure ? 1 : 0]];
}
- (void)onTransfer:(int)direction :(long long)count :(int)percent :(NSData*)text {
  (void)count;
  (void)percent;
  if (direction == 1) [body appendData:text];
  ++transfers;
}
- (void)onDisconnected:(int)code :(NSString*)text {
  (void)text;
  [events addObject:[NSString stringWithFormat:@"Disconnected %d", code]];
}
- (void)onError:(int)code :(NSString*)text {
  [events addObject:[NSString stringWithFormat:@"Error %d %@", code, text]];
}
@end

/* Implements onTransfer:::: alone. */
@interface TransferOnly : NSObject <VelquorHTTPDelegate> {
 @public
  NSMutableData* body;
}
@end
@implementation TransferOnly
- (id)init {
  self = [super init];
  body = [[NSMutableData alloc] init];
  return self;
}
- (void)dealloc {
  [body release];
  [super dealloc];
}
- (void)onTransfer:(int)direction :(long long)count :(int)percent :(NSData*)text {
  (void)count;
  (void)percent;
  if (direction == 1) [body appendData:text];
}
@end

static BOOL Has(NSArray* lines, NSString* part) {
  for (NSString* line in lines) {
    if ([line rangeOfString:part].location != NSNotFound) return YES;
  }
  return NO;
}

static NSString* Url(int port, NSString* path) { return [NSString stringWithFormat:@"https://127.0.0.1:%d%@", port, path]; }

/* ---- without a server ------------------------------------------------------------ */

static void OfflineMembers(void) {
  VelquorHTTP* http = [VelquorHTTP http];
  // A URL the component rejects: raised with its text, or left in lastErrorCode.
  NSString* reason = nil;
  RAISED_REASON([http get:@"gopher://127.0.0.1/"], reason);
  CHECK(reason != nil && [reason length] > 0);
  const int code = http.lastErrorCode;
  CHECK(code != 0);
  CHECK_NS(reason, http.lastError);
  http.raiseNSException = NO;
  CHECK_NO_RAISE([http get:@"gopher://127.0.0.1/"]);
  CHECK(http.lastErrorCode == code);
  http.raiseNSException = YES;
  // Cookies: the index goes to the component, 432 outside the list.
  [http addCookie:@"a" :@"1"];
  CHECK(http.cookieCount == 1);
  [http setCookieName:0 :@"b\u00e9"];
  [http setCookieValue:0 :@"2"];
  CHECK_NS([http cookieName:0], @"b\u00e9");
  CHECK_NS([http cookieValue:0], @"2");
  CHECK_RAISES([http cookieName:1], @"Invalid cookie index (out of range).");
  CHECK(http.lastErrorCode == 432);
  http.raiseNSException = NO;
  CHECK_NS([http cookieName:-1], @"");
  CHECK(http.lastErrorCode == 432);
  http.raiseNSException = YES;
  // The 64-bit property both ways; postData as text and as bytes.
  http.transferredDataLimit = 5000000000LL;
  CHECK(http.transferredDataLimit == 5000000000LL);
  http.postDataB = [NSData dataWithBytes:"a\0b" length:3];
  CHECK([http.postDataB length] == 3);
  http.postData = @"x=\u00e9";
  CHECK([http.postDataB isEqualToData:[NSData dataWithBytes:"x=\xc3\xa9" length:4]]);
  // No server certificate yet: both forms give an empty value, neither raises.
  CHECK_NO_RAISE(CHECK_NS(http.SSLServerCertEncoded, @""));
  CHECK(http.SSLServerCertEncodedB != nil && [http.SSLServerCertEncodedB length] == 0);
  CHECK(![http respondsToSelector:@selector(setSSLServerCertEncoded:)]);
  CHECK([http respondsToSelector:@selector(setSSLCertEncodedB:)]);
  // config: reads a setting back in the code page; run-loop mode is on.
  [http config:@"UserAgent=Agent \u00e9"];
  CHECK_NS([http config:@"UserAgent"], @"Agent \u00e9");
  CHECK_NS([[http config:@"ProcessIdleEvents"] lowercaseString], @"true");
}

/* ---- against nginx ------------------------------------------------------------------ */

static void Certificate(int port) {
  HttpRecorder* rec = [[[HttpRecorder alloc] init] autorelease];
  VelquorHTTP* http = [VelquorHTTP http];
  http.delegate = rec;
  http.timeout = 10;
  // The self-signed certificate comes with the preset verdict 0; left as is,
  // the request fails.
  CHECK_RAISES([http get:Url(port, @"/")], nil);
  CHECK(rec->certPreset == 0);
  CHECK(Has(rec->events, @"SSLServerAuthentication"));
  CHECK(!Has(rec->events, @"SSLServerAuthentication 0 "));  // the certificate's bytes came along
  // 1 through the pointer accepts it; the body reaches onTransfer and transferredData.
  rec->certAnswer = 1;
  [rec->body setLength:0];
  CHECK_NO_RAISE([http get:Url(port, @"/")]);
  CHECK([rec->body isEqualToData:[@"hello from nginx\n" dataUsingEncoding:NSASCIIStringEncoding]]);
  CHECK([http.transferredDataB isEqualToData:rec->body]);
  CHECK_NS(http.statusLine, @"HTTP/1.1 200 OK");
  CHECK([http.SSLServerCertSubject rangeOfString:@"localhost"].location != NSNotFound);
  CHECK([http.SSLServerCertEncodedB length] > 0);
  CHECK_NS([http config:@"StatusCode"], @"200");
  // A certificate the host names is taken without asking the delegate.
  http.SSLAcceptServerCertEncodedB = http.SSLServerCertEncodedB;
  [http disconnect];
  [rec->events removeAllObjects];
  rec->certAnswer = 0;
  CHECK_NO_RAISE([http get:Url(port, @"/")]);
  CHECK(!Has(rec->events, @"SSLServerAuthentication"));
}

static void RedirectAndCookies(int port) {
  HttpRecorder* rec = [[[HttpRecorder alloc] init] autorelease];
  rec->certAnswer = 1;
  VelquorHTTP* http = [VelquorHTTP http];
  http.delegate = rec;
  http.timeout = 10;
  http.followRedirects = 1;
  // Refused through the pointer: the 302 stands as the failure.
  rec->redirectAnswer = 0;
  CHECK_RAISES([http get:Url(port, @"/moved")], @"HTTP protocol error. 302 Moved Temporarily.");
  CHECK(rec->redirectPreset == 1);
  CHECK(Has(rec->events, [NSString stringWithFormat:@"Redirect %@", Url(port, @"/target")]));
  // Left alone, the preset follows it.
  rec->redirectAnswer = -1;
  [rec->body setLength:0];
  CHECK_NO_RAISE([http get:Url(port, @"/moved")]);
  CHECK([rec->body isEqualToData:[@"moved here\n" dataUsingEncoding:NSASCIIStringEncoding]]);
  // The server's cookie: event, then the indexed accessors.
  CHECK_NO_RAISE([http get:Url(port, @"/cookie")]);
  CHECK(Has(rec->events, @"SetCookie session=abc123 / 1"));
  CHECK(http.cookieCount == 1);
  CHECK_NS([http cookieName:0], @"session");
  CHECK_NS([http cookieValue:0], @"abc123");
  CHECK([http cookieSecure:0]);
  CHECK_RAISES([http cookieDomain:1], @"Invalid cookie index (out of range).");
  CHECK(http.lastErrorCode == 432);
  CHECK(http.parsedHeaderCount > 0);
  CHECK_NS([http parsedHeaderField:0], @"Server");
}

static void TransferBlocks(int port) {
  TransferOnly* only = [[[TransferOnly alloc] init] autorelease];
  VelquorHTTP* http = [VelquorHTTP http];
  http.delegate = only;
  http.timeout = 20;
  // Without onSSLServerAuthentication::::: the host accepts the server's
  // certificate by naming it (PEM text through the string form).
  http.SSLAcceptServerCertEncoded = [NSString stringWithUTF8String:HttpPeerCertificate()];
  CHECK([http.SSLAcceptServerCertSubject rangeOfString:@"localhost"].location != NSNotFound);
  CHECK_NO_RAISE([http get:Url(port, @"/files/big.bin")]);
  CHECK((long long)[only->body length] == kBigBytes);
  NSData* whole = http.transferredDataB;
  CHECK([whole isEqualToData:only->body]);
  // Every 16-byte line carries its own number: nothing lost, nothing twice.
  const char* bytes = (const char*)[only->body bytes];
  int wrong = 0;
  for (long long at = 0; at + 16 <= (long long)[only->body length]; at += 16) {
    char want[24];
    snprintf(want, sizeof want, "%015lld\n", at / 16);
    if (memcmp(bytes + at, want, 16) != 0) ++wrong;
  }
  CHECK(wrong == 0);
}

// A kept connection that nginx closes after its idle second: the close
// arrives from the run loop, not from a request.
static void ClosedInTheRunLoop(int port) {
  HttpRecorder* rec = [[[HttpRecorder alloc] init] autorelease];
  rec->certAnswer = 1;
  VelquorHTTP* http = [VelquorHTTP http];
  http.delegate = rec;
  http.timeout = 10;
  [http config:@"KeepAlive=true"];
  CHECK_NO_RAISE([http get:Url(port, @"/")]);
  CHECK(http.connected);
  CHECK(!Has(rec->events, @"Disconnected"));
  SPIN_UNTIL(!http.connected, 5);
  CHECK(!http.connected);
  CHECK(Has(rec->events, @"Disconnected"));
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  OfflineMembers();
  const int port = HttpPeerStart(kBigBytes);
  if (port == 0) {
    printf("http_host: nginx did not start, the server cases are skipped: %s\n", HttpPeerWhy());
  } else {
    Certificate(port);
    RedirectAndCookies(port);
    TransferBlocks(port);
    ClosedInTheRunLoop(port);
  }
  PeersStop();
  [pool drain];
  return HostChecksDone("http_host");
}
