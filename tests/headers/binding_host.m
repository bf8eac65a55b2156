/* The binding's frame, sink and run-loop bridge, through VelquorBindTest (a
 * class made from the runtime's tables over the BindTest component): every
 * kind of value, the raise rule, string conversion, byte lengths, delegate
 * flags, by-reference copy-back, delegate exceptions, the host hooks 2000 to
 * 2002 on socket pairs, and teardown. Exits nonzero on failure. */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#import "VelquorBindTest.h"

#include "objc_check.h"

/* ---- a delegate that records ------------------------------------------------ */

@interface Recorder : NSObject <VelquorBindTestDelegate> {
 @public
  NSMutableArray* log;
  NSString* throwIn;   // event whose method raises an NSException
  id throwObject;      // ... or throws this object instead
  int refInt;          // Refs: the value stored by reference (when setRefs)
  NSString* refText;   // Refs: the text stored by reference
  BOOL setRefs;
  id releaseDuring;    // released once from inside onText:
  int errors;
}
@end

@implementation Recorder
- (id)init {
  self = [super init];
  log = [[NSMutableArray alloc] init];
  return self;
}
- (void)dealloc {
  [log release];
  [super dealloc];
}
- (void)maybeThrow:(NSString*)event {
  if (![event isEqualToString:throwIn]) return;
  if (throwObject != nil) @throw throwObject;
  [NSException raise:@"Test" format:@"R"];
}
- (void)onBinary:(NSData*)data {
  [log addObject:[NSString stringWithFormat:@"Binary:%.*s", (int)[data length], (const char*)[data bytes]]];
}
- (void)onError:(int)code :(NSString*)text {
  ++errors;
  [log addObject:[NSString stringWithFormat:@"Error:%d:%@", code, text]];
  [self maybeThrow:@"Error"];
}
- (void)onMixed:(int)n :(BOOL)flag :(NSString*)text :(long long)big :(NSData*)data {
  [log addObject:[NSString stringWithFormat:@"Mixed:%d:%d:%@:%lld:%lu:%s", n, flag, text == nil ? @"(nil)" : text,
                                            big, (unsigned long)[data length], text == nil ? "nil" : "set"]];
}
- (void)onNothing {
  [log addObject:@"Nothing"];
}
- (void)onRefs:(int*)n :(NSString**)text {
  [log addObject:[NSString stringWithFormat:@"Refs:%d:%@", *n, *text]];
  if (setRefs) {
    *n = refInt;
    *text = refText;
  }
  [self maybeThrow:@"Refs"];
}
- (void)onText:(NSString*)text {
  [log addObject:[NSString stringWithFormat:@"Text:%@", text]];
  if (releaseDuring != nil) {
    id object = releaseDuring;
    releaseDuring = nil;
    [object release];
  }
  [self maybeThrow:@"Text"];
}
@end

// Answers onText: only.
@interface TextOnly : NSObject <VelquorBindTestDelegate> {
 @public
  int texts;
}
@end
@implementation TextOnly
- (void)onText:(NSString*)text {
  (void)text;
  ++texts;
}
@end

// Counts its deallocations, to see when a released object really goes.
static int g_deallocs = 0;
@interface CountedBindTest : VelquorBindTest
@end
@implementation CountedBindTest
- (void)dealloc {
  ++g_deallocs;
  [super dealloc];
}
@end

/* ---- frame -------------------------------------------------------------------- */

static void FactoryAndDefaults(void) {
  VelquorBindTest* obj = [VelquorBindTest bindtest];
  CHECK(obj.raiseNSException);
  CHECK(obj.delegate == nil);
  CHECK(obj.idleEvents == 1);  // run-loop mode from init on
  CHECK_NS(obj.VERSION, @"VELQUOR_VERSION_24_0_9357");
  CHECK(obj.lastErrorCode == 0);
  CHECK_NS(obj.lastError, @"");
  CHECK(obj->m_rNotifiers != NULL && CFArrayGetCount(obj->m_rNotifiers) == 0);
}

static void PropertiesOfEveryKind(void) {
  VelquorBindTest* obj = [VelquorBindTest bindtest];
  obj.big = 1LL << 40;
  CHECK(obj.big == (1LL << 40));
  obj.flag = YES;
  CHECK(obj.flag);
  obj.number = -5;
  CHECK(obj.number == -5);
  CHECK(obj.readOnly == 42);
  obj.text = @"caf\u00e9";
  CHECK_NS(obj.text, @"caf\u00e9");
  obj.text = nil;
  CHECK_NS(obj.text, @"");
  // Byte arrays: the NSString form and the B form share the property.
  obj.data = @"xyz";
  CHECK_NS(obj.data, @"xyz");
  static const char kBytes[] = {'a', 0, 'b'};
  obj.dataB = [NSData dataWithBytes:kBytes length:3];
  NSData* back = obj.dataB;
  CHECK([back length] == 3 && memcmp([back bytes], kBytes, 3) == 0);
  int length = 0;
  const void* inComponent = Velquor_BindTest_Get(obj->m_pObj, VELQUOR_BINDTEST_PROP_DATA, 0, &length, NULL);
  CHECK([obj.dataB bytes] == inComponent);  // wrapped, not copied
  // Members of a collection take the index first.
  CHECK_NS([obj itemName:1], @"item1");
  obj.itemCount = 3;
  [obj setItemValue:2 :33];
  CHECK([obj itemValue:2] == 33);
}

static void RaiseRule(void) {
  VelquorBindTest* obj = [VelquorBindTest bindtest];
  NSString* name = nil;
  NSString* reason = nil;
  @try {
    [obj fail:123 :@"Boom."];
  } @catch (NSException* e) {
    name = [e name];
    reason = [e reason];
  }
  CHECK_NS(name, @"Boom.");
  CHECK_NS(reason, @"Boom.");
  CHECK(obj.lastErrorCode == 123);
  // With the flag clear the same call returns and leaves code and text.
  obj.raiseNSException = NO;
  CHECK_NO_RAISE([obj fail:124 :@"Again."]);
  CHECK(obj.lastErrorCode == 124);
  CHECK_NS(obj.lastError, @"Again.");
  // Getters raise on the last error code only; setters on the result.
  obj.raiseNSException = YES;
  CHECK_RAISES([obj itemName:2], nil);
  CHECK(obj.lastErrorCode == 432);
  CHECK_RAISES(obj.itemCount = 9, nil);
  CHECK(obj.itemCount == 2);
  obj.raiseNSException = NO;
  CHECK_NS([obj itemName:2], @"");
  CHECK(obj.lastErrorCode == 432);
  // B forms, VERSION and the error accessors never raise.
  obj.raiseNSException = YES;
  CHECK_NO_RAISE([obj dataB]);
  CHECK_NO_RAISE([obj VERSION]);
}

static void MethodsOfEveryKind(void) {
  VelquorBindTest* obj = [VelquorBindTest bindtest];
  CHECK_NS([obj echo:@"caf\u00e9"], @"caf\u00e9");
  CHECK([obj sum:5 :(1LL << 33) :YES :[NSData dataWithBytes:"abcd" length:4]] == 5 + (1LL << 33) + 1 + 4);
  NSData* reversed = [obj reverse:[NSData dataWithBytes:"abc" length:3]];
  CHECK([reversed length] == 3 && memcmp([reversed bytes], "cba", 3) == 0);
  CHECK_NS([obj config:@"MajorVersion"], @"24");
}

static void StringConversion(void) {
  VelquorBindTest* obj = [VelquorBindTest bindtest];
  obj.text = @"kept";
  [obj config:@"CodePage=20127"];
  CHECK([obj innerGetCodePage] == NSASCIIStringEncoding);
  // A string the code page cannot hold raises before the component sees it.
  CHECK_RAISES(obj.text = @"caf\u00e9", @"Cannot convert string using specified encoding.");
  CHECK_RAISES([obj echo:@"\u00e9"], @"Cannot convert string using specified encoding.");
  CHECK_NS(obj.text, @"kept");
  obj.raiseNSException = NO;
  obj.text = @"caf\u00e9";
  CHECK_NS(obj.text, @"");
  // Text from the component that the code page cannot read falls back to
  // NEXTSTEP in string getters.
  Velquor_BindTest_Set(obj->m_pObj, VELQUOR_BINDTEST_PROP_TEXT, 0, "\xe9t\xe9", 0);
  CHECK(obj.text != nil && [obj.text length] == 3);
  // The bytes NEXTSTEP leaves undefined read as U+FFFD, never as U+0000, so
  // that the text after them survives every C-string use (a header block
  // with "X-Bad: ab\xff\xfecd" in it, in UTF-8 and ASCII alike).
  for (int page = 0; page < 2; ++page) {
    [obj config:page == 0 ? @"CodePage=65001" : @"CodePage=20127"];
    Velquor_BindTest_Set(obj->m_pObj, VELQUOR_BINDTEST_PROP_TEXT, 0, "X-Bad: ab\xff\xfe" "cd\r\nX-Next: 1\r\n", 0);
    NSString* headers = obj.text;
    const unichar replacement = 0xFFFD;
    NSString* two = [NSString stringWithFormat:@"%@%@", [NSString stringWithCharacters:&replacement length:1],
                                               [NSString stringWithCharacters:&replacement length:1]];
    CHECK_NS(headers, ([NSString stringWithFormat:@"X-Bad: ab%@cd\r\nX-Next: 1\r\n", two]));
    CHECK(strstr([headers UTF8String], "X-Next: 1") != NULL);
  }
}

static void CodePageTable(void) {
  static const struct {
    int codePage;
    unsigned int encoding;
  } kTable[] = {
      {0, 4},     {65001, 4},  {20127, 1},  {28591, 5},  {28592, 9},  {1250, 15},          {1251, 11},
      {1252, 12}, {1253, 13},  {1254, 14},  {932, 8},    {20932, 3},  {51932, 3},          {50220, 21},
      {1200, 0x94000100u},     {1201, 0x90000100u},      {-1, 5},     {-28591, 5},         {12345, 12345},
  };
  for (size_t i = 0; i < sizeof kTable / sizeof kTable[0]; ++i) {
    if (Velquor_CodePageEncoding(kTable[i].codePage) != kTable[i].encoding) {
      fprintf(stderr, "code page %d: encoding %u, want %u\n", kTable[i].codePage,
              Velquor_CodePageEncoding(kTable[i].codePage), kTable[i].encoding);
      ++g_failures;
    }
  }
  // Round trips through the component: the bytes it holds are in the code
  // page, and read back to the same string.
  static const struct {
    const char* setting;
    NSString* text;
    const char* bytes;
  } kTrips[] = {
      {"CodePage=1252", @"caf\u00e9 \u20ac", "caf\xe9 \x80"},
      {"CodePage=1251", @"\u0416\u0436", "\xc6\xe6"},
      {"CodePage=28592", @"\u0141\u00f3d\u017a", "\xa3\xf3\x64\xbc"},
      {"CodePage=932", @"\u65e5\u672c", "\x93\xfa\x96\x7b"},
      {"CodePage=65001", @"caf\u00e9", "caf\xc3\xa9"},
      {"CodePage=-1", nil, "\xff\x80x"},  // every byte one character: U+00FF U+0080 x
  };
  static const unichar kLatin1[] = {0xff, 0x80, 'x'};
  for (size_t i = 0; i < sizeof kTrips / sizeof kTrips[0]; ++i) {
    VelquorBindTest* obj = [VelquorBindTest bindtest];
    [obj config:[NSString stringWithUTF8String:kTrips[i].setting]];
    NSString* text = kTrips[i].text != nil ? kTrips[i].text : [NSString stringWithCharacters:kLatin1 length:3];
    obj.text = text;
    const char* held = (const char*)Velquor_BindTest_Get(obj->m_pObj, VELQUOR_BINDTEST_PROP_TEXT, 0, NULL, NULL);
    CHECK_STR(held, kTrips[i].bytes);
    CHECK_NS(obj.text, text);
  }
}

static void ByteLengthsBeyondInt(void) {
  VelquorBindTest* obj = [VelquorBindTest bindtest];
  // 2 GiB that are never touched: the binding must refuse them, not pass a
  // truncated or negative length.
  size_t size = (size_t)1 << 31;
  void* region = mmap(NULL, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  CHECK(region != MAP_FAILED);
  if (region == MAP_FAILED) return;
  NSData* huge = [NSData dataWithBytesNoCopy:region length:size freeWhenDone:NO];
  obj.raiseNSException = NO;  // refused whatever the flag
  CHECK_RAISES(obj.dataB = huge, nil);
  CHECK_RAISES([obj reverse:huge], nil);
  CHECK_NS(obj.data, @"abcdef");
  munmap(region, size);
}

// Answers of a component without the bytes of a byte array: NULL with an
// encoder's code where the length goes, and no last error code.
static void* NoBytesGet(void* h, int p, int i, int* length, int64_t* v) {
  (void)h, (void)p, (void)i, (void)v;
  if (length != NULL) *length = 282;
  return NULL;
}
static int NoError(void* h) {
  (void)h;
  return 0;
}

static void ByteArrayWithoutBytes(void) {
  VelquorComponentCalls calls = VELQUOR_COMPONENT_CALLS(BindTest);
  calls.get = NoBytesGet;
  calls.lastErrorCode = NoError;
  VelquorTarget t = VelquorMakeTarget(&calls, NULL, YES);
  CHECK([VelquorGetBytesData(t, VELQUOR_BINDTEST_PROP_DATA, 0) length] == 0);
  CHECK_NS(VelquorGetBytesString(t, VELQUOR_BINDTEST_PROP_DATA, 0), @"");
}

static void WithoutHandle(void) {
  const VelquorComponentCalls calls = VELQUOR_COMPONENT_CALLS(BindTest);
  VelquorTarget t = VelquorMakeTarget(&calls, NULL, YES);
  CHECK(VelquorLastError(t) == nil);
  CHECK_RAISES(VelquorGetInt(t, VELQUOR_BINDTEST_PROP_NUMBER, 0), nil);
  CHECK_RAISES(VelquorSetInt(t, VELQUOR_BINDTEST_PROP_NUMBER, 0, 1), nil);
  t.raise = NO;
  CHECK(VelquorGetString(t, VELQUOR_BINDTEST_PROP_TEXT, 0) == nil);
}

/* ---- sink ----------------------------------------------------------------------- */

static void DelegateFlags(void) {
  VelquorBindTest* obj = [VelquorBindTest bindtest];
  Recorder* rec = [[[Recorder alloc] init] autorelease];
  TextOnly* only = [[[TextOnly alloc] init] autorelease];
  obj.delegate = rec;
  CHECK(obj->m_delegateHasBinary && obj->m_delegateHasRefs && obj->m_delegateHasNothing);
  obj.delegate = only;
  CHECK(!obj->m_delegateHasBinary && !obj->m_delegateHasRefs && obj->m_delegateHasText);
  [obj fireEvent:VELQUOR_BINDTEST_EVENT_TEXT :0];
  [obj fireEvent:VELQUOR_BINDTEST_EVENT_BINARY :0];
  CHECK(only->texts == 1);
  obj.delegate = nil;
  CHECK(!obj->m_delegateHasText && !obj->m_delegateHasError);
  [obj fireEvent:VELQUOR_BINDTEST_EVENT_TEXT :0];
  CHECK(only->texts == 1);
}

static void EveryParameterKind(void) {
  VelquorBindTest* obj = [VelquorBindTest bindtest];
  Recorder* rec = [[[Recorder alloc] init] autorelease];
  obj.delegate = rec;
  obj.number = 9;
  obj.flag = YES;
  obj.big = 1LL << 35;
  obj.text = @"t\u00e9";
  [obj fireEvent:VELQUOR_BINDTEST_EVENT_MIXED :0];
  [obj fireEvent:VELQUOR_BINDTEST_EVENT_MIXED :1];  // a NULL text reaches the delegate as ""
  [obj fireEvent:VELQUOR_BINDTEST_EVENT_BINARY :0];
  [obj fireEvent:VELQUOR_BINDTEST_EVENT_NOTHING :0];
  NSArray* want = [NSArray arrayWithObjects:@"Mixed:9:1:t\u00e9:34359738368:6:set", @"Mixed:9:1::34359738368:6:set",
                                            @"Binary:abcdef", @"Nothing", nil];
  CHECK([rec->log isEqualToArray:want]);
}

static void ByReferenceCopyBack(void) {
  static const struct {
    BOOL set;
    int refInt;
    NSString* refText;
    const char* codePage;
    int wantNumber;
    const char* wantText;
  } kCases[] = {
      {YES, 99, @"new \u00e9", "CodePage=0", 99, "new \xc3\xa9"},  // replaced, as code-page text
      {YES, 98, @"caf\u00e9", "CodePage=1252", 98, "caf\xe9"},
      {NO, 0, nil, "CodePage=0", 7, "start"},                    // left alone: written back unchanged
      {YES, 7, nil, "CodePage=0", 7, ""},                        // nil clears the slot
      {YES, 5, @"\u00e9", "CodePage=20127", 5, "start"},         // not in the code page: slot kept
  };
  for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    VelquorBindTest* obj = [VelquorBindTest bindtest];
    Recorder* rec = [[[Recorder alloc] init] autorelease];
    rec->setRefs = kCases[i].set;
    rec->refInt = kCases[i].refInt;
    rec->refText = kCases[i].refText;
    obj.delegate = rec;
    [obj config:[NSString stringWithUTF8String:kCases[i].codePage]];
    [obj fireEvent:VELQUOR_BINDTEST_EVENT_REFS :0];
    CHECK_NS([rec->log objectAtIndex:0], @"Refs:7:start");
    CHECK(obj.number == kCases[i].wantNumber);
    CHECK_STR(Velquor_BindTest_Get(obj->m_pObj, VELQUOR_BINDTEST_PROP_TEXT, 0, NULL, NULL), kCases[i].wantText);
  }
  // Without a delegate method the slots keep what the component put there.
  VelquorBindTest* bare = [VelquorBindTest bindtest];
  bare.delegate = [[[TextOnly alloc] init] autorelease];
  [bare fireEvent:VELQUOR_BINDTEST_EVENT_REFS :0];
  CHECK(bare.number == 7);
  CHECK_NS(bare.text, @"start");
}

static void DelegateExceptions(void) {
  VelquorBindTest* obj = [VelquorBindTest bindtest];
  Recorder* rec = [[[Recorder alloc] init] autorelease];
  rec->throwIn = @"Text";
  obj.delegate = rec;
  obj.raiseNSException = NO;
  // The sink answers -1; the event error names the event and the reason, and
  // the delegate hears of it once through onError::.
  [obj fireEvent:VELQUOR_BINDTEST_EVENT_TEXT :0];
  NSString* text = @"An unhandled error occurred in the Text event handler: R";
  CHECK(obj.eventErrorCode == -1);
  CHECK_STR(Velquor_BindTest_GetEventError(obj->m_pObj), [text UTF8String]);
  CHECK(rec->errors == 1);
  CHECK_NS([rec->log lastObject], ([NSString stringWithFormat:@"Error:-1:%@", text]));
  // The next event that succeeds answers 0: each event starts without error.
  rec->throwIn = nil;
  [obj fireEvent:VELQUOR_BINDTEST_EVENT_TEXT :0];
  CHECK(obj.eventErrorCode == 0);
  // A by-reference string stored before the raise is still copied back.
  rec->throwIn = @"Refs";
  rec->setRefs = YES;
  rec->refInt = 3;
  rec->refText = @"stored";
  [obj fireEvent:VELQUOR_BINDTEST_EVENT_REFS :0];
  CHECK_NS(obj.text, @"stored");
  CHECK(obj.number == 3);
  CHECK(rec->errors == 2);
  // A raise in onError:: is recorded without a second onError::.
  Recorder* errs = [[[Recorder alloc] init] autorelease];
  errs->throwIn = @"Error";
  obj.delegate = errs;
  [obj fireEvent:VELQUOR_BINDTEST_EVENT_ERROR :0];
  CHECK(errs->errors == 1);
  CHECK(obj.eventErrorCode == -1);
  CHECK_STR(Velquor_BindTest_GetEventError(obj->m_pObj), "An unhandled error occurred in the Error event handler: R");
  // Something thrown that is not an NSException is caught as well.
  Recorder* odd = [[[Recorder alloc] init] autorelease];
  odd->throwIn = @"Text";
  odd->throwObject = @"plain object";
  obj.delegate = odd;
  [obj fireEvent:VELQUOR_BINDTEST_EVENT_TEXT :0];
  CHECK(obj.eventErrorCode == -1);
  CHECK_STR(Velquor_BindTest_GetEventError(obj->m_pObj),
            "An unhandled error occurred in the Text event handler: plain object");
  CHECK(odd->errors == 1);
}

static void ReleasedDuringEvent(void) {
  g_deallocs = 0;
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  CountedBindTest* obj = [[CountedBindTest alloc] init];  // the host's only reference
  Recorder* rec = [[[Recorder alloc] init] autorelease];
  rec->releaseDuring = obj;
  obj.delegate = rec;
  // The component runs on after the release; the object goes when the
  // method returns (retain and release only, nothing left to the pool).
  [obj fireMany:VELQUOR_BINDTEST_EVENT_TEXT :3];
  CHECK([rec->log count] == 3);
  CHECK(g_deallocs == 1);
  [pool drain];
  CHECK(g_deallocs == 1);
}

/* ---- run-loop bridge ------------------------------------------------------------ */

@interface FakeApplication : NSObject <VelquorApplicationEvents> {
 @public
  int pending;
  int sent;
  NSTimeInterval lastWait;
}
@end
@implementation FakeApplication
- (id)nextEventMatchingMask:(unsigned long long)mask
                  untilDate:(NSDate*)expiration
                     inMode:(NSString*)mode
                    dequeue:(BOOL)dequeue {
  lastWait = [expiration timeIntervalSinceNow];
  if (mask != ~0ULL || !dequeue || ![mode isEqualToString:NSDefaultRunLoopMode] || pending == 0) return nil;
  --pending;
  return @"event";
}
- (void)sendEvent:(id)event {
  (void)event;
  ++sent;
}
@end

@interface WaitJob : NSObject {
 @public
  long long handedBack;
  NSTimeInterval elapsed;
  BOOL done;
}
@end
@implementation WaitJob
- (void)run:(id)unused {
  (void)unused;
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  VelquorBindTest* obj = [VelquorBindTest bindtest];
  NSDate* start = [NSDate date];
  handedBack = [obj wait:1000];
  elapsed = -[start timeIntervalSinceNow];
  [pool drain];
  done = YES;
}
@end

static void WaitHook(void) {
  VelquorBindTest* obj = [VelquorBindTest bindtest];
  // Main thread without an application object: nothing to pump.
  CHECK([obj wait:1000] == 1000);
  FakeApplication* app = [[[FakeApplication alloc] init] autorelease];
  app->pending = 3;
  VelquorSetApplication(app);
  CHECK([obj wait:1000] == 1000);
  CHECK(app->sent == 3);
  CHECK(app->lastWait > 0 && app->lastWait <= 0.0101);  // a hundredth of the slice
  VelquorSetApplication(nil);
  // Elsewhere the sink sleeps a hundredth of the slice.
  WaitJob* job = [[[WaitJob alloc] init] autorelease];
  [NSThread detachNewThreadSelector:@selector(run:) toTarget:job withObject:nil];
  for (int i = 0; i < 500 && !job->done; ++i) [NSThread sleepForTimeInterval:0.01];
  CHECK(job->done);
  CHECK(job->handedBack == 1000);
  CHECK(job->elapsed >= 0.0099);
}

// Runs the current run loop in mode for about `seconds`.
static void Spin(NSString* mode, NSTimeInterval seconds) {
  NSDate* until = [NSDate dateWithTimeIntervalSinceNow:seconds];
  while ([until timeIntervalSinceNow] > 0) {
    [[NSRunLoop currentRunLoop] runMode:mode beforeDate:[NSDate dateWithTimeIntervalSinceNow:0.01]];
  }
}

static void WatchAndDispatch(void) {
  int fds[2];
  CHECK(socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0);
  CFRunLoopAddCommonMode(CFRunLoopGetCurrent(), @"VelquorTestMode");
  VelquorBindTest* obj = [VelquorBindTest bindtest];
  Recorder* rec = [[[Recorder alloc] init] autorelease];
  obj.delegate = rec;
  // A new socket with read and write: one CFSocket, handed back, in the run loop.
  CHECK([obj watch:fds[0] :3]);
  CHECK(CFArrayGetCount(obj->m_rNotifiers) == 1);
  CFSocketRef socket = (CFSocketRef)CFArrayGetValueAtIndex(obj->m_rNotifiers, 0);
  CHECK(CFSocketGetNative(socket) == fds[0]);
  CHECK(CFSocketGetSocketFlags(socket) == 3);
  Spin(NSDefaultRunLoopMode, 0.05);  // write fires once: one dispatch
  CHECK(obj.dispatchCount == 1);
  CHECK(obj.dispatched == fds[0]);
  // Data in: the callback dispatches and the component's event reaches the delegate.
  CHECK(write(fds[1], "ping", 4) == 4);
  Spin(NSDefaultRunLoopMode, 0.05);
  CHECK(obj.dispatchCount == 2);
  CHECK([rec->log containsObject:@"Binary:ping"]);
  // Read re-enables itself, also in a mode registered as common.
  CHECK(write(fds[1], "pong", 4) == 4);
  Spin(@"VelquorTestMode", 0.05);
  CHECK(obj.dispatchCount == 3);
  CHECK([rec->log containsObject:@"Binary:pong"]);
  // The same handle with connect only enables; no second CFSocket.
  CHECK([obj watch:fds[0] :16]);
  CHECK(CFArrayGetCount(obj->m_rNotifiers) == 1);
  // A mask without read stops the read callback: with pending data the
  // loop does not dispatch again and again.
  CHECK([obj watch:fds[0] :2]);
  Spin(NSDefaultRunLoopMode, 0.05);  // connect and write, each once
  int afterWrite = obj.dispatchCount;
  CHECK(write(fds[1], "more", 4) == 4);
  CHECK(write(fds[1], "more", 4) == 4);
  Spin(NSDefaultRunLoopMode, 0.1);
  CHECK(obj.dispatchCount == afterWrite);
  // Unwatch: the array loses the socket, the descriptor stays open, and no
  // callback comes any more.
  [obj unwatch];
  CHECK(CFArrayGetCount(obj->m_rNotifiers) == 0);
  CHECK(fcntl(fds[0], F_GETFD) != -1);
  CHECK([obj watch:fds[0] :1]);
  CHECK(CFArrayGetCount(obj->m_rNotifiers) == 1);
  Spin(NSDefaultRunLoopMode, 0.05);
  int beforeRelease = obj.dispatchCount;
  CHECK(beforeRelease > afterWrite);
  close(fds[0]);
  close(fds[1]);
}

// Event 2002 straight into the sink: NULL does nothing; a wrapper that the
// object does not hold is invalidated (its callbacks stop) and the object's
// own wrappers stay as they were.
static void UnwatchWrapperNotHeld(void) {
  int fds[2];
  CHECK(socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0);
  VelquorBindTest* obj = [VelquorBindTest bindtest];
  CHECK([obj watch:fds[0] :1]);
  CFSocketRef own = (CFSocketRef)CFArrayGetValueAtIndex(obj->m_rNotifiers, 0);
  CFSocketContext context = {0, NULL, NULL, NULL, NULL};
  CFSocketRef foreign = CFSocketCreateWithNative(kCFAllocatorDefault, fds[1], kCFSocketReadCallBack,
                                                 BindTest_cCallBack, &context);
  CHECK(foreign != NULL && CFSocketIsValid(foreign));
  CFSocketSetSocketFlags(foreign, 0);  // the descriptor stays the test's
  void* argv[1] = {NULL};
  int lens[1] = {0};
  CHECK(BindTest_cSink(obj, 2002, 1, argv, lens) == 0);
  CHECK(CFArrayGetCount(obj->m_rNotifiers) == 1 && CFSocketIsValid(own));
  argv[0] = (void*)foreign;
  CHECK(BindTest_cSink(obj, 2002, 1, argv, lens) == 0);
  CHECK(!CFSocketIsValid(foreign));
  CHECK(CFArrayGetCount(obj->m_rNotifiers) == 1 && CFArrayGetValueAtIndex(obj->m_rNotifiers, 0) == own);
  CHECK(CFSocketIsValid(own));
  CFRelease(foreign);
  [obj unwatch];
  close(fds[0]);
  close(fds[1]);
}

static void DeallocWhileWatching(void) {
  int fds[2];
  CHECK(socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0);
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  VelquorBindTest* obj = [[VelquorBindTest alloc] init];
  CHECK([obj watch:fds[0] :1]);
  [obj release];
  [pool drain];
  // Nothing is left to call back into the freed object.
  CHECK(write(fds[1], "late", 4) == 4);
  Spin(NSDefaultRunLoopMode, 0.05);
  CHECK(fcntl(fds[0], F_GETFD) != -1);
  close(fds[0]);
  close(fds[1]);
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  FactoryAndDefaults();
  PropertiesOfEveryKind();
  RaiseRule();
  MethodsOfEveryKind();
  StringConversion();
  CodePageTable();
  ByteLengthsBeyondInt();
  ByteArrayWithoutBytes();
  WithoutHandle();
  DelegateFlags();
  EveryParameterKind();
  ByReferenceCopyBack();
  DelegateExceptions();
  ReleasedDuringEvent();
  WaitHook();
  WatchAndDispatch();
  UnwatchWrapperNotHeld();
  DeallocWhileWatching();
  [pool drain];
  return HostChecksDone("binding_host");
}
