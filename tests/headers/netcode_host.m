/* VelquorNetCode from an Objective-C host: an encode and a decode with
 * Progress events, a digest, a configuration query, and a failing decode
 * raised as an exception. Exits nonzero on failure. */
#import "VelquorNetCode.h"

#include "objc_check.h"

@interface NetCodeRecorder : NSObject <VelquorNetCodeDelegate> {
 @public
  NSMutableString* log;
}
@end

@implementation NetCodeRecorder
- (id)init {
  self = [super init];
  log = [[NSMutableString alloc] init];
  return self;
}
- (void)dealloc {
  [log release];
  [super dealloc];
}
- (void)onProgress:(int)percent {
  [log appendFormat:@"%d|", percent];
}
@end

static void EncodeAndDecode(void) {
  VelquorNetCode* nc = [VelquorNetCode netCode];
  NetCodeRecorder* rec = [[[NetCodeRecorder alloc] init] autorelease];
  nc.delegate = rec;
  CHECK(nc.format == 0);
  CHECK_NS(nc.mode, @"0755");
  CHECK(nc.fileCnt == 1);
  nc.format = VELQUOR_NETCODE_FORMAT_BASE64;
  nc.progressStep = 50;
  nc.decodedData = @"Hello";
  [nc encode];
  CHECK_NS(nc.encodedData, @"SGVsbG8=");
  CHECK_NS(rec->log, @"0|50|100|");
  [nc resetData];
  CHECK(nc.format == VELQUOR_NETCODE_FORMAT_BASE64);
  nc.encodedDataB = [NSData dataWithBytes:"AAEC" length:4];
  [nc decode];
  CHECK([nc.decodedDataB length] == 3);
  nc.format = VELQUOR_NETCODE_FORMAT_SHA256HASH;
  nc.decodedData = @"abc";
  [nc encode];
  CHECK_NS(nc.encodedData, @"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  CHECK_NS([nc config:@"HMACAlgorithm"], @"MD5");
  CHECK_RAISES([nc decode], nil);
  [nc reset];
  CHECK_NS(nc.mode, @"755");
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  EncodeAndDecode();
  [pool drain];
  return HostChecksDone("netcode_host");
}
