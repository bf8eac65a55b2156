// Run loops and run-loop sources of the CoreFoundation stand-ins. The common
// modes are only a name to NSRunLoop, so a source added "in the common modes"
// is added in the default mode and in every mode registered as common.
#import "platform/objc/cf_socket_internal.h"

#if !defined(__APPLE__)

const CFStringRef kCFRunLoopDefaultMode = @"NSDefaultRunLoopMode";
const CFStringRef kCFRunLoopCommonModes = @"kCFRunLoopCommonModes";

// The modes registered with CFRunLoopAddCommonMode, beyond the default mode.
static NSMutableArray* CommonModes(void) {
  static NSMutableArray* modes = nil;
  if (modes == nil) modes = [[NSMutableArray alloc] init];
  return modes;
}

@implementation VelquorCFRunLoopSource
- (void)dealloc {
  [socket_ release];
  [super dealloc];
}
@end

CFRunLoopRef CFRunLoopGetCurrent(void) { return (CFRunLoopRef)[NSRunLoop currentRunLoop]; }

void CFRunLoopAddCommonMode(CFRunLoopRef loop, CFStringRef mode) {
  (void)loop;
  if (mode == nil || [mode isEqualToString:NSDefaultRunLoopMode] || [CommonModes() containsObject:mode]) return;
  [CommonModes() addObject:mode];
}

void CFRunLoopAddSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode) {
  VelquorCFRunLoopSource* s = (VelquorCFRunLoopSource*)source;
  if (loop == NULL || s == nil || mode == nil) return;
  NSRunLoop* runLoop = (NSRunLoop*)loop;
  if (![mode isEqualToString:kCFRunLoopCommonModes]) {
    [s->socket_ scheduleSource:s inLoop:runLoop mode:mode];
    return;
  }
  [s->socket_ scheduleSource:s inLoop:runLoop mode:NSDefaultRunLoopMode];
  for (NSString* m in CommonModes()) [s->socket_ scheduleSource:s inLoop:runLoop mode:m];
}

#endif
