/* VelquorMCast from an Objective-C host, in run-loop mode: unicast to itself
 * on loopback here, and the multicast paths between two network namespaces
 * (this program run again inside the pair, socat on the far side): joins,
 * leaves, two objects on one port, and sending to a group with and without
 * loopback. Every event comes from the run loop. Exits nonzero on failure. */
#import "VelquorMCast.h"

#include "datagram_objc_host.h"
#include "member_numbers.h"

#define GROUP "239.1.2.3"
#define GROUP2 "239.1.2.4"

static void Numbers(void) {
  static const ExpectedMember kProperties[] = {
      {"acceptData", 1, VELQUOR_MCAST_PROP_ACCEPTDATA},
      {"active", 2, VELQUOR_MCAST_PROP_ACTIVE},
      {"localHost", 3, VELQUOR_MCAST_PROP_LOCALHOST},
      {"localPort", 4, VELQUOR_MCAST_PROP_LOCALPORT},
      {"loopback", 5, VELQUOR_MCAST_PROP_LOOPBACK},
      {"multicastGroup", 6, VELQUOR_MCAST_PROP_MULTICASTGROUP},
      {"receiveInterface", 7, VELQUOR_MCAST_PROP_RECEIVEINTERFACE},
      {"remoteHost", 8, VELQUOR_MCAST_PROP_REMOTEHOST},
      {"remotePort", 9, VELQUOR_MCAST_PROP_REMOTEPORT},
      {"sendInterface", 10, VELQUOR_MCAST_PROP_SENDINTERFACE},
      {"timeToLive", 11, VELQUOR_MCAST_PROP_TIMETOLIVE}};
  static const ExpectedMember kMethods[] = {
      {"activate", 2, VELQUOR_MCAST_METHOD_ACTIVATE},
      {"config", 3, VELQUOR_MCAST_METHOD_CONFIG},
      {"deactivate", 4, VELQUOR_MCAST_METHOD_DEACTIVATE},
      {"doEvents", 5, VELQUOR_MCAST_METHOD_DOEVENTS},
      {"pauseData", 6, VELQUOR_MCAST_METHOD_PAUSEDATA},
      {"processData", 7, VELQUOR_MCAST_METHOD_PROCESSDATA},
      {"reset", 8, VELQUOR_MCAST_METHOD_RESET},
      {"resolveRemoteHost", 9, VELQUOR_MCAST_METHOD_RESOLVEREMOTEHOST},
      {"send", 10, VELQUOR_MCAST_METHOD_SEND},
      {"sendBytes", 11, VELQUOR_MCAST_METHOD_SENDBYTES},
      {"sendText", 12, VELQUOR_MCAST_METHOD_SENDTEXT}};
  static const ExpectedMember kEvents[] = {{"DataIn", 1, VELQUOR_MCAST_EVENT_DATAIN},
                                           {"Error", 2, VELQUOR_MCAST_EVENT_ERROR},
                                           {"ReadyToSend", 3, VELQUOR_MCAST_EVENT_READYTOSEND}};
  CHECK_MEMBER_NUMBERS("VelquorMCast property", VELQUOR_MCAST_PROPERTIES, MEMBER_PROPERTY_ROW, kProperties);
  CHECK_MEMBER_NUMBERS("VelquorMCast method", VELQUOR_MCAST_METHODS, MEMBER_METHOD_ROW, kMethods);
  CHECK_MEMBER_NUMBERS("VelquorMCast event", VELQUOR_MCAST_EVENTS, MEMBER_EVENT_ROW, kEvents);
}

static void AccessorsReachTheirMembers(void) {
  VelquorMCast* m = [VelquorMCast mcast];
  void* h = m->m_pObj;
  CHECK(m.timeToLive == 7 && m.loopback && m.acceptData && !m.active);
  m.localHost = @"127.0.0.1";
  m.localPort = 45130;
  m.loopback = NO;
  m.multicastGroup = @GROUP;
  m.receiveInterface = @"127.0.0.1";
  m.remoteHost = @GROUP2;
  m.remotePort = 45131;
  m.sendInterface = @"127.0.0.1";
  m.timeToLive = 3;
  CHECK_STR(Velquor_MCast_Get(h, VELQUOR_MCAST_PROP_LOCALHOST, 0, NULL, NULL), "127.0.0.1");
  CHECK(AS_INT(Velquor_MCast_Get(h, VELQUOR_MCAST_PROP_LOCALPORT, 0, NULL, NULL)) == 45130);
  CHECK(AS_INT(Velquor_MCast_Get(h, VELQUOR_MCAST_PROP_LOOPBACK, 0, NULL, NULL)) == 0);
  CHECK_STR(Velquor_MCast_Get(h, VELQUOR_MCAST_PROP_MULTICASTGROUP, 0, NULL, NULL), GROUP);
  CHECK_STR(Velquor_MCast_Get(h, VELQUOR_MCAST_PROP_RECEIVEINTERFACE, 0, NULL, NULL), "127.0.0.1");
  CHECK_STR(Velquor_MCast_Get(h, VELQUOR_MCAST_PROP_REMOTEHOST, 0, NULL, NULL), GROUP2);
  CHECK(AS_INT(Velquor_MCast_Get(h, VELQUOR_MCAST_PROP_REMOTEPORT, 0, NULL, NULL)) == 45131);
  CHECK_STR(Velquor_MCast_Get(h, VELQUOR_MCAST_PROP_SENDINTERFACE, 0, NULL, NULL), "127.0.0.1");
  CHECK(AS_INT(Velquor_MCast_Get(h, VELQUOR_MCAST_PROP_TIMETOLIVE, 0, NULL, NULL)) == 3);
  [m pauseData];
  CHECK(AS_INT(Velquor_MCast_Get(h, VELQUOR_MCAST_PROP_ACCEPTDATA, 0, NULL, NULL)) == 0 && !m.acceptData);
  [m processData];
  CHECK(![m respondsToSelector:@selector(setActive:)]);
  CHECK(![m respondsToSelector:@selector(setAcceptData:)]);
  CHECK_NS([m config:@"MaxPacketSize"], @"2048");

  // The component's refusals as exceptions, or as results without them.
  CHECK_RAISES(m.multicastGroup = @"+" GROUP2,
               @"The control must be Active before any join/leave operations may be performed.");
  CHECK_RAISES(m.multicastGroup = @"239.1.2.x", nil);
  CHECK(m.lastErrorCode == VELQUOR_MCAST_ERR_INVALID_GROUP);
  CHECK_RAISES([m sendText:@"x"], @"MCast must be Active for this operation.");
  CHECK_RAISES([m send:[NSData data]], @"MCast must be Active for this operation.");
  m.raiseNSException = NO;
  CHECK_NO_RAISE([m sendBytes:Bytes("x", 1)]);
  CHECK(m.lastErrorCode == VELQUOR_MCAST_ERR_NOT_ACTIVE);
  [m reset];
  CHECK(m.timeToLive == 7 && m.loopback);
}

// Unicast to itself on loopback, from the run loop.
static void LoopbackInTheRunLoop(void) {
  VelquorMCast* m = [VelquorMCast mcast];
  DatagramRecorder* rec = [[[DatagramRecorder alloc] init] autorelease];
  m.delegate = (id<VelquorMCastDelegate>)rec;
  m.localHost = @"127.0.0.1";
  [m activate];
  CHECK(CFArrayGetCount(m->m_rNotifiers) == 1);
  CHECK_RAISES([m activate], @"MCast is already Active.");
  CHECK_RAISES(m.localPort = 1, @"Cannot change the LocalPort while MCast is Active.");
  CHECK(SPIN_UNTIL(rec->ready == 1, 2.0));
  m.remoteHost = @"127.0.0.1";
  m.remotePort = m.localPort;
  [m send:Bytes("se\0lf", 5)];
  [m sendText:[NSString stringWithFormat:@"te%Cxt", (unichar)0]];
  [m send:[NSData data]];
  [m sendBytes:Bytes("last", 4)];
  CHECK(SPIN_UNTIL([rec->datagrams count] == 4, 3.0));
  SPIN_UNTIL(NO, 0.1);
  NSArray* expected =
      [NSArray arrayWithObjects:Bytes("se\0lf", 5), Bytes("te", 2), [NSData data], Bytes("last", 4), nil];
  CHECK([rec->datagrams isEqualToArray:expected]);
  CHECK_NS([rec->sources lastObject], ([NSString stringWithFormat:@"127.0.0.1:%d", m.localPort]));
  [m deactivate];
  CHECK(CFArrayGetCount(m->m_rNotifiers) == 0 && !m.active);
}

// ---- Inside the namespace pair ------------------------------------------------

static VelquorMCast* Receiver(DatagramRecorder* rec, int port, NSString* group) {
  VelquorMCast* m = [VelquorMCast mcast];
  m.delegate = (id<VelquorMCastDelegate>)rec;
  m.localPort = port;
  m.multicastGroup = group;
  m.receiveInterface = @NS_HERE;
  [m activate];
  return m;
}

static int FarSendToGroup(const char* printfText, const char* group, int port) {
  return SocatSend(FarPrefix(), printfText,
                   [NSString stringWithFormat:@"UDP4-DATAGRAM:%s:%d,ip-multicast-if=" NS_FAR ",ip-multicast-ttl=2",
                                              group, port]);
}

static void JoinLeaveAndTwoObjectsOnOnePort(void) {
  const int port = 45140;
  DatagramRecorder* first = [[[DatagramRecorder alloc] init] autorelease];
  DatagramRecorder* second = [[[DatagramRecorder alloc] init] autorelease];
  VelquorMCast* a = Receiver(first, port, @GROUP);
  VelquorMCast* b = Receiver(second, port, @GROUP);
  CHECK(a.active && b.active);
  CHECK(FarSendToGroup("to\\000both", GROUP, port) == 0);
  CHECK(SPIN_UNTIL([first hasDatagram:Bytes("to\0both", 7)] && [second hasDatagram:Bytes("to\0both", 7)], 3.0));
  CHECK([[first->sources lastObject] hasPrefix:@NS_FAR ":"]);

  a.multicastGroup = @"+" GROUP2;
  CHECK(FarSendToGroup("second", GROUP2, port) == 0);
  CHECK(SPIN_UNTIL([first hasDatagram:Bytes("second", 6)], 3.0));
  a.multicastGroup = @"-" GROUP2;
  CHECK_NS(a.multicastGroup, @"");
  CHECK(FarSendToGroup("after-leave", GROUP2, port) == 0);
  CHECK(FarSendToGroup("still", GROUP, port) == 0);
  CHECK(SPIN_UNTIL([first hasDatagram:Bytes("still", 5)], 3.0));
  SPIN_UNTIL(NO, 0.2);
  CHECK(![first hasDatagram:Bytes("after-leave", 11)]);
  [a deactivate];
  [b deactivate];
}

// socat in the far namespace collects the group's datagrams into a file for
// up to 3 s; the file's contents afterwards.
static NSString* FarReceiverStart(const char* group, int port) {
  char name[] = "/tmp/velquor-objc-mcast-XXXXXX";
  int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  NSString* file = [NSString stringWithUTF8String:name];
  NSString* command = [NSString
      stringWithFormat:@"%stimeout 3 socat -u UDP4-RECV:%d,reuseaddr,ip-add-membership=%s:" NS_FAR
                       @" OPEN:%@,append >/dev/null 2>&1 &",
                       FarPrefix(), port, group, file];
  CHECK(system([command UTF8String]) == 0);
  usleep(300000);  // socat binds and joins
  return file;
}

static NSData* FarReceived(NSString* file) {
  usleep(200000);
  NSData* got = [NSData dataWithContentsOfFile:file];
  unlink([file UTF8String]);
  return got != nil ? got : [NSData data];
}

static void SendToTheGroup(void) {
  const int port = 45141;
  static const struct {
    BOOL loopback;
    BOOL local;  // the receiver in this namespace gets it
  } kCases[] = {{YES, YES}, {NO, NO}};
  for (int i = 0; i < 2; ++i) {
    DatagramRecorder* rec = [[[DatagramRecorder alloc] init] autorelease];
    VelquorMCast* local = Receiver(rec, port, @GROUP);
    NSString* far = FarReceiverStart(GROUP, port);
    VelquorMCast* sender = [VelquorMCast mcast];
    sender.sendInterface = @NS_HERE;
    sender.loopback = kCases[i].loopback;
    sender.remoteHost = @GROUP;
    [sender setRemotePort:port];  // (the dot form of a constant warns in GCC)
    [sender activate];
    [sender send:Bytes("hop\0", 4)];
    BOOL got = SPIN_UNTIL([rec hasDatagram:Bytes("hop\0", 4)], kCases[i].local ? 2.0 : 0.4);
    if (got != kCases[i].local) {
      fprintf(stderr, "loopback %d: the local receiver got it %d\n", kCases[i].loopback, got);
      ++g_failures;
    }
    CHECK([FarReceived(far) isEqual:Bytes("hop\0", 4)]);
    [sender deactivate];
    [local deactivate];
  }
}

int main(int argc, char** argv) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  if (argc > 1 && strcmp(argv[1], "--in-namespaces") == 0) {
    JoinLeaveAndTwoObjectsOnOnePort();
    SendToTheGroup();
  } else {
    Numbers();
    AccessorsReachTheirMembers();
    LoopbackInTheRunLoop();
    const char* why = NamespacesUnavailable();
    if (why == NULL) {
      CHECK(RunInNamespacePair("mcast") == 0);
    } else {
      printf("mcast_host: the namespace pair is left out: %s\n", why);
    }
  }
  [pool drain];
  return HostChecksDone(argc > 1 ? "mcast_host (namespaces)" : "mcast_host");
}
