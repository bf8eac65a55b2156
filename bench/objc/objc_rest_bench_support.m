/* The binding side of objc_rest_bench: one VelquorREST object with its
 * defaults (and keep-alive, as the peer keeps its connection) whose delegate
 * counts the onStartElement:::: events of each parsed response. */
#import "VelquorREST.h"

@interface RestBenchDelegate : NSObject <VelquorRESTDelegate> {
 @public
  long long elements;
}
@end
@implementation RestBenchDelegate
- (void)onStartElement:(NSString*)uri :(NSString*)name :(NSString*)qname :(BOOL)empty {
  (void)uri;
  (void)name;
  (void)qname;
  (void)empty;
  ++elements;
}
@end

/* gets GETs of url from a fresh object: the elements its delegate saw, or -1
 * with the error text; *bytes gets the body size of the last response. */
long long ObjcRestGets(const char* url, int gets, long long* bytes, char* error, int errorSize) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  RestBenchDelegate* delegate = [[RestBenchDelegate alloc] init];
  VelquorREST* rest = [[VelquorREST alloc] init];
  rest.delegate = delegate;
  rest.raiseNSException = NO;
  [rest config:@"KeepAlive=true"];
  NSString* target = [NSString stringWithUTF8String:url];
  long long elements = 0;
  for (int i = 0; i < gets && elements >= 0; ++i) {
    NSAutoreleasePool* inner = [[NSAutoreleasePool alloc] init];
    [rest get:target];
    if (rest.lastErrorCode != 0) {
      snprintf(error, (size_t)errorSize, "%s", [rest.lastError UTF8String]);
      elements = -1;
    }
    [inner drain];
  }
  if (elements == 0) elements = delegate->elements;
  *bytes = (long long)rest.transferredDataB.length;
  [rest release];
  [delegate release];
  [pool drain];
  return elements;
}
