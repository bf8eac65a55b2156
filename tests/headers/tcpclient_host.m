/* VelquorTCPClient from an Objective-C host against peers on 127.0.0.1 that
 * it starts itself: a socat echo server (the bytes that send:, sendText: and
 * sendLine: put on the wire, U+0000 and nil among them, coming back through
 * onDataIn:: in the run loop; getLine) and openssl s_server (the accept
 * answer through the delegate's int*). Exits nonzero on failure. */
#import "VelquorTCPClient.h"

#include "net/socat_peer.h"
#include "objc_check.h"

int TlsPeerStart(void);
void PeersStop(void);

@interface TcpRecorder : NSObject <VelquorTCPClientDelegate> {
 @public
  NSMutableData* received;
  NSData* lastBlock;  // the NSData of the last DataIn itself
  NSData* kept;       // a copy made inside the method
  int certAnswer;     // stored through the accept pointer when >= 0
  int certPreset;
  int certEvents;
  BOOL throwAfterAnswer;
  int errors;
}
@end
@implementation TcpRecorder
- (id)init {
  self = [super init];
  received = [[NSMutableData alloc] init];
  certAnswer = certPreset = -1;
  return self;
}
- (void)dealloc {
  [received release];
  [kept release];
  [super dealloc];
}
- (void)onDataIn:(NSData*)text :(BOOL)EOL {
  (void)EOL;
  [received appendData:text];
  lastBlock = text;
  [kept release];
  kept = [text copy];
}
- (void)onSSLServerAuthentication:(NSData*)cert :(NSString*)subject :(NSString*)issuer :(NSString*)status
                                 :(int*)accept {
  (void)cert;
  (void)subject;
  (void)issuer;
  (void)status;
  ++certEvents;
  certPreset = *accept;
  if (certAnswer >= 0) *accept = certAnswer;
  if (throwAfterAnswer) [NSException raise:@"Refused" format:@"after the answer"];
}
- (void)onError:(int)code :(NSString*)text {
  (void)code;
  (void)text;
  ++errors;
}
@end

/* Implements nothing. */
@interface SilentTcp : NSObject <VelquorTCPClientDelegate>
@end
@implementation SilentTcp
@end

static void Offline(void) {
  VelquorTCPClient* tcp = [VelquorTCPClient tcpclient];
  tcp.timeout = 0;
  CHECK_RAISES([tcp getLine], @"GetLine requires a positive Timeout value.");
  CHECK(tcp.lastErrorCode == 301);
  tcp.raiseNSException = NO;
  CHECK([tcp getLine] == nil);
  CHECK(tcp.lastErrorCode == 301);
  tcp.raiseNSException = YES;
  CHECK_RAISES([tcp sendFile:@"/etc/hostname"], @"This operation cannot be performed in a non-blocking manner.");
  CHECK(tcp.lastErrorCode == 702);
  tcp.timeout = 5;
  CHECK_RAISES([tcp sendFile:@""], @"You must provide the name of a file to send.");
  CHECK(tcp.lastErrorCode == 3);
  CHECK_RAISES([tcp sendFile:nil], @"You must provide the name of a file to send.");
  // EOL in both forms; the server certificate block has no setters.
  tcp.EOLB = [NSData dataWithBytes:"\0\n" length:2];
  CHECK([tcp.EOLB isEqualToData:[NSData dataWithBytes:"\0\n" length:2]]);
  tcp.EOL = @"\r\n";
  CHECK([tcp.EOLB isEqualToData:[NSData dataWithBytes:"\r\n" length:2]]);
  CHECK_NS(tcp.SSLServerCertEncoded, @"");
  CHECK(tcp.SSLServerCertEncodedB != nil && [tcp.SSLServerCertEncodedB length] == 0);
  CHECK(![tcp respondsToSelector:@selector(setSSLServerCertEncodedB:)]);
  CHECK(![tcp respondsToSelector:@selector(setSSLServerCertStore:)]);
  CHECK([tcp respondsToSelector:@selector(setSSLCertStoreB:)]);
  CHECK([tcp respondsToSelector:@selector(setSSLAcceptServerCertEncoded:)]);
}

static void Echo(int port) {
  TcpRecorder* rec = [[[TcpRecorder alloc] init] autorelease];
  VelquorTCPClient* tcp = [VelquorTCPClient tcpclient];
  tcp.delegate = rec;
  tcp.timeout = 5;
  [tcp connectTo:@"127.0.0.1" :port];
  CHECK(tcp.connected);
  // Text stops at U+0000, NSData does not; nil sends nothing, or CR LF alone.
  const unichar withNul[] = {'a', 'b', 0, 'c', 'd'};
  [tcp sendText:[NSString stringWithCharacters:withNul length:5]];
  [tcp send:[NSData dataWithBytes:"ab\0cd" length:5]];
  [tcp sendText:nil];
  [tcp sendLine:nil];
  [tcp sendLine:@"\u00e9"];
  [tcp send:[NSData data]];
  const char want[] = "ab" "ab\0cd" "\r\n" "\xc3\xa9\r\n";
  const NSUInteger length = sizeof want - 1;
  SPIN_UNTIL([rec->received length] >= length, 5);
  CHECK([rec->received isEqualToData:[NSData dataWithBytes:want length:length]]);
  // The copy made in the method holds the bytes of the last block.
  CHECK(rec->kept != nil && [rec->kept length] > 0);
  CHECK(tcp.bytesSent > 0);
  // getLine takes the next line from the wire, up to EOL.
  tcp.EOL = @"\r\n";
  [tcp sendLine:@"line one"];
  CHECK_NS([tcp getLine], @"line one");
  [tcp disconnect];
  CHECK(!tcp.connected);
}

static void Certificate(void) {
  // 0 through the pointer refuses, also when the method raises afterwards.
  struct {
    int answer;
    BOOL throwAfter;
    BOOL delegateHasMethod;
    BOOL connects;
  } cases[] = {{0, NO, YES, NO}, {0, YES, YES, NO}, {-1, NO, NO, NO}, {1, NO, YES, YES}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const int port = TlsPeerStart();
    if (port == 0) {
      printf("tcpclient_host: openssl s_server did not start, the certificate cases are skipped\n");
      return;
    }
    TcpRecorder* rec = [[[TcpRecorder alloc] init] autorelease];
    SilentTcp* silent = [[[SilentTcp alloc] init] autorelease];
    rec->certAnswer = cases[i].answer;
    rec->throwAfterAnswer = cases[i].throwAfter;
    VelquorTCPClient* tcp = [VelquorTCPClient tcpclient];
    id<VelquorTCPClientDelegate> delegate = rec;
    if (!cases[i].delegateHasMethod) delegate = silent;
    [tcp setDelegate:delegate];
    tcp.timeout = 5;
    tcp.SSLEnabled = YES;
    tcp.raiseNSException = NO;
    [tcp connectTo:@"127.0.0.1" :port];
    if (tcp.connected != cases[i].connects) fprintf(stderr, "certificate case %zu\n", i);
    CHECK(tcp.connected == cases[i].connects);
    if (cases[i].delegateHasMethod) {
      CHECK(rec->certEvents == 1 && rec->certPreset == 0);  // self-signed: refused unless answered
    }
    if (cases[i].throwAfter) CHECK(tcp.eventErrorCode == -1 || rec->errors > 0);
    if (cases[i].connects) {
      CHECK([tcp.SSLServerCertSubject rangeOfString:@"localhost"].location != NSNotFound);
      CHECK([tcp.SSLServerCertEncodedB length] > 0);
      [tcp sendLine:@"abc"];
      tcp.raiseNSException = YES;
      CHECK_NS([tcp getLine], @"cba");
      [tcp disconnect];
    }
  }
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  Offline();
  SocatPeer echo;
  if (SocatStart(&echo, "TCP4-LISTEN:0,bind=127.0.0.1,reuseaddr,fork", "PIPE") != 0) {
    printf("tcpclient_host: socat did not start, the echo cases are skipped\n");
  } else {
    Echo(echo.port);
    SocatStop(&echo);
  }
  Certificate();
  PeersStop();
  [pool drain];
  return HostChecksDone("tcpclient_host");
}
