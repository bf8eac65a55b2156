/* The Objective-C side of pop_objc_bench: a VelquorPOP object logged in, whose
 * delegate reads the bytes of every Transfer event. */
#import "VelquorPOP.h"

@interface PopBenchDelegate : NSObject <VelquorPOPDelegate> {
 @public
  long long bytes;
}
@end
@implementation PopBenchDelegate
- (void)onTransfer:(int)direction :(long long)count :(int)percent :(NSData*)text :(BOOL)endOfLine {
  (void)direction;
  (void)count;
  (void)percent;
  (void)endOfLine;
  bytes += (long long)[text length];
}
@end

void* ObjcPopOpen(int port) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  VelquorPOP* pop = [[VelquorPOP alloc] init];
  pop.delegate = [[PopBenchDelegate alloc] init];
  pop.mailServer = @"127.0.0.1";
  pop.mailPort = port;
  pop.user = @"ann";
  pop.password = @"pw";
  pop.raiseNSException = NO;
  [pop connect];
  const BOOL ok = pop.lastErrorCode == 0;
  [pool drain];
  if (!ok) {
    [(id)pop.delegate release];
    [pop release];
    return NULL;
  }
  return pop;
}

long long ObjcPopRetrieveAll(void* object, int count) {
  VelquorPOP* pop = (VelquorPOP*)object;
  PopBenchDelegate* delegate = (PopBenchDelegate*)pop.delegate;
  delegate->bytes = 0;
  for (int i = 1; i <= count; ++i) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    pop.messageNumber = i;
    [pop retrieve];
    const int rc = pop.lastErrorCode;
    [pool drain];
    if (rc != 0) return -1;
  }
  return delegate->bytes;
}

void ObjcPopClose(void* object) {
  VelquorPOP* pop = (VelquorPOP*)object;
  id delegate = pop.delegate;
  [pop release];
  [delegate release];
}
