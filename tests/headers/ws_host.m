/* VelquorWSServer and VelquorWSClient from an Objective-C host against
 * python3-websockets on 127.0.0.1, started by the host: the server answers
 * each upgrade through onWebSocketOpenRequest:::::::::'s pointers (403
 * refuses and gives no Connected; the sub-protocol and extra response
 * headers, nil clearing them, copied back also after the delegate raised)
 * and echoes in the run loop; the client talks to the websockets echo
 * server. The connection-id and index errors of both. Exits nonzero on
 * failure. */
#import "VelquorWSClient.h"
#import "VelquorWSServer.h"

#include "objc_check.h"

int WsEchoStart(void);
int WsClientStart(int port, const char* paths);
const char* WsClientOutput(void);
int WsHaveWebsockets(void);
void PeersStop(void);


@interface OpenHandler : NSObject <VelquorWSServerDelegate> {
 @public
  VelquorWSServer* server;
  NSMutableArray* connected;  // request URIs of Connected connections
  NSMutableDictionary* uris;  // connection id -> request URI
  NSMutableArray* errors;
  NSString* offered;          // the sub-protocols the client asked for
}
@end
@implementation OpenHandler
- (id)init {
  self = [super init];
  connected = [[NSMutableArray alloc] init];
  uris = [[NSMutableDictionary alloc] init];
  errors = [[NSMutableArray alloc] init];
  return self;
}
- (void)dealloc {
  [connected release];
  [uris release];
  [errors release];
  [offered release];
  [super dealloc];
}
- (void)onWebSocketOpenRequest:(int)connectionId :(NSString*)uri :(NSString*)host :(NSString*)origin
                              :(NSString**)subProtocols :(NSString*)extensions :(NSString*)headers
                              :(int*)status :(NSString**)responseHeaders {
  (void)host;
  (void)origin;
  (void)extensions;
  (void)headers;
  [uris setObject:uri forKey:[NSNumber numberWithInt:connectionId]];
  [offered release];
  offered = [*subProtocols copy];
  if ([uri isEqualToString:@"/deny"]) {
    *status = 403;
  } else if ([uri isEqualToString:@"/headers"]) {
    *responseHeaders = @"X-Test: set";
  } else if ([uri isEqualToString:@"/nil"]) {
    *responseHeaders = nil;
    *subProtocols = nil;
  } else if ([uri isEqualToString:@"/throw"]) {
    *responseHeaders = @"X-Test: thrown";
    [NSException raise:@"Open" format:@"after the answer"];
  }
}
- (void)onConnected:(int)connectionId {
  NSString* uri = [uris objectForKey:[NSNumber numberWithInt:connectionId]];
  [connected addObject:uri != nil ? uri : @"?"];
}
- (void)onDataIn:(int)connectionId :(int)format :(NSData*)text :(BOOL)EOM :(BOOL)EOL {
  (void)format;
  (void)EOM;
  (void)EOL;
  NSString* message = [[[NSString alloc] initWithData:text encoding:NSUTF8StringEncoding] autorelease];
  [server sendText:connectionId :[@"echo:" stringByAppendingString:message]];
}
- (void)onError:(int)connectionId :(int)code :(NSString*)text {
  [errors addObject:[NSString stringWithFormat:@"%d %d %@", connectionId, code, text]];
}
@end

static void ServerUnknownIds(void) {
  VelquorWSServer* server = [VelquorWSServer wsserver];
  CHECK_RAISES([server WSConnectionRemoteHost:999], @"Invalid ConnectionId.");
  CHECK(server.lastErrorCode == 432);
  CHECK_RAISES([server WSConnectionRequestURI:999], @"Invalid ConnectionId.");
  CHECK_NO_RAISE(CHECK(![server WSConnectionAcceptData:999]));
  CHECK_NO_RAISE(CHECK([server WSConnectionBytesSent:999] == 0));
  CHECK_NO_RAISE(CHECK([server WSConnectionDataFormat:999] == 0));
  CHECK_RAISES([server setWSConnectionTimeout:999 :5], @"Invalid ConnectionId.");
  CHECK_RAISES([server disconnect:999], @"Invalid ConnectionId");
  CHECK_RAISES([server ping:999], @"Invalid ConnectionId");
  CHECK_RAISES([server sendText:999 :@"x"], @"Invalid ConnectionId");
  CHECK_RAISES([server changeLineMode:999 :YES], @"Invalid ConnectionId");
  server.SSLCertStoreType = 7;
  CHECK_RAISES(server.SSLCertStoreType = 20, @"The SecurityKey store type is not supported for this operation.");
  CHECK(server.lastErrorCode == 278 && server.SSLCertStoreType == 7);
}

static BOOL Printed(NSString* line) {
  return [[NSString stringWithUTF8String:WsClientOutput()] rangeOfString:line].location != NSNotFound;
}

static void ServerUpgrades(void) {
  OpenHandler* handler = [[[OpenHandler alloc] init] autorelease];
  VelquorWSServer* server = [VelquorWSServer wsserver];
  handler->server = server;
  server.delegate = handler;
  server.localHost = @"127.0.0.1";
  [server startListening];
  CHECK(server.listening && server.localPort > 0);
  if (!WsClientStart(server.localPort, "/plain /deny /headers /nil /throw")) {
    CHECK(0);
    return;
  }
  SPIN_UNTIL(Printed(@"DONE"), 30);
  NSString* out = [NSString stringWithUTF8String:WsClientOutput()];
  // Untouched: 101 with the client's sub-protocol repeated, no extra header.
  CHECK(Printed(@"OK /plain chat None echo:hello"));
  CHECK(Printed(@"REFUSED /deny 403"));
  CHECK(Printed(@"OK /headers chat set echo:hello"));
  // nil clears both texts: no sub-protocol named, no header added.
  CHECK(Printed(@"OK /nil None None echo:hello"));
  // Raised after answering: the answer stands, the exception is one Error of connection 0.
  CHECK(Printed(@"OK /throw chat thrown echo:hello"));
  if (!Printed(@"OK /throw")) fprintf(stderr, "%s\n", [out UTF8String]);
  NSArray* want = [NSArray arrayWithObjects:@"/plain", @"/headers", @"/nil", @"/throw", nil];
  CHECK([handler->connected isEqualToArray:want]);
  CHECK_NS(handler->offered, @"chat");
  CHECK([handler->errors containsObject:
                             @"0 -1 An unhandled error occurred in the WebSocketOpenRequest event handler: after the answer"]);
  [server shutdown];
  CHECK(!server.listening);
}

@interface EchoReader : NSObject <VelquorWSClientDelegate> {
 @public
  NSMutableData* received;
  NSData* kept;
  int messages;
}
@end
@implementation EchoReader
- (id)init {
  self = [super init];
  received = [[NSMutableData alloc] init];
  return self;
}
- (void)dealloc {
  [received release];
  [kept release];
  [super dealloc];
}
- (void)onDataIn:(int)format :(NSData*)text :(BOOL)EOM :(BOOL)EOL {
  (void)format;
  (void)EOL;
  [received appendData:text];
  [kept release];
  kept = [text copy];
  if (EOM) ++messages;
}
@end

static void Client(int port) {
  EchoReader* reader = [[[EchoReader alloc] init] autorelease];
  VelquorWSClient* ws = [VelquorWSClient wsclient];
  ws.delegate = reader;
  ws.timeout = 10;
  [ws connectTo:[NSString stringWithFormat:@"ws://127.0.0.1:%d/echo", port]];
  CHECK(ws.connected);
  // Text stops at U+0000; NSData goes whole; empty and nil send empty
  // messages, which the echo server sends back.
  const unichar withNul[] = {'a', 0, 'b'};
  [ws sendText:[NSString stringWithCharacters:withNul length:3]];
  CHECK_NO_RAISE([ws sendText:@""]);
  CHECK_NO_RAISE([ws sendText:nil]);
  CHECK_NO_RAISE([ws send:[NSData data]]);
  [ws sendBytes:[NSData dataWithBytes:"c\0d" length:3]];
  SPIN_UNTIL(reader->messages >= 5, 5);
  CHECK(reader->messages == 5);
  CHECK([reader->received isEqualToData:[NSData dataWithBytes:"ac\0d" length:4]]);
  CHECK([reader->kept isEqualToData:[NSData dataWithBytes:"c\0d" length:3]]);
  // Index errors: 432, raised or given back.
  CHECK(ws.parsedHeaderCount > 0);
  CHECK_RAISES([ws parsedHeaderField:ws.parsedHeaderCount], nil);
  CHECK(ws.lastErrorCode == 432);
  CHECK_RAISES([ws cookieName:ws.cookieCount], @"Invalid cookie index (out of range).");
  CHECK_NO_RAISE(CHECK(![ws cookieSecure:ws.cookieCount]));
  CHECK_RAISES([ws setCookieValue:ws.cookieCount :@"v"], @"Invalid cookie index (out of range).");
  CHECK_RAISES([ws sendFile:@""], @"You must provide the name of a file to send.");
  [ws disconnect];
  CHECK(!ws.connected);
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  ServerUnknownIds();
  if (!WsHaveWebsockets()) {
    printf("ws_host: python3-websockets is not installed, the peer cases are skipped\n");
  } else {
    ServerUpgrades();
    const int port = WsEchoStart();
    if (port == 0) {
      printf("ws_host: the websockets echo server did not start, the client case is skipped\n");
    } else {
      Client(port);
    }
  }
  PeersStop();
  [pool drain];
  return HostChecksDone("ws_host");
}
