/* VelquorTCPServer from an Objective-C host against socat and openssl
 * s_client clients on 127.0.0.1 that it starts itself: the accept answer of
 * onConnectionRequest:::, bytes both ways, one dispatch (method 2002) per
 * ready socket in one run-loop pass, the certificate named by reference in
 * onSSLConnectionRequest::::::: copied back after the delegate raised, and
 * the errors of connection ids that name no connection. The host is linked
 * with its calls of Velquor_TCPServer_Do wrapped, to count the dispatches.
 * Exits nonzero on failure. */
#import "VelquorTCPServer.h"

#include <unistd.h>

#include "objc_check.h"

const char* ServerPeerFolder(void);
const char* ServerPeerRead(const char* name);
int ClientStart(const char* const* argv, int* input, const char* output);
int ClientEnded(int pid);
void PeersStop(void);

/* Every call of the component's Do, the binding's among them. */
static int g_dispatches = 0;
int __real_Velquor_TCPServer_Do(void* handle, int method, int argc, void** argv, int* lens, int64_t* result);
int __wrap_Velquor_TCPServer_Do(void* handle, int method, int argc, void** argv, int* lens, int64_t* result) {
  if (method == 2002) ++g_dispatches;
  return __real_Velquor_TCPServer_Do(handle, method, argc, argv, lens, result);
}

@interface ServerRecorder : NSObject <VelquorTCPServerDelegate> {
 @public
  VelquorTCPServer* server;
  NSMutableArray* connected;   // NSNumber ids
  NSMutableArray* requests;    // "address" per ConnectionRequest
  NSMutableArray* errors;      // "id code text"
  NSMutableData* received;
  int refuseNext;              // answer 0 to the next ConnectionRequest
  BOOL echo;                   // send each block back with send::
  NSString* swapStore;         // named in onSSLConnectionRequest::::::: before raising
  int idOfA;                   // the connection whose data began "from a"
}
@end
@implementation ServerRecorder
- (id)init {
  self = [super init];
  connected = [[NSMutableArray alloc] init];
  requests = [[NSMutableArray alloc] init];
  errors = [[NSMutableArray alloc] init];
  received = [[NSMutableData alloc] init];
  return self;
}
- (void)dealloc {
  [connected release];
  [requests release];
  [errors release];
  [received release];
  [super dealloc];
}
- (void)onConnectionRequest:(NSString*)address :(int)port :(int*)accept {
  (void)port;
  [requests addObject:address];
  if (refuseNext) {
    refuseNext = 0;
    *accept = 0;
  }
}
- (void)onConnected:(int)connectionId :(int)code :(NSString*)text {
  (void)text;
  if (code == 0) [connected addObject:[NSNumber numberWithInt:connectionId]];
}
- (void)onDataIn:(int)connectionId :(NSData*)text :(BOOL)EOL {
  (void)EOL;
  [received appendData:text];
  if ([text length] >= 6 && memcmp([text bytes], "from a", 6) == 0) idOfA = connectionId;
  if (echo) [server send:connectionId :text];
}
- (void)onSSLConnectionRequest:(int)connectionId :(NSString*)suites :(NSString*)algorithms :(int*)storeType
                              :(NSString**)store :(NSString**)password :(NSString**)subject {
  (void)connectionId;
  (void)suites;
  (void)algorithms;
  if (swapStore == nil) return;
  *storeType = 7;  // PEM text with its key
  *store = swapStore;
  *password = nil;
  *subject = @"*";
  [NSException raise:@"Swapped" format:@"the certificate was swapped"];
}
- (void)onError:(int)connectionId :(int)code :(NSString*)text {
  [errors addObject:[NSString stringWithFormat:@"%d %d %@", connectionId, code, text]];
}
@end


static NSData* ClientOutput(const char* name) {
  return [NSData dataWithContentsOfFile:[NSString stringWithFormat:@"%s/%s", ServerPeerFolder(), name]];
}

/* A certificate and its key as one PEM text. */
static NSString* Pem(const char* certificate, const char* key) {
  NSString* first = [NSString stringWithUTF8String:ServerPeerRead(certificate)];
  return [first stringByAppendingString:[NSString stringWithUTF8String:ServerPeerRead(key)]];
}

static void UnknownIds(void) {
  VelquorTCPServer* server = [VelquorTCPServer tcpserver];
  NSString* const accessor = @"Invalid ConnectionId.";
  NSString* const method = @"Invalid ConnectionId";
  CHECK_RAISES([server remoteHost:999], accessor);
  CHECK(server.lastErrorCode == 432);
  CHECK_RAISES([server localAddress:999], accessor);
  CHECK_RAISES([server EOL:999], accessor);
  CHECK_RAISES([server userData:999], accessor);
  CHECK_NO_RAISE(CHECK([[server userDataB:999] length] == 0));
  CHECK_NO_RAISE(CHECK(![server acceptData:999]));
  CHECK_NO_RAISE(CHECK([server bytesSent:999] == 0));
  CHECK_NO_RAISE(CHECK([server idleTimeout:999] == 0));
  CHECK_NO_RAISE(CHECK([server recordLength:999] == 0));
  CHECK_NO_RAISE(CHECK([server timeout:999] == 0));
  CHECK_NO_RAISE(CHECK(![server singleLineMode:999]));
  CHECK_RAISES([server setTimeout:999 :5], accessor);
  CHECK_RAISES([server setEOL:999 :@"\n"], accessor);
  CHECK_RAISES([server setUserDataB:999 :[NSData dataWithBytes:"x" length:1]], accessor);
  CHECK_RAISES([server disconnect:999], method);
  CHECK_RAISES([server pauseData:999], method);
  CHECK_RAISES([server startSSL:999], method);
  CHECK_RAISES([server changeRecordLength:999 :8], method);
  CHECK_RAISES([server send:999 :[NSData dataWithBytes:"x" length:1]], method);
  CHECK_RAISES([server sendLine:999 :@"x"], method);
  // Store types 20 and 23 are refused, the previous type kept.
  server.SSLCertStoreType = 7;
  CHECK_RAISES(server.SSLCertStoreType = 20, @"The SecurityKey store type is not supported for this operation.");
  CHECK(server.lastErrorCode == 278 && server.SSLCertStoreType == 7);
  CHECK_RAISES(server.SSLCertStoreType = 23, @"The SecurityKey store type is not supported for this operation.");
  // The default EOL in both forms.
  server.defaultEOLB = [NSData dataWithBytes:"\0\n" length:2];
  CHECK([server.defaultEOLB length] == 2);
}

static VelquorTCPServer* Listening(ServerRecorder* rec) {
  VelquorTCPServer* server = [VelquorTCPServer tcpserver];
  rec->server = server;
  server.delegate = rec;
  server.localHost = @"127.0.0.1";
  server.localPort = 0;
  [server startListening];
  CHECK(server.listening && server.localPort > 0);
  return server;
}

static int Socat(int port, int* input, const char* output) {
  char address[64];
  snprintf(address, sizeof address, "TCP4:127.0.0.1:%d", port);
  const char* argv[] = {"/usr/bin/socat", "-", address, NULL};
  return ClientStart(argv, input, output);
}

static void Clients(void) {
  ServerRecorder* rec = [[[ServerRecorder alloc] init] autorelease];
  VelquorTCPServer* server = Listening(rec);
  const int port = server.localPort;
  // A refused client: no Connected, its connection closed.
  rec->refuseNext = 1;
  const int refused = Socat(port, NULL, "refused.out");
  SPIN_UNTIL(ClientEnded(refused) == 1, 5);
  // Its run-loop source went with it: only the listener's is left.
  CHECK(CFArrayGetCount(server->m_rNotifiers) == 1);
  CHECK([rec->requests count] == 1 && [rec->connected count] == 0);
  // Three clients, connected and idle, each with its own run-loop source.
  int inA = -1, inB = -1, inC = -1;
  Socat(port, &inA, "a.out");
  Socat(port, &inB, "b.out");
  Socat(port, &inC, "c.out");
  SPIN_UNTIL([rec->connected count] == 3, 5);
  CHECK([rec->connected count] == 3);
  CHECK(CFArrayGetCount(server->m_rNotifiers) == 4);
  // All three write; then one pass dispatches each ready socket once.
  SPIN_UNTIL(NO, 0.3);
  if (write(inA, "from a\n", 7) != 7 || write(inB, "from b\n", 7) != 7 || write(inC, "from c\n", 7) != 7) CHECK(0);
  usleep(300000);
  g_dispatches = 0;
  [[NSRunLoop currentRunLoop] runMode:NSDefaultRunLoopMode beforeDate:[NSDate dateWithTimeIntervalSinceNow:0.01]];
  CHECK(g_dispatches == 3);
  if (g_dispatches != 3) fprintf(stderr, "dispatches in one pass: %d\n", g_dispatches);
  SPIN_UNTIL([rec->received length] == 21, 5);
  CHECK([rec->received length] == 21);
  // Bytes out: text stops at U+0000, NSData does not; sendLine adds CR LF.
  const int a = rec->idOfA;
  CHECK(a != 0);
  const unichar withNul[] = {'x', 0, 'y'};
  [server sendText:a :[NSString stringWithCharacters:withNul length:3]];
  [server send:a :[NSData dataWithBytes:"p\0q" length:3]];
  [server sendLine:a :@"end"];
  CHECK_RAISES([server sendFile:a :@""], @"You must provide the name of a file to send.");
  CHECK_RAISES([server sendFile:a :nil], @"You must provide the name of a file to send.");
  NSData* want = [NSData dataWithBytes:"xp\0qend\r\n" length:9];
  SPIN_UNTIL([ClientOutput("a.out") length] >= [want length], 5);
  CHECK([ClientOutput("a.out") isEqualToData:want]);
  // The connection accessors by id.
  CHECK_NS([server remoteHost:a], @"127.0.0.1");
  CHECK([server connected:a]);
  [server setUserData:a :@"t\u00e9"];
  CHECK([[server userDataB:a] isEqualToData:[NSData dataWithBytes:"t\xc3\xa9" length:3]]);
  close(inA);
  close(inB);
  close(inC);
  [server shutdown];
  CHECK(!server.listening);
}

static void SwappedCertificate(void) {
  ServerRecorder* rec = [[[ServerRecorder alloc] init] autorelease];
  VelquorTCPServer* server = [VelquorTCPServer tcpserver];
  rec->server = server;
  server.delegate = rec;
  [server config:@"SSLEnabledProtocols=12288"];
  server.SSLCertStoreType = 7;
  server.SSLCertStore = Pem("cert.pem", "key.pem");
  server.SSLCertSubject = @"*";
  CHECK(server.SSLCertPrivateKeyAvailable);
  server.SSLStartMode = 0;
  server.localHost = @"127.0.0.1";
  [server startListening];
  rec->swapStore = Pem("other.pem", "other.key");
  char address[64];
  snprintf(address, sizeof address, "127.0.0.1:%d", server.localPort);
  const char* argv[] = {"/usr/bin/openssl", "s_client", "-connect", address, NULL};
  const int client = ClientStart(argv, NULL, "s_client.out");
  // s_client writes its report when it ends; on a loaded machine running the
  // sanitized suite its start and handshake have taken over 10 s.
  SPIN_UNTIL(ClientEnded(client) == 1, 45);
  NSString* out = [NSString stringWithUTF8String:ServerPeerRead("s_client.out")];
  CHECK([out rangeOfString:@"subject=CN = other"].location != NSNotFound);
  if ([out rangeOfString:@"subject=CN = other"].location == NSNotFound) fprintf(stderr, "%s\n", [out UTF8String]);
  CHECK([rec->errors containsObject:@"0 -1 An unhandled error occurred in the SSLConnectionRequest event handler: "
                                    @"the certificate was swapped"]);
  [server shutdown];
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  UnknownIds();
  if (*ServerPeerFolder() == 0) {
    printf("tcpserver_host: openssl could not make the certificates, the client cases are skipped\n");
  } else if (access("/usr/bin/socat", X_OK) != 0) {
    printf("tcpserver_host: socat is not installed, the client cases are skipped\n");
  } else {
    Clients();
    SwappedCertificate();
  }
  PeersStop();
  [pool drain];
  return HostChecksDone("tcpserver_host");
}
