/* What the VelquorUDP and VelquorMCast hosts share: a delegate that records
 * datagrams (copied inside the call, with the address of the bytes it was
 * handed), errors and ReadyToSend; a run-loop spin; a plain UDP socket and a
 * socat sender as the other side; and the pair of network namespaces that a
 * host re-runs itself in for the paths that need more than loopback. */
#ifndef VELQUOR_TESTS_DATAGRAM_OBJC_HOST_H
#define VELQUOR_TESTS_DATAGRAM_OBJC_HOST_H

#import <Foundation/Foundation.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "netns_probe.h"
#include "objc_check.h"

@interface DatagramRecorder : NSObject {
 @public
  NSMutableArray* datagrams;  // copies of the bytes
  NSMutableArray* sources;    // "address:port"
  const void* lastBytes;      // what the component handed over
  NSMutableArray* errors;     // "code:text"
  int ready;
  NSString* raiseInDataIn;    // raise this reason from onDataIn:::
}
@end

@implementation DatagramRecorder
- (id)init {
  self = [super init];
  datagrams = [[NSMutableArray alloc] init];
  sources = [[NSMutableArray alloc] init];
  errors = [[NSMutableArray alloc] init];
  return self;
}
- (void)dealloc {
  [datagrams release];
  [sources release];
  [errors release];
  [super dealloc];
}
- (void)onDataIn:(NSData*)datagram :(NSString*)address :(int)port {
  // A copy of the bytes: -copy of an immutable NSData may hand back the same
  // object, which still wraps the component's buffer.
  [datagrams addObject:[NSData dataWithBytes:[datagram bytes] length:[datagram length]]];
  [sources addObject:[NSString stringWithFormat:@"%@:%d", address, port]];
  lastBytes = [datagram bytes];
  if (raiseInDataIn != nil) [NSException raise:@"Test" format:@"%@", raiseInDataIn];
}
- (void)onError:(int)code :(NSString*)description {
  [errors addObject:[NSString stringWithFormat:@"%d:%@", code, description]];
}
- (void)onReadyToSend {
  ++ready;
}
- (BOOL)hasDatagram:(NSData*)data {
  return [datagrams containsObject:data];
}
@end

// A delegate with DataIn alone.
@interface DataInOnly : NSObject {
 @public
  int count;
}
@end
@implementation DataInOnly
- (void)onDataIn:(NSData*)datagram :(NSString*)address :(int)port {
  (void)datagram;
  (void)address;
  (void)port;
  ++count;
}
@end

static inline NSData* Bytes(const char* bytes, int length) { return [NSData dataWithBytes:bytes length:length]; }

// A plain UDP socket bound to address:0, with a receive timeout of 300 ms.
typedef struct PlainUdp {
  int fd;
  int port;
} PlainUdp;

static inline PlainUdp PlainUdpOpen(const char* address) {
  PlainUdp s = {socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0), 0};
  struct sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  inet_pton(AF_INET, address, &a.sin_addr);
  bind(s.fd, (struct sockaddr*)&a, sizeof a);
  socklen_t n = sizeof a;
  getsockname(s.fd, (struct sockaddr*)&a, &n);
  s.port = ntohs(a.sin_port);
  struct timeval tv = {0, 300000};
  setsockopt(s.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return s;
}

// The next datagram (nil when none came within the timeout) and its source.
static inline NSData* PlainUdpReceive(PlainUdp s, NSString** source) {
  char buffer[2048];
  struct sockaddr_in from;
  socklen_t n = sizeof from;
  ssize_t got = recvfrom(s.fd, buffer, sizeof buffer, 0, (struct sockaddr*)&from, &n);
  if (got < 0) return nil;
  if (source != NULL) {
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    *source = [NSString stringWithFormat:@"%s:%d", text, ntohs(from.sin_port)];
  }
  return [NSData dataWithBytes:buffer length:(NSUInteger)got];
}

static inline int PlainUdpSend(PlainUdp s, const char* address, int port, NSData* data) {
  struct sockaddr_in to;
  memset(&to, 0, sizeof to);
  to.sin_family = AF_INET;
  to.sin_port = htons((uint16_t)port);
  inet_pton(AF_INET, address, &to.sin_addr);
  return (int)sendto(s.fd, [data bytes], [data length], 0, (struct sockaddr*)&to, sizeof to);
}

// socat sends printf's output (escapes such as \000 allowed) as one datagram
// to the socat address; prefix runs it elsewhere ("ip netns exec NS "). Its
// exit status.
static inline int SocatSend(const char* prefix, const char* printfText, NSString* address) {
  NSString* command = [NSString stringWithFormat:@"printf '%s' | %stimeout 5 socat -u - %@", printfText, prefix, address];
  return system([command UTF8String]);
}

// NULL when the namespace pair can be made and entered here (with socat to
// run in it), else why not.
static inline const char* NamespacesUnavailable(void) {
  const char* why = VelquorNetnsUnavailable();
  if (why != NULL) return why;
  return access("/usr/bin/socat", X_OK) == 0 ? NULL : "socat is not installed";
}

// This namespace's end of the veth pair and the far one, where socat runs.
#define NS_HERE "192.0.2.1"
#define NS_FAR "192.0.2.2"
#define NS_FAR_ENV "VELQUOR_OBJC_FAR_NETNS"

// The far namespace's name inside the pair, or NULL outside it.
static inline const char* FarNamespace(void) { return getenv(NS_FAR_ENV); }

// "ip netns exec FAR " for SocatSend.
static inline const char* FarPrefix(void) {
  static char prefix[128];
  snprintf(prefix, sizeof prefix, "ip netns exec %s ", FarNamespace());
  return prefix;
}

// Makes two network namespaces joined by a veth pair (NS_HERE and NS_FAR,
// with a multicast route on each end), runs this program again inside the
// first with argument "--in-namespaces" and NS_FAR_ENV naming the second,
// and removes both. The run's exit status, or -1 when the pair could not be
// made.
static inline int RunInNamespacePair(const char* tag) {
  char here[64];
  char far[64];
  snprintf(here, sizeof here, "vq-%s-a-%d", tag, (int)getpid());
  snprintf(far, sizeof far, "vq-%s-b-%d", tag, (int)getpid());
  NSString* setup = [NSString
      stringWithFormat:@"ip netns add %s && ip netns add %s && ip -n %s link set lo up && ip -n %s link set lo up && "
                       @"ip -n %s link add vqa type veth peer name vqb netns %s && ip -n %s addr add " NS_HERE
                       @"/24 dev vqa && ip -n %s addr add " NS_FAR @"/24 dev vqb && ip -n %s link set vqa up && "
                       @"ip -n %s link set vqb up && ip -n %s route add 224.0.0.0/4 dev vqa && "
                       @"ip -n %s route add 224.0.0.0/4 dev vqb",
                       here, far, here, far, here, far, here, far, here, far, here, far];
  int status = -1;
  if (system([setup UTF8String]) == 0) {
    char self[4096] = {0};
    if (readlink("/proc/self/exe", self, sizeof self - 1) > 0) {
      NSString* run =
          [NSString stringWithFormat:@"ip netns exec %s env " NS_FAR_ENV @"=%s %s --in-namespaces", here, far, self];
      int rc = system([run UTF8String]);
      status = WIFEXITED(rc) ? WEXITSTATUS(rc) : 1;
    }
  }
  system([[NSString stringWithFormat:@"ip netns del %s 2>/dev/null; ip netns del %s 2>/dev/null", here, far]
      UTF8String]);
  return status;
}

#endif
