// The CFSocket stand-in: a descriptor watched through NSRunLoop's descriptor
// watchers. Read is reported while the descriptor is readable and read is
// enabled (with kCFSocketAutoReenableReadCallBack it stays enabled); write is
// reported once per enable unless kCFSocketAutoReenableWriteCallBack is set;
// connect once. Invalidating removes every watcher and keeps the descriptor
// open unless kCFSocketCloseOnInvalidate is set.
#include <unistd.h>

#import "platform/objc/cf_socket_internal.h"

#if !defined(__APPLE__)

static const CFOptionFlags kSupportedTypes = kCFSocketReadCallBack | kCFSocketWriteCallBack | kCFSocketConnectCallBack;

@implementation VelquorCFSocket

- (void)scheduleSource:(VelquorCFRunLoopSource*)source inLoop:(NSRunLoop*)loop mode:(NSString*)mode {
  if (!valid_) return;
  for (NSUInteger i = 0; i < [loops_ count]; ++i) {
    if ([loops_ objectAtIndex:i] == loop && [[modes_ objectAtIndex:i] isEqualToString:mode]) return;
  }
  if (source_ == nil) source_ = [source retain];
  // Watchers are added per schedule: take them down, add the schedule, and
  // put them up again everywhere.
  [self removeWatchers];
  [loops_ addObject:loop];
  [modes_ addObject:mode];
  [self updateWatchers];
}

- (void)watch:(RunLoopEventType)type on:(BOOL)on {
  for (NSUInteger i = 0; i < [loops_ count]; ++i) {
    NSRunLoop* loop = [loops_ objectAtIndex:i];
    NSString* mode = [modes_ objectAtIndex:i];
    void* data = (void*)(intptr_t)fd_;
    if (on) {
      [loop addEvent:data type:type watcher:self forMode:mode];
    } else {
      [loop removeEvent:data type:type forMode:mode all:YES];
    }
  }
}

- (void)removeWatchers {
  if (readWatched_) [self watch:ET_RDESC on:NO];
  if (writeWatched_) [self watch:ET_WDESC on:NO];
  readWatched_ = NO;
  writeWatched_ = NO;
}

- (void)updateWatchers {
  BOOL read = valid_ && (enabled_ & kCFSocketReadCallBack) != 0;
  BOOL write = valid_ && (enabled_ & (kCFSocketWriteCallBack | kCFSocketConnectCallBack)) != 0;
  if (read != readWatched_) [self watch:ET_RDESC on:read];
  if (write != writeWatched_) [self watch:ET_WDESC on:write];
  readWatched_ = read;
  writeWatched_ = write;
}

- (void)call:(CFSocketCallBackType)type {
  if (valid_ && callout_ != NULL) callout_((CFSocketRef)self, type, NULL, NULL, info_);
}

- (void)receivedEvent:(void*)data type:(RunLoopEventType)type extra:(void*)extra forMode:(NSString*)mode {
  (void)data;
  (void)extra;
  (void)mode;
  // The callout may invalidate the socket and drop the last reference to it.
  [self retain];
  if (type == ET_RDESC && (enabled_ & kCFSocketReadCallBack) != 0) {
    if ((flags_ & kCFSocketAutoReenableReadCallBack) == 0) enabled_ &= ~(CFOptionFlags)kCFSocketReadCallBack;
    [self updateWatchers];
    [self call:kCFSocketReadCallBack];
  } else if (type == ET_WDESC) {
    if ((enabled_ & kCFSocketConnectCallBack) != 0) {
      enabled_ &= ~(CFOptionFlags)kCFSocketConnectCallBack;
      types_ &= ~(CFOptionFlags)kCFSocketConnectCallBack;  // a socket connects once
      [self updateWatchers];
      [self call:kCFSocketConnectCallBack];
    }
    if (valid_ && (enabled_ & kCFSocketWriteCallBack) != 0) {
      if ((flags_ & kCFSocketAutoReenableWriteCallBack) == 0) enabled_ &= ~(CFOptionFlags)kCFSocketWriteCallBack;
      [self updateWatchers];
      [self call:kCFSocketWriteCallBack];
    }
  }
  [self release];
}

- (void)invalidate {
  if (!valid_) return;
  [self removeWatchers];
  valid_ = NO;
  enabled_ = 0;
  [loops_ removeAllObjects];
  [modes_ removeAllObjects];
  if ((flags_ & kCFSocketCloseOnInvalidate) != 0) close(fd_);
  VelquorCFRunLoopSource* source = source_;
  source_ = nil;
  [source release];  // may release this socket's last other holder
}

- (void)dealloc {
  [loops_ release];
  [modes_ release];
  [super dealloc];
}

@end

CFSocketRef CFSocketCreateWithNative(CFAllocatorRef allocator, CFSocketNativeHandle sock, CFOptionFlags callBackTypes,
                                     CFSocketCallBack callout, const CFSocketContext* context) {
  (void)allocator;
  if (sock < 0 || (callBackTypes & ~kSupportedTypes) != 0) return NULL;
  VelquorCFSocket* s = [[VelquorCFSocket alloc] init];
  if (s == nil) return NULL;
  s->fd_ = sock;
  s->types_ = callBackTypes;
  s->enabled_ = callBackTypes;
  s->flags_ = kCFSocketAutoReenableReadCallBack | kCFSocketAutoReenableAcceptCallBack | kCFSocketCloseOnInvalidate;
  s->callout_ = callout;
  s->info_ = context != NULL ? context->info : NULL;
  s->valid_ = YES;
  s->loops_ = [[NSMutableArray alloc] init];
  s->modes_ = [[NSMutableArray alloc] init];
  return (CFSocketRef)s;
}

CFOptionFlags CFSocketGetSocketFlags(CFSocketRef socket) { return ((VelquorCFSocket*)socket)->flags_; }

void CFSocketSetSocketFlags(CFSocketRef socket, CFOptionFlags flags) { ((VelquorCFSocket*)socket)->flags_ = flags; }

void CFSocketEnableCallBacks(CFSocketRef socket, CFOptionFlags callBackTypes) {
  VelquorCFSocket* s = (VelquorCFSocket*)socket;
  if (!s->valid_) return;
  s->enabled_ |= callBackTypes & s->types_;
  [s updateWatchers];
}

void CFSocketDisableCallBacks(CFSocketRef socket, CFOptionFlags callBackTypes) {
  VelquorCFSocket* s = (VelquorCFSocket*)socket;
  s->enabled_ &= ~callBackTypes;
  [s updateWatchers];
}

void CFSocketInvalidate(CFSocketRef socket) { [(VelquorCFSocket*)socket invalidate]; }

unsigned char CFSocketIsValid(CFSocketRef socket) { return ((VelquorCFSocket*)socket)->valid_ ? 1 : 0; }

CFSocketNativeHandle CFSocketGetNative(CFSocketRef socket) { return ((VelquorCFSocket*)socket)->fd_; }

CFRunLoopSourceRef CFSocketCreateRunLoopSource(CFAllocatorRef allocator, CFSocketRef socket, CFIndex order) {
  (void)allocator;
  (void)order;
  VelquorCFSocket* s = (VelquorCFSocket*)socket;
  if (s == nil || !s->valid_) return NULL;
  VelquorCFRunLoopSource* source = [[VelquorCFRunLoopSource alloc] init];
  source->socket_ = [s retain];
  return (CFRunLoopSourceRef)source;
}

#endif
