// What the Objective-C binding needs of Foundation and AppKit beyond the
// CoreFoundation stand-ins: a string conversion that never raises, thread
// registration, and the application's event queue.
#pragma once

#import <Foundation/Foundation.h>

#ifdef __cplusplus
extern "C" {
#endif

// The string as NUL-terminated bytes in the encoding, owned by the current
// autorelease pool; NULL for nil or when a character has no form in the
// encoding. Never raises (GNUstep's cStringUsingEncoding: does).
const char* VelquorCStringOfString(NSString* string, NSStringEncoding encoding);

// The string in the encoding with characters that have no form replaced, for
// texts that must get through whatever they hold (error reports). Never raises.
const char* VelquorLossyCStringOfString(NSString* string, NSStringEncoding encoding);

// Makes the calling thread known to Foundation; threads not started by
// NSThread call it before they touch an object. Cheap after the first call.
void VelquorRegisterCurrentThread(void);

// The application's event queue: what AppKit's NSApp answers on Apple
// platforms. A host without AppKit registers an object that answers these two
// messages with VelquorSetApplication; without one there are no events.
@protocol VelquorApplicationEvents
- (id)nextEventMatchingMask:(unsigned long long)mask
                  untilDate:(NSDate*)expiration
                     inMode:(NSString*)mode
                    dequeue:(BOOL)dequeue;
- (void)sendEvent:(id)event;
@end

// Registers the application object (not retained; nil removes it).
void VelquorSetApplication(id<VelquorApplicationEvents> application);
id<VelquorApplicationEvents> VelquorApplication(void);

// Hands the application's pending events to it: asks for the next event of
// any type until `seconds` from now in the default mode and sends it, again
// and again, until a pass gives none. Returns the number of events sent.
int VelquorPumpApplicationEvents(NSTimeInterval seconds);

#ifdef __cplusplus
}
#endif
