/* The binding side of objc_http_bench: a VelquorHTTP object with its
 * defaults and a delegate that counts the bytes of each onTransfer:::: block,
 * in run-loop mode (as the class makes it) or switched back to blocking
 * waits (method 2000). */
#import "VelquorHTTP.h"

@interface HttpBenchDelegate : NSObject <VelquorHTTPDelegate> {
 @public
  long long bytes;
}
@end
@implementation HttpBenchDelegate
- (void)onTransfer:(int)direction :(long long)count :(int)percent :(NSData*)text {
  (void)count;
  (void)percent;
  if (direction == 1) bytes += (long long)[text length];
}
@end

/* One download from a fresh object: the bytes its delegate got, or -1 with
 * the error text. */
long long ObjcHttpDownload(const char* url, int runLoopMode, char* error, int errorSize) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  HttpBenchDelegate* delegate = [[HttpBenchDelegate alloc] init];
  VelquorHTTP* http = [[VelquorHTTP alloc] init];
  http.delegate = delegate;
  http.raiseNSException = NO;
  if (!runLoopMode) Velquor_HTTP_Do(http->m_pObj, 2000, 0, NULL, NULL, NULL);
  [http get:[NSString stringWithUTF8String:url]];
  long long bytes = http.lastErrorCode == 0 ? delegate->bytes : -1;
  if (bytes < 0) snprintf(error, (size_t)errorSize, "%s", [http.lastError UTF8String]);
  [http release];
  [delegate release];
  [pool drain];
  return bytes;
}
