// The application's event queue as the binding sees it, and the pump that
// drains it while a blocking call waits on the main thread.
#import "platform/objc/foundation_support.h"

static id<VelquorApplicationEvents> g_application = nil;

void VelquorSetApplication(id<VelquorApplicationEvents> application) { g_application = application; }

id<VelquorApplicationEvents> VelquorApplication(void) { return g_application; }

int VelquorPumpApplicationEvents(NSTimeInterval seconds) {
  id<VelquorApplicationEvents> app = VelquorApplication();
  int sent = 0;
  if (app == nil) return 0;
  for (;;) {
    NSDate* until = [NSDate dateWithTimeIntervalSinceNow:seconds];
    id event = [app nextEventMatchingMask:~0ULL untilDate:until inMode:NSDefaultRunLoopMode dequeue:YES];
    if (event == nil) break;
    [app sendEvent:event];
    ++sent;
  }
  return sent;
}
