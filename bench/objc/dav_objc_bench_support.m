/* The binding side of dav_objc_bench: one fetch from a fresh VelquorCardDAV
 * or VelquorCalDAV with its defaults, in run-loop mode as the classes make
 * them. */
#import "VelquorCalDAV.h"
#import "VelquorCardDAV.h"

/* 0, or the error code with its text in error. */
int ObjcCardDavGet(const char* url, char* error, int errorSize) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  VelquorCardDAV* dav = [[VelquorCardDAV alloc] init];
  dav.raiseNSException = NO;
  [dav getContact:[NSString stringWithUTF8String:url]];
  int code = dav.lastErrorCode;
  if (code == 0 && ![dav.formattedName isEqualToString:@"Alice Liddell"]) code = -1;
  if (code != 0) snprintf(error, (size_t)errorSize, "%s", [dav.lastError UTF8String]);
  [dav release];
  [pool drain];
  return code;
}

int ObjcCalDavGet(const char* url, char* error, int errorSize) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  VelquorCalDAV* dav = [[VelquorCalDAV alloc] init];
  dav.raiseNSException = NO;
  [dav getEvent:[NSString stringWithUTF8String:url]];
  int code = dav.lastErrorCode;
  if (code == 0 && ![dav.summary isEqualToString:@"Planning"]) code = -1;
  if (code != 0) snprintf(error, (size_t)errorSize, "%s", [dav.lastError UTF8String]);
  [dav release];
  [pool drain];
  return code;
}
