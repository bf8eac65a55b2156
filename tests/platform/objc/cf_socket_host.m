/* The CoreFoundation and Foundation stand-ins on their own: the CFSocket
 * substitute's callbacks on a socket pair, invalidation, the retaining
 * array and the non-raising string conversion. Exits nonzero on failure. */
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#import "platform/objc/core_foundation.h"
#import "platform/objc/foundation_support.h"

#include "host_check.h"

typedef struct {
  int reads;
  int writes;
  int connects;
} Counts;

static void Count(CFSocketRef s, CFSocketCallBackType type, CFDataRef address, const void* data, void* info) {
  (void)s, (void)address, (void)data;
  Counts* c = (Counts*)info;
  if (type == kCFSocketReadCallBack) ++c->reads;
  if (type == kCFSocketWriteCallBack) ++c->writes;
  if (type == kCFSocketConnectCallBack) ++c->connects;
}

static void Spin(NSTimeInterval seconds) {
  NSDate* until = [NSDate dateWithTimeIntervalSinceNow:seconds];
  while ([until timeIntervalSinceNow] > 0) {
    [[NSRunLoop currentRunLoop] runMode:NSDefaultRunLoopMode beforeDate:[NSDate dateWithTimeIntervalSinceNow:0.01]];
  }
}

// A socket in the current run loop's common modes; the caller owns it.
static CFSocketRef Watched(int fd, CFOptionFlags types, CFOptionFlags flags, Counts* counts) {
  CFSocketContext context = {0, counts, NULL, NULL, NULL};
  CFSocketRef s = CFSocketCreateWithNative(kCFAllocatorDefault, fd, types, Count, &context);
  CFSocketSetSocketFlags(s, flags);
  CFRunLoopSourceRef source = CFSocketCreateRunLoopSource(kCFAllocatorDefault, s, 0);
  CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopCommonModes);
  CFRelease(source);
  return s;
}

static void Callbacks(void) {
  int fds[2];
  CHECK(socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0);
  // Read with re-enable fires while data is pending; without it, once.
  Counts again = {0, 0, 0}, once = {0, 0, 0};
  CFSocketRef s = Watched(fds[0], kCFSocketReadCallBack, kCFSocketAutoReenableReadCallBack, &again);
  CHECK(write(fds[1], "x", 1) == 1);
  Spin(0.05);
  CHECK(again.reads > 1);
  CFSocketInvalidate(s);
  CFRelease(s);
  CHECK(fcntl(fds[0], F_GETFD) != -1);  // kept: no kCFSocketCloseOnInvalidate
  s = Watched(fds[0], kCFSocketReadCallBack, 0, &once);
  Spin(0.05);
  CHECK(once.reads == 1);
  CFSocketEnableCallBacks(s, kCFSocketReadCallBack);
  Spin(0.05);
  CHECK(once.reads == 2);
  CFSocketInvalidate(s);
  CFRelease(s);
  // Write once per enable, connect once ever, disabled read silent.
  Counts w = {0, 0, 0};
  s = Watched(fds[0], kCFSocketReadCallBack | kCFSocketWriteCallBack | kCFSocketConnectCallBack,
              kCFSocketAutoReenableReadCallBack, &w);
  CFSocketDisableCallBacks(s, kCFSocketReadCallBack);
  Spin(0.05);
  CHECK(w.writes == 1 && w.connects == 1 && w.reads == 0);
  CFSocketEnableCallBacks(s, kCFSocketWriteCallBack | kCFSocketConnectCallBack);
  Spin(0.05);
  CHECK(w.writes == 2 && w.connects == 1);
  CFSocketInvalidate(s);
  CHECK(!CFSocketIsValid(s));
  CFSocketEnableCallBacks(s, kCFSocketWriteCallBack);
  Spin(0.05);
  CHECK(w.writes == 2);
  CFRelease(s);
  // Close on invalidate when asked.
  Counts c = {0, 0, 0};
  s = Watched(fds[0], kCFSocketReadCallBack, kCFSocketCloseOnInvalidate, &c);
  CFSocketInvalidate(s);
  CFRelease(s);
  CHECK(fcntl(fds[0], F_GETFD) == -1);
  close(fds[1]);
  // Callback types the substitute does not offer give no socket.
  CHECK(CFSocketCreateWithNative(kCFAllocatorDefault, 0, kCFSocketDataCallBack, Count, NULL) == NULL);
}

static void RetainingArray(void) {
  CHECK(CFArrayCreateMutable(NULL, 0, NULL) == NULL);
  CFMutableArrayRef array = CFArrayCreateMutable(NULL, 0, &kCFTypeArrayCallBacks);
  NSObject* item = [[NSObject alloc] init];
  NSObject* other = [[NSObject alloc] init];
  CFArrayAppendValue(array, item);
  CFArrayAppendValue(array, other);
  CHECK([item retainCount] == 2);
  CHECK(CFArrayGetFirstIndexOfValue(array, CFRangeMake(0, 2), other) == 1);
  CHECK(CFArrayGetFirstIndexOfValue(array, CFRangeMake(0, 1), other) == kCFNotFound);
  CFArrayRemoveValueAtIndex(array, 0);
  CHECK([item retainCount] == 1);
  CHECK(CFArrayGetValueAtIndex(array, 0) == other);
  CFArrayRemoveAllValues(array);
  CHECK(CFArrayGetCount(array) == 0);
  CFRelease(array);
  [item release];
  [other release];
}

static void SafeConversion(void) {
  NSString* accented = @"caf\u00e9";
  CHECK(VelquorCStringOfString(accented, NSASCIIStringEncoding) == NULL);
  CHECK_STR(VelquorCStringOfString(accented, NSISOLatin1StringEncoding), "caf\xe9");
  CHECK_STR(VelquorCStringOfString(accented, NSUTF8StringEncoding), "caf\xc3\xa9");
  CHECK(VelquorCStringOfString(nil, NSUTF8StringEncoding) == NULL);
  const char* lossy = VelquorLossyCStringOfString(accented, NSASCIIStringEncoding);
  CHECK(lossy != NULL && strncmp(lossy, "caf", 3) == 0);
  CHECK(VelquorPumpApplicationEvents(0.001) == 0);  // no application object
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  Callbacks();
  RetainingArray();
  SafeConversion();
  [pool drain];
  return HostChecksDone("cf_socket_host");
}
