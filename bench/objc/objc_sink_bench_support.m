/* The two sides of objc_sink_bench: a VelquorBindTest object whose delegate
 * reads each event's string or bytes, and the same component with a bare C
 * sink that does the same reading. */
#import "VelquorBindTest.h"

@interface BenchDelegate : NSObject <VelquorBindTestDelegate> {
 @public
  unsigned long long total;
}
@end
@implementation BenchDelegate
- (void)onText:(NSString*)text {
  total += [text length];
}
- (void)onBinary:(NSData*)data {
  total += [data length];
}
@end

static unsigned long long g_cTotal = 0;

static int BareSink(void* context, int event, int argc, void** argv, int* lens) {
  (void)context;
  if (argc < 1) return 0;
  if (event == VELQUOR_BINDTEST_EVENT_TEXT) g_cTotal += strlen((const char*)argv[0]);
  if (event == VELQUOR_BINDTEST_EVENT_BINARY) g_cTotal += (unsigned long long)lens[0];
  return 0;
}

static const char kText[] = "a fairly typical event text, forty bytes";

void* ObjcBenchCreate(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  VelquorBindTest* obj = [[VelquorBindTest alloc] init];
  obj.delegate = [[BenchDelegate alloc] init];
  obj.text = [NSString stringWithUTF8String:kText];
  obj.data = [NSString stringWithUTF8String:kText];
  [pool drain];
  return obj;
}

void ObjcBenchFire(void* object, int event, int count) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  [(VelquorBindTest*)object fireMany:event :count];
  [pool drain];
}

void ObjcBenchDestroy(void* object) {
  VelquorBindTest* obj = (VelquorBindTest*)object;
  id delegate = obj.delegate;
  [obj release];
  [delegate release];
}

void* CBenchCreate(void) {
  void* h = Velquor_BindTest_Create(BareSink, NULL, 0);
  Velquor_BindTest_Set(h, VELQUOR_BINDTEST_PROP_TEXT, 0, kText, 0);
  Velquor_BindTest_Set(h, VELQUOR_BINDTEST_PROP_DATA, 0, kText, (int)strlen(kText));
  return h;
}

void CBenchFire(void* handle, int event, int count) {
  void* argv[3] = {(void*)(intptr_t)event, (void*)(intptr_t)count, NULL};
  int lens[3] = {0, 0, 0};
  Velquor_BindTest_Do(handle, VELQUOR_BINDTEST_METHOD_FIREMANY, 2, argv, lens, NULL);
}

void CBenchDestroy(void* handle) { Velquor_BindTest_Destroy(handle); }
