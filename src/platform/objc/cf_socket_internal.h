// The socket object and its run-loop source, shared by the CFSocket and
// run-loop stand-ins.
#pragma once

#import "platform/objc/core_foundation.h"

#if !defined(__APPLE__)

@class VelquorCFRunLoopSource;

// A descriptor watched through NSRunLoop's descriptor watchers in the run
// loops and modes that its source was added to.
@interface VelquorCFSocket : NSObject <RunLoopEvents> {
 @public
  CFSocketNativeHandle fd_;
  CFOptionFlags types_;    // the callbacks it was created with
  CFOptionFlags enabled_;  // those turned on now
  CFOptionFlags flags_;
  CFSocketCallBack callout_;
  void* info_;
  BOOL valid_;
  BOOL readWatched_;
  BOOL writeWatched_;
  VelquorCFRunLoopSource* source_;  // retained while scheduled
  NSMutableArray* loops_;           // run loop of each schedule
  NSMutableArray* modes_;           // mode of each schedule
}
// Adds one (run loop, mode) schedule; the source stays alive while it has one.
- (void)scheduleSource:(VelquorCFRunLoopSource*)source inLoop:(NSRunLoop*)loop mode:(NSString*)mode;
// Watches exactly what is enabled, in every schedule.
- (void)updateWatchers;
- (void)removeWatchers;
// Stops watching for good (CFSocketInvalidate).
- (void)invalidate;
@end

@interface VelquorCFRunLoopSource : NSObject {
 @public
  VelquorCFSocket* socket_;  // retained
}
@end

#endif
