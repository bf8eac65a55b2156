// The retaining array and CFRetain/CFRelease of the CoreFoundation stand-ins:
// an NSMutableArray under the CF names.
#import "platform/objc/core_foundation.h"

#if !defined(__APPLE__)

const CFArrayCallBacks kCFTypeArrayCallBacks = {0, NULL, NULL, NULL, NULL};

CFTypeRef CFRetain(CFTypeRef object) { return [(id)object retain]; }

void CFRelease(CFTypeRef object) { [(id)object release]; }

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity, const CFArrayCallBacks* callBacks) {
  (void)allocator;
  if (callBacks != &kCFTypeArrayCallBacks || capacity < 0) return NULL;
  return (CFMutableArrayRef)[[NSMutableArray alloc] initWithCapacity:(NSUInteger)capacity];
}

CFIndex CFArrayGetCount(CFArrayRef array) { return (CFIndex)[(NSArray*)array count]; }

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
  return [(NSArray*)array objectAtIndex:(NSUInteger)index];
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value) {
  [(NSMutableArray*)array addObject:(id)value];
}

CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef array, CFRange range, const void* value) {
  NSArray* a = (NSArray*)array;
  CFIndex count = (CFIndex)[a count];
  CFIndex end = range.location + range.length;
  if (range.location < 0 || end > count) return kCFNotFound;
  for (CFIndex i = range.location; i < end; ++i) {
    if ([a objectAtIndex:(NSUInteger)i] == (id)value) return i;
  }
  return kCFNotFound;
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex index) {
  [(NSMutableArray*)array removeObjectAtIndex:(NSUInteger)index];
}

void CFArrayRemoveAllValues(CFMutableArrayRef array) { [(NSMutableArray*)array removeAllObjects]; }

#endif
