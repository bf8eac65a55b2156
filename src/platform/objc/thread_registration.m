// Threads that Foundation did not start register themselves before they use
// an object (GNUstep keeps per-thread state that NSThread sets up).
#import "platform/objc/foundation_support.h"

void VelquorRegisterCurrentThread(void) {
#if defined(GNUSTEP)
  static __thread BOOL registered = NO;
  if (registered) return;
  GSRegisterCurrentThread();
  registered = YES;
#endif
}
