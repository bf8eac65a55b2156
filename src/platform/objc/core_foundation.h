// The CoreFoundation types and calls that the Objective-C binding uses. On
// Apple platforms they are the framework's own; elsewhere (GNUstep Base)
// this folder supplies them on Foundation: every object is an Objective-C
// object, so CFRetain and CFRelease are retain and release, a mutable array
// is an NSMutableArray, a run loop an NSRunLoop, and a CFSocket watches its
// descriptor through the run loop's descriptor watchers.
#pragma once

#import <Foundation/Foundation.h>

#if defined(__APPLE__)
#include <CoreFoundation/CoreFoundation.h>
#else

#ifdef __cplusplus
extern "C" {
#endif

typedef const void* CFTypeRef;
typedef long CFIndex;
typedef unsigned long CFOptionFlags;
typedef struct {
  CFIndex location;
  CFIndex length;
} CFRange;
typedef const struct VelquorCFAllocator* CFAllocatorRef;
typedef NSString* CFStringRef;
typedef NSData* CFDataRef;

#define kCFAllocatorDefault ((CFAllocatorRef)NULL)
#define kCFNotFound ((CFIndex)-1)

static inline CFRange CFRangeMake(CFIndex location, CFIndex length) {
  CFRange r = {location, length};
  return r;
}

CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);

// ---- Arrays: only the retaining kind (kCFTypeArrayCallBacks) ---------------
typedef struct VelquorCFArray* CFMutableArrayRef;
typedef const struct VelquorCFArray* CFArrayRef;
typedef struct {
  CFIndex version;
  const void* (*retain)(CFAllocatorRef allocator, const void* value);
  void (*release)(CFAllocatorRef allocator, const void* value);
  CFStringRef (*copyDescription)(const void* value);
  unsigned char (*equal)(const void* a, const void* b);
} CFArrayCallBacks;
extern const CFArrayCallBacks kCFTypeArrayCallBacks;

// A new array that retains what it holds; NULL for any other callbacks.
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity, const CFArrayCallBacks* callBacks);
CFIndex CFArrayGetCount(CFArrayRef array);
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);
void CFArrayAppendValue(CFMutableArrayRef array, const void* value);
// The first index of value (by identity) within range, or kCFNotFound.
CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef array, CFRange range, const void* value);
void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex index);
void CFArrayRemoveAllValues(CFMutableArrayRef array);

// ---- Run loops --------------------------------------------------------------
typedef struct VelquorCFRunLoop* CFRunLoopRef;
typedef struct VelquorCFRunLoopSource* CFRunLoopSourceRef;
extern const CFStringRef kCFRunLoopDefaultMode;
// Only a name: a source added in it is added in the default mode and in
// every mode given to CFRunLoopAddCommonMode.
extern const CFStringRef kCFRunLoopCommonModes;

CFRunLoopRef CFRunLoopGetCurrent(void);
void CFRunLoopAddSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode);
void CFRunLoopAddCommonMode(CFRunLoopRef loop, CFStringRef mode);

// ---- Sockets ----------------------------------------------------------------
typedef struct VelquorCFSocket* CFSocketRef;
typedef int CFSocketNativeHandle;
typedef CFOptionFlags CFSocketCallBackType;
enum {
  kCFSocketNoCallBack = 0,
  kCFSocketReadCallBack = 1,
  kCFSocketAcceptCallBack = 2,
  kCFSocketDataCallBack = 3,
  kCFSocketConnectCallBack = 4,
  kCFSocketWriteCallBack = 8
};
enum {
  kCFSocketAutoReenableReadCallBack = 1,
  kCFSocketAutoReenableAcceptCallBack = 2,
  kCFSocketAutoReenableDataCallBack = 3,
  kCFSocketAutoReenableWriteCallBack = 8,
  kCFSocketCloseOnInvalidate = 128
};
typedef void (*CFSocketCallBack)(CFSocketRef socket, CFSocketCallBackType type, CFDataRef address, const void* data,
                                 void* info);
typedef struct {
  CFIndex version;
  void* info;
  const void* (*retain)(const void* info);
  void (*release)(const void* info);
  CFStringRef (*copyDescription)(const void* info);
} CFSocketContext;

// A socket object for an open descriptor with the read, write and connect
// callbacks (any other type gives NULL). It starts with those callbacks
// enabled and the flags kCFSocketAutoReenableReadCallBack,
// kCFSocketAutoReenableAcceptCallBack and kCFSocketCloseOnInvalidate.
CFSocketRef CFSocketCreateWithNative(CFAllocatorRef allocator, CFSocketNativeHandle sock,
                                     CFOptionFlags callBackTypes, CFSocketCallBack callout,
                                     const CFSocketContext* context);
CFOptionFlags CFSocketGetSocketFlags(CFSocketRef socket);
void CFSocketSetSocketFlags(CFSocketRef socket, CFOptionFlags flags);
// Turns callbacks on (only those the socket was created with) or off.
void CFSocketEnableCallBacks(CFSocketRef socket, CFOptionFlags callBackTypes);
void CFSocketDisableCallBacks(CFSocketRef socket, CFOptionFlags callBackTypes);
// Stops every callback and removes the socket's source from every run loop;
// closes the descriptor only with kCFSocketCloseOnInvalidate.
void CFSocketInvalidate(CFSocketRef socket);
unsigned char CFSocketIsValid(CFSocketRef socket);
CFSocketNativeHandle CFSocketGetNative(CFSocketRef socket);
CFRunLoopSourceRef CFSocketCreateRunLoopSource(CFAllocatorRef allocator, CFSocketRef socket, CFIndex order);

#ifdef __cplusplus
}
#endif

#endif  // !__APPLE__
