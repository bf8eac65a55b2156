/* VelquorUDP from an Objective-C host, in run-loop mode: the socket is a
 * CFSocket of this thread's run loop and every event reaches the delegate
 * while the host runs that loop. Peers: a socat echo server and sender on
 * loopback (IPv4 and IPv6) and a plain socket; then, when the host may make
 * network namespaces, once more between two namespaces with socat on the far
 * side. Exits nonzero on failure. */
#import "VelquorUDP.h"

#include "datagram_objc_host.h"
#include "member_numbers.h"
#include "net/socat_peer.h"

static void Numbers(void) {
  static const ExpectedMember kProperties[] = {
      {"acceptData", 1, VELQUOR_UDP_PROP_ACCEPTDATA}, {"active", 2, VELQUOR_UDP_PROP_ACTIVE},
      {"dontRoute", 3, VELQUOR_UDP_PROP_DONTROUTE},   {"localHost", 4, VELQUOR_UDP_PROP_LOCALHOST},
      {"localPort", 5, VELQUOR_UDP_PROP_LOCALPORT},   {"remoteHost", 6, VELQUOR_UDP_PROP_REMOTEHOST},
      {"remotePort", 7, VELQUOR_UDP_PROP_REMOTEPORT}, {"timeToLive", 8, VELQUOR_UDP_PROP_TIMETOLIVE}};
  static const ExpectedMember kMethods[] = {
      {"activate", 2, VELQUOR_UDP_METHOD_ACTIVATE},
      {"config", 3, VELQUOR_UDP_METHOD_CONFIG},
      {"deactivate", 4, VELQUOR_UDP_METHOD_DEACTIVATE},
      {"doEvents", 5, VELQUOR_UDP_METHOD_DOEVENTS},
      {"pauseData", 6, VELQUOR_UDP_METHOD_PAUSEDATA},
      {"processData", 7, VELQUOR_UDP_METHOD_PROCESSDATA},
      {"reset", 8, VELQUOR_UDP_METHOD_RESET},
      {"resolveRemoteHost", 9, VELQUOR_UDP_METHOD_RESOLVEREMOTEHOST},
      {"send", 10, VELQUOR_UDP_METHOD_SEND},
      {"sendBytes", 11, VELQUOR_UDP_METHOD_SENDBYTES},
      {"sendText", 12, VELQUOR_UDP_METHOD_SENDTEXT}};
  static const ExpectedMember kEvents[] = {{"DataIn", 1, VELQUOR_UDP_EVENT_DATAIN},
                                           {"Error", 2, VELQUOR_UDP_EVENT_ERROR},
                                           {"ReadyToSend", 3, VELQUOR_UDP_EVENT_READYTOSEND}};
  CHECK_MEMBER_NUMBERS("VelquorUDP property", VELQUOR_UDP_PROPERTIES, MEMBER_PROPERTY_ROW, kProperties);
  CHECK_MEMBER_NUMBERS("VelquorUDP method", VELQUOR_UDP_METHODS, MEMBER_METHOD_ROW, kMethods);
  CHECK_MEMBER_NUMBERS("VelquorUDP event", VELQUOR_UDP_EVENTS, MEMBER_EVENT_ROW, kEvents);
}

// Each accessor reaches the component's member of its name: what a setter
// stores is what the C interface reads under the member's constant.
static void AccessorsReachTheirMembers(void) {
  VelquorUDP* udp = [VelquorUDP udp];
  void* h = udp->m_pObj;
  udp.localHost = @"127.0.0.1";
  udp.localPort = 45113;
  udp.remoteHost = @"127.0.0.2";
  udp.remotePort = 45114;
  udp.timeToLive = 9;
  udp.dontRoute = YES;
  CHECK_STR(Velquor_UDP_Get(h, VELQUOR_UDP_PROP_LOCALHOST, 0, NULL, NULL), "127.0.0.1");
  CHECK(AS_INT(Velquor_UDP_Get(h, VELQUOR_UDP_PROP_LOCALPORT, 0, NULL, NULL)) == 45113);
  CHECK_STR(Velquor_UDP_Get(h, VELQUOR_UDP_PROP_REMOTEHOST, 0, NULL, NULL), "127.0.0.2");
  CHECK(AS_INT(Velquor_UDP_Get(h, VELQUOR_UDP_PROP_REMOTEPORT, 0, NULL, NULL)) == 45114);
  CHECK(AS_INT(Velquor_UDP_Get(h, VELQUOR_UDP_PROP_TIMETOLIVE, 0, NULL, NULL)) == 9);
  CHECK(AS_INT(Velquor_UDP_Get(h, VELQUOR_UDP_PROP_DONTROUTE, 0, NULL, NULL)) == 1);
  CHECK(udp.acceptData);
  [udp pauseData];
  CHECK(!udp.acceptData && AS_INT(Velquor_UDP_Get(h, VELQUOR_UDP_PROP_ACCEPTDATA, 0, NULL, NULL)) == 0);
  [udp processData];
  CHECK(udp.acceptData);
  CHECK(!udp.active);
  // The read-only pair has no setters.
  CHECK(![udp respondsToSelector:@selector(setActive:)]);
  CHECK(![udp respondsToSelector:@selector(setAcceptData:)]);
  CHECK_NS([udp config:@"MaxPacketSize"], @"8192");
  [udp reset];
  CHECK(udp.localPort == 0);
  CHECK_NS(udp.remoteHost, @"");
  udp.remoteHost = @"localhost";
  CHECK_NS(udp.remoteHost, @"127.0.0.1");
  CHECK_NO_RAISE([udp resolveRemoteHost]);
  CHECK_NS(udp.remoteHost, @"127.0.0.1");
}

static void Failures(void) {
  VelquorUDP* udp = [VelquorUDP udp];
  // Every send fails the same way while inactive, empty data included.
  CHECK_RAISES([udp send:Bytes("x", 1)], @"The control must be Active for this operation.");
  CHECK_RAISES([udp send:[NSData data]], @"The control must be Active for this operation.");
  CHECK_RAISES([udp sendBytes:Bytes("x", 1)], @"The control must be Active for this operation.");
  CHECK_RAISES([udp sendText:@"x"], @"The control must be Active for this operation.");
  CHECK(udp.lastErrorCode == VELQUOR_UDP_ERR_NOT_ACTIVE);
  udp.raiseNSException = NO;
  CHECK_NO_RAISE([udp send:Bytes("x", 1)]);
  CHECK(udp.lastErrorCode == VELQUOR_UDP_ERR_NOT_ACTIVE);
  udp.raiseNSException = YES;
  udp.localHost = @"127.0.0.1";
  [udp activate];
  CHECK_RAISES([udp activate], @"UDPPort is already Active.");
  CHECK_RAISES(udp.localPort = 1, @"You cannot change the LocalPort while the control is Active.");
  CHECK_RAISES(udp.localHost = @"", @"Cannot change LocalHost while the control is Active.");
  CHECK_RAISES([udp sendText:@"no port"], @"RemotePort can't be zero. Please specify a valid service port number.");
  CHECK(udp.lastErrorCode == VELQUOR_UDP_ERR_REMOTEPORT_ZERO);
  [udp deactivate];
  CHECK(!udp.active);
}

// socat sends to the object, the object sends to a plain socket, with the
// byte forms of each selector; every event comes from the run loop.
static void LoopbackInTheRunLoop(void) {
  VelquorUDP* rx = [VelquorUDP udp];
  DatagramRecorder* rec = [[[DatagramRecorder alloc] init] autorelease];
  rx.delegate = (id<VelquorUDPDelegate>)rec;
  rx.localHost = @"127.0.0.1";
  CHECK(CFArrayGetCount(rx->m_rNotifiers) == 0);
  [rx activate];
  CHECK(rx.active);
  CHECK(CFArrayGetCount(rx->m_rNotifiers) == 1);
  CHECK(SPIN_UNTIL(rec->ready == 1, 2.0));
  const int port = rx.localPort;
  CHECK(port > 0);

  CHECK(SocatSend("", "a\\000b\\000", [NSString stringWithFormat:@"UDP4-DATAGRAM:127.0.0.1:%d", port]) == 0);
  CHECK(SPIN_UNTIL([rec->datagrams count] == 1, 3.0));
  CHECK([rec hasDatagram:Bytes("a\0b\0", 4)]);
  CHECK([[rec->sources lastObject] hasPrefix:@"127.0.0.1:"]);
  const void* buffer = rec->lastBytes;

  VelquorUDP* tx = [VelquorUDP udp];
  tx.localHost = @"127.0.0.1";
  tx.remoteHost = @"127.0.0.1";
  tx.remotePort = port;
  [tx activate];
  NSString* from = [NSString stringWithFormat:@"127.0.0.1:%d", tx.localPort];
  [tx send:Bytes("x\0y", 3)];
  [tx sendBytes:Bytes("z", 1)];
  [tx sendText:[NSString stringWithFormat:@"pq%Cr", (unichar)0]];  // up to the U+0000
  CHECK_NO_RAISE([tx send:[NSData data]]);                           // an empty datagram
  CHECK_NO_RAISE([tx sendText:nil]);                                 // and another
  [tx sendText:@"end"];
  CHECK(SPIN_UNTIL([rec->datagrams count] == 7, 3.0));
  SPIN_UNTIL(NO, 0.1);
  NSArray* expected = [NSArray arrayWithObjects:Bytes("a\0b\0", 4), Bytes("x\0y", 3), Bytes("z", 1), Bytes("pq", 2),
                                                [NSData data], [NSData data], Bytes("end", 3), nil];
  CHECK([rec->datagrams isEqualToArray:expected]);
  CHECK_NS([rec->sources lastObject], from);
  // Every datagram came in the component's one buffer, and the copies made
  // inside the calls kept theirs.
  CHECK(rec->lastBytes == buffer);

  // To a plain socket: the bytes as given, and an empty datagram for empty data.
  PlainUdp plain = PlainUdpOpen("127.0.0.1");
  tx.remotePort = plain.port;
  [tx send:Bytes("\0\1\2", 3)];
  NSString* source = nil;
  CHECK([PlainUdpReceive(plain, &source) isEqual:Bytes("\0\1\2", 3)]);
  CHECK_NS(source, from);
  [tx send:[NSData data]];
  CHECK([PlainUdpReceive(plain, NULL) isEqual:[NSData data]]);

  // Paused, the datagram waits; processData delivers it.
  [rx pauseData];
  PlainUdpSend(plain, "127.0.0.1", port, Bytes("late", 4));
  SPIN_UNTIL(NO, 0.2);
  CHECK([rec->datagrams count] == 7);
  [rx processData];
  CHECK(SPIN_UNTIL([rec->datagrams count] == 8, 2.0));
  CHECK([[rec->datagrams lastObject] isEqual:Bytes("late", 4)]);
  close(plain.fd);

  // A delegate that raises: event error -1 and one onError:: with the text.
  rec->raiseInDataIn = @"boom";
  [tx sendText:@"raise"];
  tx.remotePort = port;
  [tx sendText:@"raise"];
  CHECK(SPIN_UNTIL([rec->errors count] == 1, 2.0));
  CHECK_NS([rec->errors lastObject], @"-1:An unhandled error occurred in the DataIn event handler: boom");
  rec->raiseInDataIn = nil;
  [tx sendText:@"after"];
  CHECK(SPIN_UNTIL([[rec->datagrams lastObject] isEqual:Bytes("after", 5)], 2.0));

  // Deactivated, the CFSocket goes; activated again, a new one comes.
  [rx deactivate];
  CHECK(CFArrayGetCount(rx->m_rNotifiers) == 0);
  [rx activate];
  CHECK(CFArrayGetCount(rx->m_rNotifiers) == 1);
  CHECK(SPIN_UNTIL(rec->ready == 2, 2.0));
  tx.remotePort = rx.localPort;
  [tx sendText:@"again"];
  CHECK(SPIN_UNTIL([[rec->datagrams lastObject] isEqual:Bytes("again", 5)], 2.0));
  [tx deactivate];
  [rx deactivate];
}

// A delegate that drops the host's last reference to its object in the
// first DataIn, and counts the deallocations of such objects.
static int g_deallocated;
@interface DroppingUDP : VelquorUDP
@end
@implementation DroppingUDP
- (void)dealloc {
  ++g_deallocated;
  [super dealloc];
}
@end
@interface Dropper : NSObject {
 @public
  VelquorUDP* owned;
  int count;
}
@end
@implementation Dropper
- (void)onDataIn:(NSData*)datagram :(NSString*)address :(int)port {
  (void)datagram;
  (void)address;
  (void)port;
  ++count;
  [owned release];
  owned = nil;
}
@end

// The release takes effect once the run loop's dispatch has left the
// component: the object goes, and nothing runs on freed memory (the
// sanitizer build checks that).
static void ReleasedByItsDelegateInTheRunLoop(void) {
  Dropper* dropper = [[[Dropper alloc] init] autorelease];
  DroppingUDP* udp = [[DroppingUDP alloc] init];
  dropper->owned = udp;
  udp.delegate = (id<VelquorUDPDelegate>)dropper;
  udp.localHost = @"127.0.0.1";
  [udp activate];
  PlainUdp plain = PlainUdpOpen("127.0.0.1");
  // Two datagrams wait: the dispatch that raises the first reads the second
  // right after the delegate's release (and may raise it too).
  PlainUdpSend(plain, "127.0.0.1", udp.localPort, Bytes("one", 3));
  PlainUdpSend(plain, "127.0.0.1", udp.localPort, Bytes("two", 3));
  usleep(100000);
  const int before = g_deallocated;
  CHECK(SPIN_UNTIL(dropper->count >= 1 && g_deallocated == before + 1, 3.0));
  close(plain.fd);
}

// A socat echo server on each loopback address: what the object sends comes
// back through DataIn with the server's numeric address.
static void EchoOverBothFamilies(void) {
  static const struct {
    const char* listen;
    const char* host;
    BOOL ipv6;
  } kCases[] = {{"UDP4-LISTEN:0,bind=127.0.0.1", "127.0.0.1", NO}, {"UDP6-LISTEN:0,bind=[::1]", "::1", YES}};
  for (int i = 0; i < 2; ++i) {
    SocatPeer echo;
    if (SocatStart(&echo, kCases[i].listen, "PIPE") != 0) {
      fprintf(stderr, "socat echo server on %s did not start\n", kCases[i].host);
      ++g_failures;
      continue;
    }
    VelquorUDP* udp = [VelquorUDP udp];
    DataInOnly* only = [[[DataInOnly alloc] init] autorelease];
    DatagramRecorder* rec = [[[DatagramRecorder alloc] init] autorelease];
    udp.delegate = (id<VelquorUDPDelegate>)only;
    CHECK(udp->m_delegateHasDataIn && !udp->m_delegateHasError && !udp->m_delegateHasReadyToSend);
    if (kCases[i].ipv6) [udp config:@"UseIPv6=True"];
    udp.localHost = [NSString stringWithUTF8String:kCases[i].host];
    udp.remoteHost = [NSString stringWithUTF8String:kCases[i].host];
    udp.remotePort = echo.port;
    [udp activate];
    [udp sendText:@"echo?"];
    CHECK(SPIN_UNTIL(only->count == 1, 3.0));
    udp.delegate = (id<VelquorUDPDelegate>)rec;
    [udp send:Bytes("\0echo\0", 6)];
    CHECK(SPIN_UNTIL([rec->datagrams count] == 1, 3.0));
    CHECK([rec hasDatagram:Bytes("\0echo\0", 6)]);
    CHECK_NS([rec->sources lastObject], ([NSString stringWithFormat:@"%s:%d", kCases[i].host, echo.port]));
    [udp deactivate];
    SocatStop(&echo);
  }
}

// Between the namespaces: socat on the far side sends to the object and
// receives what it sends.
static void AcrossNamespaces(void) {
  VelquorUDP* udp = [VelquorUDP udp];
  DatagramRecorder* rec = [[[DatagramRecorder alloc] init] autorelease];
  udp.delegate = (id<VelquorUDPDelegate>)rec;
  udp.localHost = @NS_HERE;
  udp.localPort = 45120;
  [udp activate];
  CHECK(SPIN_UNTIL(rec->ready == 1, 2.0));
  CHECK(SocatSend(FarPrefix(), "far\\000side", @"UDP4-DATAGRAM:" NS_HERE ":45120,bind=" NS_FAR ":45121") == 0);
  CHECK(SPIN_UNTIL([rec->datagrams count] == 1, 3.0));
  CHECK([rec hasDatagram:Bytes("far\0side", 8)]);
  CHECK_NS([rec->sources lastObject], @NS_FAR ":45121");

  // socat on the far side echoes; the answer comes from the far address.
  NSString* echo = [NSString stringWithFormat:@"%stimeout 5 socat UDP4-RECVFROM:45122,bind=" NS_FAR " PIPE &", FarPrefix()];
  CHECK(system([echo UTF8String]) == 0);
  usleep(300000);
  udp.remoteHost = @NS_FAR;
  udp.remotePort = 45122;
  [udp send:Bytes("ping\0", 5)];
  CHECK(SPIN_UNTIL([rec->datagrams count] == 2, 3.0));
  CHECK([[rec->datagrams lastObject] isEqual:Bytes("ping\0", 5)]);
  CHECK_NS([rec->sources lastObject], @NS_FAR ":45122");
  [udp deactivate];
}

int main(int argc, char** argv) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  if (argc > 1 && strcmp(argv[1], "--in-namespaces") == 0) {
    AcrossNamespaces();
  } else {
    Numbers();
    AccessorsReachTheirMembers();
    Failures();
    LoopbackInTheRunLoop();
    ReleasedByItsDelegateInTheRunLoop();
    EchoOverBothFamilies();
    const char* why = NamespacesUnavailable();
    if (why == NULL) {
      CHECK(RunInNamespacePair("udp") == 0);
    } else {
      printf("udp_host: the namespace pair is left out: %s\n", why);
    }
  }
  [pool drain];
  return HostChecksDone(argc > 1 ? "udp_host (namespaces)" : "udp_host");
}
