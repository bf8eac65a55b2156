/* VelquorMIME from an Objective-C host: the numbers behind its selectors,
 * parts set and encoded, the message decoded again with Header events whose
 * values arrive as NSData over the component's bytes, delegate exceptions,
 * the byte forms after an error, and an object on a thread without a run
 * loop. Exits nonzero on failure. */
#import "VelquorMIME.h"

#include <pthread.h>
#include <unistd.h>

#include "member_numbers.h"
#include "objc_check.h"

@interface MimeRecorder : NSObject <VelquorMIMEDelegate> {
 @public
  NSMutableString* log;
  NSMutableArray* fields;
  NSMutableArray* values;  // copies of the bytes of each Header value
  NSMutableArray* errors;  // "code:text"
  NSString* raiseInHeader;
}
@end

@implementation MimeRecorder
- (id)init {
  self = [super init];
  log = [[NSMutableString alloc] init];
  fields = [[NSMutableArray alloc] init];
  values = [[NSMutableArray alloc] init];
  errors = [[NSMutableArray alloc] init];
  return self;
}
- (void)dealloc {
  [log release];
  [fields release];
  [values release];
  [errors release];
  [super dealloc];
}
- (void)onHeader:(int)part :(NSString*)field :(NSData*)value {
  [log appendFormat:@"%d:%@=%d|", part, field, (int)[value length]];
  [fields addObject:field];
  [values addObject:[NSData dataWithBytes:[value bytes] length:[value length]]];
  if (raiseInHeader != nil) [NSException raise:@"Test" format:@"%@", raiseInHeader];
}
- (void)onError:(int)code :(NSString*)description {
  [errors addObject:[NSString stringWithFormat:@"%d:%@", code, description]];
}
@end

static NSData* Bytes(const char* text) { return [NSData dataWithBytes:text length:strlen(text)]; }

static void Numbers(void) {
  static const ExpectedMember kProperties[] = {
      {"boundary", 1, VELQUOR_MIME_PROP_BOUNDARY},
      {"contentType", 2, VELQUOR_MIME_PROP_CONTENTTYPE},
      {"contentTypeAttr", 3, VELQUOR_MIME_PROP_CONTENTTYPEATTR},
      {"message", 4, VELQUOR_MIME_PROP_MESSAGE},
      {"messageHeaderCount", 5, VELQUOR_MIME_PROP_MESSAGEHEADERCOUNT},
      {"messageHeaderField", 6, VELQUOR_MIME_PROP_MESSAGEHEADERFIELD},
      {"messageHeaderValue", 7, VELQUOR_MIME_PROP_MESSAGEHEADERVALUE},
      {"messageHeadersString", 8, VELQUOR_MIME_PROP_MESSAGEHEADERSSTRING},
      {"partCount", 9, VELQUOR_MIME_PROP_PARTCOUNT},
      {"partContentDisposition", 10, VELQUOR_MIME_PROP_PARTCONTENTDISPOSITION},
      {"partContentDispositionAttr", 11, VELQUOR_MIME_PROP_PARTCONTENTDISPOSITIONATTR},
      {"partContentId", 12, VELQUOR_MIME_PROP_PARTCONTENTID},
      {"partContentType", 13, VELQUOR_MIME_PROP_PARTCONTENTTYPE},
      {"partContentTypeAttr", 14, VELQUOR_MIME_PROP_PARTCONTENTTYPEATTR},
      {"partDecodedFile", 15, VELQUOR_MIME_PROP_PARTDECODEDFILE},
      {"partDecodedString", 16, VELQUOR_MIME_PROP_PARTDECODEDSTRING},
      {"partEncoding", 17, VELQUOR_MIME_PROP_PARTENCODING},
      {"partFileName", 18, VELQUOR_MIME_PROP_PARTFILENAME},
      {"partHeaders", 19, VELQUOR_MIME_PROP_PARTHEADERS},
      {"partName", 20, VELQUOR_MIME_PROP_PARTNAME},
      {"partSize", 22, VELQUOR_MIME_PROP_PARTSIZE}};
  static const ExpectedMember kMethods[] = {
      {"config", 2, VELQUOR_MIME_METHOD_CONFIG},
      {"decodeFromFile", 3, VELQUOR_MIME_METHOD_DECODEFROMFILE},
      {"decodeFromString", 5, VELQUOR_MIME_METHOD_DECODEFROMSTRING},
      {"decodePart", 6, VELQUOR_MIME_METHOD_DECODEPART},
      {"decodePartToFile", 7, VELQUOR_MIME_METHOD_DECODEPARTTOFILE},
      {"encodeToFile", 9, VELQUOR_MIME_METHOD_ENCODETOFILE},
      {"encodeToString", 11, VELQUOR_MIME_METHOD_ENCODETOSTRING},
      {"reset", 12, VELQUOR_MIME_METHOD_RESET},
      {"resetData", 13, VELQUOR_MIME_METHOD_RESETDATA}};
  static const ExpectedMember kEvents[] = {{"Error", 1, VELQUOR_MIME_EVENT_ERROR},
                                           {"Header", 2, VELQUOR_MIME_EVENT_HEADER},
                                           {"Progress", 3, VELQUOR_MIME_EVENT_PROGRESS}};
  CHECK_MEMBER_NUMBERS("VelquorMIME property", VELQUOR_MIME_PROPERTIES, MEMBER_PROPERTY_ROW, kProperties);
  CHECK_MEMBER_NUMBERS("VelquorMIME method", VELQUOR_MIME_METHODS, MEMBER_METHOD_ROW, kMethods);
  CHECK_MEMBER_NUMBERS("VelquorMIME event", VELQUOR_MIME_EVENTS, MEMBER_EVENT_ROW, kEvents);
  // partSize: is read only; partEncoding: and partSize: are ints.
  CHECK(![VelquorMIME instancesRespondToSelector:@selector(setPartSize::)]);
}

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

// A message given as bytes (a header value with a byte that is no UTF-8, an
// empty one, and a binary part): each Header value reaches the delegate as
// exactly its bytes; the part encoded again and decoded once more gives the
// same header values through the events as the component's own accessors.
static void HeaderDataRoundTrip(void) {
  static const char kRaw[] =
      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\nX-Note: caf\xe9\r\nX-Empty:\r\n\r\n"
      "--B\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
      "Content-Disposition: attachment; filename=\"b.bin\"\r\n\r\nAAEC/w==\r\n--B--\r\n";
  VelquorMIME* mime = [VelquorMIME mime];
  MimeRecorder* rec = [[[MimeRecorder alloc] init] autorelease];
  mime.delegate = rec;
  mime.messageB = [NSData dataWithBytes:kRaw length:sizeof kRaw - 1];
  [mime decodeFromString];
  NSArray* fields = [NSArray arrayWithObjects:@"MIME-Version", @"Content-Type", @"X-Note", @"X-Empty", @"Content-Type",
                                              @"Content-Transfer-Encoding", @"Content-Disposition", nil];
  NSArray* values = [NSArray arrayWithObjects:Bytes("1.0"), Bytes("multipart/mixed; boundary=\"B\""), Bytes("caf\xe9"),
                                              [NSData data], Bytes("application/octet-stream"), Bytes("base64"),
                                              Bytes("attachment; filename=\"b.bin\""), nil];
  CHECK([rec->fields isEqualToArray:fields]);
  CHECK([rec->values isEqualToArray:values]);
  CHECK(mime.partCount == 1);
  NSData* part = [mime decodePart:0];
  CHECK([part isEqual:[NSData dataWithBytes:"\0\1\2\xff" length:4]]);
  CHECK([[mime partDecodedStringB:0] isEqual:part]);

  // Encoded again from the decoded part and decoded once more.
  NSData* body = [NSData dataWithData:part];
  VelquorMIME* encoder = [VelquorMIME mime];
  encoder.partCount = 1;
  [encoder setPartDecodedStringB:0 :body];
  [encoder setPartContentDisposition:0 :@"attachment"];
  [encoder setPartFileName:0 :@"b.bin"];
  encoder.boundary = @"C";
  [encoder encodeToString];
  NSMutableData* whole =
      [NSMutableData dataWithData:[encoder.messageHeadersString dataUsingEncoding:NSUTF8StringEncoding]];
  [whole appendData:Bytes("\r\n\r\n")];
  [whole appendData:encoder.messageB];
  MimeRecorder* again = [[[MimeRecorder alloc] init] autorelease];
  VelquorMIME* decoder = [VelquorMIME mime];
  decoder.delegate = again;
  decoder.messageB = whole;
  [decoder decodeFromString];
  CHECK(decoder.partCount == 1);
  CHECK([[decoder decodePart:0] isEqual:body]);
  // The message headers as the component lists them, then the part's.
  NSMutableArray* listed = [NSMutableArray array];
  for (int i = 0; i < decoder.messageHeaderCount; ++i) {
    [listed addObject:[NSString stringWithFormat:@"%@: %@", [decoder messageHeaderField:i], [decoder messageHeaderValue:i]]];
  }
  for (NSString* line in [[decoder partHeaders:0] componentsSeparatedByString:@"\r\n"]) {
    if ([line length] > 0) [listed addObject:line];
  }
  NSMutableArray* heard = [NSMutableArray array];
  for (NSUInteger i = 0; i < [again->fields count]; ++i) {
    NSString* value = [[[NSString alloc] initWithData:[again->values objectAtIndex:i] encoding:NSUTF8StringEncoding] autorelease];
    [heard addObject:[NSString stringWithFormat:@"%@: %@", [again->fields objectAtIndex:i], value]];
  }
  CHECK([listed count] == 5);
  CHECK([heard isEqualToArray:listed]);
}

// A delegate that raises in onHeader::: makes each Header's failure the event
// error and one onError:: call; decoding carries on.
static void HeaderDelegateRaises(void) {
  VelquorMIME* mime = [VelquorMIME mime];
  MimeRecorder* rec = [[[MimeRecorder alloc] init] autorelease];
  rec->raiseInHeader = @"no headers";
  mime.delegate = rec;
  mime.message = @"Content-Type: text/plain\r\nSubject: s\r\n\r\nbody";
  CHECK_NO_RAISE([mime decodeFromString]);
  CHECK([rec->fields count] == 2);
  CHECK([rec->errors count] == 2);
  CHECK_NS([rec->errors lastObject], @"-1:An unhandled error occurred in the Header event handler: no headers");
  CHECK(mime.eventErrorCode == -1);
  CHECK_NS([mime partDecodedString:0], @"body");
}

// The byte forms never raise: after a failed read they give what the
// component gave; the text forms raise while exceptions are on.
static void ByteFormsAfterAnError(void) {
  VelquorMIME* mime = [VelquorMIME mime];
  mime.partCount = 1;
  [mime setPartDecodedString:0 :@"x"];
  NSData* none = nil;
  CHECK_NO_RAISE(none = [mime partDecodedStringB:3]);
  CHECK(none != nil && [none length] == 0);
  CHECK(mime.lastErrorCode == 432);  // an index outside the parts, without a text
  CHECK_RAISES([mime partDecodedString:3], nil);
  CHECK_RAISES([mime decodePart:3], nil);
  CHECK_NO_RAISE(none = mime.messageB);
  CHECK(none != nil);
  mime.raiseNSException = NO;
  CHECK_NO_RAISE(none = [mime decodePart:3]);
  CHECK(none != nil && [none length] == 0);
  CHECK(mime.lastErrorCode != 0);
  CHECK_NO_RAISE([mime partName:1]);
  // decodePartToFile: names the file that holds the decoded part.
  mime.raiseNSException = YES;
  char path[] = "/tmp/velquor-objc-mime-XXXXXX";
  int fd = mkstemp(path);
  if (fd >= 0) close(fd);
  [mime setPartDecodedFile:0 :[NSString stringWithUTF8String:path]];
  NSString* file = [mime decodePartToFile:0];
  CHECK_NS(file, [NSString stringWithUTF8String:path]);
  unlink(path);
}

// On a thread without a run loop: no run-loop source is ever made.
static void* WithoutRunLoop(void* unused) {
  (void)unused;
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  VelquorMIME* mime = [VelquorMIME mime];
  mime.message = @"Content-Type: text/plain\r\n\r\nthread";
  [mime decodeFromString];
  CHECK_NS([mime partDecodedString:0], @"thread");
  CHECK(CFArrayGetCount(mime->m_rNotifiers) == 0);
  [pool drain];
  return NULL;
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  Numbers();
  EncodeAndDecode();
  HeaderDataRoundTrip();
  HeaderDelegateRaises();
  ByteFormsAfterAnError();
  pthread_t thread;
  CHECK(pthread_create(&thread, NULL, WithoutRunLoop, NULL) == 0);
  pthread_join(thread, NULL);
  [pool drain];
  return HostChecksDone("mime_host");
}
