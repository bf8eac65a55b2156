/* The helper functions of the Objective-C binding's runtime: conversions,
 * errors, the accessor and method patterns of each kind of value, creation
 * and destruction, and the run-loop side of the sink. */
#import "VelquorBinding.h"

#include <limits.h>
#include <stdlib.h>
#include <math.h>

static void* IntSlot(long long v) { return (void*)(intptr_t)v; }

/* The classes of the per-event and per-value paths, looked up once: GCC's
 * runtime looks a class up by name at every message sent to it by name,
 * which costs as much as the rest of a small event together. */
static Class StringClass(void) {
  static Class c = Nil;
  if (c == Nil) c = [NSString class];
  return c;
}
static Class DataClass(void) {
  static Class c = Nil;
  if (c == Nil) c = [NSData class];
  return c;
}
static Class PoolClass(void) {
  static Class c = Nil;
  if (c == Nil) c = [NSAutoreleasePool class];
  return c;
}
static int SlotInt(void* p) { return (int)(intptr_t)p; }

/* ---- Strings, errors and exceptions -------------------------------------- */

NSUInteger VelquorStringEncoding(VelquorTarget t) {
  int length = 0;
  int codePage = SlotInt(t.calls->get(t.handle, VELQUOR_PROPERTY_CODEPAGE, 0, &length, NULL));
  return (NSUInteger)Velquor_CodePageEncoding(codePage);
}

NSString* VelquorStringWithCheck(const char* text, NSUInteger encoding) {
  if (text == NULL) return nil;
  NSString* s = [StringClass() stringWithCString:text encoding:encoding];
  if (s != nil) return s;
  s = [StringClass() stringWithCString:text encoding:NSNEXTSTEPStringEncoding];
  // GNUstep reads the bytes that NEXTSTEP leaves undefined (0xFE, 0xFF) as
  // U+0000, which would cut every C-string use of the text there; a C
  // string holds no 0 byte, so each U+0000 stands for such a byte and
  // becomes the replacement character.
  const unichar zero = 0, replacement = 0xFFFD;
  NSString* nul = [StringClass() stringWithCharacters:&zero length:1];
  if (s != nil && [s rangeOfString:nul].location != NSNotFound) {
    s = [s stringByReplacingOccurrencesOfString:nul
                                     withString:[StringClass() stringWithCharacters:&replacement length:1]];
  }
  return s;
}

NSString* VelquorLastError(VelquorTarget t) {
  return VelquorStringWithCheck(t.calls->lastError(t.handle), VelquorStringEncoding(t));
}

void VelquorRaiseLastError(VelquorTarget t) {
  if (!t.raise) return;
  NSString* name = VelquorLastError(t);
  NSString* reason = VelquorLastError(t);
  [NSException raise:(name != nil ? name : @"") format:@"%@", (reason != nil ? reason : @"")];
}

const char* VelquorCStringArgument(VelquorTarget t, NSString* string) {
  if (string == nil) return NULL;
  const char* text = VelquorCStringOfString(string, VelquorStringEncoding(t));
  if (text == NULL && t.raise) {
    [NSException raise:VELQUOR_CANNOT_CONVERT_TEXT format:@"%@", VELQUOR_CANNOT_CONVERT_TEXT];
  }
  return text;
}

NSString* VelquorStringFromBytes(VelquorTarget t, const void* bytes, NSUInteger length) {
  if (length == 0) return @"";
  NSString* s = [[NSString alloc] initWithBytes:bytes length:length encoding:VelquorStringEncoding(t)];
  if (s == nil) s = [[NSString alloc] initWithBytes:bytes length:length encoding:NSASCIIStringEncoding];
  return [s autorelease];
}

int VelquorByteLength(NSUInteger length) {
  if (length > (NSUInteger)INT_MAX) {
    [NSException raise:NSInvalidArgumentException
                format:@"Byte array of %lu bytes: the component takes at most %d.", (unsigned long)length, INT_MAX];
  }
  return (int)length;
}

int VelquorStringToBuffer(VelquorTarget t, NSString* string, char* buffer, int capacity) {
  NSUInteger encoding = VelquorStringEncoding(t);
  if (string == nil) string = @"";
  if (![string canBeConvertedToEncoding:encoding]) {
    [NSException raise:VELQUOR_CANNOT_CONVERT_TEXT format:@"%@", VELQUOR_CANNOT_CONVERT_TEXT];
  }
  if (buffer == NULL || capacity <= 0 ||
      ![string getCString:buffer maxLength:(NSUInteger)capacity encoding:encoding]) {
    [NSException raise:VELQUOR_TOO_LARGE_TEXT format:@"%@", VELQUOR_TOO_LARGE_TEXT];
  }
  return (int)[string lengthOfBytesUsingEncoding:encoding];
}

/* ---- Dates ------------------------------------------------------------------ */

static const double kTicksPerSecond = 1e7;
static const double kSeconds1601To1970 = 11644473600.0;

NSDate* VelquorDateFromTicks(long long ticks) {
  NSNumber* seconds = [NSNumber numberWithDouble:(double)ticks / kTicksPerSecond - kSeconds1601To1970];
  return [NSDate dateWithTimeIntervalSince1970:[seconds doubleValue]];
}

long long VelquorTicksFromDate(NSDate* date) {
  NSNumber* ticks = [NSNumber numberWithDouble:([date timeIntervalSince1970] + kSeconds1601To1970) * kTicksPerSecond];
  return (long long)nearbyint([ticks doubleValue]);  /* the default rounding mode: ties to even */
}

/* ---- Properties ------------------------------------------------------------ */

/* _Get of a plain value; raises on the last error code. */
static void* GetChecked(VelquorTarget t, int property, int index, int* length, long long* value) {
  *length = 0;
  void* r = t.calls->get(t.handle, property, index, length, (int64_t*)value);
  if (t.calls->lastErrorCode(t.handle) != 0) VelquorRaiseLastError(t);
  return r;
}

NSString* VelquorGetString(VelquorTarget t, int property, int index) {
  int length;
  const char* text = (const char*)GetChecked(t, property, index, &length, NULL);
  return VelquorStringWithCheck(text, VelquorStringEncoding(t));
}

int VelquorGetInt(VelquorTarget t, int property, int index) {
  int length;
  return SlotInt(GetChecked(t, property, index, &length, NULL));
}

BOOL VelquorGetBool(VelquorTarget t, int property, int index) {
  int length;
  return GetChecked(t, property, index, &length, NULL) != NULL;
}

long long VelquorGetInt64(VelquorTarget t, int property, int index) {
  int length;
  long long value = 0;
  GetChecked(t, property, index, &length, &value);
  return value;
}

NSString* VelquorGetBytesString(VelquorTarget t, int property, int index) {
  int length;
  const void* bytes = GetChecked(t, property, index, &length, NULL);
  /* Without bytes the length may carry an encoder's error code. */
  if (bytes == NULL || length < 0) length = 0;
  return VelquorStringFromBytes(t, bytes, (NSUInteger)length);
}

NSData* VelquorGetBytesData(VelquorTarget t, int property, int index) {
  int length = 0;
  void* bytes = t.calls->get(t.handle, property, index, &length, NULL);
  if (bytes == NULL || length < 0) length = 0;
  return [DataClass() dataWithBytesNoCopy:bytes length:(NSUInteger)length freeWhenDone:NO];
}

static void SetChecked(VelquorTarget t, int property, int index, const void* value, int length) {
  if (t.calls->set(t.handle, property, index, value, length) != 0) VelquorRaiseLastError(t);
}

void VelquorSetString(VelquorTarget t, int property, int index, NSString* value) {
  SetChecked(t, property, index, VelquorCStringArgument(t, value), 0);
}

void VelquorSetInt(VelquorTarget t, int property, int index, int value) {
  SetChecked(t, property, index, IntSlot(value), 0);
}

void VelquorSetBool(VelquorTarget t, int property, int index, BOOL value) {
  SetChecked(t, property, index, IntSlot(value ? 1 : 0), 0);
}

void VelquorSetInt64(VelquorTarget t, int property, int index, long long value) {
  SetChecked(t, property, index, &value, 0);
}

void VelquorSetBytesString(VelquorTarget t, int property, int index, NSString* value) {
  if (value == nil) {
    SetChecked(t, property, index, NULL, 0);
    return;
  }
  NSUInteger encoding = VelquorStringEncoding(t);
  int length = VelquorByteLength([value lengthOfBytesUsingEncoding:encoding]);
  SetChecked(t, property, index, VelquorCStringArgument(t, value), length);
}

void VelquorSetBytesData(VelquorTarget t, int property, int index, NSData* value) {
  if (value == nil) {
    SetChecked(t, property, index, NULL, 0);
    return;
  }
  int length = VelquorByteLength([value length]);
  SetChecked(t, property, index, [value bytes], length);
}

/* The new bytes replace the held ones only once the component took them: a
 * refused write leaves it referring to the old ones. */
static void SetHeld(VelquorTarget t, int property, int index, NSData* bytes, id* held) {
  const int length = bytes != nil ? VelquorByteLength([bytes length]) : 0;
  if (t.calls->set(t.handle, property, index, bytes != nil ? [bytes bytes] : NULL, length) != 0) {
    [bytes release];
    VelquorRaiseLastError(t);
    return;
  }
  [*held release];
  *held = bytes;
}

void VelquorSetHeldBytesString(VelquorTarget t, int property, int index, NSString* value, id* held) {
  const char* text = value != nil ? VelquorCStringArgument(t, value) : NULL;
  NSData* bytes = nil;
  if (text != NULL) {
    /* The conversion's buffer dies with the autorelease pool: a copy of it. */
    const NSUInteger length = [value lengthOfBytesUsingEncoding:VelquorStringEncoding(t)];
    bytes = [[NSData alloc] initWithBytes:text length:(NSUInteger)VelquorByteLength(length)];
  }
  SetHeld(t, property, index, bytes, held);
}

void VelquorSetHeldBytesData(VelquorTarget t, int property, int index, NSData* value, id* held) {
  /* copy: an immutable NSData is only retained, a mutable one is copied so
   * that the host's later changes do not reach the pending upload. */
  if (value != nil) (void)VelquorByteLength([value length]);
  SetHeld(t, property, index, [value copy], held);
}

/* ---- Methods ---------------------------------------------------------------- */

void VelquorCallBegin(VelquorCall* call, int number, int argc) {
  memset(call, 0, sizeof *call);
  call->number = number;
  call->argc = argc;
}

void VelquorPutString(VelquorTarget t, VelquorCall* call, int i, NSString* value) {
  call->argv[i] = (void*)VelquorCStringArgument(t, value);
}

void VelquorPutInt(VelquorTarget t, VelquorCall* call, int i, int value) {
  (void)t;
  call->argv[i] = IntSlot(value);
}

void VelquorPutBool(VelquorTarget t, VelquorCall* call, int i, BOOL value) {
  (void)t;
  call->argv[i] = IntSlot(value ? 1 : 0);
}

void VelquorPutInt64(VelquorTarget t, VelquorCall* call, int i, long long value) {
  (void)t;
  call->wide[i] = value;
  call->argv[i] = &call->wide[i];
}

void VelquorPutData(VelquorTarget t, VelquorCall* call, int i, NSData* value) {
  (void)t;
  if (value == nil) return;
  call->lens[i] = VelquorByteLength([value length]);
  call->argv[i] = (void*)[value bytes];
}

void VelquorCallInvoke(VelquorTarget t, VelquorCall* call, BOOL wideResult) {
  call->code = t.calls->invoke(t.handle, call->number, call->argc, call->argv, call->lens,
                               wideResult ? (int64_t*)&call->result : NULL);
  if (call->code != 0) VelquorRaiseLastError(t);
}

NSString* VelquorResultString(VelquorTarget t, VelquorCall* call) {
  return VelquorStringWithCheck((const char*)call->argv[call->argc], VelquorStringEncoding(t));
}

int VelquorResultInt(VelquorTarget t, VelquorCall* call) {
  (void)t;
  return SlotInt(call->argv[call->argc]);
}

BOOL VelquorResultBool(VelquorTarget t, VelquorCall* call) {
  (void)t;
  return call->argv[call->argc] != NULL;
}

long long VelquorResultInt64(VelquorTarget t, VelquorCall* call) {
  (void)t;
  return call->result;
}

NSData* VelquorResultData(VelquorTarget t, VelquorCall* call) {
  (void)t;
  void* bytes = call->argv[call->argc];
  int length = call->lens[call->argc];
  if (bytes == NULL || length < 0) length = 0;
  return [DataClass() dataWithBytesNoCopy:bytes length:(NSUInteger)length freeWhenDone:NO];
}

/* ---- Lifecycle --------------------------------------------------------------- */

void* VelquorBindingCreate(const VelquorComponentCalls* calls, VelquorSink sink, id object,
                           CFMutableArrayRef* notifiers) {
  *notifiers = CFArrayCreateMutable(NULL, 0, &kCFTypeArrayCallBacks);
  void* handle = calls->create(sink, object, 0);
  if (handle != NULL) calls->invoke(handle, VELQUOR_METHOD_RUNLOOP_ON, 0, NULL, NULL, NULL);
  return handle;
}

void VelquorBindingDestroy(const VelquorComponentCalls* calls, void** handle, CFMutableArrayRef* notifiers) {
  /* The component goes first: it may still use the sink and its sockets. */
  if (*handle != NULL) {
    calls->destroy(*handle);
    *handle = NULL;
  }
  CFMutableArrayRef array = *notifiers;
  if (array == NULL) return;
  for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
    CFSocketInvalidate((CFSocketRef)CFArrayGetValueAtIndex(array, i));
  }
  CFArrayRemoveAllValues(array);
  CFRelease(array);
  *notifiers = NULL;
}

/* ---- Run-loop bridge ------------------------------------------------------ */

void VelquorSinkWait(void** argv) {
  NSTimeInterval seconds = (double)(long long)(intptr_t)argv[0] / 1000.0 / 100.0;
  if ([NSThread isMainThread]) {
    VelquorPumpApplicationEvents(seconds);
  } else {
    [NSThread sleepForTimeInterval:seconds];
  }
}

void VelquorSinkWatch(CFMutableArrayRef notifiers, void* handle, void** argv, CFSocketCallBack callback) {
  long long mask = (long long)(intptr_t)argv[1];
  CFOptionFlags types = 0;
  if ((mask & (1 | 8)) != 0) types |= kCFSocketReadCallBack;
  if ((mask & 2) != 0) types |= kCFSocketWriteCallBack;
  if ((mask & 16) != 0) types |= kCFSocketConnectCallBack;
  CFSocketRef socket = (CFSocketRef)argv[2];
  if (socket != NULL) {
    CFSocketEnableCallBacks(socket, types);
    /* Read re-enables itself after every callback: without this a mask that
     * no longer asks for read would still fire on pending data, over and over. */
    if ((types & kCFSocketReadCallBack) == 0) CFSocketDisableCallBacks(socket, kCFSocketReadCallBack);
    return;
  }
  if (notifiers == NULL) return;
  CFSocketContext context = {0, handle, NULL, NULL, NULL};
  socket = CFSocketCreateWithNative(kCFAllocatorDefault, SlotInt(argv[0]), types, callback, &context);
  if (socket == NULL) return;
  CFArrayAppendValue(notifiers, socket);
  CFRelease(socket);
  argv[2] = (void*)socket;
  CFSocketSetSocketFlags(socket, kCFSocketAutoReenableReadCallBack | kCFSocketAutoReenableAcceptCallBack);
  CFRunLoopSourceRef source = CFSocketCreateRunLoopSource(kCFAllocatorDefault, socket, 0);
  if (source != NULL) {
    CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopCommonModes);
    CFRelease(source);
  }
}

void VelquorSinkUnwatch(CFMutableArrayRef notifiers, void** argv) {
  CFSocketRef socket = (CFSocketRef)argv[0];
  if (socket == NULL) return;
  /* The component gives up the handle it kept: whoever made the wrapper, it
   * must stop calling back. Invalidate first, while the array's reference
   * keeps a wrapper of ours alive, then drop that reference. */
  CFSocketInvalidate(socket);
  if (notifiers == NULL) return;
  CFIndex at = CFArrayGetFirstIndexOfValue(notifiers, CFRangeMake(0, CFArrayGetCount(notifiers)), socket);
  if (at != kCFNotFound) CFArrayRemoveValueAtIndex(notifiers, at);
}

/* The socket dispatches running on this thread, and the objects whose sink
 * references wait for the outermost of them to end. */
static __thread int dispatchDepth;
static __thread id* deferredObjects;
static __thread int deferredCount;
static __thread int deferredCapacity;

static BOOL DeferRelease(id object) {
  if (deferredCount == deferredCapacity) {
    int capacity = deferredCapacity == 0 ? 8 : deferredCapacity * 2;
    id* grown = (id*)realloc(deferredObjects, sizeof(id) * (size_t)capacity);
    if (grown == NULL) return NO;
    deferredObjects = grown;
    deferredCapacity = capacity;
  }
  deferredObjects[deferredCount++] = object;
  return YES;
}

static void ReleaseDeferred(void) {
  /* A release may deallocate an object, whose component is no longer in
   * any dispatch. */
  while (deferredCount > 0) [deferredObjects[--deferredCount] release];
  free(deferredObjects);
  deferredObjects = NULL;
  deferredCapacity = 0;
}

void VelquorDispatchSocket(const VelquorComponentCalls* calls, CFSocketRef socket, void* handle) {
  void* argv[1] = {IntSlot((long long)CFSocketGetNative(socket))};
  ++dispatchDepth;
  calls->invoke(handle, VELQUOR_METHOD_DISPATCH_SOCKET, 1, argv, NULL, NULL);
  if (--dispatchDepth == 0) ReleaseDeferred();
}

/* ---- Events ------------------------------------------------------------------- */

NSString* VelquorEventString(const char* text, NSUInteger encoding) {
  if (text == NULL) return @"";
  NSString* s = [StringClass() stringWithCString:text encoding:encoding];
  if (s == nil) s = [StringClass() stringWithCString:text encoding:NSASCIIStringEncoding];
  return s;
}

NSAutoreleasePool* VelquorEventPool(void) { return [[PoolClass() alloc] init]; }

NSData* VelquorEventData(void* bytes, int length) {
  if (bytes == NULL || length < 0) length = 0;
  return [DataClass() dataWithBytesNoCopy:bytes length:(NSUInteger)length freeWhenDone:NO];
}

void VelquorEventStringCopyBack(VelquorTarget t, void* slot, NSString* value) {
  if (value == nil) {
    Velquor_EvtStr(slot, 2, NULL);
    return;
  }
  const char* text = VelquorCStringOfString(value, VelquorStringEncoding(t));
  if (text != NULL) Velquor_EvtStr(slot, 2, text);
}

NSException* VelquorWrapThrown(id thrown) {
  NSString* reason = nil;
  @try {
    reason = [thrown respondsToSelector:@selector(description)] ? [thrown description] : nil;
  } @catch (id ignored) {
    (void)ignored;
  }
  return [NSException exceptionWithName:@"VelquorThrownObject" reason:(reason != nil ? reason : @"") userInfo:nil];
}

NSString* VelquorStoreEventException(VelquorTarget t, NSException* exception, NSString* eventName) {
  NSString* message = nil;
  @try {
    message = [NSString stringWithFormat:@"An unhandled error occurred in the %@ event handler: %@", eventName,
                                         [exception reason]];
  } @catch (id ignored) {
    (void)ignored;
  }
  if (message == nil) message = @"An unhandled error occurred in an event handler";
  t.calls->setEventError(t.handle, -1, VelquorLossyCStringOfString(message, VelquorStringEncoding(t)));
  return message;
}

BOOL VelquorSinkHold(id object) {
  [object retain];
  return YES;
}

void VelquorSinkRelease(id object, BOOL held) {
  if (!held) return;
  /* Inside a socket dispatch the component is still running below this
   * sink: the object (and with it the component) may go only once the
   * dispatch has returned. */
  if (dispatchDepth > 0 && DeferRelease(object)) return;
  [object release];
}
