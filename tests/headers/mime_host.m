/* VelquorMIME from an Objective-C host: parts set and encoded, the message
 * decoded again with Header events, and an index outside the parts. Exits
 * nonzero on failure. */
#import "VelquorMIME.h"

#include "objc_check.h"

@interface MimeRecorder : NSObject <VelquorMIMEDelegate> {
 @public
  NSMutableString* log;
}
@end

@implementation MimeRecorder
- (id)init {
  self = [super init];
  log = [[NSMutableString alloc] init];
  return self;
}
- (void)dealloc {
  [log release];
  [super dealloc];
}
- (void)onHeader:(int)part :(NSString*)field :(NSData*)value {
  [log appendFormat:@"%d:%@=%d|", part, field, (int)[value length]];
}
@end

static void EncodeAndDecode(void) {
  VelquorMIME* mime = [VelquorMIME mime];
  MimeRecorder* rec = [[[MimeRecorder alloc] init] autorelease];
  mime.delegate = rec;
  mime.partCount = 2;
  [mime setPartDecodedString:0 :@"hello"];
  [mime setPartDecodedStringB:1 :[NSData dataWithBytes:"\0\1" length:2]];
  CHECK([mime partEncoding:1] == VELQUOR_MIME_ENCODING_BASE64);
  CHECK_NS([mime partContentType:0], @"text/plain");
  mime.boundary = @"OBJC";
  [mime encodeToString];
  CHECK_NS(mime.messageHeadersString, @"MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"OBJC\"");
  NSString* whole = [NSString stringWithFormat:@"%@\r\n\r\n%@", mime.messageHeadersString, mime.message];
  [mime resetData];
  CHECK(mime.partCount == 0);
  mime.message = whole;
  [mime decodeFromString];
  CHECK(mime.partCount == 2);
  CHECK([[mime decodePart:1] length] == 2);
  CHECK_NS([mime partDecodedString:0], @"hello");
  CHECK([mime partSize:0] == 5);
  CHECK_NS(rec->log, @"0:MIME-Version=3|0:Content-Type=32|0:Content-Type=10|0:Content-Transfer-Encoding=4|"
                     @"0:Content-Type=24|0:Content-Transfer-Encoding=6|");
  CHECK_RAISES([mime partName:2], nil);
  CHECK_NS([mime config:@"BuildInfo"], @"24.0.9357");
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  EncodeAndDecode();
  [pool drain];
  return HostChecksDone("mime_host");
}
