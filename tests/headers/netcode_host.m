/* VelquorNetCode from an Objective-C host: the numbers behind its selectors,
 * an encode and a decode with Progress events, a digest, a configuration
 * query, the string and data forms of decodedData and encodedData (zero
 * bytes, empty data, bytes no code page takes, no copies), the byte forms
 * after an error, delegate exceptions, and an object on a thread without a
 * run loop. Exits nonzero on failure. */
#import "VelquorNetCode.h"

#include <pthread.h>

#include "member_numbers.h"
#include "objc_check.h"

@interface NetCodeRecorder : NSObject <VelquorNetCodeDelegate> {
 @public
  NSMutableString* log;
  NSMutableArray* errors;  // "code:text"
  NSString* raiseInProgress;
  NSString* raiseInError;
}
@end

@implementation NetCodeRecorder
- (id)init {
  self = [super init];
  log = [[NSMutableString alloc] init];
  errors = [[NSMutableArray alloc] init];
  return self;
}
- (void)dealloc {
  [log release];
  [errors release];
  [super dealloc];
}
- (void)onProgress:(int)percent {
  [log appendFormat:@"%d|", percent];
  if (raiseInProgress != nil) [NSException raise:@"Test" format:@"%@", raiseInProgress];
}
- (void)onError:(int)code :(NSString*)description {
  [errors addObject:[NSString stringWithFormat:@"%d:%@", code, description]];
  if (raiseInError != nil) [NSException raise:@"Test" format:@"%@", raiseInError];
}
@end

static NSData* Bytes(const char* bytes, NSUInteger length) { return [NSData dataWithBytes:bytes length:length]; }

static void Numbers(void) {
  static const ExpectedMember kProperties[] = {
      {"decodedData", 1, VELQUOR_NETCODE_PROP_DECODEDDATA}, {"decodedFile", 2, VELQUOR_NETCODE_PROP_DECODEDFILE},
      {"encodedData", 3, VELQUOR_NETCODE_PROP_ENCODEDDATA}, {"encodedFile", 4, VELQUOR_NETCODE_PROP_ENCODEDFILE},
      {"fileCnt", 5, VELQUOR_NETCODE_PROP_FILECNT},         {"fileName", 6, VELQUOR_NETCODE_PROP_FILENAME},
      {"format", 7, VELQUOR_NETCODE_PROP_FORMAT},           {"mode", 8, VELQUOR_NETCODE_PROP_MODE},
      {"overwrite", 9, VELQUOR_NETCODE_PROP_OVERWRITE},     {"progressStep", 10, VELQUOR_NETCODE_PROP_PROGRESSSTEP}};
  static const ExpectedMember kMethods[] = {{"config", 2, VELQUOR_NETCODE_METHOD_CONFIG},
                                            {"decode", 3, VELQUOR_NETCODE_METHOD_DECODE},
                                            {"encode", 4, VELQUOR_NETCODE_METHOD_ENCODE},
                                            {"reset", 5, VELQUOR_NETCODE_METHOD_RESET},
                                            {"resetData", 6, VELQUOR_NETCODE_METHOD_RESETDATA}};
  static const ExpectedMember kEvents[] = {{"Error", 1, VELQUOR_NETCODE_EVENT_ERROR},
                                           {"Progress", 2, VELQUOR_NETCODE_EVENT_PROGRESS}};
  CHECK_MEMBER_NUMBERS("VelquorNetCode property", VELQUOR_NETCODE_PROPERTIES, MEMBER_PROPERTY_ROW, kProperties);
  CHECK_MEMBER_NUMBERS("VelquorNetCode method", VELQUOR_NETCODE_METHODS, MEMBER_METHOD_ROW, kMethods);
  CHECK_MEMBER_NUMBERS("VelquorNetCode event", VELQUOR_NETCODE_EVENTS, MEMBER_EVENT_ROW, kEvents);
  CHECK([VelquorNetCode respondsToSelector:@selector(netcode)]);
  CHECK(![VelquorNetCode instancesRespondToSelector:@selector(setFileCnt:)]);
  CHECK([VelquorNetCode instancesRespondToSelector:@selector(setEncodedDataB:)]);
}

static void EncodeAndDecode(void) {
  VelquorNetCode* nc = [VelquorNetCode netcode];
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

// Bytes set through decodedDataB reach the encoder whole (zero bytes and an
// empty NSData included), and the encoded text set back through
// encodedDataB decodes to the same bytes. Expected texts from xxd and base64.
static void DataForms(void) {
  static const struct {
    int format;
    const char* bytes;
    NSUInteger length;
    NSString* encoded;
  } kCases[] = {
      {VELQUOR_NETCODE_FORMAT_HEX, "a\0b\0\xff", 5, @"61006200FF"},
      {VELQUOR_NETCODE_FORMAT_BASE64, "a\0b\0\xff", 5, @"YQBiAP8="},
      {VELQUOR_NETCODE_FORMAT_HEX, "\0", 1, @"00"},
      {VELQUOR_NETCODE_FORMAT_BASE64, "", 0, @""},
  };
  for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    VelquorNetCode* nc = [VelquorNetCode netcode];
    nc.format = kCases[i].format;
    NSData* original = Bytes(kCases[i].bytes, kCases[i].length);
    nc.decodedDataB = original;
    CHECK([nc.decodedDataB isEqual:original]);
    [nc encode];
    NSString* encoded = nc.encodedData;
    if (encoded == nil || [encoded caseInsensitiveCompare:kCases[i].encoded] != NSOrderedSame) {
      fprintf(stderr, "case %zu: encoded \"%s\", want \"%s\"\n", i, encoded ? [encoded UTF8String] : "(nil)",
              [kCases[i].encoded UTF8String]);
      ++g_failures;
    }
    CHECK([nc.encodedDataB length] == [kCases[i].encoded length]);

    VelquorNetCode* back = [VelquorNetCode netcode];
    back.format = kCases[i].format;
    back.encodedDataB = [NSData dataWithData:nc.encodedDataB];
    [back decode];
    CHECK([back.decodedDataB isEqual:original]);
  }

  // An empty NSData set into encodedDataB replaces what was there.
  VelquorNetCode* nc = [VelquorNetCode netcode];
  nc.format = VELQUOR_NETCODE_FORMAT_HEX;
  nc.encodedData = @"6162";
  nc.encodedDataB = [NSData data];
  CHECK([nc.encodedDataB length] == 0);
  CHECK_NS(nc.encodedData, @"");

  // The string form passes the code-page bytes of the text (UTF-8 here: é
  // is two bytes) and reads them back as text.
  nc.decodedData = @"caf\u00e9";
  CHECK([nc.decodedDataB isEqual:Bytes("caf\xc3\xa9", 5)]);
  [nc encode];
  CHECK([nc.encodedData caseInsensitiveCompare:@"636166c3a9"] == NSOrderedSame);
  nc.decodedData = @"";
  [nc decode];
  CHECK_NS(nc.decodedData, @"caf\u00e9");

  // Decoded bytes that neither the code page nor ASCII takes: no string,
  // the same bytes as data.
  nc.encodedData = @"fffe80";
  [nc decode];
  CHECK([nc.decodedDataB isEqual:Bytes("\xff\xfe\x80", 3)]);
  CHECK(nc.decodedData == nil);

  // encodedDataB wraps the component's own bytes; a value kept across the
  // next encode must be copied by the caller.
  NSData* view = nc.encodedDataB;
  int length = 0;
  const void* own = Velquor_NetCode_Get(nc->m_pObj, VELQUOR_NETCODE_PROP_ENCODEDDATA, 0, &length, NULL);
  CHECK([view bytes] == own && (int)[view length] == length);
}

// After a failed decode the byte forms give what the component holds (no
// decoded bytes: an empty NSData) and never raise. The component's get of
// these properties cannot itself fail, so the string forms answer too.
static void ByteFormsAfterAnError(void) {
  VelquorNetCode* nc = [VelquorNetCode netcode];
  nc.format = VELQUOR_NETCODE_FORMAT_SHA256HASH;
  nc.encodedData = @"00";
  CHECK_RAISES([nc decode], nil);
  CHECK(nc.lastErrorCode == VELQUOR_NETCODE_ERR_NO_DECODING);
  NSData* data = nil;
  CHECK_NO_RAISE(data = nc.decodedDataB);
  CHECK(data != nil && [data length] == 0);
  CHECK_NO_RAISE(data = nc.encodedDataB);
  CHECK([data isEqual:Bytes("00", 2)]);
  CHECK_NS(nc.encodedData, @"00");
  nc.raiseNSException = NO;
  CHECK_NO_RAISE([nc decode]);
  CHECK(nc.lastErrorCode == VELQUOR_NETCODE_ERR_NO_DECODING);
  CHECK_NS(nc.decodedData, @"");
}

// A raising onProgress: becomes event error -1 and one onError:: call per
// event; an onError:: that raises too is swallowed without a second call,
// and the event error keeps naming the Progress handler.
static void DelegateRaises(void) {
  NSString* const kInError[] = {nil, @"again"};
  for (size_t i = 0; i < sizeof kInError / sizeof kInError[0]; ++i) {
    VelquorNetCode* nc = [VelquorNetCode netcode];
    NetCodeRecorder* rec = [[[NetCodeRecorder alloc] init] autorelease];
    rec->raiseInProgress = @"busy";
    rec->raiseInError = kInError[i];
    nc.delegate = rec;
    nc.format = VELQUOR_NETCODE_FORMAT_HEX;
    nc.progressStep = 50;
    nc.decodedData = @"ab";
    CHECK_NO_RAISE([nc encode]);
    CHECK_NS(rec->log, @"0|50|100|");
    CHECK([rec->errors count] == 3);
    CHECK_NS([rec->errors lastObject], @"-1:An unhandled error occurred in the Progress event handler: busy");
    CHECK(nc.eventErrorCode == -1);
    CHECK_NS([NSString stringWithUTF8String:Velquor_NetCode_GetEventError(nc->m_pObj)],
             @"An unhandled error occurred in the Progress event handler: busy");
    CHECK([nc.encodedData caseInsensitiveCompare:@"6162"] == NSOrderedSame);
  }
}

// On a thread without a run loop: no run-loop source is ever made.
static void* WithoutRunLoop(void* unused) {
  (void)unused;
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  VelquorNetCode* nc = [VelquorNetCode netcode];
  nc.format = VELQUOR_NETCODE_FORMAT_BASE64;
  nc.encodedData = @"dGhyZWFk";
  [nc decode];
  CHECK_NS(nc.decodedData, @"thread");
  CHECK(CFArrayGetCount(nc->m_rNotifiers) == 0);
  [pool drain];
  return NULL;
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  Numbers();
  EncodeAndDecode();
  DataForms();
  ByteFormsAfterAnError();
  DelegateRaises();
  pthread_t thread;
  CHECK(pthread_create(&thread, NULL, WithoutRunLoop, NULL) == 0);
  pthread_join(thread, NULL);
  [pool drain];
  return HostChecksDone("netcode_host");
}
