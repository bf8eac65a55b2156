// String conversions that report failure as NULL instead of raising.
#import "platform/objc/foundation_support.h"

// The encoded bytes with four NUL bytes after them (enough for every unit
// width), owned by the current autorelease pool.
static const char* Terminated(NSData* encoded) {
  if (encoded == nil) return NULL;
  NSMutableData* out = [NSMutableData dataWithCapacity:[encoded length] + 4];
  [out appendData:encoded];
  static const char kZeros[4] = {0, 0, 0, 0};
  [out appendBytes:kZeros length:sizeof kZeros];
  return (const char*)[out bytes];
}

const char* VelquorCStringOfString(NSString* string, NSStringEncoding encoding) {
  if (string == nil) return NULL;
  return Terminated([string dataUsingEncoding:encoding allowLossyConversion:NO]);
}

const char* VelquorLossyCStringOfString(NSString* string, NSStringEncoding encoding) {
  if (string == nil) return NULL;
  const char* exact = VelquorCStringOfString(string, encoding);
  if (exact != NULL) return exact;
  const char* lossy = Terminated([string dataUsingEncoding:encoding allowLossyConversion:YES]);
  return lossy != NULL ? lossy : Terminated([string dataUsingEncoding:NSASCIIStringEncoding allowLossyConversion:YES]);
}
